// The colour scales of heat maps: their ranges from the values, and which
// step a value takes.

#include "crnlist/colour_scale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// `n` values evenly from `lo` to `hi`.
std::vector<float> even(float lo, float hi, int n) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(lo + (hi - lo) * static_cast<float>(i) / static_cast<float>(n - 1));
  return v;
}

std::vector<float> with(std::vector<float> v, std::vector<float> more) {
  v.insert(v.end(), more.begin(), more.end());
  return v;
}

TEST(ColourScale, IndexScaleCentredOnOneAsWideAsAllButTheWildestValues) {
  struct Case {
    std::vector<float> values;
    double lo;
    double hi;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {with(even(0.4f, 1.6f, 200), {nan, nan}), 0.4, 1.6},
      {with(std::vector<float>(90, 1.0f), std::vector<float>(10, 0.4f)), 0.4, 1.6},  // 1 - 0.4f is a hair above 0.6
      {with(even(0.71f, 1.28f, 995), {5, 5, 5, 0, 0}), 0.7, 1.3},  // wild values at the ends of the scale
      {even(0.9f, 1.45f, 100), 0.5, 1.5},                           // as far below 1.0 as above
      {std::vector<float>(10, 1.0f), 0.9, 1.1},
      {{}, 0.9, 1.1},
  };
  for (const Case& c : cases) {
    const crnlist::ColourScale s = crnlist::index_scale(c.values);
    EXPECT_NEAR(s.lo, c.lo, 1e-9);
    EXPECT_NEAR(s.hi, c.hi, 1e-9);
    EXPECT_EQ(s.step_of(1.0), crnlist::colour_steps / 2);
    EXPECT_EQ(s.step_of(c.lo), 0);
    EXPECT_EQ(s.step_of(-7), 0);
    EXPECT_EQ(s.step_of(c.hi), crnlist::colour_steps - 1);
    EXPECT_EQ(s.step_of(70), crnlist::colour_steps - 1);
  }
  const crnlist::ColourScale s = crnlist::index_scale({});
  EXPECT_EQ(crnlist::hex_colour(s.colours.front()), "#8c510a");  // dark brown
  EXPECT_EQ(crnlist::hex_colour(s.colours[crnlist::colour_steps / 2]), "#dddddd");
  EXPECT_EQ(crnlist::hex_colour(s.colours.back()), "#01665e");  // dark teal
}

TEST(ColourScale, MeasurementScaleFromLowToHigh) {
  const crnlist::ColourScale s = crnlist::measurement_scale(with(even(0.52f, 2.46f, 990), {0, 0, 90, 90}));
  EXPECT_NEAR(s.lo, 0.5, 1e-9);
  EXPECT_NEAR(s.hi, 2.5, 1e-9);
  EXPECT_EQ(s.step_of(0.51), 0);
  EXPECT_EQ(s.step_of(2.49), crnlist::colour_steps - 1);
  EXPECT_EQ(s.step_of(1.5), crnlist::colour_steps / 2);
  EXPECT_EQ(crnlist::hex_colour(s.colours.front()), "#440154");  // dark violet
  EXPECT_EQ(crnlist::hex_colour(s.colours.back()), "#fde725");   // yellow

  const crnlist::ColourScale flat = crnlist::measurement_scale(std::vector<float>(5, 3.0f));
  EXPECT_LT(flat.lo, 3.0);
  EXPECT_GT(flat.hi, 3.0);
}

}  // namespace
