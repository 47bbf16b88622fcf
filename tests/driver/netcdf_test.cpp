// Gridded reconstructions read from NetCDF files: the same numbers as a
// NetCDF file and as the column text give the same chronology files; the
// time axes, the value attributes, the files that cannot be read and the
// command line of the NetCDF input.
//
// The files are made by ncgen from CDL text in each test's own directory;
// every test is skipped where the build reads no NetCDF files or ncgen is
// not on the search path.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/batch.hpp"
#include "driver/command_line.hpp"
#include "driver/coordinates.hpp"
#include "driver/missing_value.hpp"
#include "driver/netcdf_grid.hpp"
#include "driver/reconstruction.hpp"
#include "driver/run.hpp"
#include "tests/support/columns.hpp"
#include "tests/support/command.hpp"
#include "tests/support/platform.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/slowdown.hpp"

namespace driver {
namespace {

namespace fs = std::filesystem;
using test_support::pad;
using test_support::read_file;
using test_support::right;
using test_support::shell_quoted;
using test_support::write_file;

const fs::path examples = fs::path(FAUXCRN_SOURCE_DIR) / "examples";

bool have_ncgen() {
  static const bool found = !test_support::on_windows && test_support::have_program("ncgen");
  return found;
}

// The float that reading the decimal text gives.
float float_of_text(std::string_view text) {
  float f = std::numeric_limits<float>::quiet_NaN();
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), f);
  EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
  return f;
}

std::string thousandths_text(std::int32_t k) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", k / 1000.0);
  return text;
}

// The shortest decimal text of a coordinate.
std::string coordinate_text(double x) {
  char text[32];
  const auto printed = std::to_chars(text, text + sizeof text, x);
  return std::string(text, printed.ptr);
}

// What a whole conversion gave: its exit status, its streams and the output
// files of the region SW.
struct Converted {
  int status = -1;
  std::string out, err;
  std::vector<std::string> files;  // the names in the output directory
  std::string headers, chronology;
};

// The output with the file name field of every header line (the run's
// input file, its first 30 characters) set to `name`.
std::string named(std::string text, std::string_view name) {
  static constexpr std::string_view mark = "Grid Point #: ";
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
    const std::size_t field = at + mark.size() + 7;  // after the grid number and a blank
    if (field + 30 <= text.size()) text.replace(field, 30, pad(name.substr(0, std::min<std::size_t>(30, name.size())), 30));
  }
  return text;
}

// Warnings with the named files as FILE and without the places in lines of
// text, which the NetCDF input has not.
std::string neutral(std::string err, const std::vector<std::string>& files) {
  for (const std::string& f : files)
    for (std::size_t at = err.find(f); at != std::string::npos; at = err.find(f, at)) err.replace(at, f.size(), "FILE");
  return std::regex_replace(err, std::regex(" at lines? [0-9]+( to [0-9]+)?"), "");
}

class NetcdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!netcdf_supported()) GTEST_SKIP() << "this build reads no NetCDF files";
    if (!have_ncgen()) GTEST_SKIP() << "ncgen is not on the search path";
  }

  // Makes the NetCDF file `name` in the test's directory from `cdl`; `kind`
  // is ncgen's: classic, nc4, ...
  fs::path make_file(const std::string& name, const std::string& cdl, const std::string& kind = "classic") {
    const fs::path nc = dir_ / name, text = dir_ / (name + ".cdl");
    write_file(text, cdl);
    const auto made = test_support::run_command("ncgen -b -k " + kind + " -o " + shell_quoted(nc.string()) + " " +
                                                shell_quoted(text.string()) + " 2>&1");
    EXPECT_EQ(0, made.status) << "ncgen: " << made.out << "\n" << cdl.substr(0, 3000);
    return nc;
  }

  // A batch run of `options` (region SW) into the new directory `out_dir`.
  static Converted convert(BatchOptions options, const fs::path& out_dir) {
    fs::create_directories(out_dir);
    options.region = "SW";
    options.out_dir = out_dir.string();
    std::ostringstream out, err;
    textio::IoSettings settings;
    settings.report_waits = false;
    Converted c;
    c.status = run_fauxcrn(options, out, err, settings);
    c.out = out.str();
    c.err = err.str();
    for (const auto& entry : fs::directory_iterator(out_dir)) c.files.push_back(entry.path().filename().string());
    if (fs::exists(out_dir / "SW_Recon_Headers.txt")) c.headers = read_file(out_dir / "SW_Recon_Headers.txt");
    if (fs::exists(out_dir / "!SW.CRN")) c.chronology = read_file(out_dir / "!SW.CRN");
    return c;
  }

  static BatchOptions netcdf_options(const fs::path& nc, std::string variable = {}) {
    BatchOptions o;
    o.netcdf.file = nc.string();
    o.netcdf.variable = std::move(variable);
    return o;
  }

  static BatchOptions text_options(const fs::path& xy, const fs::path& recon) {
    BatchOptions o;
    o.coordinates = xy.string();
    o.order = '1';
    o.reconstruction = recon.string();
    return o;
  }

  // The NetCDF run and the text run of the same numbers give the same files,
  // but for the name field, and the same warnings, but for the files' names
  // and the lines of text.
  static void expect_same_conversion(const Converted& text, const Converted& netcdf, const BatchOptions& text_run,
                                     const fs::path& nc) {
    ASSERT_EQ(0, text.status) << text.err;
    ASSERT_EQ(0, netcdf.status) << netcdf.err;
    ASSERT_FALSE(netcdf.headers.empty());
    EXPECT_EQ(2u, netcdf.files.size());
    EXPECT_EQ(named(text.headers, nc.string()), netcdf.headers);
    EXPECT_EQ(named(text.chronology, nc.string()), netcdf.chronology);
    EXPECT_EQ(neutral(text.err, {text_run.coordinates, text_run.reconstruction}), neutral(netcdf.err, {nc.string()}));
  }

  test_support::ScratchDir dir_{"fauxcrn-netcdf"};
};

// ---------------------------------------------------------------------------
// The same numbers as a NetCDF file and as the column text

constexpr std::int32_t no_value = std::numeric_limits<std::int32_t>::min();

// Where the variable's dimensions stand, and what carries the cells'
// latitudes and longitudes. The horizontal dimensions are called outer and
// inner in the variable's order; the cells are stored outer by outer.
enum class Layout {
  lat_lon,                 // (time, lat, lon)
  lon_lat,                 // (time, lon, lat)
  curvilinear,             // (time, y, x) with lat(y, x), lon(y, x)
  curvilinear_transposed,  // (time, y, x) with lat(x, y), lon(x, y)
  time_last,               // (lat, lon, time)
  with_level,              // (time, lev, lat, lon), lev of length 1
};

struct GridCase {
  const char* what;
  Layout layout;
  std::string type;  // float, double, or short packed by a scale factor of 0.001
  std::string kind;  // ncgen's kind of file
  std::size_t nouter, ninner, years;
  double lat0, dlat, lon0, dlon;  // regular steps from the first cell
  std::string value_attributes;   // CDL lines of the variable's attributes
  std::string missing;            // the CDL data text of a missing value
  enum class Time { years_since, year_numbers, noleap_days } time = Time::years_since;
  bool unlimited = false;
  std::size_t land_every = 1;  // only every so many cells may have values
};

// A grid of values in thousandths, some cells without a single value, some
// series with a gap, some that begin late or end early.
struct Grid {
  std::int32_t first_year = 1850;
  std::size_t years = 0, nouter = 0, ninner = 0;
  std::vector<double> lat, lon;      // per cell, outer * ninner + inner
  std::vector<std::int32_t> values;  // [year * cells + cell], no_value where missing
  std::vector<bool> land;

  std::size_t cells() const { return nouter * ninner; }
  std::int32_t at(std::size_t t, std::size_t c) const { return values[t * cells() + c]; }
  std::size_t land_cells() const { return static_cast<std::size_t>(std::count(land.begin(), land.end(), true)); }
};

Grid make_grid(const GridCase& g) {
  Grid grid;
  grid.years = g.years;
  grid.nouter = g.nouter;
  grid.ninner = g.ninner;
  const bool curvilinear = g.layout == Layout::curvilinear || g.layout == Layout::curvilinear_transposed;
  const bool lon_outer = g.layout == Layout::lon_lat;
  for (std::size_t o = 0; o < g.nouter; ++o) {
    for (std::size_t i = 0; i < g.ninner; ++i) {
      const double lat_step = static_cast<double>(lon_outer ? i : o), lon_step = static_cast<double>(lon_outer ? o : i);
      // A curvilinear grid's rows are tilted: both coordinates change along both axes.
      grid.lat.push_back(g.lat0 + lat_step * g.dlat + (curvilinear ? 0.125 * static_cast<double>(i) : 0));
      grid.lon.push_back(g.lon0 + lon_step * g.dlon - (curvilinear ? 0.25 * static_cast<double>(o) : 0));
    }
  }
  std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(grid.cells());
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  grid.values.assign(grid.years * grid.cells(), no_value);
  grid.land.assign(grid.cells(), false);
  for (std::size_t c = 0; c < grid.cells(); ++c) {
    if (c % g.land_every != g.land_every / 2) continue;
    const std::size_t kind = (c / g.land_every) % 6;
    if (kind == 0) continue;  // ocean
    for (std::size_t t = 0; t < grid.years; ++t) {
      const bool missing = (kind == 1 && t < 3)                       // begins late
                           || (kind == 2 && t == grid.years / 2)      // a gap
                           || (kind == 3 && t + 2 >= grid.years)      // ends early
                           || (kind == 4 && t % 4 == 1);              // several gaps
      if (missing) continue;
      grid.values[t * grid.cells() + c] = static_cast<std::int32_t>(next() % 18001) - 9000;
      grid.land[c] = true;
    }
  }
  return grid;
}

std::string dims_text(const GridCase& g, std::string_view outer, std::string_view inner) {
  const std::string horizontal = std::string(outer) + ", " + std::string(inner);
  switch (g.layout) {
    case Layout::time_last: return horizontal + ", time";
    case Layout::with_level: return "time, lev, " + horizontal;
    default: return "time, " + horizontal;
  }
}

std::string cdl_of(const GridCase& g, const Grid& grid) {
  const bool curvilinear = g.layout == Layout::curvilinear || g.layout == Layout::curvilinear_transposed;
  const std::string outer = curvilinear ? "y" : g.layout == Layout::lon_lat ? "lon" : "lat";
  const std::string inner = curvilinear ? "x" : g.layout == Layout::lon_lat ? "lat" : "lon";
  const std::string coordinate_type = g.type == "double" ? "double" : "float";
  std::ostringstream s;
  s << "netcdf grid {\ndimensions:\n";
  if (g.unlimited) s << "  time = UNLIMITED ;\n";
  else s << "  time = " << grid.years << " ;\n";
  s << "  " << outer << " = " << grid.nouter << " ;\n  " << inner << " = " << grid.ninner << " ;\n";
  if (g.layout == Layout::with_level) s << "  lev = 1 ;\n";
  s << "variables:\n";
  switch (g.time) {
    case GridCase::Time::years_since:
      s << "  int time(time) ;\n    time:standard_name = \"time\" ;\n    time:units = \"years since "
        << grid.first_year << "-01-01\" ;\n";
      break;
    case GridCase::Time::year_numbers:
      s << "  short time(time) ;\n    time:units = \"years\" ;\n";
      break;
    case GridCase::Time::noleap_days:
      s << "  double time(time) ;\n    time:units = \"days since 1800-01-01 00:00:00\" ;\n"
        << "    time:calendar = \"noleap\" ;\n";
      break;
  }
  const std::string lat_dims = curvilinear ? (g.layout == Layout::curvilinear ? "y, x" : "x, y") : "lat";
  const std::string lon_dims = curvilinear ? lat_dims : "lon";
  if (curvilinear) {
    s << "  float y(y) ;\n    y:standard_name = \"projection_y_coordinate\" ;\n    y:units = \"m\" ;\n"
      << "    y:axis = \"Y\" ;\n";
    s << "  float x(x) ;\n    x:standard_name = \"projection_x_coordinate\" ;\n    x:units = \"m\" ;\n"
      << "    x:axis = \"X\" ;\n";
  }
  s << "  " << coordinate_type << " lat(" << lat_dims << ") ;\n    lat:standard_name = \"latitude\" ;\n"
    << "    lat:units = \"degrees_north\" ;\n";
  s << "  " << coordinate_type << " lon(" << lon_dims << ") ;\n    lon:standard_name = \"longitude\" ;\n"
    << "    lon:units = \"degrees_east\" ;\n";
  if (g.layout == Layout::with_level) s << "  float lev(lev) ;\n    lev:units = \"hPa\" ;\n    lev:axis = \"Z\" ;\n";
  s << "  " << g.type << " pdsi(" << dims_text(g, outer, inner) << ") ;\n";
  s << "    pdsi:long_name = \"Palmer Drought Severity Index\" ;\n" << g.value_attributes;
  if (curvilinear) s << "    pdsi:coordinates = \"lon lat\" ;\n";
  s << "data:\n  time = ";
  for (std::size_t t = 0; t < grid.years; ++t) {
    const std::int32_t year = grid.first_year + static_cast<std::int32_t>(t);
    s << (t > 0 ? ", " : "");
    switch (g.time) {
      case GridCase::Time::years_since: s << t; break;
      case GridCase::Time::year_numbers: s << year; break;
      case GridCase::Time::noleap_days: s << coordinate_text((year - 1800) * 365 + 181.5); break;
    }
  }
  s << " ;\n";
  const auto coordinate_data = [&](const char* name, const std::vector<double>& of_cell, bool along_outer) {
    s << "  " << name << " = ";
    bool first = true;
    const auto put = [&](std::size_t c) {
      s << (first ? "" : ", ") << coordinate_text(of_cell[c]);
      first = false;
    };
    if (g.layout == Layout::curvilinear) {
      for (std::size_t c = 0; c < grid.cells(); ++c) put(c);
    } else if (g.layout == Layout::curvilinear_transposed) {
      for (std::size_t i = 0; i < grid.ninner; ++i)
        for (std::size_t o = 0; o < grid.nouter; ++o) put(o * grid.ninner + i);
    } else if (along_outer) {
      for (std::size_t o = 0; o < grid.nouter; ++o) put(o * grid.ninner);
    } else {
      for (std::size_t i = 0; i < grid.ninner; ++i) put(i);
    }
    s << " ;\n";
  };
  if (curvilinear) {
    s << "  y = ";
    for (std::size_t o = 0; o < grid.nouter; ++o) s << (o > 0 ? ", " : "") << o * 25000;
    s << " ;\n  x = ";
    for (std::size_t i = 0; i < grid.ninner; ++i) s << (i > 0 ? ", " : "") << i * 25000;
    s << " ;\n";
  }
  coordinate_data("lat", grid.lat, g.layout != Layout::lon_lat);
  coordinate_data("lon", grid.lon, g.layout == Layout::lon_lat);
  if (g.layout == Layout::with_level) s << "  lev = 500 ;\n";
  s << "  pdsi =\n";
  std::size_t written = 0;
  const auto put = [&](std::size_t t, std::size_t c) {
    const std::int32_t v = grid.at(t, c);
    s << (written++ > 0 ? (written % 12 == 1 ? ",\n" : ", ") : "")
      << (v == no_value ? g.missing : g.type == "short" ? std::to_string(v) : thousandths_text(v));
  };
  if (g.layout == Layout::time_last) {
    for (std::size_t c = 0; c < grid.cells(); ++c)
      for (std::size_t t = 0; t < grid.years; ++t) put(t, c);
  } else {
    for (std::size_t t = 0; t < grid.years; ++t)
      for (std::size_t c = 0; c < grid.cells(); ++c) put(t, c);
  }
  s << " ;\n}\n";
  return s.str();
}

// The column text of the grid's cells with values, in the order of the
// cells, and their coordinate file, latitude first.
void write_text(const Grid& grid, const fs::path& xy, const fs::path& recon) {
  std::string coordinates, text = "A gridded reconstruction\n";
  for (std::size_t c = 0; c < grid.cells(); ++c)
    if (grid.land[c]) coordinates += coordinate_text(grid.lat[c]) + " " + coordinate_text(grid.lon[c]) + "\n";
  for (std::size_t t = 0; t < grid.years; ++t) {
    text += std::to_string(grid.first_year + static_cast<std::int32_t>(t));
    for (std::size_t c = 0; c < grid.cells(); ++c) {
      if (!grid.land[c]) continue;
      const std::int32_t v = grid.at(t, c);
      text += ' ';
      text += v == no_value ? std::string("-99.999") : thousandths_text(v);
    }
    text += "\n";
  }
  write_file(xy, coordinates);
  write_file(recon, text);
}

class NetcdfEquivalence : public NetcdfTest {};

// The side of a square grid larger than one read of its values: 1024 cells
// natively, 660 in a slower build, whose 1.7 MB of floats a year still
// outrun a read from the file (1 MB), and a read through the library (8 MB)
// within five years.
constexpr std::size_t large_side = test_support::heavy_size(1024, 660);
constexpr std::size_t years_beyond_a_library_read = test_support::heavy_size(3, 5);

TEST_F(NetcdfEquivalence, SameChronologiesAsTheColumnTextOfTheSameNumbers) {
  const std::string fill = "    pdsi:_FillValue = -9999.f ;\n";
  const GridCase cases[] = {
      {"(time, lat, lon), southern latitudes from north to south", Layout::lat_lon, "float", "classic", 5, 7, 12,
       -30.5, -0.5, 140, 0.25, fill, "-9999"},
      // Longitudes from -1.25 to 0: those between -1 and 0 show without their sign.
      {"(time, lon, lat), longitudes near -0.5", Layout::lon_lat, "float", "classic", 6, 4, 10, 40, 0.5, -1.25, 0.25,
       "    pdsi:missing_value = 1.e+20f ;\n", "1.e+20f", GridCase::Time::year_numbers},
      {"curvilinear (time, y, x)", Layout::curvilinear, "float", "classic", 4, 5, 9, 35, 0.5, -110, 0.75, "", "NaNf",
       GridCase::Time::noleap_days},
      {"curvilinear, its coordinates over (x, y)", Layout::curvilinear_transposed, "float", "classic", 5, 3, 9, 35, 0.5,
       -110, 0.75, fill, "_"},
      {"(lat, lon, time)", Layout::time_last, "float", "classic", 4, 6, 11, 31, 0.25, -100, 0.5, fill, "-9999"},
      {"(time, lev, lat, lon), lev of length 1, no _FillValue", Layout::with_level, "float", "classic", 3, 5, 10, 45,
       0.5, 10, 0.5, "", "_"},
      {"packed shorts", Layout::lat_lon, "short", "classic", 5, 6, 10, 50, -1, -120, 1,
       "    pdsi:_FillValue = -32767s ;\n    pdsi:scale_factor = 0.001f ;\n    pdsi:add_offset = 0.f ;\n", "-32767"},
      {"doubles, an unlimited time axis", Layout::lat_lon, "double", "classic", 4, 5, 10, 20, 0.5, 60, 0.5,
       "    pdsi:_FillValue = -9999. ;\n", "-9999", GridCase::Time::noleap_days, true},
      {"netCDF-4, compressed", Layout::lat_lon, "float", "nc4", 5, 7, 12, 30, 0.5, -115, 0.5,
       fill + "    pdsi:_DeflateLevel = 4 ;\n", "_"},
      // Read some years at a time: the last read holds fewer years than the others.
      {"a grid larger than one read of its values", Layout::time_last, "float", "classic", large_side, large_side,
       years_beyond_a_library_read, -30, 0.0625, -100, 0.0625, fill, "_", GridCase::Time::years_since, false, 331},
      // Series that end before the last read of years: the cells with values
      // are not all known from the last years, and the file is read again.
      {"series that end before the last years, read straight from the file", Layout::lat_lon, "float", "classic",
       large_side, large_side, 5, -30, 0.0625, -100, 0.0625, fill, "_", GridCase::Time::years_since, false, 331},
  };
  for (const GridCase& g : cases) {
    SCOPED_TRACE(g.what);
    dir_.clear();
    const Grid grid = make_grid(g);
    ASSERT_GT(grid.land_cells(), 0u);
    ASSERT_LT(grid.land_cells(), grid.cells());
    const fs::path nc = make_file("grid.nc", cdl_of(g, grid), g.kind);
    fs::create_directory(dir_ / "text");
    const BatchOptions text_run = text_options(dir_ / "text/xy.txt", dir_ / "text/recon.txt");
    write_text(grid, text_run.coordinates, text_run.reconstruction);

    const Converted text = convert(text_run, dir_ / "text out");
    const Converted netcdf = convert(netcdf_options(nc), dir_ / "netcdf out");
    expect_same_conversion(text, netcdf, text_run, nc);
    EXPECT_NE(std::string::npos, netcdf.out.find("\n Number of grid points read in: " +
                                                 right(static_cast<std::int32_t>(grid.land_cells()), 5) +
                                                 "   cells without a value left out: " +
                                                 std::to_string(grid.cells() - grid.land_cells()) + "\n"))
        << netcdf.out;
  }
}

TEST_F(NetcdfEquivalence, TheExampleAsNetcdfAndAsColumnText) {
  const BatchOptions text_run = text_options(examples / "sw_xy.txt", examples / "sw_recon.txt");
  const fs::path nc = examples / "sw_recon.nc";
  const Converted text = convert(text_run, dir_ / "text");
  const Converted netcdf = convert(netcdf_options(nc), dir_ / "netcdf");
  expect_same_conversion(text, netcdf, text_run, nc);
  EXPECT_NE(std::string::npos, netcdf.out.find("\n Variable read: pdsi(time, lat, lon)\n")) << netcdf.out;
  EXPECT_NE(std::string::npos,
            netcdf.out.find("\n Number of grid points read in:    35   cells without a value left out: 0\n"))
      << netcdf.out;
}

// ---------------------------------------------------------------------------
// Time axes

// A file of 1 x 2 cells over the time axis `axis`, whose coordinate variable
// is declared by `declaration` (CDL lines) and holds `values`.
std::string timed_cdl(std::string_view axis, std::string_view declaration, std::string_view values) {
  const std::size_t n = static_cast<std::size_t>(std::count(values.begin(), values.end(), ',')) + 1;
  std::string data;
  for (std::size_t k = 0; k < 2 * n; ++k) data += (k > 0 ? ", " : "") + thousandths_text(static_cast<std::int32_t>(k * 250));
  const std::string a(axis);
  return "netcdf t {\ndimensions:\n  " + a + " = " + std::to_string(n) +
         " ;\n  lat = 1 ;\n  lon = 2 ;\nvariables:\n" + std::string(declaration) +
         "  float lat(lat) ;\n    lat:units = \"degrees_north\" ;\n  float lon(lon) ;\n    lon:units = "
         "\"degrees_east\" ;\n  float pdsi(" +
         a + ", lat, lon) ;\ndata:\n" + (declaration.empty() ? "" : "  " + a + " = " + std::string(values) + " ;\n") +
         "  lat = 35 ;\n  lon = -110, -109 ;\n  pdsi = " + data + " ;\n}\n";
}

class NetcdfTimeAxis : public NetcdfTest {};

TEST_F(NetcdfTimeAxis, YearsOfTheTimeCoordinate) {
  struct Case {
    const char* what;
    std::string declaration;  // of the variable `time` (or `axis`)
    std::string values;
    std::optional<std::int32_t> first_year;  // none: not read, with `message`
    std::string message;
    std::string axis = "time";
  };
  const auto time = [](std::string_view type, std::string_view units, std::string_view calendar = {}) {
    std::string d = "  " + std::string(type) + " time(time) ;\n";
    if (!units.empty()) d += "    time:units = \"" + std::string(units) + "\" ;\n";
    if (!calendar.empty()) d += "    time:calendar = \"" + std::string(calendar) + "\" ;\n";
    return d;
  };
  const Case cases[] = {
      {"year numbers", time("int", "years"), "1850, 1851, 1852", 1850, ""},
      {"common_era", time("int", "common_era"), "1850, 1851, 1852", 1850, ""},
      {"a variable named year without units", "  int year(year) ;\n", "1850, 1851, 1852", 1850, "", "year"},
      {"years with a fraction", time("double", "years"), "1850.5, 1851.5", 1850, ""},
      {"noleap days", time("double", "days since 1850-01-01", "noleap"), "0, 365, 730", 1850, ""},
      {"standard days over a leap year", time("double", "days since 1852-01-01", "standard"), "0, 366, 731", 1852,
       ""},
      // 1852-12-31 is day 365 of the leap year 1852.
      {"the last day of leap years", time("double", "days since 1852-01-01"), "365, 730, 1095", 1852, ""},
      {"360_day", time("double", "days since 1850-01-01", "360_day"), "0, 360, 720", 1850, ""},
      {"hours", time("double", "hours since 1900-01-01 00:00:00"), "0, 8760, 17520", 1900, ""},
      {"months", time("int", "months since 1850-01-01"), "0, 12, 24", 1850, ""},
      {"years since the year 1", time("int", "years since 0001-01-01"), "0, 1, 2", 1, ""},
      {"monthly", time("double", "days since 1850-01-01", "noleap"), "0, 31, 59", std::nullopt, "not annual"},
      {"a gap", time("int", "years"), "1850, 1852", std::nullopt, "not consecutive: 1850 is followed by 1852"},
      {"decreasing", time("int", "years"), "1852, 1851, 1850", std::nullopt,
       "not consecutive: 1852 is followed by 1851"},
      {"fortnights", time("int", "fortnights since 1850-01-01"), "0, 26", std::nullopt,
       "time units 'fortnights since 1850-01-01' are not understood"},
      {"a calendar of Mars", time("double", "days since 1850-01-01", "martian"), "0, 365", std::nullopt,
       "calendar 'martian' is not one of"},
      {"no coordinate variable", "", "", std::nullopt, "has no coordinate variable to give its years"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.clear();
    const fs::path nc = make_file("t.nc", timed_cdl(c.axis, c.declaration, c.values.empty() ? "0, 1" : c.values));
    const Converted r = convert(netcdf_options(nc), dir_ / "out");
    if (c.first_year) {
      const auto n = static_cast<std::int32_t>(std::count(c.values.begin(), c.values.end(), ',') + 1);
      ASSERT_EQ(0, r.status) << r.err;
      EXPECT_NE(std::string::npos, r.out.find(" NetCDF reconstructions read: " + right(*c.first_year, 6) +
                                              right(*c.first_year + n - 1, 6) + right(n, 6) + "\n"))
          << r.out;
      EXPECT_NE(std::string::npos, r.headers.find("   PDSI" + right(*c.first_year, 7) + right(*c.first_year + n - 1, 6)))
          << r.headers;
    } else {
      EXPECT_EQ(1, r.status);
      EXPECT_TRUE(r.err.starts_with("fauxcrn: error: " + nc.string() + ": ")) << r.err;
      EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
      EXPECT_TRUE(r.files.empty());
    }
  }
}

// ---------------------------------------------------------------------------
// Values

// The values of a NetCDF file's grid points as the conversion takes them.
struct ReadValues {
  NetcdfRead read;
  GridPoints grid;
  std::int32_t first_year = 0, years = 0;
  std::vector<float> columns;  // grid point by grid point: columns[k * years + year record]
  NetcdfSummary summary;

  float at(std::size_t k, std::size_t record) const { return columns[k * static_cast<std::size_t>(years) + record]; }
};

// `direct` false leaves all reading of values to the NetCDF library.
ReadValues read_values(const fs::path& nc, std::string_view variable = {}, bool direct = true) {
  ReadValues v;
  Reconstruction recon;
  v.read = read_netcdf_grid({nc.string(), {}, direct}, variable, v.grid, recon, v.summary);
  v.first_year = recon.FIRSTYR;
  v.years = recon.NYEARS;
  if (v.read.status == NetcdfRead::Status::done) {
    const auto ngrid = static_cast<std::size_t>(v.grid.NGRID);
    EXPECT_EQ(ngrid, recon.RECON.ngrid());
    EXPECT_EQ(static_cast<std::size_t>(v.years), recon.RECON.rows());
    v.columns.resize(ngrid * static_cast<std::size_t>(v.years));
    recon.RECON.copy_columns(0, ngrid, static_cast<std::size_t>(v.years), v.columns.data());
  }
  return v;
}

// A grid of 1 x `n` cells over the years 1850 and 1851: the values of 1850
// as `first`, those of 1851 all `second`, so that every cell has a value.
std::string values_cdl(std::string_view type, std::string_view attributes, std::size_t n, std::string_view first,
                       std::string_view second) {
  std::string lon, later;
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0) {
      lon += ", ";
      later += ", ";
    }
    lon += std::to_string(k % 360);
    later += second;
  }
  return "netcdf v {\ndimensions:\n  time = 2 ;\n  lat = 1 ;\n  lon = " + std::to_string(n) +
         " ;\nvariables:\n  int time(time) ;\n    time:units = \"years\" ;\n  float lat(lat) ;\n    lat:units = "
         "\"degrees_north\" ;\n  float lon(lon) ;\n    lon:units = \"degrees_east\" ;\n  " +
         std::string(type) + " pdsi(time, lat, lon) ;\n" + std::string(attributes) +
         "data:\n  time = 1850, 1851 ;\n  lat = 35 ;\n  lon = " + lon + " ;\n  pdsi = " + std::string(first) + ",\n" +
         later + " ;\n}\n";
}

class NetcdfValues : public NetcdfTest {};

TEST_F(NetcdfValues, MissingValuesAndUnpacking) {
  struct Case {
    const char* what;
    std::string type, attributes, data;
    std::vector<std::string> expected;  // decimal texts, or "M" for the missing-value marker
    std::string second = "1";
  };
  const Case cases[] = {
      {"_FillValue", "float", "    pdsi:_FillValue = -9999.f ;\n", "-9999, 1.5, -9998.999, _",
       {"M", "1.5", "-9998.999", "M"}},
      // Without _FillValue the default fill value stays missing too.
      {"missing_value", "float", "    pdsi:missing_value = -8888.f ;\n", "-8888, 2.25, _", {"M", "2.25", "M"}},
      {"two missing values", "float", "    pdsi:missing_value = -8888.f, -7777.f ;\n", "-8888, -7777, 3, -6666",
       {"M", "M", "3", "-6666"}},
      {"_FillValue and missing_value", "float", "    pdsi:_FillValue = -9999.f ;\n    pdsi:missing_value = -8888.f ;\n",
       "-9999, -8888, 4", {"M", "M", "4"}},
      {"valid_range", "float", "    pdsi:valid_range = -10.f, 10.f ;\n", "-10, 10, 10.001, -10.5, 0",
       {"-10", "10", "M", "M", "0"}},
      {"valid_min and valid_max", "float", "    pdsi:valid_min = -5.f ;\n    pdsi:valid_max = 5.f ;\n",
       "-5.001, 5.001, 4.999, -5", {"M", "M", "4.999", "-5"}},
      {"valid_min alone", "float", "    pdsi:valid_min = 0.f ;\n", "-0.001, 9999", {"M", "9999"}},
      {"not a number", "float", "", "NaNf, 1", {"M", "1"}},
      {"not a number as the fill value", "float", "    pdsi:_FillValue = NaNf ;\n", "_, 2", {"M", "2"}},
      {"packed shorts", "short",
       "    pdsi:_FillValue = -32767s ;\n    pdsi:scale_factor = 0.001f ;\n    pdsi:add_offset = 0.f ;\n",
       "-32767, 1234, -9000, 1, _, 32767", {"M", "1.234", "-9", "0.001", "M", "32.767"}},
      {"packed shorts with an offset and the default fill value", "short",
       "    pdsi:scale_factor = 0.01f ;\n    pdsi:add_offset = 5.f ;\n", "7, -500, 0, _", {"5.07", "0", "5", "M"}},
      {"packed bytes", "byte", "    pdsi:_FillValue = -128b ;\n    pdsi:scale_factor = 0.1f ;\n", "-128, 127, -5",
       {"M", "12.7", "-0.5"}},
      {"a valid range in packed units", "short",
       "    pdsi:scale_factor = 0.001f ;\n    pdsi:valid_range = -5000s, 5000s ;\n", "5001, 5000, -5001",
       {"M", "5", "M"}},
      {"a valid minimum in unpacked units", "short", "    pdsi:scale_factor = 0.001f ;\n    pdsi:valid_min = -5.f ;\n",
       "-5001, -5000", {"M", "-5"}},
      // 1 + 2^-24 lies halfway between two floats; its shortest decimal text
      // lies above it, and reads as the upper one.
      {"doubles", "double", "", "0.1, 0.2, 0.30000000000000004, 1.0000000596046448, -1.0000000596046448, 123456.789",
       {"0.1", "0.2", "0.30000000000000004", "1.0000000596046448", "-1.0000000596046448", "123456.789"}},
      {"doubles with a fill value", "double", "    pdsi:_FillValue = -9999. ;\n", "-9999, 0.5", {"M", "0.5"}},
      {"doubles never written", "double", "", "_, 0.5", {"M", "0.5"}},
      {"ints never written", "int", "", "_, 7, -4", {"M", "7", "-4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.clear();
    const fs::path nc = make_file("v.nc", values_cdl(c.type, c.attributes, c.expected.size(), c.data, c.second));
    const ReadValues v = read_values(nc);
    ASSERT_EQ(NetcdfRead::Status::done, v.read.status) << v.read.message;
    ASSERT_EQ(static_cast<std::int32_t>(c.expected.size()), v.grid.NGRID);
    ASSERT_EQ(2, v.years);
    for (std::size_t k = 0; k < c.expected.size(); ++k) {
      const float expected = c.expected[k] == "M" ? missing_value : float_of_text(c.expected[k]);
      EXPECT_EQ(expected, v.at(k, 0)) << "cell " << k << ": " << c.expected[k];
    }
  }
}

// Every value of thousandths within +-9.999, in each form a file may hold
// it, becomes the float that the column text of its decimal gives.
// A classic file's values read straight from the file are those the library
// reads, bit for bit, in every classic format, for the types a file packs
// them in, with the years together or a record apart.
TEST_F(NetcdfValues, ReadStraightFromTheFileAsTheLibraryReadsThem) {
  const std::string fill = "    pdsi:_FillValue = -9999.f ;\n";
  const GridCase cases[] = {
      {"floats, CDF-1", Layout::lat_lon, "float", "classic", 6, 7, 13, 30, 0.5, -115, 0.5, fill, "_"},
      {"packed shorts, CDF-2", Layout::lon_lat, "short", "64-bit-offset", 5, 6, 11, 50, -1, -120, 1,
       "    pdsi:_FillValue = -32767s ;\n    pdsi:scale_factor = 0.001 ;\n", "-32767"},
      {"doubles over an unlimited time axis (a record apart), CDF-5", Layout::lat_lon, "double", "cdf5", 4, 5, 10, 20,
       0.5, 60, 0.5, "    pdsi:_FillValue = -9999. ;\n", "-9999", GridCase::Time::noleap_days, true},
      {"floats over an unlimited time axis, CDF-1", Layout::with_level, "float", "classic", 3, 5, 9, 45, 0.5, 10, 0.5,
       fill, "_", GridCase::Time::years_since, true},
      {"a grid larger than one read of its values", Layout::lat_lon, "float", "classic", large_side, large_side, 5,
       -30, 0.0625, -100, 0.0625, fill, "_", GridCase::Time::years_since, false, 331},
  };
  for (const GridCase& g : cases) {
    SCOPED_TRACE(g.what);
    dir_.clear();
    const fs::path nc = make_file("grid.nc", cdl_of(g, make_grid(g)), g.kind);
    const ReadValues direct = read_values(nc), library = read_values(nc, {}, false);
    ASSERT_EQ(NetcdfRead::Status::done, direct.read.status) << direct.read.message;
    ASSERT_EQ(NetcdfRead::Status::done, library.read.status) << library.read.message;
    EXPECT_EQ(library.grid.LAT, direct.grid.LAT);
    EXPECT_EQ(library.grid.LON, direct.grid.LON);
    EXPECT_EQ(library.years, direct.years);
    ASSERT_EQ(library.columns.size(), direct.columns.size());
    EXPECT_EQ(0, std::memcmp(library.columns.data(), direct.columns.data(), library.columns.size() * sizeof(float)));
  }
}

TEST_F(NetcdfValues, ThousandthsReadAsTheirDecimalTexts) {
  struct Case {
    const char* what;
    std::string type, attributes;
    bool packed;  // the data are whole thousandths
  };
  const Case cases[] = {
      {"floats", "float", "", false},
      {"doubles", "double", "", false},
      {"shorts by a float scale factor", "short", "    pdsi:scale_factor = 0.001f ;\n", true},
      {"shorts by a double scale factor", "short", "    pdsi:scale_factor = 0.001 ;\n", true},
      {"ints by a float scale factor and offset", "int", "    pdsi:scale_factor = 0.001f ;\n    pdsi:add_offset = 0.f ;\n",
       true},
  };
  constexpr std::int32_t top = 9999;
  constexpr std::size_t n = 2 * top + 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.clear();
    std::string data;
    for (std::int32_t k = -top; k <= top; ++k)
      data += (k > -top ? (k % 16 == 0 ? ",\n" : ", ") : "") + (c.packed ? std::to_string(k) : thousandths_text(k));
    const fs::path nc = make_file("v.nc", values_cdl(c.type, c.attributes, n, data, c.packed ? "1" : "0.001"));
    const ReadValues v = read_values(nc);
    ASSERT_EQ(NetcdfRead::Status::done, v.read.status) << v.read.message;
    ASSERT_EQ(static_cast<std::int32_t>(n), v.grid.NGRID);
    int wrong = 0;
    for (std::int32_t k = -top; k <= top; ++k) {
      const float got = v.at(static_cast<std::size_t>(k + top), 0);
      if (got != float_of_text(thousandths_text(k)) && ++wrong <= 5)
        ADD_FAILURE() << thousandths_text(k) << " read as " << got;
    }
    EXPECT_EQ(0, wrong);
  }
}

// Variables over other dimensions are no candidates; of two that are, the
// one chosen is read.
TEST_F(NetcdfValues, TheVariableChosen) {
  const fs::path nc = make_file("two.nc",
                                "netcdf two {\ndimensions:\n  time = 2 ;\n  lat = 1 ;\n  lon = 2 ;\n  nv = 2 ;\n"
                                "variables:\n  int time(time) ;\n    time:units = \"years\" ;\n"
                                "    time:bounds = \"time_bnds\" ;\n  int time_bnds(time, nv) ;\n"
                                "  float lat(lat) ;\n    lat:units = \"degrees_north\" ;\n"
                                "  float lon(lon) ;\n    lon:units = \"degrees_east\" ;\n"
                                "  byte mask(lat, lon) ;\n  float pdsi(time, lat, lon) ;\n"
                                "  float scpdsi(time, lat, lon) ;\ndata:\n  time = 1900, 1901 ;\n"
                                "  time_bnds = 1900, 1901, 1901, 1902 ;\n  lat = 35 ;\n  lon = 1, 2 ;\n"
                                "  mask = 1, 1 ;\n  pdsi = 1, 2, 3, 4 ;\n  scpdsi = -1, -2, -3, -4 ;\n}\n");
  const ReadValues neither = read_values(nc);
  EXPECT_EQ(NetcdfRead::Status::no_variable_chosen, neither.read.status);
  EXPECT_EQ("pdsi(time, lat, lon), scpdsi(time, lat, lon)", neither.read.message);
  for (const std::string variable : {"pdsi", "scpdsi"}) {
    SCOPED_TRACE(variable);
    const ReadValues v = read_values(nc, variable);
    ASSERT_EQ(NetcdfRead::Status::done, v.read.status) << v.read.message;
    EXPECT_EQ(variable + "(time, lat, lon)", v.summary.variable);
    const float sign = variable == "pdsi" ? 1.0f : -1.0f;
    EXPECT_EQ((std::vector<float>{sign * 1, sign * 3, sign * 2, sign * 4}), v.columns);
    EXPECT_EQ(1900, v.first_year);
  }
}

// ---------------------------------------------------------------------------
// Files that cannot be read

class NetcdfBadFiles : public NetcdfTest {};

TEST_F(NetcdfBadFiles, EndTheRunWithAMessageAndNoFiles) {
  const std::string grid_cdl = timed_cdl("time", "  int time(time) ;\n    time:units = \"years\" ;\n", "1850, 1851");
  const auto cut = [this](const fs::path& from, std::size_t bytes, const std::string& name) {
    const std::string whole = read_file(from);
    EXPECT_LT(bytes, whole.size());
    write_file(dir_ / name, whole.substr(0, bytes));
    return dir_ / name;
  };
  std::string many = "netcdf many {\ndimensions:\n  time = 1 ;\n  lat = 1 ;\n  lon = 100000 ;\nvariables:\n"
                     "  int time(time) ;\n    time:units = \"years\" ;\n  float lat(lat) ;\n"
                     "    lat:units = \"degrees_north\" ;\n  double lon(lon) ;\n    lon:units = \"degrees_east\" ;\n"
                     "  float pdsi(time, lat, lon) ;\ndata:\n  time = 1900 ;\n  lat = 35 ;\n  lon = ";
  for (int k = 0; k < 100000; ++k) many += (k > 0 ? (k % 10 == 0 ? ",\n" : ", ") : "") + thousandths_text(k * 3 - 150000);
  many += " ;\n  pdsi = ";
  for (int k = 0; k < 100000; ++k) many += (k > 0 ? (k % 20 == 0 ? ",\n" : ", ") : "") + std::string("1.5");
  many += " ;\n}\n";
  // A netCDF-4 file of some size, cut in the middle.
  std::string big_nc4 = "netcdf big {\ndimensions:\n  time = 40 ;\n  lat = 30 ;\n  lon = 30 ;\nvariables:\n"
                        "  int time(time) ;\n    time:units = \"years\" ;\n  float lat(lat) ;\n"
                        "    lat:units = \"degrees_north\" ;\n  float lon(lon) ;\n    lon:units = \"degrees_east\" ;\n"
                        "  float pdsi(time, lat, lon) ;\ndata:\n  time = 1800";
  for (int k = 1; k < 40; ++k) big_nc4 += ", " + std::to_string(1800 + k);
  big_nc4 += " ;\n  lat = 30";
  for (int k = 1; k < 30; ++k) big_nc4 += ", " + std::to_string(30 + k);
  big_nc4 += " ;\n  lon = -130";
  for (int k = 1; k < 30; ++k) big_nc4 += ", " + std::to_string(-130 + k);
  big_nc4 += " ;\n  pdsi = 0";
  for (int k = 1; k < 40 * 30 * 30; ++k) big_nc4 += (k % 20 == 0 ? ",\n" : ", ") + thousandths_text(k % 9001);
  big_nc4 += " ;\n}\n";

  struct Case {
    const char* what;
    std::function<fs::path()> file;
    std::string variable;
    int status;
    std::string message;  // what the message says after the file's name
  };
  const Case cases[] = {
      {"a text file", [&] { write_file(dir_ / "recon.txt", "title\n1850 1 2\n"); return dir_ / "recon.txt"; }, "", 1,
       "is not a NetCDF file"},
      {"an empty file", [&] { write_file(dir_ / "empty.nc", ""); return dir_ / "empty.nc"; }, "", 1,
       "is not a NetCDF file"},
      {"no file", [&] { return dir_ / "none.nc"; }, "", 1, "cannot be opened"},
      {"a variable the file has not", [&] { return make_file("g.nc", grid_cdl); }, "scpdsi", 1,
       "has no variable 'scpdsi'"},
      {"a variable without a time axis",
       [&] {
         return make_file("g.nc", "netcdf g {\ndimensions:\n  lat = 1 ;\n  lon = 2 ;\nvariables:\n"
                                  "  float lat(lat) ;\n    lat:units = \"degrees_north\" ;\n"
                                  "  float lon(lon) ;\n    lon:units = \"degrees_east\" ;\n  float pdsi(lat, lon) ;\n"
                                  "data:\n  lat = 1 ;\n  lon = 1, 2 ;\n  pdsi = 1, 2 ;\n}\n");
       },
       "pdsi", 1, "has no time axis"},
      {"no variable over time and two horizontal axes", [&] {
         return make_file("g.nc", "netcdf g {\ndimensions:\n  lat = 1 ;\n  lon = 2 ;\nvariables:\n"
                                  "  float lat(lat) ;\n    lat:units = \"degrees_north\" ;\n"
                                  "  float lon(lon) ;\n    lon:units = \"degrees_east\" ;\n  float pdsi(lat, lon) ;\n"
                                  "data:\n  lat = 1 ;\n  lon = 1, 2 ;\n  pdsi = 1, 2 ;\n}\n");
       },
       "", 1, "has no variable over a time axis and two horizontal axes"},
      {"a fourth dimension longer than 1",
       [&] {
         return make_file("g.nc", "netcdf g {\ndimensions:\n  time = 1 ;\n  lev = 3 ;\n  lat = 2 ;\n  lon = 2 ;\n"
                                  "variables:\n  int time(time) ;\n    time:units = \"years\" ;\n"
                                  "  float lat(lat) ;\n    lat:units = \"degrees_north\" ;\n"
                                  "  float lon(lon) ;\n    lon:units = \"degrees_east\" ;\n"
                                  "  float pdsi(time, lev, lat, lon) ;\ndata:\n  time = 1900 ;\n  lat = 1, 2 ;\n"
                                  "  lon = 1, 2 ;\n  pdsi = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 ;\n}\n");
       },
       "pdsi", 1, "a fourth dimension longer than 1"},
      {"a time axis that is not annual",
       [&] {
         return make_file("g.nc", timed_cdl("time", "  double time(time) ;\n    time:units = \"days since 1850-01-01\" ;\n",
                                            "0, 31"));
       },
       "", 1, "not annual"},
      // A file cut short holds fewer values than its header promises; those
      // it lacks are no zeros.
      {"a classic file cut inside its data", [&] { return cut(examples / "sw_recon.nc", 30000, "cut.nc"); }, "", 1,
       "is cut short: its header places values up to byte 58312, and the file holds 30000 bytes"},
      {"a classic file cut inside its header", [&] { return cut(examples / "sw_recon.nc", 300, "cut.nc"); }, "", 1,
       "is cut short: it ends inside its header"},
      // A record count left open (all bits set) is what the library takes
      // for the count: four thousand million years that the file lacks.
      {"a classic file written as a stream",
       [&] {
         std::string cdl = grid_cdl;
         cdl.replace(cdl.find("time = 2"), 8, "time = UNLIMITED");
         std::string bytes = read_file(make_file("whole.nc", cdl));
         bytes.replace(4, 4, "\xff\xff\xff\xff");
         write_file(dir_ / "stream.nc", bytes);
         return dir_ / "stream.nc";
       },
       "", 1, "leaves its number of records open"},
      {"a netCDF-4 file cut short",
       [&] {
         const fs::path whole = make_file("whole.nc", big_nc4, "nc4");
         return cut(whole, fs::file_size(whole) / 2, "cut.nc");
       },
       "", 1, ""},
      {"two candidate variables",
       [&] {
         std::string two = grid_cdl;
         two.replace(two.find("data:"), 5, "  float scpdsi(time, lat, lon) ;\ndata:");
         return make_file("g.nc", two);
       },
       "", 2, "more than one variable could be read; choose one with --variable: pdsi(time, lat, lon), scpdsi(time, lat, lon)"},
      {"more than 99999 grid points", [&] { return make_file("many.nc", many); }, "", 1, "more than 99999 grid points"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.clear();
    const fs::path nc = c.file();
    const Converted r = convert(netcdf_options(nc, c.variable), dir_ / "out");
    EXPECT_EQ(c.status, r.status);
    const std::string prefix = "fauxcrn: error: " + nc.string() + ": ";
    EXPECT_TRUE(r.err.starts_with(prefix)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.message, prefix.size())) << r.err;
    EXPECT_TRUE(r.files.empty()) << r.files.front();
  }
}

// ---------------------------------------------------------------------------
// Hostile and damaged files: each ends the run of the program with exit
// status 1 and a message that names the file, in little memory and time.

class NetcdfHostileFiles : public NetcdfTest {
 protected:
  // A run of the program fauxcrn on `nc`, killed after two minutes.
  test_support::ChildExit run_program(const fs::path& nc) {
    fs::create_directories(dir_ / "out");
    test_support::ChildRun run;
    run.program = test_support::built_program("fauxcrn");
    run.argv = {"fauxcrn", "--netcdf", nc.string(), "--region", "SW", "--out-dir", (dir_ / "out").string()};
    run.seconds = 120;
    return test_support::run_child(run);
  }
};

// A header of a few bytes that declares 2^31 - 1 dimensions, in a file of
// 1 GB that is a hole but for them; and a NetCDF-4 file of 8 KB that declares
// 20000 x 20000 cells and holds none of their values. Either cost
// gigabytes of memory when read by the numbers they declare.
TEST_F(NetcdfHostileFiles, DeclaredSizesCostNoMoreThanTheFileHolds) {
  struct Case {
    const char* what;
    std::function<fs::path()> file;
    std::string message;
  };
  const Case cases[] = {
      {"a classic header declaring 2^31 - 1 dimensions, in a hole of 1 GB",
       [&] {
         const fs::path nc = dir_ / "dimensions.nc";
         write_file(nc, std::string("CDF\x01\0\0\0\0\0\0\0\x0a\x7f\xff\xff\xff", 16));
         fs::resize_file(nc, std::uintmax_t{1} << 30);
         return nc;
       },
       "is cut short: it ends inside its header"},
      {"a NetCDF-4 file declaring 20000 x 20000 cells without their values",
       [&] {
         return make_file("unwritten.nc",
                          "netcdf unwritten {\ndimensions:\n  time = 2 ;\n  lat = 20000 ;\n  lon = 20000 ;\n"
                          "variables:\n  int time(time) ;\n    time:units = \"years\" ;\n  float lat(lat) ;\n"
                          "    lat:units = \"degrees_north\" ;\n  float lon(lon) ;\n"
                          "    lon:units = \"degrees_east\" ;\n  float pdsi(time, lat, lon) ;\n"
                          "data:\n  time = 1850, 1851 ;\n}\n",
                          "nc4");
       },
       "has 400000000 cells, more than can be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.clear();
    const fs::path nc = c.file();
    const test_support::ChildExit e = run_program(nc);
    EXPECT_EQ(1, e.status) << e.err;
    const std::string prefix = "fauxcrn: error: " + nc.string() + ": ";
    EXPECT_TRUE(e.err.starts_with(prefix)) << e.err;
    EXPECT_NE(std::string::npos, e.err.find(c.message, prefix.size())) << e.err;
    // Reading by the declared numbers takes more than 1.5 GB.
    EXPECT_LT(e.peak_kb, 256 * 1024);
  }
}

// NetCDF-4 files of a few kilobytes, each damaged in one byte, on which the
// HDF5 library crashes (SIGSEGV) or loops for ever. The library reads them
// in a child process, which is killed after its deadline (20 s for a small
// file).
TEST_F(NetcdfHostileFiles, DamagedFilesThatTheLibraryCannotRead) {
  const fs::path fixtures = fs::path(FAUXCRN_SOURCE_DIR) / "tests" / "driver" / "fixtures";
  struct Case {
    const char* file;
    std::string message;
  };
  const Case cases[] = {
      {"nc4_damaged_crashes_library.nc", "the NetCDF library was killed by signal"},
      {"nc4_damaged_hangs_library.nc", "the NetCDF library did not finish reading it within 20 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path nc = fixtures / c.file;
    const test_support::ChildExit e = run_program(nc);
    EXPECT_EQ(0, e.signal);
    EXPECT_EQ(1, e.status) << e.err;
    const std::string prefix = "fauxcrn: error: " + nc.string() + ": cannot be read (damaged?): ";
    EXPECT_TRUE(e.err.starts_with(prefix)) << e.err;
    EXPECT_NE(std::string::npos, e.err.find(c.message, prefix.size())) << e.err;
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
  }
}

// ---------------------------------------------------------------------------
// The command line

// The NetCDF file is an input like the column text files: no output may be
// it, under any name, and the run ends before anything is written.
TEST_F(NetcdfBadFiles, OutputThatIsTheNetcdfFileEndsTheRun) {
  const std::string cdl = timed_cdl("time", "  int time(time) ;\n    time:units = \"years\" ;\n", "1850, 1851");
  struct Case {
    const char* what;
    std::function<fs::path(const fs::path& out)> file;  // the NetCDF file, given the output directory
    std::string message;
  };
  const Case cases[] = {
      {"the chronology a symbolic link to it",
       [&](const fs::path& out) {
         const fs::path nc = make_file("g.nc", cdl);
         fs::create_symlink(nc, out / "!SW.CRN");
         return nc;
       },
       "/!SW.CRN' is the input file '"},
      {"the header listing a hard link to it",
       [&](const fs::path& out) {
         const fs::path nc = make_file("g.nc", cdl);
         fs::create_hard_link(nc, out / "SW_Recon_Headers.txt");
         return nc;
       },
       "/SW_Recon_Headers.txt' is the input file '"},
      {"the file named as the chronology, by another spelling",
       [&](const fs::path& out) {
         fs::copy_file(make_file("g.nc", cdl), out / "!SW.CRN");
         return out / "." / "!SW.CRN";
       },
       "/!SW.CRN' is the input file '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = dir_ / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    const fs::path nc = c.file(out);
    const std::string before = read_file(nc);
    const Converted r = convert(netcdf_options(nc), out);
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    EXPECT_EQ(before, read_file(nc));
  }
}

TEST(NetcdfCommandLine, NetcdfTakesThePlaceOfTheTextFiles) {
  if (!netcdf_supported()) GTEST_SKIP() << "this build reads no NetCDF files";
  struct Case {
    std::vector<std::string_view> args;
    std::string refusal;  // empty: accepted
  };
  const Case cases[] = {
      {{"--netcdf", "g.nc", "--coords", "xy.txt", "--region", "SW"},
       "--coords: --netcdf takes the place of --coords, --order and --recon"},
      {{"--recon", "r.txt", "--netcdf=g.nc", "--region", "SW"},
       "--recon: --netcdf takes the place of --coords, --order and --recon"},
      {{"--coords", "xy.txt", "--order", "1", "--recon", "r.txt", "--variable", "pdsi", "--region", "SW"},
       "--variable goes with --netcdf"},
      {{"--netcdf", "g.nc"}, "missing --region"},
      {{"--netcdf", "g.nc", "--variable", "", "--region", "SW"}, "--variable: empty variable name"},
      {{"--netcdf", "g.nc", "--region", "SW"}, ""},
      {{"--netcdf=g.nc", "--variable=scpdsi", "--region=SW", "--quiet"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal.empty() ? "accepted" : c.refusal);
    if (c.refusal.empty()) {
      const CommandLine cl = parse_command_line(c.args);
      ASSERT_EQ(CommandLine::Action::batch, cl.action) << cl.error;
      EXPECT_EQ("g.nc", cl.batch.netcdf.file);
      EXPECT_EQ(cl.batch.quiet ? "scpdsi" : "", cl.batch.netcdf.variable);
      EXPECT_EQ("SW", cl.batch.region);
      EXPECT_EQ("", cl.batch.coordinates);
    } else {
      std::istringstream in;
      std::ostringstream out, err;
      EXPECT_EQ(2, run_command_line(c.args, in, out, err));
      EXPECT_EQ("", out.str());
      EXPECT_TRUE(err.str().starts_with("fauxcrn: error: " + c.refusal + "\n")) << err.str();
    }
  }
}

}  // namespace
}  // namespace driver
