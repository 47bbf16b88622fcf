#pragma once
// A piece of work done apart, in a child process, for code that cannot be
// trusted with the program's own life: a library that may crash or loop on
// a damaged file. The child is a copy of this process (fork) in which only
// the calling thread goes on; it runs the work, which writes its result into
// a pipe, and ends. The parent reads the result before a deadline and learns
// how the child ended: exited, killed by a signal, or killed for its time.
//
// Systems without fork (Windows) start no child: start() returns ENOSYS.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>

namespace textio {

// The writing end of the pipe, as the work in the child sees it.
class ChildOutput {
 public:
  explicit ChildOutput(int fd) : fd_(fd) {}
  // Writes all of `bytes`; returns 0 or the system's errno.
  int write(std::string_view bytes);

 private:
  int fd_;
};

// How a child ended.
struct ChildEnd {
  enum class Kind { exited, signalled, timed_out, unknown };
  Kind kind = Kind::unknown;
  int code = 0;  // the exit status, or the signal's number
};

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child still running is killed and waited for.
  ~ChildProcess();

  // Starts the child, which runs `work` and ends with exit status 0 (the
  // work's result travels through the pipe, not the status). Its standard
  // streams are the null device, and a crash in it ends it by the signal's
  // default action (whatever handlers the parent set). Returns 0 or errno.
  int start(const std::function<void(ChildOutput&)>& work);

  // Reads at most `size` bytes of what the child wrote into `data`,
  // waiting for them until `deadline`. `got` is 0 at the end of the
  // child's output. Returns 0, ETIMEDOUT when the deadline passed first, or
  // the system's errno.
  int read(char* data, std::size_t size, std::size_t& got, Clock::time_point deadline);

  // Waits for the child's end until `deadline`, then kills it.
  ChildEnd finish(Clock::time_point deadline);

 private:
  long pid_ = -1;
  int fd_ = -1;
};

}  // namespace textio
