/*
 * Appends one field to a line in place; quoting is decided on the printable text, and separators
 * are left to the caller.
 */
#include "crnlist/csv_field.hpp"

#include "crnlist/printable.hpp"

namespace crnlist {

void append_csv_field(std::string& line, std::string_view field) {
  const std::string text = printable_text(field);
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    line += text;
    return;
  }
  line += '"';
  for (const char c : text) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

}  // namespace crnlist
