// The grid of a heat map: its cells, merged two by two as series and years
// come, hold the means that the same blocks of the plain table of values
// have; and it keeps only the ids that may label a row.

#include "crnlist/heat_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "crnlist/listed_series.hpp"

namespace {

using crnlist::HeatCells;
using crnlist::HeatGrid;

struct Series {
  std::int32_t first;
  std::vector<float> values;
};

// Series of assorted lengths and first years, some in negative years, with
// gaps (unread values and NaN) and one without a value.
std::vector<Series> assorted(int count) {
  std::vector<Series> all;
  std::uint64_t state = 99;
  auto next = [&state](std::uint64_t below) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % below;
  };
  for (int k = 0; k < count; ++k) {
    Series s;
    s.first = static_cast<std::int32_t>(next(120)) - 40;
    s.values.resize(next(60));
    for (float& v : s.values) {
      const auto r = next(20);
      v = r == 0 ? crnlist::unread_value : r == 1 ? std::numeric_limits<float>::quiet_NaN()
                                                  : 0.5f + static_cast<float>(next(1000)) / 1000.0f;
    }
    all.push_back(s);
  }
  all[3].values.assign(5, crnlist::unread_value);
  return all;
}

// The mean of the values of series [row0, row1) in the years [year0, year1),
// or NaN.
double block_mean(const std::vector<Series>& all, std::size_t row0, std::size_t row1, std::int64_t year0,
                  std::int64_t year1) {
  double sum = 0;
  int n = 0;
  for (std::size_t r = row0; r < row1 && r < all.size(); ++r)
    for (std::size_t i = 0; i < all[r].values.size(); ++i) {
      const std::int64_t year = all[r].first + static_cast<std::int64_t>(i);
      if (year >= year0 && year < year1 && std::isfinite(all[r].values[i])) {
        sum += all[r].values[i];
        ++n;
      }
    }
  return n == 0 ? std::nan("") : sum / n;
}

void expect_block_means(const HeatGrid& grid, const std::vector<Series>& all, std::size_t max_rows,
                        std::size_t max_columns) {
  const HeatCells h = grid.cells();
  ASSERT_EQ(h.series, all.size());
  ASSERT_LE(h.rows, max_rows);
  ASSERT_LE(h.columns, max_columns);
  ASSERT_EQ(h.rows, (all.size() + h.series_per_row - 1) / h.series_per_row);
  EXPECT_EQ(h.first_year % h.years_per_column, 0);
  for (std::size_t r = 0; r < h.rows; ++r)
    for (std::size_t c = 0; c < h.columns; ++c) {
      const std::int64_t year0 = h.first_year + static_cast<std::int64_t>(c) * h.years_per_column;
      const double want = block_mean(all, r * h.series_per_row, (r + 1) * h.series_per_row, year0,
                                     year0 + h.years_per_column);
      const float got = h.means[r * h.columns + c];
      if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << r << ',' << c;
      else EXPECT_NEAR(got, want, 1e-5) << r << ',' << c;
    }
}

TEST(HeatGrid, MergedCellsHoldTheMeansOfTheirBlocks) {
  const std::vector<Series> all = assorted(37);
  struct Bounds {
    std::size_t rows;
    std::size_t columns;
    std::size_t series_per_row;   // expected
    std::int64_t years_per_column;
  };
  // The values span the years -39 to 131: 171 of them.
  for (const Bounds b : {Bounds{100, 500, 1, 1}, Bounds{37, 171, 1, 1}, Bounds{36, 170, 2, 2}, Bounds{5, 20, 8, 16},
                         Bounds{1, 2, 64, 256}}) {
    SCOPED_TRACE(std::to_string(b.rows) + " by " + std::to_string(b.columns));
    // The series as they come, and with their number known at the start.
    HeatGrid coming(b.rows, b.columns);
    HeatGrid known(b.rows, b.columns, all.size());
    for (std::size_t r = 0; r < all.size(); ++r) {
      coming.add(r, all[r].first, all[r].values);
      known.add(all.size() - 1 - r, all[all.size() - 1 - r].first, all[all.size() - 1 - r].values);
    }
    for (const HeatGrid* grid : {&coming, &known}) {
      expect_block_means(*grid, all, b.rows, b.columns);
      EXPECT_EQ(grid->cells().series_per_row, b.series_per_row);
      EXPECT_EQ(grid->cells().years_per_column, b.years_per_column);
    }
  }
}

TEST(HeatGrid, KeepsTheIdsOfEveryNthRowOnly) {
  std::vector<std::size_t> strides = {1};
  while (strides.size() < 8) strides.push_back(crnlist::next_label_stride(strides.back()));
  EXPECT_EQ(strides, (std::vector<std::size_t>{1, 5, 10, 50, 100, 500, 1000, 5000}));

  HeatGrid grid(10, 10);
  for (std::size_t r = 0; r < 3000; ++r) grid.name(r, "S" + std::to_string(r));
  EXPECT_EQ(grid.name_stride(), 50u);  // 60 ids of 3000; every 10th would be 300
  ASSERT_EQ(grid.names().size(), 60u);
  for (std::size_t k = 0; k < 60; ++k) {
    EXPECT_EQ(grid.names()[k].first, 50 * k);
    EXPECT_EQ(grid.names()[k].second, "S" + std::to_string(50 * k));
  }
}

}  // namespace
