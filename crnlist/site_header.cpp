#include "crnlist/site_header.hpp"

#include <array>
#include <charconv>
#include <cstdlib>

#include "crnlist/integer_field.hpp"
#include "textio/trim_blanks.hpp"

namespace crnlist {

namespace {

constexpr std::size_t header_length = 120;
// The last column that fauxcrn fills with something other than blanks
// before the file name: the end of the grid point number.
constexpr std::size_t shortest_header = 72;

bool blank(std::string_view f) { return f.find_first_not_of(' ') == std::string_view::npos; }

// The series id that fauxcrn gives grid point `n`: "GP0000" with the digits
// of n written over its end.
std::string series_id_of(std::int32_t n) {
  std::string id = "GP0000";
  const std::string digits = std::to_string(n);
  if (digits.size() > id.size()) return {};
  id.replace(id.size() - digits.size(), digits.size(), digits);
  return id;
}

// A coordinate from its degrees field and its minutes field: none when the
// line is no header (`ok` false), or when the degrees are asterisks.
std::optional<DegreesMinutes> coordinate(std::string_view degrees, std::string_view minutes, bool& ok) {
  const IntegerField d = integer_field(degrees);
  const IntegerField m = integer_field(minutes);
  if (d.kind == IntegerField::Kind::other || m.kind != IntegerField::Kind::number || m.value < 0 ||
      m.value > 59 || minutes.find('-') != std::string_view::npos) {
    ok = false;
    return std::nullopt;
  }
  if (d.kind == IntegerField::Kind::asterisks) return std::nullopt;
  return DegreesMinutes{static_cast<std::int32_t>(d.value), static_cast<std::int32_t>(m.value)};
}

}  // namespace

double decimal_degrees(DegreesMinutes c) {
  // One division of two whole numbers, so the result is the double nearest
  // to the coordinate (|degrees| * 60 + minutes stays far below 2^53).
  const std::int64_t whole_minutes = std::llabs(c.degrees) * std::int64_t{60} + c.minutes;
  const double magnitude = static_cast<double>(whole_minutes) / 60.0;
  return c.degrees < 0 ? -magnitude : magnitude;
}

std::string decimal_degrees_text(DegreesMinutes c) {
  std::array<char, 32> buf;
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), decimal_degrees(c));
  return std::string(buf.data(), r.ptr);
}

std::optional<SiteHeader> site_header(std::string_view line) {
  if (line.size() < shortest_header || line.size() > header_length) return std::nullopt;
  std::string padded(line);
  padded.resize(header_length, ' ');
  // Columns from..to, counted from 1 as the layout of the line counts them.
  const std::string_view l = padded;
  const auto columns = [l](std::size_t from, std::size_t to) { return l.substr(from - 1, to - from + 1); };

  if (!blank(columns(3, 6)) || !blank(columns(13, 15)) || !blank(columns(50, 52)) || !blank(columns(73, 73)) ||
      !blank(columns(104, 120)) || columns(16, 19) != "PDSI" || columns(53, 66) != "Grid Point #: ")
    return std::nullopt;
  for (const char c : columns(67, 72))
    if (c < '0' || c > '9') return std::nullopt;
  const IntegerField grid_point = integer_field(columns(67, 72));
  if (grid_point.value < 1 || columns(7, 12) != series_id_of(static_cast<std::int32_t>(grid_point.value)))
    return std::nullopt;
  for (const std::string_view year : {columns(20, 26), columns(27, 32)})
    if (integer_field(year).kind == IntegerField::Kind::other) return std::nullopt;

  SiteHeader h;
  bool ok = true;
  h.latitude = coordinate(columns(33, 37), columns(38, 40), ok);
  h.longitude = coordinate(columns(41, 46), columns(47, 49), ok);
  if (!ok) return std::nullopt;
  h.region = textio::trim_blanks(columns(1, 2));
  h.id = columns(7, 12);
  h.variable = columns(16, 19);
  h.grid_point = static_cast<std::int32_t>(grid_point.value);
  h.recon_file = textio::trim_blanks(columns(74, 103));
  return h;
}

SiteText site_text(const SiteHeader* site) {
  SiteText t;
  if (site == nullptr) return t;
  t.region = site->region;
  if (site->latitude) t.latitude = decimal_degrees_text(*site->latitude);
  if (site->longitude) t.longitude = decimal_degrees_text(*site->longitude);
  return t;
}

}  // namespace crnlist
