#include "series/record_fields.hpp"

#include <cstring>
#include <span>
#include <string_view>

#include "series/record_layouts.hpp"
#include "textio/field_read.hpp"

namespace series {

bool read_record(textio::Io& io, const RecordLine& line, bool index, YearWidth width, RecordFields& r) {
  if (std::memchr(line.data(), ',', line.size()) == nullptr) return read_record_columns(line, index, width, r);
  return read_record_by_layout(io, line, index, width, r);
}

bool read_record_columns(const RecordLine& line, bool index, YearWidth width, RecordFields& r) {
  const std::string_view text(line.data(), line.size());
  const std::size_t id_width = id_columns(width, index);
  const auto year_width = static_cast<std::size_t>(width);
  textio::read_text_field(text.substr(0, id_width), id_width, r.id);
  if (!textio::read_int_field(text.substr(id_width, year_width), r.year)) return false;
  std::size_t column = id_width + year_width;
  const std::size_t numbers = index ? 20 : 10;
  for (std::size_t i = 0; i < numbers; ++i) {
    const std::size_t field_width = !index ? 6 : i % 2 == 0 ? 4 : 3;
    if (!textio::read_int_field(text.substr(column, field_width), r.numbers[i])) return false;
    column += field_width;
  }
  return true;
}

bool read_record_by_layout(textio::Io& io, const RecordLine& line, bool index, YearWidth width, RecordFields& r) {
  const textio::Layout& layout = index ? index_record_layout(width) : measurement_record_layout(width);
  std::array<textio::Target, 22> targets;
  targets[0] = textio::target(r.id);
  targets[1] = textio::target(r.year);
  const std::size_t numbers = index ? 20 : 10;
  for (std::size_t i = 0; i < numbers; ++i) targets[2 + i] = textio::target(r.numbers[i]);
  return io.read_internal(std::string_view(line.data(), line.size()), layout,
                          std::span<const textio::Target>(targets.data(), 2 + numbers),
                          textio::on_error | textio::on_end) == textio::Outcome::done;
}

}  // namespace series
