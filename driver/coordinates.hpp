#pragma once
// The XY coordinate file: its question, the order check of its first
// readable records, the order question, and the grid points.

#include <cstdint>
#include <vector>

#include "driver/answers.hpp"
#include "driver/data_checks.hpp"
#include "textio/io.hpp"

namespace driver {

// Series ids and grid numbers have room for this many grid points.
inline constexpr std::int32_t max_grid_points = 99999;

// The grid points of the coordinate file, in its order.
struct GridPoints {
  std::vector<float> LAT, LON;
  std::int32_t NGRID = 0;
};

// Asks for the coordinate file and the order of its numbers and reads its
// grid points; `checks` hears of what is unusual in the file.
GridPoints read_coordinates(textio::Io& io, Answers& answers, DataChecks& checks);

}  // namespace driver
