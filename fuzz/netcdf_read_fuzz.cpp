// The reading of a gridded reconstruction from a NetCDF file: the input is
// the file's bytes, read from memory, with the variable found as a run
// without --variable finds it. Only classic files (CDF-1, CDF-2, CDF-5) are
// read: the header, the axes, the years, the values and the check against a
// file cut short are this program's own. A NetCDF-4 file is read by the
// HDF5 library, whose handling of damaged files is not fuzzed here.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "driver/netcdf_grid.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || std::memcmp(data, "CDF", 3) != 0) return 0;
  driver::GridPoints grid;
  driver::Reconstruction recon;
  driver::NetcdfSummary summary;
  const driver::NetcdfSource source{"fuzz.nc", {reinterpret_cast<const char*>(data), size}};
  try {
    const driver::NetcdfRead read = driver::read_netcdf_grid(source, {}, grid, recon, summary);
    if (read.status == driver::NetcdfRead::Status::done) {
      // What was read hangs together: a coordinate per grid point, a row per year.
      if (grid.LAT.size() != static_cast<std::size_t>(grid.NGRID) || grid.LON.size() != grid.LAT.size() ||
          recon.RECON.rows() != static_cast<std::size_t>(recon.NYEARS) ||
          recon.RECON.ngrid() != static_cast<std::size_t>(grid.NGRID))
        __builtin_trap();
    }
  } catch (const std::bad_alloc&) {
    // A header that asks for more memory than there is ends a run with the
    // report of memory running out.
  }
  return 0;
}
