#include "series/record_fields.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "series/record_layouts.hpp"
#include "textio/field_read.hpp"
#include "textio/sse2.hpp"

namespace series {

namespace {

constexpr std::size_t record_columns = 80;
constexpr std::size_t chunks = record_columns / 16;
// The twenty numbers of an index record: ten pairs of a 4-column value and
// a 3-column sample depth from column 10 on.
constexpr std::size_t numbers_column = 10;
constexpr std::size_t pair_columns = 7;

// Where the fields of an index record of one variant lie, as byte masks of
// 16 columns at a time (0xFF in the columns named).
struct IndexColumns {
  using Mask = std::array<std::uint8_t, record_columns>;
  alignas(16) Mask numeric;  // the year and the numbers
  alignas(16) Mask inner;    // every column of a numeric field but its first
  alignas(16) Mask ends;     // the last column of each numeric field
};

constexpr IndexColumns index_columns(std::size_t id_width) {
  IndexColumns m{};
  const auto field = [&](std::size_t from, std::size_t to) {
    for (std::size_t c = from; c < to; ++c) {
      m.numeric[c] = 0xFF;
      if (c > from) m.inner[c] = 0xFF;
    }
    m.ends[to - 1] = 0xFF;
  };
  field(id_width, numbers_column);
  for (std::size_t k = 0; k < 10; ++k) {
    const std::size_t value = numbers_column + pair_columns * k;
    field(value, value + 4);
    field(value + 4, value + 7);
  }
  return m;
}

constexpr IndexColumns index_columns_of[] = {index_columns(6), index_columns(5), index_columns(4)};

inline __m128i chunk_of(const IndexColumns::Mask& mask, std::size_t chunk) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(mask.data() + 16 * chunk));
}

// Whether a "-" stands in columns [from, to) of the line.
inline bool signed_field(std::string_view line, std::size_t from, std::size_t to) {
  return line.substr(from, to - from).find('-') != std::string_view::npos;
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
  width = variant_of(line, true);
  const std::size_t id_width = id_columns(width, true);
  const IndexColumns& m = index_columns_of[6 - id_width];

  // Each column classed, 16 at a time: digit, blank or minus; and each
  // digit's value, 0 in the other columns. A number's field holds blanks,
  // at most one "-" just before the digits, and digits up to its last
  // column: a column that is none of the three, a last column without a
  // digit, a digit followed by anything else within the field, and a "-"
  // not followed by a digit are faults.
  __m128i digit[chunks];
  __m128i minus[chunks];
  __m128i faults = _mm_setzero_si128();
  alignas(16) std::uint8_t digits[record_columns + 16];
  for (std::size_t i = 0; i < chunks; ++i) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + 16 * i));
    digit[i] = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
    minus[i] = _mm_and_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('-')), chunk_of(m.numeric, i));
    const __m128i allowed = _mm_or_si128(_mm_or_si128(digit[i], minus[i]), _mm_cmpeq_epi8(c, _mm_set1_epi8(' ')));
    faults = _mm_or_si128(faults, _mm_andnot_si128(allowed, chunk_of(m.numeric, i)));
    faults = _mm_or_si128(faults, _mm_andnot_si128(digit[i], chunk_of(m.ends, i)));
    _mm_store_si128(reinterpret_cast<__m128i*>(digits + 16 * i),
                    _mm_and_si128(_mm_sub_epi8(c, _mm_set1_epi8('0')), digit[i]));
  }
  _mm_store_si128(reinterpret_cast<__m128i*>(digits + record_columns), _mm_setzero_si128());
  __m128i any_minus = _mm_setzero_si128();
  for (std::size_t i = 0; i < chunks; ++i) {
    // The columns after a digit, and the columns before one.
    __m128i after_digit = _mm_slli_si128(digit[i], 1);
    if (i > 0) after_digit = _mm_or_si128(after_digit, _mm_srli_si128(digit[i - 1], 15));
    __m128i before_digit = _mm_srli_si128(digit[i], 1);
    if (i + 1 < chunks) before_digit = _mm_or_si128(before_digit, _mm_slli_si128(digit[i + 1], 15));
    faults = _mm_or_si128(faults, _mm_and_si128(after_digit, _mm_andnot_si128(digit[i], chunk_of(m.inner, i))));
    faults = _mm_or_si128(faults, _mm_andnot_si128(before_digit, minus[i]));
    any_minus = _mm_or_si128(any_minus, minus[i]);
  }
  if (_mm_movemask_epi8(faults) != 0) return false;

  std::memcpy(r.id.data(), line.data(), r.id.size());
  for (std::size_t c = id_width; c < r.id.size(); ++c) r.id[c] = ' ';
  r.year = 0;
  for (std::size_t c = id_width; c < numbers_column; ++c) r.year = r.year * 10 + digits[c];
  // A pair's seven digit values at once, in the bytes of a 64-bit word
  // (the first in its lowest byte): times 10 plus the word moved down a
  // byte, each byte holds ten times its digit plus the next one, below 100,
  // so that no byte carries into another.
  static_assert(std::endian::native == std::endian::little, "the digits of a word are read from its lowest byte");
  for (std::size_t k = 0; k < 10; ++k) {
    std::uint64_t d;
    std::memcpy(&d, digits + numbers_column + pair_columns * k, sizeof d);
    const std::uint64_t tens = d * 10 + (d >> 8);
    r.numbers[2 * k] = static_cast<std::int32_t>((tens & 0xFF) * 100 + (tens >> 16 & 0xFF));
    r.numbers[2 * k + 1] = static_cast<std::int32_t>((tens >> 32 & 0xFF) * 10 + (d >> 48 & 0xFF));
  }
  if (_mm_movemask_epi8(any_minus) != 0) {
    if (signed_field(line, id_width, numbers_column)) r.year = -r.year;
    for (std::size_t k = 0; k < 10; ++k) {
      const std::size_t value = numbers_column + pair_columns * k;
      if (signed_field(line, value, value + 4)) r.numbers[2 * k] = -r.numbers[2 * k];
      if (signed_field(line, value + 4, value + 7)) r.numbers[2 * k + 1] = -r.numbers[2 * k + 1];
    }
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
