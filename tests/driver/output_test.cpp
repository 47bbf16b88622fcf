#include "driver/output.hpp"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

namespace driver {
namespace {

TEST(SplitDegrees, CutsDegreesAndMinutesTowardZero) {
  struct Case {
    float coordinate;
    std::int32_t degrees, minutes;
  };
  const Case cases[] = {
      {35.75f, 35, 45},
      {-105.25f, -105, 15},
      {35.1f, 35, 5},    // 35.099998: just below a whole minute
      {33.3f, 33, 17},   // 33.299999
      {-110.1f, -110, 5},
      {-0.5f, 0, 30},    // between -1 and 0 the sign is lost
      {0.0f, 0, 0},
      {-0.0f, 0, 0},
      {89.999f, 89, 59},
      {-180.0f, -180, 0},
      {12345.5f, 12345, 30},
  };
  for (const Case& c : cases) {
    const DegreesMinutes dm = split_degrees(c.coordinate);
    EXPECT_EQ(c.degrees, dm.degrees) << c.coordinate;
    EXPECT_EQ(c.minutes, dm.minutes) << c.coordinate;
  }
}

TEST(SplitDegrees, NoWholeDegreesGiveTheAsteriskSentinel) {
  // INT32_MIN fits no integer field of the header line: it is shown as
  // asterisks, like any number too wide for its field.
  for (float c : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity(), 1e10f, -1e10f, 2147483648.0f}) {
    const DegreesMinutes dm = split_degrees(c);
    EXPECT_EQ(INT32_MIN, dm.degrees) << c;
    EXPECT_EQ(INT32_MIN, dm.minutes) << c;
  }
  // The largest 32-bit float below 2^31 still has whole degrees.
  EXPECT_EQ(2147483520, split_degrees(2147483520.0f).degrees);
}

TEST(WriteNumberOver, SeriesIdsAndGridNumbers) {
  struct Case {
    std::int32_t number;
    std::string series_id, grid_number;
  };
  const Case cases[] = {
      {1, "GP0001", "000001"},     {9, "GP0009", "000009"},     {10, "GP0010", "000010"},
      {99, "GP0099", "000099"},    {100, "GP0100", "000100"},   {999, "GP0999", "000999"},
      {1000, "GP1000", "001000"},  {9999, "GP9999", "009999"},  {10000, "G10000", "010000"},
      {12345, "G12345", "012345"}, {15000, "G15000", "015000"}, {99999, "G99999", "099999"},
  };
  std::istringstream in;
  std::ostringstream out, err;
  textio::Io io(in, out, err, textio::IoSettings{});
  for (const Case& c : cases) {
    std::array<char, 6> id{'G', 'P', '0', '0', '0', '0'};
    std::array<char, 6> grid{'0', '0', '0', '0', '0', '0'};
    write_number_over(io, id, c.number);
    write_number_over(io, grid, c.number);
    EXPECT_EQ(c.series_id, std::string(id.begin(), id.end()));
    EXPECT_EQ(c.grid_number, std::string(grid.begin(), grid.end()));
  }
  EXPECT_EQ("", out.str());
  EXPECT_EQ("", err.str());
}

}  // namespace
}  // namespace driver
