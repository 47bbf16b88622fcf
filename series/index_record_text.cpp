#include "series/index_record_text.hpp"

#include <array>
#include <cstring>

#include "series/record_layouts.hpp"
#include "textio/field_edit.hpp"

namespace series {

namespace {

constexpr std::int32_t lowest_value = -999;
constexpr std::int32_t highest_value = 9999;

// The 7 characters of a pair and one blank, as one 8-byte word, edited as
// the record layout's I4 and I3 edit them.
struct PairTable {
  std::array<std::array<char, 8>, highest_value - lowest_value + 1> pairs;
  std::array<char, 8> filler;
  PairTable() {
    for (std::int32_t v = lowest_value; v <= highest_value; ++v) {
      put_pair(pairs[static_cast<std::size_t>(v - lowest_value)], v, tabled_depth);
    }
    put_pair(filler, index_end_marker, 0);
  }
  static void put_pair(std::array<char, 8>& p, std::int32_t value, std::int32_t depth) {
    textio::edit_int(std::span<char>(p.data(), 4), value);
    textio::edit_int(std::span<char>(p.data() + 4, 3), depth);
    p[7] = ' ';
  }
};

const PairTable& pair_table() {
  static const PairTable table;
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
  std::memcpy(p + 6, "    ", 4);
  textio::edit_int_on_blanks(std::span<char>(p + 6, 4), year);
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
