/*
 * Sums values into cells addressed by shifts: a series' row is its number shifted right by
 * row_shift_, a year's column the year shifted right by column_shift_. add first settles both
 * shifts, merging the cells gathered so far, and only then writes the new values. The shifts hold
 * for the whole grid, so a merge must treat all rows at once. cells divides the sums into means
 * and leaves the grid as it is.
 */
#include "crnlist/heat_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace crnlist {

std::size_t next_label_stride(std::size_t stride) {
  // 1 -> 5 -> 10 -> 50 -> 100: times 5 from a power of ten, else times 2.
  std::size_t power = 1;
  while (power * 10 <= stride) power *= 10;
  return stride == power ? stride * 5 : stride * 2;
}

HeatGrid::HeatGrid(std::size_t max_rows, std::size_t max_columns, std::size_t series)
    : max_rows_(std::max<std::size_t>(1, max_rows)), max_columns_(std::max<std::size_t>(2, max_columns)) {
  // With the number known, nothing is gathered yet and raising the shift is enough: 1000 series in
  // 430 rows need 500 rows at shift 1 and 250 at shift 2.
  if (series > 0) {
    series_ = series;
    while (((series_ - 1) >> row_shift_) + 1 > max_rows_) ++row_shift_;
    rows_.resize(((series_ - 1) >> row_shift_) + 1);
  }
}

// Widens the row to take in columns lo to hi (lo <= hi) and never narrows it; new cells count no
// values. Column numbers are absolute, so first moves back when cells go in front.
void HeatGrid::cover(Row& row, std::int64_t lo, std::int64_t hi) {
  if (row.cells.empty()) {
    row.first = lo;
    row.cells.resize(static_cast<std::size_t>(hi - lo + 1));
    return;
  }
  if (lo < row.first) {
    row.cells.insert(row.cells.begin(), static_cast<std::size_t>(row.first - lo), Cell{});
    row.first = lo;
  }
  const std::int64_t end = row.first + static_cast<std::int64_t>(row.cells.size());
  if (hi >= end) row.cells.resize(row.cells.size() + static_cast<std::size_t>(hi - end + 1));
}

void HeatGrid::merge_rows() {
  std::vector<Row> merged((rows_.size() + 1) / 2);
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    const Row& from = rows_[k];
    if (from.cells.empty()) continue;
    Row& to = merged[k / 2];
    // The two rows may span different columns, so the target is widened before cells are added to
    // it.
    cover(to, from.first, from.first + static_cast<std::int64_t>(from.cells.size()) - 1);
    for (std::size_t j = 0; j < from.cells.size(); ++j) {
      Cell& c = to.cells[static_cast<std::size_t>(from.first - to.first) + j];
      c.sum += from.cells[j].sum;
      c.count += from.cells[j].count;
    }
  }
  rows_ = std::move(merged);
  ++row_shift_;
}

void HeatGrid::merge_columns() {
  for (Row& row : rows_) {
    if (row.cells.empty()) continue;
    // The shift rounds down for negative columns too, which keeps the pairs aligned: columns 3 to
    // 6 become 1 to 3, and -3 becomes -2.
    const std::int64_t first = row.first >> 1;
    const std::int64_t last = (row.first + static_cast<std::int64_t>(row.cells.size()) - 1) >> 1;
    std::vector<Cell> merged(static_cast<std::size_t>(last - first + 1));
    for (std::size_t j = 0; j < row.cells.size(); ++j) {
      Cell& c = merged[static_cast<std::size_t>(((row.first + static_cast<std::int64_t>(j)) >> 1) - first)];
      c.sum += row.cells[j].sum;
      c.count += row.cells[j].count;
    }
    row.first = first;
    row.cells = std::move(merged);
  }
  ++column_shift_;
  column_lo_ >>= 1;
  column_hi_ >>= 1;
}

void HeatGrid::add(std::size_t series_row, std::int32_t first, std::span<const float> values) {
  if (series_row >= series_) {
    series_ = series_row + 1;
    while (((series_ - 1) >> row_shift_) + 1 > max_rows_) merge_rows();
    rows_.resize(((series_ - 1) >> row_shift_) + 1);
  }
  const auto finite = [](float v) { return std::isfinite(v); };
  const auto first_value = std::find_if(values.begin(), values.end(), finite);
  // The series is counted already, so even without a value it takes its place among the rows.
  if (first_value == values.end()) return;
  const auto last_value = std::find_if(values.rbegin(), values.rend(), finite);
  const std::int64_t year_lo = first + (first_value - values.begin());
  const std::int64_t year_hi = first + (values.rend() - last_value) - 1;

  // The columns of the grid widen until the years of every series fit.
  std::int64_t lo = any_ ? std::min(column_lo_, year_lo >> column_shift_) : year_lo >> column_shift_;
  std::int64_t hi = any_ ? std::max(column_hi_, year_hi >> column_shift_) : year_hi >> column_shift_;
  // lo and hi include the new series while the members do not yet, so both pairs are halved in
  // step. With 730 columns, years 1000 to 2000 need 1001 and become columns 500 to 1000.
  while (static_cast<std::uint64_t>(hi - lo) + 1 > max_columns_) {
    merge_columns();
    lo >>= 1;
    hi >>= 1;
  }
  column_lo_ = lo;
  column_hi_ = hi;
  any_ = true;

  Row& row = rows_[series_row >> row_shift_];
  cover(row, year_lo >> column_shift_, year_hi >> column_shift_);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!std::isfinite(values[i])) continue;
    Cell& c = row.cells[static_cast<std::size_t>(((first + static_cast<std::int64_t>(i)) >> column_shift_) - row.first)];
    c.sum += values[i];
    ++c.count;
  }
}

void HeatGrid::name(std::size_t series_row, std::string_view id) {
  if (series_row % name_stride_ != 0) return;
  names_.emplace_back(series_row, id);
  // Each stride is a multiple of the last, so no id dropped earlier is wanted later: ids for rows
  // 0 to 256 are thinned to 52, rows 0, 5, ... 255.
  while (names_.size() > max_names) {
    name_stride_ = next_label_stride(name_stride_);
    std::erase_if(names_, [this](const auto& n) { return n.first % name_stride_ != 0; });
  }
}

HeatCells HeatGrid::cells() const {
  HeatCells h;
  h.series = series_;
  h.series_per_row = std::size_t{1} << row_shift_;
  h.rows = series_ == 0 ? 0 : ((series_ - 1) >> row_shift_) + 1;
  h.years_per_column = std::int64_t{1} << column_shift_;
  if (!any_) return h;
  // This may lie before the first year with a value: 1903 at 4 years a column is in column 475,
  // which starts in 1900.
  h.first_year = column_lo_ * h.years_per_column;
  h.columns = static_cast<std::size_t>(column_hi_ - column_lo_ + 1);
  h.means.assign(h.rows * h.columns, std::numeric_limits<float>::quiet_NaN());
  for (std::size_t r = 0; r < rows_.size() && r < h.rows; ++r) {
    const Row& row = rows_[r];
    for (std::size_t j = 0; j < row.cells.size(); ++j) {
      const Cell& c = row.cells[j];
      if (c.count == 0) continue;
      const std::size_t column = static_cast<std::size_t>(row.first + static_cast<std::int64_t>(j) - column_lo_);
      h.means[r * h.columns + column] = c.sum / static_cast<float>(c.count);
    }
  }
  return h;
}

}  // namespace crnlist
