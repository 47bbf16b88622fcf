/*
 * Picks round tick steps for an axis, the decimals their labels need, and the tick positions.
 */
#include "crnlist/axis_scale.hpp"

#include <algorithm>
#include <cmath>

namespace crnlist {

double nice_step(double span, int parts) {
  const double raw = span / parts;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / magnitude;
  return (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * magnitude;
}

int decimals_of(double step) { return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9))); }

std::vector<double> ticks(double lo, double hi, double step) {
  std::vector<double> t;
  // Multiplying k, not adding up step, keeps rounding errors from piling up; the 1e-9 saves a tick
  // at either end.
  for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + step * 1e-9; ++k) t.push_back(k * step);
  return t;
}

}  // namespace crnlist
