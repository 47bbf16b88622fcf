#include "driver/cf_time.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace {

// A time value on an axis with these attributes, and the year it falls in
// (none when it gives no year).
struct Case {
  std::string_view units;
  std::string_view calendar;
  double value;
  std::optional<std::int64_t> year;
};

void expect_years(std::span<const Case> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.units << "' '" << c.calendar << "' " << c.value);
    driver::TimeAxisUnits units;
    ASSERT_EQ(driver::read_time_units(c.units, c.calendar, units), "");
    std::int64_t year = 0;
    std::optional<std::int64_t> got;
    if (driver::year_of(units, c.value, year)) got = year;
    EXPECT_EQ(got, c.year);
  }
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double huge = std::numeric_limits<double>::max();

// Every accepted spelling, each with a value that shows how it was read.
TEST(CfTimeUnits, AcceptedForms) {
  const Case cases[] = {
      {"", "", 1850.5, 1850},
      {" Years ", "", 1850, 1850},
      {"yr", "noleap", -500.5, -501},
      {"yrs", "", 1850.999, 1850},
      {"year", "", 0, 0},
      {"common_era", "", 1.5, 1},
      {"year CE", "", 1900, 1900},
      {"years  ce", "", 1900, 1900},
      {"AD", "", 1900, 1900},
      {"year AD", "", 1900, 1900},
      {"Years AD", "", 1900, 1900},
      {"days since 1850-01-01", "", 365, 1851},
      {"DAYS SINCE 1850-1-1", "", 364.99, 1850},
      {"  day   since\t1850-01-01  ", "", 365, 1851},
      {"d since 1850-01-01 00:00:00", "", 365, 1851},
      {"hours since 1850-01-01T00:00", "", 8760, 1851},
      {"hour since 1850-01-01 0:0", "", 8759.5, 1850},
      {"hrs since 1850-01-01", "", 8760, 1851},
      {"hr since 1850-01-01", "", 8760, 1851},
      {"h since 1850-01-01", "", 8760, 1851},
      {"minutes since 1850-01-01 00:00:00.0", "", 525600, 1851},
      {"minute since 1850-01-01", "", 525599, 1850},
      {"mins since 1850-01-01", "", 525600, 1851},
      {"min since 1850-01-01", "", 525600, 1851},
      {"seconds since 1850-01-01", "", 31536000, 1851},
      {"second since 1850-01-01", "", 31535999.5, 1850},
      {"secs since 1850-01-01", "", 31536000, 1851},
      {"sec since 1850-01-01", "", 31536000, 1851},
      {"s since 1850-01-01", "", 31536000, 1851},
      {"months since 1850-01", "", 12, 1851},
      {"month since 1850-01-01", "", 11.5, 1850},
      {"mon since 1850-01-01", "", 12, 1851},
      {"years since 1850", "", 1, 1851},
      {"year since +1850-01-01", "", 0.5, 1850},
      {"yrs since 1850-01-01", "", 1, 1851},
      {"yr since 1850-01-01", "", 1, 1851},
      {"common_years since 1000-01-01", "", 1, 1001},
      {"common_year since 1000-01-01", "", 1, 1001},
      {"days since 1850-01-01 12:00:00.000000", "", 364.5, 1851},
      {"days since 1850-01-01 12:00:30.25", "", 364.49, 1850},
  };
  expect_years(cases);
}

// Units that are not understood, and dates that the calendar does not have,
// are told with the attribute's text; a calendar that is not known is told
// before the units. Nothing is read from them.
TEST(CfTimeUnits, RefusedWithTheirMessages) {
  const auto refused = [](std::string_view units, std::string_view calendar) {
    driver::TimeAxisUnits read;
    read.reference_day = 12345;
    const std::string message = driver::read_time_units(units, calendar, read);
    EXPECT_EQ(read.reference_day, 12345);
    return message;
  };
  // Among them a signed zone straight after a date, which would read as more of the date.
  const std::string_view not_understood[] = {
      "fortnights since 1850-01-01",
      "common_years",
      "a",
      "days",
      "days since",
      "since 1850-01-01",
      "days after 1850-01-01",
      "days since1850-01-01",
      "days since 1850/01/01",
      "days since 1850-01-01 junk",
      "days since 1850-13-01",
      "days since 1850-00-01",
      "days since 1850-01-32",
      "days since 1850-01-001",
      "days since 1850-01-01T",
      "days since 1850-01-01 24:00",
      "days since 1850-01-01 12:60",
      "days since 1850-01-01 12:00:60",
      "days since 1850-01-01 12:00:59.",
      "days since 1850-01-01 12",
      "days since 1850-01-01-06",
      "days since 1850-01-01 +24",
      "days since 1850-01-01 00:00 +0160",
      "days since 1850-01-01 00:00 +010",
      "days since 1850-01-01 00:00 +1:3",
      "days since 1850-01-01 00:00 UTC junk",
      "years since 2147483648-01-01",
      "years since -2147483649-01-01",
      "years since 99999999999",
  };
  for (const std::string_view units : not_understood) {
    EXPECT_EQ(refused(units, ""), "time units '" + std::string(units) + "' are not understood");
  }
  const struct {
    std::string_view units;
    std::string_view calendar;
    std::string_view message;
  } told[] = {
      {"days since 1900-02-29", "proleptic_gregorian",
       "time units 'days since 1900-02-29' give a date that calendar 'proleptic_gregorian' does not have"},
      {"days since 1582-10-10", "",
       "time units 'days since 1582-10-10' give a date that calendar 'standard' does not have"},
      {"days since 1850-02-29", " NoLeap ",
       "time units 'days since 1850-02-29' give a date that calendar 'noleap' does not have"},
      {"days since 1850-01-01", "martian",
       "calendar 'martian' is not one of standard, gregorian, proleptic_gregorian, julian, noleap, 365_day, all_leap, "
       "366_day, 360_day"},
      {"", "none",
       "calendar 'none' is not one of standard, gregorian, proleptic_gregorian, julian, noleap, 365_day, all_leap, "
       "366_day, 360_day"},
      {"fortnights", "360",
       "calendar '360' is not one of standard, gregorian, proleptic_gregorian, julian, noleap, 365_day, all_leap, "
       "366_day, 360_day"},
  };
  for (const auto& c : told) EXPECT_EQ(refused(c.units, c.calendar), c.message);
}

// The zone's offset is taken from the local time, which can move the
// reference instant into the year before or after.
TEST(CfTimeUnits, TimeZonesMoveTheInstant) {
  const Case cases[] = {
      {"hours since 1850-01-01 00:00 +01:00", "", 0, 1849},
      {"hours since 1850-01-01 00:00 +01:00", "", 1, 1850},
      {"hours since 1849-12-31 23:00:00 -1", "", 0, 1850},
      {"hours since 1849-12-31 23:00:00-1", "", -0.5, 1849},
      {"minutes since 1849-12-31 23:30 -0030", "", 0, 1850},
      {"minutes since 1849-12-31 23:30 -0030", "", -0.5, 1849},
      {"seconds since 1850-01-01 00:00:00 -6", "", -21600, 1850},
      {"seconds since 1850-01-01 00:00:00 -6", "", -21601, 1849},
      {"days since 1851-01-01T01:00+02:00", "", 0, 1850},
      {"days since 1851-01-01T01:00+02:00", "", 0.5, 1851},
      {"days since 1851-01-01T00:00:00Z", "", 0, 1851},
      {"days since 1851-01-01 00:00 UTC", "", -0.001, 1850},
      {"days since 1851-01-01 gmt", "", 0, 1851},
      {"days since 1851-01-01 +23", "noleap", 0, 1850},
      {"days since 1851-01-01 +23", "noleap", 0.96, 1851},
      {"years since 1850-01-01 00:00 +01:00", "noleap", 1, 1850},
  };
  expect_years(cases);
}

// Which dates each calendar has: leap days by its rule, with year 0 and
// negative years; the days that the 1582 switch skips; 30-day months.
TEST(CfTimeCalendars, DatesEachCalendarHas) {
  const struct {
    std::string_view date;
    std::string_view has;  // the calendars that have the date, by first letter:
                           // Standard Gregorian Proleptic Julian Noleap 365 All_leap 366 Thirty (360_day)
  } cases[] = {
      {"1900-02-29", "JA6T"},     {"1500-02-29", "SGJA6T"},  {"2000-02-29", "SGPJA6T"},   {"1582-10-04", "SGPJN3A6T"},
      {"1582-10-05", "PJN3A6T"},  {"1582-10-14", "PJN3A6T"}, {"1582-10-15", "SGPJN3A6T"}, {"1850-02-30", "T"},
      {"1850-01-31", "SGPJN3A6"}, {"0-02-29", "SGPJA6T"},    {"-4-02-29", "SGPJA6T"},     {"-1-02-29", "A6T"},
      {"-100-02-29", "SGJA6T"},   {"-400-02-29", "SGPJA6T"},
  };
  const struct {
    char letter;
    std::string_view name;
  } calendars[] = {{'S', ""},         {'G', "gregorian"}, {'P', "proleptic_gregorian"},
                   {'J', "julian"},   {'N', "noleap"},    {'3', "365_day"},
                   {'A', "all_leap"}, {'6', "366_day"},   {'T', "360_day"}};
  for (const auto& c : cases) {
    for (const auto& calendar : calendars) {
      SCOPED_TRACE(testing::Message() << c.date << " " << calendar.name);
      driver::TimeAxisUnits units;
      const bool has = c.has.find(calendar.letter) != std::string_view::npos;
      EXPECT_EQ(driver::read_time_units("days since " + std::string(c.date), calendar.name, units).empty(), has);
    }
  }
}

// Axes of whole days land on their years exactly, each calendar with its own
// year lengths, the standard one with the ten days it skips in 1582, and
// counts of days over two millennia against known day numbers.
TEST(CfTimeCalendars, DaysLandOnTheirYears) {
  const Case cases[] = {
      {"days since 1850-01-01", "noleap", 0, 1850},
      {"days since 1850-01-01", "noleap", 365, 1851},
      {"days since 1850-01-01", "365_day", 730, 1852},
      {"days since 1850-01-01", "noleap", 1095, 1853},
      {"days since 1850-01-01", "noleap", 1094.999, 1852},
      {"days since 1850-01-01", "", 730, 1852},
      {"days since 1850-01-01", "", 1095, 1852},  // 1852 is a leap year
      {"days since 1850-01-01", "", 1096, 1853},
      {"days since 1850-01-01", "all_leap", 365, 1850},
      {"days since 1850-01-01", "366_day", 366, 1851},
      {"days since 1850-01-01", "360_day", 359, 1850},
      {"days since 1850-01-01", "360_day", 360, 1851},
      {"days since 1850-02-30", "360_day", 300, 1850},
      {"days since 1850-02-30", "360_day", 301, 1851},
      {"days since 1582-01-01", "", 354, 1582},  // 1582 has 355 days
      {"days since 1582-01-01", "gregorian", 355, 1583},
      {"days since 1582-10-15", "", -277, 1582},  // the day after October 4
      {"days since 1582-10-15", "", -278, 1581},
      {"days since 1582-01-01", "proleptic_gregorian", 364, 1582},
      {"days since 1582-01-01", "proleptic_gregorian", 365, 1583},
      {"days since 1582-01-01", "julian", 355, 1582},
      {"days since 1900-01-01", "julian", 365, 1900},  // 1900 is a Julian leap year
      {"days since 1900-01-01", "julian", 366, 1901},
      {"days since 1900-01-01", "", 365, 1901},
      {"days since 1500-01-01", "", 365, 1500},  // and so is 1500, in the standard calendar too
      {"days since 1500-01-01", "proleptic_gregorian", 365, 1501},
      {"days since 0001-01-01", "proleptic_gregorian", 730118, 1999},
      {"days since 0001-01-01", "proleptic_gregorian", 730119, 2000},
      {"days since 0001-01-01", "", 730120, 1999},
      {"days since 0001-01-01", "", 730121, 2000},
      {"days since 0001-01-01", "julian", 730133, 1999},
      {"days since 0001-01-01", "julian", 730134, 2000},
      {"days since 2000-01-01", "", -730121, 1},
      {"days since 2000-01-01", "", -730122, 0},
      {"days since 0001-01-01", "julian", -366, 0},  // year 0 is a leap year
      {"days since 0001-01-01", "julian", -367, -1},
      {"days since 0001-01-01", "proleptic_gregorian", -366, 0},
      {"days since -0001-01-01", "julian", -1096, -4},  // -4 is a leap year
      {"days since -0001-01-01", "julian", -1097, -5},
      {"days since 1600-01-01", "", -36515, 1500},  // 25 leap days, 10 skipped
      {"days since 1600-01-01", "", -36516, 1499},
  };
  expect_years(cases);
}

// Hours and seconds reach the same year boundaries as days, also far from
// the reference: 10003564800 s after 1970 is 2287-01-01.
TEST(CfTimeCalendars, HoursAndSecondsLandOnTheirYears) {
  const Case cases[] = {
      {"hours since 1850-01-01", "", 17520, 1852},
      {"hours since 1850-01-01", "", 17519.99, 1851},
      {"hours since 1850-01-01 06:00", "noleap", 8754, 1851},
      {"hours since 1850-01-01 06:00", "noleap", 8753.9, 1850},
      {"minutes since 1850-01-01", "360_day", 518400, 1851},
      {"seconds since 1970-01-01", "", 1e10, 2286},
      {"seconds since 1970-01-01", "", 10003564800, 2287},
      {"seconds since 1970-01-01", "", 10003564799.5, 2286},
      {"seconds since 1970-01-01", "proleptic_gregorian", -1e10, 1653},
      {"seconds since 1970-01-01", "noleap", 10003564800 - 77 * 86400, 2287},
  };
  expect_years(cases);
}

// Calendar months and years: whole ones from the reference land on its date,
// and the fraction gone of the reference's own month or year counts by that
// month's or year's own length.
TEST(CfTimeCalendars, MonthsAndYearsAreCalendarOnes) {
  const Case cases[] = {
      {"months since 1850-01-01", "", 0, 1850},
      {"months since 1850-01-01", "", 11.999, 1850},
      {"months since 1850-01-01", "", 12, 1851},
      {"months since 1850-01-01", "", -0.001, 1849},
      {"months since 1850-01-01", "", -12, 1849},
      {"months since 1850-01-01", "", -12.5, 1848},
      {"months since 0000-01-01", "", -13, -2},
      {"months since 1850-07-16 12:00", "noleap", 5.4, 1850},  // half of July gone
      {"months since 1850-07-16 12:00", "noleap", 5.5, 1851},
      {"months since 1850-12-16 12:00", "360_day", 0.48, 1850},
      {"months since 1850-12-16 12:00", "360_day", 0.49, 1851},
      {"years since 1000-01-01", "julian", 1, 1001},
      {"years since 1000-01-01", "julian", 5, 1005},
      {"years since 1000-01-01", "julian", 5.999, 1005},
      {"years since 1000-01-01", "", -0.001, 999},
      {"years since 1852-07-02", "", 0.4999, 1852},  // 183 of 366 days gone
      {"years since 1852-07-02", "", 0.5, 1853},
      {"years since 1850-07-02", "noleap", 0.5, 1850},  // 182 of 365
      {"years since 1850-07-02", "noleap", 0.6, 1851},
      {"years since -1-01-01", "", -0.5, -2},
      {"years since 1582-12-31", "", 0.0028, 1582},  // 354 of 355 days gone
      {"years since 1582-12-31", "", 0.003, 1583},
  };
  expect_years(cases);
}

// Values that give no year, on every kind of axis, and years at the ends of
// the 32-bit range.
TEST(CfTimeValues, NoYearFromValuesBeyondRange) {
  for (const std::string_view u :
       {"", "days since 1850-01-01", "seconds since 1850-01-01", "months since 1850-01-01", "years since 1850"}) {
    for (const double value : {nan, -nan, inf, -inf, huge, -huge, 1e300, -1e19, 9.3e18}) {
      SCOPED_TRACE(testing::Message() << u << " " << value);
      driver::TimeAxisUnits units;
      ASSERT_EQ(driver::read_time_units(u, "", units), "");
      std::int64_t year = 77;
      EXPECT_FALSE(driver::year_of(units, value, year));
      EXPECT_EQ(year, 77);
    }
  }
  const Case cases[] = {
      {"", "", 2147483647.5, 2147483647},
      {"", "", 2147483648.0, std::nullopt},
      {"", "", -2147483648.0, -2147483648},
      {"", "", -2147483648.5, std::nullopt},
      {"", "", -5e-324, -1},
      {"", "", 5e-324, 0},
      {"days since 2147483647-12-31", "proleptic_gregorian", 0.999, 2147483647},
      {"days since 2147483647-12-31", "proleptic_gregorian", 1, std::nullopt},
      {"days since -2147483648-01-01", "", 0, -2147483648},
      {"days since -2147483648-01-01", "", -1e-9, std::nullopt},
      {"months since 2147483647-12-01", "360_day", 0.999, 2147483647},
      {"months since 2147483647-12-01", "360_day", 1, std::nullopt},
      {"years since -2147483648", "", -1, std::nullopt},
      {"days since 1850-01-01", "", 7e11, 1916536754},
  };
  expect_years(cases);
}

}  // namespace
