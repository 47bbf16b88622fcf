#include "series/index_record_text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace series
