#include "crnlist/values_csv.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "crnlist/csv_field.hpp"
#include "crnlist/number_text.hpp"
#include "textio/trim_blanks.hpp"

namespace crnlist {

namespace {

constexpr std::size_t buffer_size = std::size_t{1} << 20;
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
  const std::int64_t first = s.first;
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    const float v = s.values[i];
    if (is_unread(v)) continue;
    if (used_ + row_room > size_) flush();
    char* p = buffer_.get() + used_;
    if (copy_block)
      std::memcpy(p, block.data(), block.size());
    else
      std::memcpy(p, prefix.data(), prefix.size());
    p += prefix.size();
    p = std::to_chars(p, p + 24, first + static_cast<std::int64_t>(i)).ptr;
    *p++ = ',';
    switch (digits) {
      case ValueDigits::thousandths:
        p = write_scaled(p, std::llround(static_cast<double>(v) * 1000.0), 3);
        break;
      case ValueDigits::hundredths:
        p = write_scaled(p, std::llround(static_cast<double>(v) * 100.0), 2);
        break;
      case ValueDigits::shortest:
        p = write_shortest(p, v);
        break;
    }
    *p++ = ',';
    if (depths) p = std::to_chars(p, p + 24, s.depths[i]).ptr;
    *p++ = '\n';
    used_ = static_cast<std::size_t>(p - buffer_.get());
  }
}

}  // namespace crnlist
