#include "driver/far_values.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace driver {

namespace {

// The sum and the sum of squares of values taken relative to a centre.
struct Sums {
  double sum = 0, squares = 0;
  Sums plus(double d) const { return {sum + d, squares + d * d}; }
  Sums operator+(const Sums& o) const { return {sum + o.sum, squares + o.squares}; }
};

}  // namespace

bool may_lie_far(std::size_t n, float mean, float sdev, float lowest, float highest) {
  if (n < shortest_series_looked_at) return false;
  // Huge values can leave the deviation infinite or not a number in 32 bits:
  // only the exact reckoning tells then.
  if (!std::isfinite(sdev) || !std::isfinite(mean)) return true;
  if (!(sdev > 0.0f)) return false;
  // A value d from the series' mean lies d n / (n - 1) from the mean of the
  // rest, whose sum of squared deviations is (n - 1) sdev^2 - d^2 n / (n - 1).
  // So it lies far outside exactly when (d / sdev)^2 exceeds
  //   k^2 (n - 1)^3 / (n (n (n - 2) + k^2 (n - 1)))   with k = far_deviations.
  const double m = static_cast<double>(n);
  const double k2 = far_deviations * far_deviations;
  const double limit = k2 * (m - 1) * (m - 1) * (m - 1) / (m * (m * (m - 2) + k2 * (m - 1)));
  const double z = std::max(double{mean} - lowest, double{highest} - mean) / sdev;
  return z * z > 0.9 * limit;  // a tenth to spare for the rounding of mean and sdev
}

std::vector<std::size_t> far_values(std::span<const float> values) {
  const std::size_t n = values.size();
  std::vector<std::size_t> far;
  if (n < shortest_series_looked_at) return far;
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  const auto at = [&](std::size_t place) { return double{values[order[place]]}; };

  // Sums over the sorted values relative to the median, built from the median
  // outwards: the sums over the values left after some are taken from either
  // end never hold a value taken away, so a huge fill value leaves no
  // rounding behind in them. below[i] covers the places i .. mid - 1,
  // above[j - mid] the places mid .. j - 1.
  const std::size_t mid = n / 2;
  const double centre = at(mid);
  std::vector<Sums> below(mid + 1), above(n - mid + 1);
  for (std::size_t i = mid; i-- > 0;) below[i] = below[i + 1].plus(at(i) - centre);
  for (std::size_t j = mid; j < n; ++j) above[j - mid + 1] = above[j - mid].plus(at(j) - centre);
  const auto sums = [&](std::size_t lo, std::size_t hi) { return below[lo] + above[hi - mid]; };

  std::size_t lo = 0, hi = n;  // the values left: sorted places lo .. hi - 1
  while (hi - lo >= 3) {
    const double count = static_cast<double>(hi - lo);
    const double mean = sums(lo, hi).sum / count;
    const bool take_low = mean - (at(lo) - centre) > (at(hi - 1) - centre) - mean;
    // The rest keeps the median: more than half of a series is never far
    // outside the rest.
    if (take_low ? lo + 1 > mid : hi - 1 < mid) break;
    const Sums rest = take_low ? sums(lo + 1, hi) : sums(lo, hi - 1);
    const double rest_mean = rest.sum / (count - 1);
    const double rest_variance = std::max(0.0, (rest.squares - rest.sum * rest_mean) / (count - 2));
    const double d = (take_low ? at(lo) : at(hi - 1)) - centre - rest_mean;
    if (!(d * d > far_deviations * far_deviations * rest_variance)) break;
    far.push_back(take_low ? order[lo++] : order[--hi]);
  }
  std::sort(far.begin(), far.end());
  return far;
}

}  // namespace driver
