#include "driver/scaling.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/driver/scaling_reference.hpp"


namespace driver {
namespace {

constexpr float M = missing_value;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(MNSD, MeanAndSampleDeviation) {
  const std::vector<float> values{1.0f, 2.0f, 3.0f, 100.0f};
  float mean = -1, sdev = -1;
  MNSD(values, 3, mean, sdev, 0);  // only the first three count
  EXPECT_EQ(2.0f, mean);
  EXPECT_EQ(1.0f, sdev);

  // The reduction takes one more degree of freedom: divisor 3 - 1 - 1.
  MNSD(values, 3, mean, sdev, 1);
  EXPECT_EQ(2.0f, mean);
  EXPECT_EQ(std::sqrt(2.0f), sdev);

  // No values: the mean is 0 / 0.
  MNSD(values, 0, mean, sdev, 0);
  EXPECT_TRUE(std::isnan(mean));
  EXPECT_EQ(0.0f, sdev);
}

TEST(MNSD, SumsInThirtyTwoBitsInArrayOrder) {
  // 1e8 + 1 rounds back to 1e8 in 32 bits, so the 1 is lost before -1e8
  // comes: the mean is 0, not 1/3.
  const std::vector<float> values{1e8f, 1.0f, -1e8f};
  float mean = -1, sdev = -1;
  MNSD(values, 3, mean, sdev, 0);
  EXPECT_EQ(0.0f, mean);
}

// One grid point's column gathered as the grid-point loop gathers it, into
// a buffer with room for the whole column.
struct Gathered {
  std::vector<float> buffer;
  GatheredSeries series;
  std::vector<float> values() const { return {series.values.begin(), series.values.end()}; }
};
Gathered gathered(const std::vector<float>& column, std::int32_t first_year) {
  Gathered g{std::vector<float>(column.size(), -7.0f), {}};
  g.series = gather_series(column, first_year, g.buffer);
  return g;
}

struct GatherCase {
  std::string name;
  std::vector<float> column;  // years 1901 on
  std::vector<float> gathered;
  std::int32_t first, last;
};

TEST(GatherSeries, DropsMissingValuesAndPacksTheRest) {
  const std::vector<GatherCase> cases{
      {"no marker", {0.5f, -1.0f, 2.0f, 0.0f}, {0.5f, -1.0f, 2.0f, 0.0f}, 1901, 1904},
      {"first three missing", {M, M, M, 0.5f, 1.5f}, {0.5f, 1.5f}, 1904, 1905},
      // The values after a gap are counted one year earlier than their records.
      {"one missing in the middle", {0.5f, 1.0f, M, 1.5f, 2.5f}, {0.5f, 1.0f, 1.5f, 2.5f}, 1901, 1904},
      {"missing at the end", {0.5f, 1.0f, M, M}, {0.5f, 1.0f}, 1901, 1902},
      {"near the marker is a value", {-99.99f, -100.0f, -99.998f}, {-99.99f, -100.0f, -99.998f}, 1901, 1903},
      {"no finite number", {nan, 1.0f, inf, -inf, 2.0f}, {1.0f, 2.0f}, 1902, 1903},
      {"a single value", {M, 7.0f, M}, {7.0f}, 1902, 1902},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Gathered g = gathered(c.column, 1901);
    EXPECT_EQ(c.gathered, g.values());
    EXPECT_EQ(g.buffer.data(), g.series.values.data());
    EXPECT_EQ(c.first, g.series.SFIRSTYR);
    EXPECT_EQ(c.last, g.series.SLASTYR);
  }
}

TEST(GatherSeries, LongColumnsKeepEveryValidValueInOrder) {
  // Dropped values alone, in runs and at the ends, at every place of the
  // four-record steps.
  std::mt19937 random(17);
  for (int c = 0; c < 200; ++c) {
    std::vector<float> column(1 + random() % 300);
    const unsigned dropped_percent = c % 4 == 0 ? 0 : random() % 60;
    for (std::size_t y = 0; y < column.size(); ++y) {
      const unsigned r = random() % 100;
      column[y] = r >= dropped_percent ? static_cast<float>(y) + 0.5f : r % 3 == 0 ? nan : r % 3 == 1 ? -inf : M;
    }
    std::vector<float> kept;
    std::size_t first = column.size();
    for (std::size_t y = 0; y < column.size(); ++y) {
      if (column[y] == M || !std::isfinite(column[y])) continue;
      if (kept.empty()) first = y;
      kept.push_back(column[y]);
    }
    const Gathered g = gathered(column, 1901);
    ASSERT_EQ(kept, g.values());
    if (!kept.empty()) {
      EXPECT_EQ(1901 + static_cast<std::int32_t>(first), g.series.SFIRSTYR);
      EXPECT_EQ(1901 + static_cast<std::int32_t>(first + kept.size()) - 1, g.series.SLASTYR);
      const auto last = static_cast<std::size_t>(kept.back() - 0.5f);
      EXPECT_EQ(last - first + 1 != kept.size(), g.series.gapped);
    }
    if (kept.size() == column.size()) {
      // A column told to hold no dropped value is the same series, uncopied.
      std::vector<float> unused(column.size());
      const GatheredSeries told = gather_series(column, 1901, unused, true);
      EXPECT_EQ(column.data(), told.values.data());
      EXPECT_EQ(kept.size(), told.values.size());
      EXPECT_EQ(g.series.SFIRSTYR, told.SFIRSTYR);
      EXPECT_EQ(g.series.SLASTYR, told.SLASTYR);
      EXPECT_FALSE(told.gapped);
    }
  }
}

TEST(GatherSeries, AllMissingGivesAnEmptyRangeAtTheFirstYear) {
  const Gathered g = gathered({M, M, M}, -5);
  EXPECT_TRUE(g.series.values.empty());
  EXPECT_FALSE(g.series.gapped);
  EXPECT_EQ(-5, g.series.SFIRSTYR);
  EXPECT_EQ(-6, g.series.SLASTYR);
}

TEST(GatherSeries, NoYearRecords) {
  const Gathered g = gathered({}, 0);
  EXPECT_TRUE(g.series.values.empty());
  EXPECT_EQ(0, g.series.SFIRSTYR);
  EXPECT_EQ(-1, g.series.SLASTYR);
}

// Gathers and scales one column with the mean and deviation MNSD gives;
// returns the scaled series, and the scaling's figures in `ws`.
std::vector<float> scaled(ScaledSeries& ws, const std::vector<float>& column) {
  const Gathered g = gathered(column, 1901);
  std::vector<float> into(column.size(), -7.0f);
  ws = reference::scale_series(g.series.values, into);
  EXPECT_EQ(into.data(), ws.SERIES.data());
  return {ws.SERIES.begin(), ws.SERIES.end()};
}

TEST(ScaleSeries, StandardisesAndSqueezesAroundOne) {
  ScaledSeries ws;
  const std::vector<float> s = scaled(ws, {1.0f, 2.0f, M, 3.0f});
  ASSERT_EQ(3u, s.size());
  EXPECT_FLOAT_EQ(0.8f, s[0]);
  EXPECT_FLOAT_EQ(1.0f, s[1]);
  EXPECT_FLOAT_EQ(1.2f, s[2]);
  EXPECT_EQ(2.0f, ws.MEAN);
  EXPECT_EQ(1.0f, ws.SDEV);
  EXPECT_EQ(0.2f, ws.FACTOR);
}

TEST(ScaleSeries, LowersTheFactorUntilNoValueIsNegative) {
  // 35 values 0.0 and one -1.0: mean -1/36, deviation 1/6, the -1.0 stands
  // 35/6 deviations below the mean. Factors 0.2, 0.19 and 0.18 take it below
  // zero; 0.17 keeps it just above.
  for (std::size_t where : {std::size_t{0}, std::size_t{17}, std::size_t{35}}) {
    SCOPED_TRACE(where);
    std::vector<float> column(36, 0.0f);
    column[where] = -1.0f;
    ScaledSeries ws;
    const std::vector<float> s = scaled(ws, column);
    const float lowered_thrice = 0.2f + -0.01f + -0.01f + -0.01f;
    EXPECT_EQ(lowered_thrice, ws.FACTOR);
    ASSERT_EQ(36u, s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
      // Each attempt starts again from the gathered values.
      EXPECT_NEAR(i == where ? 0.0083333f : 1.0283333f, s[i], 2e-6f) << i;
    }
  }
}

TEST(ScaleSeries, TwentySixValuesOrFewerKeepTheFirstFactor) {
  // n - 1 zeros and one -1.0 put the -1.0 at -(n - 1) / sqrt(n) deviations:
  // -4.90 for 26 values, still above -5; -5.004 for 27 values, below it.
  for (std::size_t n : {2u, 3u, 10u, 26u, 27u}) {
    SCOPED_TRACE(n);
    std::vector<float> column(n, 0.0f);
    column[n / 2] = -1.0f;
    ScaledSeries ws;
    const std::vector<float> s = scaled(ws, column);
    EXPECT_EQ(n <= 26 ? 0.2f : 0.2f + -0.01f, ws.FACTOR);
    for (float x : s) EXPECT_GE(x, 0.0f);
  }
}

TEST(ScaleSeries, AScaledValueOfExactlyZeroIsAccepted) {
  // 1876 zeros, then three -1.0: with the factor lowered sixteen times the
  // -1.0 values come out as exactly 0, which ends the search. (The sum of
  // squares is rounded as it is built, so this holds for this order only.)
  std::vector<float> column(1879, 0.0f);
  column[1876] = column[1877] = column[1878] = -1.0f;
  ScaledSeries ws;
  const std::vector<float> s = scaled(ws, column);
  float factor = 0.2f;
  for (int i = 0; i < 16; ++i) factor = factor + -0.01f;
  EXPECT_EQ(factor, ws.FACTOR);
  EXPECT_EQ(0.0f, s[1876]);
  EXPECT_EQ(0.0f, s[1878]);
}

TEST(ScaleSeries, NoUsableDeviationGivesOneForEveryValue) {
  const std::vector<std::vector<float>> columns{
      {3.5f},
      {M, -2.0f, M},
      {0.7f, 0.7f, 0.7f, 0.7f},
      {-99.99f, -99.99f},
      {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f},  // a mean that is not exactly 0.1
  };
  for (const auto& column : columns) {
    ScaledSeries ws;
    const std::vector<float> s = scaled(ws, column);
    EXPECT_EQ(std::vector<float>(s.size(), 1.0f), s) << column.size() << " values";
    EXPECT_FALSE(s.empty());
  }
}

TEST(ScaleSeries, NoValuesScalesNothing) {
  ScaledSeries ws;
  EXPECT_TRUE(scaled(ws, {M, M}).empty());
  EXPECT_EQ(0.2f, ws.FACTOR);
}

TEST(ScaleSeries, VeryLongSeriesEndsWithinTwentyLowerings) {
  // 4999 zeros and one -1.0: the -1.0 stands about 70.7 deviations below the
  // mean, which only the factor after nineteen lowerings keeps above zero.
  std::vector<float> column(5000, 0.0f);
  column[0] = -1.0f;
  ScaledSeries ws;
  const std::vector<float> s = scaled(ws, column);
  float factor = 0.2f;
  for (int i = 0; i < 19; ++i) factor = factor + -0.01f;
  EXPECT_EQ(factor, ws.FACTOR);
  EXPECT_GE(s[0], 0.0f);
  EXPECT_LT(s[0], 0.3f);
}

// The search on the lowest value alone against the search over every value
// of every attempt: the same factor and the same scaled values, bit for bit.
TEST(ScaleSeries, SearchOnTheLowestValueMatchesEveryAttempt) {
  std::vector<std::vector<float>> columns{
      {-1.0f, 0.0f, 0.0f, 0.0f},
      {1e30f, -1e30f, 3.0f},                  // deviations near the float range
      {-3e38f, 3e38f, 0.0f, 1.0f},            // differences beyond it
      {1e-40f, 0.0f, 0.0f},                   // subnormal values
      {0.1f, 0.1f, 0.1f, 0.2f},
      {-99.99f, 5.0f, M, 7.0f},
  };
  std::mt19937 random(20240917);
  for (int c = 0; c < 300; ++c) {
    // Lengths up to the full 5000 years, values of PDSI size, a few far out
    // below the rest so that the factor is lowered, and some exact thousandths.
    std::uniform_int_distribution<std::size_t> length(2, c < 30 ? 5000 : 200);
    std::normal_distribution<float> value(0.0f, 2.0f);
    std::vector<float> column(length(random));
    for (float& x : column) x = value(random);
    const std::size_t outliers = random() % 4;
    for (std::size_t i = 0; i < outliers; ++i) column[random() % column.size()] = -20.0f * value(random) - 40.0f;
    if (c % 3 == 0) {
      for (float& x : column) x = static_cast<float>(static_cast<int>(x * 1000.0f)) / 1000.0f;
    }
    columns.push_back(std::move(column));
  }
  for (const auto& column : columns) {
    SCOPED_TRACE(column.size());
    const Gathered g = gathered(column, 1901);
    std::vector<float> quick_values(column.size()), literal_values(column.size());
    const ScaledSeries quick = reference::scale_series(g.series.values, quick_values);
    const ScaledSeries literal = reference::scale_series_every_attempt(g.series.values, literal_values);
    ASSERT_EQ(literal.FACTOR, quick.FACTOR);
    ASSERT_EQ(literal.gathered_low, quick.gathered_low);
    ASSERT_EQ(literal.gathered_high, quick.gathered_high);
    ASSERT_EQ(literal.series_low, quick.series_low);
    ASSERT_EQ(literal.series_high, quick.series_high);
    ASSERT_EQ(literal.SERIES.size(), quick.SERIES.size());
    for (std::size_t i = 0; i < literal.SERIES.size(); ++i) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(literal.SERIES[i]), std::bit_cast<std::uint32_t>(quick.SERIES[i]))
          << "value " << i;
    }
  }
}

// Columns summed side by side against MNSD on each column's gathered series:
// the same mean and deviation, bit for bit, and the lowest and highest
// gathered value, for every count of columns (the lanes and the columns left
// over) and for columns with dropped values in any place, no valid value, or
// one.
TEST(MNSD, ColumnsSideBySideMatchOneByOne) {
  std::mt19937 random(3);
  std::normal_distribution<float> value(0.5f, 3.0f);
  for (std::size_t nyears : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{37}, std::size_t{1000}}) {
    for (std::size_t count : {1u, 3u, 4u, 7u, 16u, 21u, 40u}) {
      std::vector<float> columns(count * nyears);
      for (float& x : columns) {
        const unsigned r = random() % 100;
        x = r < 10 ? M : r == 10 ? nan : r == 11 ? -inf : r == 12 ? 0.0f : r == 13 ? -0.0f : value(random);
      }
      if (count > 5 && nyears > 0) {
        for (std::size_t y = 0; y < nyears; ++y) columns[5 * nyears + y] = M;  // no valid value
        for (std::size_t y = 1; y < nyears; ++y) columns[2 * nyears + y] = M;  // one
      }
      // Columns without a dropped value, told so, are summed without masks:
      // every other column is made one.
      std::unique_ptr<bool[]> none_dropped = std::make_unique<bool[]>(count);
      for (std::size_t c = 0; c < count; c += 2) {
        if (c == 2 || c == 5) continue;
        for (std::size_t y = 0; y < nyears; ++y) columns[c * nyears + y] = value(random);
        none_dropped[c] = true;
      }
      std::vector<float> means(count), sdevs(count), told_means(count), told_sdevs(count);
      std::vector<Extremes> extremes(count), told_extremes(count);
      MNSD_columns(columns.data(), nyears, count, means.data(), sdevs.data(), nullptr, extremes.data());
      MNSD_columns(columns.data(), nyears, count, told_means.data(), told_sdevs.data(), none_dropped.get(),
                   told_extremes.data());
      EXPECT_EQ(0, std::memcmp(means.data(), told_means.data(), count * sizeof(float)));
      EXPECT_EQ(0, std::memcmp(sdevs.data(), told_sdevs.data(), count * sizeof(float)));
      for (std::size_t c = 0; c < count; ++c) {
        std::vector<float> gathered;
        for (std::size_t y = 0; y < nyears; ++y) {
          if (!is_dropped(columns[c * nyears + y])) gathered.push_back(columns[c * nyears + y]);
        }
        float mean = 0, sdev = 0;
        MNSD(gathered, static_cast<std::int32_t>(gathered.size()), mean, sdev, 0);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(mean), std::bit_cast<std::uint32_t>(means[c]))
            << nyears << " years, column " << c << " of " << count;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(sdev), std::bit_cast<std::uint32_t>(sdevs[c]))
            << nyears << " years, column " << c << " of " << count;
        if (gathered.empty()) continue;
        // Equal values: a zero may come with either sign.
        const auto [low, high] = std::minmax_element(gathered.begin(), gathered.end());
        for (const std::vector<Extremes>* e : {&extremes, &told_extremes}) {
          EXPECT_EQ(*low, (*e)[c].low) << nyears << " years, column " << c << " of " << count;
          EXPECT_EQ(*high, (*e)[c].high) << nyears << " years, column " << c << " of " << count;
        }
      }
    }
  }
}

}  // namespace
}  // namespace driver
