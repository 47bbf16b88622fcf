/*
 * Loads the NetCDF library at run time and gathers its functions into a table of pointers. The
 * first call of either public function does the loading; the outcome, good or bad, stays in one
 * static object, so a failed load is not tried again. An empty error text means that the table is
 * complete.
 */
#include "driver/netcdf_library.hpp"

#include "textio/shared_library.hpp"

namespace driver {

namespace {

// The names to load the library by: the name of the library file that the
// program was built against, as the system's search finds it, then the path
// where it was found at the build.
constexpr const char* library_names[] = {FAUXCRN_NETCDF_LIBRARY_NAME, FAUXCRN_NETCDF_LIBRARY_PATH};

struct Loaded {
  textio::SharedLibrary library;
  NetcdfLibrary functions{};
  std::string error;
};

template <typename F>
bool take(const textio::SharedLibrary& library, const char* name, F& function, std::string& error) {
  function = reinterpret_cast<F>(library.symbol(name));
  // Only the first missing function is named; later ones leave the text as it is.
  if (function == nullptr && error.empty()) error = std::string("the NetCDF library has no function ") + name;
  return function != nullptr;
}

void load(Loaded& l) {
  for (const char* name : library_names) {
    const std::string why = l.library.load(name);
    if (l.library.loaded()) break;
    if (l.error.empty()) l.error = why;
  }
  if (!l.library.loaded()) {
    l.error = "the NetCDF library cannot be loaded: " + l.error;
    return;
  }
  // When the first name failed and the second loaded, the first one's reason is still here; left
  // standing, it would make netcdf_library() report a failure.
  l.error.clear();
  NetcdfLibrary& f = l.functions;
  const textio::SharedLibrary& s = l.library;
  std::string& e = l.error;
  take(s, "nc_open", f.open, e);
  take(s, "nc_open_mem", f.open_mem, e);
  take(s, "nc_close", f.close, e);
  take(s, "nc_strerror", f.strerror, e);
  take(s, "nc_inq_nvars", f.inq_nvars, e);
  take(s, "nc_inq_varid", f.inq_varid, e);
  take(s, "nc_inq_varname", f.inq_varname, e);
  take(s, "nc_inq_vartype", f.inq_vartype, e);
  take(s, "nc_inq_varndims", f.inq_varndims, e);
  take(s, "nc_inq_vardimid", f.inq_vardimid, e);
  take(s, "nc_inq_dimname", f.inq_dimname, e);
  take(s, "nc_inq_dimlen", f.inq_dimlen, e);
  take(s, "nc_inq_att", f.inq_att, e);
  take(s, "nc_get_att_text", f.get_att_text, e);
  take(s, "nc_get_att_float", f.get_att_float, e);
  take(s, "nc_get_att_double", f.get_att_double, e);
  take(s, "nc_get_var_double", f.get_var_double, e);
  take(s, "nc_get_vara_double", f.get_vara_double, e);
  take(s, "nc_get_vara", f.get_vara, e);
  take(s, "nc_get_varm", f.get_varm, e);
}

const Loaded& loaded_once() {
  static Loaded loaded;
  // A static's initializer runs once, even with several threads calling; `loaded` must be declared
  // before it.
  static const bool done = (load(loaded), true);
  (void)done;
  return loaded;
}

}  // namespace

const NetcdfLibrary* netcdf_library(std::string& error) {
  const Loaded& loaded = loaded_once();
  if (!loaded.error.empty()) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.functions;
}

// The error is not checked here: unless netcdf_library() has returned a table, pointers in this
// one may be null.
const NetcdfLibrary& loaded_netcdf_library() { return loaded_once().functions; }

}  // namespace driver
