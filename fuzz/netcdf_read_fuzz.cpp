// The reading of a gridded reconstruction from a NetCDF file: the input is
// the file's bytes, read from memory, with the variable found as a run
// without --variable finds it. Classic files (CDF-1, CDF-2, CDF-5) are read
// by this program's own code: the header, the axes, the years, the values
// and the check against a file cut short. NetCDF-4 files (an HDF5 file's
// signature) are read by the HDF5 library in a child process: a crash or a
// hang of the library there must come back as a bad file, never as a crash
// or a hang of the reading. The child's deadline is short, so that an input
// on which the library loops costs a second.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "driver/netcdf_grid.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr char hdf5_signature[] = "\x89HDF\r\n\x1a\n";
  const bool classic = size >= 4 && std::memcmp(data, "CDF", 3) == 0;
  const bool hdf5 = size >= 8 && std::memcmp(data, hdf5_signature, 8) == 0;
  if (!classic && !hdf5) return 0;
  driver::GridPoints grid;
  driver::Reconstruction recon;
  driver::NetcdfSummary summary;
  const driver::NetcdfSource source{
      "fuzz.nc", {reinterpret_cast<const char*>(data), size}, true, std::chrono::seconds(1)};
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
