// recon_to_netcdf: writes a text dataset of gen_recon (xy.txt, recon.txt) as
// a NetCDF file, for timing the NetCDF input against the column text of the
// same numbers.
//
//   recon_to_netcdf <xy.txt> <recon.txt> <out.nc> [--ocean-columns K] [--netcdf4]
//
// The grid points of xy.txt lie on a regular grid, row by row (latitude
// fixed, longitude going east), as gen_recon writes them. The file holds
// pdsi(time, lat, lon) on that grid with K more columns of ocean east of
// each row (cells without a value), a fill value where the text has the
// missing-value marker, and years as "years since" the first year. It is a
// classic file with 64-bit offsets, or with --netcdf4 a NetCDF-4 file
// compressed (deflate level 1) in chunks of one year. Reading the text with
// strtof gives each value the float that fauxcrn's reader gives it.

#include <netcdf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

void check(int status, const char* what) {
  if (status == NC_NOERR) return;
  std::cerr << "recon_to_netcdf: " << what << ": " << nc_strerror(status) << '\n';
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: recon_to_netcdf <xy.txt> <recon.txt> <out.nc> [--ocean-columns K] [--netcdf4]\n";
    return 2;
  }
  std::size_t ocean_columns = 0;
  bool netcdf4 = false;
  for (int a = 4; a < argc; ++a) {
    const std::string arg = argv[a];
    if (arg == "--ocean-columns" && a + 1 < argc) {
      ocean_columns = std::strtoul(argv[++a], nullptr, 10);
    } else if (arg == "--netcdf4") {
      netcdf4 = true;
    } else {
      std::cerr << "recon_to_netcdf: unknown argument " << arg << '\n';
      return 2;
    }
  }

  // The grid: the rows' latitudes and the columns' longitudes, in order.
  std::ifstream xy(argv[1]);
  std::vector<float> lats, lons;
  std::map<float, std::size_t> row_of, column_of;
  std::vector<std::size_t> cell_of_point;
  std::vector<std::pair<float, float>> points;
  for (float lat = 0, lon = 0; xy >> lat >> lon;) points.emplace_back(lat, lon);
  for (const auto& [lat, lon] : points) {
    if (row_of.emplace(lat, lats.size()).second) lats.push_back(lat);
    if (column_of.emplace(lon, lons.size()).second) lons.push_back(lon);
  }
  const std::size_t land_columns = lons.size();
  for (std::size_t k = 0; k < ocean_columns; ++k)
    lons.push_back(lons.back() + (land_columns > 1 ? lons[1] - lons[0] : 1.0f));
  const std::size_t ncols = lons.size();
  for (const auto& [lat, lon] : points) cell_of_point.push_back(row_of[lat] * ncols + column_of[lon]);

  std::ifstream recon(argv[2]);
  std::string line;
  std::getline(recon, line);  // the title
  std::vector<std::vector<float>> years_values;
  std::vector<int> years;
  constexpr float fill = -9999.0f;
  while (std::getline(recon, line)) {
    char* at = line.data();
    char* end = nullptr;
    const long year = std::strtol(at, &end, 10);
    if (end == at) continue;
    at = end;
    std::vector<float> row(lats.size() * ncols, fill);
    for (std::size_t k = 0; k < points.size(); ++k) {
      const float v = std::strtof(at, &end);
      at = end;
      row[cell_of_point[k]] = v == -99.999f ? fill : v;
    }
    years.push_back(static_cast<int>(year));
    years_values.push_back(std::move(row));
  }

  int nc = -1, dim_time = -1, dim_lat = -1, dim_lon = -1, var_time = -1, var_lat = -1, var_lon = -1, var = -1;
  check(nc_create(argv[3], NC_CLOBBER | (netcdf4 ? NC_NETCDF4 : NC_64BIT_OFFSET), &nc), "create");
  check(nc_def_dim(nc, "time", years.size(), &dim_time), "time");
  check(nc_def_dim(nc, "lat", lats.size(), &dim_lat), "lat");
  check(nc_def_dim(nc, "lon", ncols, &dim_lon), "lon");
  check(nc_def_var(nc, "time", NC_INT, 1, &dim_time, &var_time), "time");
  const std::string units = "years since " + std::to_string(years.empty() ? 0 : years.front()) + "-01-01";
  check(nc_put_att_text(nc, var_time, "units", units.size(), units.c_str()), "units");
  check(nc_def_var(nc, "lat", NC_FLOAT, 1, &dim_lat, &var_lat), "lat");
  check(nc_put_att_text(nc, var_lat, "units", 13, "degrees_north"), "units");
  check(nc_def_var(nc, "lon", NC_FLOAT, 1, &dim_lon, &var_lon), "lon");
  check(nc_put_att_text(nc, var_lon, "units", 12, "degrees_east"), "units");
  const int dims[3] = {dim_time, dim_lat, dim_lon};
  check(nc_def_var(nc, "pdsi", NC_FLOAT, 3, dims, &var), "pdsi");
  check(nc_put_att_float(nc, var, "_FillValue", NC_FLOAT, 1, &fill), "_FillValue");
  if (netcdf4) {
    const std::size_t chunk[3] = {1, lats.size(), ncols};
    check(nc_def_var_chunking(nc, var, NC_CHUNKED, chunk), "chunking");
    check(nc_def_var_deflate(nc, var, 0, 1, 1), "deflate");
  }
  check(nc_enddef(nc), "enddef");
  std::vector<int> offsets(years.size());
  for (std::size_t y = 0; y < years.size(); ++y) offsets[y] = static_cast<int>(y);
  if (!years.empty()) check(nc_put_var_int(nc, var_time, offsets.data()), "time");
  check(nc_put_var_float(nc, var_lat, lats.data()), "lat");
  check(nc_put_var_float(nc, var_lon, lons.data()), "lon");
  for (std::size_t y = 0; y < years.size(); ++y) {
    const std::size_t start[3] = {y, 0, 0}, count[3] = {1, lats.size(), ncols};
    check(nc_put_vara_float(nc, var, start, count, years_values[y].data()), "pdsi");
  }
  check(nc_close(nc), "close");
  return 0;
}
