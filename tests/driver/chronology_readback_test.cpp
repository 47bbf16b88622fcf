// A chronology file written by a whole conversion run reads back with TRRW
// in mode "IR", grid point by grid point: the header line as the title, the
// series id, the first year, the written index values and the depths.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.hpp"
#include "series/trrw.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

// One grid point's part of the chronology file, taken apart column by column:
// the header line, then the pairs of the index records up to the 9990 that
// ends the series.
struct Written {
  std::string header;
  std::string id;  // columns 1-6 of the first record
  std::int32_t first = 0;
  std::vector<std::int32_t> values;
  std::vector<std::int32_t> depths;
  bool last_in_slot_10 = false;
};

std::int32_t number(std::string_view line, std::size_t column, std::size_t width) {
  return std::stoi(std::string(line.substr(column - 1, width)));
}

// A count of thousandths as decimal text with three decimals: 1234 is
// "1.234", -5 is "-0.005".
std::string thousandths_text(std::int32_t count) {
  const std::int32_t magnitude = count < 0 ? -count : count;
  std::string text = count < 0 ? "-" : "";
  text += std::to_string(magnitude / 1000);
  text += '.';
  text += std::to_string(1000 + magnitude % 1000).substr(1);
  return text;
}

std::vector<Written> take_apart(const std::string& file) {
  std::vector<Written> series;
  std::istringstream lines(file);
  std::string line;
  bool ended = true;
  while (std::getline(lines, line)) {
    if (line.size() == 120) {  // a header line
      series.emplace_back();
      series.back().header = line;
      ended = false;
      continue;
    }
    EXPECT_EQ(line.size(), 80u) << line;
    EXPECT_FALSE(series.empty()) << "records before the first header line";
    if (series.empty()) continue;
    Written& w = series.back();
    int slot = 1;
    if (w.id.empty()) {
      w.id = line.substr(0, 6);
      w.first = number(line, 7, 4);
      slot = ((w.first % 10) + 10) % 10 + 1;
    }
    for (int k = slot; k <= 10 && !ended; ++k) {
      const std::int32_t value = number(line, 7 * k + 4, 4);
      if (value >= 9990) {
        ended = true;
        w.last_in_slot_10 = k == 1 && !w.values.empty();
        break;
      }
      w.values.push_back(value);
      w.depths.push_back(number(line, 7 * k + 8, 3));
    }
  }
  return series;
}

TEST(ChronologyReadBack, EveryGridPointReadsBackWithIr) {
  test_support::ScratchDir dir("fauxcrn-readback");
  // Four grid points over 1895-1929; -99.999 marks the years a point lacks.
  // Point 1 covers every year and point 2 starts in 1900: both end in slot 10
  // and are followed by a record of filler pairs.
  test_support::write_file(dir / "xy.txt", "35.75 -105.25\n36.5 -104.0\n33.3 -110.1\n40.0 -100.5\n");
  std::string recon = "Readback test reconstruction\n";
  auto add = [&recon](bool missing, float value) {
    recon += ' ';
    recon += missing ? std::string("-99.999") : std::to_string(value);
  };
  for (int year = 1895; year <= 1929; ++year) {
    const int i = year - 1895;
    const float wave = static_cast<float>((i * 7) % 11) - 5.0f;
    recon += std::to_string(year);
    add(false, wave * 0.5f);
    add(year < 1900, 2.0f - wave * 0.25f);
    add(year > 1913, wave * wave - 3.0f);
    add(year < 1897 || year > 1925, static_cast<float>(i % 4));
    recon += '\n';
  }
  test_support::write_file(dir / "recon.txt", recon);

  const fs::path home = fs::current_path();
  fs::current_path(dir.path());
  std::istringstream answers("xy.txt\n1\nrecon.txt\nSW\n\n");
  std::ostringstream run_out, run_err;
  const int status = driver::run_fauxcrn(answers, run_out, run_err, textio::IoSettings{});
  fs::current_path(home);
  ASSERT_EQ(status, 0) << run_err.str();

  const std::vector<Written> written = take_apart(test_support::read_file(dir / "!SW.CRN"));
  ASSERT_EQ(written.size(), 4u);
  EXPECT_TRUE(written[0].last_in_slot_10);
  EXPECT_TRUE(written[1].last_in_slot_10);
  EXPECT_FALSE(written[2].last_in_slot_10);

  std::istringstream in;
  std::ostringstream out, err;
  textio::Io io(in, out, err, {8, 0});
  ASSERT_TRUE(io.open(10, (dir / "!SW.CRN").string(), textio::OpenStatus::old_file, textio::no_branch));
  std::int32_t nser = 0;
  std::string echoes;
  for (const Written& w : written) {
    SCOPED_TRACE(w.header);
    std::array<char, 6> sid;
    std::int32_t first = 0, count = 0;
    std::vector<float> values(100, -1.0f);
    std::vector<std::int32_t> depths(100, -1);
    std::string title(80, '?');
    series::TRRW(io, sid, first, count, values, depths, nser, 10, 0, "IR", title);

    EXPECT_EQ(std::string_view(sid.data(), sid.size()), w.header.substr(6, 6));
    EXPECT_EQ(std::string_view(sid.data(), sid.size()), w.id);
    EXPECT_EQ(first, w.first);
    EXPECT_EQ(first, number(w.header, 20, 7));  // the header's first year
    ASSERT_EQ(count, static_cast<std::int32_t>(w.values.size()));
    EXPECT_EQ(count, number(w.header, 27, 6) - first + 1);  // ... and its last
    // Each value read is the written count of thousandths: shown with three
    // decimals, it is the count's decimal text.
    for (std::size_t i = 0; i < w.values.size(); ++i) {
      char shown[32];
      std::snprintf(shown, sizeof shown, "%.3f", static_cast<double>(values[i]));
      EXPECT_EQ(shown, thousandths_text(w.values[i])) << "value " << i;
    }
    depths.resize(w.depths.size());
    EXPECT_EQ(depths, std::vector<std::int32_t>(w.depths.size(), 10));
    EXPECT_EQ(w.depths, std::vector<std::int32_t>(w.depths.size(), 10));
    EXPECT_EQ(title, w.header.substr(0, 80));
    EXPECT_EQ(nser, &w - written.data() + 1);
    echoes += "\n Title of data:\n ";
    echoes += w.header.substr(0, 80);
    echoes += '\n';
  }
  // The filler records after slot-10 endings went with their series: the
  // next call meets the end of the file.
  std::array<char, 6> sid;
  std::int32_t first = 0, count = 0;
  std::array<float, 1> values;
  std::array<std::int32_t, 1> depths;
  std::string title(80, ' ');
  series::TRRW(io, sid, first, count, values, depths, nser, 10, 0, "IR", title);
  EXPECT_EQ(count, -999);
  EXPECT_EQ(nser, -999);
  EXPECT_EQ(out.str(), echoes);
  EXPECT_EQ(err.str(), "");
}

}  // namespace
