#include "crnlist/plot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "crnlist/number_text.hpp"
#include "crnlist/printable.hpp"
#include "textio/trim_blanks.hpp"

namespace crnlist {

namespace {

// The frame of the chart, in pixels; the legend stands to its right, beyond
// the depth axis.
constexpr double frame_left = 72;
constexpr double frame_top = 50;
constexpr double frame_right = 760;
constexpr double frame_bottom = 480;
constexpr double legend_left = 826;
constexpr double legend_step = 20;

// Colours that stay apart from each other on a white ground; series beyond
// the tenth take them again with a dashed line.
constexpr std::array<std::string_view, 10> palette = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                                      "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about
// `parts` parts.
double nice_step(double span, int parts) {
  const double raw = span / parts;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / magnitude;
  return (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * magnitude;
}

// Decimals that tell the ticks of a step apart: 0.2 -> 1, 0.05 -> 2, 5 -> 0.
int decimals_of(double step) { return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9))); }

// From data to pixels: `lo` lands on `from`, `hi` on `to`.
struct Scale {
  double lo;
  double hi;
  double from;
  double to;
  double operator()(double v) const { return from + (v - lo) / (hi - lo) * (to - from); }
};

// The multiples of `step` from `lo` to `hi`.
std::vector<double> ticks(double lo, double hi, double step) {
  std::vector<double> t;
  for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + step * 1e-9; ++k) t.push_back(k * step);
  return t;
}

// A pixel coordinate to a tenth of a pixel.
std::string px(double v) { return fixed_text(v, 1); }

std::string xml_text(std::string_view text) {
  std::string out;
  for (const char c : printable_text(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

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

void text(std::string& svg, std::string_view cls, double x, double y, std::string_view anchor,
          std::string_view content, std::string_view extra = {}) {
  svg += "<text class=\"";
  svg += cls;
  svg += "\" x=\"" + px(x) + "\" y=\"" + px(y) + "\" text-anchor=\"";
  svg += anchor;
  svg += '"';
  if (!extra.empty()) {
    svg += ' ';
    svg += extra;
  }
  svg += '>';
  svg += content;
  svg += "</text>\n";
}

void line(std::string& svg, double x1, double y1, double x2, double y2, std::string_view style) {
  svg += "<line x1=\"" + px(x1) + "\" y1=\"" + px(y1) + "\" x2=\"" + px(x2) + "\" y2=\"" + px(y2) + "\" ";
  svg += style;
  svg += "/>\n";
}

// The ranges of the years and values drawn, and of the depths.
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
      if (!c.depths.empty()) {
        e.depth_lo = std::min(e.depth_lo, c.depths[i]);
        e.depth_hi = std::max(e.depth_hi, c.depths[i]);
      }
    }
  }
  return e;
}

// The head of the document: its size, the title and a white ground.
void document_head(std::string& svg, const std::string& name) {
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(plot_width) + "\" height=\"" +
         std::to_string(plot_height) + "\" viewBox=\"0 0 " + std::to_string(plot_width) + ' ' +
         std::to_string(plot_height) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg += "<title>" + name + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  text(svg, "title", (frame_left + frame_right) / 2, 30, "middle", name, "font-size=\"16\" font-weight=\"bold\"");
}

void frame(std::string& svg) {
  svg += "<rect x=\"" + px(frame_left) + "\" y=\"" + px(frame_top) + "\" width=\"" + px(frame_right - frame_left) +
         "\" height=\"" + px(frame_bottom - frame_top) + "\" fill=\"none\" stroke=\"#333333\"/>\n";
}

// A chart without a single value: the empty frame with a note.
void empty_chart(std::string& svg) {
  frame(svg);
  text(svg, "note", (frame_left + frame_right) / 2, (frame_top + frame_bottom) / 2, "middle", "no values to show");
}

// The scales of the chart and the steps of their ticks.
struct Axes {
  Scale x;
  double year_step;
  Scale y;
  double value_step;
  Scale depth{0, 1, frame_bottom, frame_top};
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
  const Scale x{year_lo - year_pad, year_hi + year_pad, frame_left, frame_right};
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
                std::ceil(value_hi / value_step - 1e-9) * value_step, frame_bottom, frame_top};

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
    line(svg, frame_left, y(v), frame_right, y(v), "stroke=\"#e4e4e4\"");
    line(svg, frame_left - 5, y(v), frame_left, y(v), "stroke=\"#333333\"");
    text(svg, "y-tick", frame_left - 8, y(v), "end", fixed_text(v, decimals_of(a.value_step)),
         "dominant-baseline=\"middle\"");
  }
  for (const double year : ticks(x.lo, x.hi, a.year_step)) {
    line(svg, x(year), frame_bottom, x(year), frame_bottom + 5, "stroke=\"#333333\"");
    text(svg, "x-tick", x(year), frame_bottom + 18, "middle", fixed_text(year, 0));
  }
  text(svg, "x-label", (frame_left + frame_right) / 2, frame_bottom + 42, "middle", "year");
  text(svg, "y-label", 20, (frame_top + frame_bottom) / 2, "middle", index ? "index" : "value",
       "transform=\"rotate(-90 20 " + px((frame_top + frame_bottom) / 2) + ")\"");
  if (index) {
    line(svg, frame_left, y(1.0), frame_right, y(1.0),
         "class=\"reference\" stroke=\"#555555\" stroke-dasharray=\"6 4\"");
  }
  if (a.depth_step > 0) {
    const Scale& depth = a.depth;
    line(svg, frame_right, frame_top, frame_right, frame_bottom, "stroke=\"#333333\"");
    for (const double d : ticks(0, depth.hi, a.depth_step)) {
      line(svg, frame_right, depth(d), frame_right + 5, depth(d), "stroke=\"#333333\"");
      text(svg, "depth-tick", frame_right + 8, depth(d), "start", fixed_text(d, 0), "dominant-baseline=\"middle\"");
    }
    text(svg, "depth-label", frame_right + 44, (frame_top + frame_bottom) / 2, "middle", "sample depth",
         "transform=\"rotate(90 " + px(frame_right + 44) + ' ' + px((frame_top + frame_bottom) / 2) + ")\"");
  }
  frame(svg);
  svg += "</g>\n";
}

// The series, the legend beside them; each index series' sample depths
// too where there is a depth axis.
void draw_curves(std::string& svg, const std::vector<PlotCurve>& curves, const Scale& x, const Scale& y,
                 const Scale* depth) {
  const double legend_gap =
      std::min(legend_step, (frame_bottom - frame_top) / std::max<double>(1, static_cast<double>(curves.size())));
  std::size_t k = 0;
  for (const PlotCurve& c : curves) {
    if (!c.present) continue;
    const std::string colour(palette[k % palette.size()]);
    const std::string dash = k >= palette.size() ? " stroke-dasharray=\"8 3\"" : "";
    const std::string id = xml_text(c.id);
    if (depth != nullptr && !c.depths.empty()) {
      svg += "<path class=\"depth\" d=\"" + depth_path(c.values, c.depths, c.first, x, *depth) +
             "\" fill=\"none\" stroke=\"" + colour +
             "\" stroke-width=\"1\" stroke-opacity=\"0.5\" shape-rendering=\"crispEdges\"/>\n";
    }
    svg += "<path class=\"series\" data-id=\"" + id + "\" d=\"" + value_path(c.values, c.first, x, y) +
           "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\" stroke-linejoin=\"round\"" +
           " stroke-linecap=\"round\"" + dash + "/>\n";
    const double ly = frame_top + 6 + legend_gap * static_cast<double>(k);
    line(svg, legend_left, ly, legend_left + 22, ly, "stroke=\"" + colour + "\" stroke-width=\"3\"" + dash);
    text(svg, "legend", legend_left + 28, ly, "start", id, "dominant-baseline=\"middle\"");
    ++k;
  }
}

}  // namespace

Plot::Plot(std::vector<std::string> ids, ReadMode mode) : ids_(std::move(ids)), mode_(mode) {
  if (!ids_.empty()) curves_.resize(ids_.size());
}

void Plot::add(const ListedSeries& s) {
  PlotCurve* curve = nullptr;
  const std::string_view id = textio::trim_blanks(s.id);
  if (ids_.empty()) {
    if (curves_.size() >= default_plot_series) return;
    curve = &curves_.emplace_back();
  } else {
    const auto it = std::find(ids_.begin(), ids_.end(), id);
    if (it == ids_.end()) return;
    curve = &curves_[static_cast<std::size_t>(it - ids_.begin())];
    if (curve->present) return;  // the first series of an id is drawn
  }
  curve->present = true;
  curve->id = id;
  curve->first = s.first;
  curve->values.assign(s.values.begin(), s.values.end());
  curve->depths.assign(s.depths.begin(), s.depths.end());
}

std::vector<std::string> Plot::missing_ids() const {
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < ids_.size(); ++i)
    if (!curves_[i].present) missing.push_back(ids_[i]);
  return missing;
}

std::string Plot::svg(std::string_view title) const {
  const Extent e = extent_of(curves_);
  const bool any = e.year_lo <= e.year_hi;
  const bool index = mode_ == ReadMode::index;
  const bool depth_axis = any && e.depth_lo < e.depth_hi;

  std::string svg;
  document_head(svg, xml_text(title));
  if (!any) {
    empty_chart(svg);
  } else {
    const Axes axes = axes_for(e.year_lo, e.year_hi, e.value_lo, e.value_hi, index, depth_axis, e.depth_hi);
    draw_axes(svg, axes, index);
    draw_curves(svg, curves_, axes.x, axes.y, depth_axis ? &axes.depth : nullptr);
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace crnlist
