#pragma once
// The input line rules: every CR is left out, wherever it stands, and every
// TAB becomes blanks up to the next tab stop (a tab width of 0 keeps TABs).

#include <string>
#include <string_view>

namespace textio {

inline constexpr int default_tab_width = 8;
// The widest tab width TABSIZE may set.
inline constexpr int max_tab_width = 99999;

// Returns `raw` itself when it holds no CR and no TAB (the common case, no
// copy); otherwise builds the cleaned line in `scratch` and returns a view of it.
std::string_view clean_line(std::string_view raw, int tab_width, std::string& scratch);

// The tab width from the environment variable TABSIZE (a decimal number from
// 0 to max_tab_width), or 8 when it is unset, not a plain non-negative
// number, or larger.
int tab_width_from_environment();

}  // namespace textio
