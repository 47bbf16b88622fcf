// The built program as a child process: its exit status, its console and
// error streams, and its files, with the standard input from a file and the
// working directory a fresh one of each test's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path program = fs::path(FAUXCRN_BINARY_DIR) / "fauxcrn";
const fs::path source = FAUXCRN_SOURCE_DIR;

using test_support::read_file;
using test_support::write_file;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Exit {
  int status;  // the exit status, or -1 when the child did not exit
  std::string out, err;
};

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(program)) << program << " is not built";
    fs::create_directory(work_);
  }
  void TearDown() override {
    // A test may have taken the write permission away; the removal needs it.
    fs::permissions(work_, fs::perms::owner_all, fs::perm_options::add);
  }

  // Runs the program in the working directory with `answers` as its
  // standard input; its output streams go to files beside that directory.
  Exit run(std::string_view answers) {
    const fs::path in = top_ / "stdin", out = top_ / "stdout", err = top_ / "stderr";
    write_file(in, answers);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int fd_in = ::open(in.c_str(), O_RDONLY);
      const int fd_out = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int fd_err = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd_in < 0 || fd_out < 0 || fd_err < 0 || ::dup2(fd_in, 0) < 0 || ::dup2(fd_out, 1) < 0 ||
          ::dup2(fd_err, 2) < 0 || ::chdir(work_.c_str()) != 0)
        ::_exit(126);
      // The child's files and lines must not depend on the caller's settings.
      ::umask(022);
      ::unsetenv("UMASK");
      ::unsetenv("TABSIZE");
      ::execl(program.c_str(), "fauxcrn", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    EXPECT_GT(pid, 0);
    int wait_status = 0;
    EXPECT_EQ(pid, ::waitpid(pid, &wait_status, 0));
    const int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return {status, read_file(out), read_file(err)};
  }

  void put_example() {
    for (const char* name : {"sw_xy.txt", "sw_recon.txt"})
      fs::copy_file(source / "examples" / name, work_ / name);
  }
  void put_small() {
    fs::copy_file(source / "tests/driver/fixtures/small_xy.txt", work_ / "xy.txt");
    fs::copy_file(source / "tests/driver/fixtures/small_recon.txt", work_ / "recon.txt");
  }

  test_support::ScratchDir top_{"fauxcrn-program"};
  const fs::path work_ = top_ / "work";
};

constexpr std::string_view press_return = "Press RETURN to quit the program.\n";

TEST_F(Program, ConvertsTheExample) {
  put_example();
  const Exit e = run(read_file(source / "examples/answers.txt"));
  ASSERT_EQ(0, e.status) << e.err;
  EXPECT_EQ("", e.err);
  EXPECT_TRUE(e.out.ends_with(" \n |=== Okay, you are finished! ===|\n"));

  std::smatch count;
  ASSERT_TRUE(std::regex_search(e.out, count, std::regex("Number of grid points read in: ([ 0-9]{5})\n")));
  const std::size_t ngrid = std::stoul(count[1].str());
  EXPECT_GT(ngrid, 0u);

  // The header listing holds one line per grid point; the chronology file
  // holds the same lines, in the same order, each followed by its records.
  const std::vector<std::string> headers = lines_of(read_file(work_ / "SW_Recon_Headers.txt"));
  EXPECT_EQ(ngrid, headers.size());
  std::vector<std::string> crn_headers;
  for (const std::string& line : lines_of(read_file(work_ / "!SW.CRN"))) {
    if (line.size() == 120) {
      crn_headers.push_back(line);
    } else {
      EXPECT_EQ(80u, line.size()) << line;
      ASSERT_FALSE(crn_headers.empty()) << "a record before the first header line";
      EXPECT_EQ(crn_headers.back().substr(6, 6), line.substr(0, 6));
    }
  }
  EXPECT_EQ(headers, crn_headers);
}

TEST_F(Program, FullDeviceEndsWithTheSystemErrorReport) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  // The small run's output stays held until the close; the example's fills
  // the output buffer during the grid-point loop.
  struct Case {
    bool example;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.example ? "example" : "small");
    TearDown();
    top_.clear();
    SetUp();
    if (c.example) put_example(); else put_small();
    fs::create_symlink("/dev/full", work_ / "!SW.CRN");
    const Exit e = run(c.example ? "sw_xy.txt\n1\nsw_recon.txt\nSW\n\n" : "xy.txt\n1\nrecon.txt\nSW\n\n");
    EXPECT_EQ(255, e.status);
    EXPECT_TRUE(std::regex_match(e.err, std::regex("\\? System Error:\n"
                                                   "\\? No space left on device\n"
                                                   "\\? (WRITE|CLOSE)\\(UNIT=10,\\.\\.\\.\n")))
        << e.err;
    EXPECT_TRUE(e.out.ends_with(press_return)) << e.out;
    EXPECT_EQ(std::string::npos, e.out.find("finished"));
  }
}

TEST_F(Program, DirectoryWithoutWritePermissionEndsWithTheReport) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write anywhere";
  put_small();
  fs::permissions(work_, fs::perms::owner_read | fs::perms::owner_exec);
  const Exit e = run("xy.txt\n1\nrecon.txt\nSW\n\n");
  EXPECT_EQ(255, e.status);
  EXPECT_EQ(
      "? System Error:\n"
      "? Permission denied\n"
      "? OPEN(UNIT=9,...\n",
      e.err);
  EXPECT_TRUE(e.out.ends_with("==> " + std::string(press_return))) << e.out;
  EXPECT_FALSE(fs::exists(work_ / "SW_Recon_Headers.txt"));
}

TEST_F(Program, ExitStatusesOfTheOtherEnds) {
  put_small();
  write_file(work_ / "bad.txt", "title\n1900.5 1 2 3\n");
  struct Case {
    std::string answers;
    int status;
  };
  const Case cases[] = {
      {"/\n", 0},                                  // left at the first question
      {"xy.txt\n1\nbad.txt\n", 1},                  // a year record that cannot be read
      {"xy.txt\n1\n", 255},                        // end of input at a question
      {"xy.txt\n1\nrecon.txt\nSW\n", 0},           // end of input at the closing pause
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    EXPECT_EQ(c.status, run(c.answers).status);
  }
}

}  // namespace
