/*
 * Checks the writers that put integers, floats and text into fixed-width character fields. Small
 * helpers lay a field between two guard characters, call the writer and hand back the field for
 * comparison with tables of expected text. The second half computes the rounded decimal text again
 * with exact big-integer arithmetic on the float's bits, so no floating-point rounding can hide an
 * error in both results. That reference is first checked against known expansions, then compared
 * with the writer on random bit patterns, exact ties and extreme magnitudes. The random generators
 * have fixed seeds, so a failing value comes back on the next run.
 */
#include "textio/field_edit.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The editors write into a field inside a larger buffer; the guards on both
// sides show a write outside the field.
constexpr char guard = '#';

// Width 5 gives a buffer of 7 with the field at indexes 1 to 5. The field itself also starts as
// guards, so a position the writer leaves untouched shows up as '#' in the result. The checks are
// EXPECT because ASSERT cannot be used in a function that returns a value.
std::string int_field(int w, std::int32_t v) {
  std::string buf(static_cast<std::size_t>(w) + 2, guard);
  textio::edit_int(std::span<char>(buf.data() + 1, static_cast<std::size_t>(w)), v);
  EXPECT_EQ(buf.front(), guard);
  EXPECT_EQ(buf.back(), guard);
  return buf.substr(1, static_cast<std::size_t>(w));
}

// The count of decimals goes through unchecked, so negative and oversized counts reach the writer.
std::string fixed_field(int w, int d, float v) {
  std::string buf(static_cast<std::size_t>(w) + 2, guard);
  textio::edit_fixed(std::span<char>(buf.data() + 1, static_cast<std::size_t>(w)), d, v);
  EXPECT_EQ(buf.front(), guard);
  EXPECT_EQ(buf.back(), guard);
  return buf.substr(1, static_cast<std::size_t>(w));
}

std::string text_field(int w, std::string_view v) {
  std::string buf(static_cast<std::size_t>(w) + 2, guard);
  textio::edit_text(std::span<char>(buf.data() + 1, static_cast<std::size_t>(w)), v);
  EXPECT_EQ(buf.front(), guard);
  EXPECT_EQ(buf.back(), guard);
  return buf.substr(1, static_cast<std::size_t>(w));
}

// The text is the whole field, padding included, so it must be exactly w characters long.
struct IntCase {
  int w;
  std::int32_t value;
  const char* text;
};

// Widths sit on both sides of the exact fit: -99 fills 3 characters, while -100 needs 4 and
// becomes asterisks. The lowest 32-bit value has no positive counterpart in that type, so a writer
// that simply negated it would overflow.
TEST(EditInt, Table) {
  const IntCase cases[] = {
      {5, 42, "   42"},
      {5, -42, "  -42"},
      {5, 123456, "*****"},
      {1, 10, "*"},
      {1, 0, "0"},
      {6, 0, "     0"},
      {1, 7, "7"},
      {1, -1, "*"},
      {2, -1, "-1"},
      {3, -99, "-99"},
      {3, -100, "***"},
      {4, 1000, "1000"},
      {4, 10000, "****"},
      {10, 2147483647, "2147483647"},
      {11, -2147483647 - 1, "-2147483648"},
      {10, -2147483647 - 1, "**********"},
      {14, -2147483647 - 1, "   -2147483648"},
      {6, 1901, "  1901"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(int_field(c.w, c.value), c.text) << "I" << c.w << " of " << c.value;
  }
}

TEST(EditInt, ZeroWidthWritesNothing) { EXPECT_EQ(int_field(0, 5), ""); }

// The table of 0 to 9999 gives, in every width, the characters that editing
// digit by digit gives (asterisks where the value does not fit).
TEST(EditInt, TableOfShortValuesAgreesWithDigitByDigit) {
  // Widths 1 to 3 include values that do not fit, 4 is the exact fit of the longest ones, and 5
  // and 6 always leave padding.
  for (std::size_t w = 1; w <= 6; ++w) {
    for (std::int32_t v = 0; v < 10000; ++v) {
      // Both buffers start blank, so a blank left in place and a blank written compare equal.
      // int_field would not serve here, since its field starts as guards.
      std::string quick(w, ' ');
      std::string general(w, ' ');
      textio::edit_int_on_blanks(std::span<char>(quick.data(), w), v);
      textio::detail::edit_int_digits(std::span<char>(general.data(), w), v);
      ASSERT_EQ(quick, general) << "I" << w << " of " << v;
    }
  }
}

// The expected text follows from the float nearest to the literal, not from the literal's digits.
struct FixedCase {
  int w;
  int d;
  float value;
  const char* text;
};

void check_fixed(const std::vector<FixedCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(fixed_field(c.w, c.d, c.value), c.text)
        << "F" << c.w << "." << c.d << " of " << static_cast<double>(c.value);
  }
}

// Negative zero prints without a sign. 1234567.000 takes 11 characters, one more than the field,
// so the whole field turns to asterisks rather than losing a digit.
TEST(EditFixed, CoordinatesAndSigns) {
  check_fixed({
      {10, 3, 0.5f, "     0.500"},
      {10, 3, -0.5f, "    -0.500"},
      {10, 3, 35.25f, "    35.250"},
      {10, 3, -5.25f, "    -5.250"},
      {10, 3, -105.5f, "  -105.500"},
      {10, 3, 0.0f, "     0.000"},
      {10, 3, -0.0f, "     0.000"},
      {10, 3, -1234.5f, " -1234.500"},
      {10, 3, 1234567.0f, "**********"},
      {10, 3, 9999.999f, "  9999.999"},
      {8, 3, -99.999f, " -99.999"},
  });
}

TEST(EditFixed, RoundsHalfAwayFromZeroOnTheExactValue) {
  check_fixed({
      // 0.0005f is 0.000500000023...: above the half.
      {10, 3, 0.0005f, "     0.001"},
      {10, 3, -0.0005f, "    -0.001"},
      // Below the half, and negative: rounds to zero, no sign.
      {10, 3, -0.0004f, "     0.000"},
      {10, 3, 0.0004f, "     0.000"},
      // Exact binary ties go away from zero (round-half-even would differ).
      {10, 3, 0.0625f, "     0.063"},
      {10, 3, -0.0625f, "    -0.063"},
      {10, 2, 0.125f, "      0.13"},
      {10, 1, 0.25f, "       0.3"},
      {10, 1, -0.25f, "      -0.3"},
      {10, 3, 2.0625f, "     2.063"},
      // 1.0005f is 1.000499963...: below the half although it reads as a tie.
      {10, 3, 1.0005f, "     1.000"},
      // 0.0015f is 0.00150000001...: above.
      {10, 3, 0.0015f, "     0.002"},
      // 2.675f is 2.67499995...: below.
      {10, 2, 2.675f, "      2.67"},
  });
}

// The fit is decided after rounding: 99.9996 becomes 100.000, which needs 7 characters, although
// 99.999 would have fitted in 6.
TEST(EditFixed, CarriesIntoTheIntegerPart) {
  check_fixed({
      {6, 3, 0.9996f, " 1.000"},
      {10, 3, 9.9995f, "    10.000"},
      {10, 3, -9.9995f, "   -10.000"},
      {10, 3, 999.9999f, "  1000.000"},
      {6, 3, 99.9996f, "******"},
      {7, 3, 99.9996f, "100.000"},
      {5, 1, 9.96f, " 10.0"},
      {4, 1, 99.96f, "****"},
  });
}

// Only a zero before the point may be dropped. 0.9996 rounds to 1.000, whose 1 must stay, so width
// 4 fails. -0.0004 rounds to an unsigned zero and therefore fits where -0.5 does not.
TEST(EditFixed, LeadingZeroOnlyWhenThereIsRoom) {
  check_fixed({
      {5, 3, 0.5f, "0.500"},
      {4, 3, 0.5f, ".500"},
      {3, 3, 0.5f, "***"},
      {6, 3, -0.5f, "-0.500"},
      {5, 3, -0.5f, "-.500"},
      {4, 3, -0.5f, "****"},
      {4, 3, 0.0f, ".000"},
      {4, 3, -0.0004f, ".000"},
      {4, 3, 0.9996f, "****"},
      {2, 1, 0.25f, ".3"},
  });
}

// The point is written even without decimals, so 7 needs two characters. The zero of "0." cannot
// be dropped, as no digit would remain, hence the asterisk in width 1.
TEST(EditFixed, NoDecimals) {
  check_fixed({
      {5, 0, 1.5f, "   2."},
      {5, 0, 2.5f, "   3."},
      {5, 0, -2.5f, "  -3."},
      {5, 0, 0.4f, "   0."},
      {5, 0, -0.4f, "   0."},
      {5, 0, -0.5f, "  -1."},
      {5, 0, 0.0f, "   0."},
      {2, 0, 0.3f, "0."},
      {1, 0, 0.3f, "*"},
      {2, 0, 7.0f, "7."},
      {2, 0, -7.0f, "**"},
      {6, 0, 1901.0f, " 1901."},
      // A negative count of decimals is taken as none.
      {5, -1, 1.5f, "   2."},
  });
}

// Infinity keeps its minus sign and needs 4 characters with it; a NaN never shows a sign. The
// count of decimals plays no part.
TEST(EditFixed, InfinityAndNotANumber) {
  check_fixed({
      {10, 3, inf, "       INF"},
      {10, 3, -inf, "      -INF"},
      {10, 3, nan, "       NaN"},
      {10, 3, -nan, "       NaN"},
      {3, 1, inf, "INF"},
      {4, 1, -inf, "-INF"},
      {3, 1, -inf, "***"},
      {2, 0, nan, "**"},
      {2, 0, inf, "**"},
  });
}

// Floats near 123456789 lie 8 apart, so the nearest one is 123456792, and its digits are printed
// in full instead of being padded with zeros after the ninth.
TEST(EditFixed, LargeMagnitudesShowTheExactFloat) {
  check_fixed({
      {12, 3, 1234567.0f, " 1234567.000"},
      {14, 1, 123456789.0f, "   123456792.0"},
      {13, 1, 123456789.0f, "  123456792.0"},
      {11, 1, 123456789.0f, "123456792.0"},
      {10, 1, 123456789.0f, "**********"},
      {42, 1, std::numeric_limits<float>::max(), " 340282346638528859811704183484516925440.0"},
      {42, 1, -std::numeric_limits<float>::max(), "-340282346638528859811704183484516925440.0"},
      // Beyond the integer arithmetic of the common fields: 2e10 * 1e9.
      {21, 9, 2.0e10f, "20000000000.000000000"},
      {22, 10, 1.0e10f, "10000000000.0000000000"},
  });
}

TEST(EditFixed, ManyDecimals) {
  // 2^-149, the smallest float, has exactly 149 decimals:
  // 0.(44 zeros)140129846432481707...8203125.
  const float tiny = std::numeric_limits<float>::denorm_min();
  // Width 151 is "0." plus 149 decimals, with no padding to shift the positions checked below.
  const std::string t149 = fixed_field(151, 149, tiny);
  EXPECT_EQ(t149.substr(0, 64), "0." + std::string(44, '0') + "140129846432481707");
  EXPECT_EQ(t149.substr(144), "8203125");
  // With 148 decimals that last 5 raises the 2 before it.
  EXPECT_EQ(fixed_field(150, 148, tiny), t149.substr(0, 149) + "3");
  // Decimals past the exact expansion are zeros.
  EXPECT_EQ(fixed_field(153, 151, tiny), t149 + "00");
}

TEST(EditFixed, ZeroWidthWritesNothing) { EXPECT_EQ(fixed_field(0, 3, 1.5f), ""); }

TEST(EditFixed, HugeDecimalCountsStayInsideTheField) {
  EXPECT_EQ(fixed_field(10, 99999, 0.5f), "**********");
  // One character short: 99999 decimals and the point need 100000 even without the leading zero.
  // With one decimal fewer, the next line fills the width exactly.
  EXPECT_EQ(fixed_field(99999, 99999, 0.5f), std::string(99999, '*'));
  EXPECT_EQ(fixed_field(99999, 99998, 0.5f), std::string(".5").append(99997, '0'));
  EXPECT_EQ(fixed_field(100002, 99999, -0.5f), std::string("-0.5").append(99998, '0'));
  EXPECT_EQ(fixed_field(99999, 0, 0.5f), std::string(99997, ' ') + "1.");
}

struct TextCase {
  int w;
  const char* value;
  const char* text;
};

// Short text is set to the right and long text keeps its leftmost characters, without asterisks.
// Blanks inside the value count as text, so "ab  " in width 6 gets only two blanks in front.
TEST(EditText, Table) {
  const TextCase cases[] = {
      {5, "ab", "   ab"},
      {2, "abcd", "ab"},
      {4, "abcd", "abcd"},
      {3, "", "   "},
      {0, "x", ""},
      {6, "ab  ", "  ab  "},
      {3, " a ", " a "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_field(c.w, c.value), c.text) << "A" << c.w << " of '" << c.value << "'";
  }
}

// ---- Cross-check against an exact reference -------------------------------

// A non-negative integer in base 10^9, least significant limb first.
using BigInt = std::vector<std::uint32_t>;

// Multiplies in place. A limb below 10^9 times a 32-bit factor plus the carry fits in 64 bits, and
// the carry stays below the factor. The factor must not exceed 10^9, or the final carry would not
// be a valid limb. Example: 999999999 times 5 leaves 999999995 and carries 4.
void multiply(BigInt& n, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (auto& limb : n) {
    const std::uint64_t x = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(x % 1000000000u);
    carry = x / 1000000000u;
  }
  if (carry != 0) n.push_back(static_cast<std::uint32_t>(carry));
}

// Lower limbs are padded to nine digits, otherwise their inner zeros would vanish: limbs 5 and 1
// give 1000000005. The number must have at least one limb.
std::string to_decimal(const BigInt& n) {
  std::string s = std::to_string(n.back());
  for (auto it = n.rbegin() + 1; it != n.rend(); ++it) {
    const std::string limb = std::to_string(*it);
    s += std::string(9 - limb.size(), '0') + limb;
  }
  return s;
}

// The exact decimal expansion of a finite non-negative float from its bits:
// m * 2^e is m * 2^e for e >= 0, and m * 5^k / 10^k for e = -k.
struct Expansion {
  std::string integer;   // no leading zeros, "0" for none
  std::string fraction;  // exactly k digits
};

// The argument must be finite with a clear sign bit, because the shift below would count that bit
// as part of the exponent.
Expansion exact_expansion(float magnitude) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
  const std::uint32_t biased = bits >> 23;
  // Normal floats have an implicit leading bit, 2^23; subnormals lack it and share the exponent of
  // the smallest normals, -149. For 0.5 the biased exponent is 126, so m is 2^23 and e is -24.
  const std::uint32_t m = biased == 0 ? (bits & 0x7fffffu) : ((bits & 0x7fffffu) | 0x800000u);
  const int e = biased == 0 ? -149 : static_cast<int>(biased) - 150;
  BigInt n{m % 1000000000u};
  if (m >= 1000000000u) n.push_back(m / 1000000000u);
  if (e >= 0) {
    for (int i = 0; i < e; ++i) multiply(n, 2);
    return {to_decimal(n), ""};
  }
  const int k = -e;
  for (int i = 0; i < k; ++i) multiply(n, 5);
  std::string digits = to_decimal(n);
  // Padding to k + 1 digits guarantees one digit before the split. For 0.5, k is 24 and the
  // product is a 5 with 23 zeros, so one zero goes in front and becomes the integer part.
  if (digits.size() < static_cast<std::size_t>(k) + 1) {
    digits.insert(0, static_cast<std::size_t>(k) + 1 - digits.size(), '0');
  }
  const std::size_t split = digits.size() - static_cast<std::size_t>(k);
  return {digits.substr(0, split), digits.substr(split)};
}

// The value rounded to d decimals by the rule, as "[-]I.F" with the leading 0.
std::string reference_text(float value, int d) {
  Expansion x = exact_expansion(std::fabs(value));
  std::string digits = x.integer + x.fraction;
  // Keeps d decimals plus one deciding digit, adding zeros where the expansion is shorter. As the
  // digits are exact, that one digit settles rounding half away from zero: 0.0625 with d = 3
  // leaves 00625, and the last 5 raises 0062 to 0063.
  digits.resize(x.integer.size() + static_cast<std::size_t>(d) + 1, '0');
  const bool up = digits.back() >= '5';
  digits.pop_back();
  std::size_t int_len = x.integer.size();
  if (up) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    // Every digit was a 9 and is now 0, so the number grows by one integer digit: 9999 becomes
    // 10000, read as 10.000 for d = 3.
    if (i == 0) {
      digits.insert(digits.begin(), '1');
      ++int_len;
    } else {
      ++digits[i - 1];
    }
  }
  std::string integer = digits.substr(0, int_len);
  // For all zeros the search returns npos, and the minimum then keeps the last zero.
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - 1));
  const std::string fraction = digits.substr(int_len);
  // Tested after rounding, so -0.0004 with 3 decimals loses its sign.
  const bool zero = integer == "0" && fraction.find_first_not_of('0') == std::string::npos;
  std::string text = std::signbit(value) && !zero ? "-" : "";
  text.append(integer).append(".").append(fraction);
  return text;
}

// The width must leave room for the sign and the leading zero, which the reference always writes.
// An all-blank field yields an empty string rather than an exception from substr.
std::string trimmed_fixed(int w, int d, float v) {
  const std::string text = fixed_field(w, d, v);
  return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

TEST(EditFixedReference, ReferenceAgreesWithKnownExpansions) {
  EXPECT_EQ(reference_text(0.0005f, 3), "0.001");
  EXPECT_EQ(reference_text(0.0625f, 3), "0.063");
  EXPECT_EQ(reference_text(-0.0004f, 3), "0.000");
  EXPECT_EQ(reference_text(9.9995f, 3), "10.000");
  EXPECT_EQ(exact_expansion(0.1f).fraction, "100000001490116119384765625");
}

TEST(EditFixedReference, RandomBitPatterns) {
  std::mt19937_64 rng(20240611);
  // Drawing bits rather than values spreads the samples evenly over all exponents, subnormals
  // included.
  std::uniform_int_distribution<std::uint32_t> any_bits;
  std::uniform_int_distribution<int> decimals(0, 12);
  int checked = 0;
  while (checked < 100000) {
    const float v = std::bit_cast<float>(any_bits(rng));
    if (!std::isfinite(v)) continue;
    const int d = decimals(rng);
    // 70 characters are ample: at most 39 integer digits, a sign, a point and 12 decimals.
    ASSERT_EQ(trimmed_fixed(70, d, v), reference_text(v, d)) << "bits " << std::bit_cast<std::uint32_t>(v) << " d " << d;
    ++checked;
  }
}

TEST(EditFixedReference, ValuesNearTies) {
  // Values within a few steps of a decimal tie n.5 * 10^-d, where double
  // rounding or round-half-even would go wrong.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> decimals(0, 6);
  std::uniform_int_distribution<int> steps(-3, 3);
  std::uniform_real_distribution<double> mantissa(0.0, 100000.0);
  for (int i = 0; i < 100000; ++i) {
    const int d = decimals(rng);
    const double tie = (std::floor(mantissa(rng)) + 0.5) / std::pow(10.0, d + 2);
    float v = static_cast<float>(tie);
    // Moves s floats away, upwards for positive s and towards zero for negative s. The sign is
    // applied afterwards, so the steps act on the magnitude.
    for (int s = steps(rng); s != 0; s += s > 0 ? -1 : 1) {
      v = std::nextafter(v, s > 0 ? inf : 0.0f);
    }
    if (i % 2 == 1) v = -v;
    ASSERT_EQ(trimmed_fixed(30, d, v), reference_text(v, d)) << static_cast<double>(v) << " d " << d;
  }
}

TEST(EditFixedReference, ExactBinaryTies) {
  // k / 2^j for small j: many are exact ties at some number of decimals.
  for (int j = 1; j <= 12; ++j) {
    // Even k would only repeat a value of a smaller j or give an integer. Odd k over 2^j has
    // exactly j decimals, the last a 5, so d = j - 1 is always a tie: 3/8 is 0.375 and gives 0.38.
    for (int k = 1; k < 4096; k += 2) {
      const float v = std::ldexp(static_cast<float>(k), -j);
      for (int d = 0; d <= j; ++d) {
        ASSERT_EQ(trimmed_fixed(30, d, v), reference_text(v, d)) << k << "/2^" << j << " d " << d;
        ASSERT_EQ(trimmed_fixed(30, d, -v), reference_text(-v, d)) << -k << "/2^" << j << " d " << d;
      }
    }
  }
}

TEST(EditFixedReference, ManyDecimalsOfTinyAndHugeValues) {
  std::mt19937_64 rng(99);
  std::uniform_int_distribution<std::uint32_t> tiny_bits(1, 0x01000000u);  // subnormals and the smallest normals
  // The range lies around 149, the longest expansion a float can have, so both rounding inside it
  // and zeros after it occur.
  std::uniform_int_distribution<int> decimals(100, 160);
  for (int i = 0; i < 2000; ++i) {
    const float v = std::bit_cast<float>(tiny_bits(rng));
    const int d = decimals(rng);
    // d + 3 leaves room for a sign, a zero and the point.
    ASSERT_EQ(trimmed_fixed(d + 3, d, v), reference_text(v, d)) << std::bit_cast<std::uint32_t>(v) << " d " << d;
  }
  const float big = std::numeric_limits<float>::max();
  EXPECT_EQ(trimmed_fixed(200, 150, big), reference_text(big, 150));
}

}  // namespace
