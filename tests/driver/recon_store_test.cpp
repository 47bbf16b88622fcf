#include "driver/recon_store.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "driver/missing_value.hpp"
#include "textio/decimal_run.hpp"
#include "textio/thousandths.hpp"

namespace driver {
namespace {

// The two ways of handing a row to the store.
enum class Way { floats, counts };

// Hands `row` over as counts of thousandths the way the reader gives them:
// the count of every value that is the value of a count of at most five
// digits, other than -0, and the value itself for every other.
void keep_counted(ReconStore& store, const std::vector<float>& row) {
  const ReconStore::CountedRow next = store.next_counted_row();
  for (std::size_t j = 0; j < row.size(); ++j) {
    ASSERT_EQ(0, next.counts[j]);  // a fresh row is zero counts
    const float x = row[j];
    const float product = x * 1000.0f;
    const auto k = std::fabs(product) < 100000.0f ? static_cast<std::int32_t>(std::lround(product)) : 0;
    if (std::bit_cast<std::uint32_t>(textio::value_of_thousandths(k)) == std::bit_cast<std::uint32_t>(x)) {
      next.counts[j] = k;
    } else {
      next.counts[j] = textio::no_thousandths;
      next.values[j] = x;
    }
  }
  store.keep_counted_row();
}

// Keeps `rows` (each of the store's NGRID values) in a new store, handed over
// one way, and reads every value back through copy_columns in blocks of
// `width` grid points; every value must come back bit for bit.
void expect_kept_exactly(std::size_t ngrid, const std::vector<std::vector<float>>& rows, std::size_t width,
                         Way way) {
  SCOPED_TRACE(way == Way::floats ? "rows as floats" : "rows as counts");
  ReconStore store(ngrid);
  for (const auto& row : rows) {
    if (way == Way::counts) {
      keep_counted(store, row);
      continue;
    }
    std::span<float> next = store.next_row();
    for (float x : next) ASSERT_EQ(0u, std::bit_cast<std::uint32_t>(x));  // a fresh row is zeros
    std::copy(row.begin(), row.end(), next.begin());
    store.keep_row();
  }
  ASSERT_EQ(rows.size(), store.rows());
  std::vector<float> columns(width * rows.size());
  std::unique_ptr<bool[]> none_dropped = std::make_unique<bool[]>(width);
  for (std::size_t first = 0; first < ngrid; first += width) {
    const std::size_t w = std::min(width, ngrid - first);
    store.copy_columns(first, w, rows.size(), columns.data(), none_dropped.get());
    for (std::size_t j = 0; j < w; ++j) {
      bool dropped = false;
      for (const auto& row : rows) dropped = dropped || row[first + j] == missing_value || !std::isfinite(row[first + j]);
      EXPECT_EQ(!dropped, none_dropped[j]) << "grid point " << first + j;
      for (std::size_t y = 0; y < rows.size(); ++y) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(rows[y][first + j]),
                  std::bit_cast<std::uint32_t>(columns[j * rows.size() + y]))
            << "row " << y << ", grid point " << first + j << ", value " << rows[y][first + j];
      }
    }
  }
}

constexpr float inf = std::numeric_limits<float>::infinity();

TEST(ReconStore, KeepsEveryValueExactly) {
  // Counts of thousandths at and beyond their limits, the marker and values
  // near it, values with no count (more decimals, large, tiny, -0, not a
  // number), each in every lane position of the 8-value steps; few enough
  // to keep the block compact. Handed over as counts, those beyond the
  // limits (32.768, -99.99) come as counts the store cannot keep so.
  const std::vector<float> tricky{
      0.0f, -0.0f, 0.001f, -0.001f, 1.234f, -1.234f, 32.766f, -32.766f, 32.767f, -32.767f,
      32.768f, -32.768f, missing_value, -99.99f, -100.0f, 0.0005f, 1.2345f, 0.1f + 0.2f,
      1e-40f, 1e30f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), 12.345f, 5.0f, -7.0f,
      std::nextafter(1.234f, 2.0f), std::nextafter(-32.766f, 0.0f)};
  std::vector<std::vector<float>> rows;
  for (std::size_t shift = 0; shift < 9; ++shift) {
    std::vector<float> row(203, 0.5f);
    for (std::size_t i = 0; i < tricky.size(); ++i) row[(i * 2 + shift) % row.size()] = tricky[i];
    rows.push_back(row);
  }
  for (Way way : {Way::floats, Way::counts}) expect_kept_exactly(203, rows, 16, way);
}

TEST(ReconStore, RandomValuesOverSeveralBlocks) {
  // PDSI-like values of three decimals with a few others among them: the
  // store stays compact over several blocks.
  std::mt19937 random(11);
  std::normal_distribution<float> pdsi(0.0f, 3.0f);
  const std::size_t ngrid = 2000;
  std::vector<std::vector<float>> rows(2500, std::vector<float>(ngrid));
  for (auto& row : rows) {
    for (float& x : row) {
      const auto thousandths = static_cast<int>(pdsi(random) * 1000.0f);
      x = random() % 50 == 0 ? missing_value
          : random() % 500 == 0 ? pdsi(random)
                                : static_cast<float>(thousandths) / 1000.0f;
    }
  }
  for (Way way : {Way::floats, Way::counts}) expect_kept_exactly(ngrid, rows, 256, way);
}

TEST(ReconStore, OtherValuesWidenTheirBlockToFloats) {
  // Values in the hundreds with more decimals: no count fits, and each
  // block is kept as plain floats. A compact stretch before them in the same
  // block is carried over.
  std::mt19937 random(5);
  std::uniform_real_distribution<float> large(-900.0f, 900.0f);
  const std::size_t ngrid = 1500;
  std::vector<std::vector<float>> rows(3000, std::vector<float>(ngrid));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (float& x : rows[y]) x = y < 10 ? static_cast<float>(static_cast<int>(random() % 20000) - 10000) / 1000.0f
                                        : large(random);
  }
  for (Way way : {Way::floats, Way::counts}) expect_kept_exactly(ngrid, rows, 100, way);
}

TEST(ReconStore, BlocksWidenBeyondAnEighthOfOtherValues) {
  struct Case {
    std::size_t side_values, values;
    bool widens;
  };
  const Case cases[] = {{0, 0, false}, {0, 1000, false}, {125, 1000, false}, {126, 1000, true},
                        {1, 7, true},  {1, 8, false},    {1, 15, false},    {2, 15, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.widens, widens_block(c.side_values, c.values)) << c.side_values << " of " << c.values;
  }
}

}  // namespace
}  // namespace driver
