// DATAR: headed blocks read from a file. The title rules, the block header
// line, values read with the block's own layout, the two console messages,
// where the channel is left, and blocks longer than the caller's array.

#include "series/datar.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/columns.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

constexpr int series_unit = 10;
// DATAR returns this as the count when the file ends before a header line is found. Other counts
// below 1 come back as the header gives them, such as -3 in the Values test.
constexpr std::int32_t end_of_file = -999;
// Must differ from the values in the test files: call() takes trailing elements that hold it for
// elements never written.
constexpr float unset_value = -7.5f;
// Still standing in a count or first year after the call, it shows that DATAR did not set that
// argument.
constexpr std::int32_t unset_number = 123456;
constexpr char unset_text = '~';
// Elements kept on each side of the array handed to DATAR, to catch writes outside it.
constexpr std::size_t guard = 3;

const std::string error_reading = ">> Sbr DATAR:  Error reading data\n";
const std::string unexpected_end = ">> Sbr DATAR:  Unexpected end reading data\n";

using test_support::line80;
using test_support::pad;
using test_support::right;

// A block header line: columns 1-2, the count in 3-10, the first year in
// 13-20, the layout text in 23-30, and whatever follows.
std::string header(std::string_view first_two, std::int32_t count, std::int32_t first, std::string_view layout,
                   std::string_view rest = {}) {
  // With ("N ", 3, 1850, "(3F8.3)") the 3 stands in column 10, 1850 in columns 17 to 20 and the
  // layout in 23 to 29. The padding to column 30 puts `rest` in column 31.
  return pad(first_two, 2) + right(count, 8) + "  " + right(first, 8) + "  " + pad(layout, 8) + std::string(rest);
}

// What a call returned: TEXT, NCOUNT, IFIRST, the elements of XVAL up to the
// last one that no longer holds its unset mark, the console, and the line
// the channel reads next ("<end>" at the end of the file).
struct Got {
  std::string text;
  std::int32_t count = unset_number;
  std::int32_t first = unset_number;
  std::vector<float> values;
  std::string console;
  std::string next_line;
  // Floats are compared exactly, so an expected value such as 0.15f must be the very float that
  // the field reads as.
  bool operator==(const Got&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup and uses it when a comparison fails.
// Nine significant digits are enough to tell two different floats apart.
void PrintTo(const Got& g, std::ostream* os) {
  os->precision(9);
  *os << "{text \"" << g.text << "\", count " << g.count << ", first " << g.first << ", values {";
  for (float v : g.values) *os << v << ' ';
  *os << "}, console \"" << g.console << "\", next \"" << g.next_line << "\"}";
}

struct Case {
  const char* what;
  std::string file;
  Got expected;
};

class Datar : public ::testing::Test {
 protected:
  // The trace names the case in a failure, since the cases of a test share the same line of code.
  void check(const Case& c) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(call(c.file), c.expected);
  }

  // Writes the text to a file, runs DATAR on it once and then reads one more line from the same
  // channel, to learn where DATAR left it. `room` is the length of the array DATAR may fill, and
  // `text_length` that of its text argument. Each call makes a new Io, so a changed tab_width_
  // holds from the next call on.
  Got call(std::string_view file_text, std::size_t room = 20, std::size_t text_length = 80) {
    test_support::write_file(dir_ / "block.txt", file_text);
    std::istringstream in;
    std::ostringstream out, err;
    textio::Io io(in, out, err, {tab_width_, 0});
    EXPECT_TRUE(io.open(series_unit, (dir_ / "block.txt").string(), textio::OpenStatus::old_file,
                        textio::no_branch));
    std::string text(text_length, unset_text);
    std::vector<float> values(room + 2 * guard, unset_value);
    Got g;
    // DATAR is given the middle part, without the guards. With a room of 0 the part is empty and
    // the array consists of guards alone.
    series::DATAR(io, text, g.count, std::span<float>(values).subspan(guard, room), g.first, series_unit);
    for (std::size_t i = 0; i < guard; ++i) {
      EXPECT_EQ(values[i], unset_value) << "XVAL written before its start";
      EXPECT_EQ(values[values.size() - 1 - i], unset_value) << "XVAL written past its end";
    }
    g.text = text;
    // Marks are removed from the end only. An element skipped between two values would keep its
    // mark and make the comparison fail.
    g.values.assign(values.begin() + guard, values.end() - guard);
    while (!g.values.empty() && g.values.back() == unset_value) g.values.pop_back();
    g.console = out.str();
    // DATAR's messages belong on the console; the error stream must stay empty in each case, also
    // when reading fails.
    EXPECT_EQ(err.str(), "");

    static const textio::Layout whole_line = textio::Layout::fixed("(A)");
    std::array<char, 80> line;
    // Filled with blanks first, because the trailing blanks are cut off again below.
    line.fill(' ');
    if (io.read(series_unit, whole_line, {textio::target(std::span<char>(line))}, textio::on_end) ==
        textio::Outcome::done) {
      const std::string_view s(line.data(), line.size());
      // For a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an
      // empty string.
      g.next_line = std::string(s.substr(0, s.find_last_not_of(' ') + 1));
    } else {
      g.next_line = "<end>";
    }
    io.close(series_unit);
    return g;
  }

  int tab_width_ = 8;  // TABSIZE
  test_support::ScratchDir dir_{"fauxcrn-datar"};
};

// Lines are passed over until one has readable integer columns and a layout in parentheses. Each
// free line on the way replaces the text, unless it begins with N and two blanks. The same holds
// for the header line, which is why one without the mark ends up as the title.
TEST_F(Datar, TitleAndHeaderLine) {
  const std::string title = "Ring widths, site ABC";
  const std::string values = "   1.234   2.500    1234\n";
  const std::string after = "line after the block\n";
  // The third field, 1234 without a decimal point, reads as 1.234 because F8.3 implies three
  // decimals.
  const Got three_values{line80(title), 3, 1850, {1.234f, 2.5f, 1.234f}, "", "line after the block"};
  auto with_text = [&](std::string text) {
    Got g = three_values;
    g.text = line80(text);
    return g;
  };
  // Where the expected text consists of unset marks, each line read began with N and two blanks,
  // so the caller's text must be left alone rather than blanked. The decoy lines carry 9 and 1111,
  // so that numbers taken from the wrong line would show.
  const Case cases[] = {
      {"title, then a header line beginning with N and two blanks",
       title + "\n" + header("N ", 3, 1850, "(3F8.3)") + "\n" + values + after, three_values},
      {"a header line without the mark is the title itself", header("HB", 3, 1850, "(3F8.3)") + "\n" + values + after,
       with_text(header("HB", 3, 1850, "(3F8.3)"))},
      {"free lines: the last one without the mark", "First title\nN  a comment\nSecond title\nN  another comment\n" +
           header("N ", 3, 1850, "(3F8.3)") + "\n" + values + after,
       with_text("Second title")},
      {"the mark is N and two blanks: N and one blank is none",
       title + "\n" + header("N1", 3, 1850, "(3F8.3)") + "\n" + values + after,
       with_text(header("N1", 3, 1850, "(3F8.3)"))},
      {"the mark is N and two blanks: n is none", title + "\n" + header("n ", 3, 1850, "(3F8.3)") + "\n" + values + after,
       with_text(header("n ", 3, 1850, "(3F8.3)"))},
      {"no parentheses: a free line", header("N ", 9, 1111, "3F8.3") + "\n" + header("N ", 3, 1850, "(3F8.3)") + "\n" +
           values + after,
       {std::string(80, unset_text), 3, 1850, {1.234f, 2.5f, 1.234f}, "", "line after the block"}},
      {"no closing parenthesis: a free line",
       header("AA", 9, 1111, "(3F8.3") + "\n" + header("N ", 3, 1850, "(3F8.3)") + "\n" + values + after,
       with_text(header("AA", 9, 1111, "(3F8.3"))},
      {"integer columns that do not read: a free line",
       "N  Count  3  year 1850  (3F8.3)\n" + title + "\n" + header("N ", 3, 1850, "(3F8.3)") + "\n" + values + after,
       three_values},
      {"columns 1-2, 11-12, 21-22 and after 30 are not looked at",
       "xx       3zz    1850yy(3F8.3)  and a remark\n" + values + after,
       with_text("xx       3zz    1850yy(3F8.3)  and a remark")},
      {"blank integer columns read as 0: no values", header("N ", 0, 0, "(3F8.3)").replace(2, 18, 18, ' ') + "\n" + after,
       {std::string(80, unset_text), 0, 0, {}, "", "line after the block"}},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(Datar, Values) {
  const std::string after = "line after the block\n";
  // The layout starts again on each line: seven values with (3F8.3) take lines of 3, 3 and 1, and
  // the channel is left at the next line. In the second case -50 reads as -0.050, the blank field
  // as 0, and 1.5-1 is an exponent without its letter, 1.5 times 10 to the -1, or 0.15.
  const Case cases[] = {
      {"lines of the layout, one after another", header("N ", 7, 1900, "(3F8.3)") + "\n" +
           "   1.000   2.000   3.000\n   4.000   5.000   6.000\n   7.000\n" + after,
       {std::string(80, unset_text), 7, 1900, {1, 2, 3, 4, 5, 6, 7}, "", "line after the block"}},
      {"implied decimals, blank fields, exponents", header("N ", 5, -20, "(5F8.3)") + "\n" +
           "    1234     -50        1.5E1    1.5-1\n" + after,
       {std::string(80, unset_text), 5, -20, {1.234f, -0.05f, 0, 15, 0.15f}, "", "line after the block"}},
      {"integer fields fill the values", header("N ", 5, 1900, "(5I4)") + "\n" + "   1  -2   3  40 500\n" + after,
       {std::string(80, unset_text), 5, 1900, {1, -2, 3, 40, 500}, "", "line after the block"}},
      {"skips in the layout", header("N ", 2, 1900, "(2X,I4)") + "\n" + "xx  15\nyy  25\n" + after,
       {std::string(80, unset_text), 2, 1900, {15, 25}, "", "line after the block"}},
      {"a count below 1 reads no values", header("N ", -3, 1900, "(3F8.3)") + "\n" + after,
       {std::string(80, unset_text), -3, 1900, {}, "", "line after the block"}},
  };
  for (const Case& c : cases) check(c);
}

// After a failure the count is still that of the header line, such as 5 with 3 values stored, so
// the count alone does not tell a caller that values are missing. Values before the failure stay
// in the array; those after it are not stored, even if they would read.
TEST_F(Datar, Trouble) {
  const std::string after = "line after the block\n";
  // The line left for the next read depends on the failure. A layout text that cannot be
  // understood uses up no data line, so "   1.000" is still to come, while a layout without a
  // number field has consumed it. A file that ends before a header line gives the count -999 and
  // no message.
  const Case cases[] = {
      {"values past the end of the file", header("N ", 5, 1900, "(3F8.3)") + "\n" + "   1.000   2.000   3.000\n",
       {std::string(80, unset_text), 5, 1900, {1, 2, 3}, unexpected_end, "<end>"}},
      {"a value that does not read", header("N ", 3, 1900, "(3F8.3)") + "\n" + "   1.000     abc   3.000\n" + after,
       {std::string(80, unset_text), 3, 1900, {1}, error_reading, "line after the block"}},
      {"a layout text that is no layout", header("N ", 3, 1900, "(3Q8.3)") + "\n" + "   1.000\n" + after,
       {std::string(80, unset_text), 3, 1900, {}, error_reading, "   1.000"}},
      {"a layout without a field", header("N ", 3, 1900, "(8X)") + "\n" + "   1.000\n" + after,
       {std::string(80, unset_text), 3, 1900, {}, error_reading, "line after the block"}},
      {"a layout of text fields", header("N ", 1, 1900, "(A8)") + "\n" + "   1.000\n" + after,
       {std::string(80, unset_text), 1, 1900, {}, error_reading, "line after the block"}},
      {"the end of the file before a header line", "Title only\nN  a comment\n",
       {line80("Title only"), end_of_file, unset_number, {}, "", "<end>"}},
      {"an empty file", "", {std::string(80, unset_text), end_of_file, unset_number, {}, "", "<end>"}},
      // A line whose integer columns read leaves its numbers until a later
      // line overwrites them.
      {"the end of the file after a line with numbers but no layout", header("N ", 4, 1950, "no text") + "\n",
       {std::string(80, unset_text), end_of_file, 1950, {}, "", "<end>"}},
  };
  for (const Case& c : cases) check(c);
}

// With TABs kept in the lines (TABSIZE=0), a TAB inside a value field is no
// blank: the field cannot be read, and DATAR says so. Expanded, the same
// line reads.
TEST_F(Datar, TabKeptInAValueField) {
  // Kept, the TAB makes the first I3 field "1", TAB, "2", which is no number. Expanded to 8
  // columns, the 2 moves to column 9, so the two fields are "1" with two blanks and three blanks,
  // read as 1 and 0.
  const std::string file = header("N ", 2, 1900, "(2I3)") + "\n" + "1\t2  3\nline after the block\n";
  // Set before the call, which passes it to the Io it makes; the same file text then gives both
  // results.
  tab_width_ = 0;
  check({"TAB kept", file, {std::string(80, unset_text), 2, 1900, {}, error_reading, "line after the block"}});
  tab_width_ = 8;
  check({"TAB expanded", file, {std::string(80, unset_text), 2, 1900, {1, 0}, "", "line after the block"}});
}

TEST_F(Datar, TextSetUpToItsLengthAndAtMost80) {
  const std::string title = "A title line of the block that runs on past the eightieth column of its line, to 95";
  const std::string file = title + "\n" + header("N ", 1, 1900, "(F8.3)") + "\n" + "   1.000\n";
  // The title is longer than 80 characters. A text of 10 is cut to fit, and one of 100 gets the
  // first 80 while its last 20 characters keep their marks: DATAR does not blank the rest.
  EXPECT_EQ(call(file, 20, 10).text, title.substr(0, 10));
  EXPECT_EQ(call(file, 20, 80).text, title.substr(0, 80));
  EXPECT_EQ(call(file, 20, 100).text, title.substr(0, 80) + std::string(20, unset_text));
}

// Values beyond the array are read and passed over: the count tells the
// caller, and the channel ends up after the block.
TEST_F(Datar, BlockLongerThanTheArray) {
  const std::string file = "Long block\n" + header("N ", 7, 1900, "(3F8.3)") + "\n" +
                           "   1.000   2.000   3.000\n   4.000   5.000   6.000\n   7.000\n" + "line after the block\n";
  // Three of seven values fit. The count comes back as 7, so a caller has to compare it with the
  // size of its array before using it as the number of values stored.
  EXPECT_EQ(call(file, 3), (Got{line80("Long block"), 7, 1900, {1, 2, 3}, "", "line after the block"}));
  // With no room at all the block is still read to its end, and the text, count and first year are
  // set as usual.
  EXPECT_EQ(call(file, 0), (Got{line80("Long block"), 7, 1900, {}, "", "line after the block"}));
  // A bad value past the array is still found.
  const std::string bad = "Long block\n" + header("N ", 4, 1900, "(4F8.3)") + "\n" +
                          "   1.000   2.000   3.000     bad\n" + "line after the block\n";
  // The bad field is the fourth and the array holds two, so this message can come only from
  // reading the values that are not stored.
  EXPECT_EQ(call(bad, 2), (Got{line80("Long block"), 4, 1900, {1, 2}, error_reading, "line after the block"}));
}

}  // namespace
