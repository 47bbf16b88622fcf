#include "series/record_fields.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "series/record_layouts.hpp"
#include "textio/field_read.hpp"
#include "textio/sse2.hpp"

namespace series {

namespace {

// The 80 columns of a line as a mask, bit c for column c (counted from 0).
using Columns = unsigned __int128;

constexpr std::size_t record_columns = 80;
// The twenty numbers of an index record: ten pairs of a 4-column value and
// a 3-column sample depth from column 10 on.
constexpr std::size_t numbers_column = 10;
constexpr std::size_t pair_columns = 7;

// Columns [from, to).
constexpr Columns column_range(std::size_t from, std::size_t to) { return (Columns{1} << to) - (Columns{1} << from); }

// Where the fields of an index record of one variant lie.
struct IndexColumns {
  Columns numeric;  // the year and the numbers
  Columns starts;   // the first column of each numeric field
  Columns ends;     // the last column of each numeric field
};

constexpr IndexColumns index_columns(std::size_t id_width) {
  IndexColumns m{column_range(id_width, record_columns), 0, 0};
  m.starts = Columns{1} << id_width;
  m.ends = Columns{1} << (numbers_column - 1);
  for (std::size_t k = 0; k < 10; ++k) {
    const std::size_t value = numbers_column + pair_columns * k;
    m.starts |= Columns{1} << value | Columns{1} << (value + 4);
    m.ends |= Columns{1} << (value + 3) | Columns{1} << (value + 6);
  }
  return m;
}

constexpr IndexColumns index_columns_of[] = {index_columns(6), index_columns(5), index_columns(4)};

// The columns of one 16-column chunk where the test holds, at their place
// among the 80.
inline Columns chunk_columns(__m128i test, std::size_t chunk) {
  return Columns{static_cast<std::uint16_t>(_mm_movemask_epi8(test))} << (16 * chunk);
}

// The number in columns [from, to) from their digit values (0 for a blank or
// a sign).
inline std::int32_t number_of(const std::uint8_t* digits, std::size_t from, std::size_t to) {
  std::int32_t n = 0;
  for (std::size_t c = from; c < to; ++c) n = n * 10 + digits[c];
  return n;
}

}  // namespace

YearWidth variant_of(std::string_view line, bool index) {
  const std::size_t five = index ? 5 : 7;  // column 6 or 8
  if (line[five] == '-') return YearWidth::five;
  if (line[five - 1] == '-') return YearWidth::six;
  return YearWidth::four;
}

bool read_index_record_quick(std::string_view line, YearWidth& width, RecordFields& r) {
  if (line.size() < record_columns) return false;
  // Each column classed at once: digit, blank, minus; and each
  // digit's value, 0 in the other columns.
  Columns digit = 0, blank = 0, minus = 0;
  alignas(16) std::uint8_t digits[record_columns];
  for (std::size_t chunk = 0; chunk < record_columns / 16; ++chunk) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + 16 * chunk));
    const __m128i is_digit =
        _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
    digit |= chunk_columns(is_digit, chunk);
    blank |= chunk_columns(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')), chunk);
    minus |= chunk_columns(_mm_cmpeq_epi8(c, _mm_set1_epi8('-')), chunk);
    _mm_store_si128(reinterpret_cast<__m128i*>(digits + 16 * chunk),
                    _mm_and_si128(_mm_sub_epi8(c, _mm_set1_epi8('0')), is_digit));
  }
  width = variant_of(line, true);
  const std::size_t id_width = id_columns(width, true);
  const IndexColumns& m = index_columns_of[id_width == 6 ? 0 : id_width == 5 ? 1 : 2];
  // Every numeric field: blanks, at most one "-" just before the digits,
  // and digits up to its last column.
  if (((digit | blank | minus) & m.numeric) != m.numeric) return false;
  if ((digit & m.ends) != m.ends) return false;
  if (((digit << 1) & ~digit & m.numeric & ~m.starts) != 0) return false;
  if ((minus & m.numeric & ~(digit >> 1)) != 0) return false;

  std::copy_n(line.begin(), id_width, r.id.begin());
  std::fill(r.id.begin() + static_cast<std::ptrdiff_t>(id_width), r.id.end(), ' ');
  const bool signs = (minus & m.numeric) != 0;
  const auto negative = [&](std::size_t from, std::size_t to) {
    return signs && (minus & column_range(from, to)) != 0;
  };
  r.year = number_of(digits, id_width, numbers_column);
  if (negative(id_width, numbers_column)) r.year = -r.year;
  for (std::size_t k = 0; k < 10; ++k) {
    const std::size_t value = numbers_column + pair_columns * k;
    const std::uint8_t* d = digits + value;
    std::int32_t v = d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3];
    std::int32_t depth = d[4] * 100 + d[5] * 10 + d[6];
    if (negative(value, value + 4)) v = -v;
    if (negative(value + 4, value + 7)) depth = -depth;
    r.numbers[2 * k] = v;
    r.numbers[2 * k + 1] = depth;
  }
  return true;
}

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
