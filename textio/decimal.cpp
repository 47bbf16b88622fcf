#include "textio/decimal.hpp"

#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>

#include "textio/digits.hpp"

namespace textio {
namespace {

// Exponents are read with saturation at this magnitude: far beyond any
// exponent that still matters next to a mantissa that fits in memory, and far
// from the limits of 64-bit arithmetic.
constexpr std::int64_t exponent_cap = 1'000'000'000'000'000;

constexpr std::uint64_t exact_mantissa_limit = std::uint64_t{1} << 24;

enum class Form { number, infinity, not_a_number, bad };

// A real number taken apart: sign, mantissa text and the decimal exponent that
// applies to the mantissa as written (implied decimals already subtracted).
struct RealText {
  bool negative = false;
  std::string_view mantissa;     // digits with at most one point
  std::size_t digit_count = 0;
  bool has_point = false;
  std::int64_t exponent = 0;     // saturated at +-exponent_cap
  // The text from the sign on is already a form std::from_chars reads as a
  // whole: no exponent, or e/E with digits; and no implied decimals apply.
  bool canonical = true;
};

// Reads the exponent digits from text[i] on, saturating; returns the index
// after them.
std::size_t read_exponent_digits(std::string_view text, std::size_t i, std::int64_t& value) {
  value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    if (value < exponent_cap) value = value * 10 + (text[i] - '0');
  }
  if (value > exponent_cap) value = exponent_cap;
  return i;
}

Form lex_real(std::string_view text, int implied_decimals, RealText& x) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    x.negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return Form::bad;
  switch (text[i]) {
    case 'I': case 'i': return Form::infinity;
    case 'N': case 'n': return Form::not_a_number;
    default: break;
  }

  const std::size_t mantissa_begin = i;
  for (; i < text.size(); ++i) {
    if (is_digit(text[i])) {
      ++x.digit_count;
    } else if (text[i] == '.' && !x.has_point) {
      x.has_point = true;
    } else {
      break;
    }
  }
  if (x.digit_count == 0) return Form::bad;
  x.mantissa = text.substr(mantissa_begin, i - mantissa_begin);

  if (i < text.size()) {
    const char c = text[i];
    bool exponent_negative = false;
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      ++i;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        exponent_negative = text[i] == '-';
        ++i;
      }
      const std::size_t digits_begin = i;
      i = read_exponent_digits(text, i, x.exponent);
      // D, and a letter without digits (from_chars would stop before it),
      // need rewriting.
      x.canonical = (c == 'E' || c == 'e') && i > digits_begin;
    } else if (c == '+' || c == '-') {
      exponent_negative = c == '-';
      ++i;
      const std::size_t digits_begin = i;
      i = read_exponent_digits(text, i, x.exponent);
      if (i == digits_begin) return Form::bad;  // a sign after the digits, with nothing to raise
      x.canonical = false;
    } else {
      return Form::bad;
    }
    if (i != text.size()) return Form::bad;
    if (exponent_negative) x.exponent = -x.exponent;
  }

  if (implied_decimals > 0 && !x.has_point) {
    x.exponent -= implied_decimals;
    x.canonical = false;
  }
  return Form::number;
}

// The decimal exponent of the leading nonzero digit (the value lies in
// [10^e, 10^(e+1))); only asked for a mantissa that is not all zeros.
std::int64_t scientific_exponent(const RealText& x) {
  std::int64_t integer_digits = 0;
  std::int64_t first_nonzero = -1;
  std::int64_t index = 0;
  bool after_point = false;
  for (char c : x.mantissa) {
    if (c == '.') {
      after_point = true;
      continue;
    }
    if (!after_point) ++integer_digits;
    if (first_nonzero < 0 && c != '0') first_nonzero = index;
    ++index;
  }
  return x.exponent + integer_digits - 1 - first_nonzero;
}

bool mantissa_is_zero(std::string_view mantissa) {
  for (char c : mantissa) {
    if (c != '0' && c != '.') return false;
  }
  return true;
}

float with_sign(bool negative, float magnitude) { return negative ? -magnitude : magnitude; }

// Mantissas of up to 19 digits whose value is an exact float and whose power
// of ten is an exact float: one IEEE multiplication or division of two exact
// operands is correctly rounded, so the result is the nearest float.
bool convert_exactly(const RealText& x, float& out) {
  if (x.digit_count > 19) return false;
  std::uint64_t m = 0;
  std::int64_t fraction_digits = 0;
  bool after_point = false;
  for (char c : x.mantissa) {
    if (c == '.') {
      after_point = true;
      continue;
    }
    m = m * 10 + static_cast<unsigned>(c - '0');
    if (after_point) ++fraction_digits;
  }
  if (m == 0) {
    out = with_sign(x.negative, 0.0f);
    return true;
  }
  const std::int64_t power = x.exponent - fraction_digits;
  if (power == 0 && m < (std::uint64_t{1} << 63)) {
    // A single integer-to-float conversion rounds once.
    out = with_sign(x.negative, static_cast<float>(static_cast<std::int64_t>(m)));
    return true;
  }
  if (m >= exact_mantissa_limit || power < -max_exact_power || power > max_exact_power) return false;
  const float mantissa = static_cast<float>(m);
  const float magnitude = power < 0 ? mantissa / exact_powers_of_ten[-power]
                                    : mantissa * exact_powers_of_ten[power];
  out = with_sign(x.negative, magnitude);
  return true;
}

bool convert(std::string_view text, const RealText& x, float& out, std::string& scratch) {
  if (convert_exactly(x, out)) return true;

  // Exponents so far out that no mantissa of this length can bring the value
  // back into the float range (about 1e-45 .. 3.4e38).
  const auto digits = static_cast<std::int64_t>(x.digit_count);
  if (x.exponent > digits + 50 || x.exponent < -digits - 60) {
    if (mantissa_is_zero(x.mantissa) || x.exponent < 0) {
      out = with_sign(x.negative, 0.0f);
    } else {
      out = with_sign(x.negative, std::numeric_limits<float>::infinity());
    }
    return true;
  }

  std::string_view canonical;
  if (x.canonical) {
    // The text itself, less a leading '+' that from_chars does not take.
    canonical = text[0] == '+' ? text.substr(1) : text;
  } else {
    scratch.clear();
    if (x.negative) scratch.push_back('-');
    scratch.append(x.mantissa);
    scratch.push_back('e');
    char exponent_text[24];
    const auto written = std::to_chars(exponent_text, exponent_text + sizeof exponent_text, x.exponent);
    scratch.append(exponent_text, written.ptr);
    canonical = scratch;
  }

  float value = 0.0f;
  const char* const end = canonical.data() + canonical.size();
  const auto [ptr, ec] = std::from_chars(canonical.data(), end, value);
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone when it overflows or underflows.
    value = scientific_exponent(x) > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    out = with_sign(x.negative, value);
    return true;
  }
  if (ec != std::errc{} || ptr != end) return false;
  out = value;
  return true;
}

}  // namespace

bool parse_real(std::string_view text, int implied_decimals, float& out, std::string& scratch) {
  RealText x;
  switch (lex_real(text, implied_decimals, x)) {
    case Form::bad:
      return false;
    case Form::infinity:
      out = with_sign(x.negative, std::numeric_limits<float>::infinity());
      return true;
    case Form::not_a_number:
      out = std::numeric_limits<float>::quiet_NaN();
      return true;
    case Form::number:
      break;
  }
  return convert(text, x, out, scratch);
}

bool parse_real(std::string_view text, int implied_decimals, float& out) {
  thread_local std::string scratch;
  return parse_real(text, implied_decimals, out, scratch);
}

bool parse_integer(std::string_view text, std::int32_t& out) noexcept {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return false;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
    if (value > limit) return false;
  }
  out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                 : static_cast<std::int32_t>(value);
  return true;
}

}  // namespace textio
