#pragma once
// A line under construction: a current column where the next item writes,
// and the end of data, the last column that a field or literal has written.
// Columns that a skip or move passes over become blanks only when data is
// written to the right of them.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace textio {

class LineBuilder {
 public:
  // Room for a field of `width` columns at the current column; the current
  // column moves past it and the end of data grows to it if needed.
  char* field(std::size_t width) {
    const std::size_t from = column_;
    column_ += width;
    if (column_ > text_.size()) text_.resize(column_, ' ');
    return text_.data() + from;
  }
  void write(std::string_view chars) { chars.copy(field(chars.size()), chars.size()); }

  void move_to(std::size_t column) { column_ = column; }  // 0-based
  void move_right(std::size_t n) { column_ += n; }
  void move_left(std::size_t n) { column_ -= std::min(n, column_); }

  std::size_t column() const { return column_; }
  // Columns 1 to the end of data.
  std::string_view text() const { return text_; }
  void clear() {
    text_.clear();
    column_ = 0;
  }

 private:
  std::string text_;  // exactly the columns up to the end of data
  std::size_t column_ = 0;
};

}  // namespace textio
