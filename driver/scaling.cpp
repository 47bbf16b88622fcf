#include "driver/scaling.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "driver/years.hpp"
#include "textio/sse2.hpp"

namespace driver {

void MNSD(std::span<const float> values, std::int32_t n, float& mean, float& sdev,
          std::int32_t reduction) {
  const std::size_t count =
      n < 1 ? 0 : std::min(values.size(), static_cast<std::size_t>(n));
  float sum = 0.0f;
  float squares = 0.0f;
  if (n >= 1) {
    for (std::size_t i = 0; i < count; ++i) sum += values[i];
    mean = sum / static_cast<float>(n);
    for (std::size_t i = 0; i < count; ++i) {
      const float d = values[i] - mean;
      squares += d * d;
    }
  } else {
    mean = 0.0f / static_cast<float>(n);  // no values: not a number
  }
  const float divisor = (static_cast<float>(n) + -1.0f) - static_cast<float>(reduction);
  sdev = std::sqrt(squares / divisor);
}

namespace {

// The lanes that hold a value gather_series keeps: all bits set, else none.
inline __m128 valid_lanes(__m128 x) {
  const __m128i exponent = _mm_set1_epi32(0x7F800000);
  const __m128i finite =
      _mm_xor_si128(_mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(x), exponent), exponent), _mm_set1_epi32(-1));
  return _mm_andnot_ps(_mm_cmpeq_ps(x, _mm_set1_ps(missing_value)), _mm_castsi128_ps(finite));
}

// Four columns' values of year y as one vector, and which of them are valid.
inline __m128 four_values(const float* columns, std::size_t nyears, std::size_t y, __m128& valid) {
  const __m128 x = _mm_set_ps(columns[3 * nyears + y], columns[2 * nyears + y], columns[nyears + y], columns[y]);
  valid = valid_lanes(x);
  return x;
}

// Years y to y + 3 of four columns, as four vectors of one year each: four
// loads of the columns' own stretches, turned about in registers.
inline void four_years(const float* columns, std::size_t nyears, std::size_t y, __m128 years[4]) {
  const __m128 c0 = _mm_loadu_ps(columns + y), c1 = _mm_loadu_ps(columns + nyears + y);
  const __m128 c2 = _mm_loadu_ps(columns + 2 * nyears + y), c3 = _mm_loadu_ps(columns + 3 * nyears + y);
  const __m128 t0 = _mm_unpacklo_ps(c0, c1), t1 = _mm_unpacklo_ps(c2, c3);
  const __m128 t2 = _mm_unpackhi_ps(c0, c1), t3 = _mm_unpackhi_ps(c2, c3);
  years[0] = _mm_movelh_ps(t0, t1);
  years[1] = _mm_movehl_ps(t1, t0);
  years[2] = _mm_movelh_ps(t2, t3);
  years[3] = _mm_movehl_ps(t3, t2);
}

// Counts up to 2^24 are exact in a float, so that a count of valid values
// may be set at once where every value is valid.
constexpr std::size_t exact_float_count = std::size_t{1} << 24;

}  // namespace

// A dropped value adds +0 in its lane. A sum that starts at +0 never becomes
// -0 by rounding to nearest, so adding +0 leaves it as it is: each lane's
// sums are exactly those of its gathered values in order. Columns known to
// hold only valid values skip the masks.
void MNSD_columns(const float* columns, std::size_t nyears, std::size_t count, float* means, float* sdevs,
                  const bool* none_dropped, Extremes* extremes) {
  const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
  std::size_t c = 0;
  while (count - c >= 4) {
    const std::size_t lanes = count - c >= 16 ? 4 : 1;  // vectors of four columns side by side
    const bool unmasked = none_dropped != nullptr && nyears <= exact_float_count &&
                          std::all_of(none_dropped + c, none_dropped + c + 4 * lanes, [](bool v) { return v; });
    __m128 sums[4], counts[4], squares[4], mean[4], lows[4], highs[4];
    for (std::size_t v = 0; v < lanes; ++v) {
      sums[v] = counts[v] = squares[v] = _mm_setzero_ps();
      lows[v] = infinity;
      highs[v] = _mm_sub_ps(_mm_setzero_ps(), infinity);
    }
    // The lowest and highest valid value of each lane, a dropped one
    // counting as +-infinity.
    const auto extend = [&](std::size_t v, __m128 x, __m128 valid) {
      lows[v] = _mm_min_ps(lows[v], _mm_or_ps(_mm_and_ps(valid, x), _mm_andnot_ps(valid, infinity)));
      highs[v] = _mm_max_ps(highs[v], _mm_or_ps(_mm_and_ps(valid, x), _mm_andnot_ps(valid, _mm_sub_ps(_mm_setzero_ps(), infinity))));
    };
    std::size_t y = 0;
    for (; y + 4 <= nyears; y += 4) {
      for (std::size_t v = 0; v < lanes; ++v) {
        __m128 x[4];
        four_years(columns + (c + 4 * v) * nyears, nyears, y, x);
        for (int k = 0; k < 4; ++k) {
          if (unmasked) {
            sums[v] = _mm_add_ps(sums[v], x[k]);
            lows[v] = _mm_min_ps(lows[v], x[k]);
            highs[v] = _mm_max_ps(highs[v], x[k]);
          } else {
            const __m128 valid = valid_lanes(x[k]);
            sums[v] = _mm_add_ps(sums[v], _mm_and_ps(x[k], valid));
            counts[v] = _mm_add_ps(counts[v], _mm_and_ps(_mm_set1_ps(1.0f), valid));
            extend(v, x[k], valid);
          }
        }
      }
    }
    if (unmasked) {
      for (std::size_t v = 0; v < lanes; ++v) counts[v] = _mm_set1_ps(static_cast<float>(y));
    }
    for (std::size_t tail = y; tail < nyears; ++tail) {
      for (std::size_t v = 0; v < lanes; ++v) {
        __m128 valid;
        const __m128 x = four_values(columns + (c + 4 * v) * nyears, nyears, tail, valid);
        sums[v] = _mm_add_ps(sums[v], _mm_and_ps(x, valid));
        counts[v] = _mm_add_ps(counts[v], _mm_and_ps(_mm_set1_ps(1.0f), valid));
        extend(v, x, valid);
      }
    }
    for (std::size_t v = 0; v < lanes; ++v) mean[v] = _mm_div_ps(sums[v], counts[v]);
    for (y = 0; y + 4 <= nyears; y += 4) {
      for (std::size_t v = 0; v < lanes; ++v) {
        __m128 x[4];
        four_years(columns + (c + 4 * v) * nyears, nyears, y, x);
        for (int k = 0; k < 4; ++k) {
          const __m128 d = _mm_sub_ps(x[k], mean[v]);
          const __m128 square = _mm_mul_ps(d, d);
          squares[v] = _mm_add_ps(squares[v], unmasked ? square : _mm_and_ps(square, valid_lanes(x[k])));
        }
      }
    }
    for (std::size_t tail = y; tail < nyears; ++tail) {
      for (std::size_t v = 0; v < lanes; ++v) {
        __m128 valid;
        const __m128 x = four_values(columns + (c + 4 * v) * nyears, nyears, tail, valid);
        const __m128 d = _mm_sub_ps(x, mean[v]);
        squares[v] = _mm_add_ps(squares[v], _mm_and_ps(_mm_mul_ps(d, d), valid));
      }
    }
    for (std::size_t v = 0; v < lanes; ++v) {
      const __m128 divisor = _mm_add_ps(counts[v], _mm_set1_ps(-1.0f));
      _mm_storeu_ps(means + c + 4 * v, mean[v]);
      _mm_storeu_ps(sdevs + c + 4 * v, _mm_sqrt_ps(_mm_div_ps(squares[v], divisor)));
      if (extremes != nullptr) {
        alignas(16) float low[4], high[4];
        _mm_store_ps(low, lows[v]);
        _mm_store_ps(high, highs[v]);
        for (std::size_t k = 0; k < 4; ++k) extremes[c + 4 * v + k] = {low[k], high[k]};
      }
    }
    c += 4 * lanes;
  }
  // The last columns one by one.
  std::vector<float> gathered;
  for (; c < count; ++c) {
    gathered.clear();
    for (std::size_t y = 0; y < nyears; ++y) {
      const float x = columns[c * nyears + y];
      if (!is_dropped(x)) gathered.push_back(x);
    }
    MNSD(gathered, static_cast<std::int32_t>(gathered.size()), means[c], sdevs[c], 0);
    if (extremes != nullptr && !gathered.empty()) {
      const auto [low, high] = std::minmax_element(gathered.begin(), gathered.end());
      extremes[c] = {*low, *high};
    }
  }
}

GatheredSeries gather_series(std::span<const float> column, std::int32_t first_year, std::span<float> into,
                             bool none_dropped) {
  GatheredSeries gathered;
  if (none_dropped && !column.empty()) {
    gathered.values = column;
    gathered.SFIRSTYR = first_year;
    gathered.SLASTYR = year_plus(first_year, static_cast<std::int64_t>(column.size()) - 1);
    return gathered;
  }
  const float* x = column.data();
  const std::size_t size = column.size();
  std::size_t first = 0;  // the record of the first valid value
  while (first < size && is_dropped(x[first])) ++first;
  if (first == size) {
    // No values: an empty range that starts at the reconstruction's first year.
    gathered.SFIRSTYR = first_year;
    gathered.SLASTYR = year_plus(first_year, -1);
    return gathered;
  }
  // From the first valid value on, four records at a time while all four
  // are valid, as they nearly always are; one by one where one is dropped.
  float* kept = into.data();
  std::size_t n = 0;
  std::size_t y = first;
  for (; y + 4 <= size; y += 4) {
    const __m128 four = _mm_loadu_ps(x + y);
    if (_mm_movemask_ps(valid_lanes(four)) == 0xF) {
      _mm_storeu_ps(kept + n, four);
      n += 4;
      continue;
    }
    for (std::size_t i = y; i < y + 4; ++i) {
      if (!is_dropped(x[i])) kept[n++] = x[i];
    }
  }
  for (; y < size; ++y) {
    if (!is_dropped(x[y])) kept[n++] = x[y];
  }
  gathered.values = std::span<const float>(kept, n);
  gathered.SFIRSTYR = year_plus(first_year, static_cast<std::int64_t>(first));
  gathered.SLASTYR = year_plus(gathered.SFIRSTYR, static_cast<std::int64_t>(n) - 1);
  // The last valid value, found from the end: the loop above pays nothing
  // for it.
  std::size_t last = size - 1;
  while (is_dropped(x[last])) --last;
  gathered.gapped = last - first + 1 != n;
  return gathered;
}

std::size_t first_gap(std::span<const float> column) {
  std::size_t y = 0;
  while (y < column.size() && is_dropped(column[y])) ++y;
  while (y < column.size() && !is_dropped(column[y])) ++y;
  return y;
}

namespace {

inline float scaled_value(float x, float mean, float sdev, float factor) {
  return ((x - mean) / sdev) * factor + 1.0f;
}

// The lowest and the highest of values that are all finite numbers, four
// lanes side by side.
std::pair<float, float> lowest_and_highest(std::span<const float> values) {
  float low = values[0], high = values[0];
  std::size_t i = 0;
  if (values.size() >= 4) {
    __m128 lows = _mm_loadu_ps(values.data()), highs = lows;
    for (i = 4; i + 4 <= values.size(); i += 4) {
      const __m128 x = _mm_loadu_ps(values.data() + i);
      lows = _mm_min_ps(lows, x);
      highs = _mm_max_ps(highs, x);
    }
    alignas(16) float l[4], h[4];
    _mm_store_ps(l, lows);
    _mm_store_ps(h, highs);
    for (int k = 0; k < 4; ++k) {
      low = std::min(low, l[k]);
      high = std::max(high, h[k]);
    }
  }
  for (; i < values.size(); ++i) {
    low = std::min(low, values[i]);
    high = std::max(high, values[i]);
  }
  return {low, high};
}

// The lowest and highest gathered value and the first factor, and whether
// the series has a usable deviation. A single value, or values that are all
// equal, have none: every value stands at the mean, so each is handed on as
// 1.0 (and `into` is filled so).
bool prepare_scaling(std::span<const float> gathered, std::span<float> into, const Extremes* extremes,
                     ScaledSeries& scaled) {
  const std::size_t n = gathered.size();
  scaled.FACTOR = 0.2f;
  scaled.SERIES = std::span<const float>(into.data(), n);
  if (n == 0) return false;
  // The gathered values are finite numbers: the lowest and the highest
  // are equal exactly when all values are.
  const auto [low, high] = extremes != nullptr ? std::pair{extremes->low, extremes->high} : lowest_and_highest(gathered);
  scaled.gathered_low = low;
  scaled.gathered_high = high;
  if (low == high || !(scaled.SDEV > 0.0f) || !std::isfinite(scaled.SDEV) || !std::isfinite(scaled.MEAN)) {
    std::fill_n(into.begin(), n, 1.0f);
    scaled.series_low = scaled.series_high = 1.0f;
    return false;
  }
  return true;
}

// The lowest and the highest scaled value, found by looking at each.
void find_series_extremes(ScaledSeries& scaled) {
  const auto [low, high] = lowest_and_highest(scaled.SERIES);
  scaled.series_low = low;
  scaled.series_high = high;
}

// The search attempt by attempt: every attempt scales the gathered values
// afresh and stops at the first negative one.
void search_every_value(std::span<const float> gathered, std::span<float> into, ScaledSeries& scaled) {
  const std::size_t n = gathered.size();
  for (;;) {
    bool negative = false;
    for (std::size_t i = 0; i < n && !negative; ++i) {
      const float x = scaled_value(gathered[i], scaled.MEAN, scaled.SDEV, scaled.FACTOR);
      into[i] = x;
      negative = x < 0.0f;
    }
    if (!negative) return;
    scaled.FACTOR = scaled.FACTOR + -0.01f;
  }
}

}  // namespace

// For two or more values that differ, no standardised value lies below
// -(n - 1) / sqrt(n), so the factor reaches a level that keeps every value at
// or above zero within twenty lowerings.
ScaledSeries scale_series(std::span<const float> gathered, float mean, float sdev, std::span<float> into,
                          const Extremes* extremes) {
  ScaledSeries scaled;
  scaled.MEAN = mean;
  scaled.SDEV = sdev;
  if (!prepare_scaling(gathered, into, extremes, scaled)) return scaled;
  const float lowest = scaled.gathered_low;
  // With a positive deviation and a positive factor each step of the scaling
  // (subtract, divide, multiply, add, each rounded) keeps the order of the
  // values, so an attempt gives a negative value exactly when it scales the
  // lowest value below zero. The factor is found on that value alone and the
  // series scaled once. Should the factor ever reach zero, every attempt is
  // made in full.
  float factor = scaled.FACTOR;
  while (factor > 0.0f && scaled_value(lowest, mean, sdev, factor) < 0.0f) factor = factor + -0.01f;
  if (!(factor > 0.0f)) {
    search_every_value(gathered, into, scaled);
    find_series_extremes(scaled);
    return scaled;
  }
  scaled.FACTOR = factor;
  const std::size_t n = gathered.size();
  const float* x = gathered.data();
  float* series = into.data();
  for (std::size_t i = 0; i < n; ++i) series[i] = scaled_value(x[i], mean, sdev, factor);
  // The scaling keeps the order of the values.
  scaled.series_low = scaled_value(lowest, mean, sdev, factor);
  scaled.series_high = scaled_value(scaled.gathered_high, mean, sdev, factor);
  return scaled;
}

}  // namespace driver
