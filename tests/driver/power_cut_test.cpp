// A power cut right after a run that replaced its outputs: the disk holds
// the run's new files, whole. The outputs are written on a small ext4 file
// system in an image file mounted on a loop device; a run over the outputs
// of an earlier one that is on the disk, and at once a copy of the image,
// which is the disk as a power cut would leave it (the system has written
// out no more than the programs asked for: ext4 writes its journal every few
// seconds, and the bytes of files much later). The copy, mounted (its journal
// replayed, as at the next start), must hold the second run's outputs.
//
// Mounting needs the superuser and loop devices: without them the test is
// skipped, and says why.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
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

// A file system image mounted on a loop device at a new directory, unmounted
// (and its loop device freed) when the object goes, whatever the test met.
class LoopMount {
 public:
  LoopMount(const fs::path& image, fs::path at) : at_(std::move(at)) {
    fs::create_directory(at_);
    const auto r = system_command("mount -o loop " + shell_quoted(image.string()) + " " + shell_quoted(at_.string()));
    mounted_ = r.status == 0;
    if (!mounted_) refusal_ = r.out;
  }
  LoopMount(const LoopMount&) = delete;
  LoopMount& operator=(const LoopMount&) = delete;
  ~LoopMount() {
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

TEST(PowerCut, RightAfterARunTheDiskHoldsItsNewOutputs) {
  SKIP_ON_WINDOWS("mounts a file system image on a loop device");
  if (!test_support::as_superuser()) GTEST_SKIP() << "needs the superuser, to mount a file system image";
  if (system_command("command -v mkfs.ext4 && command -v mount").status != 0)
    GTEST_SKIP() << "mkfs.ext4 or mount is not installed";
  for (const char* program : {"fauxcrn", "crnlist"})
    ASSERT_TRUE(fs::exists(test_support::built_program(program))) << program << " is not built";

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
    const test_support::ScratchDir top("power-cut");
    const fs::path image = top / "disk.img", cut = top / "cut.img";
    test_support::write_file(image, "");
    fs::resize_file(image, std::uintmax_t{64} << 20);
    // Inode tables and journal made at once, so that nothing writes to the
    // image in the background.
    const auto made = system_command("mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 " +
                                     shell_quoted(image.string()));
    ASSERT_EQ(0, made.status) << made.out;

    std::map<std::string, std::string> first, second;
    {
      const LoopMount disk(image, top / "disk");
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

    const LoopMount after(cut, top / "after");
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

}  // namespace
