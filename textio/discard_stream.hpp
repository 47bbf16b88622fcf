#pragma once
// An output stream that takes every character and keeps none: the console
// of a run told to be quiet, and of a read made only to learn its outcome.

#include <ostream>
#include <streambuf>

namespace textio {

// A stream buffer that takes every character and keeps none.
class DiscardBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// An output stream over its own DiscardBuffer.
class DiscardStream final : public std::ostream {
 public:
  DiscardStream() : std::ostream(&buffer_) {}

 private:
  DiscardBuffer buffer_;
};

}  // namespace textio
