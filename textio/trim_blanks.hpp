#pragma once
// The text of a blank-padded field: a file name typed into a fixed-length
// answer, a series id in its 8-column field.

#include <cstddef>
#include <string_view>

namespace textio {

// `field` without its leading and trailing blanks (only ' ': a TAB is text
// here); empty when it holds nothing else.
inline std::string_view trim_blanks(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return field.substr(first, field.find_last_not_of(' ') + 1 - first);
}

}  // namespace textio
