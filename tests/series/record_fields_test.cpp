// A record's fields read straight from their columns against the same line
// read through the record's layout: every line without a comma must give
// the same answer both ways, and the same fields when it is a record.

#include "series/record_fields.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "series/record_layouts.hpp"

namespace {

using series::RecordFields;
using series::RecordLine;
using series::YearWidth;

RecordLine line_of(std::string_view text) {
  RecordLine line;
  line.fill(' ');
  for (std::size_t i = 0; i < text.size() && i < line.size(); ++i) line[i] = text[i];
  return line;
}

// Both readers on one line, for each record kind and variant.
void expect_same_reading(textio::Io& io, const RecordLine& line) {
  for (const bool index : {true, false}) {
    for (const YearWidth width : {YearWidth::four, YearWidth::five, YearWidth::six}) {
      RecordFields by_columns{}, by_layout{};
      const bool columns_read = series::read_record_columns(line, index, width, by_columns);
      const bool layout_read = series::read_record_by_layout(io, line, index, width, by_layout);
      const std::string shown = "'" + std::string(line.data(), line.size()) + "' index " + std::to_string(index) +
                                " width " + std::to_string(static_cast<int>(width));
      ASSERT_EQ(columns_read, layout_read) << shown;
      if (!columns_read) continue;
      EXPECT_EQ(std::string(by_columns.id.data(), 8), std::string(by_layout.id.data(), 8)) << shown;
      EXPECT_EQ(by_columns.year, by_layout.year) << shown;
      const std::size_t numbers = index ? 20 : 10;
      for (std::size_t i = 0; i < numbers; ++i) EXPECT_EQ(by_columns.numbers[i], by_layout.numbers[i]) << shown << " #" << i;
    }
  }
}

class RecordFieldsTest : public ::testing::Test {
 protected:
  std::istringstream in_;
  std::ostringstream out_, err_;
  textio::Io io_{in_, out_, err_, {8, 0}};
};

TEST_F(RecordFieldsTest, ColumnsReadAsTheLayoutReads) {
  // Records as the writer makes them, in each variant, and the shapes that
  // the field readers treat apart: blank fields, blanks inside a number,
  // signs before, inside and after digits, letters, points, TABs.
  for (const char* text : {
           "GP0001100  562 10  683 10 1045 10  998 10 1000 10 1200 10  800 10  900 10 9990  0 9990  0",
           "ABC-1234 9990  0  562 10",
           "AB-12345  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20",
           "ABCDEFGH1990   100   -23  1 2 +45 -  6 9999 99999-99999",
           "GP0001 100  5 2 10 +12 +3 -5-  1-2 ++1 12- 1.0  A1 \t12",
           "",
           "Title of data: a text line with words and 1990 and numbers 12 34",
           "              ",
       }) {
    SCOPED_TRACE(text);
    expect_same_reading(io_, line_of(text));
  }
}

TEST_F(RecordFieldsTest, RandomLinesReadAlikeBothWays) {
  // Lines of right-justified numbers in fields of 3 to 6 columns (records
  // of one kind or another), cut at a random column, with a few characters
  // changed to any that a field reader looks at.
  const std::string alphabet = "0123456789 -+.AZ\t#*";
  std::mt19937 random(20261217);
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    while (text.size() < 80) {
      const std::size_t width = 3 + random() % 4;
      const int magnitude = static_cast<int>(random() % 100000);
      std::string number = random() % 8 == 0 ? "" : std::to_string(random() % 4 == 0 ? -magnitude : magnitude);
      if (number.size() > width) number = number.substr(number.size() - width);
      text += std::string(width - number.size(), ' ') + number;
    }
    text.resize(random() % 81);
    for (int changes = static_cast<int>(random() % 3); changes > 0 && !text.empty(); --changes)
      text[random() % text.size()] = alphabet[random() % alphabet.size()];
    expect_same_reading(io_, line_of(text));
    if (HasFatalFailure()) return;
  }
}

TEST_F(RecordFieldsTest, ACommaIsReadThroughTheLayout) {
  // "1,2" ends the year field at the comma: the fields after it move left,
  // which only the layout's reading follows.
  const RecordLine line = line_of("GP0001 1,2  562 10  683 10");
  RecordFields by_layout{}, chosen{};
  ASSERT_TRUE(series::read_record_by_layout(io_, line, true, YearWidth::four, by_layout));
  ASSERT_TRUE(series::read_record(io_, line, true, YearWidth::four, chosen));
  EXPECT_EQ(chosen.year, by_layout.year);
  EXPECT_EQ(chosen.numbers, by_layout.numbers);
}

// The quick reading of an index record against the general one: a line
// that it takes must be one that read_record takes, of the same variant and
// with the same fields.
void expect_quick_as_general(textio::Io& io, std::string_view text) {
  YearWidth quick_width{};
  RecordFields quick{};
  if (!series::read_index_record_quick(text, quick_width, quick)) return;
  std::string shown = "'";
  shown.append(text).append("'");
  const RecordLine line = line_of(text);
  const YearWidth width = series::variant_of(std::string_view(line.data(), line.size()), true);
  RecordFields general{};
  ASSERT_EQ(quick_width, width) << shown;
  ASSERT_TRUE(series::read_record(io, line, true, width, general)) << shown;
  EXPECT_EQ(std::string(quick.id.data(), 8), std::string(general.id.data(), 8)) << shown;
  EXPECT_EQ(quick.year, general.year) << shown;
  EXPECT_EQ(quick.numbers, general.numbers) << shown;
}

// An index record as the record layout writes it.
std::string written_index_record(std::string_view id, std::int32_t year,
                                 const std::array<std::int32_t, 20>& numbers) {
  std::array<textio::Value, 22> values;
  values[0] = id;
  values[1] = year;
  for (std::size_t i = 0; i < 20; ++i) values[2 + i] = numbers[i];
  std::array<char, 80> text;
  std::istringstream in;
  std::ostringstream out, err;
  textio::Io io(in, out, err, {8, 0});
  io.write_internal(text, series::index_record_layout(series::year_width(year)), values);
  return std::string(text.data(), text.size());
}

TEST_F(RecordFieldsTest, QuickReadingTakesEveryWrittenIndexRecord) {
  // Records of every variant with numbers of every width their fields hold:
  // each is taken by the quick reading, with the fields of the general one.
  std::mt19937 random(17);
  const std::string id_chars = "GP0123456789 AZ";
  for (int n = 0; n < 20000; ++n) {
    const std::int32_t year = n % 4 == 0   ? static_cast<std::int32_t>(random() % 99999) - 99999
                              : n % 4 == 1 ? static_cast<std::int32_t>(random() % 9000) - 999
                                           : static_cast<std::int32_t>(random() % 10000);
    std::string id;
    for (std::size_t i = random() % 9; i > 0; --i) id += id_chars[random() % id_chars.size()];
    std::array<std::int32_t, 20> numbers;
    for (std::size_t i = 0; i < 20; ++i) {
      // Magnitudes of every width: below the field's limit over 1 to 100.
      const std::uint32_t limit = i % 2 == 0 ? 10000 : 1000;
      const auto magnitude = static_cast<std::int32_t>(random() % (limit / (1 + random() % 100)));
      numbers[i] = random() % 5 == 0 ? -(magnitude % static_cast<std::int32_t>(limit / 10)) : magnitude;
    }
    const std::string text = written_index_record(id, year, numbers);
    YearWidth width{};
    RecordFields r{};
    ASSERT_TRUE(series::read_index_record_quick(text, width, r)) << "'" << text << "'";
    expect_quick_as_general(io_, text);
    if (HasFatalFailure()) return;
  }
}

TEST_F(RecordFieldsTest, QuickReadingLeavesOtherLinesToTheGeneralReading) {
  // Lines that the general reading reads (or finds to be text lines) in a
  // way of their own: the quick reading declines each.
  const std::string fillers = "9990  09990  09990  09990  09990  09990  09990  09990  09990  0";
  const std::string record = "GP00011700 562 10" + fillers;
  ASSERT_EQ(record.size(), 80u);
  YearWidth width{};
  RecordFields r{};
  ASSERT_TRUE(series::read_index_record_quick(record, width, r));
  EXPECT_TRUE(series::read_index_record_quick(record + " trailing columns", width, r));
  EXPECT_TRUE(series::read_index_record_quick("G,P 01" + record.substr(6), width, r));  // any id
  for (const std::string& text : {
           record.substr(0, 79),                             // short: its last field lies past the line
           "GP00011700+562 10" + fillers,                     // a plus sign
           "GP00011700     10" + fillers,                     // a blank field, read as 0
           "GP00011700 5 2 10" + fillers,                     // a blank inside a number
           "GP00011700 562 1 " + fillers,                     // a blank after the digits
           "GP00011700-  5 10" + fillers,                     // a sign apart from its digits
           "GP00011700 562 1-" + fillers,                     // a sign after the digits
           "GP00011700 --5 10" + fillers,                     // two signs
           "GP00011700 562 10" + fillers.substr(0, 62) + " ",  // a blank last column
           "GP00011700 562 10" + fillers.substr(0, 62) + "#",  // the headed block's mark
           "GP00011700 5,2 10" + fillers,                     // a comma in a number
           "GP00011700\t562 10" + fillers,                    // a TAB kept (tab width 0)
           "GP0001    " + std::string(" 562 10") + fillers,   // blank year columns
           "Title of data: 1700 562 10 and words, to column 80 and on" + std::string(30, ' '),
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(series::read_index_record_quick(text, width, r));
  }
}

TEST_F(RecordFieldsTest, QuickReadingAgreesOnRandomLines) {
  // Written records with a few characters changed to any that a field
  // reader looks at, some cut short or made longer: whatever the quick
  // reading takes, the general reading takes alike.
  const std::string alphabet = "0123456789 -+,.A#\t";
  std::mt19937 random(20261218);
  std::array<std::int32_t, 20> numbers;
  for (int n = 0; n < 50000; ++n) {
    for (std::size_t i = 0; i < 20; ++i)
      numbers[i] = static_cast<std::int32_t>(random() % (i % 2 == 0 ? 1999 : 199)) - (i % 2 == 0 ? 999 : 99);
    const std::int32_t year = static_cast<std::int32_t>(random() % 30000) - 20000;
    std::string text = written_index_record("GP" + std::to_string(random() % 10000), year, numbers);
    for (int changes = static_cast<int>(random() % 4); changes > 0; --changes)
      text[random() % text.size()] = alphabet[random() % alphabet.size()];
    if (random() % 8 == 0) text.resize(78 + random() % 6, random() % 2 == 0 ? ' ' : '7');
    expect_quick_as_general(io_, text);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
