#pragma once
// A run in a child process, for the tests that need a process of its own: a
// program with its exit status and its streams, a shell command, or a piece
// of the test under a limit (memory, time) that must not bind the test.
//
// The child's standard input is a file of the given text, opened before the
// fork, so that the test sees whether the child read from it; its standard
// output and error go to files that are read back when it has ended. With
// the fixed settings the child's files and lines do not depend on the
// caller's: umask 022, no UMASK or TABSIZE, TZ=UTC0, LC_ALL=C.
//
// On Windows a child is a program only (without fork a piece of the test
// cannot run in a process of its own), started with its streams on
// inherited handles of the same files; the fixed settings are the
// environment's (there is no umask). A child that outruns its time is ended
// and told as ended by SIGTERM, one that ends by an exception (an exit code
// of 0xC0000000 or more) as ended by SIGSEGV. There is no user "nobody" and
// no limit of the address space: the tests that need them are skipped there.

#ifdef _WIN32
#include <windows.h>

#include <csignal>
#include <cwchar>
#include <memory>
#else
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/platform.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/slowdown.hpp"

namespace test_support {

#ifndef _WIN32
// The user and group "nobody", whom a child can become when the tests run as
// the superuser (permission bits do not bind the superuser).
inline constexpr uid_t nobody_uid = 65534;
inline constexpr gid_t nobody_gid = 65534;

inline bool as_superuser() { return ::geteuid() == 0; }
#else
inline bool as_superuser() { return false; }
#endif

struct ChildRun {
  std::filesystem::path program;  // the program started; none with a body
  bool of_this_build = true;      // a program the build made, not one of the system's
  std::vector<std::string> argv;  // its arguments, argv[0] first
  std::string input;              // the child's standard input
  // Its standard output: by default a file read back into ChildExit::out;
  // else the file `out_path` (such as /dev/full), or none at all.
  std::filesystem::path out_path;
  bool out_closed = false;
  std::filesystem::path dir;      // its working directory; empty: the test's
  bool fixed_settings = true;     // umask and environment as above
  // Killed by SIGALRM after that long in a native build (longer in a slower
  // one: scaled_seconds); 0: no limit. A net against a hang, far above what
  // a case takes.
  unsigned seconds = 120;
  std::uint64_t memory_bytes = 0; // limit of its address space; 0: none
  bool as_nobody = false;         // under the superuser, runs as "nobody"
  bool streams_closed = false;    // started without standard input, output and error
};

struct ChildExit {
  int status = -1;  // the exit status, or -1 when the child did not exit
  int signal = 0;   // the signal that ended it, or 0
  std::string out;
  std::string err;
  bool read_input = false;  // the child moved the offset of its standard input
  // The most memory the child (with the children it waited for) held at
  // once, in kilobytes; -1 where the system does not tell (Windows).
  long peak_kb = -1;
};

#ifndef _WIN32
// Starts the program open at `fd_program` in place of this process, with
// `args` (argv[0] first). A program of this build under an emulator is
// started by the emulator, which opens it by the descriptor's name in
// /proc/self/fd. Returns only when the program could not be started.
inline void exec_program(int fd_program, const std::vector<std::string>& args, bool of_this_build = true) {
  std::vector<std::string> words;
  for (std::size_t at = 0; of_this_build && at < emulator.size();) {
    const std::size_t end = std::min(emulator.find(' ', at), emulator.size());
    if (end > at) words.emplace_back(emulator.substr(at, end - at));
    at = end + 1;
  }
  if (!words.empty()) {
    if (::fcntl(fd_program, F_SETFD, 0) != 0) return;
    words.push_back("/proc/self/fd/" + std::to_string(fd_program));
    if (!args.empty()) words.insert(words.end(), args.begin() + 1, args.end());
  }
  std::vector<char*> argv;
  for (const std::string& a : words.empty() ? args : words) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (words.empty()) {
    ::fexecve(fd_program, argv.data(), environ);
  } else {
    ::execvp(argv[0], argv.data());
  }
}

// Runs `run.program`, or, with a `body`, the body in the child (its result
// the exit status, what it writes to std::cout and std::cerr its streams).
inline ChildExit run_child(const ChildRun& run, const std::function<int()>& body = {}) {
  const ScratchDir streams("child-run");
  const std::filesystem::path in = streams / "stdin", out = streams / "stdout", err = streams / "stderr";
  write_file(in, run.input);
  const int fd_in = ::open(in.c_str(), O_RDONLY);
  EXPECT_GE(fd_in, 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Everything that needs the caller's rights is opened before the child
    // gives them up: its streams and the program itself.
    const int fd_out = run.out_closed        ? ::open("/dev/null", O_WRONLY)
                       : run.out_path.empty() ? ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                              : ::open(run.out_path.c_str(), O_WRONLY);
    const int fd_err = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int fd_program = body ? -1 : ::open(run.program.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_in < 0 || fd_out < 0 || fd_err < 0 || (!body && fd_program < 0) || ::dup2(fd_in, 0) < 0 ||
        ::dup2(fd_out, 1) < 0 || ::dup2(fd_err, 2) < 0)
      ::_exit(126);
    if (run.out_closed) ::close(1);
    if (run.streams_closed) {
      for (int fd = 0; fd <= 2; ++fd) ::close(fd);
    }
    if (run.as_nobody && as_superuser() &&
        (::setgroups(0, nullptr) != 0 || ::setgid(nobody_gid) != 0 || ::setuid(nobody_uid) != 0))
      ::_exit(125);
    if (!run.dir.empty() && ::chdir(run.dir.c_str()) != 0) ::_exit(124);
    if (run.fixed_settings) {
      ::umask(022);
      ::unsetenv("UMASK");
      ::unsetenv("TABSIZE");
      ::setenv("TZ", "UTC0", 1);
      ::setenv("LC_ALL", "C", 1);
    }
    if (run.seconds > 0) ::alarm(scaled_seconds(run.seconds));
    if (run.memory_bytes > 0) {
      const struct rlimit limit {static_cast<rlim_t>(run.memory_bytes), static_cast<rlim_t>(run.memory_bytes)};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(123);
    }
    if (body) {
      const int status = body();
      std::cout.flush();
      std::cerr.flush();
      ::_exit(status);
    }
    exec_program(fd_program, run.argv, run.of_this_build);
    ::_exit(127);
  }
  EXPECT_GT(pid, 0);
  int wait_status = 0;
  struct rusage usage {};
  EXPECT_EQ(pid, ::wait4(pid, &wait_status, 0, &usage));
  ChildExit e;
  e.peak_kb = usage.ru_maxrss;
  e.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  e.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
  e.read_input = ::lseek(fd_in, 0, SEEK_CUR) != 0;
  ::close(fd_in);
  if (run.out_path.empty() && !run.out_closed) e.out = read_file(out);
  e.err = read_file(err);
  return e;
}

#else  // _WIN32

namespace child_detail {

// An argument as the C runtime's reader of the command line takes it back.
inline std::wstring quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring q = L"\"";
  for (auto it = arg.begin();; ++it) {
    std::size_t backslashes = 0;
    for (; it != arg.end() && *it == L'\\'; ++it) ++backslashes;
    if (it == arg.end()) {
      q.append(2 * backslashes, L'\\');  // before the closing quote
      break;
    }
    q.append(*it == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    q += *it;
  }
  return q + L"\"";
}

// This process's environment without UMASK and TABSIZE, with TZ=UTC0 and
// LC_ALL=C: an environment block, each entry ended by a NUL, the block by
// another.
inline std::wstring fixed_environment() {
  std::wstring block;
  wchar_t* const strings = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::wstring_view e(entry);
    const std::wstring_view name = e.substr(0, e.find(L'=', 1));  // names such as "=C:" begin with '='
    bool fixed = false;
    for (const wchar_t* f : {L"UMASK", L"TABSIZE", L"TZ", L"LC_ALL"})
      fixed = fixed || ::CompareStringOrdinal(name.data(), static_cast<int>(name.size()), f, -1, TRUE) == CSTR_EQUAL;
    if (!fixed) block.append(e).push_back(L'\0');
  }
  ::FreeEnvironmentStringsW(strings);
  for (const wchar_t* f : {L"TZ=UTC0", L"LC_ALL=C"}) block.append(f).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// A handle of a file that a child inherits as one of its streams.
inline HANDLE inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace child_detail

// A child that was started and is not yet waited for.
class StartedChild {
 public:
  StartedChild() = default;
  StartedChild(StartedChild&& other) noexcept { *this = std::move(other); }
  StartedChild& operator=(StartedChild&& other) noexcept {
    std::swap(streams_, other.streams_);
    std::swap(process_, other.process_);
    std::swap(in_, other.in_);
    std::swap(read_out_, other.read_out_);
    std::swap(seconds_, other.seconds_);
    std::swap(killed_, other.killed_);
    return *this;
  }
  ~StartedChild() {
    if (process_ != nullptr) {
      ::TerminateProcess(process_, 1);
      ::WaitForSingleObject(process_, INFINITE);
      ::CloseHandle(process_);
    }
    if (in_ != INVALID_HANDLE_VALUE) ::CloseHandle(in_);
  }

  // Ends the child at once, as SIGKILL does.
  void kill() {
    if (process_ != nullptr && ::TerminateProcess(process_, 1)) killed_ = true;
  }

  // Waits for the child's end (or ends it when its time is up).
  ChildExit finish() {
    ChildExit e;
    if (process_ == nullptr) return e;
    if (::WaitForSingleObject(process_, seconds_ > 0 ? 1000 * seconds_ : INFINITE) == WAIT_TIMEOUT) {
      ::TerminateProcess(process_, 1);
      ::WaitForSingleObject(process_, INFINITE);
      killed_ = true;
    }
    DWORD code = 0;
    EXPECT_TRUE(::GetExitCodeProcess(process_, &code));
    ::CloseHandle(process_);
    process_ = nullptr;
    if (killed_) {
      e.signal = SIGTERM;
    } else if (code >= 0xC0000000u) {
      e.signal = SIGSEGV;
    } else {
      e.status = static_cast<int>(code);
    }
    LARGE_INTEGER at{};
    e.read_input = ::SetFilePointerEx(in_, LARGE_INTEGER{}, &at, FILE_CURRENT) && at.QuadPart != 0;
    ::CloseHandle(in_);
    in_ = INVALID_HANDLE_VALUE;
    if (read_out_) e.out = read_file(streams_->path() / "stdout");
    e.err = read_file(streams_->path() / "stderr");
    return e;
  }

 private:
  friend StartedChild start_child(const ChildRun& run);

  std::unique_ptr<ScratchDir> streams_;
  HANDLE process_ = nullptr;
  HANDLE in_ = INVALID_HANDLE_VALUE;
  bool read_out_ = false;
  unsigned seconds_ = 0;
  bool killed_ = false;
};

// Starts `run.program`; its memory limit and user are not for Windows.
inline StartedChild start_child(const ChildRun& run) {
  using child_detail::inheritable;
  EXPECT_EQ(run.memory_bytes, 0u) << "no limit of the address space on Windows";
  StartedChild child;
  child.streams_ = std::make_unique<ScratchDir>("child-run");
  const std::filesystem::path streams = child.streams_->path();
  write_file(streams / "stdin", run.input);
  child.in_ = inheritable(streams / "stdin", GENERIC_READ, OPEN_EXISTING);
  const HANDLE out = run.out_closed || run.streams_closed ? INVALID_HANDLE_VALUE
                     : run.out_path.empty() ? inheritable(streams / "stdout", GENERIC_WRITE, CREATE_ALWAYS)
                                            : inheritable(run.out_path, GENERIC_WRITE, OPEN_EXISTING);
  const HANDLE err = run.streams_closed ? INVALID_HANDLE_VALUE
                                        : inheritable(streams / "stderr", GENERIC_WRITE, CREATE_ALWAYS);
  if (run.streams_closed) write_file(streams / "stderr", "");
  child.read_out_ = run.out_path.empty() && !run.out_closed && !run.streams_closed;
  child.seconds_ = scaled_seconds(run.seconds);
  EXPECT_NE(child.in_, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(out != INVALID_HANDLE_VALUE || run.out_closed || run.streams_closed) << run.out_path;
  EXPECT_TRUE(err != INVALID_HANDLE_VALUE || run.streams_closed);

  const std::filesystem::path program = std::filesystem::absolute(run.program);
  std::wstring command;
  for (const std::string& a : run.argv) {
    if (!command.empty()) command += L' ';
    command += child_detail::quoted(std::filesystem::path(a).wstring());
  }
  std::wstring environment = run.fixed_settings ? child_detail::fixed_environment() : std::wstring();
  const std::filesystem::path dir = run.dir.empty() ? std::filesystem::path() : std::filesystem::absolute(run.dir);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = run.streams_closed ? nullptr : child.in_;
  startup.hStdOutput = out == INVALID_HANDLE_VALUE ? nullptr : out;
  startup.hStdError = err == INVALID_HANDLE_VALUE ? nullptr : err;
  PROCESS_INFORMATION started{};
  const BOOL ok = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                   CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                                   run.fixed_settings ? environment.data() : nullptr,
                                   dir.empty() ? nullptr : dir.c_str(), &startup, &started);
  EXPECT_TRUE(ok) << "cannot start " << program << ": error " << ::GetLastError();
  if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
  if (err != INVALID_HANDLE_VALUE) ::CloseHandle(err);
  // The input stays open here, for its offset; no later child inherits it.
  if (child.in_ != INVALID_HANDLE_VALUE) ::SetHandleInformation(child.in_, HANDLE_FLAG_INHERIT, 0);
  if (ok) {
    ::CloseHandle(started.hThread);
    child.process_ = started.hProcess;
  }
  return child;
}

// Runs `run.program` and waits for its end. A `body` cannot run in a child
// on Windows: the test that has one is skipped there.
inline ChildExit run_child(const ChildRun& run, const std::function<int()>& body = {}) {
  if (body) {
    ADD_FAILURE() << "a piece of a test runs in a child process only where there is fork";
    return {};
  }
  return start_child(run).finish();
}

#endif  // _WIN32

}  // namespace test_support
