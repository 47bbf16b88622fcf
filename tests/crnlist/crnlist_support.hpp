#pragma once
// For the tests of crnlist: a run in the process with its streams caught, and
// series files written through TRRW as fauxcrn writes them.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "crnlist/listing.hpp"
#include "series/trrw.hpp"
#include "textio/io.hpp"

namespace crnlist_test {

struct Listing {
  int status;
  std::string out;
  std::string err;
};

inline Listing crnlist(const std::vector<std::string>& args) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  std::ostringstream out;
  std::ostringstream err;
  const int status = crnlist::run(views, out, err);
  return {status, out.str(), err.str()};
}

// The heading line of crnlist's table.
inline const std::string heading =
    "    no  id         first    last   values       mean        min        max    depth\n";

// Writes a series file line by line and series by series, the series through
// TRRW's write modes, as fauxcrn writes a chronology file.
class SeriesFile {
 public:
  explicit SeriesFile(const std::filesystem::path& path) : io_(no_input_, console_, errors_) {
    EXPECT_TRUE(io_.open(unit, path.string(), textio::OpenStatus::unknown, textio::on_error));
  }
  ~SeriesFile() { io_.close(unit); }

  SeriesFile& line(std::string_view text) {
    static const textio::Layout whole_line = textio::Layout::fixed("(A)");
    io_.write(unit, whole_line, {text});
    return *this;
  }
  SeriesFile& series(std::string_view mode, std::string id, std::int32_t first, std::vector<float> values,
                     std::vector<std::int32_t> depths = {}) {
    std::int32_t count = static_cast<std::int32_t>(values.size());
    std::int32_t nser = 0;
    std::array<char, 80> title;
    series::TRRW(io_, id, first, count, values, depths, nser, unit, 0, mode, title);
    return *this;
  }

 private:
  static constexpr std::int32_t unit = 10;
  std::istringstream no_input_;
  std::ostringstream console_;
  std::ostringstream errors_;
  textio::Io io_;
};

// A 120-character header line of a grid point, as fauxcrn writes it: the
// years in columns 20-32, the coordinates in columns 33-49 (by default
// 35 45 and -105 15). The grid point number is the one that the id "GPnnnn"
// is made from (1 for any other id, whose header then is no site's).
inline std::string header(std::string_view id, std::string_view years,
                          std::string_view coordinates = "   35 45  -105 15") {
  const std::string number = id.size() == 6 && id.starts_with("GP") ? "00" + std::string(id.substr(2)) : "000001";
  std::string h = "SW    " + std::string(id) + "   PDSI   " + std::string(years) + std::string(coordinates) +
                  "   Grid Point #: " + number + " recon.txt";
  h.resize(120, ' ');
  return h;
}

}  // namespace crnlist_test
