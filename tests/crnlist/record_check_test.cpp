// Series whose records the file does not wholly hold: records cut short,
// damaged records, records of another series, files merged from two runs.
// crnlist lists such a series only as far as its last value that the file
// stands for, marks it, and exits with 3; the values export and the plot get
// the same values as the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "crnlist/listing.hpp"
#include "tests/crnlist/crnlist_support.hpp"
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

// The values export without its first column, the file.
const std::string values_heading = "series,id,region,latitude,longitude,year,value,depth\n";

std::string without_file_column(const std::string& csv) {
  std::istringstream lines(csv);
  std::string rows;
  for (std::string line; std::getline(lines, line);) rows += line.substr(line.find(',') + 1) + "\n";
  return rows;
}

// A chronology of two grid points, every value 1.500 at depth 7 (or, for the
// old run that a merged file comes from, 0.500 at depth 3), so that a value
// made up from a blank or cut field shows in the minimum:
//   line 1  header of GP0001
//   line 2  GP0001 1703: slots 4-10, 7 values
//   line 3  GP0001 1710: 10 values
//   line 4  GP0001 1720: 8 values and two filler pairs
//   line 5  header of GP0002
//   line 6  GP0002 1690: 10 values
//   line 7  GP0002 1700: 2 values
std::string chronology(const std::filesystem::path& path, const std::string& prefix, float value,
                       std::int32_t depth) {
  SeriesFile(path)
      .line(header(prefix + "01", "1703  1727"))
      .series("IW", prefix + "01", 1703, std::vector<float>(25, value), std::vector<std::int32_t>(25, depth))
      .line(header(prefix + "02", "1690  1701"))
      .series("IW", prefix + "02", 1690, std::vector<float>(12, value), std::vector<std::int32_t>(12, depth));
  return read_file(path);
}

// Where line 3 of the chronology begins: after a header line of 121 bytes
// and a record of 81.
constexpr std::size_t line_3 = 121 + 81;

// The table row of GP0001 listed with its first `count` values.
std::string first_row(int count, const std::string& note) {
  const std::string values = std::to_string(count);
  const std::string last = std::to_string(1703 + count - 1);
  return "     1  GP0001      1703    " + last + std::string(9 - values.size(), ' ') + values +
         "      1.500      1.500      1.500     7.00  " + note + "\n";
}
const std::string second_row = "     2  GP0002      1690    1701       12      1.500      1.500      1.500     7.00\n";

// Value rows of the export: `count` years from `first`, all alike.
std::string value_rows(int series, const std::string& id, int first, int count, const std::string& value,
                       int depth) {
  std::string rows;
  for (int year = first; year < first + count; ++year)
    rows += std::to_string(series) + "," + id + ",SW,35.75,-105.25," + std::to_string(year) + "," + value + "," +
            std::to_string(depth) + "\n";
  return rows;
}

// The number of values that the plot draws for the series `id`.
std::size_t drawn_values(const std::string& svg, const std::string& id) {
  const std::string path = "class=\"series\" data-id=\"" + id + "\" d=\"";
  const std::size_t begin = svg.find(path);
  if (begin == std::string::npos) return 0;
  const auto d = svg.begin() + static_cast<std::ptrdiff_t>(begin + path.size());
  return static_cast<std::size_t>(
      std::count_if(d, std::find(d, svg.end(), '"'), [](char c) { return c == 'M' || c == 'L'; }));
}

TEST(RecordCheck, SeriesListedAsFarAsTheFileHoldsThem) {
  ScratchDir dir("crnlist-records");
  const std::string clean = chronology(dir / "new.crn", "GP00", 1.5f, 7);
  const std::string old_run = chronology(dir / "old.crn", "GP01", 0.5f, 3);
  ASSERT_EQ(clean.substr(line_3, 10), "GP00011710");

  // The file with line 3 replaced.
  const auto with_line_3 = [&](const std::string& line) {
    return clean.substr(0, line_3) + line + clean.substr(line_3 + 80);
  };
  const std::string record_3 = clean.substr(line_3, 80);
  std::string damaged = record_3;
  damaged[11] = 'x';  // in the first index value: no data record, a text line

  const std::string file_end = "cut short: the file ends inside the series";
  const std::string end_summary = "1 series cut short by the end of the file, listed with the values read\n";
  struct Case {
    const char* what;
    std::string text;
    std::string table;   // rows and summary
    std::string values;  // rows of the export
  };
  const Case cases[] = {
      // The file ends inside line 3: of its pairs, the whole ones count.
      {"cut right after the id and year", clean.substr(0, line_3 + 10),
       first_row(7, file_end) + "1 series, 7 values\n" + end_summary, value_rows(1, "GP0001", 1703, 7, "1.500", 7)},
      {"cut between two pairs", clean.substr(0, line_3 + 38),
       first_row(11, file_end) + "1 series, 11 values\n" + end_summary,
       value_rows(1, "GP0001", 1703, 11, "1.500", 7)},
      {"cut inside an index value", clean.substr(0, line_3 + 40),
       first_row(11, file_end) + "1 series, 11 values\n" + end_summary,
       value_rows(1, "GP0001", 1703, 11, "1.500", 7)},
      {"cut inside a sample depth", clean.substr(0, line_3 + 44),
       first_row(11, file_end) + "1 series, 11 values\n" + end_summary,
       value_rows(1, "GP0001", 1703, 11, "1.500", 7)},
      {"cut after a whole record without its line end", clean.substr(0, line_3 + 80),
       first_row(17, file_end) + "1 series, 17 values\n" + end_summary,
       value_rows(1, "GP0001", 1703, 17, "1.500", 7)},
      // A short line inside the file: TRRW reads on past it.
      {"a record cut short inside the file", with_line_3(record_3.substr(0, 40)),
       first_row(11, "cut short: the record at line 3 ends inside a value") + second_row +
           "2 series, 23 values\n1 series cut short inside a record, listed as far as the last whole value\n",
       value_rows(1, "GP0001", 1703, 11, "1.500", 7) + value_rows(2, "GP0002", 1690, 12, "1.500", 7)},
      // TRRW takes the damaged line for text, and the decade 1720 for the
      // next one.
      {"a damaged record", with_line_3(damaged),
       first_row(7, "records out of place at line 4") + second_row +
           "2 series, 19 values\n1 series with records out of place, listed as far as the record before\n",
       value_rows(1, "GP0001", 1703, 7, "1.500", 7) + value_rows(2, "GP0002", 1690, 12, "1.500", 7)},
      {"a record of another id", with_line_3("GP0009" + record_3.substr(6)),
       first_row(7, "records out of place at line 3") + second_row +
           "2 series, 19 values\n1 series with records out of place, listed as far as the record before\n",
       value_rows(1, "GP0001", 1703, 7, "1.500", 7) + value_rows(2, "GP0002", 1690, 12, "1.500", 7)},
      // A run that wrote the new chronology over the old one and was killed
      // after 38 columns of line 3: the old file's bytes from there on. The
      // pairs of the old run in line 3 cannot be told from the new run's;
      // line 4 is GP0101's.
      {"a merged file", clean.substr(0, line_3 + 38) + old_run.substr(line_3 + 38),
       "     1  GP0001      1703    1719       17      1.147      0.500      1.500     5.59"
       "  records out of place at line 4\n"
       "     2  GP0102      1690    1701       12      0.500      0.500      0.500     3.00\n"
       "2 series, 29 values\n1 series with records out of place, listed as far as the record before\n",
       value_rows(1, "GP0001", 1703, 11, "1.500", 7) + value_rows(1, "GP0001", 1714, 6, "0.500", 3) +
           value_rows(2, "GP0102", 1690, 12, "0.500", 3)},
  };
  const std::filesystem::path file = dir / "f.crn";
  const std::filesystem::path values = dir / "values.csv";
  const std::filesystem::path plot = dir / "plot.svg";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(file, c.text);
    const Listing r = crnlist({"--quiet", "--values", values.string(), "--plot", plot.string(), "--series",
                               "GP0001", file.string()});
    EXPECT_EQ(r.status, crnlist::exit_listed_in_part);
    EXPECT_EQ(r.out, heading + c.table);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(without_file_column(read_file(values)), values_heading + c.values);
    const std::size_t listed = std::stoul(c.table.substr(c.table.find("GP0001") + 24, 9));
    EXPECT_EQ(drawn_values(read_file(plot), "GP0001"), listed);
  }

  // The clean file lists whole.
  write_file(file, clean);
  const Listing r = crnlist({"--quiet", file.string()});
  EXPECT_EQ(r.status, crnlist::exit_listed);
  EXPECT_EQ(r.out, heading +
                       "     1  GP0001      1703    1727       25      1.500      1.500      1.500     7.00\n" +
                       second_row + "2 series, 37 values\n");
}

// Measurement records: values in 6 columns, ids in 8.
TEST(RecordCheck, MeasurementRecords) {
  ScratchDir dir("crnlist-records");
  const std::filesystem::path file = dir / "rw.txt";
  // Line 1: 1703 to 1709; line 2: 1710 to 1715 and -9999.
  SeriesFile(file).series("MW", "TREE01", 1703, std::vector<float>(13, 1.5f));
  const std::string clean = read_file(file);
  const std::size_t line_2 = 12 + 7 * 6 + 1;
  ASSERT_EQ(clean.substr(line_2, 12), "  TREE011710");
  struct Case {
    const char* what;
    std::string text;
    std::string table;
  };
  const Case cases[] = {
      // Without its -9999 the series reads as hundredths.
      {"cut inside the third value of line 2", clean.substr(0, line_2 + 27),
       "     1    TREE01    1703    1711        9     15.000     15.000     15.000        -"
       "  cut short: the file ends inside the series\n"
       "1 series, 9 values\n"
       "1 series cut short by the end of the file, listed with the values read\n"},
      {"a record of another id", clean.substr(0, line_2) + "  TREE02" + clean.substr(line_2 + 8),
       "     1    TREE01    1703    1709        7      1.500      1.500      1.500        -"
       "  records out of place at line 2\n"
       "1 series, 7 values\n"
       "1 series with records out of place, listed as far as the record before\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(file, c.text);
    const Listing r = crnlist({"-m", "-q", file.string()});
    EXPECT_EQ(r.status, crnlist::exit_listed_in_part);
    EXPECT_EQ(r.out, heading + c.table);
  }
}

// A series that crosses the year -10000 or -1000 writes its id in fewer or
// more columns from there on (and the year -1000 reads as the middle
// variant, its id with a blank): none of that puts a record out of place.
TEST(RecordCheck, IdsThatChangeWidthWithTheYearStayInPlace) {
  ScratchDir dir("crnlist-records");
  const std::filesystem::path file = dir / "deep.crn";
  for (const char* mode : {"IW", "MW"}) {
    SCOPED_TRACE(mode);
    SeriesFile(file)
        .series(mode, "SER011", -10003, std::vector<float>(12, 1.0f), std::vector<std::int32_t>(12, 2))
        .series(mode, "SER012", -1003, std::vector<float>(15, 1.0f), std::vector<std::int32_t>(15, 2));
    std::vector<std::string> args = {"-q", file.string()};
    if (std::string(mode) == "MW") args.insert(args.begin(), "-m");
    const Listing r = crnlist(args);
    EXPECT_EQ(r.status, crnlist::exit_listed) << r.out;
    EXPECT_TRUE(r.out.ends_with("\n2 series, 27 values\n")) << r.out;
  }
}

}  // namespace
