#pragma once
// Runs a call in a child process whose address space is limited to what the
// process already holds and 16 MiB more. True when the call ended by throwing
// std::bad_alloc, which the program's handler reports; false when it
// returned, or ended the process (std::terminate from a noexcept function).
// Windows has neither fork nor such a limit: the tests that need them are
// skipped there.

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <fstream>
#include <new>

namespace textio::testing {

template <class Call>
bool throws_bad_alloc_when_memory_runs_out(Call call) {
#ifdef _WIN32
  (void)call;
  ADD_FAILURE() << "no child process under a memory limit on Windows";
  return false;
#else
  const pid_t pid = fork();
  if (pid == 0) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{16} << 20);
    const rlimit r{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &r) != 0) _exit(2);
    try {
      call();
    } catch (const std::bad_alloc&) {
      _exit(0);
    }
    _exit(1);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

}  // namespace textio::testing
