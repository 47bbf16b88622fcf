#pragma once
// What the system the tests run on lacks. Some tests need what only a POSIX
// system has: fork, /proc, /dev/full, permission bits and the umask, another
// user, named pipes, resource limits, a shell, or symbolic links (which
// std::filesystem does not make on Windows). On Windows such a test is
// skipped, or such a case of a table passed over, with the reason shown in
// the test's output. So is a test that needs what an emulator does not give
// (QEMU's user mode keeps no limit of the address space).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

namespace test_support {

#ifdef _WIN32
inline constexpr bool on_windows = true;
#else
inline constexpr bool on_windows = false;
#endif

// The command that runs this build's programs where the machine cannot run
// them by itself, by words: a cross build's emulator (QEMU's user mode),
// which runs the tests too. Empty for a native build, and for Windows
// programs, which start other programs by themselves under Wine.
#ifdef FAUXCRN_CHILD_EMULATOR
inline constexpr std::string_view emulator = FAUXCRN_CHILD_EMULATOR;
#else
inline constexpr std::string_view emulator = "";
#endif

// Passes over a case or a part of a test on Windows: true there, after a
// note of the reason in the test's output.
inline bool passed_over_on_windows(std::string_view reason) {
  if (on_windows) std::cout << "[   NOTE   ] passed over on Windows: " << reason << std::endl;
  return on_windows;
}

// The file of a program that the build made: "name.exe" on Windows.
inline std::filesystem::path built_program(std::string_view name) {
  std::string file(name);
  if (on_windows) file += ".exe";
  return std::filesystem::path(FAUXCRN_BINARY_DIR) / file;
}

// Another name for an existing file: a symbolic link, or on Windows, where
// std::filesystem makes none, a hard link.
inline void link_another_name(const std::filesystem::path& file, const std::filesystem::path& name) {
  if (on_windows) std::filesystem::create_hard_link(file, name);
  else std::filesystem::create_symlink(file, name);
}

// Sets or removes an environment variable of the test process. (On Windows
// a variable set to the empty text is removed.)
inline void set_environment(const char* name, const char* value) {
#ifdef _WIN32
  ::_putenv_s(name, value);
#else
  ::setenv(name, value, 1);
#endif
}
inline void unset_environment(const char* name) {
#ifdef _WIN32
  ::_putenv_s(name, "");
#else
  ::unsetenv(name);
#endif
}

}  // namespace test_support

// Skips the rest of a test on Windows, with the reason.
#define SKIP_ON_WINDOWS(reason)        \
  if (!::test_support::on_windows) {   \
  } else                               \
    GTEST_SKIP() << "not on Windows: " << reason

// Skips the rest of a test that runs under an emulator, with the reason.
#define SKIP_UNDER_EMULATOR(reason)            \
  if (::test_support::emulator.empty()) {      \
  } else                                       \
    GTEST_SKIP() << "not under " << ::test_support::emulator << ": " << reason
