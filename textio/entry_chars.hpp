#pragma once
// The characters that shape a free-form entry, shared by the general list
// reading and its quick way through runs of plain decimals.

#include <array>

#include "textio/digits.hpp"

namespace textio::entry_chars {

// A blank, a TAB, a comma or a slash ends an entry.
inline constexpr std::array<bool, 256> entry_ends = [] {
  std::array<bool, 256> ends{};
  ends[static_cast<unsigned char>(' ')] = true;
  ends[static_cast<unsigned char>('\t')] = true;
  ends[static_cast<unsigned char>(',')] = true;
  ends[static_cast<unsigned char>('/')] = true;
  return ends;
}();

inline bool ends_entry(char c) { return entry_ends[static_cast<unsigned char>(c)]; }
using textio::is_digit;

}  // namespace textio::entry_chars
