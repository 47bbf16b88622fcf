#pragma once
// The reconstruction file: its question, the title line into TITLE, and every
// year record (the year, then one value per grid point) into RECON.

#include "driver/working_set.hpp"
#include "textio/io.hpp"

namespace driver {

// Exit status of a run that stops at a year record it cannot read.
inline constexpr int exit_bad_reconstruction = 1;

void read_reconstruction(textio::Io& io, WorkingSet& ws);

}  // namespace driver
