/*
 * Checks the two six-character texts made from a grid point's number, an id with a letter prefix
 * and a zero-padded number, against literal values.
 */
#include "driver/series_id.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace driver {
namespace {

TEST(SeriesId, SeriesIdsAndGridNumbers) {
  struct Case {
    std::int32_t number;
    std::string series_id, grid_number;
  };
  // From 9999 to 10000 the prefix shrinks from GP to G, making room for the fifth digit within six
  // characters.
  const Case cases[] = {
      {1, "GP0001", "000001"},     {9, "GP0009", "000009"},     {10, "GP0010", "000010"},
      {99, "GP0099", "000099"},    {100, "GP0100", "000100"},   {999, "GP0999", "000999"},
      {1000, "GP1000", "001000"},  {9999, "GP9999", "009999"},  {10000, "G10000", "010000"},
      {12345, "G12345", "012345"}, {15000, "G15000", "015000"}, {99999, "G99999", "099999"},
  };
  for (const Case& c : cases) {
    const std::array<char, 6> id = series_id(c.number);
    const std::array<char, 6> grid = grid_number(c.number);
    // The array has no room for a terminator after six characters, so the string is built from its
    // bounds.
    EXPECT_EQ(c.series_id, std::string(id.begin(), id.end()));
    EXPECT_EQ(c.grid_number, std::string(grid.begin(), grid.end()));
  }
}

}  // namespace
}  // namespace driver
