#pragma once
// The XY coordinate file: its question, the order check of its first
// readable records, the order question, and the grid points into LAT and LON.

#include "driver/answers.hpp"
#include "driver/working_set.hpp"
#include "textio/io.hpp"

namespace driver {

// Series ids and grid numbers have room for this many grid points.
inline constexpr std::int32_t max_grid_points = 99999;

void read_coordinates(textio::Io& io, WorkingSet& ws, Answers& answers);

}  // namespace driver
