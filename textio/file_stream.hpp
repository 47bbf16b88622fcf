#pragma once
// Output streams onto the files of the system: standard output, and files
// replaced whole. Output is held in large blocks; the first error is kept,
// so that a program can say why its output could not be written.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "textio/file_system.hpp"

namespace textio {

class FileStreamBuffer final : public std::streambuf {
 public:
  enum class Writing {
    // Each full block is written before the stream goes on; a failed write
    // fails the stream.
    in_turn,
    // Each full block is handed to a second thread, which writes it while
    // the next one fills: for a file of gigabytes, the system's copying of
    // the text into the file (most of the time of such a run) then overlaps
    // the making of the text. A failed write is only kept: the stream stays
    // good, what follows is dropped, and the owner asks error() after
    // flushing. Where no thread can be started (or the memory of its blocks
    // runs out), the blocks are written in turn, their errors kept alike.
    in_background,
  };

  explicit FileStreamBuffer(SystemFile& file, Writing writing = Writing::in_turn);
  FileStreamBuffer(const FileStreamBuffer&) = delete;
  FileStreamBuffer& operator=(const FileStreamBuffer&) = delete;
  // Waits for the blocks handed on to be written.
  ~FileStreamBuffer() override;

  // The error number of the first failed write, 0 while none failed; after a
  // flush, of every write.
  int error() const;
  // The bytes that reached the file; after a flush, all of them.
  std::int64_t written() const;
  // Has the writing of the blocks out to the disk started as they are
  // written (see Writeback), for a file that is to be flushed to the disk
  // at its end. Set before the first block.
  void start_writeback_of_blocks() { writeback_.emplace(); }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  class Background;

  // Hands the filled part of the block on (written now, or queued for the
  // second thread) and starts the next block.
  void next_block();
  // Writes bytes now; false when the stream is to fail.
  bool write_now(const char* data, std::size_t size);

  SystemFile& file_;
  Writing writing_;
  std::size_t block_size_;
  std::unique_ptr<char[]> block_;            // the block (the first of three, in the background)
  std::unique_ptr<Background> background_;  // made when the first block is full
  bool background_failed_ = false;          // the blocks of the background could not be had
  std::optional<Writeback> writeback_;
  int error_ = 0;
  std::int64_t written_ = 0;
};

// The error number of a failed stream: that of its FileStreamBuffer, or EIO
// for a stream of another kind.
int stream_error(const std::ostream& stream);

// Standard output as a stream of its own buffer.
class StandardOutput {
 public:
  StandardOutput() : file_(SystemFile::standard_output()), buffer_(file_), stream_(&buffer_) {}
  std::ostream& stream() { return stream_; }

 private:
  SystemFile file_;
  FileStreamBuffer buffer_;
  std::ostream stream_;
};

// A file replaced whole, written as a stream: a new version beside it
// (see NewVersion) that takes its place only when put in place. Its blocks
// are written in the background, and errors are held, for the owner to
// report with the file's name.
class ReplacedFile {
 public:
  ReplacedFile() : buffer_(version_.file(), FileStreamBuffer::Writing::in_background), stream_(&buffer_) {}
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  // Opens the new version, with the permission bits rw-rw-rw- narrowed by
  // the process umask for a new file. Returns 0 or the system's error number.
  int open(const std::string& path);
  std::ostream& stream() { return stream_; }
  // Writes what is held; returns the first error of the whole writing.
  int finish();
  NewVersion& version() { return version_; }

 private:
  NewVersion version_;
  FileStreamBuffer buffer_;
  std::ostream stream_;
};

}  // namespace textio
