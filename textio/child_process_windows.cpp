// Work done apart in a child process: Windows has no fork, and no part of
// the Windows build needs a child (it reads no NetCDF files), so no child
// is started.

#include <cerrno>

#include "textio/child_process.hpp"

namespace textio {

int ChildOutput::write(std::string_view) { return ENOSYS; }

ChildProcess::~ChildProcess() = default;

int ChildProcess::start(const std::function<void(ChildOutput&)>&) { return ENOSYS; }

int ChildProcess::read(char*, std::size_t, std::size_t& got, Clock::time_point) {
  got = 0;
  return ENOSYS;
}

ChildEnd ChildProcess::finish(Clock::time_point) { return {}; }

}  // namespace textio
