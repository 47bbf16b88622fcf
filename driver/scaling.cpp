#include "driver/scaling.hpp"

#include <algorithm>
#include <cmath>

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
  std::size_t first = 0;  // the record of the first valid value
  for (std::size_t y = 0; y < column.size(); ++y) {
    const float x = column[y];
    if (is_dropped(x)) continue;
    if (ws.NVALS == 0) {
      ws.SFIRSTYR = year_plus(ws.FIRSTYR, static_cast<std::int64_t>(y));
      first = y;
    }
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
  // The last valid value, found from the end: the loop above pays nothing
  // for it.
  std::size_t last = column.size() - 1;
  while (is_dropped(column[last])) --last;
  return last - first + 1 != static_cast<std::size_t>(ws.NVALS);
}

std::size_t first_gap(std::span<const float> column) {
  std::size_t y = 0;
  while (y < column.size() && is_dropped(column[y])) ++y;
  while (y < column.size() && !is_dropped(column[y])) ++y;
  return y;
}

void scale_series(WorkingSet& ws) {
  const std::size_t n = static_cast<std::size_t>(ws.NVALS);
  const std::span<const float> gathered(ws.GATHERED.data(), n);
  MNSD(gathered, ws.NVALS, ws.MEAN, ws.SDEV, 0);
  ws.FACTOR = 0.2f;
  if (n == 0) return;

  // A single value, or values that are all equal, have no usable deviation:
  // every value stands at the mean, so each is handed on as 1.0.
  const bool all_equal =
      std::all_of(gathered.begin(), gathered.end(), [&](float x) { return x == gathered[0]; });
  if (all_equal || !(ws.SDEV > 0.0f) || !std::isfinite(ws.SDEV) || !std::isfinite(ws.MEAN)) {
    std::fill_n(ws.SERIES.begin(), n, 1.0f);
    return;
  }

  // Each attempt scales the gathered values afresh. For two or more values
  // that differ, no standardised value lies below -(n - 1) / sqrt(n), so the
  // factor reaches a level that keeps every value at or above zero within
  // twenty lowerings.
  for (;;) {
    bool negative = false;
    for (std::size_t i = 0; i < n && !negative; ++i) {
      const float scaled = ((gathered[i] - ws.MEAN) / ws.SDEV) * ws.FACTOR + 1.0f;
      ws.SERIES[i] = scaled;
      negative = scaled < 0.0f;
    }
    if (!negative) return;
    ws.FACTOR = ws.FACTOR + -0.01f;
  }
}

}  // namespace driver
