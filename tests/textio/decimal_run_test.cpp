#include "textio/decimal_run.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "textio/decimal.hpp"
#include "textio/free_form.hpp"
#include "textio/string_input.hpp"
#include "textio/thousandths.hpp"

namespace textio {
namespace {

// The entries of a line cut at blanks, commas, slashes and TABs.
std::vector<std::string_view> blank_separated(std::string_view line) {
  const auto separator = [](char c) { return c == ' ' || c == ',' || c == '/' || c == '\t'; };
  std::vector<std::string_view> entries;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && separator(line[i])) ++i;
    const std::size_t from = i;
    while (i < line.size() && !separator(line[i])) ++i;
    if (i > from) entries.push_back(line.substr(from, i - from));
  }
  return entries;
}

std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Whether an entry has the common shape that is given as a count of
// thousandths: [-]d.ddd or [-]dd.ddd, and not "-0.000" nor "-00.000".
bool counted_shape(std::string_view entry) {
  const std::string_view digits = entry.substr(entry.starts_with('-') ? 1 : 0);
  if (digits.size() != 5 && digits.size() != 6) return false;
  const std::size_t point = digits.size() - 4;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i == point ? digits[i] != '.' : (digits[i] < '0' || digits[i] > '9')) return false;
  }
  return !(entry.starts_with('-') && digits.find_first_not_of("0.") == std::string_view::npos);
}

// The value given for variable i in thousandths, checked against the
// general conversion of its entry: a count where the entry has the common
// shape, else no count and the value beside it. In a list, entries that
// the general reading takes (a repeat count) give no count whatever their
// shape.
void expect_thousandths(std::string_view entry, std::int32_t count, float value, std::size_t i,
                        bool in_run = true) {
  float expected = 0.0f;
  ASSERT_TRUE(parse_real(entry, -1, expected)) << entry;
  if (counted_shape(entry) && (in_run || count != no_thousandths)) {
    ASSERT_NE(no_thousandths, count) << "entry " << i << " \"" << entry << "\"";
    EXPECT_EQ(bits(expected), bits(value_of_thousandths(count))) << "entry " << i << " \"" << entry << "\"";
  } else {
    ASSERT_EQ(no_thousandths, count) << "entry " << i << " \"" << entry << "\"";
    EXPECT_EQ(bits(expected), bits(value)) << "entry " << i << " \"" << entry << "\"";
  }
}

// Runs read_decimal_run over `line` from its first entry; every value taken
// must be the general conversion of its entry, bit for bit, and the position
// left must be just after the last entry taken. Returns the count taken.
std::size_t check_run(const std::string& line) {
  const std::vector<std::string_view> entries = blank_separated(line);
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p != end && *p == ' ') ++p;
  if (p == end) return 0;
  std::vector<float> out(entries.size() + 1, 0.0f);
  const std::size_t taken = read_decimal_run(p, end, out.data(), entries.size());
  EXPECT_LE(taken, entries.size());
  for (std::size_t i = 0; i < taken; ++i) {
    float expected = 0.0f;
    EXPECT_TRUE(parse_real(entries[i], -1, expected)) << entries[i];
    EXPECT_EQ(bits(expected), bits(out[i])) << "entry " << i << " \"" << entries[i] << "\"";
  }
  if (taken > 0) {
    EXPECT_EQ(entries[taken - 1].data() + entries[taken - 1].size(), p);
  }
  // The same run in thousandths stops at the same place, the way of
  // processors with AVX2 (where this one has it) as the SSE2 way.
  const bool has_wide = allow_wide_vectors(true);
  for (const bool wide : {false, true}) {
    if (wide && !has_wide) break;
    SCOPED_TRACE(wide ? "the wide way" : "the SSE2 way");
    allow_wide_vectors(wide);
    const char* q = line.data();
    while (q != end && *q == ' ') ++q;
    std::vector<std::int32_t> counts(entries.size() + 1, 0);
    std::vector<float> values(entries.size() + 1, 0.0f);
    EXPECT_EQ(taken, read_thousandths_run(q, end, counts.data(), values.data(), entries.size()));
    EXPECT_EQ(p, q);
    for (std::size_t i = 0; i < taken; ++i) expect_thousandths(entries[i], counts[i], values[i], i);
  }
  allow_wide_vectors(true);
  return taken;
}

// The whole line read as a free-form list into as many floats as it holds
// entries, against the general conversion of each entry.
void check_list(const std::string& line) {
  const std::vector<std::string_view> entries = blank_separated(line);
  std::vector<float> values(entries.size(), -1.0f);
  const ListTarget target = list_floats(values);
  StringLineInput in(line);
  FreeFormReader reader;
  ASSERT_EQ(Outcome::done, reader.read(in, {&target, 1}).outcome) << line;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    float expected = 0.0f;
    ASSERT_TRUE(parse_real(entries[i], -1, expected)) << entries[i];
    ASSERT_EQ(bits(expected), bits(values[i])) << "entry " << i << " \"" << entries[i] << "\"";
  }
  // Read in thousandths, every entry gives its count or its value.
  std::vector<std::int32_t> counts(entries.size(), 0);
  std::vector<float> others(entries.size(), -1.0f);
  const ListTarget in_thousandths = list_thousandths(counts, others);
  StringLineInput again(line);
  ASSERT_EQ(Outcome::done, reader.read(again, {&in_thousandths, 1}).outcome) << line;
  for (std::size_t i = 0; i < entries.size(); ++i) expect_thousandths(entries[i], counts[i], others[i], i, false);
}

TEST(DecimalRun, CommonEntriesAtEveryPlaceOfAStretch) {
  // Each shape, after 0 to 70 blanks, among neighbours that fill more than a
  // stretch of 64 bytes: taken whole, each with the general value.
  const std::vector<std::string> shapes{"0.000", "-0.000", "1.234", "-1.234", "12.345", "-12.345",
                                        "99.999", "-99.999", "00.001", "-00.500", "7", "-7",
                                        "123.456", "0.1", "5.", "-.5", ".25", "123456789", "0.0000001"};
  for (const std::string& shape : shapes) {
    for (std::size_t blanks = 0; blanks <= 70; ++blanks) {
      std::string line(blanks, ' ');
      for (int i = 0; i < 20; ++i) line += (i % 3 == 0 ? " " : "  ") + (i == 9 ? shape : std::string("-4.206"));
      line += "  " + shape;
      SCOPED_TRACE(line);
      EXPECT_EQ(blank_separated(line).size(), check_run(line));
      check_list(line);
    }
  }
}

TEST(DecimalRun, StopsAtEveryOtherEntryAndTheGeneralReadingTakesIt) {
  // Entries that the run leaves to the general reading, placed early in the
  // line (inside a stretch) and late (in the last bytes): the run stops just
  // before them, and the list read as a whole still gives every value.
  const std::vector<std::string> others{"1.5E3", "+1.000", "1.234D0", "1.5-3", "Inf", "-NaN",
                                        "1234567890", "0.12345678901", "1e5", "2*1.000"};
  for (const std::string& other : others) {
    for (std::size_t before : {std::size_t{3}, std::size_t{40}}) {
      std::string line;
      for (std::size_t i = 0; i < before; ++i) line += "  -1.234";
      line += " " + other;
      for (int i = 0; i < 12; ++i) line += "   5.678";
      SCOPED_TRACE(line);
      EXPECT_EQ(before, check_run(line));
      if (other != "2*1.000") check_list(line);
    }
  }
  // Commas, slashes, TABs and malformed entries: the run stops at or before
  // them, never past.
  for (const std::string& line : std::vector<std::string>{
           std::string(100, ' ') + "1.234,5.678", "1.234 2.345/ 9.000" + std::string(80, ' '),
        "1.234\t2.000" + std::string(70, ' ') + "1.0", std::string("1.2.3 4.000"), std::string("--1.000 2.000"), std::string("1.23a 4.0"),
        std::string(30, ' ') + std::string(90, '7') + " 1.000 " + std::string(70, ' ')}) {
    SCOPED_TRACE(line);
    const std::size_t taken = check_run(line);
    const std::vector<std::string_view> entries = blank_separated(line);
    for (std::size_t i = 0; i < taken; ++i) {
      float ignored;
      EXPECT_TRUE(parse_real(entries[i], -1, ignored));
    }
  }
}

TEST(DecimalRun, RandomLinesGiveTheGeneralValues) {
  std::mt19937 random(42);
  std::normal_distribution<float> pdsi(0.0f, 4.0f);
  char entry[40];
  for (int n = 0; n < 400; ++n) {
    std::string line(random() % 5, ' ');
    const int entries = 1 + static_cast<int>(random() % 120);
    for (int i = 0; i < entries; ++i) {
      const float x = pdsi(random);
      switch (random() % 8) {
        case 0: std::snprintf(entry, sizeof entry, "%.*f", static_cast<int>(random() % 6), x); break;
        case 1: std::snprintf(entry, sizeof entry, "%d", static_cast<int>(x * 1000)); break;
        case 2: std::snprintf(entry, sizeof entry, "%.3f", x * 100); break;
        default: std::snprintf(entry, sizeof entry, "%8.3f", random() % 30 == 0 ? -99.999f : x); break;
      }
      line += std::string(random() % 3, ' ') + " " + entry;
    }
    SCOPED_TRACE(line);
    EXPECT_EQ(blank_separated(line).size(), check_run(line));
    check_list(line);
  }
}

// A year record as "%5d" and "%8.3f" write it: the year, then one field of
// 8 columns per value.
std::string fixed_record(const std::vector<std::string>& fields) {
  std::string line = " 1850";
  for (const std::string& f : fields) line += f;
  return line;
}

// A record of `count` fields of `filler` with `field` in place `at`.
std::string record_with(const std::string& field, std::size_t at, std::size_t count, const std::string& filler) {
  std::vector<std::string> fields(count, filler);
  fields[at] = field;
  return fixed_record(fields);
}

// The run from the first value of a fixed-field record, as the list reader
// starts it after the year.
std::size_t check_record_run(const std::string& line) { return check_run(line.substr(5)); }

TEST(DecimalRun, FixedFieldsAreTakenEightAtATimeWithTheGeneralValues) {
  // Every field shape of the common form, at every place of a run of eight,
  // with the line ending just after a run or a few fields later.
  const std::vector<std::string> good{"  -4.206", "   0.844", " -99.999", "  12.345", "   1.234",
                                      "  -0.000", "   0.000", "  00.001", " -00.500", "  99.999"};
  for (const std::string& field : good) {
    for (std::size_t count : {std::size_t{16}, std::size_t{24}, std::size_t{27}, std::size_t{40}}) {
      for (std::size_t at = 0; at < count; ++at) {
        const std::string line = record_with(field, at, count, "   2.718");
        SCOPED_TRACE(line);
        EXPECT_EQ(count, check_record_run(line));
        check_list(line);
      }
    }
  }
}

TEST(DecimalRun, FieldsOfAnyOtherShapeAreLeftToTheGeneralReading) {
  // Fields that break the common form at one place of a fixed record (each
  // still led by a blank, so that it stays an entry of its own): every entry
  // still gets the general value, wherever the break stands.
  // How far the run goes: every entry of the line (the field is a plain
  // decimal, or two), up to and with the field (it ends at a comma, slash or
  // TAB, which the list reading takes from there), or up to the field (a sign
  // or exponent the run leaves to the list reading).
  enum Reach { every_entry, with_the_field, before_the_field };
  struct Readable {
    std::string field;
    Reach reach;
  };
  const std::vector<Readable> readable{
      {" 123.456", every_entry},    {"  1.2345", every_entry},       {"  +1.234", before_the_field},
      {"   1.2E3", before_the_field}, {" 1.234  ", every_entry},     {"   1,234", with_the_field},
      {"   1/   ", with_the_field}, {"   .234 ", every_entry},       {"  -.234 ", every_entry},
      {"      5.", every_entry},    {"       7", every_entry},       {" -12.34 ", every_entry},
      {"  1.23\t4", with_the_field}, {" 1234.56", every_entry},     {"   1.234,", with_the_field},
      {"  1 .234", every_entry}};
  const std::vector<std::string> unreadable{" - 1.234", "  1.23a ", " --1.234", "  1-.234", "   1.2.3"};
  for (const Readable& r : readable) {
    for (std::size_t at = 0; at < 30; ++at) {
      const std::string line = record_with(r.field, at, 30, "  -3.141");
      SCOPED_TRACE(line);
      const std::size_t expected = r.reach == every_entry      ? blank_separated(line.substr(5)).size()
                                   : r.reach == with_the_field ? at + 1
                                                               : at;
      EXPECT_EQ(expected, check_record_run(line));
      if (r.field.find('/') == std::string::npos) check_list(line);
    }
  }
  for (const std::string& field : unreadable) {
    for (std::size_t at = 0; at < 30; ++at) {
      const std::string line = record_with(field, at, 30, "  -3.141");
      SCOPED_TRACE(line);
      EXPECT_EQ(at, check_record_run(line));
    }
  }
  // A field with no blank in its first column runs into the entry before it,
  // which then cannot be read: the run stops before that entry.
  for (const char* field : {"12345.67", "1.234   ", "-  1.234", "-1.23456"}) {
    for (std::size_t at = 1; at < 30; ++at) {
      const std::string line = record_with(field, at, 30, "  -3.141");
      SCOPED_TRACE(line);
      EXPECT_GT(at, check_record_run(line));
    }
  }
}

TEST(DecimalRun, FixedFieldsStopAfterTheValuesAskedFor) {
  std::vector<std::string> fields;
  for (int i = 0; i < 40; ++i) fields.push_back(i % 2 ? "  -1.001" : "  12.125");
  // The text starts with the first entry: nothing before it may be read.
  const std::string line = fixed_record(fields).substr(7);
  for (std::size_t room = 1; room <= 40; ++room) {
    const char* p = line.data();
    std::vector<float> out(41, 7.0f);
    ASSERT_EQ(room, read_decimal_run(p, line.data() + line.size(), out.data(), room));
    EXPECT_EQ(line.data() + 8 * room - 2, p) << room;
    for (std::size_t i = 0; i < room; ++i) EXPECT_EQ(i % 2 ? -1.001f : 12.125f, out[i]) << room << " " << i;
    EXPECT_EQ(7.0f, out[room]) << room;
  }
}

TEST(DecimalRun, RandomFixedRecordsGiveTheGeneralValues) {
  // Records of 8-column fields, now and then one of another form (each led
  // by a blank, so the entries stay apart), of random lengths.
  std::mt19937 random(1850);
  std::normal_distribution<float> pdsi(0.0f, 4.0f);
  char field[40];
  for (int n = 0; n < 300; ++n) {
    std::vector<std::string> fields;
    std::size_t first_exponent = 0;  // where the run stops: at the first exponent
    const int count = 1 + static_cast<int>(random() % 200);
    const unsigned odd_one_in = 1 + random() % 60;
    for (int i = 0; i < count; ++i) {
      const float x = pdsi(random);
      if (random() % odd_one_in != 0) {
        std::snprintf(field, sizeof field, "%8.3f", random() % 20 == 0 ? -99.999f : x);
      } else {
        switch (random() % 4) {
          case 0: std::snprintf(field, sizeof field, " %.2E", x); break;
          case 1: std::snprintf(field, sizeof field, " %8.4f", x); break;
          case 2: std::snprintf(field, sizeof field, " %8.3f", x * 300); break;
          default: std::snprintf(field, sizeof field, " %.*f", static_cast<int>(random() % 4), x); break;
        }
      }
      fields.emplace_back(field);
      if (first_exponent == fields.size() - 1 && fields.back().find('E') == std::string::npos) ++first_exponent;
    }
    const std::string line = fixed_record(fields);
    SCOPED_TRACE(line);
    EXPECT_EQ(first_exponent, check_record_run(line));
    check_list(line);
  }
}

}  // namespace
}  // namespace textio
