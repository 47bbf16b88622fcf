// Reading series files: the input's first byte chooses the reader, the rest
// is a series file, read series by series with TRRW in mode "IR" or "MR"
// into small arrays, with text-line echoes to a listing channel, or read
// with DATAR block after block.

#include <array>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "series/datar.hpp"
#include "series/trrw.hpp"
#include "textio/io.hpp"

namespace {

constexpr int series_unit = 10;
constexpr int listing_unit = 11;

enum class Reader { index, measurements, blocks };

void read_all(const std::string& path, Reader reader) {
  std::istringstream keyboard;
  fuzz_support::NullStream screen, errors;
  textio::Io io(keyboard, screen, errors, textio::IoSettings{8, 0});
  try {
    (void)io.open(series_unit, path, textio::OpenStatus::old_file, textio::no_branch);
    (void)io.open(listing_unit, "/dev/null", textio::OpenStatus::unknown, textio::no_branch);
    std::array<char, 8> sid{};
    std::array<char, 80> title{};
    std::array<float, 16> values{};
    std::array<std::int32_t, 16> depths{};
    std::int32_t first = 0, count = 0, nser = 0;
    for (int call = 0; call < 100000; ++call) {
      if (reader == Reader::blocks) {
        series::DATAR(io, title, count, values, first, series_unit);
      } else {
        series::TRRW(io, sid, first, count, values, depths, nser, series_unit, listing_unit,
                     reader == Reader::index ? "IR" : "MR", title);
      }
      if (count == -999) break;
    }
    io.stop();
  } catch (const textio::RunEnd&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Reader reader = static_cast<Reader>(data[0] % 3);
  const fuzz_support::MemoryFile file(fuzz_support::as_text(data + 1, size - 1));
  if (!file.ok()) return 0;
  read_all(file.path(), reader);
  return 0;
}
