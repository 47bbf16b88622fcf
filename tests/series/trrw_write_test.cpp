/*
 * Pins down, column by column, the text that series::TRRW writes for one series in the modes IW,
 * CR and MW. A case pairs a Series with the whole expected file; check passes it to write, which
 * opens the channel on a file in the fixture's scratch directory, lets call do the writing, and
 * reads the file back after closing the channel. call also compares the arguments with what was
 * handed in, so those checks run along with the comparison of the text. The last test keeps one
 * channel open over several uses of call, because write opens the file anew for each series.
 */
#include "series/trrw.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_dir.hpp"

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The series handed to TRRW. The arrays may be shorter than the count.
struct Series {
  std::string sid;
  std::int32_t first;
  // Handed over as it stands, also when it is 0, negative or larger than the arrays; the last two
  // table-driven tests rely on that.
  std::int32_t count;
  std::vector<float> values;
  // May be empty: the index modes then write depth 1 for the values, and MW does not read depths.
  std::vector<std::int32_t> depths;
};

struct WriteCase {
  const char* what;
  // A view, not a copy: the text must outlive the case, which the string literals used here do.
  std::string_view mode;
  Series series;
  std::string expected;  // the whole file
};

// Pairs of an index record: index value in 4 columns, depth in 3.
#define FILL "9990  0"
// These have to be macros, because only adjacent string literals are joined during compilation.
// Ten pairs of 7 columns after the 10 columns of id and year make an index record of 80 columns.
#define FILL5 FILL FILL FILL FILL FILL
#define FILL10 FILL5 FILL5
// The ten test values 1.0, 0.5, 1.5, 0.25, 1.25, 0.75, 1.75, 2.0, 0.125,
// 1.125 (exact in binary) with depth 10, as index pairs and as measurement
// values.
#define P1 "1000 10"
#define P2 " 500 10"
#define P3 "1500 10"
#define P4 " 250 10"
#define P5 "1250 10"
#define P6 " 750 10"
#define P7 "1750 10"
#define P8 "2000 10"
#define P9 " 125 10"
#define P10 "1125 10"
// A measurement value is the same number times 1000, but right-aligned in 6 columns and without a
// depth.
#define M1 "  1000"
#define M2 "   500"
#define M3 "  1500"
#define M4 "   250"
#define M5 "  1250"
#define M6 "   750"
#define M7 "  1750"
#define M8 "  2000"
#define M9 "   125"
#define M10 "  1125"

const std::vector<float> ten = {1.0f, 0.5f, 1.5f, 0.25f, 1.25f, 0.75f, 1.75f, 2.0f, 0.125f, 1.125f};

// n must not exceed 10, or the end iterator runs past the array. The braces still choose the
// iterator range, since an iterator does not convert to float.
std::vector<float> first_of_ten(std::size_t n) { return {ten.begin(), ten.begin() + static_cast<std::ptrdiff_t>(n)}; }
// Parentheses matter here: they ask for n copies of 10, while braces would mean a list of the two
// elements n and 10.
std::vector<std::int32_t> depth10(std::size_t n) { return std::vector<std::int32_t>(n, 10); }

// Count and arrays agree, so the years run from first to first + n - 1: gp(1703, 7) covers 1703 to
// 1709.
Series gp(std::int32_t first, std::size_t n) {
  return {"GP0001", first, static_cast<std::int32_t>(n), first_of_ten(n), depth10(n)};
}

// n values 1.0 with depth 10, one of them (at `other`) another value.
Series ones(std::int32_t first, std::size_t n, std::size_t other = 0, float other_value = 1.0f) {
  Series s{"GP0001", first, static_cast<std::int32_t>(n), std::vector<float>(n, 1.0f), depth10(n)};
  // Needs n of at least 1 and other below n. With the default arguments it puts 1.0 over 1.0 and
  // changes nothing.
  s.values[other] = other_value;
  return s;
}

// GoogleTest builds a new fixture for each TEST_F, so tests do not share a directory; the cases
// inside one test do share the file name.
class TrrwWrite : public ::testing::Test {
 protected:
  std::string file_text() const { return test_support::read_file(dir_ / "series.crn"); }

  // Writes one series on channel 10 and returns the file. Also checks what
  // every write mode must leave alone, and that the title comes back blank.
  std::string write(std::string_view mode, const Series& s) {
    std::istringstream in;
    std::ostringstream out, err;
    textio::Io io(in, out, err, {8, 0});
    // The cases of a test reopen the same path, so the comparison with the whole file holds only
    // if a case's records replace those of the case before.
    EXPECT_TRUE(io.open(10, (dir_ / "series.crn").string(), textio::OpenStatus::unknown, textio::no_branch));
    call(io, mode, s);
    // Must come before file_text, which opens the file by its path and should find the finished
    // text.
    io.close(10);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
    return file_text();
  }

  static void call(textio::Io& io, std::string_view mode, const Series& s) {
    // The arguments are copied into modifiable locals, so that a change made by TRRW shows up
    // against the untouched Series below.
    std::vector<char> sid(s.sid.begin(), s.sid.end());
    std::int32_t first = s.first;
    std::int32_t count = s.count;
    std::vector<float> values = s.values;
    std::vector<std::int32_t> depths = s.depths;
    // An arbitrary mark: the check for 77 afterwards shows that a write does not set it.
    std::int32_t nser = 77;
    // Filled with a letter so that blanking can be told from leaving the title alone. The blank
    // title is also expected when the series yields no records.
    std::string title(80, 'T');
    series::TRRW(io, sid, first, count, values, depths, nser, 10, 6, mode, title);
    EXPECT_EQ(title, std::string(80, ' '));
    EXPECT_EQ(std::string_view(sid.data(), sid.size()), s.sid);
    EXPECT_EQ(first, s.first);
    EXPECT_EQ(count, s.count);
    EXPECT_EQ(nser, 77);
    EXPECT_EQ(depths, s.depths);
    // Only the size is compared. Comparing the elements would fail for the cases with NaN even if
    // nothing had changed, since NaN is unequal to itself.
    EXPECT_EQ(values.size(), s.values.size());
  }

  void check(const WriteCase& c) {
    // Adds the case's name and mode to failures reported until this function returns, including
    // those from call. The checks do not abort, so the loop goes on with the next case.
    SCOPED_TRACE(std::string(c.what) + " " + std::string(c.mode));
    EXPECT_EQ(write(c.mode, c.series), c.expected);
  }

  test_support::ScratchDir dir_{"fauxcrn-trrw"};
};

// A record covers a decade, and the year's last digit picks the slot: 1703 comes after three fill
// pairs. IW ends the series with at least one fill pair, so when the last value takes slot 10
// (1709) a record of ten fill pairs follows for 1710. CR puts a range record with first and last
// year in front and adds no such record. 0.9 is written as 900, so the product with 1000 is
// rounded, not cut off.
TEST_F(TrrwWrite, IndexRecords) {
  const WriteCase cases[] = {
      {"two values", "IW", {"GP0001", 1703, 2, {1.0f, 0.9f}, {10, 10}},
       "GP00011703" FILL FILL FILL "1000 10" " 900 10" FILL5 "\n"},
      {"1703-1709, last in slot 10", "IW", gp(1703, 7),
       "GP00011703" FILL FILL FILL P1 P2 P3 P4 P5 P6 P7 "\n"
       "GP00011710" FILL10 "\n"},
      {"1703-1709, last in slot 10", "CR", gp(1703, 7),
       "GP000117031709\n"
       "GP00011703" FILL FILL FILL P1 P2 P3 P4 P5 P6 P7 "\n"},
      {"1703-1712", "IW", gp(1703, 10),
       "GP00011703" FILL FILL FILL P1 P2 P3 P4 P5 P6 P7 "\n"
       "GP00011710" P8 P9 P10 FILL5 FILL FILL "\n"},
      {"1703-1712", "CR", gp(1703, 10),
       "GP000117031712\n"
       "GP00011703" FILL FILL FILL P1 P2 P3 P4 P5 P6 P7 "\n"
       "GP00011710" P8 P9 P10 FILL5 FILL FILL "\n"},
      {"1700-1709", "IW", gp(1700, 10),
       "GP00011700" P1 P2 P3 P4 P5 P6 P7 P8 P9 P10 "\n"
       "GP00011710" FILL10 "\n"},
      {"1700-1709", "CR", gp(1700, 10),
       "GP000117001709\n"
       "GP00011700" P1 P2 P3 P4 P5 P6 P7 P8 P9 P10 "\n"},
      {"one value", "IW", gp(1995, 1), "GP00011995" FILL FILL FILL FILL FILL P1 FILL FILL FILL FILL "\n"},
      {"only the first two mode letters count", "IWxy", gp(1995, 1),
       "GP00011995" FILL FILL FILL FILL FILL P1 FILL FILL FILL FILL "\n"},
      {"only the first two mode letters count", "CR  ", gp(1995, 1),
       "GP000119951995\n"
       "GP00011995" FILL FILL FILL FILL FILL P1 FILL FILL FILL FILL "\n"},
  };
  for (const WriteCase& c : cases) check(c);
}

// The first depth decides: if it is 0 or negative, or there is none, the values get depth 1 and
// later depths such as 7 are ignored, while fill pairs keep depth 0. If it is positive, each depth
// is written as given, even a later 0; 1000 overflows its 3 columns and becomes asterisks.
TEST_F(TrrwWrite, SampleDepths) {
  const WriteCase cases[] = {
      {"first depth 0: depth 1 for values", "IW", {"GP0001", 1703, 2, {1.0f, 0.5f}, {0, 7}},
       "GP00011703" FILL FILL FILL "1000  1" " 500  1" FILL5 "\n"},
      {"first depth negative", "CR", {"GP0001", 1703, 2, {1.0f, 0.5f}, {-3, 7}},
       "GP000117031704\n"
       "GP00011703" FILL FILL FILL "1000  1" " 500  1" FILL5 "\n"},
      {"no depths", "IW", {"GP0001", 1703, 2, {1.0f, 0.5f}, {}},
       "GP00011703" FILL FILL FILL "1000  1" " 500  1" FILL5 "\n"},
      {"depths as given", "IW", {"GP0001", 1700, 4, {1.0f, 0.5f, 1.5f, 0.25f}, {3, 0, 999, 1000}},
       "GP00011700" "1000  3" " 500  0" "1500999" " 250***" FILL5 FILL "\n"},
      {"a record of other depths between records of depth 10 keeps its place", "IW",
       {"GP0001", 1700, 21, std::vector<float>(21, 1.0f),
        {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 3, 10, 10, 10, 10, 10, 10, 10}},
       "GP00011700" P1 P1 P1 P1 P1 P1 P1 P1 P1 P1 "\n"
       "GP00011710" P1 P1 P1 "1000  3" P1 P1 P1 P1 P1 P1 "\n"
       "GP00011720" P1 FILL FILL FILL FILL FILL FILL FILL FILL FILL "\n"},
  };
  for (const WriteCase& c : cases) check(c);
}

// Decades are counted downwards below zero, so -23 belongs to -30 to -21 and takes slot 8. Id and
// year share 10 columns: the year takes 4 down to -999, 5 from -1001 to -9999, and 6 for -1000 and
// from -10000 down, with the id cut to match. A year too wide for its field becomes asterisks, but
// the values still follow.
TEST_F(TrrwWrite, IndexYears) {
  const WriteCase cases[] = {
      {"-23 starts in slot 8", "IW", gp(-23, 4),
       "GP0001 -23" FILL5 FILL FILL P1 P2 P3 "\n"
       "GP0001 -20" P4 FILL5 FILL FILL FILL FILL "\n"},
      {"-999: 4-column year", "IW", gp(-999, 1), "GP0001-999" FILL P1 FILL5 FILL FILL FILL "\n"},
      {"-1000: 6-column year", "IW", gp(-1000, 1), "GP00 -1000" P1 FILL5 FILL FILL FILL FILL "\n"},
      {"-1001: 5-column year, then -1000", "IW", gp(-1001, 1),
       "GP000-1001" FILL5 FILL FILL FILL FILL P1 "\n"
       "GP00 -1000" FILL10 "\n"},
      {"-9999: 5-column year", "IW", gp(-9999, 1), "GP000-9999" FILL P1 FILL5 FILL FILL FILL "\n"},
      {"-10000: 6-column year", "IW", gp(-10000, 1), "GP00-10000" P1 FILL5 FILL FILL FILL FILL "\n"},
      {"-10001: 6-column year", "IW", gp(-10001, 1),
       "GP00-10001" FILL5 FILL FILL FILL FILL P1 "\n"
       "GP00-10000" FILL10 "\n"},
      {"-1005: 5-column year, then -1000", "IW", gp(-1005, 10),
       "GP000-1005" FILL5 P1 P2 P3 P4 P5 "\n"
       "GP00 -1000" P6 P7 P8 P9 P10 FILL5 "\n"},
      {"10000 does not fit 4 columns", "IW", gp(10000, 1), "GP0001****" P1 FILL5 FILL FILL FILL FILL "\n"},
      {"-100000 does not fit 6 columns", "IW", gp(-100000, 1),
       "GP00******" P1 FILL5 FILL FILL FILL FILL "\n"},
      {"whole decades up to 9999, then 10000", "IW", ones(9980, 25),
       "GP00019980" P1 P1 P1 P1 P1 P1 P1 P1 P1 P1 "\n"
       "GP00019990" P1 P1 P1 P1 P1 P1 P1 P1 P1 P1 "\n"
       "GP0001****" P1 P1 P1 P1 P1 FILL5 "\n"},
  };
  for (const WriteCase& c : cases) check(c);
}

// The first year alone sets the width of both years: 4 columns each down to -999, 5 each from
// -1000 on. Hence 9999 with 10000 gives 9999****, and -10001 with -10000 gives ten asterisks,
// though the index records below still show these years in 6 columns.
TEST_F(TrrwWrite, RangeRecords) {
  const WriteCase cases[] = {
      {"narrow", "CR", gp(-999, 2),
       "GP0001-999-998\n"
       "GP0001-999" FILL P1 P2 FILL5 FILL FILL "\n"},
      {"wide from -1000 on", "CR", gp(-1000, 2),
       "GP0001-1000 -999\n"
       "GP00 -1000" P1 P2 FILL5 FILL FILL FILL "\n"},
      {"wide, two variants of index record", "CR", gp(-1001, 2),
       "GP0001-1001-1000\n"
       "GP000-1001" FILL5 FILL FILL FILL FILL P1 "\n"
       "GP00 -1000" P2 FILL5 FILL FILL FILL FILL "\n"},
      {"wide years that do not fit", "CR", gp(-10001, 2),
       "GP0001**********\n"
       "GP00-10001" FILL5 FILL FILL FILL FILL P1 "\n"
       "GP00-10000" P2 FILL5 FILL FILL FILL FILL "\n"},
      {"narrow last year that does not fit", "CR", gp(9999, 2),
       "GP00019999****\n"
       "GP00019999" FILL5 FILL FILL FILL FILL P1 "\n"
       "GP0001****" P2 FILL5 FILL FILL FILL FILL "\n"},
  };
  for (const WriteCase& c : cases) check(c);
}

TEST_F(TrrwWrite, IndexValues) {
  const WriteCase cases[] = {
      {"values at the edges of the field", "IW",
       {"GP0001", 1700, 8, {9.9895f, 9.9995f, nan, 0.0005f, -0.0005f, -0.999f, -1.0f, 0.0004f},
        depth10(8)},
       "GP00011700" "9990 10" "**** 10" "**** 10" "   1 10" "  -1 10" "-999 10" "**** 10" "   0 10"
       FILL FILL "\n"},
      {"a value outside the field between whole decades", "IW", ones(1700, 30, 15, 12.0f),
       "GP00011700" P1 P1 P1 P1 P1 P1 P1 P1 P1 P1 "\n"
       "GP00011710" P1 P1 P1 P1 P1 "**** 10" P1 P1 P1 P1 "\n"
       "GP00011720" P1 P1 P1 P1 P1 P1 P1 P1 P1 P1 "\n"
       "GP00011730" FILL10 "\n"},
  };
  for (const WriteCase& c : cases) check(c);
}

// The id gives way to the year: it gets 6, 5 or 4 columns in an index record and 8, 7 or 6 in a
// measurement record, while the range record keeps 6. The dropped carriage return is not made up
// for by a blank, so those records are one column shorter.
TEST_F(TrrwWrite, Ids) {
  const WriteCase cases[] = {
      {"longer id: index takes its first 6, 5 or 4", "IW", {"ABCDEFGHIJ", 1700, 1, {1.0f}, {10}},
       "ABCDEF1700" P1 FILL5 FILL FILL FILL FILL "\n"},
      {"longer id, 5-column year", "IW", {"ABCDEFGHIJ", -1010, 1, {1.0f}, {10}},
       "ABCDE-1010" P1 FILL5 FILL FILL FILL FILL "\n"},
      {"longer id, range record", "CR", {"ABCDEFGHIJ", 1700, 1, {1.0f}, {10}},
       "ABCDEF17001700\n"
       "ABCDEF1700" P1 FILL5 FILL FILL FILL FILL "\n"},
      {"longer id: measurement takes its first 8", "MW", {"ABCDEFGHIJ", 1700, 1, {1.0f}, {}},
       "ABCDEFGH1700" M1 " -9999\n"},
      {"longer id, 5-column measurement year", "MW", {"ABCDEFGHIJ", -1001, 1, {1.0f}, {}},
       "ABCDEFG-1001" M1 "\n"
       "ABCDEF -1000 -9999\n"},
      {"shorter id stands right", "MW", {"X", 1700, 1, {1.0f}, {}}, "       X1700" M1 " -9999\n"},
      {"a carriage return in the id is dropped", "IW", {"GP\r001", 1700, 11, std::vector<float>(11, 1.0f), depth10(11)},
       "GP0011700" P1 P1 P1 P1 P1 P1 P1 P1 P1 P1 "\n"
       "GP0011710" P1 FILL FILL FILL FILL FILL FILL FILL FILL FILL "\n"},
  };
  for (const WriteCase& c : cases) check(c);
}

// Unlike an index record, a measurement record has no fill before its first value: it starts with
// the first year and runs to the end of the decade. The marker -9999 follows the last value, or
// stands alone under the next decade when the last value closes one, as 1709 does. A value that
// rounds to 999 is written as 1000: 0.9989 gives 998.9, then 999, then 1000; -999 stays. In 6
// columns 10000 fits, but 1000000 does not.
TEST_F(TrrwWrite, MeasurementRecords) {
  const WriteCase cases[] = {
      {"1703, seven values: marker alone in 1710", "MW", gp(1703, 7),
       "  GP00011703" M1 M2 M3 M4 M5 M6 M7 "\n"
       "  GP00011710 -9999\n"},
      {"1703, six values: marker seventh", "MW", gp(1703, 6),
       "  GP00011703" M1 M2 M3 M4 M5 M6 " -9999\n"},
      {"1700, ten values", "MW", gp(1700, 10),
       "  GP00011700" M1 M2 M3 M4 M5 M6 M7 M8 M9 M10 "\n"
       "  GP00011710 -9999\n"},
      {"1703, ten values", "MW", gp(1703, 10),
       "  GP00011703" M1 M2 M3 M4 M5 M6 M7 "\n"
       "  GP00011710" M8 M9 M10 " -9999\n"},
      {"-23: first record of three values", "MW", gp(-23, 3),
       "  GP0001 -23" M1 M2 M3 "\n"
       "  GP0001 -20 -9999\n"},
      {"-1000: 6-column year", "MW", gp(-1000, 1), "GP0001 -1000" M1 " -9999\n"},
      {"-1001: 5-column year, then -1000", "MW", gp(-1001, 1),
       " GP0001-1001" M1 "\n"
       "GP0001 -1000 -9999\n"},
      {"-9999: 5-column year", "MW", gp(-9999, 1), " GP0001-9999" M1 " -9999\n"},
      {"-10000: 6-column year", "MW", gp(-10000, 1), "GP0001-10000" M1 " -9999\n"},
      {"10000 does not fit 4 columns", "MW", gp(10000, 1), "  GP0001****" M1 " -9999\n"},
      {"values", "MW", {"GP0001", 1700, 7, {0.999f, -0.999f, 0.9989f, 9.9995f, 1000.0f, nan, 0.0005f}, {}},
       "  GP00011700" "  1000" "  -999" "  1000" " 10000" "******" "******" "     1" " -9999\n"},
      {"depths are not read", "MW", {"GP0001", 1700, 1, {1.0f}, {-5}}, "  GP00011700" M1 " -9999\n"},
  };
  for (const WriteCase& c : cases) check(c);
}

// No record at all is expected, neither the range record of CR nor the end marker of MW.
TEST_F(TrrwWrite, NothingToWrite) {
  for (std::string_view mode : {"IW", "CR", "MW"}) {
    // The smallest int32 is the one count for which count - 1 overflows.
    for (std::int32_t count : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
      check({"count below 1", mode, {"GP0001", 1700, count, first_of_ten(3), depth10(3)}, ""});
    }
    // Here the count is positive and the empty array alone cuts it to nothing.
    check({"no values", mode, {"GP0001", 1700, 3, {}, {}}, ""});
  }
}

// The count is cut to the shorter array: 5 with three values writes three, and the range record
// then ends in 1702, not 1704. Depths limit it only where they are used: a single 0 means depth 1
// for all three values, and MW looks at the values alone.
TEST_F(TrrwWrite, CountCutToTheArrays) {
  const WriteCase cases[] = {
      {"fewer values", "IW", {"GP0001", 1700, 5, first_of_ten(3), depth10(5)},
       "GP00011700" P1 P2 P3 FILL5 FILL FILL "\n"},
      {"fewer depths", "IW", {"GP0001", 1700, 5, first_of_ten(5), depth10(2)},
       "GP00011700" P1 P2 FILL5 FILL FILL FILL "\n"},
      {"one depth of 0 stands for all", "IW", {"GP0001", 1700, 3, first_of_ten(3), {0}},
       "GP00011700" "1000  1" " 500  1" "1500  1" FILL5 FILL FILL "\n"},
      {"range record of the values written", "CR", {"GP0001", 1700, 5, first_of_ten(3), depth10(3)},
       "GP000117001702\n"
       "GP00011700" P1 P2 P3 FILL5 FILL FILL "\n"},
      {"fewer values", "MW", {"GP0001", 1700, 5, first_of_ten(2), {}},
       "  GP00011700" M1 M2 " -9999\n"},
      {"huge count", "MW", {"GP0001", 1700, std::numeric_limits<std::int32_t>::max(), first_of_ten(2), {}},
       "  GP00011700" M1 M2 " -9999\n"},
  };
  for (const WriteCase& c : cases) check(c);
}

// The chronology file: a header line, then the series' records, per series,
// each call appending where the channel stands.
TEST_F(TrrwWrite, CallsAppendToTheChannel) {
  std::istringstream in;
  std::ostringstream out, err;
  textio::Io io(in, out, err, {8, 0});
  // Opened once for the whole sequence; going through write would reopen the file for each series.
  // Without an open channel the rest is pointless, hence ASSERT.
  ASSERT_TRUE(io.open(10, (dir_ / "series.crn").string(), textio::OpenStatus::unknown, textio::no_branch));
  const textio::Layout header = textio::Layout::fixed("A");
  io.write(10, header, {textio::Value{"first header"}});
  call(io, "IW", gp(1703, 2));
  io.write(10, header, {textio::Value{"second header"}});
  // With a count of 0 nothing is added, not even an empty line, so the second and third headers
  // stand next to each other in the file.
  call(io, "IW", {"GP0002", 1703, 0, {}, {}});
  io.write(10, header, {textio::Value{"third header"}});
  // The mode belongs to the call, not to the channel: measurement records may follow index records
  // in one file.
  call(io, "MW", gp(1700, 1));
  io.close(10);
  EXPECT_EQ(file_text(),
            "first header\n"
            "GP00011703" FILL FILL FILL P1 P2 FILL5 "\n"
            "second header\n"
            "third header\n"
            "  GP00011700" M1 " -9999\n");
}

}  // namespace
