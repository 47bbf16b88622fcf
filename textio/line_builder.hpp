#pragma once
// A line under construction: a current column where the next item writes,
// and the end of data, the last column that a field or literal has written.
// Columns that a skip or move passes over become blanks only when data is
// written to the right of them.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace textio {

class LineBuilder {
 public:
  // Room for a field of `width` columns at the current column, to be filled
  // whole by the caller; the current column moves past it and the end of
  // data grows to it if needed.
  char* field(std::size_t width) {
    const std::size_t from = column_;
    column_ += width;
    if (column_ > capacity_) grow(column_);
    if (from > size_) std::memset(data_.get() + size_, ' ', from - size_);
    size_ = std::max(size_, column_);
    return data_.get() + from;
  }
  void write(std::string_view chars) {
    if (!chars.empty()) chars.copy(field(chars.size()), chars.size());
  }

  void move_to(std::size_t column) { column_ = column; }  // 0-based

  // A whole line laid down in place: `width` blanks to write fields over,
  // and an end of data that the caller sets with `set_end` when done.
  char* blank_line(std::size_t width) {
    if (width > capacity_ || !data_) grow(width);
    std::memset(data_.get(), ' ', width);
    size_ = 0;
    column_ = 0;
    return data_.get();
  }
  void set_end(std::size_t end) { size_ = end; }

  std::size_t column() const { return column_; }
  // Columns 1 to the end of data.
  std::string_view text() const { return {data_.get(), size_}; }
  void clear() {
    size_ = 0;
    column_ = 0;
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;  // the end of data
  std::size_t column_ = 0;

  void grow(std::size_t needed) {
    const std::size_t capacity = std::max({needed, capacity_ * 2, std::size_t{256}});
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }
};

}  // namespace textio
