#include "driver/series_checks.hpp"

#include <cstdint>
#include <vector>

#include "driver/far_values.hpp"
#include "driver/scaling.hpp"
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
void tell_far_values(WorkingSet& ws, std::span<const float> column) {
  const std::vector<std::size_t> far =
      far_values(std::span<const float>(ws.GATHERED.data(), static_cast<std::size_t>(ws.NVALS)));
  std::size_t next = 0, valid = 0;
  for (std::size_t record = 0; record < column.size() && next < far.size(); ++record) {
    if (is_dropped(column[record])) continue;
    if (valid++ != far[next]) continue;
    ws.checks.far_value(ws.IGRID, record, year_plus(ws.FIRSTYR, static_cast<std::int64_t>(record)), column[record]);
    ++next;
  }
}

void tell_unreadable_values(WorkingSet& ws) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(ws.NVALS); ++i) {
    const float value = ws.SERIES[i];
    const std::int32_t thousandths = series::to_thousandths(value);
    if (!index_value_reads_back(thousandths)) {
      ws.checks.unreadable_index_value(ws.IGRID, std::int64_t{ws.SFIRSTYR} + static_cast<std::int64_t>(i), value,
                                       thousandths);
    }
  }
}

}  // namespace

void check_series(WorkingSet& ws, std::span<const float> column, bool gapped) {
  if (gapped) {
    const std::size_t gap = first_gap(column);
    ws.checks.series_with_gap(ws.IGRID, gap, year_plus(ws.FIRSTYR, static_cast<std::int64_t>(gap)));
  }
  if (ws.NVALS == 0) {
    // Without year records no grid point has values; that is told once.
    if (ws.NYEARS > 0) ws.checks.series_without_values(ws.IGRID);
    return;
  }
  if (may_lie_far(static_cast<std::size_t>(ws.NVALS), ws.MEAN, ws.SDEV, ws.gathered_low, ws.gathered_high)) {
    tell_far_values(ws, column);
  }
  // Thousandths grow with the value: the extremes decide for the series.
  if (!index_value_reads_back(series::to_thousandths(ws.series_high)) ||
      !index_value_reads_back(series::to_thousandths(ws.series_low))) {
    tell_unreadable_values(ws);
  }
  if (!series::index_years_fit(ws.SFIRSTYR, ws.SLASTYR)) {
    ws.checks.unreadable_years(ws.IGRID, ws.SFIRSTYR, ws.SLASTYR);
  }
}

}  // namespace driver
