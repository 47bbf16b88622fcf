// The start of a program on a POSIX system.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "textio/program_start.hpp"

namespace textio {

void prepare_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is the one missing.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  // The bytes as given: names on POSIX systems are bytes, UTF-8 by custom.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace textio
