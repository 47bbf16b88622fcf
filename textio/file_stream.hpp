#pragma once
// Output streams onto the files of the system: standard output, and files
// replaced whole. Output is held in large blocks; the first error is kept,
// so that a program can say why its output could not be written.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "textio/file_system.hpp"

namespace textio {

class FileStreamBuffer final : public std::streambuf {
 public:
  // With `hold_errors`, a failed write is only kept: the stream stays good
  // and drops what follows, and the owner asks error() at the end.
  explicit FileStreamBuffer(SystemFile& file, bool hold_errors = false);
  FileStreamBuffer(const FileStreamBuffer&) = delete;
  FileStreamBuffer& operator=(const FileStreamBuffer&) = delete;

  // The error number of the first failed write, 0 while none failed.
  int error() const { return error_; }
  // The bytes that reached the file.
  std::int64_t written() const { return written_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool write_held();

  SystemFile& file_;
  std::vector<char> held_;
  bool hold_errors_;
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
// (see NewVersion) that takes its place only when put in place. Errors are
// held, for the owner to report with the file's name.
class ReplacedFile {
 public:
  ReplacedFile() : buffer_(version_.file(), true), stream_(&buffer_) {}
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
