#pragma once
// Texts in fixed columns, for building the lines that tests expect.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace test_support {

// The text cut or filled with blanks to `width` columns.
inline std::string pad(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.append(width - s.size(), ' ');
  return s;
}

// A line of exactly 80 columns.
inline std::string line80(std::string_view text) { return pad(text, 80); }

// An integer right-justified in `width` columns.
inline std::string right(std::int32_t value, std::size_t width) {
  const std::string digits = std::to_string(value);
  return std::string(width > digits.size() ? width - digits.size() : 0, ' ') + digits;
}

}  // namespace test_support
