#pragma once
// Decades and slots of a series file, and values as integer thousandths.
//
// A decade is a run of ten years whose first year is a multiple of 10,
// negative multiples included (-10 to -1, 0 to 9, 10 to 19, ...). The slot of
// a year is its place in its decade, 1 to 10.

#include <cstdint>

#include "textio/thousandths.hpp"

namespace series {

// The first year of the decade that holds `year`: 1703 -> 1700, -23 -> -30.
constexpr std::int64_t decade_start(std::int64_t year) {
  const std::int64_t r = year % 10;
  return year - (r < 0 ? r + 10 : r);
}

// The slot of `year` in its decade, 1 to 10: 1703 -> 4, -23 -> 8, -20 -> 1.
constexpr int slot_of(std::int64_t year) { return static_cast<int>(year - decade_start(year)) + 1; }

// The widths of a record's id and year fields, chosen by the year that the
// record carries: years above -1000 take 4 columns, years between -10000 and
// -1000 (both excluded) 5 columns, and -1000 itself and years at or below
// -10000 take 6.
enum class YearWidth { four = 4, five = 5, six = 6 };

constexpr YearWidth year_width(std::int64_t year) {
  if (year > -1000) return YearWidth::four;
  if (year > -10000 && year < -1000) return YearWidth::five;
  return YearWidth::six;
}

// Whether the index records of a series from `first` to `last` carry its
// years so that they read back: every record year above -1000, where the id
// keeps its six characters, and below 10000, where the year fits its four
// columns. After a last value in slot 10 the writer adds a record dated at
// the next decade, which counts too.
constexpr bool index_years_fit(std::int64_t first, std::int64_t last) {
  const std::int64_t last_record = decade_start(last) + (slot_of(last) == 10 ? 10 : 0);
  return first > -1000 && first < 10000 && last_record < 10000;
}

// A value as integer thousandths for writing: the writer's rounding, half
// away from zero in 32-bit floating point.
using textio::to_thousandths;

}  // namespace series
