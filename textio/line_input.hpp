#pragma once
// A source of input lines: the console or a file channel.
//
// A line is handed out without its LF, with every CR left out and every TAB
// expanded to the next tab stop (unless the tab width is 0). The view stays
// valid until the next call on the same source.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace textio {

enum class LineStatus {
  ok,    // a line was read
  end,   // no line is left
  fail,  // the operating system refused the read; the errno is kept by the source
  // The line is longer than the source takes (see LineBound in
  // file_channel.hpp): it is counted, so that line_number() names it, but not
  // handed out, and every later read meets it again.
  too_long,
};

class LineInput {
 public:
  virtual ~LineInput() = default;
  // Takes the next line. On anything but ok, `line` is left empty.
  virtual LineStatus next_line(std::string_view& line) = 0;
  // The errno of the last failed read (0 when none failed).
  virtual int last_errno() const = 0;

  // The number of the line last handed out, counted from 1 at the start of
  // the input (0 before the first line). A source that moves back (rewind,
  // backspace) counts from where it moved to.
  std::int64_t line_number() const { return line_number_; }
  // The length of the line last handed out, in columns (after its TABs are
  // expanded), and whether a line end followed it: a last line that the
  // input ends inside has none.
  std::size_t line_columns() const { return line_columns_; }
  bool line_ended() const { return line_ended_; }
  // The line last handed out; valid as long as the line itself.
  std::string_view line_text() const { return line_text_; }

 protected:
  // Counts a line handed out and keeps its shape.
  void count_line(std::string_view line, bool ended) { count_line(line, line.size(), ended); }
  // A line of which only the first columns are held: `line` is that part.
  void count_line(std::string_view line, std::size_t columns, bool ended) {
    ++line_number_;
    line_text_ = line;
    line_columns_ = columns;
    line_ended_ = ended;
  }

  std::int64_t line_number_ = 0;
  std::string_view line_text_;
  std::size_t line_columns_ = 0;
  bool line_ended_ = true;
};

}  // namespace textio
