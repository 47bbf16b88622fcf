#pragma once
// The line chart of a few series against the year.
//
// One line per series, each in its own colour, with a legend of ids; the
// years on the x axis, the values on the y axis, with a dashed line at 1.0
// for index series. A value that was not read (a headed block cut short)
// leaves a gap, and a series that the file ends inside simply stops. When
// the sample depths of the drawn series are not all alike, each index series
// also gets its depth as a thin step line on a second axis at the right.
// With a smoothing spline, each series is drawn as a light thin line with
// its spline over it in the full colour, and a subtitle names the spline.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crnlist {

// The most series that a line chart draws: as many as it has colours that
// stay apart on a white ground.
inline constexpr std::size_t line_chart_series = 10;

// What the chart keeps of a series it draws.
struct PlotCurve {
  bool present = false;
  std::string id;  // without the blanks of its field
  std::int32_t first = 0;
  std::vector<float> values;         // unread values stay marked
  std::vector<std::int32_t> depths;  // empty when there are none
  std::vector<float> smooth;         // the spline at the years of the values; empty without one
};

// The SVG document of the chart of `curves` (at most line_chart_series of
// them present), titled with `title` (XML text); `smooth_years`: the
// wavelength of the spline drawn, 0 for none.
std::string line_chart(const std::vector<PlotCurve>& curves, bool index, const std::string& title,
                       std::int32_t smooth_years);

}  // namespace crnlist
