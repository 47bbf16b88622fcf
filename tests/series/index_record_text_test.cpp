#include "series/index_record_text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "series/decade.hpp"
#include "series/record_layouts.hpp"
#include "textio/layout_walk.hpp"

namespace series {
namespace {

struct Record {
  std::string sid;
  std::int32_t year;
  std::array<std::int32_t, 10> values;
  std::array<std::int32_t, 10> depths;
};

class LastLine final : public textio::LineSink {
 public:
  bool put_line(std::string_view text, bool) override {
    line.assign(text);
    return true;
  }
  std::string line;
};

// The record as the record layout writes it.
std::string by_layout(const Record& r) {
  std::array<textio::Value, 22> values;
  values[0] = std::string_view(r.sid);
  values[1] = r.year;
  for (int k = 0; k < 10; ++k) {
    values[2 + 2 * k] = r.values[k];
    values[3 + 2 * k] = r.depths[k];
  }
  textio::LineBuilder builder;
  LastLine sink;
  EXPECT_EQ(textio::WriteFault::none,
            textio::write_layout(index_record_layout(year_width(r.year)), values, builder, sink));
  return sink.line;
}

std::string quick(const Record& r) {
  std::array<char, index_record_room> out;
  return std::string(index_record_text(r.sid, r.year, r.values, r.depths, out));
}

Record uniform(std::string sid, std::int32_t year, std::int32_t value, std::int32_t depth) {
  Record r{std::move(sid), year, {}, {}};
  r.values.fill(value);
  r.depths.fill(depth);
  return r;
}

TEST(IndexRecordText, SameCharactersAsTheLayoutAtEveryLimit) {
  std::vector<Record> records;
  for (std::int32_t year : {-999, -100, -1, 0, 7, 1703, 9999})
    for (std::int32_t value : {-999, -10, -1, 0, 9, 10, 999, 1000, 9989, 9990, 9999})
      records.push_back(uniform("GP0001", year, value, tabled_depth));
  records.push_back(uniform("GP12345", 1900, 1000, tabled_depth));  // a longer id is cut to 6
  Record mixed = uniform("AB  CD", 1700, 1234, tabled_depth);
  for (int k = 6; k < 10; ++k) {
    mixed.values[k] = index_end_marker;
    mixed.depths[k] = 0;
  }
  records.push_back(mixed);
  for (const Record& r : records) {
    SCOPED_TRACE(r.year);
    SCOPED_TRACE(r.values[0]);
    EXPECT_EQ(by_layout(r), quick(r));
  }
}

TEST(IndexRecordText, LeavesEveryOtherRecordToTheLayout) {
  const std::vector<Record> others{
      uniform("GP0001", -1000, 1000, tabled_depth),  // a wider year field
      uniform("GP0001", 10000, 1000, tabled_depth),  // a year shown as asterisks
      uniform("GP0001", 1900, -1000, tabled_depth),  // a value shown as asterisks
      uniform("GP0001", 1900, 10000, tabled_depth),
      uniform("GP0001", 1900, INT32_MIN, tabled_depth),
      uniform("GP0001", 1900, 1000, 1),              // another depth
      uniform("GP0001", 1900, 1000, 0),              // depth 0 with a value
      uniform("GP01", 1900, 1000, tabled_depth),     // a short id, right-aligned by the layout
  };
  for (const Record& r : others) EXPECT_EQ("", quick(r)) << by_layout(r);
}

TEST(IndexRecordText, RandomRecordsMatchTheLayout) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int32_t> year(-999, 9999);
  std::uniform_int_distribution<std::int32_t> value(-999, 9999);
  for (int i = 0; i < 20000; ++i) {
    Record r = uniform("GP" + std::to_string(1000 + i % 9000), year(random), 0, tabled_depth);
    for (int k = 0; k < 10; ++k) {
      if (random() % 8 == 0) {
        r.values[k] = index_end_marker;
        r.depths[k] = 0;
      } else {
        r.values[k] = value(random);
      }
    }
    ASSERT_EQ(by_layout(r), quick(r)) << i;
  }
}

// Whole decades at once, against one record at a time: the records that
// index_record_text lays down, each with its line end, up to the first one
// that it leaves to the layout.
struct Decades {
  std::string sid;
  std::int32_t year;
  std::vector<float> values;
  std::vector<std::int32_t> depths;
};

// The text one record at a time, and how many records it holds.
std::pair<std::string, std::size_t> one_at_a_time(const Decades& d) {
  std::string text;
  for (std::size_t r = 0; r < d.values.size() / 10; ++r) {
    Record record{d.sid, d.year + static_cast<std::int32_t>(10 * r), {}, {}};
    for (std::size_t k = 0; k < 10; ++k) {
      record.values[k] = to_thousandths(d.values[10 * r + k]);
      record.depths[k] = d.depths[10 * r + k];
    }
    const std::string line = quick(record);
    if (line.empty()) return {text, r};
    EXPECT_EQ(line, by_layout(record));
    text += line + "\n";
  }
  return {text, d.values.size() / 10};
}

std::string at_once(const Decades& d, std::size_t& laid) {
  std::string out(d.values.size() / 10 * index_record_line, '#');
  laid = index_decade_records(d.sid, d.year, d.values, d.depths, out);
  return out.substr(0, laid * index_record_line);
}

void expect_same(const Decades& d) {
  const auto [text, records] = one_at_a_time(d);
  std::size_t laid = 0;
  EXPECT_EQ(at_once(d, laid), text);
  EXPECT_EQ(laid, records);
}

Decades ones(std::string sid, std::int32_t year, std::size_t records) {
  return {std::move(sid), year, std::vector<float>(10 * records, 1.0f), std::vector<std::int32_t>(10 * records, 10)};
}

TEST(IndexDecadeRecords, StopAtTheFirstRecordOfAnotherForm) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Decades> cases;
  for (std::int32_t year : {-999, -990, 0, 1700, 9970, 9990, 9999, 10000, -1000, -1010})
    cases.push_back(ones("GP0001", year, 4));
  cases.push_back(ones("GP01", 1700, 2));     // a short id
  cases.push_back(ones("GP0001", 1700, 0));   // no records
  // A value or depth of another form in the first, a middle or the last
  // record, at each place of the record (values 0-3, 4-7 and 6-9 are
  // converted together).
  for (std::size_t at : {0, 3, 4, 5, 6, 7, 9, 10, 19, 25, 39}) {
    for (float value : {9.9995f, -0.9995f, 12.0f, -1.0f, nan, 1e30f}) {
      Decades d = ones("GP0001", 1700, 4);
      d.values[at] = value;
      cases.push_back(d);
    }
    for (std::int32_t depth : {0, 9, 11, -10}) {
      Decades d = ones("GP0001", 1700, 4);
      d.depths[at] = depth;
      cases.push_back(d);
    }
  }
  for (const Decades& d : cases) {
    SCOPED_TRACE(d.sid + " " + std::to_string(d.year));
    expect_same(d);
  }
}

TEST(IndexDecadeRecords, RandomSeriesMatchOneRecordAtATime) {
  std::mt19937 random(11);
  std::normal_distribution<float> index(1.0f, 0.3f);
  std::uniform_int_distribution<std::int32_t> thousandths(-999, 9999);
  for (int i = 0; i < 2000; ++i) {
    Decades d = ones("GP" + std::to_string(1000 + i), -999 + 10 * static_cast<std::int32_t>(random() % 1100), 1 + random() % 40);
    for (float& v : d.values) {
      // Index values, and values halfway between two thousandths.
      v = random() % 2 == 0 ? index(random)
                            : (static_cast<float>(thousandths(random)) + (random() % 2 == 0 ? 0.5f : -0.5f)) / 1000.0f;
    }
    // Now and then one value or depth of another form.
    if (random() % 4 == 0) d.values[random() % d.values.size()] = 10.0f + index(random);
    if (random() % 4 == 0) d.depths[random() % d.depths.size()] = 3;
    ASSERT_NO_FATAL_FAILURE(expect_same(d)) << i;
  }
}

}  // namespace
}  // namespace series
