// The built program as a child process: its exit status, its console and
// error streams, and its files, with the standard input from a file and the
// working directory a fresh one of each test's own.
//
// Permission bits do not bind the superuser, so when the tests run as root
// the child drops to the unprivileged user "nobody" before it starts the
// program, and the working directory and the files put into it are handed
// over to that user first. A file without read permission, or a directory
// without write permission, then stops the program as it stops any user.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_run.hpp"
#include "tests/support/dialogue_text.hpp"
#include "tests/support/platform.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/slowdown.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path program = test_support::built_program("fauxcrn");
const fs::path source = FAUXCRN_SOURCE_DIR;
const fs::path fixtures = source / "tests/driver/fixtures";

using test_support::pad;
using test_support::question;
using test_support::read_file;
using test_support::write_file;

using test_support::as_superuser;
#ifndef _WIN32
using test_support::nobody_gid;
using test_support::nobody_uid;
#endif

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const std::string ask_xy = question("Open Corvane XY coordinate file");
const std::string ask_order = question("Read as LAT LON (1) or LON LAT (2)");
const std::string ask_recon = question("Open Corvane reconstruction file");
const std::string ask_region = question("For header, enter your 2-character region id");

// `text` with `insert` put after the first `after` in it.
std::string inserted(std::string text, std::string_view after, std::string_view insert) {
  const std::size_t at = text.find(after);
  EXPECT_NE(std::string::npos, at) << after;
  if (at != std::string::npos) text.insert(at + after.size(), insert);
  return text;
}

// `text` up to the end of the first `end` in it.
std::string up_to(const std::string& text, std::string_view end) {
  const std::size_t at = text.find(end);
  EXPECT_NE(std::string::npos, at) << end;
  return at == std::string::npos ? text : text.substr(0, at + end.size());
}

// Bytes from a fixed seed, so that every run of a test sees the same file.
// `alphabet` empty means any byte. `line_end_every` 0 means no LF at all
// (LFs drawn from any byte become 0xFF); n puts an LF at about every n-th byte.
std::string garbage(std::size_t size, std::uint32_t seed, std::string_view alphabet,
                    std::size_t line_end_every) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) {
    const std::uint32_t r = gen();
    b = alphabet.empty() ? static_cast<char>(r & 0xFF) : alphabet[r % alphabet.size()];
    if (b == '\n' && line_end_every == 0) b = '\xFF';
    if (line_end_every != 0 && (r >> 8) % line_end_every == 0) b = '\n';
  }
  return bytes;
}

using Exit = test_support::ChildExit;

constexpr std::string_view press_return = "Press RETURN to quit the program.\n";
constexpr std::string_view finished = " \n |=== Okay, you are finished! ===|\n";

const std::string end_of_input_report =
    "? Run-time error:\n"
    "? Attempt to read past end of file\n"
    "? READ(UNIT=*,...\n";

// The small grid's third point lacks its middle year: told at the end of the
// conversion.
const std::string small_gap_warning =
    "fauxcrn: warning: recon.txt: grid points with missing values inside their series: 1 (first gap: GP0003 in "
    "1902 at line 3); the values after a gap are dated as if there were none\n";

// Warnings about the data: lines of their own on the error stream.
const std::string any_warnings = "(fauxcrn: warning: [^\n]+\n)*";

const std::regex any_report(
    any_warnings +
    "\\? (Run-time error|System Error):\n"
    "\\? [^\n]+\n"
    "\\? (READ|WRITE|OPEN|CLOSE|REWIND|BACKSPACE)\\(UNIT=(\\*|[0-9]+|INTERNAL),\\.\\.\\.\n"
    "(\\? FILE=[^\n]+\n)?");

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
  // standard input.
  // The child is killed by SIGALRM if it runs longer than `seconds` (in a
  // native build; scaled by a slower build's slowdown), a net against a hang.
  // With `memory_bytes`, the child's address space is limited to that many
  // bytes.
  Exit run(std::string_view answers, unsigned seconds = 120, std::uint64_t memory_bytes = 0) {
    hand_over();
    test_support::ChildRun child;
    child.program = program;
    child.argv = {"fauxcrn"};
    child.input = answers;
    child.dir = work_;
    child.seconds = seconds;
    child.memory_bytes = memory_bytes;
    child.as_nobody = true;
    return test_support::run_child(child);
  }

  // Makes the scratch directories reachable for the child's user, and, when
  // the tests run as the superuser, gives the working directory and all it
  // holds to "nobody". Permission bits stay as the test set them.
  void hand_over() {
    fs::permissions(top_.path(),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec);
    if (!as_superuser()) return;
#ifndef _WIN32
    EXPECT_EQ(0, ::lchown(work_.c_str(), nobody_uid, nobody_gid));
    for (const auto& entry : fs::recursive_directory_iterator(work_))
      EXPECT_EQ(0, ::lchown(entry.path().c_str(), nobody_uid, nobody_gid)) << entry.path();
#endif
  }

  void fresh_work() {
    TearDown();
    top_.clear();
    SetUp();
  }

  void put_example() {
    for (const char* name : {"sw_xy.txt", "sw_recon.txt"})
      fs::copy_file(source / "examples" / name, work_ / name);
  }
  void put_small() {
    fs::copy_file(fixtures / "small_xy.txt", work_ / "xy.txt");
    fs::copy_file(fixtures / "small_recon.txt", work_ / "recon.txt");
  }

  bool holds_header_lines(std::string_view name) {
    const fs::path path = work_ / name;
    return fs::is_regular_file(path) && fs::file_size(path) > 0;
  }

  // A run for the region SW that ended normally: the closing message was
  // shown, the header listing holds one 120-character line per grid point reported, and the
  // chronology file holds the same lines in the same order, each followed by
  // its index records. Returns the number of grid points.
  std::size_t expect_complete_outputs(const Exit& e) {
    EXPECT_EQ(0, e.status);
    EXPECT_TRUE(std::regex_match(e.err, std::regex(any_warnings))) << e.err;
    EXPECT_TRUE(e.out.ends_with(finished)) << e.out.substr(e.out.size() - std::min<std::size_t>(e.out.size(), 400));
    std::smatch count;
    if (!std::regex_search(e.out, count, std::regex("Number of grid points read in: ([ 0-9]{5})\n"))) {
      ADD_FAILURE() << "no count of grid points";
      return 0;
    }
    const std::size_t ngrid = std::stoul(count[1].str());

    const std::vector<std::string> headers = lines_of(read_file(work_ / "SW_Recon_Headers.txt"));
    EXPECT_EQ(ngrid, headers.size());
    std::vector<std::string> crn_headers;
    for (const std::string& line : lines_of(read_file(work_ / "!SW.CRN"))) {
      if (line.size() == 120) {
        crn_headers.push_back(line);
      } else {
        EXPECT_EQ(80u, line.size()) << line;
        if (crn_headers.empty()) {
          ADD_FAILURE() << "a record before the first header line";
          break;
        }
        EXPECT_EQ(crn_headers.back().substr(6, 6), line.substr(0, 6));
      }
    }
    EXPECT_EQ(headers, crn_headers);
    return ngrid;
  }

  // A run on input that may be damaged in any way: it ends by itself, within
  // its time, with the status that the input gives (each input gives one),
  // and the end looks like what it is.
  void expect_clean_end(const Exit& e, int status) {
    ASSERT_EQ(0, e.signal) << "ended by signal " << e.signal << "\n" << e.err;
    EXPECT_EQ(status, e.status) << e.err;
    switch (e.status) {
      case 0:
        expect_complete_outputs(e);
        break;
      case 1:
        EXPECT_TRUE(std::regex_match(e.err, std::regex("fauxcrn: error: [^\n]+\n" + any_warnings))) << e.err;
        EXPECT_TRUE(std::regex_search(
            e.out, std::regex("\n Error reading the Corvane reconstructions: line [ 0-9]{5}[0-9]\n$")))
            << e.out.substr(e.out.size() - std::min<std::size_t>(e.out.size(), 400));
        EXPECT_FALSE(fs::exists(work_ / "SW_Recon_Headers.txt"));
        EXPECT_FALSE(fs::exists(work_ / "!SW.CRN"));
        break;
      case 255:
        EXPECT_TRUE(std::regex_match(e.err, any_report)) << e.err;
        EXPECT_TRUE(e.out.ends_with(press_return));
        EXPECT_EQ(std::string::npos, e.out.find("finished"));
        break;
      default:
        ADD_FAILURE() << "exit status " << e.status << "\n" << e.err;
    }
  }

  test_support::ScratchDir top_{"fauxcrn-program"};
  const fs::path work_ = top_ / "work";
};

TEST_F(Program, ConvertsTheExample) {
  put_example();
  const Exit e = run(read_file(source / "examples/answers.txt"));
  ASSERT_EQ(0, e.status) << e.err;
  EXPECT_GT(expect_complete_outputs(e), 0u);
  EXPECT_EQ("", e.err);
}

TEST_F(Program, FullDeviceEndsWithTheSystemErrorReport) {
  SKIP_ON_WINDOWS("no /dev/full");
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  // The small run's output stays held until the close; the example's fills
  // the output buffer during the grid-point loop.
  struct Case {
    bool example;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.example ? "example" : "small");
    fresh_work();
    if (c.example) put_example(); else put_small();
    fs::create_symlink("/dev/full", work_ / "!SW.CRN");
    const Exit e = run(c.example ? "sw_xy.txt\n1\nsw_recon.txt\nSW\n\n" : "xy.txt\n1\nrecon.txt\nSW\n\n");
    EXPECT_EQ(255, e.status);
    EXPECT_TRUE(std::regex_match(e.err, std::regex("\\? System Error:\n"
                                                   "\\? No space left on device\n"
                                                   "\\? (WRITE|CLOSE)\\(UNIT=10,\\.\\.\\.\n"
                                                   "\\? FILE=!SW\\.CRN\n")))
        << e.err;
    EXPECT_TRUE(e.out.ends_with(press_return)) << e.out;
    EXPECT_EQ(std::string::npos, e.out.find("finished"));
  }
}

TEST_F(Program, DirectoryWithoutWritePermissionEndsWithTheReport) {
  SKIP_ON_WINDOWS("directories have no permission bits");
  put_small();
  fs::permissions(work_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const Exit e = run("xy.txt\n1\nrecon.txt\nSW\n\n");
  EXPECT_EQ(255, e.status);
  EXPECT_EQ(
      "? System Error:\n"
      "? Permission denied\n"
      "? OPEN(UNIT=9,...\n"
      "? FILE=SW_Recon_Headers.txt\n",
      e.err);
  EXPECT_TRUE(e.out.ends_with("==> " + std::string(press_return))) << e.out;
  EXPECT_FALSE(fs::exists(work_ / "SW_Recon_Headers.txt"));
  EXPECT_FALSE(fs::exists(work_ / "!SW.CRN"));
}

TEST_F(Program, OutputFileThatCannotBeWrittenEndsWithTheReport) {
  SKIP_ON_WINDOWS("files have no permission bits");
  // A read-only file of an output's name keeps its old lines; an output that
  // was opened before the failure holds none of this run's lines.
  struct Case {
    const char* in_the_way;
    bool directory;
    const char* message;
    const char* unit;
    const char* other;
  };
  const Case cases[] = {
      {"SW_Recon_Headers.txt", false, "Permission denied", "9", "!SW.CRN"},
      {"!SW.CRN", false, "Permission denied", "10", "SW_Recon_Headers.txt"},
      {"!SW.CRN", true, "Is a directory", "10", "SW_Recon_Headers.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in_the_way) + (c.directory ? " directory" : " read-only"));
    fresh_work();
    put_small();
    const fs::path way = work_ / c.in_the_way;
    if (c.directory) {
      fs::create_directory(way);
    } else {
      write_file(way, "an old line\n");
      fs::permissions(way, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    const Exit e = run("xy.txt\n1\nrecon.txt\nSW\n\n");
    EXPECT_EQ(255, e.status);
    EXPECT_EQ(std::string("? System Error:\n? ") + c.message + "\n? OPEN(UNIT=" + c.unit + ",...\n? FILE=" +
                  c.in_the_way + "\n",
              e.err);
    EXPECT_TRUE(e.out.ends_with(ask_region + std::string(press_return))) << e.out;
    if (!c.directory) {
      EXPECT_EQ("an old line\n", read_file(way));
    }
    EXPECT_FALSE(holds_header_lines(c.other));
  }
}

TEST_F(Program, InputThatCannotBeOpenedIsNotFoundAndAskedForAgain) {
  SKIP_ON_WINDOWS("files have no permission bits");
  const std::string console = read_file(fixtures / "small_console.txt");
  const std::string headers = read_file(fixtures / "small_headers.txt");
  const std::string crn = read_file(fixtures / "small.crn");
  const std::string xy_not_found = "\n Corvane coordinate file not found. Try again or / to exit.\n";
  const std::string recon_not_found = "\n Corvane reconstruction file not found. Try again or / to exit.\n";
  struct Case {
    const char* what;
    bool directory;
    bool coordinates;
  };
  const Case cases[] = {
      {"directory at the coordinate question", true, true},
      {"unreadable file at the coordinate question", false, true},
      {"directory at the reconstruction question", true, false},
      {"unreadable file at the reconstruction question", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_work();
    put_small();
    const fs::path bad = work_ / "bad.txt";
    if (c.directory) {
      fs::create_directory(bad);
    } else {
      fs::copy_file(work_ / (c.coordinates ? "xy.txt" : "recon.txt"), bad);
      fs::permissions(bad, fs::perms::none);
    }
    const Exit e =
        run(c.coordinates ? "bad.txt\nxy.txt\n1\nrecon.txt\nSW\n\n" : "xy.txt\n1\nbad.txt\nrecon.txt\nSW\n\n");
    EXPECT_EQ(0, e.status);
    EXPECT_EQ(small_gap_warning, e.err);
    EXPECT_EQ(c.coordinates ? inserted(console, ask_xy, xy_not_found + ask_xy)
                            : inserted(console, ask_recon, recon_not_found + ask_recon),
              e.out);
    EXPECT_EQ(headers, read_file(work_ / "SW_Recon_Headers.txt"));
    EXPECT_EQ(crn, read_file(work_ / "!SW.CRN"));
  }
}

// Standard output redirected into an input file would write the run's
// console text into it and read it back as data: the run ends with exit 1
// and a message naming the file, and the file keeps its bytes. In the
// dialogue the console text is held until the inputs are open, so that not
// even the introduction reaches the file.
TEST_F(Program, StandardOutputIntoAnInputIsRefused) {
  const struct {
    const char* what;
    const char* into;
    std::vector<std::string> argv;
  } cases[] = {
      {"dialogue, the coordinate file", "xy.txt", {"fauxcrn"}},
      {"dialogue, the reconstruction file", "recon.txt", {"fauxcrn"}},
      {"batch mode, the reconstruction file", "recon.txt",
       {"fauxcrn", "--coords", "xy.txt", "--order", "1", "--recon", "./recon.txt", "--region", "SW"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_work();
    put_small();
    const std::string before = read_file(work_ / c.into);
    hand_over();
    test_support::ChildRun child;
    child.program = program;
    child.argv = c.argv;
    child.input = "xy.txt\n1\nrecon.txt\nSW\n\n";
    child.dir = work_;
    child.out_path = work_ / c.into;
    child.as_nobody = true;
    const Exit e = test_support::run_child(child);
    EXPECT_EQ(1, e.status);
    EXPECT_NE(std::string::npos, e.err.find(": standard output is redirected into this input file\n")) << e.err;
    EXPECT_EQ(before, read_file(work_ / c.into));
    EXPECT_FALSE(fs::exists(work_ / "!SW.CRN"));
  }
  // Redirected into a file that is no input, the dialogue shows all it did.
  fresh_work();
  put_small();
  const fs::path shown = work_ / "console.txt";
  write_file(shown, "");
  hand_over();
  test_support::ChildRun child;
  child.program = program;
  child.argv = {"fauxcrn"};
  child.input = "xy.txt\n1\nrecon.txt\nSW\n\n";
  child.dir = work_;
  child.out_path = shown;
  child.as_nobody = true;
  EXPECT_EQ(0, test_support::run_child(child).status);
  EXPECT_EQ(read_file(fixtures / "small_console.txt"), read_file(shown));
}

TEST_F(Program, EndOfInputAtEveryQuestion) {
  const std::string console = read_file(fixtures / "small_console.txt");
  struct Case {
    std::string answers;
    std::string open_question;  // empty: the input ends at the closing pause
  };
  const Case cases[] = {
      {"", ask_xy},
      {"xy.txt\n", ask_order},
      {"xy.txt", ask_order},  // a last answer without its line end
      {"xy.txt\n1\n", ask_recon},
      {"xy.txt\n1\nrecon.txt\n", ask_region},
      {"xy.txt\n1\nrecon.txt\nSW\n", ""},
      {"xy.txt\n1\nrecon.txt\nSW", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    fresh_work();
    put_small();
    const Exit e = run(c.answers);
    if (c.open_question.empty()) {
      EXPECT_EQ(0, e.status);
      EXPECT_EQ(small_gap_warning, e.err);
      EXPECT_EQ(console, e.out);
      EXPECT_EQ(read_file(fixtures / "small_headers.txt"), read_file(work_ / "SW_Recon_Headers.txt"));
      EXPECT_EQ(read_file(fixtures / "small.crn"), read_file(work_ / "!SW.CRN"));
    } else {
      EXPECT_EQ(255, e.status);
      EXPECT_EQ(end_of_input_report, e.err);
      EXPECT_EQ(up_to(console, c.open_question) + "\n" + std::string(press_return), e.out);
      EXPECT_FALSE(fs::exists(work_ / "SW_Recon_Headers.txt"));
      EXPECT_FALSE(fs::exists(work_ / "!SW.CRN"));
    }
  }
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

// Lines of 50 MB natively; in a slower build lines of 8 MB, which still
// outrun every block the program reads a file or the console in, and the
// size from which a file is read ahead.
constexpr std::size_t long_line_bytes = test_support::heavy_size(50'000'000, 8'000'000);

TEST_F(Program, FiftyMegabyteLinesOfTheSmallRun) {
  // One line of the small run at a time goes on for 50 MB: the title line,
  // a coordinate record or a year record after its last value (with numbers,
  // words and separators of every kind), or an answer typed at a question.
  // Only the first characters of each count, so the run is the small one.
  enum class Long { title, coordinate_record, year_record, file_answer, region_answer };
  struct Case {
    const char* what;
    Long line;
  };
  const Case cases[] = {
      {"title line", Long::title},
      {"coordinate record", Long::coordinate_record},
      {"year record", Long::year_record},
      {"answer to the coordinate question", Long::file_answer},
      {"answer to the region id question", Long::region_answer},
  };
  const std::string console = read_file(fixtures / "small_console.txt");
  const std::string xy_not_found = "\n Corvane coordinate file not found. Try again or / to exit.\n";
  auto lengthened = [](std::string line) {
    constexpr std::string_view chunk = " 7.25 abc 1.2.3 ,, 9*8 NaN x/y 1e99 -";
    line.reserve(long_line_bytes + chunk.size());
    while (line.size() < long_line_bytes) line += chunk;
    return line;
  };
  auto joined = [](const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_work();
    std::vector<std::string> xy = lines_of(read_file(fixtures / "small_xy.txt"));
    std::vector<std::string> recon = lines_of(read_file(fixtures / "small_recon.txt"));
    std::vector<std::string> answers = {"xy.txt", "1", "recon.txt", "SW", ""};
    ASSERT_EQ(3u, xy.size());
    ASSERT_EQ(4u, recon.size());
    switch (c.line) {
      case Long::title: recon[0] = lengthened(recon[0]); break;
      case Long::coordinate_record: xy[0] = lengthened(xy[0]); break;
      case Long::year_record: recon[1] = lengthened(recon[1]); break;
      case Long::file_answer: answers.insert(answers.begin(), "nothing" + std::string(long_line_bytes, 'x')); break;
      case Long::region_answer: answers[3] = "SW" + std::string(long_line_bytes, 'x'); break;
    }
    write_file(work_ / "xy.txt", joined(xy));
    write_file(work_ / "recon.txt", joined(recon));

    const Exit e = run(joined(answers));
    ASSERT_EQ(0, e.signal);
    EXPECT_EQ(0, e.status) << e.err;
    // What follows the last value of a record is passed over, and told; so
    // is a file name answer longer than its field, shown by its first
    // characters.
    std::string extra;
    if (c.line == Long::year_record) {
      extra = "fauxcrn: warning: recon.txt: year lines with more entries than the year and 3 values: 1, the first "
              "at line 2; the extra entries are passed over\n";
    }
    if (c.line == Long::coordinate_record) {
      extra = "fauxcrn: warning: xy.txt: coordinate lines with more than two numbers: 1, the first at line 1; the "
              "numbers after the second are passed over, and an id column before the coordinates is read as a "
              "coordinate\n";
    }
    const std::string cut =
        c.line == Long::file_answer
            ? "fauxcrn: warning: the file name typed is longer than 40 characters and is cut to 'nothing" +
                  std::string(33, 'x') + "'; the whole name typed is 'nothing" + std::string(193, 'x') + "...' (" +
                  std::to_string(long_line_bytes + 7) + " characters)\n"
            : "";
    EXPECT_EQ(cut + extra + extra + small_gap_warning, e.err);
    EXPECT_EQ(c.line == Long::file_answer ? inserted(console, ask_xy, xy_not_found + ask_xy) : console, e.out);
    EXPECT_EQ(read_file(fixtures / "small_headers.txt"), read_file(work_ / "SW_Recon_Headers.txt"));
    EXPECT_EQ(read_file(fixtures / "small.crn"), read_file(work_ / "!SW.CRN"));
  }
}

TEST_F(Program, FiftyMegabyteYearRecordOfFiftyThousandGridPoints) {
  // The same three years of 50000 grid points (8000 in a slower build), once
  // written compactly and once with every value of the first year widened to
  // 1000 characters: blanks before it, zeros after its last decimal, or zeros
  // before its first digit. Both runs must give the same console and the same
  // files.
  constexpr int ngrid = static_cast<int>(test_support::heavy_size(50000, 8000));
  constexpr std::size_t width = 1000;
  std::string xy;
  for (int k = 0; k < ngrid; ++k)
    xy += std::to_string(20 + k % 40) + "." + std::to_string(k % 4 * 25) + " -" + std::to_string(80 + k / 1000) +
          ".5\n";
  write_file(work_ / "xy.txt", xy);

  auto value = [](int year, int k) -> std::string {
    if ((k * 31 + year * 7) % 11 == 0) return "-99.999";
    const int eighths = (k * 7 + year * 13) % 33 - 16;
    const int a = eighths < 0 ? -eighths : eighths;
    const char* fraction[] = {"000", "125", "250", "375", "500", "625", "750", "875"};
    std::string v = eighths < 0 ? "-" : "";
    v += std::to_string(a / 8);
    v += '.';
    v += fraction[a % 8];
    return v;
  };
  auto widened = [&](std::string v, int k) -> std::string {
    const std::size_t fill = width - 1 - v.size();
    switch (k % 3) {
      case 0:
        return std::string(fill, ' ') + v;
      case 1:
        return v + std::string(fill, '0');
      default: {
        const std::size_t digits_at = v.front() == '-' ? 1 : 0;
        v.insert(digits_at, fill, '0');
        return v;
      }
    }
  };
  std::string compact = "Fifty thousand grid points\n", wide = compact;
  compact.reserve(ngrid * 24);
  wide.reserve(width * ngrid + ngrid * 24);
  for (int year = 0; year < 3; ++year) {
    const std::string y = std::to_string(1901 + year);
    compact += y;
    wide += y;
    for (int k = 0; k < ngrid; ++k) {
      compact += ' ';
      compact += value(year, k);
      wide += ' ';
      wide += year == 0 ? widened(value(year, k), k) : value(year, k);
    }
    compact += "\n";
    wide += "\n";
  }
  ASSERT_GE(wide.size(), long_line_bytes);

  const std::string answers = "xy.txt\n1\nrecon.txt\nSW\n\n";
  write_file(work_ / "recon.txt", compact);
  const Exit expected = run(answers);
  ASSERT_EQ(0, expected.status) << expected.err;
  const std::string count = std::to_string(ngrid);
  EXPECT_NE(std::string::npos,
            expected.out.find(" Number of grid points read in: " + std::string(5 - count.size(), ' ') + count + "\n"));
  EXPECT_NE(std::string::npos, expected.out.find(" Corvane reconstructions read:   1901  1903     3\n"));
  EXPECT_EQ(std::size_t{ngrid}, expect_complete_outputs(expected));
  const std::string headers = read_file(work_ / "SW_Recon_Headers.txt");
  const std::string crn = read_file(work_ / "!SW.CRN");

  fs::remove(work_ / "SW_Recon_Headers.txt");
  fs::remove(work_ / "!SW.CRN");
  write_file(work_ / "recon.txt", wide);
  const Exit e = run(answers);
  ASSERT_EQ(0, e.signal);
  EXPECT_EQ(0, e.status) << e.err;
  EXPECT_NE("", expected.err);  // series with gaps
  EXPECT_EQ(expected.err, e.err);
  EXPECT_EQ(expected.out, e.out);
  EXPECT_TRUE(headers == read_file(work_ / "SW_Recon_Headers.txt")) << "the header listings differ";
  EXPECT_TRUE(crn == read_file(work_ / "!SW.CRN")) << "the chronology files differ";
}

// A named pipe whose writer sends a whole file and closes its end. The
// reader sees the end of the file only when no writing end is left open, so
// an input file that is not a regular file is opened for reading only: held
// for reading and writing, the pipe would wait for itself forever.
TEST_F(Program, NamedPipeAsInputFileEndsWithItsWriter) {
  SKIP_ON_WINDOWS("needs mkfifo and fork");
#ifndef _WIN32
  struct Case {
    const char* what;
    bool coordinates;
  };
  for (const Case c : {Case{"coordinate file", true}, Case{"reconstruction file", false}}) {
    SCOPED_TRACE(c.what);
    fresh_work();
    put_small();
    const fs::path pipe = work_ / "pipe";
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    const std::string text = read_file(work_ / (c.coordinates ? "xy.txt" : "recon.txt"));
    const pid_t writer = ::fork();
    if (writer == 0) {
      const int fd = ::open(pipe.c_str(), O_WRONLY);
      const bool sent = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::_exit(sent && ::close(fd) == 0 ? 0 : 1);
    }
    ASSERT_GT(writer, 0);
    const Exit e = run(c.coordinates ? "pipe\n1\nrecon.txt\nSW\n\n" : "xy.txt\n1\npipe\nSW\n\n", 20);
    ::kill(writer, SIGKILL);  // still waiting when the program never opened the pipe
    ::waitpid(writer, nullptr, 0);
    if (c.coordinates) {
      // The order check reads the file a second time, which a pipe cannot
      // give (a pipe cannot be rewound): the failure report.
      expect_clean_end(e, 255);
    } else {
      ASSERT_EQ(0, e.signal);
      EXPECT_EQ(0, e.status) << e.err;
      // The header lines name the file as typed: "pipe" where the fixtures
      // have "recon.txt", in the same 30 columns.
      const auto named_pipe = [](std::string text) {
        for (std::size_t at = text.find("recon.txt"); at != std::string::npos; at = text.find("recon.txt", at))
          text.replace(at, 9, "pipe     ");
        return text;
      };
      EXPECT_EQ(named_pipe(read_file(fixtures / "small_headers.txt")), read_file(work_ / "SW_Recon_Headers.txt"));
      EXPECT_EQ(named_pipe(read_file(fixtures / "small.crn")), read_file(work_ / "!SW.CRN"));
    }
  }
#endif
}

// A coordinate file whose reads the operating system refuses, through a
// symlink to /proc/self/mem: the report and status 255 within moments, where
// a reader that passed over the failures would read on for ever.
TEST_F(Program, CoordinateFileThatCannotBeReadEndsQuickly) {
  SKIP_ON_WINDOWS("no /proc/self/mem");
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  put_small();
  fs::create_symlink("/proc/self/mem", work_ / "mem.txt");
  const Exit e = run("mem.txt\n1\nrecon.txt\nSW\n\n", 20);
  ASSERT_EQ(0, e.signal) << "still reading after 20 seconds";
  EXPECT_EQ(255, e.status);
  EXPECT_EQ("? System Error:\n? Input/output error\n? READ(UNIT=9,...\n? FILE=mem.txt\n", e.err);
  EXPECT_TRUE(e.out.ends_with("\n Lat Lon order check:\n" + std::string(press_return))) << e.out;
  EXPECT_FALSE(fs::exists(work_ / "SW_Recon_Headers.txt"));
}

// Bytes of the kinds that break line and number readers: NULs, CRs, 0xFF,
// no line end at all or very many, and runs of the characters that numbers
// are made of.
struct Garbage {
  const char* what;
  std::string bytes;
  // The exit status as a coordinate file: lines without two numbers are
  // passed over, so at worst no grid point is read, and the run ends well.
  // As a reconstruction file: 0 where no line after the title holds an
  // entry (the bytes are one long title line, or empty lines), 1 where a
  // year record cannot be read.
  int coordinates_status;
  int reconstruction_status;
};

std::vector<Garbage> garbage_files() {
  constexpr std::string_view numeric = "0123456789+-.eEdDqQiInN*,/ \t\r";
  return {
      {"random bytes without a line end", garbage(1u << 22, 1, "", 0), 0, 0},
      {"random bytes, one in eight a line end", garbage(1u << 16, 2, "", 8), 0, 1},
      {"random bytes with a line end now and then", garbage(1u << 16, 3, "", 256), 0, 1},
      {"NULs", std::string(1u << 16, '\0'), 0, 0},
      {"NULs and line ends", garbage(1u << 16, 5, std::string_view("\0", 1), 4), 0, 1},
      {"0xFF bytes", std::string(1u << 16, '\xFF'), 0, 0},
      {"CRs", std::string(1u << 16, '\r'), 0, 0},
      {"CR LF line ends only", [] {
         std::string s;
         for (int i = 0; i < 20000; ++i) s += "\r\n";
         return s;
       }(), 0, 0},
      {"number characters", garbage(1u << 18, 6, numeric, 0), 0, 0},
      {"number characters, short lines", garbage(1u << 18, 7, numeric, 12), 0, 1},
  };
}

TEST_F(Program, CoordinateFileOfGarbageEndsCleanly) {
  for (const Garbage& g : garbage_files()) {
    SCOPED_TRACE(g.what);
    fresh_work();
    put_small();
    write_file(work_ / "garbage.bin", g.bytes);
    expect_clean_end(run("garbage.bin\n1\nrecon.txt\nSW\n\n"), g.coordinates_status);
  }
}

TEST_F(Program, ReconstructionFileOfGarbageEndsCleanly) {
  for (const Garbage& g : garbage_files()) {
    SCOPED_TRACE(g.what);
    fresh_work();
    put_small();
    write_file(work_ / "garbage.bin", g.bytes);
    expect_clean_end(run("xy.txt\n1\ngarbage.bin\nSW\n\n"), g.reconstruction_status);
  }
}

TEST_F(Program, DamagedYearRecordsGiveTheErrorLine) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string recon;
    const char* record;  // the record number as the error line shows it
    const char* where;   // the beginning of the line on the error stream
  };
  const Case cases[] = {
      {"0xFF bytes for a year", "title\n\xFF\xFE 1 2 3\n", "     1",
       "fauxcrn: error: damaged.txt: line 2: year record 1 cannot be read at the entry \"\\xFF\\xFE\""},
      {"NULs for a value", "title\n1901 1 2 3\n1902 1 \0\0\0 3\n"s, "     2",
       "fauxcrn: error: damaged.txt: line 3: year record 2 cannot be read at the entry \"\\x00\\x00\\x00\""},
      {"random bytes after a year", "title\n1901 \xFF" + garbage(1u << 16, 8, "", 0) + "\n", "     1",
       "fauxcrn: error: damaged.txt: line 2: year record 1 cannot be read at the entry \"\\xFF"},
      {"a NUL in a year", "title\n1901 1 2 3\n1902 1 2 3\n19\0003 1 2 3\n"s, "     3",
       "fauxcrn: error: damaged.txt: line 4: year record 3 cannot be read at the entry \"19\\x003\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_work();
    put_small();
    write_file(work_ / "damaged.txt", c.recon);
    const Exit e = run("xy.txt\n1\ndamaged.txt\nSW\n\n");
    ASSERT_EQ(0, e.signal);
    EXPECT_EQ(1, e.status);
    EXPECT_TRUE(e.err.starts_with(c.where)) << e.err;
    EXPECT_EQ(1, std::count(e.err.begin(), e.err.end(), '\n')) << e.err;
    EXPECT_TRUE(e.out.ends_with("\n Error reading the Corvane reconstructions: line "s + c.record + "\n"))
        << e.out;
    EXPECT_FALSE(fs::exists(work_ / "SW_Recon_Headers.txt"));
    EXPECT_FALSE(fs::exists(work_ / "!SW.CRN"));
  }
}

}  // namespace

// A reconstruction too large for the memory the run may have: the report,
// not a crash, and no output file.
TEST_F(Program, MemoryRunningOutEndsWithTheReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  SKIP_ON_WINDOWS("no limit of a child's address space (setrlimit)");
  SKIP_UNDER_EMULATOR("a limit of the address space does not bind the emulated program");
  constexpr int grid_points = 2000;
  constexpr int years = 3000;
  std::string xy;
  for (int k = 0; k < grid_points; ++k) xy += std::to_string(30 + k % 10) + " " + std::to_string(-110 + k / 10) + "\n";
  std::string recon = "too large\n";
  std::string values;
  // Values of 100 are kept as 4-byte floats (a compact count of thousandths
  // holds values up to 32.766 only).
  for (int k = 0; k < grid_points; ++k) values += " 100";
  for (int y = 0; y < years; ++y) recon += std::to_string(1000 + y) + values + "\n";
  write_file(work_ / "xy.txt", xy);
  write_file(work_ / "recon.txt", recon);
  // The limit leaves the program the address space it starts in (the shared
  // libraries of a build with NetCDF take tens of megabytes of it) and 20
  // MiB more, which 24 MB of values overrun.
  std::uint64_t start = std::uint64_t{8} << 20;
  for (;; start += std::uint64_t{4} << 20) {
    ASSERT_LT(start, std::uint64_t{1} << 30) << "the program does not start in 1 GiB of address space";
    test_support::ChildRun version;
    version.program = program;
    version.argv = {"fauxcrn", "--version"};
    version.memory_bytes = start;
    if (test_support::run_child(version).status == 0) break;
  }
  const Exit e = run("xy.txt\n1\nrecon.txt\nSW\n\n", 60, start + (std::uint64_t{20} << 20));
  EXPECT_EQ(0, e.signal);
  EXPECT_EQ(255, e.status);
  EXPECT_EQ("? Run-time error:\n? Not enough memory for the data\n", e.err);
  EXPECT_TRUE(e.out.ends_with("\nPress RETURN to quit the program.\n")) << e.out;
  EXPECT_FALSE(fs::exists(work_ / "SW_Recon_Headers.txt"));
  EXPECT_FALSE(fs::exists(work_ / "!SW.CRN"));
}
