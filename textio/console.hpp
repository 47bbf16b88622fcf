#pragma once
// The console: lines typed by the user come from an input stream, lines shown
// go to an output stream, and the stop message and failure report go to an
// error stream. Any streams will do, so that a whole run can be driven from a
// test or a fuzzer.

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "textio/line_input.hpp"

namespace textio {

class Console final : public LineInput {
 public:
  Console(std::istream& in, std::ostream& out, std::ostream& err, int tab_width)
      : in_(in), out_(out), err_(err), tab_width_(tab_width) {}

  // Waits for the next line the user types. Whatever has been written is on
  // the screen first, also a question left open without its line end.
  LineStatus next_line(std::string_view& line) override;
  int last_errno() const override { return 0; }

  // Shows a line at once; false when the output stream has failed.
  bool write_line(std::string_view text, bool line_end);
  // The system's error number of a failed write (EIO when the stream does
  // not know it).
  int write_errno() const;
  // A line to the error stream.
  void write_error(std::string_view text);
  // Ends a line that a question left open and no answer closed (the input
  // ended there), so that what follows starts on a line of its own.
  void end_open_line();

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  int tab_width_;
  bool line_open_ = false;  // the last line shown has no line end yet
  std::string raw_;
  std::string scratch_;
};

}  // namespace textio
