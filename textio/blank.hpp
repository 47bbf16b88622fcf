#pragma once
// BLANK: clears a fixed-length text field before it is filled.

#include <algorithm>
#include <span>

namespace textio {

// Sets the first `n` characters of `text` to blanks. An n of 0 or less does
// nothing; an n beyond the field's length clears the whole field and no more.
inline void BLANK(std::span<char> text, int n) {
  if (n <= 0) return;
  const auto count = std::min<std::size_t>(static_cast<std::size_t>(n), text.size());
  std::fill_n(text.begin(), count, ' ');
}

}  // namespace textio
