// What the disk holds of the outputs of a run that replaced them. The
// outputs are written on a small ext4 file system in an image file mounted
// on a loop device, over the outputs of an earlier run that are on the disk.
//
// A power cut right after the run finds the new outputs, whole: a copy of
// the image taken at once is the disk as a power cut would leave it (the
// system has written out no more than the programs asked for: ext4 writes
// its journal every few seconds, and the bytes of files much later), and the
// copy, mounted (its journal replayed, as at the next start), must hold them.
// A disk that cannot take the new outputs fails the run, which then leaves
// the old ones.
//
// Mounting needs the superuser and loop devices: without them the tests are
// skipped, and say why.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/driver/generated_dataset.hpp"
#include "tests/support/child_run.hpp"
#include "tests/support/command.hpp"
#include "tests/support/platform.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using driver::test_runs::put_dataset;
using test_support::read_file;
using test_support::run_command;
using test_support::shell_quoted;

// A shell command with the system's tools for file systems on its path.
test_support::CommandResult system_command(const std::string& command) {
  return run_command("PATH=\"$PATH:/usr/sbin:/sbin\"; " + command + " 2>&1");
}

// A file system mounted at a new directory, unmounted (and its loop device
// freed) when the object goes, whatever the test met.
class Mount {
 public:
  // `how` is what mount(8) is given before the directory: the options and
  // the source.
  Mount(const std::string& how, fs::path at) : at_(std::move(at)) {
    fs::create_directory(at_);
    const auto r = system_command("mount " + how + " " + shell_quoted(at_.string()));
    mounted_ = r.status == 0;
    if (!mounted_) refusal_ = r.out;
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  ~Mount() {
    if (!mounted_) return;
    const std::string at = shell_quoted(at_.string());
    const auto r = system_command("umount " + at + " || umount -l " + at);
    EXPECT_EQ(0, r.status) << "cannot unmount " << at_ << ": " << r.out;
  }

  bool mounted() const { return mounted_; }
  const std::string& refusal() const { return refusal_; }
  const fs::path& path() const { return at_; }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string refusal_;
};

std::string loop_of(const fs::path& image) { return "-o loop " + shell_quoted(image.string()); }

// An empty ext4 file system of `size` bytes in a new image file.
void make_ext4(const fs::path& image, std::uintmax_t size) {
  test_support::write_file(image, "");
  fs::resize_file(image, size);
  // Inode tables and journal made at once, so that nothing writes to the
  // image in the background.
  const auto made =
      system_command("mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 " + shell_quoted(image.string()));
  ASSERT_EQ(0, made.status) << made.out;
}

test_support::ChildExit run_program(const char* name, const std::vector<std::string>& args, const fs::path& dir) {
  test_support::ChildRun run;
  run.program = test_support::built_program(name);
  run.argv = {name};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.dir = dir;
  return test_support::run_child(run);
}

const std::vector<std::string> convert = {"--coords", "xy.txt", "--order", "1", "--recon", "recon.txt",
                                          "--region", "XX",     "--quiet"};

class DurableOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_ON_WINDOWS("mounts a file system image on a loop device");
    if (!test_support::as_superuser()) GTEST_SKIP() << "needs the superuser, to mount a file system image";
    if (system_command("command -v mkfs.ext4 && command -v mount").status != 0)
      GTEST_SKIP() << "mkfs.ext4 or mount is not installed";
    ASSERT_TRUE(fs::exists(test_support::built_program("fauxcrn"))) << "fauxcrn is not built";
  }
};

TEST_F(DurableOutputs, PowerCutRightAfterARunFindsItsNewOutputs) {
  // Two datasets, each large enough for many blocks of output, the second
  // of one grid point more (so that the header listing changes too), and
  // the chronology of each, the input of crnlist.
  const test_support::ScratchDir data("power-cut-data");
  for (int k = 0; k < 2; ++k) {
    const fs::path dir = data / ("set" + std::to_string(k));
    fs::create_directory(dir);
    put_dataset(dir, 400 + k, 500, k);
    const auto e = run_program("fauxcrn", convert, dir);
    ASSERT_EQ(0, e.status) << e.err;
  }

  struct Case {
    const char* program;
    std::vector<std::string> args;
    // The files of a dataset that the run reads, by their names there and
    // for the run.
    std::vector<std::pair<const char*, const char*>> inputs;
    std::vector<std::string> outputs;
  };
  const Case cases[] = {
      {"fauxcrn", convert, {{"xy.txt", "xy.txt"}, {"recon.txt", "recon.txt"}}, {"!XX.CRN", "XX_Recon_Headers.txt"}},
      {"crnlist",
       {"--values", "values.csv", "--plot", "plot.svg", "XX.CRN"},
       {{"!XX.CRN", "XX.CRN"}},
       {"values.csv", "plot.svg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // A build of the conversion alone (the plain C++ one) has no crnlist.
    if (!fs::exists(test_support::built_program(c.program))) {
      std::cout << c.program << " is not built here: its case is passed over\n";
      continue;
    }
    const test_support::ScratchDir top("power-cut");
    const fs::path image = top / "disk.img", cut = top / "cut.img";
    ASSERT_NO_FATAL_FAILURE(make_ext4(image, std::uintmax_t{64} << 20));

    std::map<std::string, std::string> first, second;
    {
      const Mount disk(loop_of(image), top / "disk");
      if (!disk.mounted()) GTEST_SKIP() << "cannot mount an ext4 image on a loop device here: " << disk.refusal();
      const fs::path work = disk.path() / "work";
      fs::create_directory(work);

      const auto put_inputs = [&](int set) {
        for (const auto& [from, to] : c.inputs)
          fs::copy_file(data / ("set" + std::to_string(set)) / from, work / to, fs::copy_options::overwrite_existing);
      };
      put_inputs(0);
      auto e = run_program(c.program, c.args, work);
      ASSERT_EQ(0, e.status) << e.err;
      for (const std::string& name : c.outputs) first[name] = read_file(work / name);
      const auto synced = system_command("sync -f " + shell_quoted(work.string()));
      ASSERT_EQ(0, synced.status) << synced.out;

      put_inputs(1);
      e = run_program(c.program, c.args, work);
      ASSERT_EQ(0, e.status) << e.err;
      // The disk at this moment, before the system writes anything more out.
      fs::copy_file(image, cut);
      for (const std::string& name : c.outputs) second[name] = read_file(work / name);
    }

    const Mount after(loop_of(cut), top / "after");
    ASSERT_TRUE(after.mounted()) << after.refusal();
    for (const std::string& name : c.outputs) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(first[name] != second[name]) << "the second run left it as it was";
      const fs::path file = after.path() / "work" / name;
      ASSERT_TRUE(fs::exists(file));
      const std::string found = read_file(file);
      EXPECT_TRUE(found == second[name]) << "a file of " << found.size() << " bytes, where the run wrote "
                                         << second[name].size() << (found == first[name] ? ": the old file" : "");
    }
  }
}

// The image lies in a memory file system that holds only part of it, so
// that the disk of the image fails to write what does not fit (as a disk
// does whose writes fail): the writing out of the new outputs fails, the
// run fails at putting them in place, and the old ones stay. The inputs lie
// outside the image.
TEST_F(DurableOutputs, DiskThatCannotTakeTheNewOutputsFailsTheRunAndKeepsTheOld) {
  const test_support::ScratchDir top("failing-disk");
  for (int k = 0; k < 2; ++k) {
    const fs::path dir = top / ("set" + std::to_string(k));
    fs::create_directory(dir);
    put_dataset(dir, k == 0 ? 50 : 1500, k == 0 ? 100 : 1000, k);  // outputs of 0.1 and of 12 MB
  }
  const Mount memory("-t tmpfs -o size=8m tmpfs", top / "memory");
  if (!memory.mounted()) GTEST_SKIP() << "cannot mount a memory file system here: " << memory.refusal();
  const fs::path image = memory.path() / "disk.img";
  ASSERT_NO_FATAL_FAILURE(make_ext4(image, std::uintmax_t{64} << 20));
  const Mount disk(loop_of(image), top / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount an ext4 image on a loop device here: " << disk.refusal();

  const auto run = [&](int set) {
    const fs::path inputs = top / ("set" + std::to_string(set));
    return run_program("fauxcrn",
                       {"--coords", (inputs / "xy.txt").string(), "--order", "1", "--recon",
                        (inputs / "recon.txt").string(), "--region", "XX", "--quiet"},
                       disk.path());
  };
  const auto first = run(0);
  ASSERT_EQ(0, first.status) << first.err;
  const auto synced = system_command("sync -f " + shell_quoted(disk.path().string()));
  ASSERT_EQ(0, synced.status) << synced.out;
  std::map<std::string, std::string> old;
  for (const char* name : {"!XX.CRN", "XX_Recon_Headers.txt"}) old[name] = read_file(disk.path() / name);

  const auto second = run(1);
  EXPECT_EQ(255, second.status);
  EXPECT_NE(std::string::npos, second.err.find("? CLOSE(UNIT=")) << second.err;
  for (const auto& [name, bytes] : old) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(bytes == read_file(disk.path() / name));
  }
}

}  // namespace
