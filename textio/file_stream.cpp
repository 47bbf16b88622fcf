#include "textio/file_stream.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace textio {

namespace {

// Output goes out in blocks of this size.
constexpr std::size_t block = std::size_t{1} << 18;

}  // namespace

FileStreamBuffer::FileStreamBuffer(SystemFile& file, bool hold_errors) : file_(file), hold_errors_(hold_errors) {
  held_.reserve(block);
}

bool FileStreamBuffer::write_held() {
  if (error_ == 0 && !held_.empty()) {
    error_ = file_.write(std::string_view(held_.data(), held_.size()));
    if (error_ == 0) written_ += static_cast<std::int64_t>(held_.size());
  }
  held_.clear();
  return error_ == 0 || hold_errors_;
}

FileStreamBuffer::int_type FileStreamBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return write_held() ? traits_type::not_eof(c) : c;
  held_.push_back(traits_type::to_char_type(c));
  if (held_.size() >= block && !write_held()) return traits_type::eof();
  return c;
}

std::streamsize FileStreamBuffer::xsputn(const char* s, std::streamsize n) {
  const auto count = static_cast<std::size_t>(n);
  if (held_.size() + count > block && !write_held()) return 0;
  if (count >= block) {
    if (error_ == 0) {
      error_ = file_.write(std::string_view(s, count));
      if (error_ == 0) written_ += n;
    }
    return error_ == 0 || hold_errors_ ? n : 0;
  }
  held_.insert(held_.end(), s, s + count);
  return n;
}

int FileStreamBuffer::sync() { return write_held() ? 0 : -1; }

int stream_error(const std::ostream& stream) {
  const auto* buffer = dynamic_cast<const FileStreamBuffer*>(stream.rdbuf());
  return buffer != nullptr && buffer->error() != 0 ? buffer->error() : EIO;
}

int ReplacedFile::open(const std::string& path) {
  const int err = version_.begin(path, 0666);
  // The file is this run's output, also when nothing is written into it.
  if (err == 0) version_.mark_written();
  return err;
}

int ReplacedFile::finish() {
  stream_.flush();
  int err = buffer_.error();
  // A file written in place ends after what was written.
  FileFacts facts;
  if (err == 0 && version_.in_place() && version_.file().facts(facts) == 0 && facts.kind == FileKind::regular &&
      facts.size > buffer_.written())
    err = version_.file().cut(buffer_.written());
  return err;
}

}  // namespace textio
