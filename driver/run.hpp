#pragma once
// The main program of the conversion: one linear dialogue from the
// introduction to the stop.

#include <iosfwd>

#include "textio/io.hpp"

namespace driver {

// Runs the whole conversion with the console bound to the given streams, and
// returns the run's exit status: 0 after a stop, 1 after a reconstruction
// file with a year record that cannot be read, 255 after the failure report.
int run_fauxcrn(std::istream& in, std::ostream& out, std::ostream& err,
                textio::IoSettings settings = textio::IoSettings::from_environment());

}  // namespace driver
