/*
 * Builds the colour scales of a heat map and finds the step of a value. Both scale functions drop
 * NaN, take the range from quantiles, round it outward with nice_step and spread the colours along
 * five anchors. They take the values as their own copy, since dropping and selecting reorder it.
 */
#include "crnlist/colour_scale.hpp"

#include <algorithm>
#include <cmath>

#include "crnlist/axis_scale.hpp"

namespace crnlist {

namespace {

constexpr std::array<Rgb, 5> brown_grey_teal = {{
    {0x8c, 0x51, 0x0a}, {0xd8, 0xb3, 0x65}, {0xdd, 0xdd, 0xdd}, {0x5a, 0xb4, 0xac}, {0x01, 0x66, 0x5e}}};
constexpr std::array<Rgb, 5> violet_yellow = {{
    {0x44, 0x01, 0x54}, {0x3b, 0x52, 0x8b}, {0x21, 0x91, 0x8c}, {0x5e, 0xc9, 0x62}, {0xfd, 0xe7, 0x25}}};

// The steps' colours, evenly along the anchors: the first step takes the
// first anchor, the middle one the middle anchor, the last the last.
std::array<Rgb, colour_steps> steps_along(const std::array<Rgb, 5>& anchors) {
  std::array<Rgb, colour_steps> steps;
  for (int k = 0; k < colour_steps; ++k) {
    const double t = static_cast<double>(k) / (colour_steps - 1) * (anchors.size() - 1);
    // The last step has t = 4, which would leave no anchor a + 1; held at a = 3 it gets f = 1, the
    // last anchor itself.
    const std::size_t a = std::min(static_cast<std::size_t>(t), anchors.size() - 2);
    const double f = t - static_cast<double>(a);
    const auto mix = [f](std::uint8_t p, std::uint8_t q) {
      return static_cast<std::uint8_t>(std::lround(p + (q - p) * f));
    };
    steps[static_cast<std::size_t>(k)] = {mix(anchors[a].r, anchors[a + 1].r), mix(anchors[a].g, anchors[a + 1].g),
                                          mix(anchors[a].b, anchors[a + 1].b)};
  }
  return steps;
}

// The value below which a share `q` of the values lie (values: no NaN,
// not empty); reorders them.
double quantile(std::vector<float>& values, double q) {
  // The index is cut down to a whole number: of 200 values, q = 0.99 gives 197.01, so values[197].
  const std::size_t k = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

// NaN has no place in an order, so nth_element needs it gone first.
void drop_nan(std::vector<float>& values) {
  std::erase_if(values, [](float v) { return std::isnan(v); });
}

}  // namespace

std::string hex_colour(Rgb c) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string s = "#";
  for (const std::uint8_t v : {c.r, c.g, c.b}) {
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

int ColourScale::step_of(double v) const {
  // Clamped while still a double, since a number too large for int has no defined conversion. v
  // must not be NaN, which clamp lets through.
  const double k = std::floor((v - lo) / (hi - lo) * colour_steps);
  return static_cast<int>(std::clamp(k, 0.0, static_cast<double>(colour_steps - 1)));
}

ColourScale index_scale(std::vector<float> values) {
  drop_nan(values);
  for (float& v : values) v = std::abs(v - 1.0f);
  double half = values.empty() ? 0 : quantile(values, 0.99);
  half = std::max(half, 0.1);
  // A half of 0.37 gives a step of 0.1 and is rounded up to 0.4, so the scale runs from 0.6 to
  // 1.4.
  const double step = nice_step(half, 4);
  half = std::ceil(half / step - 1e-5) * step;  // a float's rounding is no step more
  ColourScale s;
  s.lo = 1 - half;
  s.hi = 1 + half;
  s.colours = steps_along(brown_grey_teal);
  return s;
}

ColourScale measurement_scale(std::vector<float> values) {
  drop_nan(values);
  double lo = values.empty() ? 0 : quantile(values, 0.01);
  double hi = values.empty() ? 1 : quantile(values, 0.99);
  // Equal values leave no span, and nice_step needs one above 0 for its logarithm.
  if (hi - lo < 1e-6) {
    lo -= 0.5;
    hi += 0.5;
  }
  const double step = nice_step(hi - lo, 5);
  ColourScale s;
  // From 0.23 to 2.9 the step is 0.5 and the scale runs from 0 to 3; the 1e-5 keeps an end already
  // on a step from moving out by another.
  s.lo = std::floor(lo / step + 1e-5) * step;
  s.hi = std::ceil(hi / step - 1e-5) * step;
  s.colours = steps_along(violet_yellow);
  return s;
}

}  // namespace crnlist
