#include "crnlist/statistics.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

#include "crnlist/listed_series.hpp"
#include "textio/sse2.hpp"

namespace crnlist {

namespace {

constexpr std::uint32_t sign_bit = 0x80000000u;
constexpr std::uint32_t exponent_bits = 0x7F800000u;
constexpr int mantissa_width = 23;
constexpr int no_exponent = 255;  // the exponent field of infinities and NaNs
constexpr int double_precision = 53;

// The values' statistics in one pass of four values at a time, when that
// gives what the value-by-value pass gives bit for bit; false otherwise.
//
// Each float is a whole multiple of 2^(e - 150), e the biased exponent of
// the smallest value that is not 0 (a subnormal one's is 0, and it is a
// multiple of 2^-149), and so is every partial sum of them; all are below
// n * max|v| in magnitude. When those multiples need at most 53 bits, every
// partial sum is a double, no addition rounds, and the sum is the same in
// any order (for index values of a few thousand years, about 47 bits). The
// minimum and maximum are the same in any order unless they meet -0 beside
// 0. Unread values, NaNs and infinities take the value-by-value pass.
bool quick_statistics(std::span<const float> values, Statistics& s) {
  const std::size_t n = values.size();
  if (n == 0) return false;
  __m128 low = _mm_set1_ps(std::numeric_limits<float>::infinity());
  __m128 high = _mm_set1_ps(-std::numeric_limits<float>::infinity());
  __m128i refused = _mm_setzero_si128();
  // The smallest exponent of a value other than 0, in the low 16 bits of
  // each lane (no_exponent for none).
  __m128i least_exponent = _mm_set1_epi32(no_exponent);
  __m128d sum_low = _mm_setzero_pd();
  __m128d sum_high = _mm_setzero_pd();
  const __m128i exponent_field = _mm_set1_epi32(static_cast<int>(exponent_bits));
  const __m128i magnitude_field = _mm_set1_epi32(static_cast<int>(~sign_bit));
  const __m128i no_exponent_lanes = _mm_set1_epi32(no_exponent);
  const __m128i negative_zero = _mm_set1_epi32(static_cast<int>(sign_bit));
  const __m128i zero = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 x = _mm_loadu_ps(values.data() + i);
    const __m128i bits = _mm_castps_si128(x);
    const __m128i exponent = _mm_srli_epi32(_mm_and_si128(bits, exponent_field), mantissa_width);
    const __m128i is_zero = _mm_cmpeq_epi32(_mm_and_si128(bits, magnitude_field), zero);
    refused = _mm_or_si128(refused, _mm_or_si128(_mm_cmpeq_epi32(exponent, no_exponent_lanes),
                                                 _mm_cmpeq_epi32(bits, negative_zero)));
    const __m128i counted =
        _mm_or_si128(_mm_and_si128(is_zero, no_exponent_lanes), _mm_andnot_si128(is_zero, exponent));
    least_exponent = _mm_min_epi16(least_exponent, counted);
    low = _mm_min_ps(x, low);
    high = _mm_max_ps(x, high);
    sum_low = _mm_add_pd(sum_low, _mm_cvtps_pd(x));
    sum_high = _mm_add_pd(sum_high, _mm_cvtps_pd(_mm_movehl_ps(x, x)));
  }
  if (_mm_movemask_epi8(refused) != 0) return false;

  alignas(16) float lows[4], highs[4];
  alignas(16) std::int32_t exponents[4];
  alignas(16) double sums[4];
  _mm_store_ps(lows, low);
  _mm_store_ps(highs, high);
  _mm_store_si128(reinterpret_cast<__m128i*>(exponents), least_exponent);
  _mm_store_pd(sums, sum_low);
  _mm_store_pd(sums + 2, sum_high);
  float least = std::min({lows[0], lows[1], lows[2], lows[3]});
  float most = std::max({highs[0], highs[1], highs[2], highs[3]});
  int least_e = std::min({exponents[0], exponents[1], exponents[2], exponents[3]});
  double sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
  for (; i < n; ++i) {
    const float v = values[i];
    const auto bits = std::bit_cast<std::uint32_t>(v);
    const int e = static_cast<int>((bits & exponent_bits) >> mantissa_width);
    const bool is_zero = (bits & ~sign_bit) == 0;
    // (-0 beside 0 in the last few values keeps the first of them here too.)
    if (e == no_exponent) return false;
    if (!is_zero) least_e = std::min(least_e, e);
    least = std::min(least, v);
    most = std::max(most, v);
    sum += v;
  }
  if (least_e != no_exponent) {
    const float largest = std::max(-least, most);
    const int largest_e =
        static_cast<int>((std::bit_cast<std::uint32_t>(largest) & exponent_bits) >> mantissa_width);
    // Every partial sum lies below 2^(largest_e - 126 + bit_width(n)) and is
    // a whole multiple of 2^(least_e - 150).
    const int bits_needed = (largest_e - 126 + static_cast<int>(std::bit_width(n))) - (least_e - 150);
    if (bits_needed > double_precision) return false;
  }
  s.read = n;
  s.sum = sum;
  s.min = least;
  s.max = most;
  return true;
}

}  // namespace

Statistics statistics_of(std::span<const float> values, std::span<const std::int32_t> depths) {
  Statistics s;
  s.stored = values.size();
  s.min = std::numeric_limits<double>::infinity();
  s.max = -s.min;
  if (!quick_statistics(values, s)) {
    for (const float value : values) {
      if (is_unread(value)) continue;
      const double v = value;
      ++s.read;
      s.sum += v;
      s.min = std::min(s.min, v);
      s.max = std::max(s.max, v);
    }
  }
  s.has_depths = !depths.empty() && s.stored > 0;
  if (s.has_depths) {
    // Whole numbers: the sum of up to `capacity` 32-bit depths is exact in
    // 64 bits, as it is in a double added depth by depth.
    std::int64_t depth_sum = 0;
    for (std::size_t i = 0; i < s.stored; ++i) depth_sum += depths[i];
    s.depth_sum = static_cast<double>(depth_sum);
  }
  return s;
}

Coverage coverage_of(std::int32_t count, const Statistics& s, bool file_ended) {
  if (file_ended) return Coverage::file_ended;
  if (static_cast<std::int64_t>(s.read) >= count) return Coverage::whole;
  return s.read < s.stored ? Coverage::cut_short : Coverage::too_long;
}

void Totals::add(std::int32_t count, Coverage coverage) {
  ++series;
  values += std::max(count, 0);
  switch (coverage) {
    case Coverage::whole: break;
    case Coverage::cut_short: ++cut_short; break;
    case Coverage::too_long: ++too_long; break;
    case Coverage::file_ended: ++file_ended; break;
    case Coverage::record_cut: ++record_cut; break;
    case Coverage::out_of_place: ++out_of_place; break;
  }
}

}  // namespace crnlist
