#include "crnlist/png_image.hpp"

#include <algorithm>
#include <array>

namespace crnlist {

namespace {

constexpr std::array<std::uint32_t, 256> crc_table = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

void put32(std::string& out, std::uint32_t v) {
  for (const int shift : {24, 16, 8, 0}) out += static_cast<char>((v >> shift) & 0xff);
}

// A chunk: its length, type, data and the CRC of type and data.
void chunk(std::string& png, std::string_view type, std::string_view data) {
  put32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t from = png.size();
  png += type;
  png += data;
  put32(png, crc32(std::string_view(png).substr(from)));
}

// `raw` as a zlib stream of stored deflate blocks.
std::string stored_zlib(std::string_view raw) {
  constexpr std::size_t block = 65535;
  std::string z = "\x78\x01";  // deflate, 32 KB window; no dictionary
  std::size_t at = 0;
  do {
    const std::size_t n = std::min(block, raw.size() - at);
    const bool last = at + n == raw.size();
    z += static_cast<char>(last ? 1 : 0);
    for (const std::size_t v : {n, n ^ 0xffffu}) {
      z += static_cast<char>(v & 0xff);
      z += static_cast<char>((v >> 8) & 0xff);
    }
    z += raw.substr(at, n);
    at += n;
  } while (at < raw.size());
  put32(z, adler32(raw));
  return z;
}

}  // namespace

std::uint32_t crc32(std::string_view bytes, std::uint32_t crc) {
  crc = ~crc;
  for (const char b : bytes) crc = crc_table[(crc ^ static_cast<unsigned char>(b)) & 0xff] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t adler32(std::string_view bytes) {
  constexpr std::uint32_t base = 65521;
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  // 5552 bytes at most between reductions keep b within 32 bits.
  for (std::size_t at = 0; at < bytes.size(); at += 5552) {
    for (const char c : bytes.substr(at, 5552)) {
      a += static_cast<unsigned char>(c);
      b += a;
    }
    a %= base;
    b %= base;
  }
  return b << 16 | a;
}

std::string indexed_png(std::size_t width, std::size_t height, std::span<const Rgb> palette,
                        std::span<const std::uint8_t> indices) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header += std::string_view("\x04\x03\x00\x00\x00", 5);  // 4 bits, palette; deflate, no filter, no interlace
  chunk(png, "IHDR", header);

  std::string colours;
  for (const Rgb& c : palette) {
    colours += static_cast<char>(c.r);
    colours += static_cast<char>(c.g);
    colours += static_cast<char>(c.b);
  }
  chunk(png, "PLTE", colours);
  chunk(png, "tRNS", std::string_view("\x00", 1));  // the first colour transparent, the others opaque

  // Each row: filter type 0, then two pixels a byte, the first in the high
  // bits.
  const std::size_t stride = (width + 1) / 2;
  std::string raw(height * (stride + 1), '\0');
  for (std::size_t y = 0; y < height; ++y) {
    char* row = raw.data() + y * (stride + 1) + 1;
    for (std::size_t x = 0; x < width; ++x) {
      const unsigned v = indices[y * width + x] & 15u;
      row[x / 2] = static_cast<char>(static_cast<unsigned char>(row[x / 2]) | (x % 2 == 0 ? v << 4 : v));
    }
  }
  chunk(png, "IDAT", stored_zlib(raw));
  chunk(png, "IEND", {});
  return png;
}

}  // namespace crnlist
