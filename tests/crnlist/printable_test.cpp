// Ids and titles as they reach a CSV field or an SVG text: made printable,
// then quoted for CSV.

#include "crnlist/printable.hpp"

#include <gtest/gtest.h>

#include <string>

#include "crnlist/csv_field.hpp"

namespace {

TEST(Printable, ValidUtf8KeptEverythingElseAQuestionMark) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"GP0001  ", "GP0001  "},
      {"Eiche \xC3\xA9t\xC3\xA9", "Eiche \xC3\xA9t\xC3\xA9"},  // two-byte characters
      {"\xE2\x82\xAC 1", "\xE2\x82\xAC 1"},                      // three bytes
      {"\xF0\x9F\x8C\xB2", "\xF0\x9F\x8C\xB2"},                  // four bytes
      {"a\tb", "a\tb"},
      {std::string("a\0b\x01\x1f\x7f", 6), "a?b???"},
      {"\xFF\xFE", "??"},
      {"\xC3", "?"},                  // cut short at the end
      {"\xE2\x82x", "??x"},           // cut short before another character
      {"\xC0\xAF", "??"},             // overlong
      {"\xED\xA0\x80", "???"},        // a surrogate
      {"\xF4\x90\x80\x80", "????"},   // above U+10FFFF
      {"\x80 ", "? "},                // a lone continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(crnlist::printable_text(c.in), c.out) << c.in;
}

TEST(CsvField, QuotedWhereAFieldHoldsACommaAQuoteOrALineEnd) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"GP0001", "GP0001"},
      {"", ""},
      {"Block on", "Block on"},
      {"Oak, old", "\"Oak, old\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"a\rb", "a?b"},  // control characters never reach the file
      {"\xFF,", "\"?,\""},
  };
  for (const auto& c : cases) {
    std::string line = "x,";
    crnlist::append_csv_field(line, c.in);
    EXPECT_EQ(line, "x," + c.out) << c.in;
  }
}

}  // namespace
