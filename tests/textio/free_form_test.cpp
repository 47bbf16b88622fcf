#include "textio/free_form.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "textio/string_input.hpp"

namespace textio {
namespace {

constexpr float S = 77.0f;  // a variable's value before the read
constexpr std::int32_t year_before = -1;
constexpr float inf = std::numeric_limits<float>::infinity();

std::vector<std::string> all_lines(std::string_view text, int tab_width = default_tab_width) {
  StringLineInput in(text, tab_width);
  std::vector<std::string> lines;
  std::string_view line;
  while (in.next_line(line) == LineStatus::ok) lines.emplace_back(line);
  EXPECT_EQ(LineStatus::end, in.next_line(line));
  EXPECT_TRUE(line.empty());
  return lines;
}

TEST(StringLineInput, CutsAtLineFeedsAndCleansEachLine) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(Lines{}, all_lines(""));
  EXPECT_EQ(Lines{""}, all_lines("\n"));
  EXPECT_EQ((Lines{"a", "b"}), all_lines("a\nb\n"));
  EXPECT_EQ((Lines{"a", "b"}), all_lines("a\nb"));             // a last line without LF
  EXPECT_EQ((Lines{"a", "", "b"}), all_lines("a\n\nb"));
  EXPECT_EQ((Lines{"1.5", "2.5"}), all_lines("1.5\r\n2.5\r\n")); // CR LF line ends
  EXPECT_EQ((Lines{"a b"}), all_lines("a\r \rb\r"));
  EXPECT_EQ((Lines{"        x", "abcde   x"}), all_lines("\tx\nabcde\tx"));
  EXPECT_EQ((Lines{"ab  x"}), all_lines("ab\tx", 4));
  EXPECT_EQ((Lines{"\tx"}), all_lines("\tx", 0));
}

struct ListCase {
  std::string_view text;
  std::vector<float> expected;  // also gives the number of variables
  Outcome outcome = Outcome::done;
};

// One read of floats, each starting out as S.
void expect_float_lists(const std::vector<ListCase>& cases) {
  for (const auto& c : cases) {
    StringLineInput in(c.text);
    FreeFormReader reader;
    std::vector<float> values(c.expected.size(), S);
    const ListTarget targets[] = {list_floats(values)};
    const RawOutcome result = reader.read(in, targets);
    EXPECT_EQ(c.outcome, result.outcome) << '"' << c.text << '"';
    EXPECT_EQ(0, result.os_errno) << '"' << c.text << '"';
    EXPECT_EQ(c.expected, values) << '"' << c.text << '"';
  }
}

TEST(FreeFormRead, SeparatorsAndLines) {
  expect_float_lists({
      {"35.25 -105.5\n", {35.25f, -105.5f}},
      {"35.25\n-105.5\n", {35.25f, -105.5f}},
      {"35.25,-105.5", {35.25f, -105.5f}},
      {"35.25 , -105.5", {35.25f, -105.5f}},
      {"   35.25   -105.5   ", {35.25f, -105.5f}},
      {"\n   \n\n35.25\n\n-105.5", {35.25f, -105.5f}},   // empty lines hold no entries
      {"1\t2", {1.0f, 2.0f}},
      {"1,5", {1.0f, 5.0f}},                             // a comma is never a decimal mark
      {"1\n,2", {1.0f, 2.0f}},                           // the comma ends the entry on the line before
      {"35.25 -105.5 99", {35.25f, -105.5f}},            // the surplus is ignored
      {"35.25 -105.5 abc", {35.25f, -105.5f}},           // ... and never examined
      {"1 2 3*x,,/", {1.0f, 2.0f}},
  });
}

TEST(FreeFormRead, NullValuesKeepTheOldValue) {
  expect_float_lists({
      {"35.25,,-105.5", {35.25f, S, -105.5f}},
      {"35.25 , , -105.5", {35.25f, S, -105.5f}},
      {",5", {S, 5.0f}},                  // a comma that opens the list
      {"1,\n,3", {1.0f, S, 3.0f}},
      {"1,,,", {1.0f, S, S}},
  });
}

TEST(FreeFormRead, SlashEndsTheRead) {
  expect_float_lists({
      {"35.25 / 1.0", {35.25f, S}},
      {"35.25/1.0", {35.25f, S}},
      {"35.25,/", {35.25f, S}},
      {"/ 1 2", {S, S}},
      {"1\n\n/\n2", {1.0f, S}},
  });
}

TEST(FreeFormRead, RepeatEntries) {
  expect_float_lists({
      {"3*1.5", {1.5f, 1.5f, 1.5f}},
      {"2*1.5 4", {1.5f, 1.5f, 4.0f}},
      {"1 2*-0.5", {1.0f, -0.5f, -0.5f}},
      {"2*,7", {S, S, 7.0f}},
      {"2* 7", {S, S, 7.0f}},
      {"3*", {S, S, S}},
      {"1*,2", {S, 2.0f}},
      {"2*/", {S, S, S}},
      {"1 10*2", {1.0f, 2.0f, 2.0f}},
      // Counts far beyond the list fill only the variables that are there.
      {"1000000000000*2.5", {2.5f, 2.5f, 2.5f}},
      {"99999999999999999999999999999999*2.5", {2.5f, 2.5f, 2.5f}},
      {"1 1000000000000*", {1.0f, S, S}},
      {"005*1", {1.0f, 1.0f}},
      {"2*1e1", {10.0f, 10.0f}},
  });
}

TEST(FreeFormRead, NumberForms) {
  expect_float_lists({
      {"5 5. .5 -0.5", {5.0f, 5.0f, 0.5f, -0.5f}},
      {"+1.5 1.5E2 1.5d-1 1.5-3", {1.5f, 150.0f, 0.15f, 1.5e-3f}},
      {"Inf -inf I", {inf, -inf, inf}},
      {"1e39 -1e-50", {inf, -0.0f}},
      {"-99.999 0.001 123456.7", {-99.999f, 0.001f, 123456.7f}},
  });
}

// An entry that does not convert: the variables before it keep their new
// values, those after it their old ones.
TEST(FreeFormRead, UnreadableEntries) {
  expect_float_lists({
      {"abc", {S}, Outcome::error},
      {"1 abc 3", {1.0f, S, S}, Outcome::error},
      {"1 2\n3 1.2.3", {1.0f, 2.0f, 3.0f, S}, Outcome::error},
      {"1 - 2", {1.0f, S, S}, Outcome::error},
      {"0*5", {S}, Outcome::error},
      {"*5", {S}, Outcome::error},
      {"2*3*4", {S, S}, Outcome::error},
      {"'text'", {S}, Outcome::error},
      {"(1,2)", {S}, Outcome::error},
      {"1 ; 2", {1.0f, S}, Outcome::error},
  });
}

TEST(FreeFormRead, EndOfInputBeforeTheListIsFull) {
  expect_float_lists({
      {"", {S}, Outcome::end},
      {"\n\n  \n", {S}, Outcome::end},
      {"1", {1.0f, S}, Outcome::end},
      {"1,", {1.0f, S}, Outcome::end},
      {"1\n2\n", {1.0f, 2.0f, S}, Outcome::end},
  });
}

// A year record: one integer, then floats.
struct YearRecord {
  std::int32_t year = year_before;
  std::vector<float> values;
  Outcome outcome;
};

YearRecord read_year_record(std::string_view text, std::size_t value_count) {
  StringLineInput in(text);
  FreeFormReader reader;
  YearRecord record;
  record.values.assign(value_count, S);
  const ListTarget targets[] = {list_int(record.year), list_floats(record.values)};
  record.outcome = reader.read(in, targets).outcome;
  return record;
}

TEST(FreeFormRead, IntegerVariables) {
  struct Case {
    std::string_view text;
    Outcome outcome;
    std::int32_t year;
    std::vector<float> values;
  };
  const std::vector<Case> cases = {
      {"1900 1.5 2.5", Outcome::done, 1900, {1.5f, 2.5f}},
      {"+1900,1.5,2.5", Outcome::done, 1900, {1.5f, 2.5f}},
      {"-5 1 2", Outcome::done, -5, {1.0f, 2.0f}},
      {"2*5 1", Outcome::done, 5, {5.0f, 1.0f}},            // one repeat across both kinds
      {"3*-2", Outcome::done, -2, {-2.0f, -2.0f}},
      {",1 2", Outcome::done, year_before, {1.0f, 2.0f}},
      {"1900.0 1.5 2.5", Outcome::error, year_before, {S, S}},
      {"1900. 1 2", Outcome::error, year_before, {S, S}},
      {"1.9e3 1 2", Outcome::error, year_before, {S, S}},
      {"NaN 1 2", Outcome::error, year_before, {S, S}},
      {"2147483648 1 2", Outcome::error, year_before, {S, S}},  // beyond 32 bits: refused
      {"2*1.5", Outcome::error, year_before, {S, S}},
      {"1900 1.5 x", Outcome::error, 1900, {1.5f, S}},
      {"1900 1.5", Outcome::end, 1900, {1.5f, S}},
  };
  for (const auto& c : cases) {
    const YearRecord got = read_year_record(c.text, c.values.size());
    EXPECT_EQ(c.outcome, got.outcome) << '"' << c.text << '"';
    EXPECT_EQ(c.year, got.year) << '"' << c.text << '"';
    EXPECT_EQ(c.values, got.values) << '"' << c.text << '"';
  }
}

TEST(FreeFormRead, NotANumberIsAValue) {
  const YearRecord got = read_year_record("1900 NaN nothing 2.5", 3);
  EXPECT_EQ(Outcome::done, got.outcome);
  EXPECT_EQ(1900, got.year);
  EXPECT_TRUE(std::isnan(got.values[0]));
  EXPECT_TRUE(std::isnan(got.values[1]));
  EXPECT_EQ(2.5f, got.values[2]);
}

// Several reads from one input: each starts on the line after the one where
// the previous read stopped, whether it was done, cut short or failed.
TEST(FreeFormRead, EachReadStartsOnTheNextLine) {
  StringLineInput in(
      "35.25 -105.5 99\n"
      "1 abc 3\n"
      "4 5 / 6\n"
      "7\n"
      "8 9\n"
      "10 11");
  FreeFormReader reader;
  float a = S, b = S;
  const ListTarget pair[] = {list_float(a), list_float(b)};
  auto read_pair = [&] {
    a = S;
    b = S;
    return reader.read(in, pair).outcome;
  };

  EXPECT_EQ(Outcome::done, read_pair());
  EXPECT_EQ(35.25f, a);
  EXPECT_EQ(-105.5f, b);
  EXPECT_EQ(Outcome::error, read_pair());
  EXPECT_EQ(1.0f, a);
  EXPECT_EQ(S, b);
  EXPECT_EQ(Outcome::done, read_pair());
  EXPECT_EQ(4.0f, a);
  EXPECT_EQ(5.0f, b);
  EXPECT_EQ(Outcome::done, read_pair());   // over two lines, the 9 is left behind
  EXPECT_EQ(7.0f, a);
  EXPECT_EQ(8.0f, b);
  EXPECT_EQ(Outcome::done, read_pair());   // a last line without LF
  EXPECT_EQ(10.0f, a);
  EXPECT_EQ(11.0f, b);
  EXPECT_EQ(Outcome::end, read_pair());
  EXPECT_EQ(S, a);
  EXPECT_EQ(Outcome::end, read_pair());
}

TEST(FreeFormRead, AnEmptyListTakesOneLine) {
  StringLineInput in("title line, not numbers\n2.5\n");
  FreeFormReader reader;
  EXPECT_EQ(Outcome::done, reader.read(in, {}).outcome);
  float value = S;
  const ListTarget targets[] = {list_float(value)};
  EXPECT_EQ(Outcome::done, reader.read(in, targets).outcome);
  EXPECT_EQ(2.5f, value);
  EXPECT_EQ(Outcome::end, reader.read(in, {}).outcome);
}

TEST(FreeFormRead, FailingInputGivesErrorWithItsErrno) {
  class FailsAfterOneLine : public LineInput {
   public:
    LineStatus next_line(std::string_view& line) override {
      if (lines_++ == 0) {
        line = "1.5";
        return LineStatus::ok;
      }
      line = {};
      return LineStatus::fail;
    }
    int last_errno() const override { return lines_ > 1 ? EIO : 0; }

   private:
    int lines_ = 0;
  } in;
  FreeFormReader reader;
  float a = S, b = S;
  const ListTarget targets[] = {list_float(a), list_float(b)};
  const RawOutcome result = reader.read(in, targets);
  EXPECT_EQ(Outcome::error, result.outcome);
  EXPECT_EQ(EIO, result.os_errno);
  EXPECT_EQ(1.5f, a);
  EXPECT_EQ(S, b);
}

// Where a list stood: the line of its first entry and its last line, whether
// entries were left on its last line, and the entry it could not convert.
// The second read of each text is the one looked at, so that line numbers go
// on from the first.
TEST(FreeFormRead, PlaceOfTheList) {
  struct Case {
    std::string_view text;
    Outcome outcome;
    std::int64_t first_line, last_line;
    bool entries_left;
    std::string_view bad_entry = {};
  };
  const Case cases[] = {
      {"0\n1 2 3\n", Outcome::done, 2, 2, false},
      {"0\n1 2 3 4\n", Outcome::done, 2, 2, true},
      {"0\n1 2 3 x\n", Outcome::done, 2, 2, true},       // left unexamined, but there
      {"0\n1 2 3,4\n", Outcome::done, 2, 2, true},
      {"0\n1 2 3 ,\n", Outcome::done, 2, 2, false},      // separators are no entries
      {"0\n1 2 3 , , \n", Outcome::done, 2, 2, false},
      {"0\n1 2 3 / 4 5\n", Outcome::done, 2, 2, false},  // nor is what a slash ends
      {"0\n1 2 3/\n", Outcome::done, 2, 2, false},
      {"0\n1 2,3,4\n", Outcome::done, 2, 2, true},
      {"0\n1 2 2*3 4\n", Outcome::done, 2, 2, true},     // a repeat fills the list
      {"0\n1 2 NaN 4\n", Outcome::done, 2, 2, true},     // the general path fills it
      {"0\n\n  \n1\n2\n3 4\n", Outcome::done, 4, 6, true},
      {"0\n1 2 /\n", Outcome::done, 2, 2, false},
      {"0\n1 abc 3\n", Outcome::error, 2, 2, false, "abc"},
      {"0\n1\n2 1.5.5\n", Outcome::error, 2, 3, false, "1.5.5"},
      {"0\n1 2\n", Outcome::end, 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    StringLineInput in(c.text);
    FreeFormReader reader;
    float values[3];
    const ListTarget targets[] = {list_floats(values)};
    float first;
    const ListTarget one[] = {list_float(first)};
    ASSERT_EQ(Outcome::done, reader.read(in, one).outcome);
    EXPECT_EQ(c.outcome, reader.read(in, targets).outcome);
    const ListPlace& place = reader.place();
    EXPECT_EQ(c.first_line, place.first_line);
    EXPECT_EQ(c.last_line, place.last_line);
    EXPECT_EQ(c.entries_left, place.entries_left);
    if (c.outcome == Outcome::error) {
      EXPECT_EQ(c.bad_entry, place.bad_entry);
      EXPECT_EQ(c.bad_entry.size(), place.bad_entry_size);
    }
  }

  // A long entry is kept to its first characters, and its length told.
  const std::string long_entry(1000, 'x');
  const std::string text = "1 " + long_entry + "\n";
  StringLineInput in(text);
  FreeFormReader reader;
  float values[2];
  const ListTarget targets[] = {list_floats(values)};
  EXPECT_EQ(Outcome::error, reader.read(in, targets).outcome);
  EXPECT_EQ(long_entry.substr(0, shown_entry_limit), reader.place().bad_entry);
  EXPECT_EQ(1000u, reader.place().bad_entry_size);
}

// The variables a list left as they were, counted with the place of the
// first; the variables reached when the input ended; the first entry after a
// full list. Four floats each, with one integer before them in the list.
TEST(FreeFormRead, EmptyEntriesReachAndWhatIsLeft) {
  struct Case {
    std::string_view text;
    Outcome outcome;
    std::size_t nulls, first_null, reached;
    std::string_view left_entry;
  };
  const Case cases[] = {
      {"1 2 3 4 5\n", Outcome::done, 0, 0, 0, ""},
      {"1,2,,4,5\n", Outcome::done, 1, 2, 0, ""},
      {",2,3,4,5\n", Outcome::done, 1, 0, 0, ""},       // a comma opening the list
      {"1 2 / 4 5\n", Outcome::done, 3, 2, 0, ""},      // the rest of the list after a slash
      {"1 2 2* 5\n", Outcome::done, 2, 2, 0, ""},
      {"1 2 9* 5\n", Outcome::done, 3, 2, 0, "5"},      // only the variables that are there
      {"1,,\n,4 5\n", Outcome::done, 2, 1, 0, ""},     // nulls over a line end
      {"1 2 3\n", Outcome::end, 0, 0, 3, ""},
      {"1 2 3\n4\n", Outcome::end, 0, 0, 4, ""},
      {"1,,3\n", Outcome::end, 1, 1, 3, ""},
      {"1 2 3 4 5 6.5 x\n", Outcome::done, 0, 0, 0, "6.5"},
      {"1 2 3 4 5 , NaN\n", Outcome::done, 0, 0, 0, "NaN"},
      {"1 2 3 4 5 /6\n", Outcome::done, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    StringLineInput in(c.text);
    FreeFormReader reader;
    std::int32_t year = year_before;
    std::vector<float> values(4, S);
    const ListTarget targets[] = {list_int(year), list_floats(values)};
    ASSERT_EQ(c.outcome, reader.read(in, targets).outcome);
    const ListPlace& place = reader.place();
    EXPECT_EQ(c.nulls, place.nulls);
    if (c.nulls > 0) {
      EXPECT_EQ(c.first_null, place.first_null);
    }
    if (c.outcome == Outcome::end) {
      EXPECT_EQ(c.reached, place.reached);
    }
    EXPECT_EQ(!c.left_entry.empty(), place.entries_left);
    if (place.entries_left) {
      EXPECT_EQ(c.left_entry, place.left_entry);
    }
  }
}

// Whatever way an entry is read, quick or general, it gives the nearest
// float: the same as from_chars on the entry.
TEST(FreeFormRead, EveryEntryIsTheNearestFloat) {
  std::mt19937 random(1850);
  std::string line;
  std::vector<std::string> entries;
  for (int i = 0; i < 100'000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 12);
    const int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: no point
    std::string entry = random() % 2 ? "-" : "";
    for (int d = 0; d < digits; ++d) {
      if (d == digits - point) entry.push_back('.');
      entry.push_back(static_cast<char>('0' + random() % 10));
    }
    if (point == 0) entry.push_back('.');
    entries.push_back(entry);
    line += entry;
    line += i % 7 == 0 ? "," : random() % 2 ? " " : "   ";
  }
  StringLineInput in(line);
  FreeFormReader reader;
  std::vector<float> values(entries.size(), S);
  const ListTarget targets[] = {list_floats(values)};
  ASSERT_EQ(Outcome::done, reader.read(in, targets).outcome);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    float expected = 0.0f;
    const std::string& e = entries[i];
    ASSERT_EQ(std::errc{}, std::from_chars(e.data(), e.data() + e.size(), expected).ec) << e;
    ASSERT_EQ(expected, values[i]) << e;
  }
}

}  // namespace
}  // namespace textio
