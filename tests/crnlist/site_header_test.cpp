/*
 * Checks two things: the decimal-degrees text of a coordinate held as whole degrees and minutes,
 * and the reading of a header line with fixed columns. The text is compared first with written-out
 * results, then read back over a grid of degrees and minutes. The header tests start from one
 * shared line that passes; with() overwrites columns of a copy, so an altered line's verdict can
 * be traced to the columns changed. site_header answers with an optional, which is empty for a
 * line that does not pass.
 */
#include "crnlist/site_header.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "tests/crnlist/crnlist_support.hpp"

namespace {

using crnlist::DegreesMinutes;

TEST(DecimalDegrees, SignOfTheDegreesAppliesToTheMinutes) {
  struct Case {
    DegreesMinutes c;
    std::string_view text;
  };
  const Case cases[] = {
      {{35, 45}, "35.75"},
      {{-105, 15}, "-105.25"},
      {{-112, 30}, "-112.5"},  // not -111.5
      {{-1, 1}, "-1.0166666666666666"},
      {{0, 30}, "0.5"},  // how fauxcrn writes -0.5: the sign is lost in the line
      {{0, 0}, "0"},
      {{90, 0}, "90"},
      {{33, 17}, "33.28333333333333"},
      {{0, 1}, "0.016666666666666666"},
      {{-99999, 59}, "-99999.98333333334"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(crnlist::decimal_degrees_text(c.c), c.text);
  }
}

// The text reads back as the double nearest to the coordinate, and the
// minutes come back from it, for every coordinate of the globe.
TEST(DecimalDegrees, TextReadsBackAsTheCoordinate) {
  for (std::int32_t degrees = -180; degrees <= 180; ++degrees) {
    for (std::int32_t minutes = 0; minutes < 60; ++minutes) {
      const DegreesMinutes c{degrees, minutes};
      // The minutes are added as integers, so the division is the one step that rounds, and the
      // sign goes on last: -105 and 15 give 6315 / 60 = 105.25, then -105.25. Degrees of 0 count
      // as positive.
      const double exact = (std::abs(degrees) * 60 + minutes) / 60.0 * (degrees < 0 ? -1 : 1);
      const std::string text = crnlist::decimal_degrees_text(c);
      const double read = std::strtod(text.c_str(), nullptr);
      ASSERT_EQ(read, exact) << text;
      // The fraction times 60 may miss the whole minute by a rounding error, hence lround. The
      // degrees below use trunc because it goes toward zero: -105.25 gives -105, where floor would
      // give -106.
      ASSERT_EQ(std::lround(std::fabs(read - std::trunc(read)) * 60), minutes) << text;
      ASSERT_EQ(static_cast<std::int32_t>(std::trunc(read)), degrees) << text;
    }
  }
}

// The header line of crnlist_support: SW, GP0001, 35 45, -105 15, recon.txt.
const std::string header = crnlist_test::header("GP0001", "1703  1705");

// `header` with the columns from `column` (from 1) on replaced by `text`.
std::string with(std::size_t column, std::string_view text) {
  std::string h = header;
  // As many characters go out as come in, so the columns after the text stay where they were:
  // with(7, "GP0002") changes columns 7 to 12.
  h.replace(column - 1, text.size(), text);
  return h;
}

TEST(SiteHeader, FieldsOfTheLineFauxcrnWrites) {
  const std::optional<crnlist::SiteHeader> h = crnlist::site_header(header);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->region, "SW");
  EXPECT_EQ(h->id, "GP0001");
  EXPECT_EQ(h->variable, "PDSI");
  ASSERT_TRUE(h->latitude && h->longitude);
  EXPECT_EQ(h->latitude->degrees, 35);
  EXPECT_EQ(h->latitude->minutes, 45);
  EXPECT_EQ(h->longitude->degrees, -105);
  EXPECT_EQ(h->longitude->minutes, 15);
  EXPECT_EQ(h->grid_point, 1);
  EXPECT_EQ(h->recon_file, "recon.txt");
}

TEST(SiteHeader, LinesThatPass) {
  struct Case {
    const char* what;
    std::string line;
    std::string region;
    bool coordinates;
    std::int32_t grid_point;
  };
  // The id and the grid point number must agree, so the five-digit case changes both; its second
  // replace counts from 0, so 66 there is column 67. The number ends in column 72, where the
  // shorter of the two cuts falls.
  const Case cases[] = {
      {"trailing blanks cut off", header.substr(0, 83), "SW", true, 1},
      {"no file name, cut after the grid point number", header.substr(0, 72), "SW", true, 1},
      {"five-digit grid point", with(7, "G12345").replace(66, 6, "012345"), "SW", true, 12345},
      {"region of one character", with(1, "S "), "S", true, 1},
      {"blank region", with(1, "  "), "", true, 1},
      {"degrees too wide for the field", with(41, "******"), "SW", false, 1},
      {"years too wide for their fields", with(20, "*******"), "SW", true, 1},
      {"file name of 30 characters", with(74, std::string(30, 'x')), "SW", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<crnlist::SiteHeader> h = crnlist::site_header(c.line);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->region, c.region);
    EXPECT_EQ(h->grid_point, c.grid_point);
    EXPECT_TRUE(h->latitude);
    EXPECT_EQ(h->longitude.has_value(), c.coordinates);
  }
}

TEST(SiteHeader, OtherLinesDoNotPass) {
  struct Case {
    const char* what;
    std::string line;
  };
  // Grid point 0 is put into both the id and the number, so that the two agree and the zero itself
  // is what must be refused.
  const Case cases[] = {
      {"a title", "Ring widths of two trees"},
      {"longer than 120 columns", header + "x"},
      {"cut inside the grid point number", header.substr(0, 71)},
      {"text in the blanks after the region", with(5, "x")},
      {"text after column 103", with(104, "x")},
      {"no blank before the file name", with(73, "x")},
      {"another variable", with(16, "PHDI")},
      {"another label", with(53, "Grid point #: ")},
      {"id of another grid point", with(7, "GP0002")},
      {"id that no grid point makes", with(7, "GX0001")},
      {"grid point 0", with(7, "GP0000").replace(66, 6, "000000")},
      {"grid point number with a blank", with(67, " 00001")},
      {"minutes of 60", with(38, " 60")},
      {"negative minutes", with(38, " -5")},
      {"blank minutes", with(47, "   ")},
      {"degrees with a blank inside", with(33, " 3 5 ")},
      {"degrees with a sign after a digit", with(33, "  35-")},
      {"a year that is no number", with(20, "   17x3")},
      {"the header line of another program", "GP0001 Oak site, Mesa Verde        35 45  -105 15   Grid Point #: 000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(crnlist::site_header(c.line));
  }
}

}  // namespace
