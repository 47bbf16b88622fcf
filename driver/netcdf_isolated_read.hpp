#pragma once
// The reading of a NetCDF file by a library that cannot be trusted with it:
// the HDF5 library under the NetCDF one crashes on some damaged NetCDF-4
// files and loops forever on others. The reading is therefore done in a
// child process, which hands back what it read (the outcome, the summary,
// the grid points and the store's rows) through a pipe. A child that
// crashes, outruns its deadline or ends before it has handed back all of it
// makes the file a bad file, with a message that says which; the run goes
// on as with any bad file.
//
// The parent builds its store row by row as the rows arrive, so it never
// holds a second copy of it.

#include <chrono>
#include <functional>

#include "driver/coordinates.hpp"
#include "driver/netcdf_grid.hpp"
#include "driver/reconstruction.hpp"

namespace driver {

using NetcdfReading = std::function<NetcdfRead(GridPoints&, Reconstruction&, NetcdfSummary&)>;

// Runs `reading` in a child process and takes its result into `grid`,
// `recon` and `summary`, as if it had run here. The child is killed once
// `deadline` has passed. Throws std::bad_alloc when memory runs out, here or
// in the child.
NetcdfRead read_isolated(const NetcdfReading& reading, std::chrono::milliseconds deadline, GridPoints& grid,
                         Reconstruction& recon, NetcdfSummary& summary);

}  // namespace driver
