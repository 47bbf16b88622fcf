// The PNG files of heat maps, read back by an independent decoder (Python's
// zlib), and the checksums they carry.

#include "crnlist/png_image.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command.hpp"
#include "tests/support/platform.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

const std::string source_dir = FAUXCRN_SOURCE_DIR;

TEST(PngImage, Checksums) {
  EXPECT_EQ(crnlist::crc32("123456789"), 0xcbf43926u);
  EXPECT_EQ(crnlist::crc32(""), 0u);
  EXPECT_EQ(crnlist::adler32("Wikipedia"), 0x11e60398u);
  EXPECT_EQ(crnlist::adler32(""), 1u);
  // Past the bytes after which the sums are reduced.
  EXPECT_EQ(crnlist::adler32(std::string(100000, '\xff')), 0x149a302cu);
}

// An image of odd width (a half byte at the end of each row) whose data need
// two stored blocks; the first colour transparent.
TEST(PngImage, ReadBackByAnotherDecoder) {
  SKIP_ON_WINDOWS("needs a POSIX shell to run python3");
  const std::size_t width = 401;
  const std::size_t height = 330;
  std::vector<std::uint8_t> indices(width * height);
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) indices[y * width + x] = static_cast<std::uint8_t>((x * 7 + y * 3) % 16);
  std::vector<crnlist::Rgb> palette;
  for (int k = 0; k < 16; ++k) palette.push_back({static_cast<std::uint8_t>(k * 16), 0x80, static_cast<std::uint8_t>(255 - k)});

  test_support::ScratchDir dir("crnlist-png");
  const std::filesystem::path file = dir / "cells.png";
  test_support::write_file(file, crnlist::indexed_png(width, height, palette, indices));
  const auto r = test_support::run_command("python3 " + test_support::shell_quoted(source_dir + "/tests/crnlist/png_check.py") +
                                           " " + test_support::shell_quoted(file.string()));
  ASSERT_EQ(r.status, 0) << r.out;

  std::string want = "size 401 330\npalette";
  for (const auto& c : palette) want += " " + crnlist::hex_colour(c);
  want += "\nalpha 0\n";
  static constexpr char hex[] = "0123456789abcdef";
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) want += hex[indices[y * width + x]];
    want += '\n';
  }
  EXPECT_TRUE(r.out == want) << r.out.substr(0, 400);
}

}  // namespace
