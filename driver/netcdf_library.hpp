#pragma once
// The NetCDF C library's functions that the reading of a NetCDF file calls.
// The library (with HDF5, and the network and encryption libraries that it
// brings along) is loaded at the first NetCDF file, not at the program's
// start: a run of the column text starts sooner and takes less memory.

#include <netcdf.h>
#include <netcdf_mem.h>

#include <string>

namespace driver {

struct NetcdfLibrary {
  decltype(&::nc_open) open;
  decltype(&::nc_open_mem) open_mem;
  decltype(&::nc_close) close;
  decltype(&::nc_strerror) strerror;
  decltype(&::nc_inq_nvars) inq_nvars;
  decltype(&::nc_inq_varid) inq_varid;
  decltype(&::nc_inq_varname) inq_varname;
  decltype(&::nc_inq_vartype) inq_vartype;
  decltype(&::nc_inq_varndims) inq_varndims;
  decltype(&::nc_inq_vardimid) inq_vardimid;
  decltype(&::nc_inq_dimname) inq_dimname;
  decltype(&::nc_inq_dimlen) inq_dimlen;
  decltype(&::nc_inq_att) inq_att;
  decltype(&::nc_get_att_text) get_att_text;
  decltype(&::nc_get_att_float) get_att_float;
  decltype(&::nc_get_att_double) get_att_double;
  decltype(&::nc_get_var_double) get_var_double;
  decltype(&::nc_get_vara_double) get_vara_double;
  decltype(&::nc_get_vara) get_vara;
  decltype(&::nc_get_varm) get_varm;
};

// The library's functions, loaded at the first call; nullptr, with the
// reason in `error`, where the library or one of its functions cannot be
// found.
const NetcdfLibrary* netcdf_library(std::string& error);

// The functions, once netcdf_library has given them.
const NetcdfLibrary& loaded_netcdf_library();

}  // namespace driver
