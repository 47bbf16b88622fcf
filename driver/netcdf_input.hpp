#pragma once
// The NetCDF file of a batch run: in place of the coordinate file and the
// reconstruction file, one step reads both the grid points and the years
// from it and shows what it found.

#include "driver/answers.hpp"
#include "driver/coordinates.hpp"
#include "driver/data_checks.hpp"
#include "driver/reconstruction.hpp"
#include "textio/io.hpp"

namespace driver {

// Reads the file into `grid` and `recon`. A file that cannot be read ends
// the run with a message that names it and exit status 1; with no variable
// named and several that could be read, the message lists them, and the exit
// status is that of a usage error.
void read_netcdf_input(textio::Io& io, const NetcdfChoice& choice, DataChecks& checks, GridPoints& grid,
                       Reconstruction& recon);

}  // namespace driver
