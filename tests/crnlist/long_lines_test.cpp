// What one line may cost crnlist: a line is held only as far as a record
// layout reads it, so that a long line costs no more memory than a block and
// is listed as ever; a line longer than any series file holds (64 MiB) ends
// the listing of its file with status 1, and an endless one (a device, a
// pipe that never sends a line end) ends it after that much.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/crnlist/crnlist_support.hpp"
#include "tests/support/child_run.hpp"
#include "tests/support/platform.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/slowdown.hpp"

namespace {

namespace fs = std::filesystem;
using crnlist_test::crnlist;
using crnlist_test::header;
using crnlist_test::heading;
using crnlist_test::Listing;
using crnlist_test::SeriesFile;
using test_support::read_file;
using test_support::ScratchDir;

const fs::path program = test_support::built_program("crnlist");

const std::string row_1 =
    "     1  GP0001      1703    1705        3      1.000      0.500      1.500    10.00\n";
const std::string row_2 =
    "     2  GP0002      1801    1802        2      0.750      0.500      1.000     9.00\n";

// A file of two series, each after its header line, with `between` as
// line 3, between them; 5 lines.
void two_series(const fs::path& path, const std::string& between) {
  SeriesFile(path)
      .line(header("GP0001", "1703  1705"))
      .series("IW", "GP0001", 1703, {1.0f, 0.5f, 1.5f}, {10, 10, 10})
      .line(between)
      .line(header("GP0002", "1801  1802"))
      .series("IW", "GP0002", 1801, {0.5f, 1.0f}, {9, 9});
}

struct Measured {
  int status = -1;
  std::string out;
  std::string err;
  long peak_kib = 0;  // the program's peak resident memory
};

#ifndef _WIN32
// The built crnlist run on `args` as the child of a child, so that the
// middle one's RUSAGE_CHILDREN is the program's alone, under a net of
// address space and time that a program holding the whole of an endless
// line meets long before it takes the machine.
Measured run_measured(const std::vector<std::string>& args) {
  test_support::ChildRun middle;
  middle.seconds = test_support::scaled_seconds(120);
  const test_support::ChildExit m = test_support::run_child(middle, [&args] {
    test_support::ChildRun run;
    run.program = program;
    run.argv = {"crnlist"};
    run.argv.insert(run.argv.end(), args.begin(), args.end());
    run.seconds = test_support::scaled_seconds(60);
    // The sanitizers reserve more address space than this; an emulator is
    // not bound by it.
    if (test_support::full_sizes) run.memory_bytes = std::uint64_t{1} << 30;
    const test_support::ChildExit e = test_support::run_child(run);
    struct rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    std::cout << usage.ru_maxrss << '\n' << e.status << '\n' << e.out;
    std::cerr << e.err;
    return 0;
  });
  Measured r;
  std::istringstream out(m.out);
  out >> r.peak_kib >> r.status;
  out.ignore(1);
  r.out = m.out.substr(static_cast<std::size_t>(out.tellg()));
  r.err = m.err;
  return r;
}

// The program's peak memory: far below what holding a line of 64 MiB takes,
// far above a listing's own few megabytes (and the blocks a read ahead
// keeps). A slower build (the sanitizers, an emulator) counts memory of its
// own.
void expect_bounded(const Measured& r) {
  constexpr long most_kib = 32 << 10;
  if (test_support::full_sizes) {
    EXPECT_LT(r.peak_kib, most_kib);
  }
}
#endif

#define SKIP_WITHOUT_CHILD_OF_CHILD()                                     \
  SKIP_ON_WINDOWS("needs fork and the peak memory of a child's child"); \
  ASSERT_TRUE(fs::exists(program)) << program << " is not built"

TEST(LongLines, AnEndlessLineEndsTheListingAfter64MiB) {
  SKIP_WITHOUT_CHILD_OF_CHILD();
#ifndef _WIN32
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero on this system";
  const Measured r = run_measured({"/dev/zero"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(heading, r.out);
  EXPECT_EQ("crnlist: error: /dev/zero: line 1: a line longer than 64 MiB ends the reading after 0 series\n", r.err);
  expect_bounded(r);
#endif
}

// A regular file of a line longer than 64 MiB between two series: the first
// is listed, and the line ends the listing, with the line named.
TEST(LongLines, ALineLongerThan64MiBEndsTheListing) {
  SKIP_WITHOUT_CHILD_OF_CHILD();
#ifndef _WIN32
  const ScratchDir dir("crnlist-long");
  const fs::path file = dir / "long.crn";
  two_series(file, std::string(std::size_t{70} << 20, 'x'));
  const Measured r = run_measured({file.string()});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(heading + row_1, r.out);
  EXPECT_EQ("crnlist: error: " + file.string() +
                ": line 3: a line longer than 64 MiB ends the reading after 1 series\n",
            r.err);
  expect_bounded(r);
#endif
}

// A pipe is read as a stream, as a file is: a whole series file through it
// is listed as the file is; an endless line through it ends the listing
// after 64 MiB.
TEST(LongLines, APipeIsReadAsAFileIs) {
  SKIP_WITHOUT_CHILD_OF_CHILD();
#ifndef _WIN32
  const ScratchDir dir("crnlist-long");
  const fs::path file = dir / "two.crn";
  two_series(file, "a note between the series");
  const std::string text = read_file(file);
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  // The writer meets the end of the reading as a failed write, not a signal.
  const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
  for (const bool endless : {false, true}) {
    SCOPED_TRACE(endless ? "an endless line" : "a whole file");
    std::thread writer([&] {
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      if (fd < 0) return;
      bool writing = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      const std::string block(std::size_t{1} << 16, 'y');
      while (endless && writing) writing = ::write(fd, block.data(), block.size()) > 0;
      ::close(fd);
    });
    const Measured r = run_measured({fifo.string()});
    // A writer still waiting for a reader (the program did not open the
    // pipe) is let go.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    writer.join();
    if (endless) {
      EXPECT_EQ(1, r.status);
      EXPECT_EQ(heading + row_1 + row_2, r.out);
      EXPECT_EQ("crnlist: error: " + fifo.string() +
                    ": line 6: a line longer than 64 MiB ends the reading after 2 series\n",
                r.err);
    } else {
      EXPECT_EQ(0, r.status);
      EXPECT_EQ(heading + row_1 + row_2 + "2 series, 5 values\n", r.out);
      EXPECT_EQ("", r.err);
    }
    expect_bounded(r);
  }
  std::signal(SIGPIPE, old_handler);
#endif
}

// Lines far longer than a block but shorter than 64 MiB are listed as the
// same file without their trailing columns: 1 MiB after an index record,
// after a header line (which makes it no header of a site, as it is
// longer than one), after a text line, and a line of TABs that expands
// beyond the memory under the widest TABSIZE, which is passed over as a
// blank line without being expanded.
TEST(LongLines, LongButLegalLinesAreListedAsEver) {
  const ScratchDir dir("crnlist-long");
  const fs::path plain = dir / "plain.crn";
  const fs::path padded = dir / "padded.crn";
  two_series(plain, "a note");
  const std::string tail(std::size_t{1} << 20, ' ');
  std::istringstream lines(read_file(plain));
  std::ofstream out(padded, std::ios::binary);
  for (std::string line; std::getline(lines, line);) {
    out << line << (line.starts_with("GP0002") || line.starts_with("SW") || line == "a note" ? tail : "") << '\n';
    if (line == "a note") out << std::string(200000, '\t') << '\n';
  }
  out.close();

  const Listing expected = crnlist({plain.string()});
  ASSERT_EQ(heading + row_1 + row_2 + "2 series, 5 values\n", expected.out);
  SKIP_ON_WINDOWS("needs fork and a limit of the address space (setrlimit)");
#ifndef _WIN32
  // In a child whose address space is limited where that binds: a line of
  // TABs expanded whole would take 20 GB.
  test_support::ChildRun child;
  if (test_support::full_sizes) child.memory_bytes = std::uint64_t{1} << 30;
  const test_support::ChildExit r = test_support::run_child(child, [&padded] {
    test_support::set_environment("TABSIZE", "99999");
    const Listing listing = crnlist({padded.string()});
    std::cout << listing.out;
    std::cerr << listing.err;
    return listing.status;
  });
  EXPECT_EQ(expected.status, r.status);
  EXPECT_EQ(expected.out, r.out);
  EXPECT_EQ(expected.err, r.err);
#endif
  // The header lines are no sites' now: the regions stay empty.
  const Listing csv = crnlist({"--csv", padded.string()});
  EXPECT_NE(std::string::npos, csv.out.find(padded.string() + ",1,GP0001,,,,1703,"));
}

}  // namespace
