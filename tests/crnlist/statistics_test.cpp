// A series' statistics against the plain value-by-value pass, bit for bit:
// the sum in file order, the minimum and maximum as std::min and std::max
// keep them, unread values left out. Series whose sum or extremes depend on
// the order of the values (sums that round, -0 beside 0) must come out as
// the plain pass gives them.

#include "crnlist/statistics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "crnlist/listed_series.hpp"

namespace {

using crnlist::Statistics;

Statistics plain_statistics(const std::vector<float>& values, const std::vector<std::int32_t>& depths) {
  Statistics s;
  s.stored = values.size();
  s.min = std::numeric_limits<double>::infinity();
  s.max = -s.min;
  for (const float value : values) {
    if (crnlist::is_unread(value)) continue;
    const double v = value;
    ++s.read;
    s.sum += v;
    s.min = std::min(s.min, v);
    s.max = std::max(s.max, v);
  }
  s.has_depths = !depths.empty() && s.stored > 0;
  if (s.has_depths)
    for (std::size_t i = 0; i < s.stored; ++i) s.depth_sum += depths[i];
  return s;
}

void expect_as_plain(const std::vector<float>& values, const std::vector<std::int32_t>& depths = {}) {
  const Statistics expected = plain_statistics(values, depths);
  const Statistics got = crnlist::statistics_of(values, depths);
  const auto bits = [](double d) { return std::bit_cast<std::uint64_t>(d); };
  EXPECT_EQ(got.stored, expected.stored);
  EXPECT_EQ(got.read, expected.read);
  EXPECT_EQ(bits(got.sum), bits(expected.sum)) << got.sum << " against " << expected.sum;
  EXPECT_EQ(bits(got.min), bits(expected.min)) << got.min << " against " << expected.min;
  EXPECT_EQ(bits(got.max), bits(expected.max)) << got.max << " against " << expected.max;
  EXPECT_EQ(got.has_depths, expected.has_depths);
  EXPECT_EQ(bits(got.depth_sum), bits(expected.depth_sum));
}

TEST(Statistics, AsTheValueByValuePass) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float unread = crnlist::unread_value;
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float big = 0x1p60f;
  struct Case {
    const char* what;
    std::vector<float> values;
  };
  const Case cases[] = {
      {"no values", {}},
      {"one value", {1.028f}},
      {"fewer than four", {0.5f, 1.25f, 0.75f}},
      {"four and a few more", {0.5f, 1.25f, 0.75f, 2.0f, 0.001f, 1.5f, 0.999f}},
      {"unread values among them", {0.5f, unread, 1.25f, 0.75f, unread, 2.0f, 1.5f, 0.25f, unread}},
      {"only unread values", {unread, unread, unread, unread, unread}},
      {"a sum that rounds, and depends on the order", {big, 1.0f, -big, 1.0f, big, 1.0f, -big, 1.0f, 1.0f}},
      {"a sum that rounds only in the last bits of a double",
       {0x1.fffffep22f, 0x1.fffffep-10f, -0x1.fffffep22f, 0x1.fffffep-10f, 0x1.fffffep22f, 0x1.fffffep-10f,
        -0x1.fffffep22f, 0x1.fffffep-10f}},
      {"-0 before 0", {1.0f, 1.0f, -0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f}},
      {"0 before -0", {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, -0.0f, 1.0f, 1.0f}},
      {"only zeros", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
      {"a NaN read from a file", {1.0f, nan, 2.0f, 0.5f, 3.0f}},
      {"infinities", {1.0f, inf, 2.0f, -inf, 3.0f}},
      {"subnormal values beside large ones", {tiny, 1.0f, tiny * 3, 1e30f, 2.0f, -tiny}},
      {"subnormal values alone", {tiny, tiny * 7, -tiny * 2, tiny, tiny * 5}},
      {"negative values", {-0.5f, -1.25f, -0.001f, -2.0f, -9.99f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_as_plain(c.values);
  }
}

TEST(Statistics, RandomSeriesAsTheValueByValuePass) {
  // Index values in thousandths as the reader makes them, of every length
  // up to a few thousand years, now and then with unread values, values of
  // wide range, zeros of either sign, and large depths.
  std::mt19937 random(5);
  for (int n = 0; n < 2000; ++n) {
    const std::size_t length = n < 40 ? static_cast<std::size_t>(n) : random() % 6000;
    std::vector<float> values(length);
    std::vector<std::int32_t> depths(length);
    const int kind = static_cast<int>(random() % 4);
    for (std::size_t i = 0; i < length; ++i) {
      values[i] = static_cast<float>(static_cast<std::int32_t>(random() % 11000) - 1000) * 0.001f;
      if (kind == 1 && random() % 50 == 0) values[i] = crnlist::unread_value;
      if (kind == 2 && random() % 100 == 0) values[i] = std::ldexp(1.0f, static_cast<int>(random() % 120) - 60);
      if (kind == 3 && random() % 20 == 0) values[i] = random() % 2 == 0 ? 0.0f : -0.0f;
      depths[i] = static_cast<std::int32_t>(random());
    }
    expect_as_plain(values, n % 2 == 0 ? depths : std::vector<std::int32_t>{});
    if (HasFailure()) return;
  }
}

}  // namespace
