#pragma once
// A picture of palette colours as a PNG file, for the cells of a heat map.
//
// 4 bits a pixel, so at most 16 colours; the first colour of the palette is
// transparent. The image data go into stored (uncompressed) deflate blocks:
// the picture is small by its bounds (a heat map's grid has at most one cell
// per pixel of the chart, half a byte each), so compression would save
// little of a file that is read once by a browser, and the programs keep
// needing nothing beyond the compiler's own library, on every system they
// are built for. The checksums (CRC-32 of each chunk, Adler-32 of the data)
// are computed here.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "crnlist/colour_scale.hpp"

namespace crnlist {

// The PNG file of a `width` by `height` image (both at least 1) whose pixels
// are `indices` into `palette` (2 to 16 colours), row by row from the top;
// index 0 is transparent.
std::string indexed_png(std::size_t width, std::size_t height, std::span<const Rgb> palette,
                        std::span<const std::uint8_t> indices);

// The checksums, for the tests.
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0);
std::uint32_t adler32(std::string_view bytes);

}  // namespace crnlist
