#include "driver/output.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>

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

}  // namespace
}  // namespace driver
