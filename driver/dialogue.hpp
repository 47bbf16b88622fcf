#pragma once
// The console statements the dialogue is built from: questions, answers and
// messages, each in its fixed columns.

#include <span>
#include <string_view>

#include "textio/io.hpp"

namespace driver {

// An empty line, then the question from column 2 with "==> " in columns 50 to
// 53, the line left open; then the next line the user types, into `answer`:
// its first characters kept, blanks after a shorter answer. The end of the
// console input here ends the run with the failure report.
void ask(textio::Io& io, std::string_view question, std::span<char> answer);

// A message: one blank, then the text; after an empty line if asked for.
void say(textio::Io& io, std::string_view text, bool after_empty_line = false);

// A file question with its "/" exit and its retry loop: asks until the named
// file opens on `unit` for reading, or stops the run when the answer begins
// with "/". `name` is cleared to blanks before every question. Once the file
// is open, the `opened` text is shown followed by the whole name field.
void ask_for_input_file(textio::Io& io, int unit, std::string_view question,
                        std::string_view not_found, std::string_view opened, std::span<char> name);

}  // namespace driver
