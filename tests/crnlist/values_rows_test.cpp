// The values export's rows against rows made by printf from the same
// series: the year counted up across every change of its number of digits
// and of its sign, values in thousandths rounded half away from zero as
// std::llround rounds them (beyond four digits too), and sample depths that
// change from row to row or stay.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crnlist/listed_series.hpp"
#include "crnlist/values_csv.hpp"

namespace {

constexpr const char* heading = "file,series,id,region,latitude,longitude,year,value,depth\n";

std::string printf_rows(const crnlist::ListedSeries& s) {
  std::string rows;
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    if (crnlist::is_unread(s.values[i])) continue;
    const long long n = std::llround(static_cast<double>(s.values[i]) * 1000.0);
    const unsigned long long magnitude = n < 0 ? 0ull - static_cast<unsigned long long>(n) : n;
    char row[128];
    std::snprintf(row, sizeof row, "f.crn,7,GP0001,,,,%lld,%s%llu.%03llu,%d\n",
                  static_cast<long long>(s.first) + static_cast<long long>(i), n < 0 ? "-" : "",
                  magnitude / 1000, magnitude % 1000, static_cast<int>(s.depths[i]));
    rows += row;
  }
  return rows;
}

std::string exported_rows(const crnlist::ListedSeries& s) {
  std::ostringstream out;
  {
    crnlist::ValuesCsv values(out);
    values.add(s);
    values.flush();
  }
  return out.str();
}

TEST(ValuesRows, AsPrintfWritesThem) {
  std::mt19937 random(3);
  for (const std::int32_t first : {-12345, -1005, -105, -15, -3, 0, 7, 95, 995, 9995, 99990, 2147483640}) {
    SCOPED_TRACE(first);
    std::vector<float> values(40);
    std::vector<std::int32_t> depths(40);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::int32_t count = static_cast<std::int32_t>(random() % 40000) - 20000;
      // Now and then a value that lies half way between two thousandths, or
      // one that was not read.
      values[i] = i % 11 == 3 ? 0.0625f * static_cast<float>(count % 50) : static_cast<float>(count) * 0.001f;
      if (i % 13 == 5) values[i] = crnlist::unread_value;
      depths[i] = i % 4 == 0 ? static_cast<std::int32_t>(random() % 2000) - 1000 : depths[i == 0 ? 0 : i - 1];
    }
    crnlist::ListedSeries s;
    s.file = "f.crn";
    s.number = 7;
    s.id = "GP0001  ";
    s.first = first;
    s.count = static_cast<std::int32_t>(values.size());
    s.values = values;
    s.depths = depths;
    EXPECT_EQ(exported_rows(s), heading + printf_rows(s));
  }
}

}  // namespace
