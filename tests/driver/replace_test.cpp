// A conversion run again over the outputs of an earlier one, as users do:
// whatever ends the run (a file in the way, a write that fails, an output
// that is an input, a signal), each output is the earlier file or the new
// one, whole, and nothing else is left in the directory. The built program
// runs in batch mode as a child in a directory of the test's own.
//
// Permission bits do not bind the superuser, so when the tests run as root
// the child becomes the user "nobody" for the cases that need them.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/driver/generated_dataset.hpp"
#include "tests/support/child_run.hpp"
#include "tests/support/platform.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/slowdown.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;
using driver::test_runs::put_dataset;

const fs::path program = test_support::built_program("fauxcrn");

const std::vector<std::string> convert = {"--coords", "xy.txt", "--order", "1", "--recon", "recon.txt",
                                          "--region", "XX",     "--quiet"};

// The regular files of a directory, by name, with their bytes.
std::map<std::string, std::string> files_in(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file() && !entry.is_symlink()) files[entry.path().filename().string()] = read_file(entry.path());
  return files;
}

struct Limits {
  bool as_nobody = false;       // drop the superuser's rights
  std::uint64_t file_bytes = 0; // no file may grow beyond this (0: no limit)
  bool closed_streams = false;  // started without standard input, output and error
};

struct Exit {
  int status;  // -1 when the child did not exit
  std::string err;
};

#ifndef _WIN32
constexpr uid_t nobody = 65534;

struct Child {
  pid_t pid;
  fs::path err;
};

// Starts the program in `dir` with `args`.
Child start(const fs::path& dir, const std::vector<std::string>& args, Limits limits = {}) {
  const fs::path err = dir.parent_path() / "stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd_err = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int fd_null = ::open("/dev/null", O_RDWR);
    if (fd_err < 0 || fd_null < 0 || ::dup2(fd_null, 0) < 0 || ::dup2(fd_null, 1) < 0 || ::dup2(fd_err, 2) < 0)
      ::_exit(126);
    if (limits.closed_streams) {
      for (int fd = 0; fd <= 2; ++fd) ::close(fd);
    }
    if (::chdir(dir.c_str()) != 0) ::_exit(124);
    // The program is opened before the rights are given up: the build may
    // lie where "nobody" cannot reach it.
    const int fd_program = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_program < 0) ::_exit(122);
    if (limits.as_nobody && ::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(125);
    if (limits.file_bytes > 0) {
      // A write beyond the limit then fails as on a full disk.
      ::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limit {static_cast<rlim_t>(limits.file_bytes), static_cast<rlim_t>(limits.file_bytes)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(123);
    }
    ::umask(022);
    ::unsetenv("UMASK");
    ::alarm(test_support::scaled_seconds(60));  // a net against a hang
    std::vector<std::string> argv{"fauxcrn"};
    argv.insert(argv.end(), args.begin(), args.end());
    test_support::exec_program(fd_program, argv);
    ::_exit(127);
  }
  return {pid, err};
}

Exit finish(const Child& child) {
  int wait_status = 0;
  EXPECT_EQ(child.pid, ::waitpid(child.pid, &wait_status, 0));
  return {WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1, read_file(child.err)};
}

void kill_now(const Child& child) { ::kill(child.pid, SIGKILL); }

// Hands a directory and all it holds to "nobody", when the tests run as root.
void hand_over(const fs::path& dir) {
  if (::geteuid() != 0) return;
  EXPECT_EQ(0, ::lchown(dir.c_str(), nobody, nobody));
  for (const auto& entry : fs::recursive_directory_iterator(dir)) EXPECT_EQ(0, ::lchown(entry.path().c_str(), nobody, nobody));
}
#else
// On Windows the child is started by the tests' runner of child processes,
// with an empty file as its standard input; there is no other user and no
// limit of a file's size.
using Child = test_support::StartedChild;

Child start(const fs::path& dir, const std::vector<std::string>& args, Limits limits = {}) {
  EXPECT_FALSE(limits.as_nobody || limits.file_bytes > 0) << "not on Windows";
  test_support::ChildRun run;
  run.program = program;
  run.argv = {"fauxcrn"};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.dir = dir;
  run.streams_closed = limits.closed_streams;
  return test_support::start_child(run);
}

Exit finish(Child& child) {
  const test_support::ChildExit e = child.finish();
  return {e.status, e.err};
}

void kill_now(Child& child) { child.kill(); }

void hand_over(const fs::path&) {}
#endif

Exit run(const fs::path& dir, const std::vector<std::string>& args = convert, Limits limits = {}) {
  Child child = start(dir, args, limits);
  return finish(child);
}

class Replace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(program)) << program << " is not built";
    fs::permissions(top_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directory(work_);
  }
  void TearDown() override { fs::permissions(work_, fs::perms::owner_all, fs::perm_options::add); }

  test_support::ScratchDir top_{"fauxcrn-replace"};
  const fs::path work_ = top_ / "work";
};

// A run that fails finds the outputs of a good run before it: every file of
// the directory stays byte for byte as it was, and none is added.
TEST_F(Replace, FailedRunLeavesEveryFileAsItWas) {
  enum class Way { read_only_chronology, chronology_directory, read_only_directory, write_fails,
                   last_block_write_fails, chronology_links_to_input, headers_hard_link_to_input,
                   outputs_one_file };
  struct Case {
    const char* name;
    Way way;
    int status;
    const char* message;  // a part of the error stream
    const char* posix_only = nullptr;  // what the case needs that Windows lacks
  };
  const Case cases[] = {
      {"read-only chronology", Way::read_only_chronology, 255, "? Permission denied\n? OPEN(UNIT=10,...\n",
       "permission bits"},
      {"a directory of the chronology's name", Way::chronology_directory, 255, "? Is a directory\n"},
      {"a directory where no file may be made", Way::read_only_directory, 255, "? OPEN(UNIT=10,...\n? FILE=!YY.CRN\n",
       "permission bits"},
      {"a write that fails at the second block", Way::write_fails, 255, "? File too large\n? WRITE(UNIT=10,",
       "a limit of a file's size (setrlimit)"},
      // The third and last full block is written behind, its failure found
      // only at the close: it is still told as the write's.
      {"a write that fails at the last full block", Way::last_block_write_fails, 255,
       "? File too large\n? WRITE(UNIT=10,", "a limit of a file's size (setrlimit)"},
      {"chronology a symbolic link to the reconstruction", Way::chronology_links_to_input, 1,
       "fauxcrn: error: the output file '!XX.CRN' is the input file 'recon.txt'\n",
       "symbolic links, which std::filesystem does not make there"},
      {"header listing a hard link to the coordinate file", Way::headers_hard_link_to_input, 1,
       "fauxcrn: error: the output file 'XX_Recon_Headers.txt' is the input file 'xy.txt'\n"},
      {"the two outputs one file", Way::outputs_one_file, 1,
       "fauxcrn: error: the output files 'XX_Recon_Headers.txt' and '!XX.CRN' are one file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.posix_only && test_support::passed_over_on_windows(std::string(c.name) + ": needs " + c.posix_only)) continue;
    TearDown();
    for (const auto& entry : fs::directory_iterator(work_)) fs::remove_all(entry.path());
    // Big enough for output blocks of its own before the close.
    put_dataset(work_, 200, 600, 0);
    ASSERT_EQ(0, run(work_).status);
    put_dataset(work_, 200, 600, 1);  // the run again, on new data
    std::vector<std::string> args = convert;
    Limits limits;
    switch (c.way) {
      case Way::read_only_chronology:
        fs::permissions(work_ / "!XX.CRN", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        limits.as_nobody = true;
        break;
      case Way::chronology_directory:
        fs::remove(work_ / "!XX.CRN");
        fs::create_directory(work_ / "!XX.CRN");
        break;
      case Way::read_only_directory:
        args[7] = "YY";  // a header listing that may be written in place, a chronology that cannot be made
        fs::copy_file(work_ / "XX_Recon_Headers.txt", work_ / "YY_Recon_Headers.txt");
        limits.as_nobody = true;
        break;
      case Way::write_fails:
        limits.file_bytes = (std::uint64_t{1} << 18) + 1000;
        break;
      case Way::last_block_write_fails:
        limits.file_bytes = (std::uint64_t{3} << 18) - 1000;
        break;
      case Way::chronology_links_to_input:
        fs::remove(work_ / "!XX.CRN");
        fs::create_symlink("recon.txt", work_ / "!XX.CRN");
        break;
      case Way::headers_hard_link_to_input:
        fs::remove(work_ / "XX_Recon_Headers.txt");
        fs::create_hard_link(work_ / "xy.txt", work_ / "XX_Recon_Headers.txt");
        break;
      case Way::outputs_one_file:
        fs::remove(work_ / "!XX.CRN");
        fs::create_hard_link(work_ / "XX_Recon_Headers.txt", work_ / "!XX.CRN");
        break;
    }
    const auto before = files_in(work_);
    hand_over(work_);
    if (c.way == Way::read_only_directory)
      fs::permissions(work_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    const Exit e = run(work_, args, limits);
    EXPECT_EQ(c.status, e.status) << e.err;
    EXPECT_NE(std::string::npos, e.err.find(c.message)) << e.err;
    EXPECT_TRUE(before == files_in(work_));
    if (c.way == Way::chronology_links_to_input) {
      EXPECT_TRUE(fs::is_symlink(work_ / "!XX.CRN"));
    }
  }
}

// A run killed at any moment leaves each output either the earlier file or
// the new one, whole: never cut, never the one's head with the other's tail.
// Nothing else stays behind but, killed in the instant of putting the files
// in place, a version plainly named after its output, itself whole.
TEST_F(Replace, KilledRunLeavesEachOutputOldOrNew) {
  put_dataset(work_, 1000, 500, 1);
  ASSERT_EQ(0, run(work_).status);
  const auto fresh = files_in(work_);
  put_dataset(work_, 1000, 500, 0);
  ASSERT_EQ(0, run(work_).status);
  const auto old = files_in(work_);
  ASSERT_NE(old.at("!XX.CRN"), fresh.at("!XX.CRN"));
  put_dataset(work_, 1000, 500, 1);

  // Kills fall anywhere up to well after the longest of two whole runs, so
  // that some fall before the end of the run and some after. On a busy
  // machine a run may take much more or less than the two measured: past the
  // first 24 kills, the span of the kills grows while no kill fell after the
  // end and shrinks while none fell before it, until both were seen.
  std::chrono::steady_clock::duration whole_run{};
  for (int i = 0; i < 2; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(0, run(work_).status);
    whole_run = std::max(whole_run, std::chrono::steady_clock::now() - t0);
  }
  std::mt19937 gen(20261217);
  double span = 3.0 * std::chrono::duration_cast<std::chrono::microseconds>(whole_run).count();
  int old_seen = 0, new_seen = 0;
  for (int i = 0; i < 24 || (i < 240 && (old_seen == 0 || new_seen == 0)); ++i) {
    if (i >= 24) span *= new_seen == 0 ? 1.25 : old_seen == 0 ? 0.8 : 1.0;
    for (const char* name : {"!XX.CRN", "XX_Recon_Headers.txt"}) write_file(work_ / name, old.at(name));
    Child child = start(work_, convert);
    std::this_thread::sleep_for(std::chrono::microseconds(std::llround(std::uniform_real_distribution<double>(0, span)(gen))));
    kill_now(child);
    (void)finish(child);
    for (const auto& [name, bytes] : files_in(work_)) {
      SCOPED_TRACE(name);
      if (name == "xy.txt" || name == "recon.txt") continue;
      std::string target = name;
      if (const std::size_t at = name.find(".unfinished-"); at != std::string::npos) target = name.substr(0, at);
      ASSERT_TRUE(old.contains(target));
      const bool is_old = bytes == old.at(target);
      const bool is_new = bytes == fresh.at(target);
      EXPECT_TRUE(is_old || is_new) << "a file of " << bytes.size() << " bytes";
      if (name == "!XX.CRN") (is_old ? old_seen : new_seen) += 1;
    }
  }
  // The kills fell before and after the end of the run.
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

// A directory that the user may write and search but not read, and which
// cannot be opened to be flushed to the disk: the new outputs take their
// places there all the same.
TEST_F(Replace, DirectoryThatMayNotBeReadTakesTheNewOutputs) {
  SKIP_ON_WINDOWS("needs permission bits");
  put_dataset(work_, 20, 50, 0);
  ASSERT_EQ(0, run(work_).status);
  const std::string old = read_file(work_ / "!XX.CRN");
  put_dataset(work_, 20, 50, 1);
  hand_over(work_);
  fs::permissions(work_, fs::perms::owner_write | fs::perms::owner_exec);
  const Exit e = run(work_, convert, {.as_nobody = true});
  TearDown();
  EXPECT_EQ(0, e.status) << e.err;
  const std::string chronology = read_file(work_ / "!XX.CRN");
  EXPECT_FALSE(chronology.empty());
  EXPECT_TRUE(chronology != old);
}

// Started without its standard streams, the program never writes its
// console lines into a file it opens (descriptor 1 is the first free one).
TEST_F(Replace, ClosedStandardStreamsTakeNoFile) {
  put_dataset(work_, 20, 50, 0);
  const auto inputs = files_in(work_);
  ASSERT_EQ(0, run(work_, {"--coords", "xy.txt", "--order", "1", "--recon", "recon.txt", "--region", "XX"},
                   {.closed_streams = true})
                   .status);
  EXPECT_EQ(inputs.at("xy.txt"), read_file(work_ / "xy.txt"));
  EXPECT_EQ(inputs.at("recon.txt"), read_file(work_ / "recon.txt"));
  const std::string chronology = read_file(work_ / "!XX.CRN");
  ASSERT_EQ(0, run(work_).status);
  EXPECT_EQ(chronology, read_file(work_ / "!XX.CRN"));
}

// Two runs that write the same outputs at once: what stays is the pair of
// files of one of them, each whole.
TEST_F(Replace, ConcurrentRunsLeaveThePairOfOneRun) {
  put_dataset(work_, 1000, 300, 0);
  fs::rename(work_ / "recon.txt", work_ / "a.txt");
  put_dataset(work_, 1000, 300, 1);
  fs::rename(work_ / "recon.txt", work_ / "b.txt");
  auto args = [](const char* recon) {
    return std::vector<std::string>{"--coords", "xy.txt", "--order", "1", "--recon", recon, "--region", "XX", "--quiet"};
  };
  std::vector<std::map<std::string, std::string>> pairs;
  for (const char* recon : {"a.txt", "b.txt"}) {
    ASSERT_EQ(0, run(work_, args(recon)).status);
    pairs.push_back({{"!XX.CRN", read_file(work_ / "!XX.CRN")},
                     {"XX_Recon_Headers.txt", read_file(work_ / "XX_Recon_Headers.txt")}});
  }
  for (int i = 0; i < 6; ++i) {
    Child a = start(work_, args("a.txt"));
    Child b = start(work_, args("b.txt"));
    const Exit ea = finish(a), eb = finish(b);
    EXPECT_EQ(0, ea.status) << ea.err;
    EXPECT_EQ(0, eb.status) << eb.err;
    auto outputs = files_in(work_);
    for (const char* input : {"xy.txt", "a.txt", "b.txt"}) outputs.erase(input);
    EXPECT_TRUE(outputs == pairs[0] || outputs == pairs[1]);
  }
}

#ifndef _WIN32
// In a sticky folder that every user may write into (as /tmp is), a link
// that another user planted under an output's name is not followed: the
// run ends with exit 1 and a message naming the link and its owner, and
// writes nothing. A link of the user's own is followed as always.
TEST_F(Replace, LinkOfAnotherUserInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs the superuser to make it";
  put_dataset(work_, 20, 50, 0);
  fs::permissions(work_, fs::perms::all | fs::perms::sticky_bit);
  const fs::path precious = top_ / "precious.txt";
  write_file(precious, "the user's own file\n");
  fs::create_symlink(precious, work_ / "!XX.CRN");
  ASSERT_EQ(0, ::lchown((work_ / "!XX.CRN").c_str(), nobody, nobody));
  const Exit e = run(work_);
  EXPECT_EQ(1, e.status);
  EXPECT_EQ("fauxcrn: error: !XX.CRN: the output file is a symbolic link of the user 'nobody' in a folder that "
            "every user may write into; it is not followed\n",
            e.err);
  EXPECT_EQ("the user's own file\n", read_file(precious));
  EXPECT_FALSE(fs::exists(work_ / "XX_Recon_Headers.txt"));

  ASSERT_EQ(0, ::lchown((work_ / "!XX.CRN").c_str(), 0, 0));
  EXPECT_EQ(0, run(work_).status);
  EXPECT_NE("the user's own file\n", read_file(precious));
}

// A lock of the output folder that another run (or any user who may read
// the folder) holds is told at once on standard error and waited for; the
// run goes on when it is let go.
TEST_F(Replace, LockHeldByAnotherIsToldAndWaitedFor) {
  put_dataset(work_, 20, 50, 0);
  const int holder = ::open(work_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(0, ::flock(holder, LOCK_SH));
  Child child = start(work_, convert);
  const std::string told =
      "fauxcrn: waiting for another run that is putting files into the folder of the output files (60 s at most)\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(test_support::scaled_seconds(60));
  while ((!fs::exists(child.err) || read_file(child.err) != told) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(fs::exists(work_ / "!XX.CRN"));  // nothing in place while it waits
  ::close(holder);
  const Exit e = finish(child);
  EXPECT_EQ(0, e.status);
  EXPECT_EQ(told, e.err);
  EXPECT_TRUE(fs::exists(work_ / "!XX.CRN"));
}
#endif

}  // namespace
