#include "textio/field_read.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/platform.hpp"
#include "tests/textio/out_of_memory.hpp"

namespace textio {
namespace {

TEST(ExtractField, ColumnsShortLinesAndCommas) {
  struct Case {
    std::string_view line;
    std::size_t column, width;
    bool numeric;
    std::string_view text;
    std::size_t next;
  };
  const std::vector<Case> cases = {
      {"  1850  1851", 0, 6, true, "  1850", 6},
      {"  1850  1851", 6, 6, true, "  1851", 12},
      {"12,34", 0, 5, true, "12", 3},        // a comma ends a numeric field early
      {"12,34", 3, 5, true, "34", 8},
      {",5", 0, 5, true, "", 1},
      {"12345,6", 0, 5, true, "12345", 5},   // a comma beyond the width is the next field's
      {"12,34", 0, 5, false, "12,34", 5},    // a text field takes the comma
      {"abc", 1, 5, false, "bc", 6},         // short line: what is left
      {"abc", 3, 5, true, "", 8},            // at the end: nothing
      {"abc", 10, 4, true, "", 14},          // past the end: nothing
      {"", 0, 8, false, "", 8},
  };
  for (const auto& c : cases) {
    const Field f = extract_field(c.line, c.column, c.width, c.numeric);
    EXPECT_EQ(c.text, f.text) << '"' << c.line << "\" at " << c.column << " width " << c.width;
    EXPECT_EQ(c.next, f.next_column) << '"' << c.line << "\" at " << c.column << " width " << c.width;
  }
}

TEST(ReadIntField, BlanksDroppedEmptyAndSignAloneAreZero) {
  const std::vector<std::pair<std::string_view, std::int32_t>> cases = {
      {" -1 2", -12},
      {"  1850", 1850},
      {"1850  ", 1850},
      {"1 8 5 0", 1850},
      {"+  7", 7},
      {"", 0},
      {"     ", 0},
      {"-", 0},
      {" + ", 0},
      {"2147483647", 2147483647},
      {" -2147483648", -2147483647 - 1},
      {"000000000000000000009", 9},
  };
  for (const auto& [field, expected] : cases) {
    std::int32_t out = 77;
    EXPECT_TRUE(read_int_field(field, out)) << '"' << field << '"';
    EXPECT_EQ(expected, out) << '"' << field << '"';
  }
}

TEST(ReadIntField, IllegalCharactersAndValuesBeyond32BitsAreUnreadable) {
  for (std::string_view field :
       {"1.5", "1e3", "12-", "1-2", "--1", "+-1", "- -1", "1,2", "abc", " x ", "2147483648", "-2147483649",
        "99999999999",
        // A TAB kept in a line (tab width 0) is no blank.
        "1\t2", "\t42", "42\t"}) {
    std::int32_t out = 77;
    EXPECT_FALSE(read_int_field(field, out)) << '"' << field << '"';
    EXPECT_EQ(77, out) << '"' << field << '"';
  }
}

TEST(ReadFixedField, ImpliedDecimalsBlanksAndEmptyFields) {
  struct Case {
    std::string_view field;
    int decimals;
    float expected;
  };
  const std::vector<Case> cases = {
      {"    1234", 3, 1.234f},
      {"     1.5", 3, 1.5f},
      {"        ", 3, 0.0f},
      {"", 3, 0.0f},
      {"-", 3, 0.0f},
      {" + . ", 2, 0.0f},
      {" 1 2 3 4", 3, 1.234f},
      {"  -5", 3, -0.005f},
      {" 1.5e2", 1, 150.0f},
      {"1.5 - 2", 1, 0.015f},
      {"  12D1", 1, 12.0f},
      {" -99.999", 3, -99.999f},
      {"  35250", 3, 35.25f},
      {"  NaN? ", 3, std::bit_cast<float>(0x7fc00000u)},
  };
  for (const auto& c : cases) {
    float out = 77.0f;
    EXPECT_TRUE(read_fixed_field(c.field, c.decimals, out)) << '"' << c.field << '"';
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c.expected), std::bit_cast<std::uint32_t>(out))
        << '"' << c.field << "\" gave " << out;
  }
}

TEST(ReadFixedField, UnreadableFields) {
  for (std::string_view field : {"abc", "1.2.3", "1,2", "e5", "1.5-", "- 1 -", "1.\t5", "\t1.5"}) {
    float out = 77.0f;
    EXPECT_FALSE(read_fixed_field(field, 3, out)) << '"' << field << '"';
    EXPECT_EQ(77.0f, out) << '"' << field << '"';
  }
}

// A text field read from a line through extract_field, as a layout walk does.
TEST(ReadTextField, WidthAgainstVariableLength) {
  struct Case {
    std::string_view line;
    std::size_t column, width, length;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {"12345", 0, 4, 8, "1234    "},   // Aw, w < L: w characters, then blanks
      {"12345", 0, 8, 4, "5   "},       // Aw, w >= L: the last L of the w (three past the line)
      {"12345", 0, 5, 5, "12345"},      // A: L columns
      {"12345", 0, 8, 8, "12345   "},
      {"12345", 1, 3, 2, "34"},
      {" ab,c", 0, 5, 5, " ab,c"},      // leading blanks and commas taken as they are
      {"ab", 0, 2, 4, "ab  "},
      {"abc", 5, 3, 3, "   "},          // past the end of the line: blanks
      {"", 0, 80, 3, "   "},
      {"abcdefgh", 2, 4, 0, ""},
  };
  for (const auto& c : cases) {
    std::string variable(c.length, '#');
    const Field f = extract_field(c.line, c.column, c.width, false);
    read_text_field(f.text, c.width, variable);
    EXPECT_EQ(c.expected, variable) << '"' << c.line << "\" at " << c.column << " A" << c.width
                                    << " into " << c.length;
  }
}

}  // namespace
}  // namespace textio

namespace textio {
namespace {

// A field with blanks between its digits is gathered into a buffer:
// running out of memory there throws, it does not end the process.
TEST(ReadFixedField, MemoryRunningOutThrows) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  SKIP_ON_WINDOWS("needs fork and a limit of the address space (setrlimit)");
  SKIP_UNDER_EMULATOR("a limit of the address space does not bind the emulated program");
  std::string field;
  for (std::size_t i = 0; i < (std::size_t{32} << 20); ++i) field += "1 ";
  EXPECT_TRUE(testing::throws_bad_alloc_when_memory_runs_out([&] {
    float x;
    (void)read_fixed_field(field, 3, x);
  }));
}

}  // namespace
}  // namespace textio
