#pragma once
// The colour scales of a heat map: a fixed number of steps of colour, each
// for an equal band of values, the ends taking the values beyond them.
//
// Index series are centred on their mean, 1.0: a diverging scale from dark
// brown (narrow rings, dry years) through grey at 1.0 to dark teal (wide
// rings, wet years), as wide on either side as the 99th percentile of the
// values' distance from 1.0, rounded up to a round number (at least 0.1),
// so that a few wild values do not wash out the rest. Measurement series
// (ring widths) have no common centre: a sequential scale from dark violet
// (narrow) through blue and green to yellow (wide), from the 1st to the
// 99th percentile of the values, rounded out to round numbers. Neither scale
// has white in it, which is left for the years without a value.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace crnlist {

inline constexpr int colour_steps = 15;  // odd: one step is centred on 1.0

struct Rgb {
  std::uint8_t r;
  std::uint8_t g;
  std::uint8_t b;
};

// "#rrggbb".
std::string hex_colour(Rgb c);

struct ColourScale {
  double lo = 0;  // the value at the low end of the first step
  double hi = 1;  // the value at the high end of the last step
  std::array<Rgb, colour_steps> colours{};

  // The step of `v`, from 0 to colour_steps - 1.
  int step_of(double v) const;
  // The value where step `k` begins (k = colour_steps: hi).
  double edge(int k) const { return lo + (hi - lo) * k / colour_steps; }
};

// The scale of index series for the values `values` (any order; NaN are
// left out).
ColourScale index_scale(std::vector<float> values);

// The scale of measurement series for the values `values`.
ColourScale measurement_scale(std::vector<float> values);

}  // namespace crnlist
