#pragma once
// The dialogue's own console texts, for building the console output that
// tests expect.

#include <cstddef>
#include <string>
#include <string_view>

namespace test_support {

// `text` filled with blanks to at least `width` characters; a longer text
// stays whole.
inline std::string pad(std::string_view text, std::size_t width) {
  std::string s(text);
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// A question as the console shows it: an empty line before it, the text from
// column 2 and "==> " in columns 50 to 53, the line left open.
inline std::string question(std::string_view text) {
  std::string line(" ");
  line += text;
  std::string shown("\n");
  shown += pad(line, 49);
  shown += "==> ";
  return shown;
}

inline const std::string intro =
    "\n"
    " This program scales and saves drought reconstructions as faux tree\n"
    " ring chronologies with Ostrel headers for use again in Ostrel. It assumes\n"
    " that the same XY coordinate file originally used in Ostrel is available\n"
    " and the reconstructions produced by Ostrel are in column ASCII format.\n";

// The single blank line and the closing message of the pause.
inline const std::string closing = " \n |=== Okay, you are finished! ===|\n";

}  // namespace test_support
