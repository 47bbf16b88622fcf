// The table as CSV and the values and sites exports: exact bytes, and read
// back by Python's csv module as R and pandas read them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/crnlist/crnlist_support.hpp"
#include "tests/crnlist/csv_read_back.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

using crnlist_test::crnlist;
using crnlist_test::Listing;
using crnlist_test::python_rows;
using crnlist_test::read_back_by_python;
using crnlist_test::Rows;
using crnlist_test::SeriesFile;
using test_support::read_file;
using test_support::ScratchDir;
using test_support::write_file;

// A title padded to 79 columns and marked as a headed block in column 80.
std::string block_title(std::string text) {
  text.resize(79, ' ');
  return text + "#";
}

// Index records under fauxcrn's header line, a headed block whose title puts
// a comma and quotes into its id, a series without values, and a headed
// block cut short.
class MixedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    SeriesFile(file_)
        .line(crnlist_test::header("GP0001", "1703  1705"))
        .series("IW", "GP0001", 1703, {1.028f, 0.5f, 1.5f}, {10, 10, 9})
        .line(block_title("Oak, \"old\" site"))
        .line("N        3      1850  (3F8.3)")
        .line("   1.500   2.250   0.125")
        .line("GP00091710" "9990  09990  09990  09990  09990  0" "9990  09990  09990  09990  09990  0")
        .line(block_title("Block two"))
        .line("N        4      1900  (2F8.3)")
        .line("   1.000   2.000");
  }

  ScratchDir dir_{"crnlist-csv"};
  std::filesystem::path file_ = dir_ / "mixed.crn";

  // The file's name in the first column.
  std::string f_ = file_.string();
  const std::string table_csv =
      "file,no,id,region,latitude,longitude,first,last,values,mean,min,max,depth,note\n" +
      f_ + ",1,GP0001,SW,35.75,-105.25,1703,1705,3,1.009,0.500,1.500,9.67,\n" +
      f_ + ",2,\"Oak, \"\"ol\",,,,1850,1852,3,1.292,0.125,2.250,,\n" +
      f_ + ",3,GP0009,,,,1710,,0,,,,,\n" +
      f_ + ",4,Block tw,,,,1900,1903,4,1.500,1.000,2.000,,cut short: 2 of 4 values read\n";
  const Rows table_rows = {
      {"file", "no", "id", "region", "latitude", "longitude", "first", "last", "values", "mean", "min", "max",
       "depth", "note"},
      {f_, "1", "GP0001", "SW", "35.75", "-105.25", "1703", "1705", "3", "1.009", "0.500", "1.500", "9.67", ""},
      {f_, "2", "Oak, \"ol", "", "", "", "1850", "1852", "3", "1.292", "0.125", "2.250", "", ""},
      {f_, "3", "GP0009", "", "", "", "1710", "", "0", "", "", "", "", ""},
      {f_, "4", "Block tw", "", "", "", "1900", "1903", "4", "1.500", "1.000", "2.000", "",
       "cut short: 2 of 4 values read"},
  };
  // Index values in thousandths with their depths; the values of a headed
  // block as read, without a depth; a value not read has no row.
  const std::string values_csv =
      "file,series,id,region,latitude,longitude,year,value,depth\n" +
      f_ + ",1,GP0001,SW,35.75,-105.25,1703,1.028,10\n" +
      f_ + ",1,GP0001,SW,35.75,-105.25,1704,0.500,10\n" +
      f_ + ",1,GP0001,SW,35.75,-105.25,1705,1.500,9\n" +
      f_ + ",2,\"Oak, \"\"ol\",,,,1850,1.5,\n" +
      f_ + ",2,\"Oak, \"\"ol\",,,,1851,2.25,\n" +
      f_ + ",2,\"Oak, \"\"ol\",,,,1852,0.125,\n" +
      f_ + ",4,Block tw,,,,1900,1,\n" +
      f_ + ",4,Block tw,,,,1901,2,\n";
  const Rows values_rows = {
      {"file", "series", "id", "region", "latitude", "longitude", "year", "value", "depth"},
      {f_, "1", "GP0001", "SW", "35.75", "-105.25", "1703", "1.028", "10"},
      {f_, "1", "GP0001", "SW", "35.75", "-105.25", "1704", "0.500", "10"},
      {f_, "1", "GP0001", "SW", "35.75", "-105.25", "1705", "1.500", "9"},
      {f_, "2", "Oak, \"ol", "", "", "", "1850", "1.5", ""},
      {f_, "2", "Oak, \"ol", "", "", "", "1851", "2.25", ""},
      {f_, "2", "Oak, \"ol", "", "", "", "1852", "0.125", ""},
      {f_, "4", "Block tw", "", "", "", "1900", "1", ""},
      {f_, "4", "Block tw", "", "", "", "1901", "2", ""},
  };
  // One row per series; the header's fields for the series under it.
  const std::string sites_csv =
      "file,series,id,region,latitude,longitude,first,last,values,variable,grid_point,recon_file\n" +
      f_ + ",1,GP0001,SW,35.75,-105.25,1703,1705,3,PDSI,1,recon.txt\n" +
      f_ + ",2,\"Oak, \"\"ol\",,,,1850,1852,3,,,\n" +
      f_ + ",3,GP0009,,,,1710,,0,,,\n" +
      f_ + ",4,Block tw,,,,1900,1903,4,,,\n";
};

const std::string summary =
    "4 series, 10 values\n"
    "1 headed block cut short, listed with statistics of the values read\n";

TEST_F(MixedFile, TableAsCsvOnStandardOutputSummaryOnStandardError) {
  const Listing r = crnlist({"--csv", "-q", file_.string()});
  EXPECT_EQ(r.status, crnlist::exit_listed_in_part);
  EXPECT_EQ(r.out, table_csv);
  EXPECT_EQ(r.err, summary);  // DATAR's message went with the echoes
  write_file(dir_ / "table.csv", r.out);
  if (read_back_by_python()) {
    EXPECT_EQ(python_rows(dir_ / "table.csv"), table_rows);
  }
}

TEST_F(MixedFile, ValuesToAFileBesideTheTable) {
  const std::filesystem::path values = dir_ / "values.csv";
  const Listing r = crnlist({"--values", values.string(), "-q", file_.string()});
  EXPECT_EQ(r.status, crnlist::exit_listed_in_part);
  EXPECT_TRUE(r.out.ends_with(summary)) << r.out;
  EXPECT_EQ(read_file(values), values_csv);
  if (read_back_by_python()) {
    EXPECT_EQ(python_rows(values), values_rows);
  }
}

TEST_F(MixedFile, ValuesToStandardOutputInsteadOfTheTable) {
  const Listing r = crnlist({"--values=-", "-q", file_.string()});
  EXPECT_EQ(r.status, crnlist::exit_listed_in_part);
  EXPECT_EQ(r.out, values_csv);
  EXPECT_EQ(r.err, summary);  // DATAR's message went with the echoes
}

TEST_F(MixedFile, SitesToAFileOrToStandardOutput) {
  const std::filesystem::path sites = dir_ / "sites.csv";
  const Listing r = crnlist({"--sites", sites.string(), file_.string()});
  EXPECT_EQ(r.status, crnlist::exit_listed_in_part);
  EXPECT_TRUE(r.out.ends_with(summary)) << r.out;
  EXPECT_EQ(read_file(sites), sites_csv);
  if (read_back_by_python()) {
    EXPECT_EQ(python_rows(sites).size(), 5u);
  }
  const Listing to_out = crnlist({"--sites", "-", file_.string()});
  EXPECT_EQ(to_out.out, sites_csv);
  EXPECT_EQ(to_out.err, summary);
}

// A series' site is the header line just before its records, and only when
// that line is fauxcrn's and names the series: the header of a grid point
// without values belongs to no series, and a header of another id, or a
// title, gives empty fields. A coordinate between -1 and 0 has lost its sign
// in the line.
TEST(SitesCsv, EachSeriesUnderItsOwnHeader) {
  ScratchDir dir("crnlist-csv");
  const std::filesystem::path file = dir / "sites.crn";
  SeriesFile(file)
      .line(crnlist_test::header("GP0001", "1703  1704", "  -33 30     0 30"))
      .series("IW", "GP0001", 1703, {1.0f, 1.0f}, {10, 10})
      .line(crnlist_test::header("GP0002", "   0     0"))
      .line(crnlist_test::header("GP0003", "1700  1700", "   40  0  -112 30"))
      .series("IW", "GP0003", 1700, {1.0f}, {10})
      .line(crnlist_test::header("GP0005", "1700  1700"))
      .series("IW", "GP0006", 1700, {1.0f}, {10})
      .line("Ring widths")
      .series("IW", "GP0007", 1700, {1.0f}, {10});
  const Listing r = crnlist({"--sites", "-", file.string()});
  EXPECT_EQ(r.status, crnlist::exit_listed);
  const std::string f = file.string();
  EXPECT_EQ(r.out,
            "file,series,id,region,latitude,longitude,first,last,values,variable,grid_point,recon_file\n" +
            f + ",1,GP0001,SW,-33.5,0.5,1703,1704,2,PDSI,1,recon.txt\n" +
            f + ",2,GP0003,SW,40,-112.5,1700,1700,1,PDSI,3,recon.txt\n" +
            f + ",3,GP0006,,,,1700,1700,1,,,\n" +
            f + ",4,GP0007,,,,1700,1700,1,,,\n");
}

// Measurement series in the precision of their records: hundredths when
// closed by 999, thousandths when closed by -9999; ids without the blanks
// of their right-justified field. A series that the file ends inside has its
// values written as far as they stand whole in the file: the fields past the
// end of its short last record, which read as blank, give no rows.
TEST(ValuesCsv, MeasurementSeriesAndASeriesTheFileEndsInside) {
  ScratchDir dir("crnlist-csv");
  const std::filesystem::path file = dir / "rw.txt";
  SeriesFile(file)
      .line("Ring widths")
      .series("MW", "TREE01", 1708, {1.234f, 0.05f, 12.5f})
      .line("  TREE021700   123   456  1001   999")
      .line("  TREE031700    10    20");
  const std::filesystem::path values = dir / "values.csv";
  const Listing r = crnlist({"-m", "-q", "--values", values.string(), file.string()});
  EXPECT_EQ(r.status, crnlist::exit_listed_in_part);
  const std::string f = file.string() + ",";
  EXPECT_EQ(read_file(values),
            "file,series,id,region,latitude,longitude,year,value,depth\n" +
            f + "1,TREE01,,,,1708,1.234,\n" +
            f + "1,TREE01,,,,1709,0.050,\n" +
            f + "1,TREE01,,,,1710,12.500,\n" +
            f + "2,TREE02,,,,1700,1.23,\n" +
            f + "2,TREE02,,,,1701,4.56,\n" +
            f + "2,TREE02,,,,1702,10.01,\n" +
            f + "3,TREE03,,,,1700,0.10,\n" +
            f + "3,TREE03,,,,1701,0.20,\n");
  if (read_back_by_python()) {
    EXPECT_EQ(python_rows(values).size(), 9u);
  }
}

// The fields before the year are copied into each row as a block when they
// are short; a long file name takes the general copy. Both give the same
// rows.
TEST(ValuesCsv, RowsOfALongFileNameAreThoseOfAShortOne) {
  ScratchDir dir("crnlist-csv");
  const std::filesystem::path long_dir = dir / std::string(80, 'd');
  std::filesystem::create_directory(long_dir);
  const std::filesystem::path short_name = dir / "s.crn";
  const std::filesystem::path long_name = long_dir / "s.crn";
  for (const std::filesystem::path& file : {short_name, long_name})
    SeriesFile(file)
        .line(crnlist_test::header("GP0001", "1703  1712", "  -33 30   151 15"))
        .series("IW", "GP0001", 1703, std::vector<float>(10, 1.25f), std::vector<std::int32_t>(10, 7));
  const Listing s = crnlist({"--values", "-", short_name.string()});
  const Listing l = crnlist({"--values", "-", long_name.string()});
  ASSERT_EQ(s.status, crnlist::exit_listed);
  ASSERT_EQ(l.status, crnlist::exit_listed);
  std::string expected = s.out;
  for (std::size_t at = 0; (at = expected.find(short_name.string(), at)) != std::string::npos;
       at += long_name.string().size())
    expected.replace(at, short_name.string().size(), long_name.string());
  EXPECT_EQ(l.out, expected);
  EXPECT_TRUE(s.out.ends_with(short_name.string() + ",1,GP0001,SW,-33.5,151.25,1712,1.250,7\n")) << s.out;
}

TEST(ValuesCsv, ValuesFileThatCannotBeWritten) {
  ScratchDir dir("crnlist-csv");
  SeriesFile(dir / "f.crn").series("IW", "GP0001", 1700, {1.0f}, {10});
  const std::string values = (dir / "no" / "values.csv").string();
  const Listing r = crnlist({"--values", values, (dir / "f.crn").string()});
  EXPECT_EQ(r.status, crnlist::exit_unreadable);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "crnlist: error: " + values + ": cannot write the values file: No such file or directory\n");
}

}  // namespace
