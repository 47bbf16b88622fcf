#pragma once
// fauxcrn's error messages: "fauxcrn: error: FILE: line N: what", by the
// form of textio/error_line.hpp.

#include <cstdint>
#include <string>
#include <string_view>

#include "textio/error_line.hpp"

namespace driver {

inline std::string error_line(std::string_view what, std::string_view file = {}, std::int64_t line = 0) {
  return textio::error_line("fauxcrn", what, file, line);
}

// Why an input that standard output is redirected into is refused.
inline constexpr std::string_view standard_output_is_input = "standard output is redirected into this input file";

}  // namespace driver
