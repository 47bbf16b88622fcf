#pragma once
// A line chart of chosen series against the year, as plain SVG that any
// browser shows: no script, no external font or file.
//
// One coloured line per series, with a legend of ids; the years on the x
// axis, the values on the y axis, with a dashed line at 1.0 for index
// series. A value that was not read (a headed block cut short) leaves a gap,
// and a series that the file ends inside simply stops. When the sample
// depths of the drawn series are not all alike, each index series also gets
// its depth as a thin step line on a second axis at the right. The title is
// the name of the series file.
//
// The chart keeps only the series it draws, so a file of thousands of
// series costs no memory beyond them.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "crnlist/listed_series.hpp"

namespace crnlist {

inline constexpr std::size_t default_plot_series = 10;

// The size of the picture, in pixels: read on a laptop screen.
inline constexpr int plot_width = 960;
inline constexpr int plot_height = 540;

// What the chart keeps of a series it draws.
struct PlotCurve {
  bool present = false;
  std::string id;  // without the blanks of its field
  std::int32_t first = 0;
  std::vector<float> values;         // unread values stay marked
  std::vector<std::int32_t> depths;  // empty when there are none
};

class Plot final : public SeriesOutput {
 public:
  // The series with the given ids (the first series of each id), drawn in
  // the order of the ids; no ids: the first `default_plot_series` series.
  Plot(std::vector<std::string> ids, ReadMode mode);

  void add(const ListedSeries& s) override;

  // The ids asked for that no series of the file had.
  std::vector<std::string> missing_ids() const;

  // The SVG document, titled with `title`.
  std::string svg(std::string_view title) const;

 private:
  std::vector<std::string> ids_;
  ReadMode mode_;
  std::vector<PlotCurve> curves_;  // one per id, or the first series in file order
};

}  // namespace crnlist
