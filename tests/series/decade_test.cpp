#include "series/decade.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using series::YearWidth;

TEST(Decade, StartAndSlot) {
  struct Case {
    std::int64_t year;
    std::int64_t start;
    int slot;
  };
  const Case cases[] = {
      {1703, 1700, 4},   {1700, 1700, 1},   {1709, 1700, 10},  {1710, 1710, 1},
      {0, 0, 1},         {9, 0, 10},        {10, 10, 1},       {-1, -10, 10},
      {-10, -10, 1},     {-11, -20, 10},    {-20, -20, 1},     {-23, -30, 8},
      {-999, -1000, 2},  {-1000, -1000, 1}, {-1001, -1010, 10}, {-9999, -10000, 2},
      {-10000, -10000, 1}, {-10001, -10010, 10}, {10000, 10000, 1},
      {INT32_MAX, 2147483640, 8}, {INT32_MIN, -2147483650LL, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(series::decade_start(c.year), c.start);
    EXPECT_EQ(series::slot_of(c.year), c.slot);
  }
}

TEST(Decade, YearWidth) {
  struct Case {
    std::int64_t year;
    YearWidth width;
  };
  const Case cases[] = {
      {1703, YearWidth::four},   {10000, YearWidth::four},  {0, YearWidth::four},
      {-999, YearWidth::four},   {-1000, YearWidth::six},   {-1001, YearWidth::five},
      {-9999, YearWidth::five},  {-10000, YearWidth::six},  {-10001, YearWidth::six},
      {-99999, YearWidth::six},  {INT32_MIN, YearWidth::six}, {INT32_MAX, YearWidth::four},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(series::year_width(c.year), c.width);
  }
}

// The years whose index records read back: record years from -999 to 9999,
// and the record after a last value in slot 10 is one of them.
TEST(Decade, IndexYearsThatFit) {
  struct Case {
    std::int64_t first, last;
    bool fit;
  };
  const Case cases[] = {
      {1700, 2000, true},   {-999, -990, true},  {-1000, -990, false}, {-1005, 1700, false},
      {9990, 9998, true},   {1700, 9999, false}, {9999, 9999, false},  {10000, 10005, false},
      {-9, -1, true},  // the record after a last value in -1 is dated 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " to " + std::to_string(c.last));
    EXPECT_EQ(c.fit, series::index_years_fit(c.first, c.last));
  }
}

TEST(Decade, Thousandths) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    std::int32_t thousandths;
  };
  const Case cases[] = {
      {1.0f, 1000},
      {1.2345f, 1235},
      {0.1234f, 123},
      {0.0005f, 1},
      {-0.0005f, -1},
      {0.0004f, 0},
      {-0.0004f, 0},
      {0.0f, 0},
      {-0.0f, 0},
      {0.999f, 999},
      {0.9f, 900},
      {9.9895f, 9990},
      {9.9995f, 10000},
      {-1.5f, -1500},
      {-2.0005f, -2001},
      {8388.607f, 8388608},  // 8388607.5 rounds away from zero
      // From 2^23 on a product is whole and is taken as it is: adding 0.5
      // there would round an odd product up to the next even one.
      {8388.608f, 8388608},
      {8388.609f, 8388609},
      {-8388.609f, -8388609},
      {12345.677f, 12345677},
      {2147483.5f, 2147483520},    // the product rounded to 32 bits
      {-2147483.5f, -2147483520},
      // No integer form: the lowest integer, shown as asterisks.
      {2147484.0f, INT32_MIN},
      {-2147484.0f, INT32_MIN},
      {1e30f, INT32_MIN},
      {inf, INT32_MIN},
      {-inf, INT32_MIN},
      {std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
      {-std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(series::to_thousandths(c.value), c.thousandths);
  }
}

// Four values at a time against one at a time: the same integer for every
// value, at the rounding and range limits and on random bit patterns.
TEST(Thousandths, ManyAtOnceMatchOneByOne) {
  std::vector<float> values{0.0f, -0.0f, 0.0005f, -0.0005f, 0.0004999f, 1.0005f, -2.5005f, 9.9995f,
                            8388.607f, 8388.608f, -8388.608f, 8388.609f, 2147483.5f, 2147483.647f,
                            -2147483.648f, 2147483.648f, 1e30f, -1e30f, 1e-40f,
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
  std::mt19937 random(9);
  std::normal_distribution<float> index(1.0f, 0.3f);
  for (int i = 0; i < 100000; ++i) {
    values.push_back(i % 2 == 0 ? std::bit_cast<float>(static_cast<std::uint32_t>(random())) : index(random));
  }
  std::vector<std::int32_t> many(values.size());
  for (std::size_t n : {values.size(), std::size_t{3}, std::size_t{0}}) {
    series::to_thousandths(values.data(), n, many.data());
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(series::to_thousandths(values[i]), many[i]) << values[i];
  }
}

}  // namespace
