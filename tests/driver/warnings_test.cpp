// Data that are read as they stand but seldom as their author meant them,
// and series the chronology file cannot carry back: told as one summary line
// per kind on the error stream, while the console, the files and the exit
// status stay what the same run gives without the finding.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/batch.hpp"
#include "tests/driver/conversion_run.hpp"
#include "tests/support/dialogue_text.hpp"

namespace driver {
namespace {

using test_runs::Result;
using test_runs::Run;

const std::string w = "fauxcrn: warning: ";
const std::string answers = "x.txt\n1\nr.txt\nSW\n\n";
const std::string xy = "1 2\n3 4\n5 6\n";
const std::string recon = "t\n1900 1 2 3\n1901 2 3 1\n1902 3 1 2\n";

// Each dataset that warns has a twin that reads the same and warns of
// nothing. What is found in reading is told after the reconstruction is read
// and again at the end; what the conversion finds, at the end only.
TEST_F(Run, EachFindingHasATwinThatReadsTheSame) {
  struct Case {
    const char* what;
    std::string xy, recon, answers;                    // the run that warns
    std::string clean_xy, clean_recon, clean_answers;  // its twin
    std::string told;                                  // the error stream of the run that warns
  };
  const auto read_and_end = [](const std::string& line) { return line + line; };
  const std::string long_name = "a-reconstruction-with-a-long-name-r1.txt";  // 40 characters
  ASSERT_EQ(40u, long_name.size());
  const std::string seven_values = "t\n1900 1 2 3 4 5 6 7\n1901 7 6 5 4 3 2 1\n";
  const Case cases[] = {
      {"values left empty", xy, "t\n1900,1,,3\n1901 2 3 / 7\n1902 3 2*\n", answers,
       xy, "t\n1900 1 0 3\n1901 2 3 0\n1902 3 0 0\n", answers,
       read_and_end(w + "r.txt: values left empty (two commas in a row, a slash before the end of a year record, "
                        "r*): 4, the first at line 2 (GP0002); each is kept as 0 and converted as data\n")},
      {"a year record the file ends inside", xy, recon + "1903 1 2\n", answers, xy, recon, answers,
       read_and_end(w + "r.txt: the file ends inside a year record at line 5 (the year and 2 of 3 values); the "
                        "record is dropped\n")},
      {"a last line without its line end", xy, recon.substr(0, recon.size() - 1), answers, xy, recon, answers,
       read_and_end(w + "r.txt: the last line (line 4) has no line end: the file may have been cut short, and a "
                        "value cut short reads as another number (-99.999 cut to -9)\n")},
      // A title of a year and fewer values than there are grid points is no
      // year record.
      {"a title line that reads as a year record", xy, "1899 1 2 3" + recon.substr(1), answers, xy,
       "1899 1 2" + recon.substr(1), answers,
       read_and_end(w + "r.txt: the title line (line 1) reads as a year record (year 1899 and 3 values); it is "
                        "taken as the title, and that year is not read\n")},
      {"a coordinate record over two lines", "1 2\n3\n4\n5 6\n", recon, answers, xy, recon, answers,
       read_and_end(w + "x.txt: coordinate records spread over more than one line: 1, the first at lines 2 to 3; "
                        "a line with one number takes the next line's first number as its second, and every later "
                        "grid point shifts\n")},
      // Words after the two numbers are no numbers.
      {"coordinate lines with more than two numbers", "1 2 9\n3 4 -1.5\n5 6 Tucson\n", recon, answers,
       "1 2\n3 4\n5 6 Tucson\n", recon, answers,
       read_and_end(w + "x.txt: coordinate lines with more than two numbers: 2, the first at line 1; the numbers "
                        "after the second are passed over, and an id column before the coordinates is read as a "
                        "coordinate\n")},
      {"an empty coordinate entry", "1 2\n3 /\n5 6\n", recon, answers, "1 2\n3 2\n5 6\n", recon, answers,
       read_and_end(w + "x.txt: coordinate records with empty entries (two commas in a row, a slash before the end of a record, r*): 1, the "
                        "first at line 2; an empty entry keeps the number read before it\n")},
      {"a coordinate record the file ends inside", xy + "7\n", recon, answers, xy, recon, answers,
       read_and_end(w + "x.txt: the file ends inside a coordinate record at line 4; the record is dropped\n")},
      // After the first five records, which the order check shows.
      {"coordinates between -1 and 0", "1 2\n3 4\n5 6\n7 8\n9 10\n-0.25 12\n13 -0.5\n", seven_values, answers,
       "1 2\n3 4\n5 6\n7 8\n9 10\n0.25 12\n13 0.5\n", seven_values, answers,
       read_and_end(w + "x.txt: grid points with a coordinate between -1 and 0, whose minus sign the header line "
                        "cannot show: 2, the first GP0006 at line 6 (latitude -0.25 shows as 0 degrees 15 minutes, "
                        "as 0.25 does)\n")},
      // The cut name is opened, as typed in its first 40 characters.
      {"a file name longer than its field", xy, recon, "x.txt\n1\n" + long_name + ".bak\nSW\n\n", xy, recon,
       "x.txt\n1\n" + long_name + "\nSW\n\n",
       w + "the file name typed is longer than 40 characters and is cut to '" + long_name +
           "'; the whole name typed is '" + long_name + ".bak'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunOutputs warned = run_on(c.xy, c.recon, c.answers, long_name);
    const RunOutputs twin = run_on(c.clean_xy, c.clean_recon, c.clean_answers, long_name);
    EXPECT_EQ(0, warned.result.status);
    EXPECT_EQ(c.told, warned.result.err);
    expect_twins(warned, twin);
  }
}

// A grid point header line, 120 characters and its line end, for the grid
// points of `xy` and the file r.txt.
std::string header(std::string_view id, std::string_view years, std::string_view place, std::string_view number) {
  return test_support::pad("SW    " + std::string(id) + "   PDSI" + std::string(years) + std::string(place) +
                               "   Grid Point #: " + std::string(number) + " r.txt",
                           120) +
         "\n";
}

TEST_F(Run, GridPointsWithoutASingleValue) {
  put("x.txt", xy);
  put("r.txt", "t\n1900 1 -99.999 -99.999\n1901 2 -99.999 -99.999\n1902 3 -99.999 -99.999\n");
  const Result r = run(answers);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(w + "r.txt: grid points without a single value: 2 (GP0002, GP0003); they get a header line and no "
                "records\n",
            r.err);
  EXPECT_NE(std::string::npos, r.out.find("\n Corvane reconstructions read:   1900  1902     3\n"));
  EXPECT_EQ(header("GP0001", "   1900  1902", "    1  0     2  0", "000001") +
                "GP00011900 800 101000 101200 109990  09990  09990  09990  09990  09990  09990  0\n" +
                header("GP0002", "   1900  1899", "    3  0     4  0", "000002") +
                header("GP0003", "   1900  1899", "    5  0     6  0", "000003"),
            file("!SW.CRN"));
}

// A reconstruction of one grid point: `n` years from 1000 holding 0, and the
// value `last` in the last year.
std::string one_spike(std::size_t n, std::string_view last) {
  std::string text = "t\n";
  for (std::size_t y = 0; y + 1 < n; ++y) text += std::to_string(1000 + y) + " 0\n";
  return text + std::to_string(1000 + n - 1) + " " + std::string(last) + "\n";
}

// A value far outside the rest of its series is told; one that scales to an
// index value of 9.990 or more is told as well, for the chronology file
// cannot carry it back.
TEST_F(Run, ValuesFarOutsideAndIndexValuesTheChronologyCannotHold) {
  struct Case {
    const char* what;
    std::string recon;
    std::string told;
    std::string last_record;  // the chronology's last line
  };
  const std::string far = w + "r.txt: values more than 10 standard deviations from the mean of the rest of their "
                              "series: ";
  const std::string fill = "; a fill value other than the marker -99.999 is converted as data\n";
  const std::string cannot_hold =
      "; from 9.990 to 9.999 a value reads back as the end of its series, and from 10.000 on (or below -0.999) it "
      "is written as asterisks, so the chronology will not read back whole\n";
  // With n - 1 zeros and a 1 the 1 stands (n - 1) / sqrt(n) deviations
  // above the mean: 44.989 for 2026 values, 45.033 for 2030.
  const Case cases[] = {
      {"a low fill flattens the series",
       "t\n1900 0.5\n1901 -1.25\n1902 1.5\n1903 -9999\n1904 0.75\n1905 -0.5\n1906 1\n1907 -1\n1908 0.25\n1909 2\n",
       far + "1 (GP0001 in 1903 at line 5: -9999)" + fill,
       "GP000119001063 101063 101063 10 431 101063 101063 101063 101063 101063 101063 10"},
      {"an index value that reads back as the end", one_spike(2026, "1"),
       far + "1 (GP0001 in 3025 at line 2027: 1)" + fill + w +
           "!SW.CRN: index values the chronology records cannot hold: 1 (GP0001 in 3025: 9.998)" + cannot_hold,
       "GP00013020 996 10 996 10 996 10 996 10 996 109998 109990  09990  09990  09990  0"},
      {"an index value written as asterisks", one_spike(2030, "1"),
       far + "1 (GP0001 in 3029 at line 2031: 1)" + fill + w +
           "!SW.CRN: index values the chronology records cannot hold: 1 (GP0001 in 3029: 10.007)" + cannot_hold,
       "GP00013020 996 10 996 10 996 10 996 10 996 10 996 10 996 10 996 10 996 10**** 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.clear();
    put("x.txt", "35 -105\n");
    put("r.txt", c.recon);
    const Result r = run(answers);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(c.told, r.err);
    const std::string crn = file("!SW.CRN");
    EXPECT_NE(std::string::npos, crn.find(c.last_record + "\n")) << crn.substr(crn.size() > 300 ? crn.size() - 300 : 0);
  }
}

TEST_F(Run, YearsTheChronologyCannotHold) {
  struct Case {
    int first_year;
    bool told;
  };
  // Three years each: the records must be dated from -999 to 9999; a series
  // ending in 9999 is closed by a record dated 10000.
  const Case cases[] = {{-1000, true}, {-999, false}, {9996, false}, {9997, true}, {12000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_year);
    dir_.clear();
    put("x.txt", "35 -105\n");
    std::string text = "t\n";
    for (int y = c.first_year; y < c.first_year + 3; ++y) text += std::to_string(y) + " " + std::to_string(y % 7) + "\n";
    put("r.txt", text);
    const Result r = run(answers);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(c.told ? w + "!SW.CRN: series with years the chronology records cannot hold (they hold -999 to 9998): "
                           "1 (GP0001: " +
                           std::to_string(c.first_year) + " to " + std::to_string(c.first_year + 2) +
                           "); the chronology will not read back whole\n"
                     : "",
              r.err);
  }
}

TEST_F(Run, CoordinatesOutOfRange) {
  struct Case {
    std::string xy, recon;
    char order;
    std::string told;
  };
  const std::string out = w + "x.txt: grid points out of range (latitude outside -90 to 90 or longitude outside "
                              "-360 to 360): ";
  const Case cases[] = {
      {"-105.5 35.25\n-104 36\n", "t\n1900 1 2\n1901 2 1\n", '1',
       out + "2, the first GP0001 at line 1 (latitude -105.5, longitude 35.25); read in the other order (LON LAT, 2) "
             "they would be in range\n"},
      {"-105 35\n36 120\n", "t\n1900 1 2\n1901 2 1\n", '2',
       out + "1, the first GP0002 at line 2 (latitude 120, longitude 36); read in the other order (LAT LON, 1) they "
             "would be in range\n"},
      {"7 400 35\n", "t\n1900 1\n1901 2\n", '1',
       out + "1, the first GP0001 at line 1 (latitude 7, longitude 400); the other order would not bring them in "
             "range either: is a column other than the coordinates read?\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xy);
    dir_.clear();
    put("x.txt", c.xy);
    put("r.txt", c.recon);
    const Result r = run("x.txt\n" + std::string(1, c.order) + "\nr.txt\nSW\n\n");
    EXPECT_EQ(0, r.status);
    // The id column of the last case is a third number too.
    const std::string third =
        c.xy.starts_with("7 ") ? w + "x.txt: coordinate lines with more than two numbers: 1, the first at line 1; "
                                     "the numbers after the second are passed over, and an id column before the "
                                     "coordinates is read as a coordinate\n"
                               : "";
    EXPECT_EQ(third + c.told + third + c.told, r.err);
  }
}

// A blank in the region id is a blank in the output names, or none where the
// name would begin with it; told at the end, in the dialogue and in batch
// mode.
TEST_F(Run, RegionIdsWithBlanks) {
  struct Case {
    std::string typed;
    std::string headers, chronology;
  };
  const Case cases[] = {
      {"S", "S _Recon_Headers.txt", "!S .CRN"},
      {" A", "A_Recon_Headers.txt", "! A.CRN"},
      {"", "_Recon_Headers.txt", "!  .CRN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.typed + "'");
    const std::string field = c.typed + std::string(2 - c.typed.size(), ' ');
    const std::string told = w + "the region id '" + field + "' holds a blank: the output files are named '" +
                             c.headers + "' and '" + c.chronology + "'\n";
    dir_.clear();
    put("x.txt", xy);
    put("r.txt", recon);
    const Result r = run("x.txt\n1\nr.txt\n" + c.typed + "\n\n");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(told, r.err);
    EXPECT_TRUE(std::filesystem::exists(dir_ / c.headers));
    EXPECT_TRUE(std::filesystem::exists(dir_ / c.chronology));

    if (c.typed.empty()) continue;  // batch mode takes no empty region id
    dir_.clear();
    put("x.txt", xy);
    put("r.txt", recon);
    BatchOptions options;
    options.coordinates = (dir_ / "x.txt").string();
    options.reconstruction = (dir_ / "r.txt").string();
    options.region = c.typed;
    options.out_dir = dir_.path().string();
    std::ostringstream out, err;
    EXPECT_EQ(0, run_fauxcrn(options, out, err));
    const std::string in_dir = dir_.path().string() + "/";
    EXPECT_EQ(w + "the region id '" + field + "' holds a blank: the output files are named '" + in_dir + c.headers +
                  "' and '" + in_dir + c.chronology + "'\n",
              err.str());
  }
}

}  // namespace
}  // namespace driver
