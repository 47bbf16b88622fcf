// TRRW's read modes: series written by the write modes read back exactly,
// text lines and their echoes, end markers, variants, headed blocks, and
// series longer than the caller's arrays.

#include "series/trrw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/columns.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

constexpr int series_unit = 10;
constexpr int listing_unit = 6;
constexpr std::int32_t end_of_file = -999;

// What the caller's arrays hold before a read: a read that does not set an
// element leaves this in it.
constexpr float unset_value = -7.5f;
constexpr std::int32_t unset_depth = -7;
constexpr std::int32_t unset_year = 123456;
// Elements on each side of the span handed to TRRW, which no read may touch.
constexpr std::size_t guard = 3;

// ---------------------------------------------------------------- line texts

using test_support::line80;
using test_support::pad;
using test_support::right;

struct Pair {
  std::int32_t value;
  std::int32_t depth;
};
// Index pairs: the value in 4 columns, the depth in 3.
std::string pairs(std::initializer_list<Pair> ps) {
  std::string s;
  for (const Pair& p : ps) s += right(p.value, 4) + right(p.depth, 3);
  return s;
}
std::string fillers(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "9990  0";
  return s;
}
// Measurement values, 6 columns each.
std::string measures(std::initializer_list<std::int32_t> vs) {
  std::string s;
  for (std::int32_t v : vs) s += right(v, 6);
  return s;
}

// A one-value series that follows a case in its file, to show where the
// channel stands after the case's call.
const std::string next_index = "NEXT011900" + pairs({{1500, 3}}) + fillers(9) + "\n";
const std::string next_measurement = "  NEXT011900" + measures({1500, -9999}) + "\n";

float thousandths(std::int32_t i) { return static_cast<float>(i) * 0.001f; }
float hundredths(std::int32_t i) { return static_cast<float>(i) * 0.01f; }
float hundredths_then_tenth(std::int32_t i) { return static_cast<float>(i) * 0.01f * 0.1f; }

// ---------------------------------------------------------------- a read call

struct Call {
  std::string_view mode = "IR";
  std::string sid = std::string(8, ' ');  // SID on entry; its length is SID's
  std::size_t values_room = 40;           // length of XVAL
  std::size_t depths_room = 40;           // length of NSAMP
  std::int32_t nser = 0;
  std::size_t title_length = 80;
  std::int32_t listing = listing_unit;
  series::RecordWatch* watch = nullptr;
};

// What a read call returned. `values` and `depths` are the elements the read
// set: the arrays up to the last element that no longer holds its unset mark.
struct Got {
  std::string sid;
  std::int32_t first = unset_year;
  std::int32_t count = 0;
  std::vector<float> values;
  std::vector<std::int32_t> depths;
  std::int32_t nser = 0;
  std::string title = line80("");
  bool operator==(const Got&) const = default;
};

void PrintTo(const Got& g, std::ostream* os) {
  os->precision(9);
  *os << "{sid \"" << g.sid << "\", first " << g.first << ", count " << g.count << ", values {";
  for (float v : g.values) *os << v << ' ';
  *os << "}, depths {";
  for (std::int32_t d : g.depths) *os << d << ' ';
  *os << "}, nser " << g.nser << ", title \"" << g.title << "\"}";
}

template <class T>
std::vector<T> set_part(const std::vector<T>& whole, T unset) {
  std::vector<T> part(whole.begin() + guard, whole.end() - guard);
  while (!part.empty() && part.back() == unset) part.pop_back();
  return part;
}

template <class T>
bool guards_untouched(const std::vector<T>& whole, T unset) {
  for (std::size_t i = 0; i < guard; ++i)
    if (whole[i] != unset || whole[whole.size() - 1 - i] != unset) return false;
  return true;
}

// Runs `body`, which must end the run; returns its exit status.
template <class Body>
int run_end(Body body) {
  try {
    body();
  } catch (const textio::RunEnd& end) {
    return end.status;
  }
  ADD_FAILURE() << "the run did not end";
  return -1;
}

class TrrwRead : public ::testing::Test {
 protected:
  // Puts `text` into the series file and opens it on the series channel, and
  // a fresh listing file on the listing channel.
  void open(std::string_view text) {
    test_support::write_file(dir_ / "series.txt", text);
    open_written();
  }
  // Opens the series file as the write modes left it.
  void open_written() {
    out_.str("");
    err_.str("");
    io_ = std::make_unique<textio::Io>(in_, out_, err_, textio::IoSettings{8, 0});
    ASSERT_TRUE(io_->open(series_unit, (dir_ / "series.txt").string(), textio::OpenStatus::old_file,
                          textio::no_branch));
    ASSERT_TRUE(io_->open(listing_unit, (dir_ / "listing.txt").string(), textio::OpenStatus::unknown,
                          textio::no_branch));
  }

  Got read(const Call& c = {}) {
    std::vector<char> sid(c.sid.begin(), c.sid.end());
    std::vector<float> values(c.values_room + 2 * guard, unset_value);
    std::vector<std::int32_t> depths(c.depths_room + 2 * guard, unset_depth);
    std::string title(c.title_length, 'T');
    Got g;
    g.nser = c.nser;
    series::TRRW(*io_, sid, g.first, g.count,
                 std::span<float>(values).subspan(guard, c.values_room),
                 std::span<std::int32_t>(depths).subspan(guard, c.depths_room), g.nser, series_unit,
                 c.listing, c.mode, title, c.watch);
    EXPECT_TRUE(guards_untouched(values, unset_value)) << "XVAL written past its end";
    EXPECT_TRUE(guards_untouched(depths, unset_depth)) << "NSAMP written past its end";
    g.sid.assign(sid.begin(), sid.end());
    g.values = set_part(values, unset_value);
    g.depths = set_part(depths, unset_depth);
    g.title = title;
    return g;
  }

  // The count and series counter of the next call in `mode`.
  std::pair<std::int32_t, std::int32_t> next_count(std::string_view mode) {
    Call c;
    c.mode = mode;
    const Got g = read(c);
    return {g.count, g.nser};
  }

  std::string console() const { return out_.str(); }
  std::string listing() {
    io_->close(listing_unit);
    return test_support::read_file(dir_ / "listing.txt");
  }

  test_support::ScratchDir dir_{"fauxcrn-trrw-read"};
  std::istringstream in_;
  std::ostringstream out_, err_;
  std::unique_ptr<textio::Io> io_;
};

// ---------------------------------------------------------------- round trips

// Values and their integer thousandths as index records and as measurement
// records hold them (a measurement of 999 is written as 1000).
struct Thousandths {
  float value;
  std::int32_t index;
  std::int32_t measurement;
};
const Thousandths value_pool[] = {
    {1.0f, 1000, 1000},    {1.2345f, 1235, 1235}, {0.1234f, 123, 123},   {0.0005f, 1, 1},
    {-0.0005f, -1, -1},    {0.999f, 999, 1000},   {-0.999f, -999, -999}, {9.989f, 9989, 9989},
    {0.0004f, 0, 0},       {2.71828f, 2718, 2718}, {0.33333f, 333, 333},  {-0.5f, -500, -500},
    {1.0006f, 1001, 1001}, {0.0f, 0, 0},          {7.0707f, 7071, 7071},
};
constexpr std::size_t pool_size = std::size(value_pool);

struct RoundTrip {
  std::string sid;
  std::int32_t first;
  std::size_t count;
  std::string index_sid;        // SID as "IR" returns it into 8 characters
  std::string measurement_sid;  // SID as "MR" returns it
};

// First years in every slot of a decade, and years across -10000, -1000 and 0.
const RoundTrip round_trips[] = {
    {"SER001", 1700, 10, "SER001  ", "  SER001"},   // last value in slot 10
    {"SER002", 1701, 1, "SER002  ", "  SER002"},
    {"SER003", 1702, 18, "SER003  ", "  SER003"},   // last in slot 10
    {"SER004", 1703, 2, "SER004  ", "  SER004"},
    {"SER005", 1704, 25, "SER005  ", "  SER005"},
    {"SER006", 1705, 5, "SER006  ", "  SER006"},    // last in slot 10
    {"SER007", 1706, 13, "SER007  ", "  SER007"},
    {"SER008", 1707, 3, "SER008  ", "  SER008"},    // last in slot 10
    {"SER009", 1708, 11, "SER009  ", "  SER009"},
    {"SER010", 1709, 1, "SER010  ", "  SER010"},    // last in slot 10
    {"SER011", -10003, 12, "SER0    ", "SER011  "},  // 6-column years, then 5
    {"SER012", -1003, 15, "SER01   ", " SER012 "},   // 5-column, -1000, then 4
    {"SER013", -23, 30, "SER013  ", "  SER013"},    // across the year 0
    {"SER014", -1000, 1, "SER0    ", "SER014  "},   // -1000 reads as the 5-column variant
    {"SER015", -10000, 2, "SER0    ", "SER015  "},
    {"SER016", -1001, 1, "SER01   ", " SER016 "},   // last in slot 10
    {"SER017", -12345, 3, "SER0    ", "SER017  "},
    {"LONGERID9", 1995, 4, "LONGER  ", "LONGERID"},
};

std::size_t pool_index(std::size_t series, std::size_t i) { return (series * 5 + i * 3) % pool_size; }

std::vector<float> written_values(std::size_t series, const RoundTrip& r) {
  std::vector<float> v;
  for (std::size_t i = 0; i < r.count; ++i) v.push_back(value_pool[pool_index(series, i)].value);
  return v;
}

// Depths 1 to 999; series 4 has a first depth of 0, which writes depth 1 for
// every value.
std::vector<std::int32_t> written_depths(std::size_t series, const RoundTrip& r) {
  std::vector<std::int32_t> d;
  for (std::size_t i = 0; i < r.count; ++i)
    d.push_back(series == 4 && i == 0 ? 0 : static_cast<std::int32_t>(1 + (series * 7 + i * 131) % 999));
  return d;
}

bool ends_in_slot_10(const RoundTrip& r) {
  const std::int64_t last = std::int64_t{r.first} + static_cast<std::int64_t>(r.count) - 1;
  return ((last % 10) + 10) % 10 == 9;
}

// What "IR" returns for series number `series` of the table.
Got index_read_back(std::size_t series, std::int32_t nser) {
  const RoundTrip& r = round_trips[series];
  Got g;
  g.sid = r.index_sid;
  g.first = r.first;
  g.count = static_cast<std::int32_t>(r.count);
  for (std::size_t i = 0; i < r.count; ++i) g.values.push_back(thousandths(value_pool[pool_index(series, i)].index));
  g.depths = written_depths(series, r);
  if (g.depths[0] <= 0) g.depths.assign(r.count, 1);
  g.nser = nser;
  return g;
}

// Writes series of the table, in the order given, with `mode` into the
// series file.
void write_round_trips(const std::filesystem::path& file, std::string_view mode,
                       const std::vector<std::size_t>& order) {
  std::istringstream in;
  std::ostringstream out, err;
  textio::Io io(in, out, err, {8, 0});
  ASSERT_TRUE(io.open(series_unit, file.string(), textio::OpenStatus::unknown, textio::no_branch));
  for (std::size_t s : order) {
    const RoundTrip& r = round_trips[s];
    std::vector<char> sid(r.sid.begin(), r.sid.end());
    std::int32_t first = r.first;
    std::int32_t count = static_cast<std::int32_t>(r.count);
    std::vector<float> values = written_values(s, r);
    std::vector<std::int32_t> depths = written_depths(s, r);
    std::int32_t nser = 0;
    std::string title(80, ' ');
    series::TRRW(io, sid, first, count, values, depths, nser, series_unit, 0, mode, title);
  }
  io.close(series_unit);
}

std::vector<std::size_t> every_round_trip() {
  std::vector<std::size_t> order;
  for (std::size_t s = 0; s < std::size(round_trips); ++s) order.push_back(s);
  return order;
}

TEST_F(TrrwRead, IndexRecordsWrittenByIwReadBack) {
  write_round_trips(dir_ / "series.txt", "IW", every_round_trip());
  open_written();
  std::int32_t nser = 0;
  for (std::size_t s = 0; s < std::size(round_trips); ++s) {
    SCOPED_TRACE(round_trips[s].sid);
    EXPECT_EQ(read({.nser = nser}), index_read_back(s, nser + 1));
    nser += 1;
  }
  // The end of the file, and again at the call after it.
  EXPECT_EQ(next_count("IR"), std::make_pair(end_of_file, end_of_file));
  EXPECT_EQ(next_count("IR"), std::make_pair(end_of_file, end_of_file));
  EXPECT_EQ(console(), "");
  EXPECT_EQ(listing(), "");
}

// "CR" puts a range record before each series, which the caller reads itself,
// and writes no end marker after a last value in slot 10: such a series runs
// on to the end of the file, and reads as the end of the file.
TEST_F(TrrwRead, IndexRecordsWrittenByCrReadBack) {
  std::vector<std::size_t> order;
  for (std::size_t s = 0; s < std::size(round_trips); ++s)
    if (!ends_in_slot_10(round_trips[s])) order.push_back(s);
  const std::size_t last_in_slot_10 = 0;
  ASSERT_TRUE(ends_in_slot_10(round_trips[last_in_slot_10]));
  order.push_back(last_in_slot_10);
  write_round_trips(dir_ / "series.txt", "CR", order);
  open_written();

  static const textio::Layout whole_line = textio::Layout::fixed("(A)");
  std::int32_t nser = 0;
  for (std::size_t s : order) {
    const RoundTrip& r = round_trips[s];
    SCOPED_TRACE(r.sid);
    std::array<char, 80> range;
    ASSERT_EQ(io_->read(series_unit, whole_line, {textio::target(std::span<char>(range))}, textio::no_branch),
              textio::Outcome::done);
    EXPECT_EQ(std::string_view(range.data(), 6), std::string_view(r.sid).substr(0, 6));
    if (s == last_in_slot_10) {
      EXPECT_EQ(next_count("IR"), std::make_pair(end_of_file, end_of_file));
    } else {
      EXPECT_EQ(read({.nser = nser}), index_read_back(s, nser + 1));
      nser += 1;
    }
  }
}

TEST_F(TrrwRead, MeasurementRecordsWrittenByMwReadBack) {
  write_round_trips(dir_ / "series.txt", "MW", every_round_trip());
  open_written();
  std::int32_t nser = 5;
  for (std::size_t s = 0; s < std::size(round_trips); ++s) {
    const RoundTrip& r = round_trips[s];
    SCOPED_TRACE(r.sid);
    Got expected;
    expected.sid = r.measurement_sid;
    expected.first = r.first;
    expected.count = static_cast<std::int32_t>(r.count);
    // Closed by -9999: hundredths, then a tenth of each.
    for (std::size_t i = 0; i < r.count; ++i)
      expected.values.push_back(hundredths_then_tenth(value_pool[pool_index(s, i)].measurement));
    expected.nser = nser + 1;
    EXPECT_EQ(read({.mode = "MR", .nser = nser}), expected);
    nser += 1;
  }
  EXPECT_EQ(next_count("MR"), std::make_pair(end_of_file, end_of_file));
  EXPECT_EQ(console(), "");
}

// Values whose integer form is an end marker end the series they stand in.
TEST_F(TrrwRead, WrittenValuesThatReadAsEndMarkers) {
  std::istringstream in;
  std::ostringstream out, err;
  {
    textio::Io io(in, out, err, {8, 0});
    ASSERT_TRUE(io.open(series_unit, (dir_ / "series.txt").string(), textio::OpenStatus::unknown,
                        textio::no_branch));
    std::array<char, 6> sid{'G', 'P', '0', '0', '0', '1'};
    std::int32_t first = 1700, count = 3, nser = 0;
    std::string title(80, ' ');
    std::vector<float> index_values = {1.0f, 9.9895f, 1.5f};  // 9.9895 is written as 9990
    std::vector<std::int32_t> depths = {4, 4, 4};
    series::TRRW(io, sid, first, count, index_values, depths, nser, series_unit, 0, "IW", title);
    std::vector<float> measurement_values = {1.0f, -9.999f, 2.0f};  // -9.999 is written as -9999
    series::TRRW(io, sid, first, count, measurement_values, depths, nser, series_unit, 0, "MW", title);
    io.close(series_unit);
  }
  open_written();
  EXPECT_EQ(read(), (Got{"GP0001  ", 1700, 1, {thousandths(1000)}, {4}, 1}));
  EXPECT_EQ(read({.mode = "MR"}), (Got{"  GP0001", 1700, 1, {hundredths_then_tenth(1000)}, {}, 1}));
  EXPECT_EQ(next_count("MR"), std::make_pair(end_of_file, end_of_file));
}

// ---------------------------------------------------------------- text lines

TEST_F(TrrwRead, TextLinesAreEchoedAndTheFirstIsTheTitle) {
  const std::string long_line = "A second text line that runs on past the eightieth column of the line, to col 95.";
  ASSERT_GT(long_line.size(), 80u);
  open("\n"
       "First title line of the file\n"
       "          \n"
       "ab\n" +  // year columns blank: passed over, no text line
       long_line + "\n" +
       "GP00011703" + fillers(3) + pairs({{1000, 10}, {500, 10}, {1500, 10}, {250, 10}, {1250, 10}, {750, 10}, {1750, 10}}) + "\n" +
       "\n"
       "A comment inside the series\n"
       "GP00011710" + pairs({{2000, 10}, {125, 10}}) + fillers(8) + "\n" + next_index);
  std::vector<float> values;
  for (std::int32_t i : {1000, 500, 1500, 250, 1250, 750, 1750, 2000, 125}) values.push_back(thousandths(i));
  EXPECT_EQ(read(), (Got{"GP0001  ", 1703, 9, values, std::vector<std::int32_t>(9, 10), 1,
                         line80("First title line of the file")}));
  const std::string echoes = " " + line80("First title line of the file") + "\n" +  //
                             " " + line80(long_line) + "\n" +                       //
                             " " + line80("A comment inside the series") + "\n";
  EXPECT_EQ(console(), "\n Title of data:\n" + echoes);
  EXPECT_EQ(next_count("IR"), std::make_pair(1, 1));
  EXPECT_EQ(console(), "\n Title of data:\n" + echoes);  // the next series has no text line
  EXPECT_EQ(listing(), "\n         Title of data:\n" + echoes);
}

TEST_F(TrrwRead, TitleFillsTheTitleArgumentToItsLength) {
  const std::string text = "Title line of a measurement series\n  GP00011700" + measures({100, -9999}) + "\n";
  struct Case {
    std::size_t length;
    std::string title;
  };
  const Case cases[] = {
      {10, "Title line"},
      {80, line80("Title line of a measurement series")},
      {100, line80("Title line of a measurement series") + std::string(20, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    open(text);
    EXPECT_EQ(read({.mode = "MR", .title_length = c.length}).title, c.title);
  }
}

TEST_F(TrrwRead, NoListingChannel) {
  for (std::int32_t listing_channel : {0, -3}) {
    open("Title of the series\n" + next_index);
    EXPECT_EQ(read({.listing = listing_channel}).count, 1);
    EXPECT_EQ(console(), "\n Title of data:\n " + line80("Title of the series") + "\n");
    EXPECT_EQ(listing(), "");
  }
}

std::string numbered_text_lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "Text line " + std::to_string(i) + "\n";
  return text;
}

std::string echoes_of_numbered_lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) {
    text += ' ';
    text += line80("Text line " + std::to_string(i));
    text += '\n';
  }
  return text;
}

TEST_F(TrrwRead, TwentyFiveTextLinesPerSeriesAreAccepted) {
  open(numbered_text_lines(1, 25) + next_index + numbered_text_lines(26, 50) + next_index);
  EXPECT_EQ(read().count, 1);
  EXPECT_EQ(read().count, 1);
  const std::string expected = "\n Title of data:\n" + echoes_of_numbered_lines(1, 25) +
                               "\n Title of data:\n" + echoes_of_numbered_lines(26, 50);
  EXPECT_EQ(console(), expected);
  EXPECT_EQ(err_.str(), "");
}

// The 26th text line of one call stops the run: the message on the error
// stream, exit status 0, and the listing written out as far as it went.
TEST_F(TrrwRead, TwentySixthTextLineStopsTheRun) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"26 before the series", numbered_text_lines(1, 26) + next_index},
      {"text lines inside the series count too",
       numbered_text_lines(1, 13) + "GP00011700" + pairs({{1000, 1}}) + "\n" + numbered_text_lines(14, 26) +
           next_index},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.text);
    EXPECT_EQ(run_end([&] { read(); }), textio::exit_after_stop);
    EXPECT_EQ(err_.str(), "Sbr TRRW:  Over 25 text lines\n");
    EXPECT_EQ(console(), "\n Title of data:\n" + echoes_of_numbered_lines(1, 25));
    EXPECT_EQ(test_support::read_file(dir_ / "listing.txt"),
              "\n         Title of data:\n" + echoes_of_numbered_lines(1, 25));
  }
}

// ---------------------------------------------------------------- end markers

struct EndCase {
  const char* what;
  std::string_view mode;
  std::string text;  // the case's lines; the next series follows them
  Got expected;
  std::int32_t next_count;  // count of the following call
};

TEST_F(TrrwRead, EndOfASeries) {
  const EndCase cases[] = {
      {"9990 from slot 6 ends the series after slot 5", "IR",
       "GP00011700" + pairs({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {9990, 0}, {7, 7}, {8, 8}, {9, 9}, {10, 10}}) + "\n",
       {"GP0001  ", 1700, 5, {thousandths(1), thousandths(2), thousandths(3), thousandths(4), thousandths(5)},
        {1, 2, 3, 4, 5}, 1},
       1},
      {"a value above 9990 ends it too", "IR",
       "GP00011700" + pairs({{-999, 1}, {9999, 9}, {7, 7}}) + fillers(7) + "\n",
       {"GP0001  ", 1700, 1, {thousandths(-999)}, {1}, 1}, 1},
      {"a filler in the first year's slot: no values", "IR", "GP00011703" + fillers(10) + "\n",
       {"GP0001  ", 1703, 0, {}, {}, 1}, 1},
      {"pairs before the first year's slot are not looked at", "IR",
       "GP00011708" + pairs({{1111, 11}, {2222, 22}, {3333, 33}, {4444, 44}, {5555, 55}, {6666, 66},
                             {7777, 77}, {800, 8}, {900, 9}, {9990, 0}}) + "\n",
       {"GP0001  ", 1708, 1, {thousandths(900)}, {9}, 1}, 1},
      {"later records: their id and year are not looked at", "IR",
       "GP00011709" + fillers(9) + pairs({{1000, 1}}) + "\n" +
           "XYZ   1850" + pairs({{2000, 2}, {9990, 0}}) + fillers(8) + "\n",
       {"GP0001  ", 1709, 2, {thousandths(1000), thousandths(2000)}, {1, 2}, 1}, 1},
      {"a short record: the missing pairs read as 0 with depth 0", "IR",
       "GP00011700" + pairs({{1000, 1}, {2000, 2}}) + "\n" + "GP00011710" + fillers(10) + "\n",
       {"GP0001  ", 1700, 10, {thousandths(1000), thousandths(2000), 0, 0, 0, 0, 0, 0, 0, 0},
        {1, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
       1},
      {"no end marker: the end of the file", "IR",
       "GP00011700" + pairs({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}}) +
           "\n",
       {}, end_of_file},
      {"-9999: thousandths", "MR", "  GP00011703" + measures({1234, 5678, -9999}) + "\n",
       {"  GP0001", 1703, 2, {hundredths_then_tenth(1234), hundredths_then_tenth(5678)}, {}, 1}, 1},
      {"999: hundredths", "MR", "  GP00011703" + measures({1234, 5678, 999}) + "\n",
       {"  GP0001", 1703, 2, {hundredths(1234), hundredths(5678)}, {}, 1}, 1},
      {"999 ends the record it stands in", "MR", "  GP00011700" + measures({100, 999, 300, -9999}) + "\n",
       {"  GP0001", 1700, 1, {hundredths(100)}, {}, 1}, 1},
      {"-9999 in a later record: every value of the series in thousandths", "MR",
       "  GP00011708" + measures({1000, 2000, 7777}) + "\n" +  // 1708 and 1709 only
           "  GP00011710" + measures({3000, -9999}) + "\n",
       {"  GP0001", 1708, 3,
        {hundredths_then_tenth(1000), hundredths_then_tenth(2000), hundredths_then_tenth(3000)}, {}, 1},
       1},
      {"-9999 first: no values", "MR", "  GP00011700" + measures({-9999}) + "\n",
       {"  GP0001", 1700, 0, {}, {}, 1}, 1},
      {"no end marker: the end of the file", "MR", "  GP00011709" + measures({1000}) + "\n",
       {}, end_of_file},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + ": " + c.what);
    const bool index = c.mode == "IR";
    const bool at_end = c.next_count == end_of_file;
    open(c.text + (at_end ? "" : index ? next_index : next_measurement));
    const Got g = read({.mode = c.mode});
    if (at_end) {
      EXPECT_EQ(g.count, end_of_file);
      EXPECT_EQ(g.nser, end_of_file);
    } else {
      EXPECT_EQ(g, c.expected);
    }
    EXPECT_EQ(next_count(c.mode).first, c.next_count);
    EXPECT_EQ(console(), "");
  }
}

// ---------------------------------------------------------------- variants and ids

struct VariantCase {
  const char* what;
  std::string_view mode;
  std::string line;
  std::size_t sid_length;
  std::string sid;
  std::int32_t first;
};

TEST_F(TrrwRead, YearVariantsAndIds) {
  const VariantCase cases[] = {
      {"'-' in column 6: 5-column year", "IR", "ABCDE-1234" + fillers(6) + pairs({{1000, 5}}) + fillers(3), 8,
       "ABCDE   ", -1234},
      {"'-' in column 5: 6-column year", "IR", "ABCD-12345" + fillers(5) + pairs({{1000, 5}}) + fillers(4), 8,
       "ABCD    ", -12345},
      {"-1000 as the 6-column variant writes it", "IR", "ABCD -1000" + pairs({{1000, 5}}) + fillers(9), 8,
       "ABCD    ", -1000},
      {"column 6 is tested before column 5", "IR", "ABCD--1234" + fillers(6) + pairs({{1000, 5}}) + fillers(3), 8,
       "ABCD-   ", -1234},
      {"-999: 4-column year", "IR", "GP0001-999" + fillers(1) + pairs({{1000, 5}}) + fillers(8), 8, "GP0001  ",
       -999},
      {"id cut to a short SID", "IR", "GP00011705" + fillers(5) + pairs({{1000, 5}}) + fillers(4), 4, "GP00", 1705},
      {"id filled with blanks to a long SID", "IR", "GP00011705" + fillers(5) + pairs({{1000, 5}}) + fillers(4), 10,
       "GP0001    ", 1705},
      {"'-' in column 8: 5-column year", "MR", "ABCDEFG-1234" + measures({1000, -9999}), 8, "ABCDEFG ", -1234},
      {"'-' in column 7: 6-column year", "MR", "ABCDEF-12345" + measures({1000, -9999}), 8, "ABCDEF  ", -12345},
      {"-1000 as the 6-column variant writes it", "MR", "GP0001 -1000" + measures({1000, -9999}), 8, "GP0001  ",
       -1000},
      {"a 6-character id stands right: two leading blanks", "MR", "  GP00011700" + measures({1000, -9999}), 8,
       "  GP0001", 1700},
      {"... which a 6-character SID takes with the id's first four", "MR",
       "  GP00011700" + measures({1000, -9999}), 6, "  GP00", 1700},
  };
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + ": " + c.what);
    open(c.line + "\n");
    const Got g = read({.mode = c.mode, .sid = std::string(c.sid_length, '?')});
    EXPECT_EQ(g.sid, c.sid);
    EXPECT_EQ(g.first, c.first);
    EXPECT_EQ(g.count, 1);
    EXPECT_EQ(g.values, std::vector<float>{c.mode == "IR" ? thousandths(1000) : hundredths_then_tenth(1000)});
    EXPECT_EQ(console(), "");
  }
}

// Other writers put a trailing field after column 80 of an index record and
// from column 75 of a full measurement record; readers never look there.
TEST_F(TrrwRead, ColumnsPastTheRecordAreNotLookedAt) {
  open("GP00011700" + pairs({{100, 1}, {200, 2}, {300, 3}, {400, 4}, {500, 5}, {600, 6}, {700, 7}, {800, 8},
                             {900, 9}, {1000, 10}}) + "  AB.x\n" +
       "GP00011710" + fillers(10) + "  AB.x\n");
  EXPECT_EQ(read().count, 10);
  open("  GP00011700" + measures({100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}) + "  AB.x\n" +
       "  GP00011710" + measures({-9999}) + "\n");
  EXPECT_EQ(read({.mode = "MR"}).count, 10);
  EXPECT_EQ(console(), "");
}

TEST_F(TrrwRead, StarsForTheIdMeanNoDepths) {
  struct Case {
    std::string sid;
    std::vector<std::int32_t> depths;
  };
  const Case cases[] = {
      {"******", {}},
      {"******xy", {}},
      {"*****", {3, 4}},     // five stars are not enough
      {"***", {3, 4}},       // nor is a SID shorter than six
      {"***** *", {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sid);
    open("GP00011700" + pairs({{1000, 3}, {2000, 4}}) + fillers(8) + "\n");
    const Got g = read({.sid = c.sid});
    EXPECT_EQ(g.count, 2);
    EXPECT_EQ(g.values, (std::vector<float>{thousandths(1000), thousandths(2000)}));
    EXPECT_EQ(g.depths, c.depths);
    EXPECT_EQ(g.sid, std::string("GP0001  ").substr(0, c.sid.size()) +
                         std::string(c.sid.size() > 8 ? c.sid.size() - 8 : 0, ' '));
  }
}

TEST_F(TrrwRead, SeriesCounter) {
  struct Case {
    std::int32_t before;
    std::int32_t after;
  };
  const Case cases[] = {{0, 1}, {41, 42}, {-5, 1}, {-999, 1}};
  for (const Case& c : cases) {
    for (std::string_view mode : {"IR", "MR"}) {
      SCOPED_TRACE(std::to_string(c.before) + " " + std::string(mode));
      open(mode == "IR" ? next_index : next_measurement);
      EXPECT_EQ(read({.mode = mode, .nser = c.before}).nser, c.after);
      EXPECT_EQ(read({.mode = mode, .nser = c.before}).nser, end_of_file);
    }
  }
}

// ---------------------------------------------------------------- headed blocks

std::string marked(std::string_view text) { return pad(text, 79) + "#"; }

std::string block_header(std::string_view first_two, std::int32_t count, std::int32_t first,
                         std::string_view layout) {
  return pad(first_two, 2) + right(count, 8) + "  " + right(first, 8) + "  " + pad(layout, 8);
}

std::string with_line_ends(std::string_view text, std::string_view line_end) {
  std::string s;
  for (char c : text) {
    if (c == '\n') {
      s += line_end;
    } else {
      s += c;
    }
  }
  return s;
}

TEST_F(TrrwRead, HeadedBlocksInEitherMode) {
  const std::string block = marked("Ring widths of site ABC") + "\n" +
                            block_header("N ", 3, 1850, "(3F8.3)") + "\n" +
                            "   1.234   2.500    1234\n";
  for (std::string_view mode : {"IR", "MR"}) {
    SCOPED_TRACE(mode);
    open("\n" + block + (mode == "IR" ? next_index : next_measurement));
    // NSAMP is left alone, and the title stays blank.
    EXPECT_EQ(read({.mode = mode, .nser = 7}),
              (Got{"Ring wid", 1850, 3, {1.234f, 2.5f, 1.234f}, {}, 8, line80("")}));
    EXPECT_EQ(console(), "");
    EXPECT_EQ(next_count(mode), std::make_pair(1, 1));
    EXPECT_EQ(listing(), "\n         Title of data:  " + marked("Ring widths of site ABC") + "\n\n");
  }
}

// The marked line is read twice: once by the series reader, then again from
// its start as the first line of the block. Also when other series come
// before it, when lines end with CR LF, when it straddles two blocks of file
// input, and when it is the last line and has no line end.
TEST_F(TrrwRead, HeadedBlockMarkedLineIsReadAgain) {
  const std::string block = marked("Ring widths of site ABC") + "\n" +
                            block_header("N ", 3, 1850, "(3F8.3)") + "\n" +
                            "   1.234   2.500    1234\n";
  const Got expected{"Ring wid", 1850, 3, {1.234f, 2.5f, 1.234f}, {}, 1};
  for (std::string_view line_end : {"\n", "\r\n"}) {
    const std::size_t line_size = next_index.size() - 1 + line_end.size();
    // Series enough for the marked line to straddle 4, 16 or 64 KiB.
    for (std::size_t before : {std::size_t{1}, std::size_t{2}, 4096 / line_size, 16384 / line_size,
                               65536 / line_size}) {
      SCOPED_TRACE(std::to_string(before) + " series before, line end of " + std::to_string(line_end.size()));
      std::string text;
      for (std::size_t i = 0; i < before; ++i) text += next_index;
      open(with_line_ends(text + block + next_index, line_end));
      for (std::size_t i = 0; i < before; ++i) ASSERT_EQ(read().count, 1);
      EXPECT_EQ(read(), expected);
      EXPECT_EQ(next_count("IR"), std::make_pair(1, 1));
    }
  }
  open(marked("Ring widths of site ABC"));
  EXPECT_EQ(read().count, end_of_file);
  open(block.substr(0, block.size() - 1));
  EXPECT_EQ(read(), expected);
}

TEST_F(TrrwRead, HeadedBlockTitleFromTheHeaderLine) {
  const std::string header = block_header("HB", 2, -5, "(2F6.2)") + " header of block two #";
  open(pad(header, 79) + "#\n" + "  1.50  2.50\n");
  EXPECT_EQ(read({.sid = "123456"}), (Got{"HB    ", -5, 2, {1.5f, 2.5f}, {}, 1}));
  EXPECT_EQ(listing(), "\n         Title of data:  " + pad(header, 79) + "#\n\n");
}

TEST_F(TrrwRead, HeadedBlockWithoutAHeaderLine) {
  open(marked("A title, then nothing") + "\n");
  const Got g = read({.nser = 2});
  EXPECT_EQ(g.count, end_of_file);
  EXPECT_EQ(g.nser, 3);  // a block was begun: the counter counts it
  EXPECT_EQ(g.sid, "A title,");
  EXPECT_EQ(listing(), "\n         Title of data:  " + marked("A title, then nothing") + "\n\n");
}

TEST_F(TrrwRead, MarkAfterValuesIsAnOrdinaryLine) {
  // An index record marked in column 80 does not read (the mark stands in a
  // depth field): after values it is a text line, the series goes on.
  const std::string remark = marked("Remark after the first values");
  open("GP00011700" +
       pairs({{100, 1}, {200, 2}, {300, 3}, {400, 4}, {500, 5}, {600, 6}, {700, 7}, {800, 8}, {900, 9}, {1000, 10}}) +
       "\n" + remark + "\n" + "GP00011710" + pairs({{1100, 11}}) + fillers(9) + "\n");
  const Got g = read();
  EXPECT_EQ(g.count, 11);
  EXPECT_EQ(g.values.back(), thousandths(1100));
  EXPECT_EQ(g.title, remark);
  EXPECT_EQ(console(), "\n Title of data:\n " + remark + "\n");

  // A measurement record does not look at column 80: after values, a marked
  // one is a record like any other.
  const std::string ten = measures({100, 200, 300, 400, 500, 600, 700, 800, 900, 1000});
  open("  GP00011700" + ten + "\n" + marked("  GP00011710" + ten) + "\n" + "  GP00011720" + measures({999}) + "\n");
  const Got m = read({.mode = "MR"});
  EXPECT_EQ(m.count, 20);
  EXPECT_EQ(m.title, line80(""));
  EXPECT_EQ(console(), "");
}

// ---------------------------------------------------------------- capacity

TEST_F(TrrwRead, SeriesLongerThanTheArrays) {
  const std::string twelve_index = "GP00011700" +
      pairs({{100, 1}, {200, 2}, {300, 3}, {400, 4}, {500, 5}, {600, 6}, {700, 7}, {800, 8}, {900, 9}, {1000, 10}}) +
      "\n" + "GP00011710" + pairs({{1100, 11}, {1200, 12}}) + fillers(8) + "\n";
  const std::string twelve_measures = "  GP00011700" +
      measures({100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}) + "\n" + "  GP00011710" +
      measures({1100, 1200, -9999}) + "\n";
  const std::string block = marked("Block") + "\n" + block_header("N ", 7, 1900, "(3F4.0)") + "\n" +
                            "   1   2   3\n   4   5   6\n   7\n";
  struct Case {
    const char* what;
    std::string_view mode;
    std::string text;
    std::size_t values_room, depths_room;
    Got expected;
  };
  const Case cases[] = {
      {"index, arrays of 3", "IR", twelve_index + next_index, 3, 3,
       {"GP0001  ", 1700, 12, {thousandths(100), thousandths(200), thousandths(300)}, {1, 2, 3}, 1}},
      {"index, fewer depths than values", "IR", twelve_index + next_index, 5, 1,
       {"GP0001  ", 1700, 12,
        {thousandths(100), thousandths(200), thousandths(300), thousandths(400), thousandths(500)}, {1}, 1}},
      {"index, no room at all", "IR", twelve_index + next_index, 0, 0, {"GP0001  ", 1700, 12, {}, {}, 1}},
      {"measurements closed by -9999: the stored ones in thousandths", "MR", twelve_measures + next_measurement,
       3, 3,
       {"  GP0001", 1700, 12,
        {hundredths_then_tenth(100), hundredths_then_tenth(200), hundredths_then_tenth(300)}, {}, 1}},
      {"headed block", "IR", block + next_index, 3, 3, {"Block   ", 1900, 7, {1.0f, 2.0f, 3.0f}, {}, 1}},
      {"headed block, measurement mode", "MR", block + next_measurement, 3, 3,
       {"Block   ", 1900, 7, {1.0f, 2.0f, 3.0f}, {}, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.text);
    EXPECT_EQ(read({.mode = c.mode, .values_room = c.values_room, .depths_room = c.depths_room}), c.expected);
    // The rest of the series was passed over: the next one reads whole.
    const Got next = read({.mode = c.mode});
    EXPECT_EQ(next.sid, c.mode == "IR" ? "NEXT01  " : "  NEXT01");
    EXPECT_EQ(next.count, 1);
    EXPECT_EQ(next.values, std::vector<float>{c.mode == "IR" ? thousandths(1500) : hundredths_then_tenth(1500)});
  }
}

// ---------------------------------------------------------------- watched reads

// What a watch was told of one record.
struct Told {
  series::RecordKind kind;
  std::int64_t line;
  std::size_t columns;
  std::string id;
  std::int32_t year;
  int first_slot;
  int taken;
  bool operator==(const Told&) const = default;
};

void PrintTo(const Told& t, std::ostream* os) {
  *os << (t.kind == series::RecordKind::index ? "index" : "measurement") << " record at line " << t.line << ", "
      << t.columns << " columns, id \"" << t.id << "\", year " << t.year << ", slots " << t.first_slot << " + "
      << t.taken;
}

class Watch final : public series::RecordWatch {
 public:
  void taken(const series::TakenRecord& r) override {
    told.push_back({r.kind, r.line, r.columns, std::string(r.id), r.year, r.first_slot, r.taken});
  }
  void text_line(std::int64_t line, std::string_view text) override {
    text_lines.push_back(std::to_string(line) + ": " + std::string(text));
  }
  std::vector<Told> told;
  std::vector<std::string> text_lines;
};

// Told once per data record, after its values are taken: not of blank lines
// or headed blocks; of short records with the values that TRRW took from
// their blank fields; of the id columns that each record's variant has. Told
// of each text line whole, past column 80 and with its TABs expanded, also
// of one that stands between the records of a series.
TEST_F(TrrwRead, WatchIsToldOfEveryRecordTaken) {
  using series::RecordKind;
  open("Site ABC, index series" + std::string(70, ' ') + "column 93\n"                    // 1
       "\n"                                                                               // 2
       "GP00011703" + fillers(3) + pairs({{1000, 5}, {1000, 5}, {1000, 5}, {1000, 5}, {1000, 5}, {1000, 5},
                                          {1000, 5}}) + "\n" +                            // 3
       "GP00011710" + pairs({{2000, 2}, {3000, 3}}) + "\n" +                              // 4: short
       "A\tremark\n"                                                                     // 5
       "GP00011720" + pairs({{4000, 4}}) + fillers(9) + "\n" +                            // 6
       "ABCDE-1003" + fillers(7) + pairs({{100, 1}, {200, 2}, {300, 3}}) + "\n" +         // 7
       "ABCD -1000" + pairs({{400, 4}}) + fillers(9) + "\n" +                             // 8
       marked("Block") + "\n" + block_header("N ", 1, 1850, "(F8.3)") + "\n" + "   1.000\n" +  // 9-11
       "  TREE011708" + measures({1000, 2000, 7777}) + "\n" +                             // 12
       "  TREE011710" + measures({3000, -9999}) + "\n");                                  // 13
  Watch watch;
  EXPECT_EQ(read({.watch = &watch}).count, 18);
  EXPECT_EQ(read({.watch = &watch}).count, 4);
  EXPECT_EQ(read({.watch = &watch}).count, 1);
  EXPECT_EQ(read({.mode = "MR", .watch = &watch}).count, 3);
  const std::vector<Told> expected = {
      {RecordKind::index, 3, 80, "GP0001", 1703, 4, 7},
      {RecordKind::index, 4, 24, "GP0001", 1710, 1, 10},
      {RecordKind::index, 6, 80, "GP0001", 1720, 1, 1},
      {RecordKind::index, 7, 80, "ABCDE", -1003, 8, 3},
      {RecordKind::index, 8, 80, "ABCD ", -1000, 1, 1},
      {RecordKind::measurement, 12, 30, "  TREE01", 1708, 1, 2},
      {RecordKind::measurement, 13, 24, "  TREE01", 1710, 1, 1},
  };
  EXPECT_EQ(watch.told, expected);
  EXPECT_EQ(watch.text_lines,
            (std::vector<std::string>{"1: Site ABC, index series" + std::string(70, ' ') + "column 93",
                                      "5: A       remark"}));
}

// A watch changes nothing that TRRW returns, echoes or lists.
TEST_F(TrrwRead, ResultsAreTheSameWithAndWithoutAWatch) {
  // Every series of the file, then the console and the listing.
  const auto read_all = [&](std::string_view mode, series::RecordWatch* watch) {
    open_written();
    std::vector<Got> all;
    do {
      all.push_back(read({.mode = mode, .watch = watch}));
    } while (all.back().count != end_of_file && all.size() < 100);
    return std::make_pair(all, console() + listing());
  };
  const std::string odd_lines = "Title\n\n" + next_index + "GP00011700" + pairs({{1000, 1}, {2000, 2}}) + "\n" +
                                "Remark\n" + "GP00011730" + fillers(10) + "\n" + marked("Block") + "\n" +
                                block_header("N ", 2, 1850, "(2F8.3)") + "\n" + "   1.000   2.000\n" +
                                next_measurement + "  GP00011700" + measures({100, 200});
  struct Case {
    std::string_view write_mode;  // empty for the lines above
    std::string_view read_mode;
  };
  for (const Case c : {Case{"IW", "IR"}, Case{"CR", "IR"}, Case{"MW", "MR"}, Case{"", "IR"}, Case{"", "MR"}}) {
    SCOPED_TRACE(std::string(c.write_mode) + " read by " + std::string(c.read_mode));
    if (c.write_mode.empty())
      test_support::write_file(dir_ / "series.txt", odd_lines);
    else
      write_round_trips(dir_ / "series.txt", c.write_mode, every_round_trip());
    Watch watch;
    const auto unwatched = read_all(c.read_mode, nullptr);
    EXPECT_EQ(read_all(c.read_mode, &watch), unwatched);
    EXPECT_GT(unwatched.first.size(), 2u);
    EXPECT_FALSE(watch.told.empty());
  }
}

// ---------------------------------------------------------------- mode codes

TEST_F(TrrwRead, OnlyTheFirstTwoLettersOfTheModeCount) {
  open(next_index + next_measurement);
  EXPECT_EQ(read({.mode = "IRxx"}).count, 1);
  EXPECT_EQ(read({.mode = "MR  "}).count, 1);
}

// An unknown code is a fault of the caller: there is no layout to read by.
TEST_F(TrrwRead, UnknownModeEndsTheRunWithTheFailureReport) {
  for (std::string_view mode : {"XR", "ir", "I", ""}) {
    SCOPED_TRACE(mode);
    open(next_index);
    EXPECT_EQ(run_end([&] { read({.mode = mode}); }), textio::exit_after_failure);
    EXPECT_EQ(err_.str(),
              "? Run-time error:\n"
              "? Sbr TRRW:  Unknown mode code\n"
              "? READ(UNIT=10,...\n"
              "? FILE=" + (dir_ / "series.txt").string() + "\n");
  }
}

}  // namespace
