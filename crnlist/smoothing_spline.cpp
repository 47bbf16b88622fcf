/*
 * Smooths each run of finite values by solving a banded system for the second derivatives at its
 * inner knots. smooth() splits the series into runs for fit(), which has factor_up_to() extend the
 * stored factors before its two sweeps. Work vectors are members, so concurrent calls on one
 * object would clash.
 */
#include "crnlist/smoothing_spline.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace crnlist {

// At 4 years c is 0 and lambda is 2/12; at 1 year 1 - c would vanish in the divisor.
double spline_lambda(double years) {
  const double c = std::cos(2 * std::numbers::pi / years);
  return (2 + c) / (12 * (1 - c) * (1 - c));
}

SmoothingSpline::SmoothingSpline(std::int32_t years) : lambda_(spline_lambda(years)) {}

void SmoothingSpline::factor_up_to(std::size_t inner) {
  const double diagonal = 2.0 / 3.0 + 6 * lambda_;
  const double beside = 1.0 / 6.0 - 4 * lambda_;
  const double two_away = lambda_;
  // Row k needs only the two rows before it, so rows kept from a shorter series stay valid.
  for (std::size_t k = d_.size(); k < inner; ++k) {
    // Row k of L D L^T against the bands of the matrix: columns k-2, k-1, k.
    const double l2 = k >= 2 ? two_away / d_[k - 2] : 0;
    const double l1 = k >= 1 ? (beside - (k >= 2 ? l2 * l1_[k - 1] * d_[k - 2] : 0)) / d_[k - 1] : 0;
    const double d = diagonal - (k >= 1 ? l1 * l1 * d_[k - 1] : 0) - (k >= 2 ? l2 * l2 * d_[k - 2] : 0);
    l2_.push_back(l2);
    l1_.push_back(l1);
    d_.push_back(d);
  }
}

void SmoothingSpline::fit(std::span<const double> y, std::span<double> out) {
  const std::size_t n = y.size();
  // The size is unsigned: n - 2 would wrap around for n below 2.
  if (n <= 2) {
    std::copy(y.begin(), y.end(), out.begin());
    return;
  }
  const std::size_t inner = n - 2;
  factor_up_to(inner);
  gamma_.resize(inner);
  // L z = Q^T y, the second differences of the values; then D L^T gamma = z.
  for (std::size_t k = 0; k < inner; ++k) {
    double z = y[k] - 2 * y[k + 1] + y[k + 2];
    if (k >= 1) z -= l1_[k] * gamma_[k - 1];
    if (k >= 2) z -= l2_[k] * gamma_[k - 2];
    gamma_[k] = z;
  }
  // Runs downwards in place: the entries at k + 1 and k + 2 are already solved, while entry k
  // still holds z.
  for (std::size_t k = inner; k-- > 0;) {
    double v = gamma_[k] / d_[k];
    if (k + 1 < inner) v -= l1_[k + 1] * gamma_[k + 1];
    if (k + 2 < inner) v -= l2_[k + 2] * gamma_[k + 2];
    gamma_[k] = v;
  }
  // g = y - lambda Q gamma; gamma is 0 at the end knots (a natural spline).
  auto at = [this, inner](std::size_t k) { return k < inner ? gamma_[k] : 0.0; };
  for (std::size_t i = 0; i < n; ++i) {
    const double q = (i >= 2 ? at(i - 2) : 0.0) - 2 * (i >= 1 ? at(i - 1) : 0.0) + at(i);
    out[i] = y[i] - lambda_ * q;
  }
}

void SmoothingSpline::smooth(std::span<const float> values, std::vector<float>& out) {
  out.assign(values.begin(), values.end());
  std::size_t i = 0;
  while (i < values.size()) {
    if (!std::isfinite(values[i])) {
      ++i;
      continue;
    }
    // For 3, NaN, 5, 6 the runs are [0, 1) and [2, 4), both short enough for fit() to copy.
    std::size_t end = i;
    while (end < values.size() && std::isfinite(values[end])) ++end;
    y_.assign(values.begin() + static_cast<std::ptrdiff_t>(i), values.begin() + static_cast<std::ptrdiff_t>(end));
    g_.resize(y_.size());
    fit(y_, g_);
    std::transform(g_.begin(), g_.end(), out.begin() + static_cast<std::ptrdiff_t>(i),
                   [](double v) { return static_cast<float>(v); });
    i = end;
  }
}

}  // namespace crnlist
