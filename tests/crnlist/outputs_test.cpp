// The files crnlist writes (echoes, values, plot) are replaced whole, and
// only by a listing that ends well: one that fails leaves them as they were.
// A write that fails names its file and the system's reason; standard output
// that cannot be written ends with status 1 too, also for --help and
// --version.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crnlist_support.hpp"
#include "tests/support/child_run.hpp"
#include "tests/support/platform.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using crnlist_test::crnlist;
using crnlist_test::header;
using crnlist_test::Listing;
using crnlist_test::SeriesFile;
using test_support::read_file;
using test_support::ScratchDir;
using test_support::write_file;

const fs::path program = test_support::built_program("crnlist");

class Outputs : public ::testing::Test {
 protected:
  void SetUp() override {
    SeriesFile(series_)
        .line(header("GP0001", "1703  1705"))
        .series("IW", "GP0001", 1703, {1.0f, 0.5f, 1.5f}, {10, 10, 10});
    write_file(text_, "Site notes\nno values here\n");
  }
  std::vector<std::string> with_outputs(const fs::path& file) const {
    return {"--echo", (dir_ / "echo.txt").string(), "--values", (dir_ / "values.csv").string(),
            "--plot", (dir_ / "plot.svg").string(), file.string()};
  }
  void put_old_outputs() const {
    for (const char* name : {"echo.txt", "values.csv", "plot.svg"}) write_file(dir_ / name, "old\n");
  }

  ScratchDir dir_{"crnlist-outputs"};
  const fs::path series_ = dir_ / "!SW.CRN";
  const fs::path text_ = dir_ / "notes.txt";
};

TEST_F(Outputs, OnlyAListingThatEndsWellReplacesThem) {
  put_old_outputs();
  // No series in the file: an error, and every output stays.
  EXPECT_EQ(crnlist(with_outputs(text_)).status, crnlist::exit_unreadable);
  for (const char* name : {"echo.txt", "values.csv", "plot.svg"}) EXPECT_EQ(read_file(dir_ / name), "old\n") << name;
  // A series file that cannot be opened: the same.
  EXPECT_EQ(crnlist(with_outputs(dir_ / "missing.crn")).status, crnlist::exit_unreadable);
  for (const char* name : {"echo.txt", "values.csv", "plot.svg"}) EXPECT_EQ(read_file(dir_ / name), "old\n") << name;

  EXPECT_EQ(crnlist(with_outputs(series_)).status, crnlist::exit_listed);
  const std::string row = series_.string() + ",1,GP0001,SW,35.75,-105.25,";
  EXPECT_EQ(read_file(dir_ / "values.csv"), "file,series,id,region,latitude,longitude,year,value,depth\n" + row +
                                                "1703,1.000,10\n" + row + "1704,0.500,10\n" + row + "1705,1.500,10\n");
  EXPECT_TRUE(read_file(dir_ / "echo.txt").find("Title of data:") != std::string::npos);
  EXPECT_NE(read_file(dir_ / "plot.svg").find("<svg"), std::string::npos);
  // Nothing but the outputs and the two series files is left.
  EXPECT_EQ(5, std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()));
}

TEST_F(Outputs, WriteThatFailsNamesItsFile) {
  SKIP_ON_WINDOWS("no /dev/full");
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  struct Case {
    const char* option;
    const char* what;
  };
  for (const Case c : {Case{"--echo", "echo"}, Case{"--values", "values"}, Case{"--plot", "plot"}}) {
    SCOPED_TRACE(c.option);
    const Listing r = crnlist({c.option, "/dev/full", series_.string()});
    EXPECT_EQ(r.status, crnlist::exit_unreadable);
    EXPECT_TRUE(r.err.ends_with(std::string("crnlist: error: /dev/full: cannot write the ") + c.what +
                                " file: No space left on device\n"))
        << r.err;
  }
}

// The built program with its standard output on `out` (closed when empty).
test_support::ChildExit run_program(const std::vector<std::string>& args, const char* out) {
  test_support::ChildRun child;
  child.program = program;
  child.argv = {"crnlist"};
  child.argv.insert(child.argv.end(), args.begin(), args.end());
  child.out_path = out;
  child.out_closed = *out == '\0';
  return test_support::run_child(child);
}

TEST_F(Outputs, StandardOutputFullOrClosed) {
  ASSERT_TRUE(fs::exists(program)) << program << " is not built";
  if (!test_support::passed_over_on_windows("standard output on /dev/full") && fs::exists("/dev/full")) {
    for (const char* option : {"--version", "--help"}) {
      SCOPED_TRACE(option);
      const test_support::ChildExit r = run_program({option}, "/dev/full");
      EXPECT_EQ(1, r.status);
      EXPECT_EQ("crnlist: error: cannot write to standard output: No space left on device\n", r.err);
    }
  }
  // Started without standard output, the table never goes into the series
  // file, which the listing opens first.
  const std::string before = read_file(series_);
  EXPECT_EQ(0, run_program({"-q", series_.string()}, "").status);
  EXPECT_EQ(before, read_file(series_));
}

// Standard output sent to a series file (`crnlist x.crn >> x.crn`) would
// take the table, or the CSV of --values -, into the file being read: the
// listing is refused before anything is read or written, under any name of
// the file and whichever of the files it is. Sent to another file, the
// listing goes there.
TEST_F(Outputs, StandardOutputThatIsASeriesFileIsRefused) {
  ASSERT_TRUE(fs::exists(program)) << program << " is not built";
  const fs::path other = dir_ / "other.crn";
  fs::copy_file(series_, other);
  const fs::path link = dir_ / "link.crn";
  test_support::link_another_name(series_, link);
  const std::string before = read_file(series_);
  struct Case {
    std::vector<std::string> args;
    std::string named;  // the series file the message names
  };
  const Case cases[] = {
      {{series_.string()}, series_.string()},
      {{"--values", "-", series_.string()}, series_.string()},
      {{"--csv", link.string()}, link.string()},
      {{other.string(), series_.string()}, series_.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const test_support::ChildExit r = run_program(c.args, series_.string().c_str());
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("crnlist: error: " + c.named +
                  ": standard output is this series file, which would be written while it is read\n",
              r.err);
    EXPECT_EQ(before, read_file(series_));
  }
  const fs::path table = dir_ / "table.txt";
  write_file(table, "");
  EXPECT_EQ(0, run_program({"-q", series_.string()}, table.string().c_str()).status);
  EXPECT_EQ(crnlist({"-q", series_.string()}).out, read_file(table));
}

}  // namespace
