#pragma once
// Decades and slots of a series file, and values as integer thousandths.
//
// A decade is a run of ten years whose first year is a multiple of 10,
// negative multiples included (-10 to -1, 0 to 9, 10 to 19, ...). The slot of
// a year is its place in its decade, 1 to 10.

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <climits>
#include <cstdint>

namespace series {

// The first year of the decade that holds `year`: 1703 -> 1700, -23 -> -30.
constexpr std::int64_t decade_start(std::int64_t year) {
  const std::int64_t r = year % 10;
  return year - (r < 0 ? r + 10 : r);
}

// The slot of `year` in its decade, 1 to 10: 1703 -> 4, -23 -> 8, -20 -> 1.
constexpr int slot_of(std::int64_t year) { return static_cast<int>(year - decade_start(year)) + 1; }

// The widths of a record's id and year fields, chosen by the year that the
// record carries: years above -1000 take 4 columns, years between -10000 and
// -1000 (both excluded) 5 columns, and -1000 itself and years at or below
// -10000 take 6.
enum class YearWidth { four = 4, five = 5, six = 6 };

constexpr YearWidth year_width(std::int64_t year) {
  if (year > -1000) return YearWidth::four;
  if (year > -10000 && year < -1000) return YearWidth::five;
  return YearWidth::six;
}

// Whether the index records of a series from `first` to `last` carry its
// years so that they read back: every record year above -1000, where the id
// keeps its six characters, and below 10000, where the year fits its four
// columns. After a last value in slot 10 the writer adds a record dated at
// the next decade, which counts too.
constexpr bool index_years_fit(std::int64_t first, std::int64_t last) {
  const std::int64_t last_record = decade_start(last) + (slot_of(last) == 10 ? 10 : 0);
  return first > -1000 && first < 10000 && last_record < 10000;
}

// A value as integer thousandths, all in 32-bit floating point: the product
// with 1000 rounded half away from zero by adding 0.5 with the product's sign
// and cutting toward zero; a product of 2^23 or more in magnitude is already
// whole and is cut directly. A product that is not a finite number, or lies
// beyond the 32-bit integer range, has no integer form: it gives the lowest
// 32-bit integer, which no record field is wide enough to show, so that its
// field is written as asterisks.
inline std::int32_t to_thousandths(float x) {
  const float product = x * 1000.0f;
  if (!(std::fabs(product) < 2147483648.0f)) return INT32_MIN;  // NaN lands here too
  if (std::fabs(product) < 8388608.0f) {
    const float sum = product + std::copysign(0.5f, product);
    return static_cast<std::int32_t>(sum);  // the conversion cuts toward zero
  }
  return static_cast<std::int32_t>(product);
}

// The same for n values at once, into out[0 .. n): four at a time in 32-bit
// lanes, where a value with no integer form converts to the lowest 32-bit
// integer by itself.
inline void to_thousandths(const float* x, std::size_t n, std::int32_t* out) {
  std::size_t i = 0;
  const __m128 magnitude_bits = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  for (; i + 4 <= n; i += 4) {
    const __m128 product = _mm_mul_ps(_mm_loadu_ps(x + i), _mm_set1_ps(1000.0f));
    const __m128 half = _mm_or_ps(_mm_set1_ps(0.5f), _mm_andnot_ps(magnitude_bits, product));
    const __m128 small = _mm_cmplt_ps(_mm_and_ps(product, magnitude_bits), _mm_set1_ps(8388608.0f));
    const __m128 rounded = _mm_or_ps(_mm_and_ps(small, _mm_add_ps(product, half)), _mm_andnot_ps(small, product));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_cvttps_epi32(rounded));
  }
  for (; i < n; ++i) out[i] = to_thousandths(x[i]);
}

}  // namespace series
