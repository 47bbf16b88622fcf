#include "crnlist/values_csv.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "crnlist/csv_field.hpp"
#include "crnlist/number_text.hpp"
#include "textio/field_edit.hpp"
#include "textio/trim_blanks.hpp"

namespace crnlist {

namespace {

// The rows are laid out in a buffer of this size, which stays in the
// processor's cache between its writes, and handed to the stream whole.
constexpr std::size_t buffer_size = std::size_t{1} << 17;
// Room for the fields of one row after its prefix: a year, a value and a
// depth of at most 24 characters each, with their separators.
constexpr std::size_t numbers_room = 80;
// A prefix of at most this many characters (a file name of a few dozen) is
// copied into each row as a block of this size, a move of known length that
// the compiler writes out in a few instructions, instead of a call of
// memcpy per row; the characters after the prefix are overwritten by the
// rest of the row.
constexpr std::size_t short_prefix = 64;

constexpr std::string_view heading = "file,series,id,region,latitude,longitude,year,value,depth\n";

// The integer that `v` is `scale` times, if `v` is exactly what TRRW's
// measurement reader makes of it: hundredths are the integer times 0.01,
// thousandths (a series closed by -9999) those hundredths times 0.1, each
// step in 32-bit floating point.
bool from_integer(float v, double scale, std::int64_t& n) {
  const double scaled = std::nearbyint(static_cast<double>(v) * scale);
  if (!(std::fabs(scaled) < 2147483648.0)) return false;
  n = static_cast<std::int64_t>(scaled);
  const float hundredths = static_cast<float>(n) * 0.01f;
  return (scale == 100.0 ? hundredths : hundredths * 0.1f) == v;
}

bool all_from_integers(std::span<const float> values, double scale) {
  std::int64_t n = 0;
  for (const float v : values)
    if (!is_unread(v) && !from_integer(v, scale, n)) return false;
  return true;
}

// A number's text of up to 8 characters held in the bytes of a 64-bit word,
// the first character in the lowest byte, so that a row takes it with one
// store, and a change of a digit is arithmetic on the word rather than a
// store into memory that the next row's load would have to wait for.
struct ShortText {
  std::uint64_t bytes = 0;
  std::size_t size = 0;  // 0 for a text longer than 8 characters

  template <class Integer>
  static ShortText of(Integer n) {
    std::array<char, 24> text;
    const auto size = static_cast<std::size_t>(std::to_chars(text.data(), text.data() + text.size(), n).ptr -
                                               text.data());
    ShortText t;
    if (size > sizeof t.bytes) return t;
    std::memcpy(&t.bytes, text.data(), sizeof t.bytes);
    t.size = size;
    return t;
  }
};

static_assert(std::endian::native == std::endian::little, "a text's first character is the word's lowest byte");

// The year of each row as text, counted up one year at a time: the last
// digit raised while it is below 9 (nine years in ten), the whole text made
// again otherwise and for years below 1.
class YearText {
 public:
  explicit YearText(std::int64_t year) : year_(year), text_(ShortText::of(year)) {}
  void next() {
    const unsigned last = text_.size == 0 ? 0 : (text_.bytes >> (8 * (text_.size - 1))) & 0xFF;
    ++year_;
    if (year_ > 1 && text_.size != 0 && last != '9')
      text_.bytes += std::uint64_t{1} << (8 * (text_.size - 1));
    else
      text_ = ShortText::of(year_);
  }
  // Writes the text at `p` (with room for 24 characters) and returns its end.
  char* write(char* p) const {
    if (text_.size == 0) return std::to_chars(p, p + 24, year_).ptr;
    std::memcpy(p, &text_.bytes, sizeof text_.bytes);
    return p + text_.size;
  }

 private:
  std::int64_t year_;
  ShortText text_;
};

// The sample depth of each row as text, made again only when it changes (a
// chronology's depths are mostly one number).
class DepthText {
 public:
  char* write(char* p, std::int32_t depth) {
    if (depth != depth_ || text_.size == 0) {
      depth_ = depth;
      text_ = ShortText::of(depth);
      if (text_.size == 0) return std::to_chars(p, p + 24, depth).ptr;
    }
    std::memcpy(p, &text_.bytes, sizeof text_.bytes);
    return p + text_.size;
  }

 private:
  std::int32_t depth_ = 0;
  ShortText text_;
};

// std::llround of a double, half away from zero, without its call: the
// whole part by the cutting conversion and the fraction beside it, both
// exact. Beyond the range that the conversion takes exactly, llround itself.
inline std::int64_t rounded(double x) {
  if (!(std::fabs(x) < 4503599627370496.0)) return std::llround(x);  // 2^52, and NaN
  const auto whole = static_cast<std::int64_t>(x);
  const double fraction = x - static_cast<double>(whole);
  return whole + (fraction >= 0.5 ? 1 : fraction <= -0.5 ? -1 : 0);
}

// A value in thousandths as text, written at `p`: those of up to four
// digits, every value of an index record, from the table of digit pairs.
inline char* write_thousandths(char* p, std::int64_t n) {
  const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  if (magnitude >= 10000) return write_scaled(p, n, 3);
  if (n < 0) *p++ = '-';
  const auto m = static_cast<unsigned>(magnitude);
  const char* units = &textio::detail::digit_pairs[2 * (m / 100)];
  p[0] = units[0];
  p[1] = '.';
  p[2] = units[1];
  std::memcpy(p + 3, &textio::detail::digit_pairs[2 * (m % 100)], 2);
  return p + 5;
}

}  // namespace

ValueDigits value_digits(const ListedSeries& s) {
  if (s.mode == ReadMode::index) return s.depths.empty() ? ValueDigits::shortest : ValueDigits::thousandths;
  if (all_from_integers(s.values, 100.0)) return ValueDigits::hundredths;
  if (all_from_integers(s.values, 1000.0)) return ValueDigits::thousandths;
  return ValueDigits::shortest;
}

ValuesCsv::ValuesCsv(std::ostream& out) : out_(out), buffer_(new char[buffer_size]), size_(buffer_size) {
  std::memcpy(buffer_.get(), heading.data(), heading.size());
  used_ = heading.size();
}

ValuesCsv::~ValuesCsv() = default;

void ValuesCsv::flush() {
  out_.write(buffer_.get(), static_cast<std::streamsize>(used_));
  used_ = 0;
}

void ValuesCsv::add(const ListedSeries& s) {
  std::string prefix;
  append_csv_field(prefix, s.file);
  prefix += ',' + std::to_string(s.number) + ',';
  append_csv_field(prefix, textio::trim_blanks(s.id));
  const SiteText site = site_text(s.site);
  prefix += ',';
  append_csv_field(prefix, site.region);
  prefix += ',' + site.latitude + ',' + site.longitude + ',';

  std::array<char, short_prefix> block{};
  const bool copy_block = prefix.size() <= block.size();
  if (copy_block) std::memcpy(block.data(), prefix.data(), prefix.size());

  // A row holds the prefix (or its block) and the numbers; a file name longer
  // than the buffer (which no system allows) gets a buffer of its own.
  const std::size_t row_room = std::max(prefix.size(), short_prefix) + numbers_room;
  if (row_room > size_) {
    flush();
    size_ = row_room;
    buffer_.reset(new char[size_]);
  }
  const ValueDigits digits = value_digits(s);
  const bool depths = !s.depths.empty();
  YearText year(s.first);
  DepthText depth;
  for (std::size_t i = 0; i < s.values.size(); ++i, year.next()) {
    const float v = s.values[i];
    if (is_unread(v)) continue;
    if (used_ + row_room > size_) flush();
    char* p = buffer_.get() + used_;
    if (copy_block)
      std::memcpy(p, block.data(), block.size());
    else
      std::memcpy(p, prefix.data(), prefix.size());
    p += prefix.size();
    p = year.write(p);
    *p++ = ',';
    switch (digits) {
      case ValueDigits::thousandths:
        p = write_thousandths(p, rounded(static_cast<double>(v) * 1000.0));
        break;
      case ValueDigits::hundredths:
        p = write_scaled(p, rounded(static_cast<double>(v) * 100.0), 2);
        break;
      case ValueDigits::shortest:
        p = write_shortest(p, v);
        break;
    }
    *p++ = ',';
    if (depths) p = depth.write(p, s.depths[i]);
    *p++ = '\n';
    used_ = static_cast<std::size_t>(p - buffer_.get());
  }
}

}  // namespace crnlist
