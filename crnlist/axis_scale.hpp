#pragma once
// The scales of a chart's axes: from data to pixels, and the round steps of
// their ticks.

#include <vector>

namespace crnlist {

// From data to pixels: `lo` lands on `from`, `hi` on `to`.
struct Scale {
  double lo;
  double hi;
  double from;
  double to;
  double operator()(double v) const { return from + (v - lo) / (hi - lo) * (to - from); }
};

// A step of 1, 2 or 5 times a power of ten that cuts `span` (above 0) into
// about `parts` parts.
double nice_step(double span, int parts);

// Decimals that tell the ticks of a step apart: 0.2 -> 1, 0.05 -> 2, 5 -> 0.
int decimals_of(double step);

// The multiples of `step` from `lo` to `hi`.
std::vector<double> ticks(double lo, double hi, double step);

}  // namespace crnlist
