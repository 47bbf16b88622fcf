#pragma once
// Values in thousandths. Reconstructions and index records carry values with
// three decimals; a count of thousandths is such a value as a whole number
// (1.234 -> 1234, -0.05 -> -50). All arithmetic is 32-bit floating point.
//
// Three conversions from a count back to a value, and two from a value to a
// count, each on purpose:
// - value_of_thousandths: the count divided by 1000, the float nearest to the
//   decimal value (the count below 2^24 in magnitude is an exact float, and
//   the division rounds once). The free-form reader makes its values so, and
//   the reconstruction store gives back the same floats from its counts.
// - values_of_signed_thousandths: the same for counts kept with the sign in
//   bit 31 apart from the magnitude, so that "-0.000" gives -0.0.
// - scaled_thousandths: the count times 0.001, the way the index-record
//   reader has always made its values; for some counts this is one step
//   away from the nearest float, and values read back from a file must stay
//   what they were.
// - exact_thousandths: the count whose value_of_thousandths is `x` bit for
//   bit, if any: the test for values that a count keeps without loss.
// - to_thousandths: the writer's rounding, the product with 1000 rounded half
//   away from zero, for any value that is to be written with three decimals.

#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "textio/sse2.hpp"

namespace textio {

inline constexpr float thousandths_per_unit = 1000.0f;

inline float value_of_thousandths(std::int32_t count) { return static_cast<float>(count) / thousandths_per_unit; }

// Four counts at once.
inline __m128 values_of_thousandths(__m128i counts) {
  return _mm_div_ps(_mm_cvtepi32_ps(counts), _mm_set1_ps(thousandths_per_unit));
}

// Four counts held as a magnitude (below 2^24) with the sign in bit 31.
inline __m128 values_of_signed_thousandths(__m128i signed_counts) {
  const __m128i magnitude_bits = _mm_set1_epi32(0x7FFFFFFF);
  const __m128 magnitude = values_of_thousandths(_mm_and_si128(signed_counts, magnitude_bits));
  return _mm_or_ps(magnitude, _mm_castsi128_ps(_mm_andnot_si128(magnitude_bits, signed_counts)));
}

// One such count.
inline float value_of_signed_thousandths(std::uint32_t signed_count) {
  const float magnitude = value_of_thousandths(static_cast<std::int32_t>(signed_count & 0x7FFFFFFFu));
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) | (signed_count & 0x80000000u));
}

inline float scaled_thousandths(std::int32_t count) { return static_cast<float>(count) * 0.001f; }

// The count k within [lowest, highest] (|bounds| < 2^24) with
// value_of_thousandths(k) equal to `x` bit for bit, or false. An exact number
// of thousandths k converted to a float differs from k / 1000 by far less
// than half a thousandth after multiplying by 1000, so rounding the product
// finds k; the division back decides (-0.0 and anything else with no exact
// count fail it).
inline bool exact_thousandths(float x, std::int32_t lowest, std::int32_t highest, std::int32_t& count) {
  const float product = x * thousandths_per_unit;
  if (!(product > static_cast<float>(lowest) - 0.5f && product < static_cast<float>(highest) + 0.5f)) return false;
  const auto k = static_cast<std::int32_t>(std::nearbyint(product));
  if (std::bit_cast<std::uint32_t>(value_of_thousandths(k)) != std::bit_cast<std::uint32_t>(x)) return false;
  count = k;
  return true;
}

// The same for four values, with no range: the rounded products, and in
// `exact` the lanes whose count gives back their value bit for bit. A
// product that is not a number or lies beyond the 32-bit range converts to
// 0x80000000 (the conversion's "integer indefinite"), which is below every
// range of counts kept, so a caller's range test turns such a lane away.
inline __m128i exact_thousandths(__m128 x, __m128i& exact) {
  const __m128i k = _mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(thousandths_per_unit)));
  exact = _mm_cmpeq_epi32(_mm_castps_si128(values_of_thousandths(k)), _mm_castps_si128(x));
  return k;
}

// The writer's count: the product with 1000 rounded half away from zero by
// adding 0.5 with the product's sign and cutting toward zero; a product of
// 2^23 or more in magnitude is already whole and is cut directly. A product
// that is not a finite number, or lies beyond the 32-bit integer range, has
// no integer form: it gives the lowest 32-bit integer, which no record field
// is wide enough to show, so that its field is written as asterisks.
inline std::int32_t to_thousandths(float x) {
  const float product = x * thousandths_per_unit;
  if (!(std::fabs(product) < 2147483648.0f)) return INT32_MIN;  // NaN lands here too
  if (std::fabs(product) < 8388608.0f) {
    const float sum = product + std::copysign(0.5f, product);
    return static_cast<std::int32_t>(sum);  // the conversion cuts toward zero
  }
  return static_cast<std::int32_t>(product);
}

// The same for four values at once, in 32-bit lanes, where a value with no
// integer form converts to the lowest 32-bit integer by itself (the cutting
// conversion's "integer indefinite").
inline __m128i to_thousandths(__m128 x) {
  const __m128 magnitude_bits = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 product = _mm_mul_ps(x, _mm_set1_ps(thousandths_per_unit));
  const __m128 half = _mm_or_ps(_mm_set1_ps(0.5f), _mm_andnot_ps(magnitude_bits, product));
  const __m128 small = _mm_cmplt_ps(_mm_and_ps(product, magnitude_bits), _mm_set1_ps(8388608.0f));
  const __m128 rounded = _mm_or_ps(_mm_and_ps(small, _mm_add_ps(product, half)), _mm_andnot_ps(small, product));
  return _mm_cvttps_epi32(rounded);
}

// The same for n values, into out[0 .. n), four at a time.
inline void to_thousandths(const float* x, std::size_t n, std::int32_t* out) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), to_thousandths(_mm_loadu_ps(x + i)));
  }
  for (; i < n; ++i) out[i] = to_thousandths(x[i]);
}

}  // namespace textio
