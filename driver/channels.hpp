#pragma once
// The file channels of a conversion run: one input file at a time, and the
// two output files, open together while the grid points are written.

namespace driver {

inline constexpr int input_unit = 9;
inline constexpr int header_unit = 9;
inline constexpr int chronology_unit = 10;

}  // namespace driver
