/*
 * Cuts a text in memory at its LFs and hands out each piece cleaned and counted.
 */
#include "textio/string_input.hpp"

#include <cstring>

namespace textio {

LineStatus StringLineInput::next_line(std::string_view& line) {
  if (position_ >= text_.size()) {
    line = {};
    return LineStatus::end;
  }
  const char* begin = text_.data() + position_;
  const std::size_t left = text_.size() - position_;
  const void* lf = std::memchr(begin, '\n', left);
  const std::size_t length = lf ? static_cast<const char*>(lf) - begin : left;
  // Steps over the LF too: "a\nb" moves the position to 2, then 3, then gives end.
  position_ += lf ? length + 1 : length;
  line = clean_line(std::string_view(begin, length), tab_width_, scratch_);
  count_line(line, lf != nullptr);
  return LineStatus::ok;
}

}  // namespace textio
