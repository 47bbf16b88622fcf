/*
 * Drops CRs and expands TABs, in a whole line or in one that comes in parts, and reads a tab width
 * from the environment.
 */
#include "textio/line_clean.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace textio {

std::string_view clean_line(std::string_view raw, int tab_width, std::string& scratch) {
  const bool has_cr = raw.find('\r') != std::string_view::npos;
  const bool expand = tab_width > 0 && raw.find('\t') != std::string_view::npos;
  if (!has_cr && !expand) return raw;
  scratch.clear();
  for (char c : raw) {
    if (c == '\r') continue;
    if (c == '\t' && expand) {
      // A TAB adds at least one blank: at width 8, 3 bytes give stop 8 and 5 blanks, while 8 bytes
      // give stop 16.
      const std::size_t stop = (scratch.size() / tab_width + 1) * tab_width;
      scratch.append(stop - scratch.size(), ' ');
      continue;
    }
    scratch.push_back(c);
  }
  return scratch;
}

std::size_t clean_part(std::string_view raw, int tab_width, std::size_t columns, std::string& kept,
                       std::size_t most) {
  for (const char c : raw) {
    if (c == '\r') continue;
    const bool tab = c == '\t' && tab_width > 0;
    const std::size_t width = static_cast<std::size_t>(tab_width);
    const std::size_t next = tab ? (columns / width + 1) * width : columns + 1;
    // While below `most`, `kept` is as long as `columns`, so the difference is the character's own
    // width, cut at the limit: with `most` 10, a TAB at column 8 adds 2 blanks, yet `columns`
    // becomes 16.
    if (kept.size() < most) kept.append(std::min(next, most) - kept.size(), tab ? ' ' : c);
    columns = next;
  }
  return columns;
}

int tab_width_from_environment() {
  const char* text = std::getenv("TABSIZE");
  if (text == nullptr || *text == '\0') return default_tab_width;
  int width = 0;
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, width);
  // The test of `ptr` turns away a number with text after it, such as "8x".
  if (ec != std::errc{} || ptr != end || width < 0 || width > max_tab_width) return default_tab_width;
  return width;
}

}  // namespace textio
