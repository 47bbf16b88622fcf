#pragma once
// Lines taken from a text held in memory: a whole file's contents.
//
// The text is cut at every LF; a last line without LF is a full line, and an
// empty text has no lines. Each line then has its CRs left out and its TABs
// expanded (clean_line), like a line read from a file.

#include <cstddef>
#include <string>
#include <string_view>

#include "textio/line_clean.hpp"
#include "textio/line_input.hpp"

namespace textio {

class StringLineInput : public LineInput {
 public:
  // `text` must stay alive and unchanged while lines are taken.
  explicit StringLineInput(std::string_view text, int tab_width = default_tab_width)
      : text_(text), tab_width_(tab_width) {}

  LineStatus next_line(std::string_view& line) override;
  int last_errno() const override { return 0; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  int tab_width_;
  std::string scratch_;
};

}  // namespace textio
