#pragma once
// Other programs run from a test (python3, a browser): a shell command, its
// standard output and its exit status.

#include <string>
#include <string_view>

#include "tests/support/child_run.hpp"

namespace test_support {

struct CommandResult {
  int status = -1;  // the exit status, or -1 when the command did not end normally
  std::string out;
};

// Runs `command` by the shell, in the caller's settings and without a time
// limit; its standard error is passed over. Windows has no POSIX shell: the
// tests that run commands are skipped there.
inline CommandResult run_command(const std::string& command) {
#ifdef _WIN32
  ADD_FAILURE() << "no POSIX shell on Windows for " << command;
  return {};
#endif
  ChildRun run;
  run.program = "/bin/sh";
  run.of_this_build = false;
  run.argv = {"sh", "-c", command};
  run.fixed_settings = false;
  run.seconds = 0;
  const ChildExit e = run_child(run);
  return {e.status, e.out};
}

// `text` quoted for the shell.
inline std::string shell_quoted(std::string_view text) {
  std::string q = "'";
  for (const char c : text) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

// Whether a program of that name is on the search path.
inline bool have_program(std::string_view name) {
  return run_command("command -v " + shell_quoted(name) + " >/dev/null 2>&1").status == 0;
}

}  // namespace test_support
