#pragma once
// The scaling as its rule reads, for the tests of the fast scaling: the mean
// and deviation found by MNSD on the gathered values, and the factor search
// made attempt by attempt, every attempt scaling every value afresh.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "driver/scaling.hpp"

namespace driver::reference {

// scale_series with the mean and deviation that MNSD gives on `gathered`.
inline ScaledSeries scale_series(std::span<const float> gathered, std::span<float> into) {
  float mean = 0, sdev = 0;
  MNSD(gathered, static_cast<std::int32_t>(gathered.size()), mean, sdev, 0);
  return driver::scale_series(gathered, mean, sdev, into);
}

// The factor starts at 0.2; an attempt scales the values in order and stops
// at the first negative one, and the factor is lowered by 0.01 for the next.
// A series without a usable deviation (one value, equal values) is 1.0
// throughout.
inline ScaledSeries scale_series_every_attempt(std::span<const float> gathered, std::span<float> into) {
  ScaledSeries scaled;
  MNSD(gathered, static_cast<std::int32_t>(gathered.size()), scaled.MEAN, scaled.SDEV, 0);
  scaled.FACTOR = 0.2f;
  const std::size_t n = gathered.size();
  scaled.SERIES = into.first(n);
  if (n == 0) return scaled;
  const auto [low, high] = std::minmax_element(gathered.begin(), gathered.end());
  scaled.gathered_low = *low;
  scaled.gathered_high = *high;
  const bool all_equal = std::all_of(gathered.begin(), gathered.end(), [&](float x) { return x == gathered[0]; });
  if (all_equal || !(scaled.SDEV > 0.0f) || !std::isfinite(scaled.SDEV) || !std::isfinite(scaled.MEAN)) {
    std::fill(into.begin(), into.begin() + static_cast<std::ptrdiff_t>(n), 1.0f);
  } else {
    for (;;) {
      bool negative = false;
      for (std::size_t i = 0; i < n && !negative; ++i) {
        into[i] = ((gathered[i] - scaled.MEAN) / scaled.SDEV) * scaled.FACTOR + 1.0f;
        negative = into[i] < 0.0f;
      }
      if (!negative) break;
      scaled.FACTOR = scaled.FACTOR + -0.01f;
    }
  }
  const auto [series_low, series_high] = std::minmax_element(scaled.SERIES.begin(), scaled.SERIES.end());
  scaled.series_low = *series_low;
  scaled.series_high = *series_high;
  return scaled;
}

}  // namespace driver::reference
