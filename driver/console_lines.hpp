#pragma once
// The messages the steps of a conversion show on the console, in their fixed
// columns. Batch mode shows them as the dialogue does (without its
// questions), so they depend on neither.

#include <string_view>

#include "textio/io.hpp"

namespace driver {

// A message: one blank, then the text; after an empty line if asked for.
void say(textio::Io& io, std::string_view text, bool after_empty_line = false);

}  // namespace driver
