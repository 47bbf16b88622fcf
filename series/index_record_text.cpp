#include "series/index_record_text.hpp"

#include <array>
#include <cstring>

#include "series/record_layouts.hpp"

namespace series {

namespace {

constexpr std::int32_t lowest_value = -999;
constexpr std::int32_t highest_value = 9999;

// Right-aligns `value` (which fits) in `width` columns at `out`.
constexpr void put_integer(char* out, int width, std::int32_t value) {
  const bool negative = value < 0;
  std::uint32_t rest = negative ? static_cast<std::uint32_t>(-value) : static_cast<std::uint32_t>(value);
  int i = width;
  do {
    out[--i] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  if (negative) out[--i] = '-';
  while (i > 0) out[--i] = ' ';
}

// The 7 characters of a pair and one blank, as one 8-byte word.
struct PairTable {
  std::array<std::array<char, 8>, highest_value - lowest_value + 1> pairs{};
  std::array<char, 8> filler{};
  constexpr PairTable() {
    for (std::int32_t v = lowest_value; v <= highest_value; ++v) {
      auto& p = pairs[static_cast<std::size_t>(v - lowest_value)];
      put_integer(p.data(), 4, v);
      put_integer(p.data() + 4, 3, tabled_depth);
      p[7] = ' ';
    }
    put_integer(filler.data(), 4, index_end_marker);
    put_integer(filler.data() + 4, 3, 0);
    filler[7] = ' ';
  }
};

const PairTable& pair_table() {
  static constexpr PairTable table;
  return table;
}

}  // namespace

std::string_view index_record_text(std::string_view sid, std::int32_t year,
                                   std::span<const std::int32_t, 10> values,
                                   std::span<const std::int32_t, 10> depths,
                                   std::span<char, index_record_room> out) {
  if (sid.size() < 6 || year < lowest_value || year > highest_value) return {};
  const PairTable& table = pair_table();
  char* p = out.data();
  std::memcpy(p, sid.data(), 6);
  put_integer(p + 6, 4, year);
  p += 10;
  for (int k = 0; k < 10; ++k, p += 7) {
    const std::int32_t v = values[k];
    const char* pair;
    if (depths[k] == tabled_depth && v >= lowest_value && v <= highest_value) {
      pair = table.pairs[static_cast<std::size_t>(v - lowest_value)].data();
    } else if (depths[k] == 0 && v == index_end_marker) {
      pair = table.filler.data();
    } else {
      return {};
    }
    std::memcpy(p, pair, 8);
  }
  return {out.data(), 80};
}

}  // namespace series
