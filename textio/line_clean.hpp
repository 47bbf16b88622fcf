#pragma once
// The input line rules: every CR is left out, wherever it stands, and every
// TAB becomes blanks up to the next tab stop (a tab width of 0 keeps TABs).

#include <cstddef>
#include <string>
#include <string_view>

namespace textio {

inline constexpr int default_tab_width = 8;
// The widest tab width TABSIZE may set.
inline constexpr int max_tab_width = 99999;

// Returns `raw` itself when it holds no CR and no TAB (the common case, no
// copy); otherwise builds the cleaned line in `scratch` and returns a view of it.
std::string_view clean_line(std::string_view raw, int tab_width, std::string& scratch);

// Cleans a part of a line as clean_line does, without making more of the
// line than is kept: the part follows `columns` columns of the line, of which
// `kept` holds the first (at most `most`). The part's columns are added to
// `kept` as far as `most` columns; the line's count of columns after the part
// is returned. A line of TABs under a large tab width then costs no more
// than `most` bytes, however far it reaches.
std::size_t clean_part(std::string_view raw, int tab_width, std::size_t columns, std::string& kept,
                       std::size_t most);

// The tab width from the environment variable TABSIZE (a decimal number from
// 0 to max_tab_width), or 8 when it is unset, not a plain non-negative
// number, or larger.
int tab_width_from_environment();

}  // namespace textio
