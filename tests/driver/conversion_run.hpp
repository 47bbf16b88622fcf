#pragma once
// Whole conversion runs in-process, for the tests of the driver: the answers
// come from a string, the console and error output go to strings, and the
// files are written into a fresh directory of each test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.hpp"
#include "tests/support/scratch_dir.hpp"

namespace driver::test_runs {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// The small datasets that the tests share.
inline const fs::path fixtures = fs::path(FAUXCRN_SOURCE_DIR) / "tests/driver/fixtures";

struct Result {
  int status;
  std::string out, err;
};

class Run : public ::testing::Test {
 protected:
  void put(std::string_view name, std::string_view text) { write_file(dir_ / name, text); }
  void put_fixture(std::string_view name, std::string_view fixture) {
    fs::copy_file(fixtures / fixture, dir_ / name);
  }
  std::string file(std::string_view name) const { return read_file(dir_ / name); }
  // The names of the output files in the run's directory.
  std::vector<std::string> outputs() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.find("Recon_Headers") != std::string::npos || name.starts_with('!')) names.push_back(name);
    }
    return names;
  }

  // One whole run in the test's directory, the console taking `answers`.
  Result run(std::string_view answers, textio::IoSettings settings = {}) {
    const fs::path home = fs::current_path();
    fs::current_path(dir_.path());
    std::istringstream in{std::string(answers)};
    std::ostringstream out, err;
    const int status = run_fauxcrn(in, out, err, settings);
    fs::current_path(home);
    return {status, out.str(), err.str()};
  }

  // The small grid of three points and three years.
  void put_small_inputs() {
    put_fixture("xy.txt", "small_xy.txt");
    put_fixture("recon.txt", "small_recon.txt");
  }

  test_support::ScratchDir dir_{"fauxcrn-run"};
};

}  // namespace driver::test_runs
