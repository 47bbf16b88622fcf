// The NetCDF reader of a build without the NetCDF library: it reads nothing
// and says so.

#include "driver/netcdf_grid.hpp"

namespace driver {

bool netcdf_supported() { return false; }

NetcdfRead read_netcdf_grid(const NetcdfSource&, std::string_view, GridPoints&, Reconstruction&, NetcdfSummary&) {
  return {NetcdfRead::Status::bad_file, "cannot be read: this fauxcrn was built without NetCDF support"};
}

}  // namespace driver
