// The smoothing spline, numerically: what it passes of waves of known
// length, what it keeps of every series, and how it treats gaps.

#include "crnlist/smoothing_spline.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "crnlist/listed_series.hpp"

namespace {

using crnlist::SmoothingSpline;

std::vector<double> wave(std::size_t n, double period) {
  std::vector<double> y(n);
  for (std::size_t i = 0; i < n; ++i) y[i] = 1 + 0.3 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / period);
  return y;
}

// The share of a wave around 1 that the spline passes, by least squares over
// the middle half of the series, away from its ends.
double passed(std::int32_t years, double period) {
  const std::size_t n = static_cast<std::size_t>(std::max(40 * period, 400.0));
  const std::vector<double> y = wave(n, period);
  std::vector<double> g(n);
  SmoothingSpline(years).fit(y, g);
  double across = 0;
  double along = 0;
  for (std::size_t i = n / 4; i < 3 * n / 4; ++i) {
    across += (g[i] - 1) * (y[i] - 1);
    along += (y[i] - 1) * (y[i] - 1);
  }
  return across / along;
}

TEST(SmoothingSpline, HalfOfAWaveOfItsLengthLongerWavesWholeShorterOnesNot) {
  struct Case {
    std::int32_t years;
    double period;
    double share;
    double within;
  };
  const Case cases[] = {
      {30, 30, 0.5, 0.002},   {7, 7, 0.5, 0.002},         {300, 300, 0.5, 0.002},  {2500, 2500, 0.5, 0.002},
      {30, 300, 1.0, 0.001},  {100, 2000, 1.0, 0.001},    {30, 60, 0.94, 0.01},    // 1 / (1 + 1/16)
      {30, 7.5, 0.0, 0.005},  {100, 10, 0.0, 0.001},      {30, 15, 0.06, 0.01},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(passed(c.years, c.period), c.share, c.within) << c.years << "-year spline, period " << c.period;
}

// The values less the spline are orthogonal to every straight line, so the
// spline keeps a series' mean and its linear trend, ends included; a straight
// line, and one or two values, pass unchanged.
TEST(SmoothingSpline, KeepsMeanAndTrendAndPassesStraightLines) {
  std::vector<double> y(57);
  std::uint64_t state = 12345;
  for (double& v : y) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    v = 0.5 + static_cast<double>(state >> 11) / 9007199254740992.0;
  }
  for (const std::int32_t years : {2, 10, 50, 1000}) {
    std::vector<double> g(y.size());
    SmoothingSpline(years).fit(y, g);
    double sum = 0;
    double moment = 0;
    double moved = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
      sum += g[i] - y[i];
      moment += static_cast<double>(i) * (g[i] - y[i]);
      moved += std::abs(g[i] - y[i]);
    }
    EXPECT_NEAR(sum, 0, 1e-9) << years;
    EXPECT_NEAR(moment, 0, 1e-7) << years;
    EXPECT_GT(moved, 1) << years << ": the spline smoothed nothing";
  }

  for (const std::int32_t years : {2, 30, crnlist::max_smoothing_years}) {
    for (const std::size_t n : {1u, 2u, 3u, 5000u}) {
      std::vector<double> line(n);
      for (std::size_t i = 0; i < n; ++i) line[i] = 0.25 + 0.002 * static_cast<double>(i);
      std::vector<double> g(n);
      SmoothingSpline(years).fit(line, g);
      for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(g[i], line[i], 1e-9) << years << " years, " << n << " values";
    }
  }
}

// Each run between gaps is smoothed as a series of its own, whichever came
// before; gaps keep their bits.
TEST(SmoothingSpline, RunsBetweenGapsEachByThemselves) {
  const float unread = crnlist::unread_value;
  std::vector<float> values;
  for (int i = 0; i < 80; ++i) values.push_back(1.0f + 0.4f * static_cast<float>(i % 3));  // a long run
  values.push_back(unread);
  values.push_back(unread);
  for (int i = 0; i < 9; ++i) values.push_back(static_cast<float>(i * i) / 40.0f);  // a short one
  values.push_back(std::numeric_limits<float>::quiet_NaN());
  values.push_back(0.7f);  // alone

  auto alone = [](std::vector<double> run) {
    std::vector<double> g(run.size());
    SmoothingSpline(20).fit(run, g);
    return g;
  };
  const std::vector<double> first = alone(std::vector<double>(values.begin(), values.begin() + 80));
  const std::vector<double> second = alone(std::vector<double>(values.begin() + 82, values.begin() + 91));

  SmoothingSpline spline(20);
  std::vector<float> out;
  spline.smooth(values, out);
  ASSERT_EQ(out.size(), values.size());
  for (std::size_t i = 0; i < 80; ++i) EXPECT_EQ(out[i], static_cast<float>(first[i])) << i;
  EXPECT_TRUE(crnlist::is_unread(out[80]) && crnlist::is_unread(out[81]));
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(out[82 + i], static_cast<float>(second[i])) << i;
  EXPECT_TRUE(std::isnan(out[91]));
  EXPECT_EQ(out[92], 0.7f);
}

}  // namespace
