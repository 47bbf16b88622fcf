#pragma once
// What the fuzz targets share: a console that takes output and keeps none,
// and a file of the input's bytes that a channel can open by name.

#ifdef _WIN32
#include <direct.h>
#include <process.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/discard_stream.hpp"

#ifdef _WIN32
// mkdtemp, which the C runtime of Windows lacks: makes a new directory whose
// name is the pattern with its last six characters, "XXXXXX", replaced.
inline char* mkdtemp(char* pattern) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::size_t n = std::strlen(pattern);
  if (n < 6 || std::strcmp(pattern + n - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return nullptr;
  }
  std::mt19937 gen(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = n - 6; i < n; ++i) pattern[i] = letters[pick(gen)];
    if (::_mkdir(pattern) == 0) return pattern;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}
#endif

namespace fuzz_support {

// An output stream that accepts everything and keeps nothing.
using NullStream = textio::DiscardStream;

#ifndef _WIN32
// The bytes as a file in memory, named by a path that any open can take.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) : fd_(::memfd_create("fuzz-input", 0)) {
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};
#else
// The bytes as a file in the temporary directory (Windows has no file in
// memory that a path names), removed when the object goes.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) {
    static unsigned made = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("fuzz-input-" + std::to_string(::_getpid()) + "-" + std::to_string(++made));
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    ok_ = !out.fail();
  }
  ~MemoryFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  bool ok() const { return ok_; }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
  bool ok_ = false;
};
#endif

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz_support
