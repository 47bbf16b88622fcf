#include "textio/thousandths.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace textio {
namespace {

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// The float nearest to count / 1000, as the C library reads its decimal text.
float nearest(std::int32_t count) {
  const std::int32_t magnitude = count < 0 ? -count : count;
  std::string text = count < 0 ? "-" : "";
  text += std::to_string(magnitude / 1000) + "." + std::to_string(1000 + magnitude % 1000).substr(1);
  return std::strtof(text.c_str(), nullptr);
}

// Every count a reconstruction value may have: its value is the nearest
// float, which gives the count back, one at a time and four at a time.
TEST(Thousandths, EveryCountIsItsNearestFloatAndBack) {
  for (std::int32_t k = -40000; k <= 40000; ++k) {
    const float x = value_of_thousandths(k);
    ASSERT_EQ(bits(nearest(k)), bits(x)) << k;
    std::int32_t back = 0;
    ASSERT_TRUE(exact_thousandths(x, -40000, 40000, back)) << k;
    ASSERT_EQ(k, back);
    __m128i exact;
    const __m128i four = exact_thousandths(_mm_set1_ps(x), exact);
    ASSERT_EQ(k, _mm_cvtsi128_si32(four));
    ASSERT_EQ(0xFFFF, _mm_movemask_epi8(exact)) << k;
    if (k != 0) {
      const float signed_value = value_of_signed_thousandths(
          static_cast<std::uint32_t>(k < 0 ? -k : k) | (k < 0 ? 0x80000000u : 0u));
      ASSERT_EQ(bits(x), bits(signed_value)) << k;
    }
  }
}

TEST(Thousandths, ValuesWithoutAnExactCount) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const float x : {-0.0f, 1.2345f, 0.0005f, 1.0f / 3.0f, std::nextafter(1.234f, 2.0f), 1e30f, -inf, nan}) {
    std::int32_t count = 7;
    EXPECT_FALSE(exact_thousandths(x, -32766, 32767, count)) << x;
    EXPECT_EQ(7, count);
    __m128i exact;
    (void)exact_thousandths(_mm_set1_ps(x), exact);
    EXPECT_EQ(0, _mm_movemask_epi8(exact)) << x;
  }
  // Beyond the range asked for.
  std::int32_t count = 0;
  EXPECT_FALSE(exact_thousandths(32.768f, -32766, 32767, count));
  EXPECT_FALSE(exact_thousandths(-32.767f, -32766, 32767, count));
  // With the sign apart, "-0.000" is -0.0.
  EXPECT_EQ(bits(-0.0f), bits(value_of_signed_thousandths(0x80000000u)));
}

// The record reader's product with 0.001 is not the nearest float for every
// count; both stay as they are, each where it is used.
TEST(Thousandths, ScaledIsNotAlwaysTheNearest) {
  int differ = 0;
  for (std::int32_t k = -999; k <= 9999; ++k) {
    const float scaled = scaled_thousandths(k);
    const float nearest_value = value_of_thousandths(k);
    // At most one step apart.
    EXPECT_TRUE(bits(scaled) == bits(nearest_value) ||
                bits(scaled) == bits(std::nextafter(nearest_value, 100.0f)) ||
                bits(scaled) == bits(std::nextafter(nearest_value, -100.0f)))
        << k;
    if (bits(scaled) != bits(value_of_thousandths(k))) ++differ;
  }
  EXPECT_GT(differ, 0);
}

}  // namespace
}  // namespace textio
