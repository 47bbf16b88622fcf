// The whole conversion: the input holds a coordinate file and a
// reconstruction file, split at the first NUL byte (without one, the whole
// input is the reconstruction file of a fixed three-point grid). The run
// answers its dialogue from a string and works in a directory of its own.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "driver/run.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

// The working directory of the runs, removed with its files when the
// process ends, so that replays of the corpus leave nothing behind.
std::string work_directory;

void remove_work_directory() {
  std::error_code ignored;
  std::filesystem::remove_all(work_directory, ignored);
}

// A working directory for the runs, in memory where the system has one.
void enter_work_directory() {
  if (!work_directory.empty()) return;
  const std::filesystem::path base =
      std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string pattern = (base / "fauxcrn-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) std::abort();
  work_directory = pattern;
  std::atexit(remove_work_directory);
}

void put(const char* name, std::string_view bytes) {
  std::FILE* f = std::fopen(name, "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  enter_work_directory();
  const std::string_view input = fuzz_support::as_text(data, size);
  const std::size_t nul = input.find('\0');
  const bool split = nul != std::string_view::npos;
  put("xy.txt", split ? input.substr(0, nul) : "35.75 -105.25\n36.5,-104\n 33.3 -110.1\n");
  put("recon.txt", split ? input.substr(nul + 1) : input);
  std::remove("FZ_Recon_Headers.txt");
  std::remove("!FZ.CRN");

  std::istringstream answers(size % 2 == 0 ? "xy.txt\n1\nrecon.txt\nFZ\n\n" : "xy.txt\n2\nrecon.txt\nFZ\n\n");
  fuzz_support::NullStream screen, errors;
  const int status = driver::run_fauxcrn(answers, screen, errors, textio::IoSettings{8, 0});
  if (status != 0 && status != 1 && status != 255) std::abort();
  return 0;
}
