/*
 * Runs the series lister in-process on small files and compares its status, table and error stream
 * with the expected text. SeriesFile writes most of the input through TRRW's own write modes, so a
 * listing also shows that what was written reads back. crnlist() then hands the arguments to
 * series::run_crnlist and gathers what comes out in a Listing. A SeriesFile must be destroyed
 * before its file is listed, since its destructor closes the unit. The tests go from whole
 * listings to series cut short or too long for the arrays, and then to unreadable files and wrong
 * arguments.
 */
#include "series/series_listing.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "series/trrw.hpp"
#include "tests/support/scratch_dir.hpp"
#include "textio/io.hpp"

namespace {

using test_support::read_file;
using test_support::ScratchDir;
using test_support::write_file;

// What one run gave. The two streams are kept apart because several tests check that the table
// stays free of echoes and messages.
struct Listing {
  int status;
  std::string out;
  std::string err;
};

// The views point into `args`, which outlives the call, so no argument is copied. No program name
// is passed: the first element is already an option or a file.
Listing crnlist(const std::vector<std::string>& args) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  std::ostringstream out;
  std::ostringstream err;
  const int status = series::run_crnlist(views, out, err);
  return {status, out.str(), err.str()};
}

// Writes a series file line by line and series by series, the series through
// TRRW's write modes, as fauxcrn writes a chronology file.
class SeriesFile {
 public:
  // The path is created anew or overwritten. The check is an EXPECT because a fatal ASSERT returns
  // from its function and cannot be used in a constructor.
  explicit SeriesFile(const std::filesystem::path& path) : io_(no_input_, console_, errors_) {
    EXPECT_TRUE(io_.open(unit, path.string(), textio::OpenStatus::replace, textio::on_error));
  }
  // Closing here lets a test write a file in one chained statement: the temporary dies at the
  // semicolon, and the file can be listed on the next line.
  ~SeriesFile() { io_.close(unit); }

  // Writes one text line as it stands, by way of the "(A)" layout. The reference returned allows
  // chaining, so records land in the file in the order of the calls.
  SeriesFile& line(std::string_view text) {
    static const textio::Layout whole_line = textio::Layout::fixed("(A)");
    io_.write(unit, whole_line, {text});
    return *this;
  }
  // Takes its arguments by value, so TRRW works on copies and a caller's vectors stay as they
  // were. The count comes from `values`. `depths` is given with mode "IW" and left empty with
  // "MW", whose series list "-" as their depth.
  SeriesFile& series(std::string_view mode, std::string id, std::int32_t first, std::vector<float> values,
                     std::vector<std::int32_t> depths = {}) {
    std::int32_t count = static_cast<std::int32_t>(values.size());
    std::int32_t nser = 0;
    std::array<char, 80> title;
    series::TRRW(io_, id, first, count, values, depths, nser, unit, 0, mode, title);
    return *this;
  }

 private:
  static constexpr std::int32_t unit = 10;
  std::istringstream no_input_;
  std::ostringstream console_;
  std::ostringstream errors_;
  // Must stay declared after the three streams: members are constructed in the order of their
  // declaration, and the constructor hands these streams to io_.
  textio::Io io_;
};

// A 120-character header line of a grid point, as fauxcrn writes it.
std::string header(std::string_view id, std::string_view years) {
  // Six characters stand before the id, so a 6-character id fills columns 7 to 12. The conversion
  // test below cuts the same columns out of its fixture with substr(6, 6).
  std::string h = "SW    " + std::string(id) + "   PDSI   " + std::string(years) +
                  "   35 45  -105 15   Grid Point #: 000001 recon.txt";
  h.resize(120, ' ');
  return h;
}

// TRRW's console echo of the first text line of a series.
std::string echo_of(std::string_view line) { return "\n Title of data:\n " + std::string(line.substr(0, 80)) + "\n"; }

const std::string heading =
    "    no  id         first    last   values       mean        min        max    depth\n";
// The last line of each usage error and the first line of the help text, so a new option has to be
// entered here too.
const std::string usage = "usage: crnlist [--measurements] [--echo FILE | --quiet] FILE\n";

// Three grid points, each a header line and its index records: one starting
// inside a decade, one ending in slot 10 (followed by a filler record), one
// in negative years; depths not all alike.
class Chronology : public ::testing::Test {
 protected:
  // Runs anew for each test of the fixture. The values are binary fractions with round means:
  // GP0002 alternates 0.25 and 0.75 for a mean of 0.500, and its depths 1 to 10 add up to 55, a
  // mean of 5.50.
  void SetUp() override {
    SeriesFile(file_)
        .line(header("GP0001", "1703  1705"))
        .series("IW", "GP0001", 1703, {1.0f, 0.5f, 1.5f}, {10, 10, 10})
        .line(header("GP0002", "1690  1699"))
        .series("IW", "GP0002", 1690, {0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f},
                {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
        .line(header("GP0003", " -23   -21"))
        .series("IW", "GP0003", -23, {2.0f, 0.5f, 0.5f}, {3, 3, 3});
  }

  // The last year is first + count - 1: 1690 + 10 - 1 = 1699, and -23 + 3 - 1 = -21. The closing
  // line adds up the counts, 3 + 10 + 3 = 16.
  const std::string table = heading +
      "     1  GP0001      1703    1705        3      1.000      0.500      1.500    10.00\n"
      "     2  GP0002      1690    1699       10      0.500      0.250      0.750     5.50\n"
      "     3  GP0003       -23     -21        3      1.000      0.500      2.000     3.00\n"
      "3 series, 16 values\n";
  // One echo for each header line, in file order. The header has 120 characters, but the echo
  // holds its first 80.
  const std::string echoes = echo_of(header("GP0001", "1703  1705")) +
                             echo_of(header("GP0002", "1690  1699")) +
                             echo_of(header("GP0003", " -23   -21"));

  // Declared before file_, whose initializer builds its path from this directory.
  ScratchDir dir_{"crnlist"};
  std::filesystem::path file_ = dir_ / "!SW.CRN";
};

// The table must be the same under each option; what changes is where the echoes go.
TEST_F(Chronology, OneLinePerGridPointWithTheEchoesKeptOffTheTable) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string err;
    std::string echo_file;  // expected content of dir/echo.txt; not made when empty
  };
  const std::string echo_path = (dir_ / "echo.txt").string();
  const Case cases[] = {
      {"echoes on standard error", {}, echoes, ""},
      {"echoes discarded", {"--quiet"}, "", ""},
      {"echoes discarded, short option", {"-q"}, "", ""},
      {"echoes to a file", {"--echo", echo_path}, "", echoes},
      {"echoes to a file, one argument", {"--echo=" + echo_path}, "", echoes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both file cases use the same path. Without the removal the second would pass on the file
    // left by the first, even if "--echo=" wrote nothing.
    std::filesystem::remove(echo_path);
    std::vector<std::string> args = c.options;
    args.push_back(file_.string());
    const Listing r = crnlist(args);
    EXPECT_EQ(r.status, series::crnlist_listed);
    EXPECT_EQ(r.out, table);
    EXPECT_EQ(r.err, c.err);
    // An empty expectation means that no echo file may have been made, which is stricter than
    // finding an empty one.
    if (c.echo_file.empty())
      EXPECT_FALSE(std::filesystem::exists(echo_path));
    else
      EXPECT_EQ(read_file(echo_path), c.echo_file);
  }
}

// The directory "no" is never created, so the echo file cannot be made. The empty output shows
// that the run gives up before it prints the heading.
TEST_F(Chronology, EchoFileThatCannotBeWritten) {
  const std::string echo_path = (dir_ / "no" / "echo.txt").string();
  const Listing r = crnlist({"--echo", echo_path, file_.string()});
  EXPECT_EQ(r.status, series::crnlist_unreadable);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "crnlist: cannot write the echo file '" + echo_path + "'\n");
}

// The chronology file of the driver's end-to-end tests, written by the
// conversion itself: one series per header line, under the header's id.
TEST(Crnlist, ChronologyOfTheConversionListsEveryGridPoint) {
  const std::string fixtures = std::string(FAUXCRN_SOURCE_DIR) + "/tests/driver/fixtures/";
  const Listing r = crnlist({"--quiet", fixtures + "small.crn"});
  // Fatal on failure, because the rest of the test takes the table apart row by row. The error
  // stream is added to the message to tell why.
  ASSERT_EQ(r.status, series::crnlist_listed) << r.err;

  std::istringstream headers(read_file(fixtures + "small_headers.txt"));
  std::istringstream table(r.out);
  std::string h;
  std::string row;
  std::getline(table, row);
  // getline drops the line end, so it is put back before the comparison.
  EXPECT_EQ(row + "\n", heading);
  int n = 0;
  while (std::getline(headers, h)) {
    ++n;
    ASSERT_TRUE(std::getline(table, row));
    // The number is right-justified in 6 columns, then come two blanks, the 6-character id and two
    // blanks: 16 characters. The choice of blanks covers one and two digits, so it holds for up to
    // 99 grid points.
    EXPECT_EQ(row.substr(0, 16), (n < 10 ? "     " : "    ") + std::to_string(n) + "  " + h.substr(6, 6) + "  ");
  }
  // After one row per header the next line must be the total, with the same number of series.
  // Nothing may follow it, so a surplus series or a closing remark would fail here.
  ASSERT_TRUE(std::getline(table, row));
  EXPECT_TRUE(row.starts_with(std::to_string(n) + " series, ")) << row;
  EXPECT_FALSE(std::getline(table, row));
}

// Measurement series carry no depths, hence the "-" in the last column. TREE02 has 12 values with
// a sum of 18, so its mean is 1.500 and its last year is 1695 + 12 - 1 = 1706. The single text
// line gives a single echo, padded to 80 columns.
TEST(Crnlist, MeasurementSeries) {
  ScratchDir dir("crnlist");
  SeriesFile(dir / "rw.txt")
      .line("Ring widths of two trees")
      .series("MW", "TREE01", 1703, {1.0f, 0.5f, 1.5f})
      .series("MW", "TREE02", 1695, {2.0f, 1.0f, 2.0f, 1.0f, 2.0f, 1.0f, 2.0f, 1.0f, 2.0f, 1.0f, 2.0f, 1.0f});
  const Listing r = crnlist({"--measurements", (dir / "rw.txt").string()});
  EXPECT_EQ(r.status, series::crnlist_listed);
  // The 6-character ids stand right-justified in the 8-column id field.
  EXPECT_EQ(r.out, heading +
                       "     1    TREE01    1703    1705        3      1.000      0.500      1.500        -\n"
                       "     2    TREE02    1695    1706       12      1.500      1.000      2.000        -\n"
                       "2 series, 15 values\n");
  std::string title = "Ring widths of two trees";
  title.resize(80, ' ');
  EXPECT_EQ(r.err, echo_of(title));
}

// Pairs of an index record: value in 4 columns, depth in 3.
#define FILL "9990  0"
// Macros rather than constants, because adjacent string literals are joined by the compiler.
// "GP00091710" FILL5 FILL5 gives 10 characters and ten pairs of 7, a record of 80 columns.
#define FILL5 FILL FILL FILL FILL FILL

// Mixes index records and headed blocks in one file, to show that each series is still listed
// under its own number, in file order, after a block or an empty series.
TEST(Crnlist, HeadedBlocksAndEmptySeries) {
  ScratchDir dir("crnlist");
  std::string marked_title = "Block one, tree-ring widths";
  // Puts the '#' in column 80. "Block two" below gets there by its 9 characters and 70 blanks.
  marked_title.resize(79, ' ');
  marked_title += '#';
  SeriesFile(dir / "mixed.txt")
      .series("IW", "GP0001", 1700, {1.0f, 0.8f}, {4, 6})
      .line(marked_title)
      .line("N        3      1850  (3F8.3)")
      .line("   1.000   2.000   3.000")
      .line("GP00091710" FILL5 FILL5)  // a series without values
      .series("IW", "GP0002", 1700, {5.0f, 5.0f, 5.0f, 5.0f}, {1, 1, 1, 1})
      .line("Block two" + std::string(70, ' ') + "#")
      .line("N        4      1900  (2F8.3)")
      .line("   1.000   2.000");  // the file ends after two of four values
  const Listing r = crnlist({(dir / "mixed.txt").string()});
  // The block cut short at the end changes the status, although the four series before it are
  // complete.
  EXPECT_EQ(r.status, series::crnlist_listed_in_part);
  // A block is listed under the first 8 characters of its title. The cut block keeps the count its
  // header announces, so its last year is 1900 + 4 - 1 = 1903 and the total is 2 + 3 + 0 + 4 + 4 =
  // 13. Its mean comes from the two values read: (1 + 2) / 2 = 1.500.
  EXPECT_EQ(r.out, heading +
                       "     1  GP0001      1700    1701        2      0.900      0.800      1.000     5.00\n"
                       "     2  Block on    1850    1852        3      2.000      1.000      3.000        -\n"
                       "     3  GP0009      1710       -        0          -          -          -        -\n"
                       "     4  GP0002      1700    1703        4      5.000      5.000      5.000     1.00\n"
                       "     5  Block tw    1900    1903        4      1.500      1.000      2.000        -"
                       "  cut short: 2 of 4 values read\n"
                       "5 series, 13 values\n"
                       "1 headed block cut short, listed with statistics of the values read\n");
  // DATAR's message goes where the echoes go.
  EXPECT_EQ(r.err, ">> Sbr DATAR:  Unexpected end reading data\n");
}

TEST(Crnlist, SeriesLongerThanTheArrays) {
  ScratchDir dir("crnlist");
  // 100005 values need years from -99999 to 5 to keep every year field
  // filled; a first record of the year -99999 holds only 4 id characters.
  std::vector<float> values(series::crnlist_capacity, 1.0f);
  // The five values past the capacity are 9.0 and the rest 1.0. The maximum of 1.000 in the table
  // shows that they stay out of the statistics, while the count of 100005 includes them.
  values.insert(values.end(), 5, 9.0f);
  std::vector<std::int32_t> depths(values.size(), 10);
  SeriesFile(dir / "long.crn")
      .series("IW", "GP0001", -99999, values, depths)
      .series("IW", "GP0002", 1700, {0.5f}, {2});
  // No --quiet here: the file has no text line, so the error stream must be empty even with the
  // echoes on. GP0002 in the table shows that reading goes on at the right place after the long
  // series.
  const Listing r = crnlist({(dir / "long.crn").string()});
  EXPECT_EQ(r.status, series::crnlist_listed_in_part);
  EXPECT_EQ(r.out, heading +
                       "     1  GP00      -99999       5   100005      1.000      1.000      1.000    10.00"
                       "  too long: 100000 of 100005 values stored\n"
                       "     2  GP0002      1700    1700        1      0.500      0.500      0.500     2.00\n"
                       "2 series, 100006 values\n"
                       "1 series too long for the arrays of 100000 values, listed with statistics of the "
                       "values stored\n");
  EXPECT_EQ(r.err, "");
}

// "IR" leaves the sample depths alone when the id it is handed begins with
// "******"; the id of one series must not reach the read of the next.
TEST(Crnlist, IdOfStarsDoesNotCostTheNextSeriesItsDepths) {
  ScratchDir dir("crnlist");
  SeriesFile(dir / "stars.crn")
      .series("IW", "******", 1700, {1.0f}, {7})
      .series("IW", "GP0002", 1700, {1.0f}, {8});
  const Listing r = crnlist({(dir / "stars.crn").string()});
  // The 8.00 is what matters: it is the depth stored with GP0002, so the second read did fill in
  // the depths.
  EXPECT_EQ(r.out, heading +
                       "     1  ******      1700    1700        1      1.000      1.000      1.000     7.00\n"
                       "     2  GP0002      1700    1700        1      1.000      1.000      1.000     8.00\n"
                       "2 series, 2 values\n");
}

// An empty file is no failure: the heading and a total of zero are printed, with the status of a
// complete listing.
TEST(Crnlist, EmptyFileListsNoSeries) {
  ScratchDir dir("crnlist");
  write_file(dir / "empty.crn", "");
  const Listing r = crnlist({(dir / "empty.crn").string()});
  EXPECT_EQ(r.status, series::crnlist_listed);
  EXPECT_EQ(r.out, heading + "0 series, 0 values\n");
  EXPECT_EQ(r.err, "");
}

TEST(Crnlist, TwentySixthTextLineStopsTheListing) {
  ScratchDir dir("crnlist");
  const std::string path = (dir / "notes.crn").string();
  {
    // The inner block ends the life of `f`, which closes the file before it is listed.
    SeriesFile f(path);
    f.series("IW", "GP0001", 1700, {1.0f}, {10});
    // One line more than the 25 that the message names. GP0002 is written behind them to show that
    // the listing does not get that far.
    for (int i = 1; i <= 26; ++i) f.line("Site notes, line " + std::to_string(i));
    f.series("IW", "GP0002", 1700, {1.0f}, {10});
  }
  const Listing r = crnlist({"--quiet", path});
  EXPECT_EQ(r.status, series::crnlist_unreadable);
  // GP0001 was printed before the stop and remains, but no total line follows, so the table does
  // not look finished.
  EXPECT_EQ(r.out, heading +
                       "     1  GP0001      1700    1700        1      1.000      1.000      1.000    10.00\n");
  // --quiet discards the echoes and not the messages: TRRW's line still comes through, followed by
  // crnlist's own.
  EXPECT_EQ(r.err, "Sbr TRRW:  Over 25 text lines\ncrnlist: '" + path + "': reading stopped after 1 series\n");
}

TEST(Crnlist, FilesThatCannotBeRead) {
  ScratchDir dir("crnlist");
  const std::string missing = (dir / "missing.crn").string();
  const std::string directory = dir.path().string();
  struct Case {
    std::string file;
    std::string out;
    std::string err;
  };
  // Both fail before the heading is printed, unlike a read that fails later. The reasons are the
  // system's own error texts, so their wording depends on the platform.
  std::vector<Case> cases = {
      {missing, "", "crnlist: cannot open '" + missing + "': No such file or directory\n"},
      {directory, "", "crnlist: cannot open '" + directory + "': Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Listing r = crnlist({c.file});
    EXPECT_EQ(r.status, series::crnlist_unreadable);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// A file that opens but whose reads the operating system refuses (here
// /proc/self/mem, also through a symlink): the failure report, status 255,
// and never a listing that passes for complete.
TEST(Crnlist, ReadRefusedByTheSystem) {
  // The path exists on Linux with /proc mounted; elsewhere the test is skipped rather than failed.
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  ScratchDir dir("crnlist");
  const std::string link = (dir / "chron.crn").string();
  // With the link, the file is reached under an ordinary name. The report must give the name as it
  // was typed, not the target of the link.
  std::filesystem::create_symlink("/proc/self/mem", link);
  for (const std::string& file : {std::string("/proc/self/mem"), link}) {
    SCOPED_TRACE(file);
    const Listing r = crnlist({"--quiet", file});
    EXPECT_EQ(r.status, series::crnlist_system_failure);
    EXPECT_EQ(r.out, heading);
    EXPECT_EQ(r.err,
              "? System Error:\n"
              "? Input/output error\n"
              "? READ(UNIT=10,...\n"
              "? FILE=" + file + "\n"
              "crnlist: '" + file + "': a read failed after 0 series\n");
  }
}

// None of the files named here exists, so the arguments must be judged before a file is opened. In
// the last case e.txt is taken as the value of --echo; otherwise it would count as a second series
// file.
TEST(Crnlist, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "no series file given"},
      {{"--quiet"}, "no series file given"},
      {{"-x", "f.crn"}, "unknown option '-x'"},
      {{"f.crn", "--verbose"}, "unknown option '--verbose'"},
      {{"f.crn", "g.crn"}, "more than one series file: 'g.crn'"},
      {{"f.crn", "--echo"}, "--echo needs a file name"},
      {{"--echo=", "f.crn"}, "--echo needs a file name"},
      {{"--echo", "e.txt", "--quiet", "f.crn"}, "--echo and --quiet exclude each other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Listing r = crnlist(c.args);
    EXPECT_EQ(r.status, series::crnlist_usage_error);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "crnlist: " + c.message + "\n" + usage);
  }
}

TEST(Crnlist, Help) {
  for (const char* option : {"--help", "-h"}) {
    // The unknown option after the help option must not be complained of: help is given, with the
    // status of a successful run.
    const Listing r = crnlist({option, "--no-such-option"});
    EXPECT_EQ(r.status, series::crnlist_listed);
    EXPECT_TRUE(r.out.starts_with(usage + "\n")) << r.out;
    EXPECT_NE(r.out.find("--echo FILE"), std::string::npos);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
