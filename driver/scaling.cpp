#include "driver/scaling.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <utility>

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

bool gather_series(WorkingSet& ws, std::span<const float> column) {
  ws.NVALS = 0;
  std::size_t first = 0, last = 0;  // records of the first and last valid value
  for (std::size_t y = 0; y < column.size(); ++y) {
    const float x = column[y];
    if (is_dropped(x)) continue;
    if (ws.NVALS == 0) {
      ws.SFIRSTYR = year_plus(ws.FIRSTYR, static_cast<std::int64_t>(y));
      first = y;
    }
    last = y;
    ws.GATHERED[static_cast<std::size_t>(ws.NVALS)] = x;
    ws.DEPTH[static_cast<std::size_t>(ws.NVALS)] = faux_sample_depth;
    ++ws.NVALS;
  }
  if (ws.NVALS == 0) {
    // No values: an empty range that starts at the reconstruction's first year.
    ws.SFIRSTYR = ws.FIRSTYR;
    ws.SLASTYR = year_plus(ws.FIRSTYR, -1);
    return false;
  }
  ws.SLASTYR = year_plus(ws.SFIRSTYR, std::int64_t{ws.NVALS} - 1);
  return last - first + 1 != static_cast<std::size_t>(ws.NVALS);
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

// Mean and deviation of the gathered values, the first factor, and whether
// the series has a usable deviation. A single value, or values that are all
// equal, have none: every value stands at the mean, so each is handed on as
// 1.0 (and SERIES is filled so).
bool prepare_scaling(WorkingSet& ws, float& lowest) {
  const std::size_t n = static_cast<std::size_t>(ws.NVALS);
  const std::span<const float> gathered(ws.GATHERED.data(), n);
  MNSD(gathered, ws.NVALS, ws.MEAN, ws.SDEV, 0);
  ws.FACTOR = 0.2f;
  if (n == 0) return false;
  // The gathered values are finite numbers: the lowest and the highest
  // are equal exactly when all values are.
  const auto [low, high] = lowest_and_highest(gathered);
  lowest = low;
  if (low == high || !(ws.SDEV > 0.0f) || !std::isfinite(ws.SDEV) || !std::isfinite(ws.MEAN)) {
    std::fill_n(ws.SERIES.begin(), n, 1.0f);
    return false;
  }
  return true;
}

// The search attempt by attempt: every attempt scales the gathered values
// afresh and stops at the first negative one.
void search_every_value(WorkingSet& ws) {
  const std::size_t n = static_cast<std::size_t>(ws.NVALS);
  const float* gathered = ws.GATHERED.data();
  for (;;) {
    bool negative = false;
    for (std::size_t i = 0; i < n && !negative; ++i) {
      const float scaled = scaled_value(gathered[i], ws.MEAN, ws.SDEV, ws.FACTOR);
      ws.SERIES[i] = scaled;
      negative = scaled < 0.0f;
    }
    if (!negative) return;
    ws.FACTOR = ws.FACTOR + -0.01f;
  }
}

}  // namespace

// For two or more values that differ, no standardised value lies below
// -(n - 1) / sqrt(n), so the factor reaches a level that keeps every value at
// or above zero within twenty lowerings.
void scale_series(WorkingSet& ws) {
  float lowest = 0.0f;
  if (!prepare_scaling(ws, lowest)) return;
  // With a positive deviation and a positive factor each step of the scaling
  // (subtract, divide, multiply, add, each rounded) keeps the order of the
  // values, so an attempt gives a negative value exactly when it scales the
  // lowest value below zero. The factor is found on that value alone and the
  // series scaled once. Should the factor ever reach zero, every attempt is
  // made in full.
  while (ws.FACTOR > 0.0f && scaled_value(lowest, ws.MEAN, ws.SDEV, ws.FACTOR) < 0.0f) {
    ws.FACTOR = ws.FACTOR + -0.01f;
  }
  if (!(ws.FACTOR > 0.0f)) {
    ws.FACTOR = 0.2f;
    search_every_value(ws);
    return;
  }
  const std::size_t n = static_cast<std::size_t>(ws.NVALS);
  const float* gathered = ws.GATHERED.data();
  float* series = ws.SERIES.data();
  const float mean = ws.MEAN, sdev = ws.SDEV, factor = ws.FACTOR;
  for (std::size_t i = 0; i < n; ++i) series[i] = scaled_value(gathered[i], mean, sdev, factor);
}

void scale_series_every_attempt(WorkingSet& ws) {
  float lowest = 0.0f;
  if (prepare_scaling(ws, lowest)) search_every_value(ws);
}

}  // namespace driver
