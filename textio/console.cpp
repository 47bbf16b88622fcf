#include "textio/console.hpp"

#include <string>

#include "textio/file_stream.hpp"
#include "textio/line_clean.hpp"

namespace textio {

namespace {

void put_without_cr(std::ostream& os, std::string_view text) {
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t cr = text.find('\r', from);
    const std::size_t stop = cr == std::string_view::npos ? text.size() : cr;
    os.write(text.data() + from, static_cast<std::streamsize>(stop - from));
    from = stop + 1;
  }
}

}  // namespace

LineStatus Console::next_line(std::string_view& line) {
  line = {};
  out_.flush();
  if (!std::getline(in_, raw_)) return LineStatus::end;
  line_open_ = false;  // the line end the user typed ends the line on the screen
  const bool ended = !in_.eof();  // getline met a line end, not the end of the input
  line = clean_line(raw_, tab_width_, scratch_);
  count_line(line, ended);
  return LineStatus::ok;
}

bool Console::write_line(std::string_view text, bool line_end) {
  put_without_cr(out_, text);
  if (line_end) out_.put('\n');
  line_open_ = !line_end;
  out_.flush();
  return !out_.fail();
}

int Console::write_errno() const { return stream_error(out_); }

void Console::end_open_line() {
  if (!line_open_) return;
  out_.put('\n');
  out_.flush();
  line_open_ = false;
}

void Console::write_error(std::string_view text) {
  out_.flush();
  put_without_cr(err_, text);
  err_.put('\n');
  err_.flush();
}

}  // namespace textio
