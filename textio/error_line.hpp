#pragma once
// The one form of a program's own error messages on standard error:
//
//   PROGRAM: error: FILE: line N: what
//
// with FILE where the error is about a file and the line where there is one
// (warnings keep "PROGRAM: warning:", and the failure report its own lines).

#include <cstdint>
#include <string>
#include <string_view>

namespace textio {

// The message line, without its line end. An empty `file` leaves out the
// file and the line; a `line` of 0 the line.
inline std::string error_line(std::string_view program, std::string_view what, std::string_view file = {},
                              std::int64_t line = 0) {
  std::string text(program);
  text += ": error: ";
  if (!file.empty()) {
    text += file;
    text += ": ";
    if (line > 0) {
      text += "line ";
      text += std::to_string(line);
      text += ": ";
    }
  }
  text += what;
  return text;
}

}  // namespace textio
