#include "textio/file_channel.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textio/line_clean.hpp"

namespace textio {

namespace {

// Input blocks start small, so that a short file costs little, and double
// with every block read up to this size; a longer line widens them further.
constexpr std::size_t first_input_block = std::size_t{1} << 12;
constexpr std::size_t input_block = std::size_t{1} << 16;
// Output goes out in blocks of this size: a chronology file of hundreds of
// megabytes then takes a few thousand system calls.
constexpr std::size_t output_block = std::size_t{1} << 18;

int open_file(const char* name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(name, flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool read_only_will_do(int err) {
  return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY;
}

}  // namespace

FileChannel::~FileChannel() {
  if (fd_ >= 0) {
    (void)empty_if_pending();
    ::close(fd_);
  }
}

int FileChannel::empty_if_pending() {
  if (!empty_pending_) return 0;
  empty_pending_ = false;
  return ::ftruncate(fd_, 0) == 0 ? 0 : errno;
}

void FileChannel::reset_state() {
  begin_ = end_ = 0;
  in_offset_ = 0;
  at_eof_ = false;
  read_start_ = 0;
  read_start_line_ = 0;
  line_number_ = 0;
  last_read_eof_ = false;
  read_errno_ = 0;
  out_.clear();
  writing_ = false;
  write_at_ = 0;
  cut_ = false;
  empty_pending_ = false;
}

int FileChannel::open(const std::string& name, OpenStatus status, mode_t create_mode,
                      int tab_width) {
  if (fd_ >= 0) close();
  // A name that is empty, or that holds a NUL byte, names no file.
  if (name.empty() || name.find('\0') != std::string::npos) return ENOENT;
  int fd = -1;
  switch (status) {
    case OpenStatus::old_file: {
      // A regular file opens for reading and writing where its permissions
      // allow. Anything else (a named pipe, a device) opens for reading only:
      // holding a pipe's writing end as well, the channel would never see
      // the pipe's end.
      struct stat st {};
      if (::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        fd = open_file(name.c_str(), O_RDWR, 0);
        if (fd < 0 && read_only_will_do(errno)) fd = open_file(name.c_str(), O_RDONLY, 0);
      } else {
        fd = open_file(name.c_str(), O_RDONLY, 0);
      }
      break;
    }
    case OpenStatus::unknown:
      fd = open_file(name.c_str(), O_RDWR | O_CREAT, create_mode);
      if (fd < 0 && read_only_will_do(errno)) fd = open_file(name.c_str(), O_WRONLY | O_CREAT, create_mode);
      break;
    case OpenStatus::replace:
      // The old contents are not cut off here but after the first block
      // written (see flush): a file cut to nothing and then written is
      // pushed to the disk in whole at its close by some file systems
      // (ext4), which costs a large output file a long wait.
      fd = open_file(name.c_str(), O_WRONLY | O_CREAT, create_mode);
      break;
  }
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  fd_ = fd;
  regular_ = S_ISREG(st.st_mode);
  tab_width_ = tab_width;
  reset_state();
  empty_pending_ = status == OpenStatus::replace && regular_ && st.st_size > 0;
  return 0;
}

int FileChannel::close() {
  if (fd_ < 0) return 0;
  int err = writing_ ? flush() : 0;
  if (int e = empty_if_pending(); err == 0) err = e;
  if (::close(fd_) != 0 && err == 0 && errno != EINTR) err = errno;
  fd_ = -1;
  reset_state();
  in_.reset();
  in_capacity_ = 0;
  return err;
}

void FileChannel::begin_read() {
  if (!writing_) {
    read_start_ = read_position();
    read_start_line_ = line_number_;
  }
}

int FileChannel::fill() {
  if (begin_ > 0) {
    std::memmove(in_.get(), in_.get() + begin_, end_ - begin_);
    in_offset_ += static_cast<off_t>(begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (in_capacity_ < first_input_block) {
    grow_input(first_input_block);
  } else if (in_capacity_ < input_block || end_ == in_capacity_) {
    grow_input(in_capacity_ * 2);
  }
  for (;;) {
    const ssize_t n = ::read(fd_, in_.get() + end_, in_capacity_ - end_);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      return 0;
    }
    if (n == 0) {
      at_eof_ = true;
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

void FileChannel::grow_input(std::size_t capacity) {
  auto wider = std::make_unique_for_overwrite<char[]>(capacity);
  if (end_ > 0) std::memcpy(wider.get(), in_.get(), end_);
  in_ = std::move(wider);
  in_capacity_ = capacity;
}

LineStatus FileChannel::next_line(std::string_view& line) {
  line = {};
  if (fd_ < 0) {
    read_errno_ = EBADF;
    return LineStatus::fail;
  }
  if (int err = empty_if_pending(); err != 0) {
    read_errno_ = err;
    return LineStatus::fail;
  }
  if (writing_) {
    // Reading after writing: the file ends after the written lines.
    if (int err = flush(); err != 0) {
      read_errno_ = err;
      return LineStatus::fail;
    }
    writing_ = false;
    if (int err = seek_for_reading(write_at_); err != 0) {
      read_errno_ = err;
      return LineStatus::fail;
    }
    read_start_ = write_at_;  // the read that follows the writing starts here
  }
  std::size_t scanned = begin_;
  for (;;) {
    const void* nl = scanned < end_ ? std::memchr(in_.get() + scanned, '\n', end_ - scanned) : nullptr;
    if (nl != nullptr) {
      const std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(nl) - in_.get());
      const std::string_view raw(in_.get() + begin_, stop - begin_);
      begin_ = stop + 1;
      last_read_eof_ = false;
      line = clean_line(raw, tab_width_, scratch_);
      count_line(line, true);
      return LineStatus::ok;
    }
    if (at_eof_) {
      if (begin_ < end_) {  // a last line without its line end
        const std::string_view raw(in_.get() + begin_, end_ - begin_);
        begin_ = end_;
        last_read_eof_ = false;
        line = clean_line(raw, tab_width_, scratch_);
        count_line(line, false);
        return LineStatus::ok;
      }
      last_read_eof_ = true;
      return LineStatus::end;
    }
    scanned = end_ - begin_;  // fill() moves the unread bytes to the front
    if (int err = fill(); err != 0) {
      read_errno_ = err;
      return LineStatus::fail;
    }
  }
}

int FileChannel::seek_for_reading(off_t offset) {
  // A position inside the block already in memory needs no system call.
  // Without a block (dropped when writing began) the descriptor's offset is
  // not known to match, so the file is always positioned then.
  if (end_ > 0 && offset >= in_offset_ && offset <= in_offset_ + static_cast<off_t>(end_)) {
    begin_ = static_cast<std::size_t>(offset - in_offset_);
    if (offset < in_offset_ + static_cast<off_t>(end_)) at_eof_ = false;
    last_read_eof_ = false;
    return 0;
  }
  if (::lseek(fd_, offset, SEEK_SET) < 0) return errno;
  in_offset_ = offset;
  begin_ = end_ = 0;
  at_eof_ = false;
  last_read_eof_ = false;
  return 0;
}

int FileChannel::rewind() {
  if (fd_ < 0) return 0;
  if (int err = empty_if_pending(); err != 0) return err;
  if (writing_) {
    if (int err = flush(); err != 0) return err;
    writing_ = false;
  }
  // Bytes in memory past a seen end of file may be stale if the file grew,
  // so a rewind always reads the file again from its start.
  if (::lseek(fd_, 0, SEEK_SET) < 0) return errno;
  in_offset_ = 0;
  begin_ = end_ = 0;
  at_eof_ = false;
  last_read_eof_ = false;
  read_start_ = 0;
  read_start_line_ = 0;
  line_number_ = 0;
  return 0;
}

int FileChannel::backspace() {
  if (fd_ < 0) return 0;
  if (int err = empty_if_pending(); err != 0) return err;
  if (writing_) {
    if (int err = flush(); err != 0) return err;
    writing_ = false;
    return seek_for_reading(write_at_);
  }
  if (last_read_eof_) {
    // After the end of the file was met: the end-of-file state is cleared and
    // the position stays at the end.
    last_read_eof_ = false;
    return 0;
  }
  line_number_ = read_start_line_;
  return seek_for_reading(read_start_);
}

int FileChannel::write_line(std::string_view text, bool line_end) {
  if (fd_ < 0) return EBADF;
  if (!writing_) {
    // Output goes where reading stood; what follows it is cut off at the
    // first block written, also when the file was written before a rewind
    // or backspace.
    write_at_ = read_position();
    begin_ = end_ = 0;
    in_offset_ = write_at_;
    at_eof_ = false;
    writing_ = true;
    cut_ = false;
  }
  if (text.find('\r') == std::string_view::npos) {
    out_.append(text);
  } else {
    for (char c : text)
      if (c != '\r') out_.push_back(c);
  }
  if (line_end) out_.push_back('\n');
  return out_.size() >= output_block ? flush() : 0;
}

int FileChannel::flush() {
  if (fd_ < 0) return 0;
  if (out_.empty()) return 0;
  // Only a file that reaches past the written text is cut: cutting an empty
  // file changes nothing. A file written from its start is cut after the
  // block is written, never to nothing first: some file systems (ext4) write
  // a file that was cut to nothing and written again out in whole at its
  // close, in case it was being replaced.
  bool cut_after = false;
  if (regular_ && !cut_) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return errno;
    if (st.st_size > write_at_) {
      if (write_at_ == 0) {
        cut_after = true;
      } else if (::ftruncate(fd_, write_at_) != 0) {
        return errno;
      }
    }
    cut_ = true;
    empty_pending_ = false;
  }
  int err = 0;
  std::size_t done = 0;
  while (done < out_.size()) {
    const ssize_t n = regular_ ? ::pwrite(fd_, out_.data() + done, out_.size() - done, write_at_)
                               : ::write(fd_, out_.data() + done, out_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
    write_at_ += n;
  }
  // Whatever was written, nothing of the old contents stays behind it.
  if (cut_after && ::ftruncate(fd_, write_at_) != 0 && err == 0) err = errno;
  out_.erase(0, done);
  return err;
}

}  // namespace textio
