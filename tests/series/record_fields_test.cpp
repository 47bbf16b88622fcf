// A record's fields read straight from their columns against the same line
// read through the record's layout: every line without a comma must give
// the same answer both ways, and the same fields when it is a record.

#include "series/record_fields.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <string_view>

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

}  // namespace
