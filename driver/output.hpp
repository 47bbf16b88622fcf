#pragma once
// The region id, the two output files, and the grid-point loop: every grid
// point's series scaled, its header line written to both files, and its index
// records appended to the chronology file by TRRW.

#include <cstdint>
#include <span>

#include "driver/answers.hpp"
#include "driver/channels.hpp"
#include "driver/working_set.hpp"
#include "textio/io.hpp"

namespace driver {

struct DegreesMinutes {
  std::int32_t degrees;
  std::int32_t minutes;
};
// Splits a coordinate into whole degrees and whole minutes, both cut toward
// zero; the minutes are never negative, so -0.5 gives 0 degrees 30 minutes.
// A coordinate beyond the 32-bit range or not a number gives fields of
// asterisks.
DegreesMinutes split_degrees(float coordinate);

// Takes the region id and opens both output files.
void open_outputs(textio::Io& io, WorkingSet& ws, Answers& answers);

// Sizes the series buffers of the conversion to the reconstruction, before
// any output file is made: a reconstruction too large for memory then ends
// the run before it has written anything.
void prepare_conversion(WorkingSet& ws);

// Converts and writes every grid point.
void write_grid_points(textio::Io& io, WorkingSet& ws);

}  // namespace driver
