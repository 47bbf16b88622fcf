// Work done apart in a child process on a POSIX system: fork, a pipe and
// waitpid.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <thread>

#include "textio/child_process.hpp"

// Set by a sanitizer's runtime, where the program has one: what it calls
// before it ends the process on a report (a fuzzer's, which saves the input
// as a crash of its own).
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace textio {

namespace {

// The child's streams on the null device: the work speaks through the pipe
// alone, and what a library prints on a damaged file reaches no console.
void quiet_streams() {
  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0) return;
  for (int fd = 0; fd <= 2; ++fd) (void)::dup2(null, fd);
  if (null > 2) ::close(null);
}

// A crash in the child ends it by the signal, as the parent tells it: the
// handlers of the parent (a sanitizer's, a fuzzer's, which would report the
// crash as the parent's own or write its input away) are not the child's.
void default_signals() {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  ::sigemptyset(&plain.sa_mask);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGPIPE, SIGTERM, SIGINT, SIGALRM, SIGXCPU})
    (void)::sigaction(s, &plain, nullptr);
  // A sanitizer's report on the library's code in the child ends the child
  // alone; it is the parent's to tell.
  if (&__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

int ChildOutput::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    (void)::kill(static_cast<pid_t>(pid_), SIGKILL);
    int status = 0;
    while (::waitpid(static_cast<pid_t>(pid_), &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (fd_ >= 0) ::close(fd_);
}

int ChildProcess::start(const std::function<void(ChildOutput&)>& work) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int err = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return err;
  }
  if (pid == 0) {
    ::close(fds[0]);
#ifdef __linux__
    // A child whose parent is gone (killed, or a fuzzer stopped) ends too.
    (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
#else
    (void)parent;
#endif
    default_signals();
    quiet_streams();
    ChildOutput out(fds[1]);
    try {
      work(out);
    } catch (...) {
      ::_exit(1);
    }
    // No destructors, no handlers at exit, no buffers flushed: they are the
    // parent's, copied.
    ::_exit(0);
  }
  ::close(fds[1]);
  pid_ = pid;
  fd_ = fds[0];
  return 0;
}

int ChildProcess::read(char* data, std::size_t size, std::size_t& got, Clock::time_point deadline) {
  got = 0;
  if (fd_ < 0) return EBADF;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd_, POLLIN, 0};
    const int ready = left <= 0 ? 0 : ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    const ssize_t n = ::read(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    got = static_cast<std::size_t>(n);
    return 0;
  }
}

ChildEnd ChildProcess::finish(Clock::time_point deadline) {
  ChildEnd end;
  if (pid_ <= 0) return end;
  const auto child = static_cast<pid_t>(pid_);
  int status = 0;
  pid_t waited = 0;
  // The child ends soon after its output: a short wait, looked at often.
  for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(50))) {
    waited = ::waitpid(child, &status, WNOHANG);
    if (waited < 0 && errno == EINTR) continue;
    if (waited != 0 || Clock::now() >= deadline) break;
    std::this_thread::sleep_for(pause);
  }
  if (waited == 0) {
    (void)::kill(child, SIGKILL);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    end.kind = ChildEnd::Kind::timed_out;
  } else if (waited == child && WIFEXITED(status)) {
    end.kind = ChildEnd::Kind::exited;
    end.code = WEXITSTATUS(status);
  } else if (waited == child && WIFSIGNALED(status)) {
    end.kind = ChildEnd::Kind::signalled;
    end.code = WTERMSIG(status);
  }
  pid_ = -1;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return end;
}

}  // namespace textio
