#pragma once
// Fields of a CSV file as RFC 4180 has them, so that R's read.csv and
// pandas' read_csv take the file without options: a field that holds a
// comma, a double quote or a line end is quoted, its quotes doubled; text
// is made printable first (see printable_text).

#include <string>
#include <string_view>

namespace crnlist {

void append_csv_field(std::string& line, std::string_view field);

}  // namespace crnlist
