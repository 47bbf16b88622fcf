#include "textio/file_stream.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "textio/held_output.hpp"
#include "textio/side_worker.hpp"

namespace textio {

namespace {

// Output written in turn goes out in blocks of this size.
constexpr std::size_t block = std::size_t{1} << 18;
// Output written in the background goes out in blocks of this size, three
// of them in use at most: one filling, one being written, one waiting. A
// values export of 4 GB then takes about 4000 writes; with two blocks the
// writer would more often wait on the filling, and the other way round.
constexpr std::size_t background_block = std::size_t{1} << 20;

}  // namespace

// The second thread of a stream written in the background, with the
// stream's blocks: three in turn, one filling, one being written and one
// waiting to be. Blocks are written in the order they are handed on.
class FileStreamBuffer::Background {
 public:
  // `first` is the block the stream fills first; `writeback`, where there is
  // one, is the stream's, and `written_before` the bytes that the stream
  // wrote before this thread took over. Throws std::bad_alloc when the other
  // blocks cannot be had.
  Background(SystemFile& file, std::size_t block_size, char* first, Writeback* writeback, std::int64_t written_before)
      : file_(file), writeback_(writeback), written_before_(written_before) {
    blocks_[0] = first;
    for (std::size_t k = 0; k < spare_.size(); ++k) {
      spare_[k] = std::make_unique_for_overwrite<char[]>(block_size);
      blocks_[k + 1] = spare_[k].get();
    }
  }

  // Queues the `size` bytes of the block being filled to be written, and
  // returns the next block, waiting for its write if need be.
  char* hand_on(std::size_t size) {
    worker_.post([this, data = blocks_[filling_], size] {
      // After a failed write the rest is dropped, and the file ends after
      // what went before it.
      if (error_.load() != 0) return;
      if (const int err = file_.write(std::string_view(data, size)); err != 0) {
        error_.store(err);
      } else {
        const auto n = static_cast<std::int64_t>(size);
        const std::int64_t end = written_before_ + written_.fetch_add(n) + n;
        if (writeback_ != nullptr) writeback_->written_to(file_, end);
      }
    });
    filling_ = (filling_ + 1) % blocks_.size();
    // The block filled next was handed on two blocks ago.
    worker_.wait_until_pending(blocks_.size() - 1);
    return blocks_[filling_];
  }

  // Waits until every block handed on has been written.
  void wait_until_written() { worker_.wait(); }

  int error() const { return error_.load(); }
  std::int64_t written() const { return written_.load(); }

 private:
  SystemFile& file_;
  Writeback* writeback_;
  std::int64_t written_before_;
  std::array<std::unique_ptr<char[]>, 2> spare_;
  std::array<char*, 3> blocks_{};
  std::size_t filling_ = 0;  // the block of blocks_ being filled
  std::atomic<int> error_{0};
  std::atomic<std::int64_t> written_{0};
  SideWorker worker_;  // last: its end waits for the blocks handed on, before they go
};

FileStreamBuffer::FileStreamBuffer(SystemFile& file, Writing writing)
    : file_(file),
      writing_(writing),
      block_size_(writing == Writing::in_background ? background_block : block),
      block_(std::make_unique_for_overwrite<char[]>(block_size_)) {
  setp(block_.get(), block_.get() + block_size_);
}

FileStreamBuffer::~FileStreamBuffer() = default;

int FileStreamBuffer::error() const {
  if (error_ == 0 && background_) return background_->error();
  return error_;
}

std::int64_t FileStreamBuffer::written() const {
  return written_ + (background_ ? background_->written() : 0);
}

bool FileStreamBuffer::write_now(const char* data, std::size_t size) {
  if (error_ == 0 && size > 0) {
    error_ = file_.write(std::string_view(data, size));
    if (error_ == 0) written_ += static_cast<std::int64_t>(size);
    if (error_ == 0 && writeback_) writeback_->written_to(file_, written_);
  }
  return error_ == 0 || writing_ == Writing::in_background;
}

void FileStreamBuffer::next_block() {
  char* const filled = pbase();
  const auto size = static_cast<std::size_t>(pptr() - filled);
  if (writing_ == Writing::in_background && !background_ && !background_failed_) {
    // Without the memory of its blocks (or without a thread, see
    // SideWorker), the blocks are written in turn.
    try {
      background_ = std::make_unique<Background>(file_, block_size_, filled, writeback_ ? &*writeback_ : nullptr,
                                                 written_);
    } catch (const std::bad_alloc&) {
      background_failed_ = true;
    }
  }
  if (background_) {
    char* const next = background_->hand_on(size);
    setp(next, next + block_size_);
    return;
  }
  (void)write_now(filled, size);
  setp(filled, filled + block_size_);
}

FileStreamBuffer::int_type FileStreamBuffer::overflow(int_type c) {
  next_block();
  if (error_ != 0 && writing_ == Writing::in_turn) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize FileStreamBuffer::xsputn(const char* s, std::streamsize n) {
  auto count = static_cast<std::size_t>(n);
  // A piece of a block or more, written in turn, goes to the file as it is,
  // after what is held.
  if (writing_ == Writing::in_turn && count >= block_size_) {
    next_block();
    return write_now(s, count) ? n : 0;
  }
  while (count > 0) {
    if (pptr() == epptr()) {
      next_block();
      if (error_ != 0 && writing_ == Writing::in_turn) return n - static_cast<std::streamsize>(count);
    }
    const std::size_t k = std::min(count, static_cast<std::size_t>(epptr() - pptr()));
    std::memcpy(pptr(), s, k);
    pbump(static_cast<int>(k));
    s += k;
    count -= k;
  }
  return n;
}

int FileStreamBuffer::sync() {
  if (background_) {
    if (pptr() != pbase()) next_block();
    background_->wait_until_written();
    return 0;
  }
  const bool good = write_now(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(pbase(), epptr());
  return good ? 0 : -1;
}

int stream_error(const std::ostream& stream) {
  const std::streambuf* writer = stream.rdbuf();
  if (const auto* held = dynamic_cast<const HeldOutputBuffer*>(writer)) writer = held->target();
  const auto* buffer = dynamic_cast<const FileStreamBuffer*>(writer);
  return buffer != nullptr && buffer->error() != 0 ? buffer->error() : EIO;
}

int ReplacedFile::open(const std::string& path) {
  const int err = version_.begin(path, 0666);
  // The file is this run's output, also when nothing is written into it.
  if (err == 0) version_.mark_written();
  // A file on the disk goes out to it while it is written, so that putting
  // it in place, which waits until it is all there, waits only for the
  // last blocks.
  FileFacts facts;
  if (err == 0 && version_.file().facts(facts) == 0 && facts.kind == FileKind::regular)
    buffer_.start_writeback_of_blocks();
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
