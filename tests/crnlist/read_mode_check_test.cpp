/*
 * Tests the guess of a file's record layout at two levels: record_fit judges one line by itself,
 * and ReadModeCheck takes a file's lines in turn and gives a verdict over them. The single lines
 * come from records written by SeriesFile, then from a table of cut, odd and ambiguous ones. The
 * verdicts are then checked on whole small files, where clear records of one layout make the check
 * refuse the other mode, and mixed or ambiguous ones make it refuse neither.
 */
#include "crnlist/read_mode_check.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/crnlist/crnlist_support.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

using crnlist::ReadMode;
using crnlist_test::SeriesFile;
using test_support::ScratchDir;

std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::istringstream text(test_support::read_file(file));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// Series whose records take every variant of the year field, values of one
// to six digits, negative values and depths of one to three digits, as TRRW
// writes them.
class WrittenRecords : public ::testing::Test {
 protected:
  std::vector<std::string> written(std::string_view mode) {
    const std::filesystem::path file = dir_ / "series.txt";
    {
      // The inner block ends the writer's life before the file is read back.
      SeriesFile f(file);
      const std::vector<float> values = {1.0f, 0.005f, -0.5f, 9.5f, 0.25f, 1.5f, 2.0f, 0.75f, 1.25f, 0.5f, 1.0f};
      // In thousandths 123.456 is 123456, which fills a measurement field of six columns but not
      // an index field of four, so these values go to MW alone.
      const std::vector<float> wide = {123.456f, 99.999f, 100.0f, 0.001f};
      const std::vector<std::int32_t> depths = {1, 10, 100, 999, 5, 50, 500, 7, 70, 700, 3};
      // Eleven values from -10003 run to -9993 and from -1003 to -993, so a single series holds
      // years of both widths.
      for (const std::int32_t first : {1703, 1700, -23, -1003, -1000, -10003, 1990})
        f.series(mode, "GP0001", first, mode == "MW" && first == 1700 ? wide : values, depths);
    }
    return lines_of(file);
  }
  ScratchDir dir_{"crnlist-mode"};
};

TEST_F(WrittenRecords, IndexRecordsAreNoMeasurementRecords) {
  for (const std::string& line : written("IW")) {
    SCOPED_TRACE(line);
    const crnlist::RecordFit fit = crnlist::record_fit(line);
    EXPECT_TRUE(fit.index);
    EXPECT_FALSE(fit.measurement);
  }
}

TEST_F(WrittenRecords, MeasurementRecordsAreNoIndexRecords) {
  for (const std::string& line : written("MW")) {
    SCOPED_TRACE(line);
    const crnlist::RecordFit fit = crnlist::record_fit(line);
    EXPECT_FALSE(fit.index);
    EXPECT_TRUE(fit.measurement);
  }
}

TEST(RecordFit, OtherLines) {
  struct Case {
    const char* what;
    std::string line;
    bool index;
    bool measurement;
  };
  // An index record is ten columns of id and year, then ten pairs of four and three columns, 80 in
  // all. The one cut short holds three whole pairs, 31 columns, and still does not fit. In the cut
  // measurement record the second value has five of its six columns.
  const Case cases[] = {
      {"a header line", crnlist_test::header("GP0001", "1703  1705"), false, false},
      {"a title", "Ring widths of two trees", false, false},
      {"an empty line", "", false, false},
      {"an index record cut short", "GP000117001000 10 500 109990  0", false, false},
      {"a measurement record cut inside a value", "  TREE011700   123   45", false, false},
      {"a measurement record with text after its values", "  TREE011700   123   456  end", false, false},
      {"an index record with a blank inside a depth", "GP00011700" + std::string("10001 0") + std::string(7 * 9, '0'), false,
       false},
      {"a measurement record of one value", "  TREE011700   123", false, true},
      // Values of four digits with depths of three fill columns 11-80: both
      // layouts read whole integers from them.
      {"an index record without blanks", "GP00011700" + std::string(70, '1'), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const crnlist::RecordFit fit = crnlist::record_fit(c.line);
    EXPECT_EQ(fit.index, c.index);
    EXPECT_EQ(fit.measurement, c.measurement);
  }
}

TEST(ReadModeCheck, FirstRecordsOfAFile) {
  ScratchDir dir("crnlist-mode");
  const std::filesystem::path chronology = dir / "chronology.crn";
  const std::filesystem::path widths = dir / "widths.txt";
  // Three index records in all: one for 1703, and two for GP0002, whose 13 values pass into the
  // decade 1710. A verdict thus needs fewer than five records; the widths file gives one from a
  // single record.
  SeriesFile(chronology)
      .line(crnlist_test::header("GP0001", "1703  1705"))
      .series("IW", "GP0001", 1703, {1.0f, 0.5f, 1.5f}, {10, 10, 10})
      .line(crnlist_test::header("GP0002", "1700  1712"))
      .series("IW", "GP0002", 1700, std::vector<float>(13, 1.0f), std::vector<std::int32_t>(13, 10));
  SeriesFile(widths).line("Ring widths").series("MW", "TREE01", 1703, {1.0f, 0.5f, 1.5f});
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool index;
    bool measurement;
  };
  std::vector<std::string> marked = lines_of(widths);
  marked.insert(marked.begin(), std::string(79, ' ') + "#");
  std::vector<std::string> mixed = lines_of(chronology);
  // Element 1 of the widths file is its record after the title; it lands between the first index
  // record and the second header.
  mixed.insert(mixed.begin() + 2, lines_of(widths)[1]);
  const Case cases[] = {
      {"a chronology", lines_of(chronology), true, false},
      {"measurement records after a title", lines_of(widths), false, true},
      {"text alone", {"Site notes", "", "no values here"}, false, false},
      {"nothing", {}, false, false},
      {"a headed block before the records", marked, false, false},
      {"records of both layouts", mixed, false, false},
      {"records that are both", {"GP00011700" + std::string(70, '1')}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    crnlist::ReadModeCheck check;
    // A file with fewer than five records is fed to its end and judged by what it had.
    for (const std::string& line : c.lines)
      if (!check.take(line)) break;
    EXPECT_EQ(check.index_records(), c.index);
    EXPECT_EQ(check.measurement_records(), c.measurement);
    // The flags are crossed on purpose: index records refuse the measurement mode and the reverse.
    // With neither verdict, both modes stay open.
    EXPECT_EQ(check.refuses(ReadMode::measurement), c.index);
    EXPECT_EQ(check.refuses(ReadMode::index), c.measurement);
  }
}

// Five records decide; lines after them are not needed.
TEST(ReadModeCheck, LooksAtTheFirstFiveRecords) {
  crnlist::ReadModeCheck check;
  // The title is taken without counting as a record, so the fifth record, not the fifth line,
  // returns false.
  EXPECT_TRUE(check.take("Title"));
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(check.take("  TREE011700   123"));
  EXPECT_FALSE(check.take("  TREE011700   123"));
  // This line fits both layouts, yet coming after the fifth record it leaves the verdict as it
  // was.
  EXPECT_FALSE(check.take("GP00011700" + std::string(70, '1')));
  EXPECT_TRUE(check.measurement_records());
}

}  // namespace
