#pragma once
// The region id, the two output files, and the output of one grid point:
// its header line written to both files, and its index records appended to
// the chronology file by TRRW.

#include <cstdint>
#include <span>

#include "driver/answers.hpp"
#include "driver/channels.hpp"
#include "driver/data_checks.hpp"
#include "driver/text_field.hpp"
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

// The header lines' file name field: each control character of the name
// (a line end, a TAB, an escape, anything below 32, and 127), which would
// break a header line or move its columns, is shown as "?", and told on the
// error stream. The file itself was opened by its true name.
void show_control_characters(textio::Io& io, std::span<char> FNAME);

// Takes the region id, opens both output files, and returns the id;
// `checks` learns the files' names.
TextField<2> open_outputs(textio::Io& io, Answers& answers, DataChecks& checks);

// What a grid point's header line shows.
struct HeaderFields {
  TextField<2> REGION;
  std::int32_t IGRID;              // the grid point, from 1: its series id and grid number
  std::int32_t SFIRSTYR, SLASTYR;  // the years of its series
  float LAT, LON;
  std::span<const char> FNAME;     // the reconstruction file's name
};

// Writes a grid point's header line to both files, then its series, the
// first NVALS values of SERIES with their sample depths in DEPTH, as index
// records to the chronology file.
void write_grid_point(textio::Io& io, const HeaderFields& fields, std::int32_t NVALS, std::span<float> SERIES,
                      std::span<std::int32_t> DEPTH);

}  // namespace driver
