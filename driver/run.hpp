#pragma once
// The main program of the conversion: one linear run from the introduction
// to the stop, its answers typed at the console (the dialogue) or given on
// the command line (batch mode).

#include <iosfwd>

#include "driver/batch.hpp"
#include "textio/io.hpp"

namespace driver {

// Runs the whole conversion as a dialogue with the console bound to the
// given streams, and returns the run's exit status: 0 after a stop, 1 after
// an input file whose data cannot be converted, 255 after the failure
// report.
int run_fauxcrn(std::istream& in, std::ostream& out, std::ostream& err,
                textio::IoSettings settings = textio::IoSettings::from_environment());

// Runs the whole conversion in batch mode: the same steps, the same files
// and the same exit statuses, also 1 for an input file that cannot be opened
// or an output directory that does not exist. `out` shows the dialogue's
// messages without its questions (nothing when quiet); `err` takes the
// messages that end the run and the failure report. Nothing waits for the
// user.
int run_fauxcrn(const BatchOptions& options, std::ostream& out, std::ostream& err,
                textio::IoSettings settings = textio::IoSettings::from_environment());

}  // namespace driver
