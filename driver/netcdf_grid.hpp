#pragma once
// Gridded reconstructions as the drought atlases publish them: a NetCDF file
// with a variable (pdsi, scpdsi, ...) over a time axis and two horizontal
// axes, one value per year and cell, and a fill value for the cells without
// data (the ocean).
//
// The axes are found by the CF conventions: the time axis by its coordinate
// variable's axis ("T"), standard_name ("time") or units (years, or "UNIT
// since DATE"); latitude and longitude by standard_name ("latitude",
// "longitude"), units (degrees_north, degrees_east) or axis ("Y", "X"), and
// by the names time/year, lat/latitude, lon/longitude where the attributes
// say nothing. The horizontal axes carry one-dimensional latitude and
// longitude (a regular grid), or the variable's cells have two-dimensional
// lat(y,x) and lon(y,x) (a curvilinear grid). The dimensions may stand in
// any order; a fourth one of length 1 is passed over.
//
// Every cell with at least one value becomes a grid point, numbered in the
// order in which the file stores the cells (the variable's horizontal
// dimensions in their own order, the last one varying fastest); cells
// without a single value are left out. Each year of the time axis becomes a
// year record; the years must follow one another without a gap.
//
// A value is missing when it equals _FillValue (or, without that attribute,
// the library's default fill value of its type), one of missing_value, lies
// outside valid_min/valid_max/valid_range, or is not a number; it becomes the
// missing-value marker. scale_factor and add_offset unpack the others. Each
// value becomes the 32-bit float that reading its shortest decimal text
// gives, so that the file and the column text of the same numbers give the
// same reconstruction, bit for bit.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "driver/coordinates.hpp"
#include "driver/reconstruction.hpp"

namespace driver {

// Whether this build reads NetCDF files.
bool netcdf_supported();

// The file: its name (the path that opens it and that messages name), and,
// when `memory` is not empty, its bytes, read from memory instead.
struct NetcdfSource {
  std::string path;
  std::span<const char> memory;
  // The values of a classic file are read straight from it where they lie
  // in the variable's order; false leaves all reading to the library, the
  // general way that the direct one is tested against.
  bool direct_reading = true;
  // A file other than a classic one (a NetCDF-4 file) is read by the HDF5
  // library in a child process (netcdf_isolated_read.hpp), which is killed
  // after this long: 20 s and a second more per megabyte of the file
  // where it is zero.
  std::chrono::milliseconds library_deadline{0};
};

// What the reading found besides the grid points and the years.
struct NetcdfSummary {
  std::string variable;          // the variable with its dimensions: "pdsi(time, lat, lon)"
  std::int64_t cells = 0;        // cells of the grid
  std::int64_t left_out = 0;     // cells without a single value
  std::int32_t years = 0;        // length of the time axis
};

struct NetcdfRead {
  enum class Status { done, bad_file, no_variable_chosen };
  Status status = Status::done;
  // With bad_file: what is wrong, one line without the file's name. With
  // no_variable_chosen: the candidates, for the message that asks for one.
  std::string message;
};

// Reads the variable `variable` of the file (or, with an empty name, the one
// variable over a time axis and two horizontal axes) into `grid` (NGRID, LAT,
// LON of the grid points) and `recon` (RECON, NYEARS, FIRSTYR, LASTYR; FNAME
// is left to the caller). More than `max_grid_points` cells with values is a
// bad file. A damaged file on which the NetCDF library crashes or never
// finishes is a bad file too. Throws std::bad_alloc when memory runs out.
NetcdfRead read_netcdf_grid(const NetcdfSource& source, std::string_view variable, GridPoints& grid,
                            Reconstruction& recon, NetcdfSummary& summary);

}  // namespace driver
