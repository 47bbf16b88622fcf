#include "textio/file_stream.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

// The second thread of a stream written in the background, with its spare
// blocks. Blocks are written in the order they are handed on.
class FileStreamBuffer::Background {
 public:
  // Starts the thread; std::system_error when none can be started.
  Background(SystemFile& file, std::size_t block_size) : file_(file) {
    for (std::unique_ptr<char[]>& b : spare_) {
      b = std::make_unique_for_overwrite<char[]>(block_size);
      free_.push_back(b.get());
    }
    thread_ = std::thread([this] { write_blocks(); });
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  // Writes what was handed on, then ends the thread.
  ~Background() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // Queues the `size` bytes at `data` (a block of this stream) to be written,
  // and returns a block free for filling, waiting for one if need be.
  char* hand_on(char* data, std::size_t size) {
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.emplace_back(data, size);
    changed_.notify_all();
    changed_.wait(lock, [this] { return !free_.empty(); });
    char* next = free_.back();
    free_.pop_back();
    return next;
  }

  // Waits until every block handed on has been written.
  void wait_until_written() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
  }

  int error() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }
  std::int64_t written() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return written_;
  }

 private:
  void write_blocks() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return done_ || !queue_.empty(); });
      if (queue_.empty()) return;
      const auto [data, size] = queue_.front();
      queue_.pop_front();
      writing_ = true;
      // After a failed write the rest is dropped, and the file ends after
      // what went before it.
      const bool write = error_ == 0;
      lock.unlock();
      const int err = write ? file_.write(std::string_view(data, size)) : 0;
      lock.lock();
      if (err != 0) {
        error_ = err;
      } else if (write) {
        written_ += static_cast<std::int64_t>(size);
      }
      writing_ = false;
      free_.push_back(data);
      changed_.notify_all();
    }
  }

  SystemFile& file_;
  std::array<std::unique_ptr<char[]>, 2> spare_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<char*, std::size_t>> queue_;
  std::vector<char*> free_;
  bool writing_ = false;
  bool done_ = false;
  int error_ = 0;
  std::int64_t written_ = 0;
  std::thread thread_;  // started last, when the rest is ready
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
  }
  return error_ == 0 || writing_ == Writing::in_background;
}

void FileStreamBuffer::next_block() {
  char* const filled = pbase();
  const auto size = static_cast<std::size_t>(pptr() - filled);
  if (writing_ == Writing::in_background && !background_ && !background_failed_) {
    // Without a thread, or without the memory of its blocks, the blocks
    // are written in turn.
    try {
      background_ = std::make_unique<Background>(file_, block_size_);
    } catch (const std::system_error&) {
      background_failed_ = true;
    } catch (const std::bad_alloc&) {
      background_failed_ = true;
    }
  }
  if (background_) {
    char* const next = background_->hand_on(filled, size);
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
