/*
 * Writes a message to the console unit through one of two fixed layouts, both built once, on the
 * first call.
 */
#include "driver/console_lines.hpp"

namespace driver {

void say(textio::Io& io, std::string_view text, bool after_empty_line) {
  static const textio::Layout plain = textio::Layout::fixed("(1X,A)");
  static const textio::Layout spaced = textio::Layout::fixed("(/,1X,A)");
  io.write(textio::console_unit, after_empty_line ? spaced : plain, {text});
}

}  // namespace driver
