#include "crnlist/listing.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "crnlist/listed_series.hpp"
#include "fauxcrn_version.hpp"
#include "tests/crnlist/crnlist_support.hpp"
#include "tests/support/child_run.hpp"
#include "tests/support/platform.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

using crnlist_test::crnlist;
using crnlist_test::header;
using crnlist_test::heading;
using crnlist_test::Listing;
using crnlist_test::SeriesFile;
using test_support::read_file;
using test_support::ScratchDir;
using test_support::write_file;

// TRRW's console echo of the first text line of a series.
std::string echo_of(std::string_view line) { return "\n Title of data:\n " + std::string(line.substr(0, 80)) + "\n"; }

const std::string usage =
    "usage: crnlist [--measurements] [--titles | --echo FILE | --quiet] [--csv]\n"
    "               [--values OUT.csv|-] [--sites OUT.csv|-]\n"
    "               [--plot OUT.svg [--series ID,...] [--title TEXT] [--smooth N]]\n"
    "               FILE...\n";

// Three grid points, each a header line and its index records: one starting
// inside a decade, one ending in slot 10 (followed by a filler record), one
// in negative years; depths not all alike.
class Chronology : public ::testing::Test {
 protected:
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

  const std::string table = heading +
      "     1  GP0001      1703    1705        3      1.000      0.500      1.500    10.00\n"
      "     2  GP0002      1690    1699       10      0.500      0.250      0.750     5.50\n"
      "     3  GP0003       -23     -21        3      1.000      0.500      2.000     3.00\n"
      "3 series, 16 values\n";
  const std::string echoes = echo_of(header("GP0001", "1703  1705")) +
                             echo_of(header("GP0002", "1690  1699")) +
                             echo_of(header("GP0003", " -23   -21"));

  ScratchDir dir_{"crnlist"};
  std::filesystem::path file_ = dir_ / "!SW.CRN";
};

// The titles (TRRW's echoes of the header lines) are shown only when asked
// for, and never in the table.
TEST_F(Chronology, OneLinePerGridPointWithTheTitlesOnlyWhenAsked) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string err;
    std::string echo_file;  // expected content of dir/echo.txt; not made when empty
  };
  const std::string echo_path = (dir_ / "echo.txt").string();
  const Case cases[] = {
      {"echoes discarded", {}, "", ""},
      {"echoes on standard error", {"--titles"}, echoes, ""},
      {"echoes discarded, as asked", {"--quiet"}, "", ""},
      {"echoes discarded, short option", {"-q"}, "", ""},
      {"echoes to a file", {"--echo", echo_path}, "", echoes},
      {"echoes to a file, one argument", {"--echo=" + echo_path}, "", echoes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(echo_path);
    std::vector<std::string> args = c.options;
    args.push_back(file_.string());
    const Listing r = crnlist(args);
    EXPECT_EQ(r.status, crnlist::exit_listed);
    EXPECT_EQ(r.out, table);
    EXPECT_EQ(r.err, c.err);
    if (c.echo_file.empty())
      EXPECT_FALSE(std::filesystem::exists(echo_path));
    else
      EXPECT_EQ(read_file(echo_path), c.echo_file);
  }
}

TEST_F(Chronology, EchoFileThatCannotBeWritten) {
  const std::string echo_path = (dir_ / "no" / "echo.txt").string();
  const Listing r = crnlist({"--echo", echo_path, file_.string()});
  EXPECT_EQ(r.status, crnlist::exit_unreadable);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "crnlist: error: " + echo_path + ": cannot write the echo file: No such file or directory\n");
}

// Echoes written into the series file would empty it before it is read: an
// echo file that is the series file, under any name, is refused before
// anything is written, and the series file keeps every byte.
TEST_F(Chronology, EchoFileThatIsTheSeriesFileIsRefused) {
  test_support::link_another_name(file_, dir_ / "link.crn");
  std::filesystem::create_hard_link(file_, dir_ / "hard.crn");
  std::filesystem::create_directory(dir_ / "sub");
  const std::string before = read_file(file_);
  const std::string series_file = file_.string();
  for (const std::string& echo : {series_file, (dir_ / "link.crn").string(), (dir_ / "hard.crn").string(),
                                 (dir_ / "sub" / ".." / "!SW.CRN").string()}) {
    SCOPED_TRACE(echo);
    for (const std::string& option : {std::string("--echo=") + echo, std::string("--echo")}) {
      std::vector<std::string> args = {option};
      if (option == "--echo") args.push_back(echo);
      args.push_back(series_file);
      const Listing r = crnlist(args);
      EXPECT_EQ(r.status, crnlist::exit_usage_error);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "crnlist: error: the echo file '" + echo + "' is the series file '" + series_file + "'\n" + usage);
      EXPECT_EQ(read_file(file_), before);
    }
  }
  // The series file named through the link, echoes into the file itself.
  const Listing r = crnlist({"--echo", series_file, (dir_ / "link.crn").string()});
  EXPECT_EQ(r.status, crnlist::exit_usage_error);
  EXPECT_EQ(read_file(file_), before);
}

// Every output file is checked like the echo file: none may be a series
// file (of several, any), and no two outputs may be one file, whether it
// exists yet or not. Nothing is written then.
TEST_F(Chronology, OutputFilesThatClashAreRefused) {
  test_support::link_another_name(file_, dir_ / "link.crn");
  const std::string before = read_file(file_);
  const std::string series_file = file_.string();
  const std::string link = (dir_ / "link.crn").string();
  const std::string out = (dir_ / "out.txt").string();
  const std::string out_again = (dir_ / "." / "out.txt").string();
  const std::string other = (dir_ / "other.crn").string();
  write_file(other, "");
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  const Case cases[] = {
      {{"--values", link}, "the values file '" + link + "' is the series file '" + series_file + "'"},
      {{"--plot=" + series_file}, "the plot file '" + series_file + "' is the series file '" + series_file + "'"},
      {{"--values", out, "--plot", out_again},
       "the values file '" + out + "' and the plot file '" + out_again + "' are one file"},
      {{"--plot", out, "--echo", out}, "the echo file '" + out + "' and the plot file '" + out + "' are one file"},
      {{other, "--sites", other}, "the sites file '" + other + "' is the series file '" + other + "'"},
      {{"--sites", out_again, "--values=" + out},
       "the values file '" + out + "' and the sites file '" + out_again + "' are one file"},
  };
  for (const bool exists : {false, true}) {
    if (exists) write_file(out, "kept");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.message + (exists ? ", existing" : ""));
      std::vector<std::string> args = c.options;
      args.push_back(series_file);
      const Listing r = crnlist(args);
      EXPECT_EQ(r.status, crnlist::exit_usage_error);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "crnlist: error: " + c.message + "\n" + usage);
      EXPECT_EQ(read_file(file_), before);
      EXPECT_EQ(std::filesystem::exists(out), exists);
      if (exists) {
        EXPECT_EQ(read_file(out), "kept");
      }
    }
  }
}

#ifndef _WIN32
// In a sticky folder that every user may write into, an output name that
// is another user's link is not followed: exit status 1, nothing written.
TEST_F(Chronology, OutputThroughAnotherUsersLinkInASharedFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs the superuser to make it";
  const std::filesystem::path shared = dir_ / "shared", own = dir_ / "own.csv";
  std::filesystem::create_directory(shared);
  std::filesystem::permissions(shared, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  write_file(own, "kept");
  const std::string link = (shared / "values.csv").string();
  std::filesystem::create_symlink(own, link);
  ASSERT_EQ(0, ::lchown(link.c_str(), 65534, 65534));
  const Listing r = crnlist({"--values", link, file_.string()});
  EXPECT_EQ(r.status, crnlist::exit_unreadable);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "crnlist: error: the values file '" + link + "' is a symbolic link of the user 'nobody' in a "
                   "folder that every user may write into; it is not followed\n");
  EXPECT_EQ(read_file(own), "kept");
}
#endif

// The chronology file of the driver's end-to-end tests, written by the
// conversion itself: one series per header line, under the header's id.
TEST(Crnlist, ChronologyOfTheConversionListsEveryGridPoint) {
  const std::string fixtures = std::string(FAUXCRN_SOURCE_DIR) + "/tests/driver/fixtures/";
  const Listing r = crnlist({"--quiet", fixtures + "small.crn"});
  ASSERT_EQ(r.status, crnlist::exit_listed) << r.err;

  std::istringstream headers(read_file(fixtures + "small_headers.txt"));
  std::istringstream table(r.out);
  std::string h;
  std::string row;
  std::getline(table, row);
  EXPECT_EQ(row + "\n", heading);
  int n = 0;
  while (std::getline(headers, h)) {
    ++n;
    ASSERT_TRUE(std::getline(table, row));
    EXPECT_EQ(row.substr(0, 16), (n < 10 ? "     " : "    ") + std::to_string(n) + "  " + h.substr(6, 6) + "  ");
  }
  ASSERT_TRUE(std::getline(table, row));
  EXPECT_TRUE(row.starts_with(std::to_string(n) + " series, ")) << row;
  EXPECT_FALSE(std::getline(table, row));
}

TEST(Crnlist, MeasurementSeries) {
  ScratchDir dir("crnlist");
  SeriesFile(dir / "rw.txt")
      .line("Ring widths of two trees")
      .series("MW", "TREE01", 1703, {1.0f, 0.5f, 1.5f})
      .series("MW", "TREE02", 1695, {2.0f, 1.0f, 2.0f, 1.0f, 2.0f, 1.0f, 2.0f, 1.0f, 2.0f, 1.0f, 2.0f, 1.0f});
  const Listing r = crnlist({"--measurements", "--titles", (dir / "rw.txt").string()});
  EXPECT_EQ(r.status, crnlist::exit_listed);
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
#define FILL5 FILL FILL FILL FILL FILL

TEST(Crnlist, HeadedBlocksAndEmptySeries) {
  ScratchDir dir("crnlist");
  std::string marked_title = "Block one, tree-ring widths";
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
  EXPECT_EQ(r.status, crnlist::exit_listed_in_part);
  EXPECT_EQ(r.err, "");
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
  const Listing titles = crnlist({"--titles", (dir / "mixed.txt").string()});
  EXPECT_EQ(titles.out, r.out);
  EXPECT_EQ(titles.err, ">> Sbr DATAR:  Unexpected end reading data\n");
}

TEST(Crnlist, SeriesLongerThanTheArrays) {
  ScratchDir dir("crnlist");
  // 100005 values need years from -99999 to 5 to keep every year field
  // filled; a first record of the year -99999 holds only 4 id characters.
  std::vector<float> values(crnlist::capacity, 1.0f);
  values.insert(values.end(), 5, 9.0f);
  std::vector<std::int32_t> depths(values.size(), 10);
  SeriesFile(dir / "long.crn")
      .series("IW", "GP0001", -99999, values, depths)
      .series("IW", "GP0002", 1700, {0.5f}, {2});
  const Listing r = crnlist({(dir / "long.crn").string()});
  EXPECT_EQ(r.status, crnlist::exit_listed_in_part);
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
  EXPECT_EQ(r.out, heading +
                       "     1  ******      1700    1700        1      1.000      1.000      1.000     7.00\n"
                       "     2  GP0002      1700    1700        1      1.000      1.000      1.000     8.00\n"
                       "2 series, 2 values\n");
}

TEST(Crnlist, EmptyFileListsNoSeries) {
  ScratchDir dir("crnlist");
  write_file(dir / "empty.crn", "");
  const Listing r = crnlist({(dir / "empty.crn").string()});
  EXPECT_EQ(r.status, crnlist::exit_listed);
  EXPECT_EQ(r.out, heading + "0 series, 0 values\n");
  EXPECT_EQ(r.err, "");
}

// A file cut inside a series (records that stop without an end marker, as a
// full disk leaves a chronology file): TRRW reports the end of the file for
// that series, and the listing shows what was read of it.
TEST(Crnlist, FileThatEndsInsideASeries) {
  ScratchDir dir("crnlist");
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string series;  // the series that the file ends inside, as written
    std::size_t cut;     // bytes taken off the end of the file
    std::string rows;
  };
  const std::string index_first = "     1  GP0001      1703    1705        3      1.000      0.500      1.500     7.00\n";
  std::vector<float> values(25, 2.0f);
  values[0] = 0.5f;
  const Case cases[] = {
      // 1700 to 1724: records 1700, 1710 and 1720; the last one is lost.
      {"index records", {}, "IW", 81, index_first + "     2  GP0002      1700    1719       20      1.925      0.500      2.000     7.00"},
      // The file also lacks the last line end.
      {"index records, no last line end", {}, "IW", 82, index_first + "     2  GP0002      1700    1719       20      1.925      0.500      2.000     7.00"},
      // 1700 to 1724 in thousandths: the -9999 closing the record 1720 is
      // lost with it, so the values read are taken for hundredths.
      {"measurement records", {"-m"}, "MW", 43,
       "     1    GP0001    1703    1705        3      1.000      0.500      1.500        -\n"
       "     2    GP0002    1700    1719       20     19.250      5.000     20.000        -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path path = dir / "cut.crn";
    {
      SeriesFile f(path);
      f.line(header("GP0001", "1703  1705")).series(c.series, "GP0001", 1703, {1.0f, 0.5f, 1.5f}, {7, 7, 7});
      f.line(header("GP0002", "1700  1724")).series(c.series, "GP0002", 1700, values, std::vector<std::int32_t>(25, 7));
    }
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - c.cut);
    std::vector<std::string> args = c.options;
    args.push_back("--quiet");
    args.push_back(path.string());
    const Listing r = crnlist(args);
    EXPECT_EQ(r.status, crnlist::exit_listed_in_part);
    EXPECT_EQ(r.out, heading + c.rows + "  cut short: the file ends inside the series\n"
                         "2 series, 23 values\n"
                         "1 series cut short by the end of the file, listed with the values read\n");
    EXPECT_EQ(r.err, "");
  }
}

// Lines without a single series: said on standard error, exit 1, with a hint
// when TRRW reads a series in the other mode (here a record cut short, which
// the read mode check does not take for a record). An empty file is no fault
// (see EmptyFileListsNoSeries), and neither is a file that holds a series
// after text.
TEST(Crnlist, FileOfLinesWithoutSeries) {
  ScratchDir dir("crnlist");
  const std::string path = (dir / "f.txt").string();
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> options;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"text", "Site notes\nno values here\n", {}, heading + "0 series, 0 values\n",
       "crnlist: error: " + path + ": holds lines but no series\n"},
      {"blank lines", "\n   \n\n", {}, heading + "0 series, 0 values\n",
       "crnlist: error: " + path + ": holds lines but no series\n"},
      {"bytes", std::string("\x01\xff\x00\x7f zz\r\n\x80", 11), {}, heading + "0 series, 0 values\n",
       "crnlist: error: " + path + ": holds lines but no series\n"},
      {"index records read as measurement records", "GP000117001000 10 500 109990  0\n", {"-m"},
       heading +
           "     1  GP000117      10      12        3    200.033      0.100    500.100        -"
           "  cut short: the file ends inside the series\n"
           "1 series, 3 values\n"
           "1 series cut short by the end of the file, listed with the values read\n",
       "crnlist: error: " + path + ": holds no series of measurement records\n"
       "crnlist: error: " + path + ": its lines look like index records: try without -m\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(path, c.text);
    std::vector<std::string> args = c.options;
    args.push_back("--quiet");
    args.push_back(path);
    const Listing r = crnlist(args);
    EXPECT_EQ(r.status, crnlist::exit_unreadable);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// Records of the other layout than the read mode asked for are not listed as
// nonsense (ids with the year's digits, values near 1000): the file is
// refused with the option that reads it, and nothing of it is listed. With
// that option, it is listed.
TEST_F(Chronology, RecordsOfTheOtherReadModeAreRefused) {
  const std::string widths = (dir_ / "rw.txt").string();
  write_file(widths,
             "Ring widths\n"
             "  TREE011703   100    50   150 -9999\n"
             "  TREE021695   200   100   200   100   200\n"
             "  TREE021700   100   200   100   200   100   200   100 -9999\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"-m", file_.string()},
       "crnlist: error: " + file_.string() +
           ": the records are index records with sample depths, not measurement records; leave out -m\n"},
      {{"--csv", "--values", (dir_ / "v.csv").string(), widths},
       "crnlist: error: " + widths + ": the records are measurement records, not index records; add -m\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const Listing r = crnlist(c.args);
    EXPECT_EQ(r.status, crnlist::exit_unreadable);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "v.csv"));
  }
  EXPECT_EQ(crnlist({file_.string()}).out, table);
  EXPECT_EQ(crnlist({"-m", widths}).out,
            heading +
                "     1    TREE01    1703    1705        3      0.100      0.050      0.150        -\n"
                "     2    TREE02    1695    1706       12      0.150      0.100      0.200        -\n"
                "2 series, 15 values\n");
}

TEST(Crnlist, TwentySixthTextLineStopsTheListing) {
  ScratchDir dir("crnlist");
  const std::string path = (dir / "notes.crn").string();
  {
    SeriesFile f(path);
    f.series("IW", "GP0001", 1700, {1.0f}, {10});
    for (int i = 1; i <= 26; ++i) f.line("Site notes, line " + std::to_string(i));
    f.series("IW", "GP0002", 1700, {1.0f}, {10});
  }
  const Listing r = crnlist({"--quiet", path});
  EXPECT_EQ(r.status, crnlist::exit_unreadable);
  EXPECT_EQ(r.out, heading +
                       "     1  GP0001      1700    1700        1      1.000      1.000      1.000    10.00\n");
  EXPECT_EQ(r.err, "Sbr TRRW:  Over 25 text lines\ncrnlist: error: " + path + ": reading stopped after 1 series\n");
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
  std::vector<Case> cases = {
      {missing, "", "crnlist: error: " + missing + ": cannot open the series file: No such file or directory\n"},
      {directory, "", "crnlist: error: " + directory + ": cannot open the series file: Is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Listing r = crnlist({c.file});
    EXPECT_EQ(r.status, crnlist::exit_unreadable);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// A file that opens but whose reads the operating system refuses (here
// /proc/self/mem, also through a symlink): the failure report, status 255,
// and never a listing that passes for complete.
TEST(Crnlist, ReadRefusedByTheSystem) {
  SKIP_ON_WINDOWS("no /proc/self/mem");
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  ScratchDir dir("crnlist");
  const std::string link = (dir / "chron.crn").string();
  std::filesystem::create_symlink("/proc/self/mem", link);
  for (const std::string& file : {std::string("/proc/self/mem"), link}) {
    // Without --quiet the report shares standard error with the echoes; it
    // asks nobody to press Return, since crnlist waits for nobody.
    for (const bool quiet : {true, false}) {
      SCOPED_TRACE(file + (quiet ? " --quiet" : ""));
      const Listing r = quiet ? crnlist({"--quiet", file}) : crnlist({file});
      EXPECT_EQ(r.status, crnlist::exit_system_failure);
      EXPECT_EQ(r.out, heading);
      EXPECT_EQ(r.err,
                "? System Error:\n"
                "? Input/output error\n"
                "? READ(UNIT=10,...\n"
                "? FILE=" + file + "\n"
                "crnlist: error: " + file + ": a read failed after 0 series\n");
    }
  }
}

// A line of TABs under the largest TABSIZE expands to more memory than there
// is: the text layer's report and status 255, never a crash, and the series
// before it stay listed. Run in a child whose address space is limited, so
// that the expansion fails after a few megabytes.
TEST(Crnlist, MemoryRunningOutEndsWithTheReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  SKIP_ON_WINDOWS("needs fork and a limit of the address space (setrlimit)");
  SKIP_UNDER_EMULATOR("a limit of the address space does not bind the emulated program");
#ifndef _WIN32
  ScratchDir dir("crnlist");
  const std::string file = (dir / "tabs.crn").string();
  SeriesFile(file)
      .line(header("GP0001", "1703  1705"))
      .series("IW", "GP0001", 1703, {1.0f, 0.5f, 1.5f}, {10, 10, 10})
      .line(std::string(100000, '\t'));
  // The address space in use now (the test program and its libraries),
  // and room for 64 MB more.
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  ASSERT_TRUE(statm);
  test_support::ChildRun child;
  child.memory_bytes = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{64} << 20);
  const test_support::ChildExit e = test_support::run_child(child, [&file] {
    ::setenv("TABSIZE", "99999", 1);
    const Listing r = crnlist({"--quiet", file});
    std::cout << r.out;
    std::cerr << r.err;
    return r.status;
  });
  ASSERT_EQ(e.signal, 0);
  EXPECT_EQ(e.status, crnlist::exit_system_failure);
  EXPECT_EQ(e.out, heading + "     1  GP0001      1703    1705        3      1.000      0.500      1.500    10.00\n");
  EXPECT_EQ(e.err,
            "? Run-time error:\n"
            "? Not enough memory for the data\n"
            "crnlist: error: " + file + ": not enough memory to read on after 1 series\n");
#endif
}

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
      {{"f.crn", "--echo"}, "--echo needs a file name"},
      {{"-q", "f.crn", "--quiet"}, "--quiet given twice"},
      {{"--plot", "a.svg", "--plot=b.svg", "f.crn"}, "--plot given twice"},
      {{"--plot", "a.svg", "--series", "GP0001", "--series", "GP0002", "f.crn"}, "--series given twice"},
      {{"--csv=yes", "f.crn"}, "--csv takes no value"},
      {{"--verbose=yes", "f.crn"}, "unknown option '--verbose'"},
      // Beside --help and --version too.
      {{"--version", "--no-such-option"}, "unknown option '--no-such-option'"},
      {{"-x", "--help"}, "unknown option '-x'"},
      {{"-h", "--help"}, "--help given twice"},
      {{"--echo=", "f.crn"}, "--echo needs a file name"},
      {{"--echo", "e.txt", "--quiet", "f.crn"}, "--echo and --quiet exclude each other"},
      {{"--titles", "-q", "f.crn"}, "--titles and --quiet exclude each other"},
      {{"--echo=e.txt", "--titles", "f.crn"}, "--titles and --echo exclude each other"},
      {{"--titles=yes", "f.crn"}, "--titles takes no value"},
      {{"f.crn", "--sites"}, "--sites needs a file name, or - for standard output"},
      {{"--csv", "--sites=-", "f.crn"}, "--csv and --sites - both write to standard output"},
      {{"--values", "-", "--sites", "-", "f.crn"}, "--values - and --sites - both write to standard output"},
      {{"f.crn", "--values"}, "--values needs a file name, or - for standard output"},
      {{"--plot=", "f.crn"}, "--plot needs a file name"},
      {{"--csv", "--values", "-", "f.crn"}, "--csv and --values - both write to standard output"},
      {{"--series", "GP0001", "f.crn"}, "--series needs --plot"},
      {{"--plot", "p.svg", "--series=GP0001,,GP0002", "f.crn"},
       "--series needs ids separated by commas, none of them empty"},
      {{"--plot", "p.svg", "--series", "GP0001,", "f.crn"},
       "--series needs ids separated by commas, none of them empty"},
      {{"--title", "T", "f.crn"}, "--title needs --plot"},
      {{"--plot", "p.svg", "--title=", "f.crn"}, "--title needs a text"},
      {{"--smooth", "30", "f.crn"}, "--smooth needs --plot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Listing r = crnlist(c.args);
    EXPECT_EQ(r.status, crnlist::exit_usage_error);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "crnlist: error: " + c.message + "\n" + usage);
  }
}

TEST(Crnlist, SmoothingYearsOutOfRangeOrNoWholeNumber) {
  for (const char* years : {"", "1", "0", "-30", "+30", "10001", "2.5", "30y", " 30", "99999999999"}) {
    const Listing r = crnlist({"--plot", "p.svg", "--smooth", years, "f.crn"});
    EXPECT_EQ(r.status, crnlist::exit_usage_error) << years;
    EXPECT_EQ(r.err, "crnlist: error: --smooth needs a whole number of years from 2 to 10000\n" + usage) << years;
  }
}

TEST(Crnlist, VersionIsTheProjects) {
  const Listing r = crnlist({"--version", "--help"});
  EXPECT_EQ(r.status, crnlist::exit_listed);
  EXPECT_EQ(r.out, "crnlist " + std::string(fauxcrn_version) + "\n");
  EXPECT_EQ(r.err, "");
}

TEST(Crnlist, Help) {
  for (const char* option : {"--help", "-h"}) {
    // Options that exclude each other are not checked beside it.
    const Listing r = crnlist({option, "--csv", "--values", "-"});
    EXPECT_EQ(r.status, crnlist::exit_listed);
    EXPECT_TRUE(r.out.starts_with(usage + "\n")) << r.out;
    for (const char* documented : {"--titles", "--echo FILE", "--csv", "--values OUT.csv", "--sites OUT.csv",
                                   "--plot OUT.svg", "--series ID", "--title TEXT", "--smooth N"})
      EXPECT_NE(r.out.find(documented), std::string::npos) << documented;
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
