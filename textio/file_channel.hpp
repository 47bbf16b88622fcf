#pragma once
// A file connected to a channel: sequential lines in, sequential lines out.
//
// Input is read in large blocks and handed out line by line without copying
// (a line is copied only when it holds a CR or a TAB); a line may be of any
// length, unless the channel is given a bound (LineBound). Output is held in
// memory and written in large blocks; the first block that reaches the file
// cuts the file off after the text written so far, so an existing file ends
// up holding exactly the lines written to it. A file opened to be replaced is
// written as a new version beside it instead, which takes the file's place
// only when it is complete (see NewVersion); its blocks after the first are
// written by a second thread while the next one is filled, and a failure is
// reported at the next block or at the close.
//
// Every operation that the operating system can refuse returns its errno
// (0 for success); nothing here ends the run.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textio/file_system.hpp"
#include "textio/line_input.hpp"
#include "textio/side_worker.hpp"

namespace textio {

enum class OpenStatus {
  old_file,  // "OLD": the file must exist; read, and written where its permissions allow
  input,     // the file must exist; read only, never written
  unknown,   // "UNKNOWN": created if missing; an existing file is not emptied at the open
  // A new version of the file, written beside it, that takes its place whole
  // once complete: an existing file that is never written to keeps its
  // contents, as with "UNKNOWN"; a missing one is made empty.
  replace,
};

// How much of a line a channel holds, for a reader that looks at no more
// than the first columns of a line and wants a line of any length to cost
// it no more memory than a block: a line of at most `kept` bytes is handed
// out whole, as without a bound; of a longer one only its first `kept`
// columns are held and handed out (line_columns() gives its true length),
// and the rest of it is read and passed over. A line of more than `longest`
// bytes is not handed out at all: the read meets LineStatus::too_long after
// reading that much of it, so that an endless line (a device that never
// sends a line end) ends the reading. A pipe or a device is read the same
// way as a file.
struct LineBound {
  std::size_t kept = 0;        // 0: every line is held whole (and `longest` is not looked at)
  std::uint64_t longest = 0;   // 0: lines of any length
};

class FileChannel final : public LineInput {
 public:
  FileChannel() = default;
  FileChannel(const FileChannel&) = delete;
  FileChannel& operator=(const FileChannel&) = delete;
  ~FileChannel() override;

  // `name` is used as given (the caller trims it). `create_mode` holds the
  // permission bits of a new file before the process umask narrows them.
  int open(const std::string& name, OpenStatus status, unsigned create_mode, int tab_width);
  // Writes the held output and releases the file. Returns the errno of the
  // first failure; the channel is free afterwards in any case. The complete
  // new version of a file opened to be replaced is kept for take_version();
  // after a failure it is dropped.
  int close();
  // The new version that the last close completed (inactive when there is
  // none): it is not in place yet.
  NewVersion take_version() { return std::move(finished_); }
  // Whether the file being replaced had an access control list that its new
  // version could not be given.
  bool replaced_without_acl() const { return version_.lost_acl(); }
  bool is_open() const { return open_; }
  // Which file the channel reads or writes: for a file being replaced, the
  // file it replaces (or makes).
  FileIdentity identity() const;

  // Kept from open to open; no bound by default.
  void set_line_bound(LineBound bound) { bound_ = bound; }

  // Marks the start of a read operation, the line that backspace returns to.
  void begin_read();
  LineStatus next_line(std::string_view& line) override;
  int last_errno() const override { return read_errno_; }

  int rewind();
  int backspace();

  // Appends one line (without its line end when `line_end` is false).
  int write_line(std::string_view text, bool line_end);
  // Room for `size` bytes at the end of the held output, for lines to be
  // laid down in place instead of being copied there: `room` points to it
  // until the next operation on the channel. add_output() hands over the
  // bytes laid down at its start, which hold no carriage return (the one
  // character that write_line() would drop).
  int output_room(std::size_t size, char*& room);
  int add_output(std::size_t size);
  int flush();
  // Whether the failure that the last call returned was that of writing a
  // block (which a close may report for a block written behind).
  bool failed_in_write() const { return failed_in_write_; }

 private:
  SystemFile file_;      // a file read or written itself
  NewVersion version_;   // or the new version of a file being replaced
  NewVersion finished_;  // the version completed by the last close
  bool open_ = false;
  int tab_width_ = 8;
  bool regular_ = false;

  // Input: in_[begin_, end_) holds bytes not yet handed out; in_[0] lies at
  // file offset in_offset_.
  std::unique_ptr<char[]> in_;
  std::size_t in_capacity_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::int64_t in_offset_ = 0;
  std::size_t valid_from_ = 0;  // in_[0, valid_from_) holds nothing of the file
  bool at_eof_ = false;
  std::int64_t read_start_ = 0;       // where the last read operation started
  std::int64_t read_start_line_ = 0;  // the line number there
  bool last_read_eof_ = false;  // the last line request met the end of the file
  int read_errno_ = 0;
  std::string scratch_;
  // A line longer than the bound's `kept` bytes: its first columns as
  // handed out, and whether the read met a line longer than `longest`
  // (every later read meets it again, until the channel is moved).
  LineBound bound_;
  bool long_line_ = false;         // the line being read is such a line
  std::string long_text_;
  std::size_t long_columns_ = 0;   // its columns so far
  std::uint64_t long_bytes_ = 0;   // its bytes passed over so far
  bool too_long_ = false;

  // Output: out_[0, out_size_) is held, not yet written.
  std::unique_ptr<char[]> out_;
  std::size_t out_size_ = 0;
  std::size_t out_capacity_ = 0;
  bool writing_ = false;  // the last operation was a write
  std::int64_t write_at_ = 0;  // file offset where held output goes
  bool cut_ = false;           // the file has been cut after the written text
  // The full blocks of a new version, a file that nothing else reads or
  // writes until it takes its place, are written by a second thread while
  // the next blocks are filled. Several may wait in turn, so that output
  // made in bursts keeps the writing going between them. posted_ holds
  // the blocks handed over, oldest first, and spares_ those written since.
  // The first failure stops the blocks after it from being written;
  // behind_error_ holds it until it is reported.
  struct HeldBlock {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
  };
  std::deque<HeldBlock> posted_;
  std::vector<HeldBlock> spares_;
  std::atomic<int> behind_error_{0};
  std::atomic<bool> behind_failed_{false};
  // The writeback of a new version that is a regular file, started as its
  // blocks are written (by the second thread while it writes them).
  Writeback writeback_;
  bool failed_in_write_ = false;
  // A large file opened for reading alone is read ahead by a second thread,
  // several blocks at a time, so that the reading waits for none of them
  // while the thread is held up by other work: ahead_ holds the blocks asked
  // for, oldest first. Each receives its bytes behind `headroom` bytes kept
  // free for the unread end of the block before it, which is copied in
  // front of it when it becomes the block in memory. ahead_spares_ holds
  // blocks to be used again.
  struct AheadBlock {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
    std::size_t headroom = 0;
    std::size_t got = 0;
    int error = 0;
  };
  bool reads_ahead_ = false;
  std::deque<std::unique_ptr<AheadBlock>> ahead_;
  std::vector<std::unique_ptr<AheadBlock>> ahead_spares_;
  std::size_t headroom_ = 0;
  // The second thread, for the blocks written behind or read ahead.
  std::unique_ptr<SideWorker> behind_;

  SystemFile& file() { return version_.active() ? version_.file() : file_; }
  std::int64_t read_position() const { return in_offset_ + static_cast<std::int64_t>(begin_); }
  // Hands out the line `raw` (its last part, for a long line), which a line
  // end follows when `ended`: ok, or too_long past the bound's `longest`.
  LineStatus hand_out(std::string_view raw, bool unclean, bool ended, std::string_view& line);
  LineStatus meet_too_long();
  // Adds a part of a line longer than the bound's `kept` bytes to what is
  // held of it.
  void take_long_part(std::string_view raw, bool unclean);
  int seek_for_reading(std::int64_t offset);
  int fill();
  int fill_from_ahead();
  void start_ahead();
  void drop_ahead();
  void grow_input(std::size_t capacity);
  void start_writing();
  void reserve_output(std::size_t size);
  int write_behind();
  int wait_behind();
  // The failure of a block written behind, once: it is then no longer held.
  int take_behind_error();
  void reset_state();
};

}  // namespace textio
