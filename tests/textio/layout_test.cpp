/*
 * Tests layouts, short texts such as "I4,F10.3" that describe the columns of a line, in three
 * stages: compiling, writing and reading. Accepted texts are compiled through compiled() and
 * checked as a list of items, while refused ones are checked by message and position. Write tests
 * run values through write_layout into a RecordingSink that keeps the finished lines, and read
 * tests run read_layout from a StringLineInput into variables. The larger tests are tables whose
 * rows hold the layout, the data and the exact result, so column widths and blanks in the strings
 * matter.
 */
#include "textio/layout.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "textio/layout_walk.hpp"
#include "textio/line_builder.hpp"
#include "textio/string_input.hpp"

namespace {

using textio::ItemKind;
using textio::Layout;
using textio::LayoutError;
using textio::Outcome;
using textio::Value;
using textio::WriteFault;

// Compiles a layout that the test expects to be valid. A refusal is recorded as a test failure
// with its message and position, and an empty layout is returned so that the caller can go on.
// EXPECT is used because the ASSERT macros only work in functions that return void.
Layout compiled(std::string_view text) {
  LayoutError error;
  std::optional<Layout> layout = Layout::compile(text, &error);
  EXPECT_TRUE(layout.has_value()) << text << ": " << error.message << " at " << error.position;
  return layout ? std::move(*layout) : Layout{};
}

// The items of a layout in a short notation, one token per item:
// I4 F10.3 A A8 X5 T50 TL3 'lit' /2 $ ( ) with a leading repeat count when
// it is not 1 ("10I6", "3(").
std::string shape(const Layout& layout) {
  std::string out;
  for (const textio::LayoutItem& item : layout.items()) {
    // Each item writes at least one character, an empty literal still writing its two quotes, so
    // an empty string means that no item came before.
    if (!out.empty()) out += ' ';
    // Only fields and opening parentheses show their count in front. A slash shows its count
    // behind it, and for X the number of columns is in the width, so "5X" becomes "X5".
    const bool counted = item.is_field() || item.kind == ItemKind::group_open;
    if (counted && item.repeat != 1) out += std::to_string(item.repeat);
    const auto number = [&out](std::uint32_t n) { out += std::to_string(n); };
    switch (item.kind) {
      case ItemKind::int_field: out += 'I'; number(item.width); break;
      case ItemKind::fixed_field:
        out += 'F';
        number(item.width);
        out += '.';
        number(item.decimals);
        break;
      case ItemKind::text_field:
        out += 'A';
        // Width 0 stands for an A without a number. A written "A0" is refused by the compiler, so
        // the two cannot be confused.
        if (item.width != 0) number(item.width);
        break;
      case ItemKind::literal:
        out += '\'';
        out += layout.literal(item);
        out += '\'';
        break;
      case ItemKind::skip: out += 'X'; number(item.width); break;
      case ItemKind::tab_to: out += 'T'; number(item.width); break;
      case ItemKind::tab_left: out += "TL"; number(item.width); break;
      // The count is shown even when it is 1, which tells "//" (two items, "/1 /1") from "2/" (one
      // item, "/2").
      case ItemKind::slash: out += '/'; number(item.repeat); break;
      case ItemKind::keep_open: out += '$'; break;
      case ItemKind::group_open: out += '('; break;
      case ItemKind::group_close: out += ")"; break;
    }
  }
  return out;
}

struct ShapeCase {
  std::string_view text;
  const char* items;
};

TEST(LayoutCompile, ValidLayouts) {
  using namespace std::string_view_literals;
  // Some rows pin down choices that are easy to break. "(I4),(I3)" starts and ends with a
  // parenthesis, yet the first one closes before the end, so nothing is stripped. "I4 2(I3)" reads
  // as a field of width 42 followed by a group, because the blank does not end the number. 99999
  // is the largest number accepted; the refused layouts below include 100000.
  const ShapeCase cases[] = {
      {"I4", "I4"},
      {"i4,f10.3,a,a8", "I4 F10.3 A A8"},
      {"A8,I4,10I6", "A8 I4 10I6"},
      {"2F10.3", "2F10.3"},
      {"3A2", "3A2"},
      {" I 4 , F 1 0 . 3 ", "I4 F10.3"},  // blanks between digits do not count
      {"5X,X,TR3", "X5 X1 X3"},         // TRn is a skip of n columns
      {"T50,TL3", "T50 TL3"},
      {"'Line '", "'Line '"},
      {"\"Line\"", "'Line'"},
      {"'it''s'", "'it's'"},
      {"\"say \"\"hi\"\"\"", "'say \"hi\"'"},
      {"'a\"b'", "'a\"b'"},
      {"'(,)'", "'(,)'"},
      {"''", "''"},
      {"(10F8.3)", "10F8.3"},  // outer parentheses of a stored layout
      {"  (I4)  ", "I4"},
      {"(I4),(I3)", "( I4 ) ( I3 )"},  // two groups, not one wrapped list
      {"(A6,I4,10(I4,I3))", "A6 I4 10( I4 I3 )"},
      {"2(I2,3(I1,'x'))", "2( I2 3( I1 'x' ) )"},
      {"/", "/1"},
      {"3/", "/3"},
      {"//", "/1 /1"},
      {"/,1X,'Lat Lon order check:'", "/1 X1 'Lat Lon order check:'"},
      {"I4/I4", "I4 /1 I4"},
      {"/I4$", "/1 I4 $"},
      {"(/,1X,'Open Corvane XY coordinate file',T50,'==> ',$)",
       "/1 X1 'Open Corvane XY coordinate file' T50 '==> ' $"},
      {"I4,2(I3)", "I4 2( I3 )"},
      // No comma is needed next to a parenthesis.
      {"I4,2(I3)I5", "I4 2( I3 ) I5"},
      {"I4(I3)", "I4 ( I3 )"},
      {"(I3)(I4)", "( I3 ) ( I4 )"},
      {"I4 2(I3)", "I42 ( I3 )"},  // blanks inside a number do not count
      {"", ""},
      {"()", ""},
      {"99999X", "X99999"},
  };
  for (const ShapeCase& c : cases) {
    // The trace puts the case's text on every failure in this round, including one that compiled()
    // reports itself.
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(shape(compiled(c.text)), c.items);
  }
}

// Checks where a walk goes on when values are left over at the end of the layout, and whether a
// field can be found from there.
TEST(LayoutCompile, ReversionPoint) {
  struct Case {
    std::string_view text;
    // An index into the compiled items, not into the text. In "A6,I4,10(I4,I3)" the items A6 and
    // I4 are 0 and 1, so the group opens at 2. Without a group it is 0.
    std::size_t start;
    // Counts only what is repeated: "I4,('x')" gives false although an I4 stands before the group.
    // The write and read walks need this to stop instead of repeating a part that uses up no
    // value.
    bool has_field;
  };
  // The row with start 4 counts closing parentheses too: 2( I1 ) I2 are items 0 to 3, so 3( is
  // item 4. The nested 2( is later in the text but is not at the top level, so it is not chosen.
  const Case cases[] = {
      {"I4,I5", 0, true},
      {"A6,I4,10(I4,I3)", 2, true},
      {"(A6,I4,10(I4,I3))", 2, true},   // the outer parentheses are no group
      {"2(I1),I2,3(I3,2(I4)),I5", 4, true},  // the last group at the top level
      {"I4,('x')", 1, false},
      {"'x'", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const Layout layout = compiled(c.text);
    EXPECT_EQ(layout.reversion_start(), c.start);
    EXPECT_EQ(layout.reversion_has_field(), c.has_field);
  }
}

TEST(LayoutCompile, NestingUpToTheLimit) {
  const int limit = textio::layout_nesting_limit;
  // The trailing ",I2" keeps the outermost pair from enclosing the whole text. Without it that
  // pair would be taken as the layout's own parentheses, and only limit - 1 levels would be
  // tested.
  std::string deepest = std::string(limit, '(') + "I1" + std::string(limit, ')') + ",I2";
  EXPECT_TRUE(Layout::compile(deepest).has_value());
  // Outer parentheses around the whole text do not count as a level.
  EXPECT_TRUE(Layout::compile("(" + deepest + ")").has_value());
}

// Holds std::string rather than views because some rows are built at run time and others contain
// NUL bytes.
struct RefusedCase {
  std::string text;
  std::string message;
  std::size_t position;
};

TEST(LayoutCompile, RefusedLayouts) {
  const int limit = textio::layout_nesting_limit;
  // Positions count from 0. An error about something absent points to where it was expected, often
  // the end of the text: "(I4" gives 3. An error about a number's value points just behind the
  // number, so "I0" gives 2. A number that is too large is refused at the digit that takes it past
  // 99999, the sixth one in "100000I4" at position 5, so even twenty digits cannot overflow. The
  // expansion limits multiply nested counts: 99999(99999(I4)) would be 9,999,800,001 fields.
  const RefusedCase cases[] = {
      {"I4)", "unbalanced )", 2},
      {"(I4", "missing )", 3},
      {"((I4)", "missing )", 5},
      {"2(I4,(I3)", "missing )", 9},
      {"I0", "field width must not be zero", 2},
      {"F0.2", "field width must not be zero", 2},
      {"A0", "field width must not be zero", 2},
      {"0I4", "repeat count must not be zero", 1},
      {"0(I4)", "repeat count must not be zero", 1},
      {"0X", "skip must not be zero", 2},
      {"T0", "column must not be zero", 2},
      {"TL0", "move must not be zero", 3},
      {"TR0", "move must not be zero", 3},
      {"Q4", "unknown item 'Q'", 0},
      {"I4,E10.3", "unknown item 'E'", 3},
      {"I", "number expected", 1},
      {"I4,T", "number expected", 4},
      {"100000I4", "number larger than 99999", 5},
      {"I100000", "number larger than 99999", 6},
      {"99999999999999999999I4", "number larger than 99999", 5},
      {"F10", "decimal point and decimals expected in F field", 3},
      {"F10.", "number expected", 4},
      {"F10,3", "decimal point and decimals expected in F field", 3},
      {",I4", "item expected before comma", 0},
      {"I4,,I5", "item expected before comma", 3},
      {"I4,", "item expected after comma", 3},
      {"(I4,)", "item expected after comma", 4},
      {"I4 I5", "comma expected between items", 3},
      {"'a' 'b'", "comma expected between items", 4},
      {"3", "item expected after number", 1},
      {"3T5", "a move takes no repeat count", 2},
      {"2'ab'", "a literal text takes no repeat count", 2},
      {"2$", "the keep-open mark takes no repeat count", 2},
      {"'abc", "literal text without its closing quote", 4},
      {"('abc)", "literal text without its closing quote", 6},
      {std::string(limit + 1, '(') + "I1" + std::string(limit + 1, ')') + ",I2",
       "groups nested too deeply", static_cast<std::size_t>(limit + 1)},
      {"99999(99999(I4))", "layout expands to too many items", 16},
      {"99999(99999/)", "layout expands to too many items", 13},
      {"60000(A99999)", "layout spans too many columns", 13},
      {"60000(T99999)", "layout spans too many columns", 13},
      {std::string("I4,\x01"), "unknown item '\x01'", 3},
      {std::string("I4,\xff"), "unknown item '\xff'", 3},
      // A NUL byte is garbage like any other, not the end of the text.
      {std::string("I4\0,I5", 6), "comma expected between items", 2},
      {std::string("I4\0", 3), "comma expected between items", 2},
      {std::string("(I4\0)", 5), "comma expected between items", 3},
      {std::string("I4,\0", 4), std::string("unknown item '\0'", 16), 3},
      {std::string("3\0", 2), std::string("unknown item '3'"), 0},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.text);
    LayoutError error;
    // The case's text is passed with its full length, so the rows with a NUL byte reach the
    // compiler whole. They are built with an explicit length for the same reason, since a plain
    // literal would end at the first NUL.
    EXPECT_FALSE(Layout::compile(c.text, &error).has_value());
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(error.position, c.position);
  }
}

// --- Writing --------------------------------------------------------------

// Keeps every line handed to it; with `room` set, refuses lines after that many.
class RecordingSink final : public textio::LineSink {
 public:
  // Returns false to refuse a line, and then leaves both the text and the count as they were. An
  // accepted line counts towards `room` even when it is left open.
  bool put_line(std::string_view text, bool line_end) override {
    if (lines_ == room) return false;
    ++lines_;
    out.append(text);
    if (line_end) out += '\n';
    return true;
  }
  std::string out;  // the lines, each with "\n" unless left open
  std::size_t room = std::numeric_limits<std::size_t>::max();

 private:
  std::size_t lines_ = 0;
};

struct WriteCase {
  std::string_view layout;
  std::vector<Value> values;
  std::string_view expected;
};

// Writes the values through a fresh line and sink and returns all that reached the sink. The fault
// is checked here, so a caller that only cares about the fault can ignore the result.
std::string written(std::string_view text, const std::vector<Value>& values,
                    WriteFault expected_fault = WriteFault::none) {
  const Layout layout = compiled(text);
  textio::LineBuilder line;
  RecordingSink sink;
  EXPECT_EQ(write_layout(layout, values, line, sink), expected_fault);
  return sink.out;
}

TEST(LayoutWrite, Lines) {
  using V = std::vector<Value>;
  // Traces for the less obvious rows. "/" gives two line ends, one from the slash and one from the
  // end of the layout. In "'h',I2,2(I3)" the first line takes 1, 2 and 3; the walk then returns to
  // 2(I3), not to 'h', so 4 and 5 share a line and 6 stands alone. In "'h',2(I2),'t'" the second
  // round stops at the I2 that finds no value, so 't' is not written again. A number too wide for
  // its field fills it with asterisks.
  const WriteCase cases[] = {
      {"3X,'Line ',I1,2F10.3", V{1, 35.25f, -105.5f}, "   Line 1    35.250  -105.500\n"},
      {"3X,'Line ',I1,2F10.3", V{10, 35.25f, -105.5f}, "   Line *    35.250  -105.500\n"},
      {"/,1X,'Lat Lon order check:'", V{}, "\n Lat Lon order check:\n"},
      {"/", V{}, "\n\n"},
      {"3/,'x'", V{}, "\n\n\nx\n"},
      {"'a'/'b'", V{}, "a\nb\n"},
      // Texts: A writes the whole value, blanks included; Aw cuts or pads left.
      {"A,'|'", V{"ab  "}, "ab  |\n"},
      {"A", V{"ab  "}, "ab  \n"},
      {"A6,A3", V{"GP", "GP0001"}, "    GPGP0\n"},
      {"I5,I5,I1", V{42, -42, 0}, "   42  -420\n"},
      {"I5", V{123456}, "*****\n"},
      {"F10.3", V{-0.0f}, "     0.000\n"},
      // Value exhaustion: the walk stops at the next field that needs a value.
      {"A8,I4,10I6", V{"GP0001", 1703, 1, 2, 3, 4},
       "  GP00011703     1     2     3     4\n"},
      {"I2,' and ',I2,' end'", V{1}, " 1 and \n"},
      {"I2,'x',I2", V{}, "\n"},  // no values: the first field stops the walk
      {"'x',I2,'y'", V{}, "x\n"},
      // Reversion: a new line, then the last top-level group with its count.
      {"I2", V{1, 2, 3}, " 1\n 2\n 3\n"},
      {"'h',I2,2(I3)", V{1, 2, 3, 4, 5, 6}, "h 1  2  3\n  4  5\n  6\n"},
      {"'h',2(I2),'t'", V{1, 2, 3}, "h 1 2t\n 3"
                                    "\n"},
      {"(I1,2(I2),(I3))", V{1, 2, 3, 4, 5}, "1 2 3  4\n  5\n"},
      // Moves: skips add blanks only when data follows; T overwrites.
      {"'abc',5X", V{}, "abc\n"},
      {"'abc',T20", V{}, "abc\n"},
      {"'abc',5X,'d'", V{}, "abc     d\n"},
      {"'abcdef',T2,'XY'", V{}, "aXYdef\n"},
      {"'abcdef',TL2,'Z'", V{}, "abcdZf\n"},
      {"'abc',TL9,'Z'", V{}, "Zbc\n"},  // never left of column 1
      {"'ab',TR2,'c'", V{}, "ab  c\n"},
      {"T5,I2", V{7}, "     7\n"},
      {"'abcdef',T3,I2,T10", V{7}, "ab 7ef\n"},
      {"1X,'Open Corvane reconstruction file',T50,'==> ',$",
       V{}, " Open Corvane reconstruction file                ==> "},
      {"/,1X,'Open Corvane XY coordinate file',T50,'==> ',$",
       V{}, "\n Open Corvane XY coordinate file                 ==> "},
      {"'a',$,'b'", V{}, "ab"},
      {"'a',$,/,'b'", V{}, "a\nb"},  // the mark holds only the last line open
      {"I2,$", V{1, 2}, " 1\n 2"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(std::string(c.layout));
    EXPECT_EQ(written(c.layout, c.values), c.expected);
  }
}

TEST(LayoutWrite, Faults) {
  using V = std::vector<Value>;
  // A value of the wrong kind for its field.
  written("I4", V{1.5f}, WriteFault::type_mismatch);
  // Writing does not convert between kinds: an integer is refused by an F field even though its
  // value would fit.
  written("F8.2", V{3}, WriteFault::type_mismatch);
  written("A4", V{3}, WriteFault::type_mismatch);
  // The first field is filled before the fault, so the kind is checked field by field as the walk
  // reaches it.
  written("I4,I4", V{1, "x"}, WriteFault::type_mismatch);
  // Values and no field to place them: the walk ends instead of going round.
  written("'abc'", V{1}, WriteFault::no_field_for_values);
  written("", V{1}, WriteFault::no_field_for_values);
  // The 1 goes into I4 and the 2 is left over. The walk would return to ('x'), which has no field,
  // so repeating it could never use up the 2.
  written("I4,('x')", V{1, 2}, WriteFault::no_field_for_values);
}

TEST(LayoutWrite, RefusedLineEndsTheWrite) {
  const Layout layout = compiled("I2/I2/I2");
  textio::LineBuilder line;
  RecordingSink sink;
  // The sink takes " 1" and refuses " 2". The write must then end with a fault of its own, and the
  // line with 3 must not appear.
  sink.room = 1;
  const std::vector<Value> values{1, 2, 3};
  EXPECT_EQ(write_layout(layout, values, line, sink), WriteFault::line_refused);
  EXPECT_EQ(sink.out, " 1\n");
}

// Two writes share one LineBuilder, the long line first. The second layout jumps from column 1 to
// column 5, so any text left from "abcdefgh" would show up in columns 2 to 4 or behind the y.
TEST(LayoutWrite, ScratchLineIsReused) {
  const Layout wide = compiled("'abcdefgh'");
  const Layout narrow = compiled("'x',T5,'y'");
  textio::LineBuilder line;
  RecordingSink sink;
  EXPECT_EQ(write_layout(wide, {}, line, sink), WriteFault::none);
  EXPECT_EQ(write_layout(narrow, {}, line, sink), WriteFault::none);
  EXPECT_EQ(sink.out, "abcdefgh\nx   y\n");
}

// --- Reading --------------------------------------------------------------

struct ReadCase {
  std::string_view layout;
  std::string_view input;
  // Starting at -1 tells an untouched variable from a blank field, which reads as 0: "I2,I2" on
  // the line "5" gives 5 and 0, while a variable that was not reached stays -1.
  std::size_t count;  // integer variables read, each starting at -1
  std::vector<std::int32_t> expected;
  Outcome outcome;
  // Shows how many lines the read took. A partly used line is gone as a whole, so after "I4,I4" on
  // "  12  34 rest" the next line is "next".
  std::string_view next_line;  // what the line source hands out next ("<end>" for none)
};

TEST(LayoutRead, Integers) {
  // In "T6,I2,TL3,I2" on "abcd742" the first field takes columns 6 and 7, "42". The position is
  // then 8, TL3 moves it back to 5, and the second field takes "74", so columns may be read twice.
  // In "3I2" on " 1xx 3" the field "xx" ends the read with an error: the 3 behind it is not read,
  // but the line counts as taken.
  const ReadCase cases[] = {
      {"I4,I4", "  12  34 rest\nnext", 2, {12, 34}, Outcome::done, "next"},
      {"2I3", "1  2\n", 2, {1, 2}, Outcome::done, "<end>"},
      {"I2,I2", "5\nnext", 2, {5, 0}, Outcome::done, "next"},  // short line: blanks
      {"5X,I2", "abcde42\n", 1, {42}, Outcome::done, "<end>"},
      {"T6,I2,TL3,I2", "abcd742\n", 2, {42, 74}, Outcome::done, "<end>"},
      {"TR1,I1", "12\n", 1, {2}, Outcome::done, "<end>"},
      {"I2,'text',$,I2", " 1 2\n", 2, {1, 2}, Outcome::done, "<end>"},  // ignored on input
      // Values exhausted: the rest of the line and the layout are not used.
      // ... but a "/" before that field still takes its line.
      {"I2,/,I2", " 1\n 2\nnext", 1, {1}, Outcome::done, "next"},
      {"I2,5I2", " 1 2\n 3\n", 2, {1, 2}, Outcome::done, " 3"},
      // "/" and reversion go on to the next lines.
      {"I2/I2", " 1\n 2\n 3", 2, {1, 2}, Outcome::done, " 3"},
      {"2/I2", "a\nb\n 7\n", 1, {7}, Outcome::done, "<end>"},
      {"I2", " 1\n 2\n 3\n", 3, {1, 2, 3}, Outcome::done, "<end>"},
      {"I1,2(I2)", "1 2 3\n 4 5\n 6\n", 6, {1, 2, 3, 4, 5, 6}, Outcome::done, "<end>"},
      {"2I2", " 1 2\n 3", 3, {1, 2, 3}, Outcome::done, "<end>"},
      // End of the input when a line is needed.
      {"I2", "", 1, {-1}, Outcome::end, "<end>"},
      {"I2", " 1\n", 2, {1, -1}, Outcome::end, "<end>"},
      {"I2/I2", " 1\n", 2, {1, -1}, Outcome::end, "<end>"},
      // A field that cannot be read: the variables before it keep their values.
      {"3I2", " 1xx 3\nnext", 3, {1, -1, -1}, Outcome::error, "next"},
      {"I2", "", 0, {}, Outcome::end, "<end>"},
      {"I2", "a\nb", 0, {}, Outcome::done, "b"},  // no variables: one line skipped
      {"'x'", " 1\n", 1, {-1}, Outcome::error, "<end>"},  // no field for a variable
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " <- " + std::string(c.input));
    const Layout layout = compiled(c.layout);
    textio::StringLineInput in(c.input);
    std::vector<std::int32_t> vars(c.count, -1);
    std::vector<textio::Target> targets;
    // The targets write into the elements of `vars`, so it has its full size before the first one
    // is made, and the loop takes each element by reference.
    for (std::int32_t& v : vars) targets.push_back(textio::target(v));
    EXPECT_EQ(read_layout(layout, targets, in).outcome, c.outcome);
    EXPECT_EQ(vars, c.expected);
    std::string_view rest;
    // This takes one more line from the input, so it has to come after read_layout.
    const bool more = in.next_line(rest) == textio::LineStatus::ok;
    EXPECT_EQ(more ? rest : "<end>", c.next_line);
  }
}

TEST(LayoutRead, MixedRecord) {
  // A measurement record of the 4-column year variant.
  const Layout layout = compiled("(A8,I4,10I6)");
  // The columns split as "  GP0001", "1703", "  1000", "   999" and " -9999". Only three of the
  // ten I6 fields are used, because the read ends when the targets run out.
  textio::StringLineInput in("  GP00011703  1000   999 -9999\n");
  char id[8];
  std::int32_t year = 0;
  std::int32_t v[3] = {};
  const textio::Target targets[] = {textio::target(std::span<char>(id)), textio::target(year),
                                    textio::target(v[0]), textio::target(v[1]),
                                    textio::target(v[2])};
  EXPECT_EQ(read_layout(layout, targets, in).outcome, Outcome::done);
  // The text fills all 8 characters without a terminating NUL, so the comparison gives the length.
  EXPECT_EQ(std::string_view(id, 8), "  GP0001");
  EXPECT_EQ(year, 1703);
  EXPECT_EQ(v[0], 1000);
  EXPECT_EQ(v[1], 999);
  EXPECT_EQ(v[2], -9999);
}

TEST(LayoutRead, WholeLineIntoText) {
  const Layout layout = compiled("A");
  // Four lines: one shorter than the variable, one of 12 characters that is cut to 10, an empty
  // one, and one with a tab and a carriage return. The tab fills up to column 8, so the T lands in
  // column 9, and the carriage return does not show in the result.
  const std::string text = "short\n" + std::string(12, 'x') + "\n\n\tT\r\n";
  textio::StringLineInput in(text);
  char var[10];
  const textio::Target targets[] = {textio::target(std::span<char>(var))};
  // The same variable is used for each read, so the blanks matter: the empty line has to overwrite
  // the ten x's of the line before.
  const char* expected[] = {"short     ", "xxxxxxxxxx", "          ", "        T "};
  for (const char* e : expected) {
    EXPECT_EQ(read_layout(layout, targets, in).outcome, Outcome::done);
    EXPECT_EQ(std::string_view(var, 10), e);
  }
  // The newline at the end of the text closes the fourth line and does not start an empty fifth
  // one.
  EXPECT_EQ(read_layout(layout, targets, in).outcome, Outcome::end);
}

TEST(LayoutRead, FixedPointFields) {
  const Layout layout = compiled("2F8.3");
  // Each field is 8 columns wide. "  35.250" has its own decimal point, which is used as it
  // stands; "    1234" has none, so its last three digits are the decimals: 1234 / 1000 = 1.234.
  textio::StringLineInput in("  35.250    1234\n");
  float a = 0, b = 0;
  const textio::Target targets[] = {textio::target(a), textio::target(b)};
  EXPECT_EQ(read_layout(layout, targets, in).outcome, Outcome::done);
  EXPECT_EQ(a, 35.25f);
  EXPECT_EQ(b, 1.234f);  // implied decimals
}

TEST(LayoutRead, IntegerFieldFillsAFloat) {
  float f = 0;
  textio::StringLineInput in("  -12\n");
  const textio::Target target = textio::target(f);
  EXPECT_EQ(read_layout(compiled("I5"), std::span<const textio::Target>(&target, 1), in).outcome,
            Outcome::done);
  EXPECT_EQ(f, -12.0f);
}

TEST(LayoutRead, TypeMismatchIsAnError) {
  struct Case {
    std::string_view layout;
    textio::Target::Kind kind;
  };
  // The start values differ from anything the input "   1" could give, so the checks after the
  // loop notice a variable that was written in spite of the error.
  std::int32_t i = 7;
  float f = 7;
  char t[4] = {'k', 'e', 'e', 'p'};
  const Case cases[] = {
      {"I4", textio::Target::Kind::text},
      {"F4.1", textio::Target::Kind::i32},
      {"A4", textio::Target::Kind::i32},
      {"A4", textio::Target::Kind::f32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout));
    const Layout layout = compiled(c.layout);
    // A fresh input for each case. The line is readable for each of the field types used here, so
    // only the kind of the target can cause the error.
    textio::StringLineInput in("   1\n");
    const textio::Target target = c.kind == textio::Target::Kind::i32   ? textio::target(i)
                                  : c.kind == textio::Target::Kind::f32 ? textio::target(f)
                                                                        : textio::target(std::span<char>(t));
    EXPECT_EQ(read_layout(layout, std::span<const textio::Target>(&target, 1), in).outcome,
              Outcome::error);
  }
  EXPECT_EQ(i, 7);
  EXPECT_EQ(f, 7.0f);
  EXPECT_EQ(std::string_view(t, 4), "keep");
}

}  // namespace
