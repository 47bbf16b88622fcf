#pragma once
// Other programs run from a test (python3, a browser): a shell command, its
// standard output and its exit status.

#include <stdio.h>
#include <sys/wait.h>

#include <string>
#include <string_view>

namespace test_support {

struct CommandResult {
  int status = -1;  // the exit status, or -1 when the command did not end normally
  std::string out;
};

inline CommandResult run_command(const std::string& command) {
  CommandResult r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buf[4096];
  for (std::size_t n; (n = ::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
  const int status = ::pclose(pipe);
  r.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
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
