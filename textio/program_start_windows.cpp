// The start of a program on Windows.

// windows.h first: the other system headers build on it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "textio/program_start.hpp"
#include "textio/wide_names.hpp"

namespace textio {

void prepare_standard_streams() {
  // Text mode would write CR LF for every line end, drop the CR of a CR LF
  // read, and end an input at a byte 0x1A.
  (void)_setmode(_fileno(stdin), _O_BINARY);
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
  // A console window: names typed and lines shown in UTF-8. Pipes and files
  // carry their bytes unchanged in any case.
  (void)::SetConsoleCP(CP_UTF8);
  (void)::SetConsoleOutputCP(CP_UTF8);
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(utf8_of(wide[i]));
  ::LocalFree(wide);
  return args;
}

}  // namespace textio
