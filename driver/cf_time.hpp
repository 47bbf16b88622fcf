#pragma once
// The years of the time axis of a gridded reconstruction in a NetCDF file:
// the time coordinate's `units` and `calendar` attributes, read once, and
// the year in which each of the axis's values falls. The axis is annual, so
// a value counts either years themselves ("years", "common_era") or a span
// after a reference instant ("days since 1850-01-01"). Months and years are
// counted as calendar months and years, not as spans of fixed length, so
// that "1 year since 1000-01-01" is 1001-01-01 in every calendar.
//
// Years are numbered astronomically in every calendar: year 0 is 1 BCE and
// -1 is 2 BCE. The standard (or gregorian) calendar is Julian up to
// 1582-10-04 and Gregorian from the next day on, 1582-10-15.

#include <cstdint>
#include <string>
#include <string_view>

namespace driver {

// How the values of a time axis give years, from its units and calendar attributes.
struct TimeAxisUnits {
  // What a value counts: a year number itself, or a span after the reference instant.
  enum class Count { year_numbers, seconds, minutes, hours, days, months, years };
  enum class Calendar { standard, proleptic_gregorian, julian, noleap, all_leap, day360 };

  Count count = Count::year_numbers;
  Calendar calendar = Calendar::standard;
  // The reference instant of "UNIT since DATE", in UTC: the calendar's day
  // number of its date (day 0 is 0000-01-01; in the standard calendar the
  // Julian 0000-01-01) and the seconds after that day's midnight, in [0, 86400).
  std::int64_t reference_day = 0;
  double reference_second = 0;
};

// Reads `units` (the attribute's text; empty when the attribute is absent) and
// `calendar` (empty when absent, which means standard). Returns an empty
// string when both are understood, and fills `out`; else a short message
// about the one that is not, and `out` is left as it was.
std::string read_time_units(std::string_view units, std::string_view calendar, TimeAxisUnits& out);

// The year in which the time value `value` falls; false for a value that
// gives no year: NaN, an infinity, or a year beyond the 32-bit range.
bool year_of(const TimeAxisUnits& units, double value, std::int64_t& year);

}  // namespace driver
