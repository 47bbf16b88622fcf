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

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.hpp"

namespace test_support {

// The user and group "nobody", whom a child can become when the tests run as
// the superuser (permission bits do not bind the superuser).
inline constexpr uid_t nobody_uid = 65534;
inline constexpr gid_t nobody_gid = 65534;

inline bool as_superuser() { return ::geteuid() == 0; }

struct ChildRun {
  std::filesystem::path program;  // the program started; none with a body
  std::vector<std::string> argv;  // its arguments, argv[0] first
  std::string input;              // the child's standard input
  // Its standard output: by default a file read back into ChildExit::out;
  // else the file `out_path` (such as /dev/full), or none at all.
  std::filesystem::path out_path;
  bool out_closed = false;
  std::filesystem::path dir;      // its working directory; empty: the test's
  bool fixed_settings = true;     // umask and environment as above
  unsigned seconds = 60;          // killed by SIGALRM after that long; 0: no limit
  rlim_t memory_bytes = 0;        // limit of its address space; 0: none
  bool as_nobody = false;         // under the superuser, runs as "nobody"
};

struct ChildExit {
  int status = -1;  // the exit status, or -1 when the child did not exit
  int signal = 0;   // the signal that ended it, or 0
  std::string out;
  std::string err;
  bool read_input = false;  // the child moved the offset of its standard input
};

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
    if (run.seconds > 0) ::alarm(run.seconds);
    if (run.memory_bytes > 0) {
      const struct rlimit limit {run.memory_bytes, run.memory_bytes};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(123);
    }
    if (body) {
      const int status = body();
      std::cout.flush();
      std::cerr.flush();
      ::_exit(status);
    }
    std::vector<char*> argv;
    for (const std::string& a : run.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::fexecve(fd_program, argv.data(), environ);
    ::_exit(127);
  }
  EXPECT_GT(pid, 0);
  int wait_status = 0;
  EXPECT_EQ(pid, ::waitpid(pid, &wait_status, 0));
  ChildExit e;
  e.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  e.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
  e.read_input = ::lseek(fd_in, 0, SEEK_CUR) != 0;
  ::close(fd_in);
  if (run.out_path.empty() && !run.out_closed) e.out = read_file(out);
  e.err = read_file(err);
  return e;
}

}  // namespace test_support
