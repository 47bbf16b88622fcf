#pragma once
// The heat map of many series: a row per series, in the order drawn, a
// column per year, each cell coloured by its value on a scale of
// colour_steps steps (see colour_scale.hpp), with a colour bar of the
// scale's values at the right. Years without a value are left white. The
// ids label the rows: every row while the rows are at least a line of text
// apart, else every 5th, 10th, 50th, 100th, ... row, the first row always.
//
// The cells are one embedded PNG image of the grid (see heat_grid.hpp and
// png_image.hpp), a pixel per cell, stretched over the frame without
// blurring; at most one cell per pixel of the frame, so the file stays
// below about 220 KB however many series and years there are. Where rows or
// columns hold more than one series or year (a grid merged to fit), a note
// under the chart says how many.

#include <cstddef>
#include <cstdint>
#include <string>

#include "crnlist/heat_grid.hpp"

namespace crnlist {

// The most rows and columns of cells: the frame's size in pixels.
inline constexpr std::size_t heat_map_rows = 430;
inline constexpr std::size_t heat_map_columns = 730;

// The SVG document of the heat map of `grid`, titled with `title` (XML
// text); `smooth_years`: the wavelength of the spline that the values were
// smoothed with, 0 for none.
std::string heat_map(const HeatGrid& grid, bool index, const std::string& title, std::int32_t smooth_years);

}  // namespace crnlist
