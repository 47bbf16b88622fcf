/*
 * Gathers series one at a time and renders them as an SVG line chart or heat map. The constructor
 * picks the storage: curves, a grid or, when no ids tell how many series will come, both. add
 * finds the row of a series and draw fills the storage in use, which svg then renders.
 */
#include "crnlist/plot.hpp"

#include <algorithm>

#include "crnlist/heat_map.hpp"
#include "textio/trim_blanks.hpp"

namespace crnlist {

Plot::Plot(std::vector<std::string> ids, ReadMode mode, std::int32_t smooth_years)
    : ids_(std::move(ids)), mode_(mode), smooth_years_(smooth_years), found_(ids_.size(), false) {
  if (smooth_years_ > 0) spline_.emplace(smooth_years_);
  // With the ids known, so is the kind of chart; without, the grid is
  // filled from the first series on, and the curves are let go once there
  // are more than a line chart takes.
  lines_ = ids_.empty() || ids_.size() <= line_chart_series;
  if (!ids_.empty() && lines_) curves_.resize(ids_.size());
  if (ids_.empty() || !lines_) {
    grid_.emplace(heat_map_rows, heat_map_columns, ids_.size());
    for (std::size_t i = 0; i < ids_.size(); ++i) grid_->name(i, ids_[i]);
  }
}

void Plot::add(const ListedSeries& s) {
  const std::string_view id = textio::trim_blanks(s.id);
  // The row is the count before draw raises it, so the first series gets row 0.
  if (ids_.empty()) {
    draw(drawn_, id, s);
    return;
  }
  const auto it = std::find(ids_.begin(), ids_.end(), id);
  if (it == ids_.end()) return;
  const std::size_t row = static_cast<std::size_t>(it - ids_.begin());
  if (found_[row]) return;  // the first series of an id is drawn
  found_[row] = true;
  draw(row, id, s);
}

void Plot::draw(std::size_t row, std::string_view id, const ListedSeries& s) {
  ++drawn_;
  if (spline_) spline_->smooth(s.values, smoothed_);
  const std::span<const float> values = spline_ ? std::span<const float>(smoothed_) : s.values;
  if (grid_) {
    if (ids_.empty()) grid_->name(row, id);
    grid_->add(row, s.first, values);
  }
  // The grid already holds this series and those before it, so dropping the curves loses nothing.
  if (lines_ && ids_.empty() && drawn_ > line_chart_series) {
    lines_ = false;
    std::vector<PlotCurve>().swap(curves_);
  }
  if (!lines_) return;
  // With ids, the slot is the id's position, whatever the order in the file.
  PlotCurve& curve = ids_.empty() ? curves_.emplace_back() : curves_[row];
  curve.present = true;
  curve.id = id;
  curve.first = s.first;
  curve.values.assign(s.values.begin(), s.values.end());
  curve.depths.assign(s.depths.begin(), s.depths.end());
  if (spline_) curve.smooth = smoothed_;
}

std::vector<std::string> Plot::missing_ids() const {
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < ids_.size(); ++i)
    if (!found_[i]) missing.push_back(ids_[i]);
  return missing;
}

// The grid exists whenever lines_ is false: the constructor makes it then, and draw clears lines_
// only without ids, where it was made too.
std::string Plot::svg(std::string_view title) const {
  const bool index = mode_ == ReadMode::index;
  if (lines_) return line_chart(curves_, index, xml_text(title), smooth_years_);
  return heat_map(*grid_, index, xml_text(title), smooth_years_);
}

}  // namespace crnlist
