#pragma once
// The cubic smoothing spline of dendrochronology: a curve through a series
// of yearly values that keeps its slow changes and takes out its quick
// ones, with a frequency response of 50 % at a wavelength of N years.
//
// Of all curves f with a square-integrable second derivative, the spline is
// the one that minimises
//     sum_i (y_i - f(i))^2 + lambda * integral f''(t)^2 dt
// over the years i of the series: a natural cubic spline with a knot at each
// year. Its values g at the knots solve (Reinsch)
//     (I + lambda Q R^-1 Q^T) g = y,
// where Q^T g are the second differences g[i-1] - 2 g[i] + g[i+1] at the
// inner knots, and R, tridiagonal with 2/3 on the diagonal and 1/6 beside
// it, ties the spline's second derivatives gamma at the inner knots to those
// differences (R gamma = Q^T g, for knots a year apart).
//
// The response: on an endless series, a wave e^(i w t) is taken by Q^T and
// by Q each times -4 sin^2(w/2) = -2 (1 - cos w), and by R times
// (2 + cos w) / 3, so the spline passes it times
//     H(w) = 1 / (1 + lambda K(w)),   K(w) = 12 (1 - cos w)^2 / (2 + cos w).
// H is 1/2 where lambda K(w) = 1; for the wavelength N, w = 2 pi / N, so
//     lambda = (2 + cos w) / (12 (1 - cos w)^2).
// A wave much longer than N passes almost whole (1 - H grows like w^4), one
// much shorter is taken out, and a straight line passes unchanged: its
// second differences are 0. Near the ends of a series the spline follows the
// values more loosely than this, as every smoother of a finite series does.
//
// Solving: with gamma = R^-1 Q^T g, the values are g = y - lambda Q gamma,
// and gamma solves
//     (R + lambda Q^T Q) gamma = Q^T y.
// That matrix is symmetric, positive definite, and has five bands that are
// alike in every row: 2/3 + 6 lambda on the diagonal, 1/6 - 4 lambda beside
// it, lambda two away. Its factors L D L^T (L with two bands below the
// diagonal) for n - 2 inner knots are the first n - 2 rows of those for any
// longer series, so they are worked out once, for the longest series yet,
// and each series costs two sweeps over its values: O(n) time and memory.
// Everything is done in double precision. The rounding grows with lambda
// (as N^4): up to max_smoothing_years, on a series of 100000 values, it
// moves the spline by less than 2e-5 of the values' spread, measured against
// the same sweeps in long double; at 100000 years it would be 5e-3.

#include <cstdint>
#include <span>
#include <vector>

namespace crnlist {

// The longest wavelength, in years, that the spline is asked for: longer
// than the longest chronologies, and short enough for double precision.
inline constexpr std::int32_t max_smoothing_years = 10000;

// lambda of the spline whose response is 50 % at the wavelength of `years`
// (at least 2).
double spline_lambda(double years);

class SmoothingSpline {
 public:
  // The spline of 50 % response at `years` years, from 2 to
  // max_smoothing_years.
  explicit SmoothingSpline(std::int32_t years);

  // The spline's values at the years of `y`, into `out` (as long as `y`).
  // One or two values are their own spline (a straight line).
  void fit(std::span<const double> y, std::span<double> out);

  // `values` smoothed run by run: each run of values between gaps (values
  // that are NaN or infinite, among them those never read) by itself, as a
  // series of its own; a gap stays as it is. `out` takes as many values.
  void smooth(std::span<const float> values, std::vector<float>& out);

 private:
  void factor_up_to(std::size_t inner);

  double lambda_;
  // The factors of R + lambda Q^T Q: the diagonal of D, and L's two bands
  // below the diagonal (row k's elements in columns k-1 and k-2).
  std::vector<double> d_;
  std::vector<double> l1_;
  std::vector<double> l2_;
  std::vector<double> y_;      // one run of values
  std::vector<double> gamma_;  // the second derivatives at its inner knots
  std::vector<double> g_;      // the spline at its knots
};

}  // namespace crnlist
