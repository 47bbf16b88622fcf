// Whole conversion runs, in-process: the answers come from a string, the
// console and error output go to strings, and the files are written into a
// fresh directory of each test's own.

#include "driver/run.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/driver/conversion_run.hpp"
#include "tests/support/dialogue_text.hpp"
#include "tests/support/platform.hpp"

namespace driver {

namespace {

namespace fs = std::filesystem;

using test_runs::fixtures;
using test_runs::Result;
using test_runs::Run;

using test_support::pad;
using test_support::question;
using test_support::intro;
using test_support::closing;
using test_support::read_file;
using test_support::write_file;

// A header line: 120 characters and its line end.
std::string header(std::string_view text) { return pad(text, 120) + "\n"; }

const std::string ask_xy = question("Open Corvane XY coordinate file");
const std::string ask_order = question("Read as LAT LON (1) or LON LAT (2)");
const std::string ask_recon = question("Open Corvane reconstruction file");
const std::string ask_region = question("For header, enter your 2-character region id");
const std::string xy_not_found = "\n Corvane coordinate file not found. Try again or / to exit.\n";
const std::string recon_not_found = "\n Corvane reconstruction file not found. Try again or / to exit.\n";
const std::string bonehead = " ==> Enter 1 or 2, Bonehead!\n";

std::string xy_opened(std::string_view name) {
  return " Corvane XY coordinate file opened: " + pad(name, 40) + "\n";
}
std::string recon_opened(std::string_view name) {
  return " Reconstruction file opened: " + pad(name, 40) + "\n";
}

const std::string end_of_input_report =
    "? Run-time error:\n"
    "? Attempt to read past end of file\n"
    "? READ(UNIT=*,...\n";
const std::string press_return = "Press RETURN to quit the program.\n";
// The small grid's third point lacks its middle year: told at the end of the
// conversion.
const std::string small_gap_warning =
    "fauxcrn: warning: recon.txt: grid points with missing values inside their series: 1 (first gap: GP0003 in "
    "1902 at line 3); the values after a gap are dated as if there were none\n";


// The console up to and including the order question, for a coordinate file
// named xy.txt whose first records are `check_lines`.
std::string through_order(std::string_view check_lines) {
  return intro + ask_xy + xy_opened("xy.txt") + "\n Lat Lon order check:\n" + std::string(check_lines) +
         ask_order;
}

std::string grid_count(std::string_view five_columns) {
  return "\n Number of grid points read in: " + std::string(five_columns) + "\n";
}

TEST_F(Run, SmallGridEveryCharacterOfConsoleAndFiles) {
  put_small_inputs();
  // Answers typed on a terminal that ends its lines with CR LF read the same.
  for (const std::string answers : {"xy.txt\n1\nrecon.txt\nSW\n\n", "xy.txt\r\n1\r\nrecon.txt\r\nSW\r\n\r\n"}) {
    const Result r = run(answers);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(read_file(fixtures / "small_console.txt"), r.out);
    EXPECT_EQ(small_gap_warning, r.err);
    EXPECT_EQ(read_file(fixtures / "small_headers.txt"), file("SW_Recon_Headers.txt"));
    EXPECT_EQ(read_file(fixtures / "small.crn"), file("!SW.CRN"));
  }
}

TEST_F(Run, LargestGrid) {
  // 99999 grid points, the most the series ids can number, over 11 years:
  // the year records then lie in more than one block of storage. Year i
  // (from 0) holds the value i at every grid point.
  std::string xy;
  for (int k = 0; k < 99999; ++k) xy += "1 2\n";
  put("xy.txt", xy);
  std::string recon = "title\n";
  for (int i = 0; i <= 10; ++i) {
    const std::string value = ' ' + std::to_string(i);
    recon += std::to_string(1990 + i);
    for (int k = 0; k < 99999; ++k) recon += value;
    recon += "\n";
  }
  put("r.txt", recon);
  const Result r = run("xy.txt\n1\nr.txt\nBG\n\n");
  ASSERT_EQ(0, r.status) << r.err;

  auto entry = [](std::string_view id, std::string_view number) {
    return header("BG    " + std::string(id) + "   PDSI   1990  2000    1  0     2  0   Grid Point #: " +
                  std::string(number) + " r.txt") +
           std::string(id) + "1990 698 10 759 10 819 10 879 10 940 101000 101060 101121 101181 101241 10\n" +
           std::string(id) + "20001302 109990  09990  09990  09990  09990  09990  09990  09990  09990  0\n";
  };
  const std::string crn = file("!BG.CRN");
  const std::size_t size = 121 + 2 * 81;
  ASSERT_EQ(99999 * size, crn.size());
  EXPECT_EQ(entry("GP0001", "000001"), crn.substr(0, size));
  EXPECT_EQ(entry("GP9999", "009999"), crn.substr(9998 * size, size));
  EXPECT_EQ(entry("G10000", "010000"), crn.substr(9999 * size, size));
  EXPECT_EQ(entry("G99999", "099999"), crn.substr(99998 * size, size));
  EXPECT_EQ(99999u * 121, file("BG_Recon_Headers.txt").size());
}

TEST_F(Run, HeaderLineOfACenturyLongSeries) {
  // One grid point, 1901 to 2000, values 1.0 in odd and -1.0 in even years:
  // mean 0, deviation sqrt(100/99), scaled 1.199 and 0.801.
  put("xy.txt", "35.75 -105.25\n");
  std::string recon = "PDSI 1901-2000\n";
  for (int year = 1901; year <= 2000; ++year) recon += std::to_string(year) + (year % 2 ? "  1.0\n" : " -1.0\n");
  put("recon.txt", recon);

  const Result r = run("xy.txt\n1\nrecon.txt\nSW\n\n");
  ASSERT_EQ(0, r.status) << r.err;
  const std::string line =
      header("SW    GP0001   PDSI   1901  2000   35 45  -105 15   Grid Point #: 000001 recon.txt");
  EXPECT_EQ(line, file("SW_Recon_Headers.txt"));

  std::string crn = line;
  crn += "GP000119019990  01199 10 801 101199 10 801 101199 10 801 101199 10 801 101199 10\n";
  for (int decade = 1910; decade <= 1990; decade += 10)
    crn += "GP0001" + std::to_string(decade) +
           " 801 101199 10 801 101199 10 801 101199 10 801 101199 10 801 101199 10\n";
  crn += "GP00012000 801 109990  09990  09990  09990  09990  09990  09990  09990  09990  0\n";
  EXPECT_EQ(crn, file("!SW.CRN"));
  EXPECT_NE(std::string::npos,
            r.out.find("\n Corvane reconstructions read:   1901  2000   100\n"));
}

TEST_F(Run, RegionIdIsTheFirstTwoCharactersTyped) {
  struct Case {
    std::string answer, region, headers_name, crn_name;
  };
  const Case cases[] = {
      {"SWX", "SW", "SW_Recon_Headers.txt", "!SW.CRN"},
      {"S", "S ", "S _Recon_Headers.txt", "!S .CRN"},
      // The names lose their leading blanks at the open, not the inner ones.
      {"", "  ", "_Recon_Headers.txt", "!  .CRN"},
      {" x", " x", "x_Recon_Headers.txt", "! x.CRN"},
      // Taken as typed, with a word that the headers file is a hidden one.
      {"..", "..", ".._Recon_Headers.txt", "!...CRN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    dir_.clear();
    put("xy.txt", "10.5 20.25\n");
    put("r.txt", "title\n2001 1.0\n2002 2.0\n2003 3.0\n");
    const Result r = run("xy.txt\n1\nr.txt\n" + c.answer + "\n\n");
    ASSERT_EQ(0, r.status) << r.err;
    const std::string line =
        header(c.region + "    GP0001   PDSI   2001  2003   10 30    20 15   Grid Point #: 000001 r.txt");
    EXPECT_EQ(line, file(c.headers_name));
    EXPECT_EQ(line + "GP000120019990  0 800 101000 101200 109990  09990  09990  09990  09990  09990  0\n",
              file(c.crn_name));
    EXPECT_EQ(2u, outputs().size());
    EXPECT_EQ(c.region.starts_with('.'), r.err.find("makes the headers file a hidden file") != std::string::npos)
        << r.err;
  }
}

TEST_F(Run, RegionIdWithSlashOrControlCharacterIsAskedForAgain) {
  // Either would make a file name outside the working directory or one that
  // cannot be shown; on Windows so would the other characters that its file
  // names cannot hold. Only the two characters kept count: "SW/" is SW.
  using namespace std::string_literals;
  const std::string console = read_file(fixtures / "small_console.txt");
  const std::string refused =
      test_support::on_windows
          ? " The region id may hold neither a control character nor any of these: / \\ : * ? \" < > |\n"
          : " The region id may hold neither \"/\" nor a control character.\n";
  struct Case {
    std::string answer;
    int tab_width;
  };
  std::vector<Case> cases = {
      {"/", 8},     {"/x", 8},       {"S/", 8},      {" /", 8},       {"A\x01", 8},
      {"\x7fZ", 8}, {"\x1b[", 8},    {"\0A"s, 8},    {"A\tB", 0},     // a TAB kept as it is
  };
  if (test_support::on_windows) {
    for (const char* answer : {"\\", "A:", "*", "?", "\"A", "<", "S>", "|"}) cases.push_back({answer, 8});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.answer));
    dir_.clear();
    put_small_inputs();
    const Result r = run("xy.txt\n1\nrecon.txt\n" + c.answer + "\nSW/\n\n", textio::IoSettings{c.tab_width});
    ASSERT_EQ(0, r.status) << r.err;
    std::string expected = console;
    expected.insert(expected.find(ask_region) + ask_region.size(), refused + ask_region);
    EXPECT_EQ(expected, r.out);
    EXPECT_EQ(small_gap_warning, r.err);
    EXPECT_EQ(read_file(fixtures / "small_headers.txt"), file("SW_Recon_Headers.txt"));
    EXPECT_EQ(read_file(fixtures / "small.crn"), file("!SW.CRN"));
    EXPECT_EQ(2u, outputs().size());
  }
}

TEST_F(Run, LongFileNames) {
  // The header line shows the first 30 characters of the name; an answer
  // beyond 40 characters is cut to 40, and that is the name opened.
  const std::string name35 = "abcdefghij-klmnopqrst-uvwxyz-012345";
  const std::string name40 = "0123456789012345678901234567890123456789";
  ASSERT_EQ(35u, name35.size());
  ASSERT_EQ(40u, name40.size());
  put(name40, "35.75 -105.25\n");
  put(name35, "title\n1901 1.0\n1902 2.0\n1903 3.0\n");
  const Result r = run(name40 + "EXTRA\n1\n" + name35 + "\nSW\n\n");
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find(xy_opened(name40)));
  EXPECT_NE(std::string::npos, r.out.find(recon_opened(name35)));
  EXPECT_EQ(header("SW    GP0001   PDSI   1901  1903   35 45  -105 15   Grid Point #: 000001 " +
                   name35.substr(0, 30)),
            file("SW_Recon_Headers.txt"));
}

TEST_F(Run, SlashAtAFileQuestionEndsTheRun) {
  put_small_inputs();
  // An answer longer than the slash, an absolute path as likely as not, is
  // told on the error stream.
  for (const std::string answer : {"/", "/xy.txt", "//", "/ anything"}) {
    SCOPED_TRACE(answer);
    const std::string told = answer == "/" ? "" : "fauxcrn: warning: an answer beginning with / ends the run, so '" + answer +
                                                      "' is not opened; batch mode takes absolute paths (fauxcrn --help)\n";
    const Result first = run(answer + "\n");
    EXPECT_EQ(0, first.status);
    EXPECT_EQ(intro + ask_xy, first.out);
    EXPECT_EQ(told, first.err);

    const Result second = run("xy.txt\n1\n" + answer + "\n");
    EXPECT_EQ(0, second.status);
    EXPECT_EQ(through_order("   Line 1    35.750  -105.250\n"
                            "   Line 2    36.500  -104.000\n"
                            "   Line 3    33.300  -110.100\n") +
                  grid_count("    3") + ask_recon,
              second.out);
    EXPECT_EQ(told, second.err);
    EXPECT_TRUE(outputs().empty());
  }
}

TEST_F(Run, FileQuestionsAskAgainUntilAFileOpens) {
  put_small_inputs();
  fs::create_directory(dir_ / "sub");
  // A missing file, an empty answer, a directory, a name of blanks; then a
  // name with blanks around it, which count for nothing.
  const Result r = run("missing.txt\n\nsub\n     \n  xy.txt \n1\nnothing\n/recon.txt\n");
  EXPECT_EQ(0, r.status);
  const std::string expected =
      intro + ask_xy + xy_not_found + ask_xy + xy_not_found + ask_xy + xy_not_found + ask_xy + xy_not_found +
      ask_xy + xy_opened("  xy.txt ") + "\n Lat Lon order check:\n" +
      "   Line 1    35.750  -105.250\n   Line 2    36.500  -104.000\n   Line 3    33.300  -110.100\n" +
      ask_order + grid_count("    3") + ask_recon + recon_not_found + ask_recon;
  EXPECT_EQ(expected, r.out);
  EXPECT_EQ("fauxcrn: warning: an answer beginning with / ends the run, so '/recon.txt' is not opened; batch mode "
            "takes absolute paths (fauxcrn --help)\n",
            r.err);

  // An answer that begins with a blank is never the exit: it names a file.
  const Result blank_slash = run(" /\n/\n");
  EXPECT_EQ(0, blank_slash.status);
  EXPECT_EQ(intro + ask_xy + xy_not_found + ask_xy, blank_slash.out);
}

TEST_F(Run, OrderQuestionTakesOnlyAFirstCharacterOfOneOrTwo) {
  put("xy.txt", "-99.5 40.5\n");
  put("r.txt", "title\n2001 1.0\n2002 2.0\n2003 3.0\n");
  // "/", an empty answer, a blank before 1 and a word are refused; 12 is 1.
  const Result r = run("xy.txt\n/\n\n 1\nx\n12\nr.txt\nAB\n\n");
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ(through_order("   Line 1   -99.500    40.500\n") + bonehead + ask_order + bonehead + ask_order +
                bonehead + ask_order + bonehead + ask_order + grid_count("    1") + ask_recon +
                recon_opened("r.txt") + "\n Corvane reconstructions read:   2001  2003     3\n" + ask_region +
                closing,
            r.out);
  EXPECT_EQ(header("AB    GP0001   PDSI   2001  2003  -99 30    40 30   Grid Point #: 000001 r.txt"),
            file("AB_Recon_Headers.txt"));

  // 2: the first number is the longitude.
  const Result swapped = run("xy.txt\n2\nr.txt\nAB\n\n");
  ASSERT_EQ(0, swapped.status) << swapped.err;
  EXPECT_EQ(header("AB    GP0001   PDSI   2001  2003   40 30   -99 30   Grid Point #: 000001 r.txt"),
            file("AB_Recon_Headers.txt"));
}

TEST_F(Run, CoordinateFileLinesThatHoldNoRecord) {
  // A heading of words, empty lines, CR LF line ends, TABs, commas, a record
  // over two lines, words after the second number, and a line of words
  // between records.
  put("xy.txt",
      "lat lon\r\n"
      "\r\n"
      "35.75\t-105.25\r\n"
      "\n"
      "36.5,-104\n"
      "33.3\n"
      "  -110.1 extra words\n"
      "bad line here\n"
      "\t\t-0.5 , 179.99\n"
      "1e10 2\n"
      "41\n");  // a record left incomplete by the end of the file
  std::string recon = "title\n";
  for (int year = 1901; year <= 1903; ++year)
    recon += std::to_string(year) + " 1.0 1.0 1.0 1.0 1.0\n";
  put("recon.txt", recon);

  const Result r = run("xy.txt\n1\nrecon.txt\nCR\n\n");
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ(through_order("   Line 1    35.750  -105.250\n"
                          "   Line 2    36.500  -104.000\n"
                          "   Line 3    33.300  -110.100\n"
                          "   Line 4    -0.500   179.990\n"
                          "   Line 5**********     2.000\n") +
                grid_count("    5") + ask_recon + recon_opened("recon.txt") +
                "\n Corvane reconstructions read:   1901  1903     3\n" + ask_region + closing,
            r.out);
  EXPECT_EQ(header("CR    GP0001   PDSI   1901  1903   35 45  -105 15   Grid Point #: 000001 recon.txt") +
                header("CR    GP0002   PDSI   1901  1903   36 30  -104  0   Grid Point #: 000002 recon.txt") +
                header("CR    GP0003   PDSI   1901  1903   33 17  -110  5   Grid Point #: 000003 recon.txt") +
                header("CR    GP0004   PDSI   1901  1903    0 30   179 59   Grid Point #: 000004 recon.txt") +
                header("CR    GP0005   PDSI   1901  1903********     2  0   Grid Point #: 000005 recon.txt"),
            file("CR_Recon_Headers.txt"));
}

TEST_F(Run, TitleOnlyReconstructionGivesEmptyRanges) {
  put("xy.txt", "35.75 -105.25\n36.5 -104\n");
  put("recon.txt", "A title and no year records\n");
  const Result r = run("xy.txt\n1\nrecon.txt\nSW\n\n");
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find(recon_opened("recon.txt") +
                                          "\n Corvane reconstructions read:      0    -1     0\n" +
                                          ask_region + closing));
  const std::string headers =
      header("SW    GP0001   PDSI      0    -1   35 45  -105 15   Grid Point #: 000001 recon.txt") +
      header("SW    GP0002   PDSI      0    -1   36 30  -104  0   Grid Point #: 000002 recon.txt");
  EXPECT_EQ(headers, file("SW_Recon_Headers.txt"));
  EXPECT_EQ(headers, file("!SW.CRN"));
  const std::string warning = "fauxcrn: warning: recon.txt: no year records\n";
  EXPECT_EQ(warning + warning, r.err);
}

TEST_F(Run, EmptyReconstructionFileEndsWithTheFailureReport) {
  put_small_inputs();
  put("empty.txt", "");
  const Result r = run("xy.txt\n1\nempty.txt\nSW\n\n");
  EXPECT_EQ(255, r.status);
  EXPECT_EQ(through_order("   Line 1    35.750  -105.250\n"
                          "   Line 2    36.500  -104.000\n"
                          "   Line 3    33.300  -110.100\n") +
                grid_count("    3") + ask_recon + recon_opened("empty.txt") + press_return,
            r.out);
  EXPECT_EQ(
      "? Run-time error:\n"
      "? Attempt to read past end of file\n"
      "? READ(UNIT=9,...\n"
      "? FILE=empty.txt\n",
      r.err);
  EXPECT_TRUE(outputs().empty());
}

TEST_F(Run, YearRecordThatCannotBeReadStopsTheRun) {
  // The console line counts records; the error stream names the file's line
  // and the entry, then tells what the data looked like up to there.
  struct Case {
    std::string recon;
    std::string record;  // the number in the error line, 6 columns
    std::string err;
  };
  const std::string cannot = "fauxcrn: error: bad.txt: line ";
  const std::string kinds = " (a year is a whole number, a value a decimal number)\n";
  const Case cases[] = {
      {"title\n1900.0 1.0 2.0 3.0\n1901 1.0 2.0 3.0\n", "     1",
       cannot + "2: year record 1 cannot be read at the entry \"1900.0\"" + kinds},
      // The fourth year record is the file's fifth line.
      {"title\n1900 1 2 3\n1901 1 2 3\n1902 1 2 3\n1903 1 abc 3\n1904 1 2 3\n", "     4",
       cannot + "5: year record 4 cannot be read at the entry \"abc\"" + kinds},
      // A record over two lines counts once.
      {"title\n1900 1 2\n3\n1901 1 2 3\nx1902 1 2 3\n", "     3",
       cannot + "5: year record 3 cannot be read at the entry \"x1902\"" + kinds},
      // Bytes that are no characters are shown by their codes; a long entry
      // by its beginning and its length.
      {"title\n1900 1 2 3\n1950 1 2 3\n1951 1 \"\xFF\\ 3\n", "     3",
       cannot + "4: year record 3 cannot be read at the entry \"\\x22\\xFF\\x5C\"" + kinds +
           "fauxcrn: warning: bad.txt: year records that are not consecutive years: 1, the first at line 3 (year "
           "1950, expected 1901); every record is dated as the first year plus its number\n"},
      {"title\n1900 1 2 " + std::string(100, 'z') + "\n", "     1",
       cannot + "2: year record 1 cannot be read at the entry \"" + std::string(64, 'z') +
           "...\" (100 characters)" + kinds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recon);
    dir_.clear();
    put_small_inputs();
    put("bad.txt", c.recon);
    const Result r = run("xy.txt\n1\nbad.txt\nSW\n\n");
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(r.out.ends_with(recon_opened("bad.txt") + "\n Error reading the Corvane reconstructions: line " +
                                c.record + "\n"))
        << r.out;
    EXPECT_EQ(c.err, r.err);
    EXPECT_TRUE(outputs().empty());
  }
}

TEST_F(Run, ReconstructionRecordsTakeNGridValuesWhereverTheyStand) {
  put("xy.txt", "10 20\n11 21\n");
  // Values beyond NGRID on a line are ignored; a record may go on over the
  // next lines; only the first year counts.
  put("recon.txt",
      "title that is long enough to be cut after its eightieth character...............|beyond\n"
      "1950 1.0 4.0 99 99 99\n"
      "1960, 2.0,\n"
      "  5.0\n"
      "1970\n"
      "3.0\n"
      "6.0 -7\n"
      "1980 9.0\n");  // a record left incomplete by the end of the file
  const Result r = run("xy.txt\n1\nrecon.txt\nTW\n\n");
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("\n Corvane reconstructions read:   1950  1952     3\n"));
  EXPECT_EQ(header("TW    GP0001   PDSI   1950  1952   10  0    20  0   Grid Point #: 000001 recon.txt") +
                "GP00011950 800 101000 101200 109990  09990  09990  09990  09990  09990  09990  0\n" +
                header("TW    GP0002   PDSI   1950  1952   11  0    21  0   Grid Point #: 000002 recon.txt") +
                "GP00021950 800 101000 101200 109990  09990  09990  09990  09990  09990  09990  0\n",
            file("!TW.CRN"));
}

// Data that are read as they stand but are seldom what their author meant:
// one summary line per kind on the error stream, after the reconstruction is
// read and again at the end of the conversion (a gap in a series, found while
// converting, only then). The console, the files and the exit status are
// those of a twin dataset that reads the same without any warning.
TEST_F(Run, WarningsAboutTheDataGoOnlyToTheErrorStream) {
  struct Case {
    const char* what;
    std::string xy, recon;              // the dataset that warns
    std::string clean_xy, clean_recon;  // its twin
    std::string after_reading;          // the lines after the reconstruction is read
    std::string gaps;                   // the line only the conversion finds
  };
  const std::string xy = "1 2\n3 4\n5 6\n";
  const std::string recon = "t\n1900 1 2 3\n1901 2 3 1\n1902 3 1 2\n";
  const std::string w = "fauxcrn: warning: ";
  const Case cases[] = {
      {"years not consecutive", xy, "t\n1900 1 2 3\n1950 2 3 1\n1902 3 1 2\n1800 1 1 2\n", xy,
       recon + "1903 1 1 2\n",
       w + "r.txt: year records that are not consecutive years: 2, the first at line 3 (year 1950, expected "
           "1901); every record is dated as the first year plus its number\n", ""},
      {"extra entries", xy, "t\n1900 1 2 3 9\n1901 2 3 1\n1902 3 1 2 x y\n", xy,
       // Separators after the last value, and whatever a slash ends, are no entries.
       "t\n1900 1 2 3 ,\n1901 2 3 1\n1902 3 1 2 / 4 5\n",
       w + "r.txt: year lines with more entries than the year and 3 values: 2, the first at line 2; the extra "
           "entries are passed over\n", ""},
      {"missing values inside series", xy,
       "t\n1900 1 2 -99.999\n1901 -99.999 3 1\n1902 3 1 2\n1903 1 NaN 2\n1904 2 2 2\n", xy,
       // Missing values before and after the values leave no gap.
       "t\n1900 1 2 -99.999\n1901 3 3 1\n1902 1 1 2\n1903 2 2 2\n1904 -99.999 NaN 2\n", "",
       w + "r.txt: grid points with missing values inside their series: 2 (first gap: GP0001 in 1901 at line 3, "
           "GP0002 in 1903 at line 5); the values after a gap are dated as if there were none\n"},
      {"coordinate lines passed over", "lat lon\n1 2\nbad line\n3 4\nx\n6 7\n", recon,
       // Heading lines before the first record are normal.
       "lat lon\nLatitude Longitude\n1 2\n3 4\n6 7\n", recon,
       w + "x.txt: coordinate lines passed over because they could not be read: 2, the first at line 3\n", ""},
  };
  const std::string answers = "x.txt\n1\nr.txt\nSW\n\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunOutputs warned = run_on(c.xy, c.recon, answers);
    const RunOutputs twin = run_on(c.clean_xy, c.clean_recon, answers);
    EXPECT_EQ(0, warned.result.status);
    EXPECT_EQ(c.after_reading + c.after_reading + c.gaps, warned.result.err);
    expect_twins(warned, twin);
  }
}

// Fewer values on a line than there are grid points: each record takes the
// missing values from the next line, so the years are taken for values and
// the records go out of step.
TEST_F(Run, ShiftedColumnsAreTold) {
  put("x.txt", "1 2\n3 4\n5 6\n");
  put("r.txt", "t\n1900 1 2\n1901 3 4\n1902 5 6\n1903 7 8\n1904 1 2\n1905 3 4\n");
  const Result r = run("x.txt\n1\nr.txt\nSW\n\n");
  EXPECT_EQ(0, r.status);
  const std::string warnings =
      "fauxcrn: warning: r.txt: year records that are not consecutive years: 2, the first at line 4 (year 1902, "
      "expected 1901); every record is dated as the first year plus its number\n"
      "fauxcrn: warning: r.txt: year lines with more entries than the year and 3 values: 3, the first at line 3; "
      "the extra entries are passed over\n";
  EXPECT_EQ(warnings + warnings, r.err);
  EXPECT_NE(std::string::npos, r.out.find("\n Corvane reconstructions read:   1900  1902     3\n"));
}

TEST_F(Run, YearsBeforeMinusOneThousand) {
  struct Case {
    int first_year, years;
    std::string headers, records;
  };
  // Every value 0.5: no deviation, so every index is 1.000. The year field
  // widens as the records' years pass -1000 and -10000.
  const Case cases[] = {
      {-1003, 13, "  -1003  -991",
       "GP000-10039990  09990  09990  09990  09990  09990  09990  01000 101000 101000 10\n"
       "GP00 -10001000 101000 101000 101000 101000 101000 101000 101000 101000 101000 10\n"
       "GP0001-9909990  09990  09990  09990  09990  09990  09990  09990  09990  09990  0\n"},
      {-10003, 4, " -10003-10000",
       "GP00-100039990  09990  09990  09990  09990  09990  09990  01000 101000 101000 10\n"
       "GP00-100001000 109990  09990  09990  09990  09990  09990  09990  09990  09990  0\n"},
      {-1, 2, "     -1     0",
       "GP0001  -19990  09990  09990  09990  09990  09990  09990  09990  09990  01000 10\n"
       "GP0001   01000 109990  09990  09990  09990  09990  09990  09990  09990  09990  0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_year);
    dir_.clear();
    put("xy.txt", "35.75 -105.25\n");
    std::string recon = "title\n";
    for (int i = 0; i < c.years; ++i) recon += std::to_string(c.first_year + i) + " 0.5\n";
    put("recon.txt", recon);
    const Result r = run("xy.txt\n1\nrecon.txt\nSW\n\n");
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(header("SW    GP0001   PDSI" + c.headers + "   35 45  -105 15   Grid Point #: 000001 recon.txt") +
                  c.records,
              file("!SW.CRN"));
  }
}

TEST_F(Run, MissingAndNonFiniteValuesAreDropped) {
  put("xy.txt", "30 -100\n31 -101\n32 -102\n");
  put("recon.txt",
      "title\n"
      "1901  1.0 -99.999 NaN\n"
      "1902  2.0 -99.999 1.0\n"
      "1903  Inf -99.999 -Infinity\n"
      "1904  3.0 -99.999 3.0\n"
      "1905  NA  -99.999 nan\n");
  const Result r = run("xy.txt\n1\nrecon.txt\nNM\n\n");
  ASSERT_EQ(0, r.status) << r.err;
  // Grid point 2 has no values: its header line, then at once the next one.
  const std::string h1 = header("NM    GP0001   PDSI   1901  1903   30  0  -100  0   Grid Point #: 000001 recon.txt");
  const std::string h2 = header("NM    GP0002   PDSI   1901  1900   31  0  -101  0   Grid Point #: 000002 recon.txt");
  const std::string h3 = header("NM    GP0003   PDSI   1902  1903   32  0  -102  0   Grid Point #: 000003 recon.txt");
  EXPECT_EQ(h1 + h2 + h3, file("NM_Recon_Headers.txt"));
  EXPECT_EQ(h1 + "GP000119019990  0 800 101000 101200 109990  09990  09990  09990  09990  09990  0\n" + h2 + h3 +
                "GP000319029990  09990  0 859 101141 109990  09990  09990  09990  09990  09990  0\n",
            file("!NM.CRN"));
}

TEST_F(Run, OutputFilesHoldOnlyWhatThisRunWrote) {
  const std::string old_lines(5000, 'x');
  put("!SW.CRN", old_lines + "\n" + old_lines + "\n");
  put("SW_Recon_Headers.txt", old_lines + "\n");
  put_small_inputs();
  const Result r = run("xy.txt\n1\nrecon.txt\nSW\n\n");
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ(read_file(fixtures / "small_headers.txt"), file("SW_Recon_Headers.txt"));
  EXPECT_EQ(read_file(fixtures / "small.crn"), file("!SW.CRN"));

  // No grid points: nothing is written to either file, so both keep what
  // they held, and every question is still asked.
  put("none.txt", "");
  put("years.txt", "title\n1900\n1901 extra\n");
  const Result none = run("none.txt\n1\nyears.txt\nSW\n\n");
  ASSERT_EQ(0, none.status) << none.err;
  EXPECT_EQ(intro + ask_xy + xy_opened("none.txt") + "\n Lat Lon order check:\n" + ask_order + grid_count("    0") +
                ask_recon + recon_opened("years.txt") + "\n Corvane reconstructions read:   1900  1901     2\n" +
                ask_region + closing,
            none.out);
  EXPECT_EQ(read_file(fixtures / "small_headers.txt"), file("SW_Recon_Headers.txt"));
  EXPECT_EQ(read_file(fixtures / "small.crn"), file("!SW.CRN"));
  const std::string warnings =
      "fauxcrn: warning: none.txt: no grid points\n"
      "fauxcrn: warning: years.txt: year lines with more entries than the year: 1, the first at line 3; the "
      "extra entries are passed over\n";
  EXPECT_EQ(warnings + warnings, none.err);
  // Where there were no files, they are made empty.
  fs::remove(dir_ / "SW_Recon_Headers.txt");
  fs::remove(dir_ / "!SW.CRN");
  ASSERT_EQ(0, run("none.txt\n1\nyears.txt\nSW\n\n").status);
  EXPECT_EQ("", file("SW_Recon_Headers.txt"));
  EXPECT_EQ("", file("!SW.CRN"));
}

// A coordinate file whose reads the operating system refuses: the reader
// passes over lines it cannot convert, but a refused read ends the run at
// once with the report.
TEST_F(Run, CoordinateFileThatCannotBeReadEndsWithTheReport) {
  SKIP_ON_WINDOWS("no /proc/self/mem");
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  fs::create_symlink("/proc/self/mem", dir_ / "xy.txt");
  const Result r = run("xy.txt\n1\nrecon.txt\nSW\n\n");
  EXPECT_EQ(255, r.status);
  EXPECT_EQ(intro + ask_xy + xy_opened("xy.txt") + "\n Lat Lon order check:\n" + press_return, r.out);
  EXPECT_EQ("? System Error:\n? Input/output error\n? READ(UNIT=9,...\n? FILE=xy.txt\n", r.err);
  EXPECT_TRUE(outputs().empty());
}

TEST_F(Run, OutputFileThatCannotBeOpenedEndsWithTheReport) {
  struct Case {
    std::string in_the_way, unit;
  };
  for (const Case& c : {Case{"SW_Recon_Headers.txt", "9"}, Case{"!SW.CRN", "10"}}) {
    SCOPED_TRACE(c.in_the_way);
    dir_.clear();
    put_small_inputs();
    fs::create_directory(dir_ / c.in_the_way);
    const Result r = run("xy.txt\n1\nrecon.txt\nSW\n\n");
    EXPECT_EQ(255, r.status);
    EXPECT_TRUE(r.out.ends_with(ask_region + press_return)) << r.out;
    EXPECT_EQ("? System Error:\n? Is a directory\n? OPEN(UNIT=" + c.unit + ",...\n? FILE=" + c.in_the_way + "\n",
              r.err);
  }
}

TEST_F(Run, EndOfInputAtAQuestionEndsWithTheFailureReport) {
  put_small_inputs();
  const std::string check = through_order(
      "   Line 1    35.750  -105.250\n"
      "   Line 2    36.500  -104.000\n"
      "   Line 3    33.300  -110.100\n");
  struct Case {
    std::string answers, out;
  };
  const Case cases[] = {
      {"", intro + ask_xy},
      {"missing.txt\n", intro + ask_xy + xy_not_found + ask_xy},
      {"xy.txt\n", check},
      {"xy.txt\n3\n", check + bonehead + ask_order},
      {"xy.txt\n1\n", check + grid_count("    3") + ask_recon},
      {"xy.txt\n1\nrecon.txt\n",
       check + grid_count("    3") + ask_recon + recon_opened("recon.txt") +
           "\n Corvane reconstructions read:   1901  1903     3\n" + ask_region},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    const Result r = run(c.answers);
    EXPECT_EQ(255, r.status);
    EXPECT_EQ(c.out + "\n" + press_return, r.out);
    EXPECT_EQ(end_of_input_report, r.err);
    EXPECT_TRUE(outputs().empty());
  }
}

TEST_F(Run, EndOfInputAtTheClosingPauseEndsNormally) {
  put_small_inputs();
  const Result r = run("xy.txt\n1\nrecon.txt\nSW\n");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(read_file(fixtures / "small_console.txt"), r.out);
  EXPECT_EQ(small_gap_warning, r.err);
  EXPECT_EQ(read_file(fixtures / "small_headers.txt"), file("SW_Recon_Headers.txt"));
  EXPECT_EQ(read_file(fixtures / "small.crn"), file("!SW.CRN"));
}

TEST_F(Run, GridPointsBeyondTheSeriesIdsAreRefused) {
  std::string xy;
  for (int i = 0; i < 99999; ++i) xy += "1 2\n";
  put("most.txt", xy);
  put("toomany.txt", xy + "3 4\n");
  std::string lines;
  for (int k = 1; k <= 5; ++k) lines += "   Line " + std::to_string(k) + "     1.000     2.000\n";

  const Result most = run("most.txt\n1\n/\n");
  EXPECT_EQ(0, most.status);
  EXPECT_EQ(intro + ask_xy + xy_opened("most.txt") + "\n Lat Lon order check:\n" + lines + ask_order +
                grid_count("99999") + ask_recon,
            most.out);

  const Result too_many = run("toomany.txt\n1\nrecon.txt\nSW\n\n");
  EXPECT_EQ(1, too_many.status);
  EXPECT_EQ(intro + ask_xy + xy_opened("toomany.txt") + "\n Lat Lon order check:\n" + lines + ask_order +
                "\n Corvane XY coordinate file holds more than 99999 grid points;"
                " at most 99999 can be converted.\n",
            too_many.out);
  EXPECT_EQ("", too_many.err);
  EXPECT_TRUE(outputs().empty());
}

}  // namespace
}  // namespace driver
