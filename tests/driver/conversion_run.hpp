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

  // What a run gave: its result and both output files of the region SW.
  struct RunOutputs {
    Result result;
    std::string headers, chronology;
  };
  // A run in the emptied directory on the coordinate file x.txt and the
  // reconstruction file r.txt, the reconstruction also under `recon_also_as`
  // when that is given.
  RunOutputs run_on(std::string_view xy, std::string_view recon, std::string_view answers,
                    std::string_view recon_also_as = {}) {
    dir_.clear();
    put("x.txt", xy);
    put("r.txt", recon);
    if (!recon_also_as.empty()) put(recon_also_as, recon);
    RunOutputs outputs{run(answers), {}, {}};
    outputs.headers = file("SW_Recon_Headers.txt");
    outputs.chronology = file("!SW.CRN");
    return outputs;
  }
  // A run that warns beside its twin, which reads the same and warns of
  // nothing: all but the error stream alike.
  static void expect_twins(const RunOutputs& warned, const RunOutputs& twin) {
    EXPECT_EQ("", twin.result.err);
    EXPECT_EQ(twin.result.status, warned.result.status);
    EXPECT_EQ(twin.result.out, warned.result.out);
    EXPECT_EQ(twin.headers, warned.headers);
    EXPECT_EQ(twin.chronology, warned.chronology);
  }

  test_support::ScratchDir dir_{"fauxcrn-run"};
};

}  // namespace driver::test_runs
