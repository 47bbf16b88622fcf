#include "driver/series_checks.hpp"

#include <cstdint>
#include <vector>

#include "driver/far_values.hpp"
#include "driver/years.hpp"
#include "series/decade.hpp"

namespace driver {

namespace {

// Index values of 9.990 (thousandths 9990, the filler of a record) and more
// are no index values when read back, nor are those below -0.999, written as
// asterisks.
constexpr std::int32_t first_filler_thousandths = 9990;
constexpr std::int32_t lowest_thousandths = -999;

bool index_value_reads_back(std::int32_t thousandths) {
  return thousandths >= lowest_thousandths && thousandths < first_filler_thousandths;
}

// Tells the values of the series that lie far outside the rest, each with
// its year record.
void tell_far_values(DataChecks& checks, std::int32_t grid_point, std::span<const float> column,
                     std::int32_t first_year, std::span<const float> gathered) {
  const std::vector<std::size_t> far = far_values(gathered);
  std::size_t next = 0, valid = 0;
  for (std::size_t record = 0; record < column.size() && next < far.size(); ++record) {
    if (is_dropped(column[record])) continue;
    if (valid++ != far[next]) continue;
    checks.far_value(grid_point, record, year_plus(first_year, static_cast<std::int64_t>(record)), column[record]);
    ++next;
  }
}

void tell_unreadable_values(DataChecks& checks, std::int32_t grid_point, std::int32_t first_year_of_series,
                            std::span<const float> series) {
  for (std::size_t i = 0; i < series.size(); ++i) {
    const float value = series[i];
    const std::int32_t thousandths = series::to_thousandths(value);
    if (!index_value_reads_back(thousandths)) {
      checks.unreadable_index_value(grid_point, std::int64_t{first_year_of_series} + static_cast<std::int64_t>(i),
                                    value, thousandths);
    }
  }
}

}  // namespace

void check_series(DataChecks& checks, std::int32_t grid_point, std::span<const float> column,
                  std::int32_t first_year, const GatheredSeries& gathered, const ScaledSeries& scaled) {
  if (gathered.gapped) {
    const std::size_t gap = first_gap(column);
    checks.series_with_gap(grid_point, gap, year_plus(first_year, static_cast<std::int64_t>(gap)));
  }
  const std::size_t n = gathered.values.size();
  if (n == 0) {
    // Without year records no grid point has values; that is told once.
    if (!column.empty()) checks.series_without_values(grid_point);
    return;
  }
  if (may_lie_far(n, scaled.MEAN, scaled.SDEV, scaled.gathered_low, scaled.gathered_high)) {
    tell_far_values(checks, grid_point, column, first_year, gathered.values);
  }
  // Thousandths grow with the value: the extremes decide for the series.
  if (!index_value_reads_back(series::to_thousandths(scaled.series_high)) ||
      !index_value_reads_back(series::to_thousandths(scaled.series_low))) {
    tell_unreadable_values(checks, grid_point, gathered.SFIRSTYR, scaled.SERIES);
  }
  if (!series::index_years_fit(gathered.SFIRSTYR, gathered.SLASTYR)) {
    checks.unreadable_years(grid_point, gathered.SFIRSTYR, gathered.SLASTYR);
  }
}

}  // namespace driver
