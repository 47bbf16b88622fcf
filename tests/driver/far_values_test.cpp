#include "driver/far_values.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "driver/scaling.hpp"

namespace driver {
namespace {

using Places = std::vector<std::size_t>;

// n values of a reconstructed PDSI: around 0 with a deviation of 2, to three
// decimals.
std::vector<float> pdsi(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<float> normal(0.0f, 2.0f);
  std::vector<float> values(n);
  for (float& v : values) v = static_cast<float>(static_cast<int>(normal(random) * 1000.0f)) / 1000.0f;
  return values;
}

std::vector<float> with(std::vector<float> values, std::initializer_list<std::pair<std::size_t, float>> put) {
  for (const auto& [place, value] : put) values[place] = value;
  return values;
}

TEST(FarValues, FillValuesStandFarOutsideTheRest) {
  struct Case {
    const char* what;
    std::vector<float> values;
    Places far;
  };
  const Case cases[] = {
      {"clean", pdsi(500, 1), {}},
      {"a low fill", with(pdsi(40, 2), {{7, -9999.0f}}), {7}},
      {"a high and a low fill", with(pdsi(400, 3), {{3, 9999.0f}, {300, -9999.0f}}), {3, 300}},
      {"the marker mistyped", with(pdsi(500, 4), {{250, -99.99f}}), {250}},
      // Each of two fills lies far from a rest that holds the other only in a
      // long series; in a short one the two hide each other.
      {"two fills, long", with(pdsi(200, 5), {{10, -9999.0f}, {20, -9999.0f}}), {10, 20}},
      {"two fills, short", with(pdsi(100, 6), {{10, -9999.0f}, {20, -9999.0f}}), {}},
      {"too short to tell", with(pdsi(9, 7), {{4, -9999.0f}}), {}},
      {"six deviations", with(pdsi(1000, 8), {{500, 12.0f}}), {}},
      {"one apart from equal values", with(std::vector<float>(20, 0.0f), {{19, 0.5f}}), {19}},
      {"a huge value", with(pdsi(50, 9), {{0, 3e38f}}), {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.far, far_values(c.values));
  }
}

// The quick test on a series' mean and deviation, as the conversion finds
// them, never passes over a series in which far values stand.
TEST(FarValues, QuickTestMissesNone) {
  std::mt19937 random(1601);
  const float fills[] = {-9999.0f, 9999.0f, -99.99f, 50.0f, -30.0f, 25.0f};
  std::size_t found = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    const std::size_t n = 10 + random() % 120;
    std::vector<float> values = pdsi(n, random());
    for (std::size_t k = random() % 3; k > 0; --k) values[random() % n] = fills[random() % std::size(fills)];
    float mean = 0.0f, sdev = 0.0f;
    MNSD(values, static_cast<std::int32_t>(n), mean, sdev, 0);
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const bool quick = may_lie_far(n, mean, sdev, *low, *high);
    const bool any = !far_values(values).empty();
    if (any) ++found;
    ASSERT_TRUE(quick || !any) << "trial " << trial;
  }
  EXPECT_GT(found, 1000u);  // the trials hold many series with far values
}

}  // namespace
}  // namespace driver
