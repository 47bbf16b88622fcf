#pragma once
// Console output held back until the run knows where it may go: the text of
// a dialogue whose standard output is redirected into a file is held until
// the run's input files are known not to be that file, then written out, or
// dropped when one of them is.

#include <ostream>
#include <streambuf>
#include <string>

namespace textio {

class HeldOutputBuffer final : public std::streambuf {
 public:
  // Holds what is written while `holding`; else passes it straight on.
  HeldOutputBuffer(std::streambuf* target, bool holding) : target_(target), holding_(holding) {}

  // Writes out what was held and passes on what follows. False when the
  // target did not take all of it.
  bool release() {
    if (!holding_) return true;
    holding_ = false;
    const auto size = static_cast<std::streamsize>(held_.size());
    const bool whole = target_->sputn(held_.data(), size) == size && target_->pubsync() == 0;
    held_ = std::string();
    return whole;
  }
  // Drops what was held, and everything written after it.
  void drop() {
    held_ = std::string();
    holding_ = true;
    dropping_ = true;
  }
  std::streambuf* target() const { return target_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (!holding_) return target_->sputn(s, n);
    if (!dropping_) held_.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int sync() override { return holding_ ? 0 : target_->pubsync(); }

 private:
  std::streambuf* target_;
  std::string held_;
  bool holding_;
  bool dropping_ = false;
};

// An output stream over a HeldOutputBuffer.
class HeldOutput final : public std::ostream {
 public:
  HeldOutput(std::ostream& target, bool holding) : std::ostream(&buffer_), buffer_(target.rdbuf(), holding) {}
  HeldOutputBuffer& buffer() { return buffer_; }

 private:
  HeldOutputBuffer buffer_;
};

}  // namespace textio
