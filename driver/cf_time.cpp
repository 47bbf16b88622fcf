#include "driver/cf_time.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace driver {
namespace {

using Calendar = TimeAxisUnits::Calendar;
using Count = TimeAxisUnits::Count;

struct Date {
  std::int64_t year = 0;
  int month = 1;
  int day = 1;
};

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

// Leap years of the two reckonings, with years numbered astronomically: 0
// and -4 are leap years (a negative multiple leaves no remainder either).
constexpr bool julian_leap(std::int64_t y) { return y % 4 == 0; }
constexpr bool gregorian_leap(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

constexpr bool leap(Calendar c, std::int64_t y) {
  switch (c) {
    case Calendar::standard:
      return y < 1582 ? julian_leap(y) : gregorian_leap(y);
    case Calendar::proleptic_gregorian:
      return gregorian_leap(y);
    case Calendar::julian:
      return julian_leap(y);
    case Calendar::all_leap:
      return true;
    case Calendar::noleap:
    case Calendar::day360:
      break;
  }
  return false;
}

constexpr int days_in_month(Calendar c, std::int64_t y, int m) {
  constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return c == Calendar::day360 ? 30 : days[m - 1] + (m == 2 && leap(c, y) ? 1 : 0);
}

// Days from 0000-01-01 to January 1 of `y` in the Julian or the Gregorian
// reckoning: 365 a year and a day for each leap year from 0 up to y - 1 (for
// a negative y, less one for each from y up to -1).
constexpr std::int64_t days_before_year(std::int64_t y, bool gregorian) {
  const std::int64_t days = 365 * y + floor_div(y + 3, 4);
  return gregorian ? days - floor_div(y + 99, 100) + floor_div(y + 399, 400) : days;
}

// The standard calendar counts the days of the Julian one up to 1582-10-04
// and goes on with 1582-10-15 of the Gregorian one the next day.
constexpr Date last_julian{1582, 10, 4}, first_gregorian{1582, 10, 15};

constexpr bool before_switch(const Date& d) { return (d.year * 100 + d.month) * 100 + d.day < 15821015; }
constexpr bool skipped_at_switch(const Date& d) { return d.year == 1582 && d.month == 10 && d.day > 4 && d.day < 15; }

std::int64_t day_of(Calendar c, const Date& d);

// The day number of January 1 of `y`.
std::int64_t year_start(Calendar c, std::int64_t y) {
  switch (c) {
    case Calendar::day360:
      return 360 * y;
    case Calendar::noleap:
      return 365 * y;
    case Calendar::all_leap:
      return 366 * y;
    case Calendar::julian:
      return days_before_year(y, false);
    case Calendar::proleptic_gregorian:
      return days_before_year(y, true);
    case Calendar::standard:
      break;
  }
  return day_of(c, {y, 1, 1});
}

std::int64_t day_of(Calendar c, const Date& d) {
  if (c == Calendar::standard) {
    if (before_switch(d)) return day_of(Calendar::julian, d);
    return day_of(Calendar::julian, last_julian) + 1 +
           (day_of(Calendar::proleptic_gregorian, d) - day_of(Calendar::proleptic_gregorian, first_gregorian));
  }
  std::int64_t day = year_start(c, d.year) + d.day - 1;
  for (int m = 1; m < d.month; ++m) day += days_in_month(c, d.year, m);
  return day;
}

Date date_of(Calendar c, std::int64_t day) {
  if (c == Calendar::standard) {
    const std::int64_t switch_day = day_of(Calendar::julian, last_julian) + 1;
    if (day < switch_day) return date_of(Calendar::julian, day);
    return date_of(Calendar::proleptic_gregorian,
                   day - switch_day + day_of(Calendar::proleptic_gregorian, first_gregorian));
  }
  // A first guess from the mean length of the calendar's years, then the year that holds the day.
  std::int64_t y = c == Calendar::julian                ? floor_div(day * 4, 1461)
                   : c == Calendar::proleptic_gregorian ? floor_div(day * 400, 146097)
                                                        : floor_div(day, year_start(c, 1));
  while (year_start(c, y) > day) --y;
  while (year_start(c, y + 1) <= day) ++y;
  Date d{y, 1, 1};
  std::int64_t rest = day - year_start(c, y);
  while (rest >= days_in_month(c, y, d.month)) rest -= days_in_month(c, y, d.month++);
  d.day = static_cast<int>(rest) + 1;
  return d;
}

// floor(x) as an integer, when it lies within +-1e15: far beyond the days,
// months or years of any 32-bit year, and well within the 64-bit range.
bool whole(double x, std::int64_t& n) {
  const double f = std::floor(x);
  if (!(std::fabs(f) <= 1e15)) return false;
  n = static_cast<std::int64_t>(f);
  return true;
}

constexpr std::string_view blanks = " \t\r\n";

std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// In lower case, with each run of blanks inside made one space.
std::string normalized(std::string_view s) {
  std::string out;
  for (const char c : trimmed(s)) {
    if (blanks.find(c) != std::string_view::npos) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return out;
}

// Reads the normalized text of a units attribute from the front.
struct Cursor {
  std::string_view rest;

  bool at_end() const { return rest.empty(); }
  bool next_is_digit() const { return !rest.empty() && rest.front() >= '0' && rest.front() <= '9'; }
  bool take(std::string_view word) {
    if (!rest.starts_with(word)) return false;
    rest.remove_prefix(word.size());
    return true;
  }
  // Up to the next blank.
  std::string_view word() {
    const std::string_view w = rest.substr(0, rest.find(' '));
    rest.remove_prefix(w.size());
    return w;
  }
  // An unsigned number of `fewest` to `most` digits, no greater than `limit`.
  bool number(int fewest, int most, std::int64_t limit, std::int64_t& n) {
    n = 0;
    int digits = 0;
    for (; digits < most && next_is_digit(); ++digits) {
      n = n * 10 + (rest.front() - '0');
      rest.remove_prefix(1);
    }
    return digits >= fewest && !next_is_digit() && n <= limit;
  }
  // An optional sign, + or -: 1 or -1.
  int sign() {
    if (take("-")) return -1;
    take("+");
    return 1;
  }
};

// Seconds, possibly with a fraction: 1 or 2 digits, then "." and digits.
bool read_seconds(Cursor& in, double& s) {
  const std::string_view start = in.rest;
  std::int64_t whole_seconds = 0;
  if (!in.number(1, 2, 59, whole_seconds)) return false;
  if (in.take(".")) {
    if (!in.next_is_digit()) return false;
    while (in.next_is_digit()) in.rest.remove_prefix(1);
  }
  const std::string_view text = start.substr(0, start.size() - in.rest.size());
  return std::from_chars(text.data(), text.data() + text.size(), s).ec == std::errc() && s < 60;
}

// A time zone after a time or a date: z, utc, gmt, or an offset +h, +hh,
// +hh:mm or +hhmm (or with -), in seconds east of UTC.
bool read_zone(Cursor& in, int& offset) {
  offset = 0;
  if (in.take("z") || in.take("utc") || in.take("gmt")) return true;
  if (!in.rest.starts_with('+') && !in.rest.starts_with('-')) return false;
  const int sign = in.sign();
  std::int64_t h = 0, m = 0;
  const std::size_t digits = std::min(in.rest.find_first_not_of("0123456789"), in.rest.size());
  if (digits == 4) {
    if (!in.number(4, 4, 2359, h)) return false;
    m = h % 100, h /= 100;
  } else if (!in.number(1, 2, 23, h) || (in.take(":") && !in.number(2, 2, 59, m))) {
    return false;
  }
  if (m > 59) return false;
  offset = sign * static_cast<int>(h * 3600 + m * 60);
  return true;
}

// The instant after "since": a date Y[-M[-D]] with a signed year, then after
// "t" or a blank a time h:m[:s[.fraction]], then a time zone. Without a time
// the zone needs a blank before it. `second` is the local time of day.
bool read_instant(Cursor& in, Date& date, double& second, int& zone) {
  std::int64_t y = 0, m = 1, d = 1;
  const int sign = in.sign();
  if (!in.number(1, 10, 2147483648, y)) return false;
  date.year = sign * y;
  if (date.year > 2147483647) return false;
  if (in.take("-") && (!in.number(1, 2, 12, m) || m < 1 || (in.take("-") && (!in.number(1, 2, 31, d) || d < 1))))
    return false;
  date.month = static_cast<int>(m), date.day = static_cast<int>(d);
  second = 0, zone = 0;
  bool blank = in.take(" ");
  const bool time = blank ? in.next_is_digit() : in.take("t");
  if (time) {
    std::int64_t h = 0, min = 0;
    double s = 0;
    if (!in.number(1, 2, 23, h) || !in.take(":") || !in.number(1, 2, 59, min)) return false;
    if (in.take(":") && !read_seconds(in, s)) return false;
    second = static_cast<double>(h * 3600 + min * 60) + s;
    blank = in.take(" ");
  }
  return in.at_end() || ((time || blank) && read_zone(in, zone) && in.at_end());
}

constexpr struct {
  std::string_view name;
  Calendar calendar;
} calendar_names[] = {
    {"standard", Calendar::standard},
    {"gregorian", Calendar::standard},
    {"proleptic_gregorian", Calendar::proleptic_gregorian},
    {"julian", Calendar::julian},
    {"noleap", Calendar::noleap},
    {"365_day", Calendar::noleap},
    {"all_leap", Calendar::all_leap},
    {"366_day", Calendar::all_leap},
    {"360_day", Calendar::day360},
};

// The names of each unit counted from a reference instant, each between blanks.
constexpr struct {
  Count count;
  std::string_view names;
} count_names[] = {
    {Count::seconds, " seconds second secs sec s "}, {Count::minutes, " minutes minute mins min "},
    {Count::hours, " hours hour hrs hr h "},         {Count::days, " days day d "},
    {Count::months, " months month mon "},           {Count::years, " years year yrs yr common_years common_year "},
};

// Units whose values are the years themselves.
constexpr std::string_view year_number_names[] = {
    "", "year", "years", "yr", "yrs", "common_era", "year ce", "years ce", "ad", "year ad", "years ad",
};

double seconds_per(Count c) {
  return c == Count::days ? 86400 : c == Count::hours ? 3600 : c == Count::minutes ? 60 : 1;
}

}  // namespace

std::string read_time_units(std::string_view units, std::string_view calendar, TimeAxisUnits& out) {
  TimeAxisUnits read;
  const std::string calendar_name = normalized(calendar);
  if (!calendar_name.empty()) {
    const auto* const named = std::find_if(std::begin(calendar_names), std::end(calendar_names),
                                           [&](const auto& n) { return n.name == calendar_name; });
    if (named == std::end(calendar_names))
      return "calendar '" + std::string(calendar) +
             "' is not one of standard, gregorian, proleptic_gregorian, julian, noleap, 365_day, all_leap, "
             "366_day, 360_day";
    read.calendar = named->calendar;
  }

  const std::string text = normalized(units);
  const std::string not_understood = "time units '" + std::string(units) + "' are not understood";
  if (std::find(std::begin(year_number_names), std::end(year_number_names), text) != std::end(year_number_names)) {
    out = read;
    return {};
  }
  Cursor in{text};
  const std::string unit = std::string(" ").append(in.word()).append(" ");
  const auto* const counted = std::find_if(std::begin(count_names), std::end(count_names),
                                           [&](const auto& n) { return n.names.find(unit) != std::string_view::npos; });
  Date date;
  double second = 0;
  int zone = 0;
  if (counted == std::end(count_names) || !in.take(" since ") || !read_instant(in, date, second, zone))
    return not_understood;
  if (date.day > days_in_month(read.calendar, date.year, date.month) ||
      (read.calendar == Calendar::standard && skipped_at_switch(date)))
    return "time units '" + std::string(units) + "' give a date that calendar '" +
           (calendar_name.empty() ? std::string("standard") : calendar_name) + "' does not have";

  // The local time less the zone's offset is UTC, up to a day either way.
  read.count = counted->count;
  read.reference_day = day_of(read.calendar, date);
  read.reference_second = second - zone;
  if (read.reference_second < 0) read.reference_second += 86400, --read.reference_day;
  if (read.reference_second >= 86400) read.reference_second -= 86400, ++read.reference_day;
  out = read;
  return {};
}

bool year_of(const TimeAxisUnits& units, double value, std::int64_t& year) {
  // A reference instant that read_time_units cannot give (beyond 32-bit years) is refused
  // like a value, so that the day arithmetic stays far from the 64-bit limits.
  if (!std::isfinite(value) || !(std::fabs(static_cast<double>(units.reference_day)) <= 1e12) ||
      !(units.reference_second >= 0 && units.reference_second < 86400))
    return false;
  const Calendar c = units.calendar;
  std::int64_t y = 0, n = 0;
  switch (units.count) {
    case Count::year_numbers:
      if (!whole(value, y)) return false;
      break;
    case Count::years:
    case Count::months: {
      // The reference's position in years (or months): its year (month) and
      // the fraction of it gone by, to which the value adds whole calendar
      // years (months) and fractions of them.
      const Date ref = date_of(c, units.reference_day);
      const bool years = units.count == Count::years;
      const std::int64_t start = day_of(c, {ref.year, years ? 1 : ref.month, 1});
      const std::int64_t end =
          years || ref.month == 12 ? year_start(c, ref.year + 1) : day_of(c, {ref.year, ref.month + 1, 1});
      const double gone = (static_cast<double>(units.reference_day - start) + units.reference_second / 86400) /
                          static_cast<double>(end - start);
      if (!whole(gone + value, n)) return false;
      y = years ? ref.year + n : floor_div(ref.year * 12 + ref.month - 1 + n, 12);
      break;
    }
    default: {
      // Whole days after the reference's midnight. Dividing by the unit's
      // count per day (rather than multiplying by its rounded reciprocal)
      // puts a value of whole days exactly on its day.
      const double unit = seconds_per(units.count), per_day = 86400 / unit;
      const double t = value + units.reference_second / unit;
      if (!whole(t / per_day, n)) return false;
      if (static_cast<double>(n) * per_day > t) --n;  // the quotient rounded up onto the next day
      y = date_of(c, units.reference_day + n).year;
    }
  }
  if (y < INT32_MIN || y > INT32_MAX) return false;
  year = y;
  return true;
}

}  // namespace driver
