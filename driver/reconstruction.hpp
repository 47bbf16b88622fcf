#pragma once
// The reconstruction file: its question, the title line into TITLE, and every
// year record (the year, then one value per grid point) into RECON.

#include "driver/answers.hpp"
#include "driver/working_set.hpp"
#include "textio/io.hpp"

namespace driver {

void read_reconstruction(textio::Io& io, WorkingSet& ws, Answers& answers);

}  // namespace driver
