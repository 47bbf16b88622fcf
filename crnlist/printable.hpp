#pragma once
// Text from a series file made fit for a CSV field or an SVG text: ids and
// titles are whatever bytes stood in their columns.

#include <string>
#include <string_view>

namespace crnlist {

// `text` with every byte that is no part of a valid UTF-8 character, and
// every control character but TAB, replaced by "?"; anything else is kept.
std::string printable_text(std::string_view text);

}  // namespace crnlist
