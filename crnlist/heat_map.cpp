/*
 * Builds the SVG text by appending to one string in drawing order, so later parts lie over earlier
 * ones: the cells first, then the year axis, row labels and colour bar, then the frame. heat_map
 * takes one snapshot of the grid and hands it to the helpers, which place their parts by two fixed
 * boxes. The image and the colour bar share one ColourScale, so that a cell's colour can be read
 * off the bar.
 */
#include "crnlist/heat_map.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "crnlist/axis_scale.hpp"
#include "crnlist/base64.hpp"
#include "crnlist/colour_scale.hpp"
#include "crnlist/number_text.hpp"
#include "crnlist/png_image.hpp"
#include "crnlist/svg_parts.hpp"

namespace crnlist {

namespace {

// The frame of the cells, a pixel per cell at most; the ids stand to its
// left, the colour bar to its right.
constexpr Box cells_box{80, 50, 80 + heat_map_columns, 50 + heat_map_rows};
constexpr Box bar_box{cells_box.right + 36, cells_box.top, cells_box.right + 52, cells_box.bottom};
constexpr double label_room = 11;  // pixels between two row labels

// The cells as an image: each a pixel of its step's colour, or transparent.
std::string cells_image(const HeatCells& h, const ColourScale& scale) {
  // Entry 0 is for cells without a value, so the scale's colours start at 1; together they must
  // not exceed 256 entries, or the byte index would wrap.
  std::vector<Rgb> palette = {{255, 255, 255}};
  palette.insert(palette.end(), scale.colours.begin(), scale.colours.end());
  std::vector<std::uint8_t> indices(h.means.size(), 0);
  for (std::size_t i = 0; i < h.means.size(); ++i)
    if (!std::isnan(h.means[i])) indices[i] = static_cast<std::uint8_t>(1 + scale.step_of(h.means[i]));
  std::string svg = "<image class=\"cells\" x=\"" + px(cells_box.left) + "\" y=\"" + px(cells_box.top) +
                    "\" width=\"" + px(cells_box.width()) + "\" height=\"" + px(cells_box.height()) +
                    "\" preserveAspectRatio=\"none\" image-rendering=\"optimizeSpeed\""
                    " style=\"image-rendering:pixelated\" href=\"data:image/png;base64,";
  svg += base64(indexed_png(h.columns, h.rows, palette, indices));
  svg += "\"/>\n";
  return svg;
}

// The years under the cells: a year is centred in its column.
Scale year_scale(const HeatCells& h) {
  // Starting half a year early makes a single-year column for 1900 run from 1899.5 to 1900.5; at 4
  // years a column it runs to 1903.5, with its centre at 1901.5.
  const double first = static_cast<double>(h.first_year) - 0.5;
  const double end = first + static_cast<double>(h.years_per_column) * static_cast<double>(h.columns);
  return {first, end, cells_box.left, cells_box.right};
}

void year_axis(std::string& svg, const Scale& x) {
  // A step under one year would give several ticks that print as the same whole year.
  const double step = std::max(1.0, nice_step(x.hi - x.lo, 8));
  for (const double year : ticks(x.lo, x.hi, step)) {
    line(svg, x(year), cells_box.bottom, x(year), cells_box.bottom + 5, "stroke=\"#333333\"");
    text(svg, "x-tick", x(year), cells_box.bottom + 18, "middle", fixed_text(year, 0));
  }
  text(svg, "x-label", (cells_box.left + cells_box.right) / 2, cells_box.bottom + 42, "middle", "year");
}

// The ids of the rows, as many as fit a line of text apart.
void row_labels(std::string& svg, const HeatGrid& grid, const HeatCells& h) {
  // With 1000 series this is 0.43 pixels, so the loop below goes through 1, 5 and 10 and stops at
  // 50, whose 21.5 pixels clear label_room. The series cannot be 0 here, as heat_map has returned
  // for a grid without values.
  const double per_series = cells_box.height() / static_cast<double>(h.series);
  std::size_t stride = 1;
  while (static_cast<double>(stride) * per_series < label_room) stride = next_label_stride(stride);
  // The grid may have kept fewer ids than would fit. Both strides come from the same sequence, so
  // the larger is a multiple of the smaller and picks only rows that the grid keeps.
  stride = std::max(stride, grid.name_stride());
  const double row_height = cells_box.height() / static_cast<double>(h.rows);
  for (const auto& [row, id] : grid.names()) {
    if (row % stride != 0 || row >= h.series) continue;
    // Whole division finds the row of cells and the half its middle: at 4 series a row and 250
    // rows, series 50 falls in row 12, 21.5 pixels below the top.
    const double y = cells_box.top + (static_cast<double>(row / h.series_per_row) + 0.5) * row_height;
    line(svg, cells_box.left - 4, y, cells_box.left, y, "stroke=\"#333333\"");
    text(svg, "row-label", cells_box.left - 6, y, "end", xml_text(id),
         "font-size=\"10\" dominant-baseline=\"middle\"");
  }
}

// The colour bar: a band per step, the values at round steps beside it.
void colour_bar(std::string& svg, const ColourScale& scale, bool index) {
  // Pixels grow downwards, so lo maps to the bottom of the bar, and the upper edge of band k,
  // edge(k + 1), has the smaller y.
  const Scale y{scale.lo, scale.hi, bar_box.bottom, bar_box.top};
  svg += "<g class=\"colour-bar\" shape-rendering=\"crispEdges\">\n";
  for (int k = 0; k < colour_steps; ++k) {
    const double top = y(scale.edge(k + 1));
    svg += "<rect class=\"bar-step\" x=\"" + px(bar_box.left) + "\" y=\"" + px(top) + "\" width=\"" +
           px(bar_box.width()) + "\" height=\"" + px(y(scale.edge(k)) - top) + "\" fill=\"" +
           hex_colour(scale.colours[static_cast<std::size_t>(k)]) + "\"/>\n";
  }
  svg += "</g>\n";
  const double step = nice_step(scale.hi - scale.lo, 5);
  for (const double v : ticks(scale.lo, scale.hi, step)) {
    line(svg, bar_box.right, y(v), bar_box.right + 4, y(v), "stroke=\"#333333\"");
    text(svg, "bar-tick", bar_box.right + 7, y(v), "start", fixed_text(v, decimals_of(step)),
         "dominant-baseline=\"middle\"");
  }
  text(svg, "bar-label", (bar_box.left + bar_box.right) / 2, bar_box.top - 8, "middle", index ? "index" : "value");
  svg += "<rect x=\"" + px(bar_box.left) + "\" y=\"" + px(bar_box.top) + "\" width=\"" + px(bar_box.width()) +
         "\" height=\"" + px(bar_box.height()) + "\" fill=\"none\" stroke=\"#333333\"/>\n";
}

// What a cell stands for, when more than a series and a year.
std::string merge_note(const HeatCells& h) {
  const std::string rows = std::to_string(h.series_per_row) + " series";
  const std::string columns = std::to_string(h.years_per_column) + " years";
  if (h.series_per_row > 1 && h.years_per_column > 1) return "each cell the mean of " + rows + " over " + columns;
  if (h.series_per_row > 1) return "each row the mean of " + rows;
  if (h.years_per_column > 1) return "each column the mean of " + columns;
  return {};
}

}  // namespace

std::string heat_map(const HeatGrid& grid, bool index, const std::string& title, std::int32_t smooth_years) {
  const HeatCells h = grid.cells();
  std::string svg;
  const std::string subtitle =
      smooth_years == 0 ? std::string()
                        : "each series smoothed by its cubic smoothing spline of " + std::to_string(smooth_years) +
                              " years (50 % response)";
  document_head(svg, title, (cells_box.left + cells_box.right) / 2, subtitle);
  // No finite value was added. There are no years to scale, and the series may be 0, by which
  // row_labels divides, so the chart ends here.
  if (h.columns == 0) {
    empty_chart(svg, cells_box);
    document_end(svg);
    return svg;
  }
  // The scale is chosen from the means, which are what the cells show, not from the single values
  // behind them.
  const ColourScale scale = index ? index_scale(h.means) : measurement_scale(h.means);
  svg += cells_image(h, scale);
  year_axis(svg, year_scale(h));
  row_labels(svg, grid, h);
  colour_bar(svg, scale, index);
  frame(svg, cells_box);
  if (const std::string note = merge_note(h); !note.empty())
    text(svg, "note", cells_box.right, cells_box.bottom + 42, "end", note, "font-size=\"11\" fill=\"#555555\"");
  document_end(svg);
  return svg;
}

}  // namespace crnlist
