// From reconstructions to one data frame: fauxcrn converts three regions in
// batch mode, one call of crnlist lists all three chronology files into one
// values table and one sites table, and R's read.csv and Python's csv module
// read them back with every value under its file, region, grid point and
// coordinates, the coordinates those of the grid points converted.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/crnlist/csv_read_back.hpp"
#include "tests/support/command.hpp"
#include "tests/support/platform.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::run_command;
using test_support::shell_quoted;

// A grid point as converted, and where it must come out.
struct GridPoint {
  const char* region;
  const char* id;
  const char* coordinates;  // latitude and longitude, as the coordinate file holds them
  int first_year;           // the years before it are missing in the reconstruction
  // The coordinates as crnlist writes them: degrees and minutes cut from
  // the coordinate as fauxcrn cuts them, then in decimal degrees.
  const char* latitude;
  const char* longitude;
};

const GridPoint grid_points[] = {
    {"NW", "GP0001", "45.5 -120.25", 1901, "45.5", "-120.25"},
    {"NW", "GP0002", "47.0 -117.75", 1901, "47", "-117.75"},
    // 33.3 as a 32-bit float cuts to 33 17.
    {"SW", "GP0001", "33.3 -112.5", 1901, "33.28333333333333", "-112.5"},
    {"SW", "GP0002", "35.75 -105.25", 1904, "35.75", "-105.25"},
    // -0.5 stands as 0 30: the header line has no place for its sign.
    {"TR", "GP0001", "-0.5 36.75", 1901, "0.5", "36.75"},
    {"TR", "GP0002", "-33.5 151.25", 1901, "-33.5", "151.25"},
};
constexpr int last_year = 1912;

// The coordinate file and the reconstruction file of one region: its two
// grid points, every year from 1901 to 1912, missing values before a grid
// point's first year.
void write_region(const fs::path& dir, const std::string& region) {
  std::string coordinates;
  std::vector<const GridPoint*> points;
  for (const GridPoint& g : grid_points)
    if (region == g.region) {
      coordinates += std::string(g.coordinates) + "\n";
      points.push_back(&g);
    }
  std::string recon = "Synthetic PDSI reconstruction, region " + region + "\n";
  for (int year = 1901; year <= last_year; ++year) {
    recon += std::to_string(year);
    for (std::size_t p = 0; p < points.size(); ++p) {
      const int step = (year * 7 + static_cast<int>(p) * 13) % 11 - 5;
      // Appended piece by piece: GCC 12 warns falsely of an overlap for a
      // literal added before a string here.
      recon += ' ';
      recon += year < points[p]->first_year ? "-99.999" : std::to_string(step * 0.5);
    }
    recon += "\n";
  }
  test_support::write_file(dir / (region + "_xy.txt"), coordinates);
  test_support::write_file(dir / (region + "_recon.txt"), recon);
}

// A program of this build on a shell's command line, started by the
// emulator of a cross build.
std::string program(std::string_view name) {
  std::string command = shell_quoted(test_support::built_program(name).string());
  if (!test_support::emulator.empty()) command = std::string(test_support::emulator) + " " + command;
  return command;
}

TEST(RegionsEndToEnd, OneCallGivesOneTableForRAndPython) {
  SKIP_ON_WINDOWS("runs the programs in a POSIX shell loop");
  if (!test_support::have_program("Rscript")) GTEST_SKIP() << "Rscript is not installed";
  ASSERT_TRUE(fs::exists(test_support::built_program("fauxcrn"))) << "fauxcrn is not built";
  ASSERT_TRUE(fs::exists(test_support::built_program("crnlist"))) << "crnlist is not built";
  test_support::ScratchDir dir("crnlist-regions");
  for (const char* region : {"NW", "SW", "TR"}) write_region(dir.path(), region);
  fs::create_directory(dir / "out");

  const auto run = run_command(
      "cd " + shell_quoted(dir.path().string()) + " && for region in NW SW TR; do " + program("fauxcrn") +
      " --coords ${region}_xy.txt --order lat-lon --recon ${region}_recon.txt --region $region --out-dir out"
      " --quiet || exit 1; done && " +
      program("crnlist") + " --values - --sites sites.csv out/*.CRN > values.csv 2> summary.txt");
  ASSERT_EQ(run.status, 0) << test_support::read_file(dir / "summary.txt");

  // R: the columns of the types a data frame needs; per grid point its
  // region, coordinates (near the known ones to far below a minute, and the
  // minutes back from them) and number of values; sites joined to values.
  const std::string r_script = R"(
v <- read.csv("values.csv")
s <- read.csv("sites.csv")
stopifnot(is.integer(v$year), is.numeric(v$value), is.integer(v$depth), all(v$depth == 10),
          is.numeric(v$latitude), is.numeric(v$longitude), all(abs(v$value - 1) < 1))
j <- merge(v, s[, c("file", "series", "grid_point")], by = c("file", "series"))
stopifnot(nrow(j) == nrow(v))
minutes <- function(x) round((abs(x) - trunc(abs(x))) * 60)
for (i in seq_len(nrow(s))) {
  n <- sum(v$file == s$file[i] & v$series == s$series[i])
  cat(s$file[i], s$region[i], s$id[i], sprintf("%.10f %.10f", s$latitude[i], s$longitude[i]),
      minutes(s$latitude[i]), minutes(s$longitude[i]), s$first[i], s$last[i], n, "\n")
}
)";
  test_support::write_file(dir / "check.R", r_script);
  const auto r = run_command("cd " + shell_quoted(dir.path().string()) + " && Rscript check.R 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  std::string expected;
  for (const GridPoint& g : grid_points) {
    const double latitude = std::stod(g.latitude);
    const double longitude = std::stod(g.longitude);
    const auto minutes = [](double x) {
      return std::to_string(std::lround((std::fabs(x) - std::trunc(std::fabs(x))) * 60));
    };
    char degrees[64];
    std::snprintf(degrees, sizeof degrees, "%.10f %.10f", latitude, longitude);
    expected += "out/!" + std::string(g.region) + ".CRN " + g.region + " " + g.id + " " + degrees + " " +
                minutes(latitude) + " " + minutes(longitude) + " " + std::to_string(g.first_year) + " " +
                std::to_string(last_year) + " " + std::to_string(last_year - g.first_year + 1) + " \n";
  }
  EXPECT_EQ(r.out, expected);

  // Python: every row under its file, region, id and the coordinates'
  // exact text, with a year and a value in thousandths.
  const crnlist_test::Rows rows = crnlist_test::python_rows(dir / "values.csv");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), (std::vector<std::string>{"file", "series", "id", "region", "latitude", "longitude", "year",
                                                    "value", "depth"}));
  using Site = std::tuple<std::string, std::string, std::string, std::string, std::string>;
  std::multiset<Site> seen;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& row = rows[i];
    seen.insert({row[0], row[3], row[2], row[4], row[5]});
    EXPECT_EQ(row[7].size(), 5u) << row[7];
    EXPECT_EQ(row[8], "10");
  }
  std::multiset<Site> expected_rows;
  for (const GridPoint& g : grid_points)
    for (int year = g.first_year; year <= last_year; ++year)
      expected_rows.insert({"out/!" + std::string(g.region) + ".CRN", g.region, g.id, g.latitude, g.longitude});
  EXPECT_EQ(seen, expected_rows);
}

}  // namespace
