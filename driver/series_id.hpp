#pragma once
// The names a grid point goes by in the output files: its series id, which
// every index record and the warnings about its series carry, and the grid
// number of its header line.

#include <array>
#include <cstdint>

namespace driver {

// "GP" and the grid point's number in four digits ("GP0012"); from 10000 on,
// "G" and five digits ("G12345"). For grid points 1 to 99999 (max_grid_points).
std::array<char, 6> series_id(std::int32_t grid_point);

// The grid point's number in six digits ("000012").
std::array<char, 6> grid_number(std::int32_t grid_point);

}  // namespace driver
