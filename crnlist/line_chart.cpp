#include "crnlist/line_chart.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "crnlist/axis_scale.hpp"
#include "crnlist/listed_series.hpp"
#include "crnlist/number_text.hpp"
#include "crnlist/svg_parts.hpp"

namespace crnlist {

namespace {

// The frame of the chart; the legend stands to its right, beyond the depth
// axis.
constexpr Box chart{72, 50, 760, 480};
constexpr double legend_left = 826;
constexpr double legend_step = 20;

// Colours that stay apart from each other on a white ground, one per series.
constexpr std::array<std::string_view, line_chart_series> palette = {
    "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

bool drawn(float v) { return !is_unread(v) && std::isfinite(v); }

// The line of one series: a subpath per run of values without a gap.
std::string value_path(const std::vector<float>& values, std::int32_t first, const Scale& x, const Scale& y) {
  std::string d;
  bool open = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!drawn(values[i])) {
      open = false;
      continue;
    }
    const bool alone = !open && (i + 1 == values.size() || !drawn(values[i + 1]));
    d += open ? 'L' : 'M';
    d += px(x(static_cast<double>(first) + static_cast<double>(i))) + ',' + px(y(values[i]));
    if (alone) d += "l0,0";  // a single value between gaps: a dot by the round line cap
    open = true;
  }
  return d;
}

// The sample depths of one series as steps a year wide, centred on the years.
std::string depth_path(const std::vector<float>& values, const std::vector<std::int32_t>& depths,
                       std::int32_t first, const Scale& x, const Scale& y) {
  std::string d;
  bool open = false;
  for (std::size_t i = 0; i < depths.size(); ++i) {
    if (!drawn(values[i])) {
      open = false;
      continue;
    }
    const double year = static_cast<double>(first) + static_cast<double>(i);
    const std::string level = px(y(depths[i]));
    if (!open) d += 'M' + px(x(year - 0.5)) + ',' + level;
    else d += 'V' + level;
    d += 'H' + px(x(year + 0.5));
    open = true;
  }
  return d;
}

// The ranges of the years and values drawn (the spline's among them), and of
// the depths.
struct Extent {
  double year_lo = std::numeric_limits<double>::infinity();
  double year_hi = -std::numeric_limits<double>::infinity();
  double value_lo = std::numeric_limits<double>::infinity();
  double value_hi = -std::numeric_limits<double>::infinity();
  std::int32_t depth_lo = std::numeric_limits<std::int32_t>::max();
  std::int32_t depth_hi = std::numeric_limits<std::int32_t>::min();
};

Extent extent_of(const std::vector<PlotCurve>& curves) {
  Extent e;
  for (const PlotCurve& c : curves) {
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      if (!drawn(c.values[i])) continue;
      const double year = static_cast<double>(c.first) + static_cast<double>(i);
      e.year_lo = std::min(e.year_lo, year);
      e.year_hi = std::max(e.year_hi, year);
      e.value_lo = std::min<double>(e.value_lo, c.values[i]);
      e.value_hi = std::max<double>(e.value_hi, c.values[i]);
      if (!c.smooth.empty()) {
        e.value_lo = std::min<double>(e.value_lo, c.smooth[i]);
        e.value_hi = std::max<double>(e.value_hi, c.smooth[i]);
      }
      if (!c.depths.empty()) {
        e.depth_lo = std::min(e.depth_lo, c.depths[i]);
        e.depth_hi = std::max(e.depth_hi, c.depths[i]);
      }
    }
  }
  return e;
}

// The scales of the chart and the steps of their ticks.
struct Axes {
  Scale x;
  double year_step;
  Scale y;
  double value_step;
  Scale depth{0, 1, chart.bottom, chart.top};
  double depth_step = 0;  // 0: no depth axis
};

Axes axes_for(double year_lo, double year_hi, double value_lo, double value_hi, bool index, bool depth_axis,
              std::int32_t depth_hi) {
  // Years: a little room at both ends, so that no line runs along the frame.
  if (year_lo == year_hi) {
    year_lo -= 1;
    year_hi += 1;
  }
  const double year_pad = (year_hi - year_lo) * 0.02;
  const Scale x{year_lo - year_pad, year_hi + year_pad, chart.left, chart.right};
  const double year_step = std::max(1.0, nice_step(year_hi - year_lo, 8));

  // Values: whole steps around the values drawn, 1.0 among them for index
  // series.
  if (index) {
    value_lo = std::min(value_lo, 1.0);
    value_hi = std::max(value_hi, 1.0);
  }
  if (value_hi - value_lo < 1e-6) {
    value_lo -= 0.5;
    value_hi += 0.5;
  }
  const double value_step = nice_step(value_hi - value_lo, 6);
  const Scale y{std::floor(value_lo / value_step + 1e-9) * value_step,
                std::ceil(value_hi / value_step - 1e-9) * value_step, chart.bottom, chart.top};

  Axes axes{x, year_step, y, value_step};
  // Sample depths: from 0, on the right.
  if (depth_axis) {
    axes.depth_step = nice_step(std::max(1, depth_hi), 4);
    axes.depth.hi = std::max(1.0, std::ceil(depth_hi / axes.depth_step - 1e-9) * axes.depth_step);
  }
  return axes;
}

// Grid, ticks and labels, the reference line at 1.0 of index series, the
// depth axis where there is one, and the frame.
void draw_axes(std::string& svg, const Axes& a, bool index) {
  const Scale& x = a.x;
  const Scale& y = a.y;
  svg += "<g class=\"axes\" stroke-width=\"1\">\n";
  for (const double v : ticks(y.lo, y.hi, a.value_step)) {
    line(svg, chart.left, y(v), chart.right, y(v), "stroke=\"#e4e4e4\"");
    line(svg, chart.left - 5, y(v), chart.left, y(v), "stroke=\"#333333\"");
    text(svg, "y-tick", chart.left - 8, y(v), "end", fixed_text(v, decimals_of(a.value_step)),
         "dominant-baseline=\"middle\"");
  }
  for (const double year : ticks(x.lo, x.hi, a.year_step)) {
    line(svg, x(year), chart.bottom, x(year), chart.bottom + 5, "stroke=\"#333333\"");
    text(svg, "x-tick", x(year), chart.bottom + 18, "middle", fixed_text(year, 0));
  }
  text(svg, "x-label", (chart.left + chart.right) / 2, chart.bottom + 42, "middle", "year");
  text(svg, "y-label", 20, (chart.top + chart.bottom) / 2, "middle", index ? "index" : "value",
       "transform=\"rotate(-90 20 " + px((chart.top + chart.bottom) / 2) + ")\"");
  if (index) {
    line(svg, chart.left, y(1.0), chart.right, y(1.0),
         "class=\"reference\" stroke=\"#555555\" stroke-dasharray=\"6 4\"");
  }
  if (a.depth_step > 0) {
    const Scale& depth = a.depth;
    line(svg, chart.right, chart.top, chart.right, chart.bottom, "stroke=\"#333333\"");
    for (const double d : ticks(0, depth.hi, a.depth_step)) {
      line(svg, chart.right, depth(d), chart.right + 5, depth(d), "stroke=\"#333333\"");
      text(svg, "depth-tick", chart.right + 8, depth(d), "start", fixed_text(d, 0), "dominant-baseline=\"middle\"");
    }
    text(svg, "depth-label", chart.right + 44, (chart.top + chart.bottom) / 2, "middle", "sample depth",
         "transform=\"rotate(90 " + px(chart.right + 44) + ' ' + px((chart.top + chart.bottom) / 2) + ")\"");
  }
  frame(svg, chart);
  svg += "</g>\n";
}

// The series, the legend beside them; each index series' sample depths
// too where there is a depth axis, and its spline where there is one.
void draw_curves(std::string& svg, const std::vector<PlotCurve>& curves, const Scale& x, const Scale& y,
                 const Scale* depth) {
  const double legend_gap =
      std::min(legend_step, chart.height() / std::max<double>(1, static_cast<double>(curves.size())));
  std::size_t k = 0;
  for (const PlotCurve& c : curves) {
    if (!c.present) continue;
    const std::string colour(palette[k % palette.size()]);
    const std::string id = xml_text(c.id);
    if (depth != nullptr && !c.depths.empty()) {
      svg += "<path class=\"depth\" d=\"" + depth_path(c.values, c.depths, c.first, x, *depth) +
             "\" fill=\"none\" stroke=\"" + colour +
             "\" stroke-width=\"1\" stroke-opacity=\"0.5\" shape-rendering=\"crispEdges\"/>\n";
    }
    // Under a spline, the values are a light thin line.
    const bool smoothed = !c.smooth.empty();
    svg += "<path class=\"series\" data-id=\"" + id + "\" d=\"" + value_path(c.values, c.first, x, y) +
           "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" + (smoothed ? "1" : "1.5") +
           "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"" + (smoothed ? " stroke-opacity=\"0.35\"" : "") +
           "/>\n";
    if (smoothed) {
      svg += "<path class=\"smooth\" data-id=\"" + id + "\" d=\"" + value_path(c.smooth, c.first, x, y) +
             "\" fill=\"none\" stroke=\"" + colour +
             "\" stroke-width=\"2.5\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
    }
    const double ly = chart.top + 6 + legend_gap * static_cast<double>(k);
    line(svg, legend_left, ly, legend_left + 22, ly, "class=\"swatch\" stroke=\"" + colour + "\" stroke-width=\"3\"");
    text(svg, "legend", legend_left + 28, ly, "start", id, "dominant-baseline=\"middle\"");
    ++k;
  }
}

}  // namespace

std::string line_chart(const std::vector<PlotCurve>& curves, bool index, const std::string& title,
                       std::int32_t smooth_years) {
  const Extent e = extent_of(curves);
  const bool any = e.year_lo <= e.year_hi;
  const bool depth_axis = any && e.depth_lo < e.depth_hi;

  std::string svg;
  const std::string subtitle =
      smooth_years == 0 ? std::string()
                        : "each series under its cubic smoothing spline of " + std::to_string(smooth_years) +
                              " years (50 % response)";
  document_head(svg, title, (chart.left + chart.right) / 2, subtitle);
  if (!any) {
    empty_chart(svg, chart);
  } else {
    const Axes axes = axes_for(e.year_lo, e.year_hi, e.value_lo, e.value_hi, index, depth_axis, e.depth_hi);
    draw_axes(svg, axes, index);
    draw_curves(svg, curves, axes.x, axes.y, depth_axis ? &axes.depth : nullptr);
  }
  document_end(svg);
  return svg;
}

}  // namespace crnlist
