#pragma once
// The plot of a series file: its series against the year, as plain SVG that
// any browser shows: no script, no external font or file.
//
// Up to line_chart_series series are drawn as lines, each in its own colour
// (see line_chart.hpp); more as a heat map, a row each (see heat_map.hpp),
// so that no two series ever look alike. The title is the name of the
// series file unless another is given. With a smoothing spline of N years
// (see smoothing_spline.hpp), the line chart draws each series' spline over
// its values, and the heat map colours the smoothed values.
//
// The plot keeps only what it draws: the few series of a line chart, and
// for a heat map a grid of at most a cell per pixel (heat_grid.hpp), so a
// file of thousands of series of thousands of years costs a few megabytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crnlist/heat_grid.hpp"
#include "crnlist/line_chart.hpp"
#include "crnlist/listed_series.hpp"
#include "crnlist/smoothing_spline.hpp"
#include "crnlist/svg_parts.hpp"

namespace crnlist {

class Plot final : public SeriesOutput {
 public:
  // The series with the given ids (the first series of each id), drawn in
  // the order of the ids; no ids: every series, in file order.
  // `smooth_years`: the wavelength of the smoothing spline, 0 for none.
  Plot(std::vector<std::string> ids, ReadMode mode, std::int32_t smooth_years = 0);

  void add(const ListedSeries& s) override;

  // The ids asked for that no series of the file had.
  std::vector<std::string> missing_ids() const;

  // The SVG document, titled with `title`.
  std::string svg(std::string_view title) const;

 private:
  // Where a series drawn goes: its row, its curve while there are few.
  void draw(std::size_t row, std::string_view id, const ListedSeries& s);

  std::vector<std::string> ids_;
  ReadMode mode_;
  std::int32_t smooth_years_;
  std::optional<SmoothingSpline> spline_;
  std::vector<float> smoothed_;
  std::vector<bool> found_;        // by id
  std::size_t drawn_ = 0;          // series drawn
  bool lines_;                     // a line chart, while the series are few enough
  std::vector<PlotCurve> curves_;  // one per id, or per series in file order, while lines_
  std::optional<HeatGrid> grid_;   // of every series drawn, when there may be more than a line chart takes
};

}  // namespace crnlist
