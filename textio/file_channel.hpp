#pragma once
// A file connected to a channel: sequential lines in, sequential lines out.
//
// Input is read in large blocks and handed out line by line without copying
// (a line is copied only when it holds a CR or a TAB); a line may be of any
// length. Output is held in memory and written in large blocks; the first
// block that reaches the file cuts the file off after the text written so far,
// so an existing file ends up holding exactly the lines written to it.
//
// Every operation that the operating system can refuse returns its errno
// (0 for success); nothing here ends the run.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "textio/line_input.hpp"

namespace textio {

enum class OpenStatus {
  old_file,  // "OLD": the file must exist
  unknown,   // "UNKNOWN": created if missing; an existing file is not emptied at the open
  replace,   // created if missing, emptied if it exists
};

class FileChannel final : public LineInput {
 public:
  FileChannel() = default;
  FileChannel(const FileChannel&) = delete;
  FileChannel& operator=(const FileChannel&) = delete;
  ~FileChannel() override;

  // `name` is used as given (the caller trims it). `create_mode` holds the
  // permission bits of a new file before the process umask narrows them.
  int open(const std::string& name, OpenStatus status, mode_t create_mode, int tab_width);
  // Writes the held output and releases the file. Returns the errno of the
  // first failure; the channel is free afterwards in any case.
  int close();
  bool is_open() const { return fd_ >= 0; }

  // Marks the start of a read operation, the line that backspace returns to.
  void begin_read();
  LineStatus next_line(std::string_view& line) override;
  int last_errno() const override { return read_errno_; }

  int rewind();
  int backspace();

  // Appends one line (without its line end when `line_end` is false).
  int write_line(std::string_view text, bool line_end);
  int flush();

 private:
  int fd_ = -1;
  int tab_width_ = 8;
  bool regular_ = false;

  // Input: in_[begin_, end_) holds bytes not yet handed out; in_[0] lies at
  // file offset in_offset_.
  std::unique_ptr<char[]> in_;
  std::size_t in_capacity_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  off_t in_offset_ = 0;
  bool at_eof_ = false;
  off_t read_start_ = 0;       // where the last read operation started
  std::int64_t read_start_line_ = 0;  // the line number there
  bool last_read_eof_ = false;  // the last line request met the end of the file
  int read_errno_ = 0;
  std::string scratch_;

  // Output.
  std::string out_;
  bool writing_ = false;  // the last operation was a write
  off_t write_at_ = 0;     // file offset where held output goes
  bool cut_ = false;       // the file has been cut after the written text
  // Opened to be emptied, but its old contents are still there: the first
  // block written replaces them, any other use empties the file first.
  bool empty_pending_ = false;

  off_t read_position() const { return in_offset_ + static_cast<off_t>(begin_); }
  int seek_for_reading(off_t offset);
  int fill();
  void grow_input(std::size_t capacity);
  void reset_state();
  int empty_if_pending();
};

}  // namespace textio
