#include "textio/decimal.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/platform.hpp"
#include "tests/textio/out_of_memory.hpp"

namespace textio {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float untouched = 77.0f;

// Same float, bit for bit: tells -0 from 0 and any two neighbours apart.
::testing::AssertionResult same_float(float expected, float actual) {
  if (std::bit_cast<std::uint32_t>(expected) == std::bit_cast<std::uint32_t>(actual)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected " << std::hexfloat << expected << " got " << actual;
}

struct RealCase {
  std::string text;
  int decimals;
  float expected;
};

void expect_reals(const std::vector<RealCase>& cases) {
  for (const auto& c : cases) {
    float out = untouched;
    EXPECT_TRUE(parse_real(c.text, c.decimals, out)) << '"' << c.text << "\" d=" << c.decimals;
    EXPECT_TRUE(same_float(c.expected, out)) << '"' << c.text << "\" d=" << c.decimals;
  }
}

TEST(ParseReal, MantissaForms) {
  expect_reals({
      {"5", -1, 5.0f},
      {"5.", -1, 5.0f},
      {".5", -1, 0.5f},
      {"-0.5", -1, -0.5f},
      {"+2.25", -1, 2.25f},
      {"-.5", -1, -0.5f},
      {"007", -1, 7.0f},
      {"0.1", -1, 0.1f},
      {"-99.999", -1, -99.999f},
      {"-0", -1, -0.0f},
      {"0.000", -1, 0.0f},
      {"16777217", -1, 16777216.0f},      // 2^24 + 1: tie, to even
      {"123456789012", -1, 123456789012.0f},
  });
}

TEST(ParseReal, ExponentForms) {
  expect_reals({
      {"1e3", -1, 1000.0f},
      {"1E3", -1, 1000.0f},
      {"1d3", -1, 1000.0f},
      {"1D-2", -1, 0.01f},
      {"2.5E+1", -1, 25.0f},
      {"1.5-3", -1, 1.5e-3f},   // a sign directly after the digits
      {"1.5+3", -1, 1500.0f},
      {"-7.-1", -1, -0.7f},
      {".5-1", -1, 0.05f},
      {"2E", -1, 2.0f},         // a letter without digits: exponent 0
      {"2d", -1, 2.0f},
      {"2E+", -1, 2.0f},
      {"2e-", -1, 2.0f},
      {"3.0e0000000000000000000000001", -1, 30.0f},
      {"1.23456789e-5", -1, 1.23456789e-5f},
  });
}

TEST(ParseReal, InfinityAndNotANumberByFirstLetter) {
  expect_reals({
      {"Inf", -1, inf},
      {"-inf", -1, -inf},
      {"I", -1, inf},
      {"+Ixyz.5", -1, inf},
      {"infinity", 2, inf},
  });
  for (const char* text : {"NaN", "nan", "NA", "N", "-N", "nothing", "n/a"}) {
    float out = untouched;
    EXPECT_TRUE(parse_real(text, -1, out)) << text;
    EXPECT_TRUE(std::isnan(out)) << text;
  }
}

TEST(ParseReal, RefusesWhatIsNoNumber) {
  for (const char* text :
       {"", "+", "-", ".", "-.", "+.", "e5", ".e5", "-E", "1.2.3", "1..2", "1e5e5", "1e5.0", "1e2-3",
        "1-2-3", "1.5-", "1.5+", "--1", "+-1", "1e--2", "1e+-2", "abc", "x1", "1,5", "1 5", "1q5",
        "1.0Q0", "0x10", "1/2", "3*1.5", "1e3 ", " 1", "5%", "1f"}) {
    float out = untouched;
    EXPECT_FALSE(parse_real(text, -1, out)) << '"' << text << '"';
    EXPECT_TRUE(same_float(untouched, out)) << '"' << text << '"';
  }
}

TEST(ParseReal, BeyondTheFloatRangeIsInfinityOrZeroWithoutError) {
  const std::string many_nines(1000, '9');
  expect_reals({
      {"1e39", -1, inf},
      {"-1e39", -1, -inf},
      {"3.4028235e38", -1, std::numeric_limits<float>::max()},
      // The midpoint between the largest float and 2^128, and just around it.
      {"340282356779733661637539395458142568448", -1, inf},
      {"3.4028235677973366163754e38", -1, inf},
      {"3.40282356779733661637539e38", -1, std::numeric_limits<float>::max()},
      {"1e-50", -1, 0.0f},
      {"-1e-50", -1, -0.0f},
      {"1e-45", -1, std::numeric_limits<float>::denorm_min()},
      {"7e-46", -1, 0.0f},       // below half the smallest subnormal
      {"7.1e-46", -1, std::numeric_limits<float>::denorm_min()},
      {"1e999999999999", -1, inf},
      {"-1D999999999999999999999999999999", -1, -inf},
      {"1e-999999999999", -1, 0.0f},
      {"-5-999999999999", -1, -0.0f},
      {"0e999999999999", -1, 0.0f},
      {"-0.000e999999999999999999", -1, -0.0f},
      {many_nines, -1, inf},
      {"0." + many_nines + "e-1000", -1, 0.0f},
  });
}

// Between two neighbouring floats a decimal can lie just above their midpoint
// while the nearest double is the midpoint itself: going through double then
// rounds a second time, to even, and lands on the wrong float.
TEST(ParseReal, NearestFloatWhereGoingThroughDoubleRoundsTwice) {
  const float one_up = std::nextafter(1.0f, 2.0f);       // 1 + 2^-23
  const float two_up = std::nextafter(one_up, 2.0f);     // 1 + 2^-22
  const std::vector<RealCase> cases = {
      {"1.00000005960464477550", -1, one_up},      // midpoint 1 + 2^-24, plus 1.1e-19
      {"1.000000059604644775390625", -1, 1.0f},   // the midpoint exactly: to even
      {"1.00000005960464477530", -1, 1.0f},       // just below it
      {"1.00000017881393432610", -1, one_up},     // just below midpoint 1 + 3 * 2^-24
      {"1.00000017881393432620", -1, two_up},     // just above it
      {"1.000000178813934326171875", -1, two_up}, // that midpoint: to even
      {"100000005960464477550", 20, one_up},      // the same with implied decimals
      {"1000000059604644775.50-18", -1, one_up},
  };
  expect_reals(cases);
  // The first case does go wrong through double; otherwise it proves nothing.
  const float via_double = static_cast<float>(std::strtod(cases[0].text.c_str(), nullptr));
  EXPECT_FALSE(same_float(one_up, via_double));
}

TEST(ParseReal, ImpliedDecimals) {
  expect_reals({
      {"1234", 3, 1.234f},
      {"5", 3, 0.005f},
      {"-1234", 2, -12.34f},
      {"1234", 0, 1234.0f},
      {"1.5", 3, 1.5f},          // a point overrides the implied decimals
      {"12.", 3, 12.0f},
      {"12e1", 1, 12.0f},        // 1.2e1
      {"123D2", 3, 12.3f},
      {"15-3", 1, 1.5e-3f},
      {"-99999", 3, -99.999f},
      {"0", 5, 0.0f},
      {"Inf", 3, inf},
  });
}

// Entries of megabytes of digits: no truncation, exponents counted exactly.
TEST(ParseReal, MegabytesOfDigits) {
  const std::string zeros(1'000'000, '0');
  expect_reals({
      {"1" + zeros + "e-1000000", -1, 1.0f},
      {"1" + zeros + "-1000001", -1, 0.1f},
      {"1" + zeros, 1'000'000, 1.0f},
      {"1" + zeros, 1'000'001, 0.1f},
      {"0." + zeros + "25e1000000", -1, 0.25f},
      {"-" + zeros + "3", -1, -3.0f},
      {"1" + zeros, -1, inf},
      {"0." + zeros + "1", -1, 0.0f},
      {"1.00000005960464477550" + zeros + "1", -1, std::nextafter(1.0f, 2.0f)},
      {"1.000000059604644775390625" + zeros + "1", -1, std::nextafter(1.0f, 2.0f)},
      {"1.000000059604644775390625" + zeros, -1, 1.0f},
  });
}

// Every notation of a number must give what from_chars gives for its plain
// form, which is the nearest float. Short mantissas with small exponents take
// the exact shortcut, the others the general conversion.
TEST(ParseReal, AgreesWithFromCharsOnRandomNumbers) {
  std::mt19937_64 random(20240517);
  int compared = 0;
  for (int round = 0; round < 200'000; ++round) {
    const int digit_count = round % 3 == 0 ? 1 + static_cast<int>(random() % 25) : 1 + static_cast<int>(random() % 8);
    std::string digits;
    for (int i = 0; i < digit_count; ++i) digits.push_back(static_cast<char>('0' + random() % 10));
    const int point = static_cast<int>(random() % (digit_count + 1));  // digits after the point
    const int exponent = static_cast<int>(random() % 81) - 40;
    const bool negative = random() % 2 == 0;

    const std::string mantissa = digits.substr(0, digit_count - point) + "." + digits.substr(digit_count - point);
    const std::string plain = (negative ? "-" : "") + mantissa + "e" + std::to_string(exponent);
    float reference = 0.0f;
    const auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), reference);
    if (ec != std::errc{}) continue;
    ASSERT_EQ(ptr, plain.data() + plain.size());
    ++compared;

    const std::string sign = negative ? "-" : "+";
    std::string signed_exponent(1, exponent < 0 ? '-' : '+');
    signed_exponent += std::to_string(std::abs(exponent));
    const std::vector<std::pair<std::string, int>> notations = {
        {plain, -1},
        {sign + mantissa + "D" + std::to_string(exponent), -1},
        {sign + mantissa + signed_exponent, -1},
        {sign + digits + "d" + signed_exponent, point},
    };
    for (const auto& [text, decimals] : notations) {
      float out = untouched;
      ASSERT_TRUE(parse_real(text, decimals, out)) << text;
      ASSERT_TRUE(same_float(reference, out)) << text << " d=" << decimals;
    }
    if (exponent == 0) {
      float out = untouched;
      ASSERT_TRUE(parse_real((negative ? "-" : "") + digits, point, out));
      ASSERT_TRUE(same_float(reference, out)) << digits << " d=" << point;
    }
  }
  EXPECT_GT(compared, 150'000);
}

TEST(ParseReal, CallerBufferIsReused) {
  std::string scratch;
  float out = 0.0f;
  ASSERT_TRUE(parse_real("1234567890123D-3", -1, out, scratch));
  EXPECT_TRUE(same_float(1234567890.123f, out));
  const auto capacity = scratch.capacity();
  const char* data = scratch.data();
  ASSERT_TRUE(parse_real("9876543210987d-3", -1, out, scratch));
  EXPECT_TRUE(same_float(9876543210.987f, out));
  EXPECT_EQ(capacity, scratch.capacity());
  EXPECT_EQ(data, scratch.data());
}

TEST(ParseInteger, AcceptsSignedDecimalDigitsWithin32Bits) {
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"0", 0},
      {"1900", 1900},
      {"+1900", 1900},
      {"-5", -5},
      {"-0", 0},
      {"0001850", 1850},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"00000000000000000000002147483647", 2147483647},
  };
  for (const auto& [text, expected] : cases) {
    std::int32_t out = 77;
    EXPECT_TRUE(parse_integer(text, out)) << text;
    EXPECT_EQ(expected, out) << text;
  }
}

TEST(ParseInteger, RefusesOtherFormsAndValuesBeyond32Bits) {
  for (const char* text :
       {"", "+", "-", "1900.0", "1900.", "1e3", "1d3", "12-", "1-2", "--1", "+-1", " 1", "1 ", "0x1F",
        "Inf", "NaN", "2147483648", "-2147483649", "4294967296", "4294967297", "99999999999999999999",
        "-99999999999999999999"}) {
    std::int32_t out = 77;
    EXPECT_FALSE(parse_integer(text, out)) << '"' << text << '"';
    EXPECT_EQ(77, out) << text;
  }
}

}  // namespace
}  // namespace textio

namespace textio {
namespace {

// A number rewritten before conversion is built in a buffer as long as the
// text: running out of memory there throws, it does not end the process.
TEST(ParseReal, MemoryRunningOutThrows) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  SKIP_ON_WINDOWS("needs fork and a limit of the address space (setrlimit)");
  SKIP_UNDER_EMULATOR("a limit of the address space does not bind the emulated program");
  const std::string text = std::string(std::size_t{64} << 20, '1') + "d1";
  EXPECT_TRUE(testing::throws_bad_alloc_when_memory_runs_out([&] {
    float x;
    (void)parse_real(text, -1, x);
  }));
}

}  // namespace
}  // namespace textio
