/*
 * Checks number formatting against literal texts and, for thousandths, against printf. Two helpers
 * turn what the buffer writers produce into strings to compare.
 */
#include "crnlist/number_text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::string scaled(std::int64_t n, int decimals) {
  std::array<char, 32> buf;
  // The call's result bounds the string, so buf needs no terminator or initial contents.
  return std::string(buf.data(), crnlist::write_scaled(buf.data(), n, decimals));
}

std::string shortest(float v) {
  std::array<char, 32> buf;
  return std::string(buf.data(), crnlist::write_shortest(buf.data(), v));
}

TEST(NumberText, ScaledIntegers) {
  EXPECT_EQ(scaled(1028, 3), "1.028");
  EXPECT_EQ(scaled(500, 3), "0.500");
  EXPECT_EQ(scaled(5, 3), "0.005");
  // The whole part is 0, which carries no sign, so the minus has to come from n itself.
  EXPECT_EQ(scaled(-5, 3), "-0.005");
  EXPECT_EQ(scaled(0, 3), "0.000");
  EXPECT_EQ(scaled(-1000, 3), "-1.000");
  EXPECT_EQ(scaled(999999, 3), "999.999");
  EXPECT_EQ(scaled(1001, 2), "10.01");
  EXPECT_EQ(scaled(7, 0), "7");
  // The magnitude, 2^63, does not fit in int64_t, so plain negation would overflow.
  EXPECT_EQ(scaled(INT64_MIN, 3), "-9223372036854775.808");
}

// Thousandths of up to four digits take a path of their own: the same text
// as printf gives, on both sides of its bounds.
TEST(NumberText, ThousandthsAsPrintfWritesThem) {
  for (std::int64_t n = -20000; n <= 20000; ++n) {
    std::array<char, 32> expected;
    std::snprintf(expected.data(), expected.size(), "%.3f", static_cast<double>(n) / 1000.0);
    ASSERT_EQ(scaled(n, 3), expected.data()) << n;
  }
}

TEST(NumberText, ShortestFloats) {
  EXPECT_EQ(shortest(1.5f), "1.5");
  EXPECT_EQ(shortest(1.0f), "1");
  EXPECT_EQ(shortest(0.125f), "0.125");
  // 1.028f is not exactly 1.028; these are the fewest digits that read back as the same float.
  EXPECT_EQ(shortest(1.028f), "1.028");
  EXPECT_EQ(shortest(-2.25f), "-2.25");
}

TEST(NumberText, FixedPointWithoutANegativeZero) {
  EXPECT_EQ(crnlist::fixed_text(1.0094, 3), "1.009");
  // Rounds to zero, where printf would keep the sign and give -0.000.
  EXPECT_EQ(crnlist::fixed_text(-0.0004, 3), "0.000");
  EXPECT_EQ(crnlist::fixed_text(-0.0006, 3), "-0.001");
  EXPECT_EQ(crnlist::fixed_text(9.666666, 2), "9.67");
  EXPECT_EQ(crnlist::fixed_text(1900, 0), "1900");
}

}  // namespace
