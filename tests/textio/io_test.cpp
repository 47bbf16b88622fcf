/*
 * Drives a text I/O object through numbered channels, Fortran-style layouts and a console, and
 * checks the files it leaves and the exact text it reports. The fixture stands in for the console
 * with three string streams and keeps its files in a scratch directory. A test typically prepares
 * files, calls make_io with the typed input, opens channels and compares outcomes, stream text and
 * file contents. Failures reach a test either as a returned outcome, when the matching branch was
 * given, or as a thrown RunEnd, whose status run_end catches. make_io has to come before read_line
 * and write_line, which use the Io it makes.
 */
#include "textio/io.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/platform.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

using textio::Io;
using textio::Layout;
using textio::OpenStatus;
using textio::Outcome;
using textio::RunEnd;
using textio::Value;
using textio::console_unit;
using textio::no_branch;
using textio::on_end;
using textio::on_error;

// Every test gets a fresh directory for its files and a console of string
// streams: what the user types is set before the Io is made.
class IoTest : public ::testing::Test {
 protected:
  std::string path(std::string_view name) const { return (dir_ / name).string(); }
  void put_file(std::string_view name, std::string_view contents) const {
    test_support::write_file(dir_ / name, contents);
  }
  std::string file(std::string_view name) const { return test_support::read_file(dir_ / name); }
  static std::string numbered_lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
  }

  // The settings are the tab width, then the create mask. A second call destroys the previous Io
  // and builds the new one in the same place, so a reference from an earlier call must not be used
  // as if it were the old object. Output and error text is not cleared here; tests that loop and
  // compare it clear it themselves.
  Io& make_io(std::string typed = {}, textio::IoSettings settings = {8, 0}) {
    in_.str(std::move(typed));
    io_.emplace(in_, out_, err_, settings);
    return *io_;
  }

  // Reads the next line of a channel whole into an 80-character text.
  std::string read_line(int unit, Outcome expected = Outcome::done) {
    std::array<char, 80> text;
    text.fill(' ');
    // Only the end of the file is given a branch, so an unreadable line would throw RunEnd out of
    // this helper instead of returning an outcome.
    const Outcome got = io_->read(unit, line_layout_, {textio::target(std::span<char>(text))},
                                  on_end);
    EXPECT_EQ(got, expected);
    std::string_view s(text.data(), text.size());
    // Trailing blanks are cut, leading ones stay. For a text of blanks alone find_last_not_of
    // gives npos, and npos + 1 wraps to 0, so the result is empty. An empty line and the end of
    // the file therefore both give "", and only the expected outcome tells them apart.
    return std::string(s.substr(0, s.find_last_not_of(' ') + 1));
  }
  void write_line(int unit, std::string_view text) {
    io_->write(unit, text_layout_, {Value{text}});
  }

  // Runs `body`, which must end the run; returns its exit status.
  template <class Body>
  int run_end(Body body) {
    // Only RunEnd is caught. Another exception passes through to the test framework and fails the
    // test there.
    try {
      body();
    } catch (const RunEnd& end) {
      return end.status;
    }
    ADD_FAILURE() << "the run did not end";
    return -1;
  }

  // Members are destroyed in reverse order, so io_ goes before the streams it works on and before
  // the directory that holds its files. Keep io_ declared after them.
  test_support::ScratchDir dir_{"fauxcrn-io"};
  std::istringstream in_;
  std::ostringstream out_;
  std::ostringstream err_;
  // Optional, so that a test can make the Io after its files and typed input are ready, replace it
  // in a loop, or destroy it at a chosen moment.
  std::optional<Io> io_;
  const Layout line_layout_ = Layout::fixed("A");
  const Layout text_layout_ = Layout::fixed("A");
};

// --- Opening --------------------------------------------------------------

TEST_F(IoTest, OldOpenTrimsBlanksAroundTheName) {
  put_file("data.txt", "first\n");
  Io& io = make_io();
  ASSERT_TRUE(io.open(9, "   " + path("data.txt") + "     ", OpenStatus::old_file, on_error));
  EXPECT_EQ(read_line(9), "first");
  io.close(9);
}

TEST_F(IoTest, OldOpenFailuresTakeTheErrorBranch) {
  std::filesystem::create_directory(path("adir"));
  // Four ways to fail: a name of blanks only, a missing file, the same file with blanks around its
  // name, and a directory, which must be refused even though it exists.
  const std::string names[] = {
      std::string(40, ' '),
      path("missing.txt"),
      "  " + path("missing.txt") + "  ",
      path("adir"),
  };
  Io& io = make_io();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(io.open(9, name, OpenStatus::old_file, on_error));
    io.close(9);  // the channel stayed free: nothing to close
  }
  // The same open hands back the system's reason, the name trimmed as above.
  EXPECT_EQ(io.open_name(9, names[2], OpenStatus::old_file), ENOENT);
  // A directory has its own reason, EISDIR, so it is not mistaken for a missing file.
  EXPECT_EQ(io.open_name(9, path("adir"), OpenStatus::old_file), EISDIR);
  put_file("data.txt", "x\n");
  const std::string data = std::string(1, ' ').append(path("data.txt"));
  EXPECT_EQ(io.open_name(9, data, OpenStatus::old_file), 0);
  // Failures handed back to the caller leave both the error stream and the console untouched; the
  // report belongs to the case without a branch.
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(IoTest, OpenFailureWithoutBranchEndsTheRun) {
  // The typed empty line answers the "Press RETURN" prompt that the failure report ends with.
  Io& io = make_io("\n");
  EXPECT_EQ(run_end([&] { (void)io.open(9, path("missing.txt"), OpenStatus::old_file, no_branch); }),
            textio::exit_after_failure);
  EXPECT_EQ(err_.str(),
            "? System Error:\n"
            "? No such file or directory\n"
            "? OPEN(UNIT=9,...\n"
            "? FILE=" + path("missing.txt") + "\n");
  EXPECT_EQ(out_.str(), "Press RETURN to quit the program.\n");
}

// Ten old lines take 71 bytes and the three new ones 9, so a file merely overwritten from its
// start would still show old text after "ccc".
TEST_F(IoTest, UnknownOverExistingFileKeepsOnlyTheWrittenLines) {
  put_file("out.txt", numbered_lines(1, 10));
  Io& io = make_io();
  ASSERT_TRUE(io.open(10, path("out.txt"), OpenStatus::unknown, no_branch));
  write_line(10, "a");
  write_line(10, "bb");
  write_line(10, "ccc");
  io.close(10);
  EXPECT_EQ(file("out.txt"), "a\nbb\nccc\n");
}

// Opening alone must not empty the file: the old contents go at the first write, and here there is
// none.
TEST_F(IoTest, UnknownClosedWithoutWritingLeavesTheFile) {
  put_file("out.txt", numbered_lines(1, 10));
  Io& io = make_io();
  ASSERT_TRUE(io.open(10, path("out.txt"), OpenStatus::unknown, no_branch));
  io.close(10);
  EXPECT_EQ(file("out.txt"), numbered_lines(1, 10));
}

// A file opened to be replaced is written beside it and takes its place
// whole when the run puts its outputs in place (or stops with status 0):
// then it holds exactly the lines written, or, written to by nobody, keeps
// what it held. A run that ends any other way leaves it as it was, and
// leaves no other file behind.
TEST_F(IoTest, ReplacedFileTakesItsPlaceWholeOrNotAtAll) {
  // The first two ends put the outputs in place, the other three must not. The last, dropped,
  // destroys the Io with no closing call at all.
  enum class End { put_in_place, stop, stop_for_bad_input, failure_report, dropped };
  struct Case {
    const char* name;
    bool exists;
    int lines;
    End end;
  };
  // Sizes are chosen against the 200000 old bytes: one line is 57 bytes and so much shorter, while
  // 5000 lines come to 298890 bytes and so are longer.
  const Case cases[] = {
      {"one line over a longer file", true, 1, End::put_in_place},
      {"several blocks over a shorter file", true, 5000, End::stop},
      {"a new file", false, 1000, End::put_in_place},
      {"nothing written keeps the file", true, 0, End::stop},
      {"nothing written makes a new file empty", false, 0, End::put_in_place},
      {"a stop for bad input", true, 1000, End::stop_for_bad_input},
      {"a stop for bad input, no file", false, 1000, End::stop_for_bad_input},
      {"the failure report", true, 5000, End::failure_report},
      {"the failure report, no file", false, 1, End::failure_report},
      {"the run gone without an end", true, 5000, End::dropped},
  };
  const std::string old_contents(200000, 'z');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty directory, since the listing at the end of the loop must show
    // only what this case left.
    dir_.clear();
    if (c.exists) put_file("out.txt", old_contents);
    Io& io = make_io();
    ASSERT_TRUE(io.open(10, path("out.txt"), OpenStatus::replace, no_branch));
    std::string expected;
    for (int i = 0; i < c.lines; ++i) {
      const std::string text = "line " + std::to_string(i) + std::string(50, '.');
      write_line(10, text);
      expected += text + "\n";
    }
    // stop and fail end by throwing RunEnd. It is swallowed because this test looks at the files,
    // not at the exit status.
    try {
      switch (c.end) {
        // Closing does not put the file in place by itself; the separate call after it does.
        case End::put_in_place: io.close(10); io.put_outputs_in_place(); break;
        case End::stop: io.stop(); break;
        // The blank message keeps the stop silent, and the status of 1 is what makes it leave the
        // old file alone.
        case End::stop_for_bad_input: io.stop({}, 1); break;
        case End::failure_report: io.fail(textio::Op::read, 9, "Attempt to read past end of file"); break;
        case End::dropped: break;
      }
    } catch (const RunEnd&) {
    }
    // Destroying the Io before looking at the directory lets its own cleanup run, which is the
    // whole of the dropped case.
    io_.reset();
    const bool placed = c.end == End::put_in_place || c.end == End::stop;
    // Nothing written over an existing file keeps the old contents even when the run ends well, so
    // that case falls to the next branch. With no old file, zero lines still make an empty one.
    if (placed && (c.lines > 0 || !c.exists)) {
      EXPECT_EQ(file("out.txt"), expected);
    } else if (c.exists) {
      EXPECT_EQ(file("out.txt"), old_contents);
    }
    // The listing catches a working file left beside the target, which comparing out.txt alone
    // would miss.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (placed || c.exists ? std::vector<std::string>{"out.txt"} : std::vector<std::string>{}));
  }
}

// The files of a run go in together; a symbolic link keeps its link, and a
// replaced file its permission bits.
TEST_F(IoTest, ReplacedFilesGoInTogetherThroughLinksWithTheirBits) {
  SKIP_ON_WINDOWS("std::filesystem makes no symbolic links there, and files have no permission bits");
  put_file("target.txt", "old target\n");
  // The link holds a relative target, which is resolved from the directory of the link and not
  // from the working directory of the process.
  std::filesystem::create_symlink("target.txt", dir_ / "link.txt");
  put_file("bits.txt", "old bits\n");
  ::chmod(path("bits.txt").c_str(), 0640);
  Io& io = make_io();
  ASSERT_TRUE(io.open(9, path("link.txt"), OpenStatus::replace, no_branch));
  ASSERT_TRUE(io.open(10, path("bits.txt"), OpenStatus::replace, no_branch));
  write_line(9, "new target");
  write_line(10, "new bits");
  io.close(9);
  // Both files wait for the common step, so a run that fails between the two closes would change
  // neither.
  EXPECT_EQ(file("target.txt"), "old target\n");  // closed, not yet in place
  io.close(10);
  io.put_outputs_in_place();
  // Putting the new file under the link's own name would turn the link into a plain file and leave
  // target.txt old. The replacement must go to the file the link leads to.
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(file("target.txt"), "new target\n");
  EXPECT_EQ(file("bits.txt"), "new bits\n");
  // The new contents come from a newly made file, so its mode would be that of a new file unless
  // the old bits, 0640, were carried over.
  struct stat st {};
  ASSERT_EQ(0, ::stat(path("bits.txt").c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 0777u);
}

// Which file a name leads to, whatever its spelling or links.
TEST_F(IoTest, OpenedAsKnowsAFileUnderAnyName) {
  put_file("in.txt", "data\n");
  std::filesystem::create_directory(dir_ / "sub");
  std::filesystem::create_hard_link(dir_ / "in.txt", dir_ / "hard.txt");
  // The hard link is a second directory entry for the same file and shares no spelling with
  // in.txt, so comparing names, even cleaned ones, would not find it.
  std::vector<std::string> others = {"in.txt", "hard.txt", "sub/../in.txt"};
  const bool symbolic_links = !test_support::passed_over_on_windows("names through symbolic links");
  if (symbolic_links) {
    std::filesystem::create_symlink("../in.txt", dir_ / "sub/soft.txt");
    // This link dangles when it is made, as out.txt does not exist yet. It tests the lookup of a
    // file that has a name but nothing on disk to compare.
    std::filesystem::create_symlink("out.txt", dir_ / "to_out.txt");
    others.push_back("sub/soft.txt");
  }
  Io& io = make_io();
  ASSERT_TRUE(io.open(9, path("in.txt"), OpenStatus::input, no_branch));
  // The channel is closed before the lookups, so the Io has to remember opened files beyond the
  // life of their channels.
  io.close(9);
  ASSERT_TRUE(io.open(10, path("out.txt"), OpenStatus::replace, no_branch));
  for (const std::string& other : others) {
    SCOPED_TRACE(other);
    const Io::OpenedFile* opened = io.opened_as(path(other));
    ASSERT_NE(opened, nullptr);
    // The answer carries the name the file was opened by, not the one asked about, whichever
    // spelling found it.
    EXPECT_EQ(opened->name, path("in.txt"));
    EXPECT_FALSE(opened->output);
  }
  // A file yet to be made, through a link where there are symbolic links.
  const Io::OpenedFile* out = io.opened_as(path(symbolic_links ? "to_out.txt" : "out.txt"));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->name, path("out.txt"));
  EXPECT_TRUE(out->output);
  EXPECT_EQ(io.opened_as(path("other.txt")), nullptr);
}

// The mask can be read only by setting it, so it is set to 0 and put back at once. It belongs to
// the whole process: a file made by another thread in between would get no mask, so call this only
// while no other thread makes files.
mode_t process_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

TEST_F(IoTest, NewFileIsEmptyWithItsPermissionBits) {
  SKIP_ON_WINDOWS("files have no permission bits and there is no umask");
  struct Case {
    mode_t create_mask;
    mode_t mode;
  };
  // The mode is 0664 with the bits of the mask removed: 0664 without 0022 leaves 0644, and without
  // 0077 leaves 0600.
  const Case cases[] = {{0, 0664}, {0022, 0644}, {0077, 0600}, {0777, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.create_mask);
    // The mask is spelled in decimal here, so 0022 gives new18.txt. Each case needs a name of its
    // own, because the mode is set only when a file is made.
    const std::string name = "new" + std::to_string(c.create_mask) + ".txt";
    Io& io = make_io({}, {8, c.create_mask});
    ASSERT_TRUE(io.open(10, path(name), OpenStatus::unknown, no_branch));
    io.close(10);
    struct stat st {};
    ASSERT_EQ(::stat(path(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    // The system takes the process's own mask off as well. With a umask of 022, the first case
    // ends at 0644 and not 0664.
    EXPECT_EQ(st.st_mode & 0777, c.mode & ~process_umask());
  }
}

TEST(IoSettings, FromEnvironment) {
  struct Case {
    const char* umask;    // nullptr: unset
    const char* tabsize;  // nullptr: unset
    mode_t create_mask;
    int tab_width;
  };
  // UMASK is read as octal and TABSIZE as decimal. A value that is not wholly a number in range
  // counts as unset, and each setting falls back by itself, to 0 or to 8. A tab width of 0 is a
  // valid value and not a fallback.
  const Case cases[] = {
      {nullptr, nullptr, 0, 8},
      {"027", "4", 027, 4},
      {"7", "0", 07, 0},
      {"", "", 0, 8},
      {"8", "x", 0, 8},       // not octal, not a number
      {"1000", "-1", 0, 8},   // beyond the permission bits, negative
      {"22 ", "8 ", 0, 8},    // trailing garbage
      {nullptr, "1025", 0, 1025},
      {nullptr, "99999", 0, 99999},
      {nullptr, "100000", 0, 8},  // beyond the widest tab width
      {nullptr, "99999999999999999999", 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.umask ? c.umask : "(unset)") + " " + (c.tabsize ? c.tabsize : "(unset)"));
    // Both variables are set or unset in each pass, so no case sees a value left by the one
    // before.
    if (c.umask) test_support::set_environment("UMASK", c.umask); else test_support::unset_environment("UMASK");
    if (c.tabsize) test_support::set_environment("TABSIZE", c.tabsize); else test_support::unset_environment("TABSIZE");
    const textio::IoSettings s = textio::IoSettings::from_environment();
    EXPECT_EQ(s.create_mask, c.create_mask);
    EXPECT_EQ(s.tab_width, c.tab_width);
  }
  // Leaves no test value behind for tests that run later in the same process.
  test_support::unset_environment("UMASK");
  test_support::unset_environment("TABSIZE");
}

// --- Positioning ------------------------------------------------------------

TEST_F(IoTest, RewindReadsTheFirstLineAgain) {
  put_file("in.txt", numbered_lines(1, 7));
  Io& io = make_io();
  ASSERT_TRUE(io.open(9, path("in.txt"), OpenStatus::old_file, no_branch));
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(read_line(9), "line " + std::to_string(i));
  io.rewind(9);
  EXPECT_EQ(read_line(9), "line 1");
  EXPECT_EQ(read_line(9), "line 2");
  io.close(9);
}

TEST_F(IoTest, BackspaceReadsTheLastLineAgain) {
  put_file("in.txt", numbered_lines(1, 3));
  Io& io = make_io();
  ASSERT_TRUE(io.open(9, path("in.txt"), OpenStatus::old_file, no_branch));
  EXPECT_EQ(read_line(9), "line 1");
  EXPECT_EQ(read_line(9), "line 2");
  io.backspace(9);
  EXPECT_EQ(read_line(9), "line 2");
  EXPECT_EQ(read_line(9), "line 3");
  EXPECT_EQ(read_line(9, Outcome::end), "");
  // After the end was met, backspace clears the end state and stays there.
  io.backspace(9);
  EXPECT_EQ(read_line(9, Outcome::end), "");
  // Rewind also has to clear the end state met twice above, or the next read would still report
  // the end.
  io.rewind(9);
  EXPECT_EQ(read_line(9), "line 1");
  io.close(9);
}

TEST_F(IoTest, BackspaceGoesBackOverAWholeReadOfSeveralLines) {
  put_file("in.txt", " 1\n 2\n 3\n");
  Io& io = make_io();
  ASSERT_TRUE(io.open(9, path("in.txt"), OpenStatus::old_file, no_branch));
  std::int32_t a = 0, b = 0;
  // The slash moves to the next line within one read, so this single call takes " 1" and " 2".
  EXPECT_EQ(io.read(9, Layout::fixed("I2/I2"), {textio::target(a), textio::target(b)}, no_branch),
            Outcome::done);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  io.backspace(9);
  // The step back covers the whole read. If it covered one line, " 2" would come here. The leading
  // blank stays, since read_line cuts only trailing ones.
  EXPECT_EQ(read_line(9), " 1");
  io.close(9);
}

TEST_F(IoTest, WritingAfterRewindEndsTheFileAtTheWrittenLines) {
  Io& io = make_io();
  ASSERT_TRUE(io.open(10, path("out.txt"), OpenStatus::unknown, no_branch));
  write_line(10, "first line");
  write_line(10, "second line");
  write_line(10, "third line");
  io.rewind(10);
  EXPECT_EQ(read_line(10), "first line");
  // The write lands after the line just read back, and the file now ends there: "second line" and
  // "third line" are gone, not overwritten in part.
  write_line(10, "new");
  io.close(10);
  EXPECT_EQ(file("out.txt"), "first line\nnew\n");
}

TEST_F(IoTest, ReadingAfterWritingMeetsTheEnd) {
  put_file("out.txt", numbered_lines(1, 5));
  Io& io = make_io();
  ASSERT_TRUE(io.open(10, path("out.txt"), OpenStatus::unknown, no_branch));
  EXPECT_EQ(read_line(10), "line 1");
  write_line(10, "two");
  EXPECT_EQ(read_line(10, Outcome::end), "");
  io.rewind(10);
  EXPECT_EQ(read_line(10), "line 1");
  EXPECT_EQ(read_line(10), "two");
  EXPECT_EQ(read_line(10, Outcome::end), "");
  io.close(10);
  EXPECT_EQ(file("out.txt"), "line 1\ntwo\n");
}

TEST_F(IoTest, ReadingGoesOnAfterAWriteOfNothing) {
  put_file("in.txt", numbered_lines(1, 3));
  Io& io = make_io();
  ASSERT_TRUE(io.open(9, path("in.txt"), OpenStatus::old_file, no_branch));
  EXPECT_EQ(read_line(9), "line 1");
  // A write normally ends the file at its position. This one produces no character, so it must
  // neither cut the file nor move the reading position.
  io.write(9, Layout::fixed("$"));  // an empty line left open: no character to write
  EXPECT_EQ(read_line(9), "line 2");
  // The step goes back over the last read; the empty write before it does not count as a line.
  io.backspace(9);
  EXPECT_EQ(read_line(9), "line 2");
  io.close(9);
  EXPECT_EQ(file("in.txt"), numbered_lines(1, 3));
}

// --- Input lines ------------------------------------------------------------

TEST_F(IoTest, InputLineRules) {
  struct Case {
    int tab_width;
    std::string_view contents;
    std::vector<std::string> lines;  // each read into 12 characters
  };
  // A CR is dropped wherever it stands. A TAB fills with blanks to the next multiple of the tab
  // width: after "abcde" it adds 3, after "abcdefgh" a full 8, which puts the x beyond the 12
  // characters read. Width 0 keeps the TAB as it is. Short lines are padded with blanks, long ones
  // cut, and the rest of a cut line is not read as another line.
  const Case cases[] = {
      {8, "crlf\r\nnext\r\n", {"crlf        ", "next        "}},
      {8, "a\rb\r\n", {"ab          "}},
      {8, "\tx\n", {"        x   "}},
      {8, "abcde\tx\n", {"abcde   x   "}},
      {8, "abcdefgh\tx\n", {"abcdefgh    "}},
      {4, "ab\tx\n", {"ab  x       "}},
      {0, "a\tb\n", {"a\tb         "}},
      {8, "no line end", {"no line end "}},
      {8, "\n\nx", {"            ", "            ", "x           "}},
      {8, "longer than twelve\nx\n", {"longer than ", "x           "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.contents));
    put_file("in.txt", c.contents);
    Io& io = make_io({}, {c.tab_width, 0});
    ASSERT_TRUE(io.open(9, path("in.txt"), OpenStatus::old_file, no_branch));
    for (const std::string& expected : c.lines) {
      // The text starts as zero bytes, so the blanks compared below must have been put there by
      // the read.
      std::array<char, 12> text{};
      EXPECT_EQ(io.read(9, line_layout_, {textio::target(std::span<char>(text))}, no_branch),
                Outcome::done);
      EXPECT_EQ(std::string_view(text.data(), text.size()), expected);
    }
    // A last line without a line end counts as one line, and a final line end does not start
    // another, empty one.
    EXPECT_EQ(read_line(9, Outcome::end), "");
    io.close(9);
  }
}

// Lines of every length up to a few times the 16 bytes that the line end
// is looked for at once, with CRs and TABs anywhere, across the blocks that
// the file is read in: read_line gives each line as the line rules make it,
// with its number, its columns and whether a line end followed it.
TEST_F(IoTest, ReadLineTakesEveryLineWhole) {
  // A fixed seed gives the same lines on each run, so a failure can be repeated.
  std::mt19937 random(11);
  const std::string chars = "ab \r\t";
  std::string contents;
  std::vector<std::string> expected;
  for (int n = 0; n < 3000; ++n) {
    std::string line;
    std::string cleaned;
    for (std::size_t length = random() % 70; line.size() < length;) {
      // One line in three draws from all five characters; the others use the first three only and
      // so have neither CR nor TAB. Long plain stretches and lines that need cleaning are thus
      // both covered.
      const char c = chars[random() % (n % 3 == 0 ? chars.size() : 3)];
      line += c;
      // Tab stops are counted in the cleaned line, where a CR takes no column. With 5 characters
      // so far the TAB adds 3 blanks, with 8 it adds 8.
      if (c == '\t')
        cleaned.append(8 - cleaned.size() % 8, ' ');
      else if (c != '\r')
        cleaned += c;
    }
    contents += line + "\n";
    expected.push_back(cleaned);
  }
  // Without its CR the text before the TAB is 20 columns long, so the TAB adds 4 blanks to reach
  // 24.
  contents += "last line without\rits\tend";
  expected.push_back("last line withoutits    end");
  put_file("in.txt", contents);
  Io& io = make_io();
  ASSERT_TRUE(io.open(9, path("in.txt"), OpenStatus::old_file, no_branch));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    Io::LineShape line;
    ASSERT_EQ(io.read_line(9, line, no_branch), Outcome::done) << i;
    ASSERT_EQ(line.text, expected[i]) << i;
    EXPECT_EQ(line.number, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(line.columns, expected[i].size());
    // The flag is false for the last line alone, as that one stops at the end of the file.
    EXPECT_EQ(line.ended, i + 1 < expected.size());
  }
  Io::LineShape after;
  EXPECT_EQ(io.read_line(9, after, on_end), Outcome::end);
  io.close(9);
}

TEST_F(IoTest, ConsoleLinesFollowTheSameRules) {
  // The TAB after "a" fills up to column 8, which makes 7 blanks. The last line has no line end
  // and must still arrive before the end is reported.
  make_io("a\tb\r\nlast");
  EXPECT_EQ(read_line(console_unit), "a       b");
  EXPECT_EQ(read_line(console_unit), "last");
  EXPECT_EQ(read_line(console_unit, Outcome::end), "");
}

TEST_F(IoTest, LongLinesAreReadWhole) {
  // 5 MiB for the first line and half as much again for the second, so that neither line fits in a
  // small fixed buffer.
  const std::size_t size = std::size_t{5} << 20;
  std::string first(size, 'x');
  // A different last character shows that the line arrived to its very end.
  first.back() = 'E';
  std::string second(3 * size / 2, 'y');
  put_file("in.txt", first + "\n" + second + "\nshort\n");
  Io& io = make_io();
  ASSERT_TRUE(io.open(9, path("in.txt"), OpenStatus::old_file, no_branch));
  // One character more than the first line, filled with question marks: the final blank checked
  // below must come from padding.
  std::vector<char> text(size + 1, '?');
  EXPECT_EQ(io.read(9, line_layout_, {textio::target(std::span<char>(text))}, no_branch),
            Outcome::done);
  EXPECT_EQ(std::string_view(text.data(), size), first);
  EXPECT_EQ(text.back(), ' ');
  EXPECT_EQ(io.read(9, line_layout_, {textio::target(std::span<char>(text))}, no_branch),
            Outcome::done);
  // The second line is longer than the text, which takes its first characters. The remainder must
  // be passed over, or the next read would give more y's and not "short".
  EXPECT_EQ(std::string_view(text.data(), text.size()), second.substr(0, text.size()));
  EXPECT_EQ(read_line(9), "short");
  io.close(9);
}

// --- Output -----------------------------------------------------------------

TEST_F(IoTest, OutputLargerThanOneBlock) {
  // The old file has 1048576 bytes and the new lines make 972000 (12000 lines of 81), so what is
  // left of the old contents must be cut off.
  put_file("out.txt", std::string(1 << 20, 'z'));
  Io& io = make_io();
  ASSERT_TRUE(io.open(10, path("out.txt"), OpenStatus::unknown, no_branch));
  std::string expected;
  const Layout layout = Layout::fixed("I6,1X,A");
  const std::string filler(73, '.');
  for (std::int32_t i = 1; i <= 12000; ++i) {
    io.write(10, layout, {Value{i}, Value{std::string_view(filler)}});
    const std::string number = std::to_string(i);
    expected += std::string(6 - number.size(), ' ') + number + " " + filler + "\n";
  }
  io.close(10);
  // Guards the test itself: should the lines be made shorter one day, the output could fit in too
  // few blocks to prove anything.
  EXPECT_GT(expected.size(), std::size_t{3} << 18);
  EXPECT_EQ(file("out.txt"), expected);
}

// Lines laid out in advance, handed over whole or laid down in the channel's
// own room, between lines written by layouts: each lands where it was
// written, also across the blocks the file is written in, and on the console
// line by line.
TEST_F(IoTest, LinesLaidOutInAdvance) {
  // First ask for room, then fill it from its start, then say how many characters were used. Only
  // those count; the 5 spare ones must not reach the file.
  const auto lay = [](Io& io, int unit, std::string_view lines) {
    const std::span<char> room = io.line_room(unit, lines.size() + 5);  // more room than needed
    std::copy(lines.begin(), lines.end(), room.begin());
    io.add_lines(unit, lines.size());
  };
  const auto write_all = [&](Io& io, int unit) {
    io.write(unit, Layout::fixed("'by layout'"));
    io.write_lines(unit, "handed a\nhanded b\n");
    lay(io, unit, "laid a\nlaid b\n");
    // Taking room and using none of it must leave no trace, not even an empty line.
    lay(io, unit, "");
    io.write(unit, Layout::fixed("'by layout'"));
  };
  const std::string expected = "by layout\nhanded a\nhanded b\nlaid a\nlaid b\nby layout\n";
  {
    Io& io = make_io();
    ASSERT_TRUE(io.open(10, path("out.txt"), OpenStatus::unknown, no_branch));
    write_all(io, 10);
    io.close(10);
    EXPECT_EQ(file("out.txt"), expected);
  }
  {
    Io& io = make_io();
    write_all(io, console_unit);
    // Nothing is closed here: console lines have to be in the stream as soon as they are written.
    EXPECT_EQ(out_.str(), expected);
  }
  {
    Io& io = make_io();
    ASSERT_TRUE(io.open(10, path("big.txt"), OpenStatus::unknown, no_branch));
    std::string big;
    // Lengths run from 2 to 95 characters and the total is about two million bytes, so block ends
    // fall at many different places within lines.
    for (int i = 0; i < 40000; ++i) {
      const std::string line = std::to_string(i) + std::string(static_cast<std::size_t>(i % 90), '.') + "\n";
      if (i % 3 == 0) {
        // write_line adds the line end itself and gets the text without it, while lines laid into
        // the room carry their own.
        io.write_line(10, std::string_view(line).substr(0, line.size() - 1));
      } else {
        lay(io, 10, line);
      }
      big += line;
    }
    io.close(10);
    EXPECT_GT(big.size(), std::size_t{3} << 18);
    EXPECT_EQ(file("big.txt"), big);
  }
}

TEST_F(IoTest, QuestionLeavesTheLineOpenForTheAnswer) {
  Io& io = make_io("coords.xy\n");
  // The slash ends an empty line, T50 moves to column 50 and the dollar sign keeps the line open.
  // The text with its leading blank fills 32 columns, so 17 blanks come before the arrow.
  io.write(console_unit, Layout::fixed("(/,1X,'Open Corvane XY coordinate file',T50,'==> ',$)"));
  EXPECT_EQ(out_.str(), "\n Open Corvane XY coordinate file                 ==> ");
  std::array<char, 40> name{};
  EXPECT_EQ(io.read(console_unit, line_layout_, {textio::target(std::span<char>(name))}, no_branch),
            Outcome::done);
  EXPECT_EQ(std::string_view(name.data(), 9), "coords.xy");
  io.write(console_unit, Layout::fixed("1X,'next'"));
  // The answer typed by the user is not part of the output stream, so the next write goes on in
  // the open line: the blank after the arrow, the blank of 1X, then the word.
  EXPECT_EQ(out_.str(), "\n Open Corvane XY coordinate file                 ==>  next\n");
}

TEST_F(IoTest, ConsoleOutputDropsCarriageReturns) {
  Io& io = make_io();
  io.write(console_unit, Layout::fixed("A,'b'"), {Value{"a\r"}});
  EXPECT_EQ(out_.str(), "ab\n");
}

TEST_F(IoTest, InternalLine) {
  Io& io = make_io();
  std::array<char, 8> text;
  // The filler shows that the write covers the whole text: the number takes 4 characters and the
  // other 4 become blanks.
  text.fill('#');
  io.write_internal(text, Layout::fixed("I4"), {Value{42}});
  EXPECT_EQ(std::string_view(text.data(), text.size()), "  42    ");
  // Three characters for a three-column field: an exact fit is not an overflow, with or without
  // leading blanks.
  std::array<char, 3> digits{};
  io.write_internal(digits, Layout::fixed("I3"), {Value{7}});
  EXPECT_EQ(std::string_view(digits.data(), digits.size()), "  7");
  io.write_internal(digits, Layout::fixed("I3"), {Value{123}});
  EXPECT_EQ(std::string_view(digits.data(), digits.size()), "123");
}

TEST_F(IoTest, InternalLineOverflowEndsTheRun) {
  struct Case {
    const char* layout;
    std::int32_t value;
  };
  // The text holds 3 characters in one line. I4 needs 4, two I2 fields side by side also need 4,
  // and the slash asks for a second line, which a text in memory does not have.
  const Case cases[] = {{"I4", 1234}, {"I2/I2", 12}, {"I2,I2", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    // make_io keeps what earlier passes wrote, so both streams are emptied for the exact
    // comparisons below.
    out_.str({});
    err_.str({});
    Io& io = make_io("\n");
    std::array<char, 3> text{};
    EXPECT_EQ(run_end([&] {
                io.write_internal(text, Layout::fixed(c.layout), {Value{c.value}, Value{c.value}});
              }),
              textio::exit_after_failure);
    EXPECT_EQ(err_.str(),
              "? Run-time error:\n"
              "? Attempt to write a record longer than specified record length\n"
              "? WRITE(UNIT=INTERNAL,...\n");
    EXPECT_EQ(out_.str(), "Press RETURN to quit the program.\n");
  }
}

// --- The end of a run ------------------------------------------------------------

TEST_F(IoTest, ReadPastEndWithoutBranch) {
  put_file("empty.txt", "");
  put_file("held.txt", "old contents\n");
  Io& io = make_io("\nnot read\n");
  ASSERT_TRUE(io.open(9, path("empty.txt"), OpenStatus::old_file, no_branch));
  ASSERT_TRUE(io.open(10, path("held.txt"), OpenStatus::unknown, no_branch));
  write_line(10, "held output");
  std::array<char, 80> title{};
  // The error branch does not cover the end of the file; that takes on_end. The run therefore ends
  // even though a branch was given.
  EXPECT_EQ(run_end([&] {
              (void)io.read(9, line_layout_, {textio::target(std::span<char>(title))}, on_error);
            }),
            textio::exit_after_failure);
  EXPECT_EQ(err_.str(),
            "? Run-time error:\n"
            "? Attempt to read past end of file\n"
            "? READ(UNIT=9,...\n"
            "? FILE=" + path("empty.txt") + "\n");
  EXPECT_EQ(out_.str(), "Press RETURN to quit the program.\n");
  // The report waited for one line, and wrote the held output first.
  std::string rest;
  std::getline(in_, rest);
  EXPECT_EQ(rest, "not read");
  // A file opened as unknown gets its held lines even when the run fails, unlike one opened to be
  // replaced, which would keep its old contents.
  EXPECT_EQ(file("held.txt"), "held output\n");
}

TEST_F(IoTest, ConsoleEndOfInputNamesTheConsole) {
  // With no input at all, the prompt at the end of the report meets the end as well and must not
  // keep the run from ending.
  Io& io = make_io("");
  io.write(console_unit, Layout::fixed("1X,'Question',T20,'==> ',$"));
  std::array<char, 40> answer{};
  EXPECT_EQ(run_end([&] {
              (void)io.read(console_unit, line_layout_, {textio::target(std::span<char>(answer))},
                            no_branch);
            }),
            textio::exit_after_failure);
  EXPECT_EQ(err_.str(),
            "? Run-time error:\n"
            "? Attempt to read past end of file\n"
            "? READ(UNIT=*,...\n");
  // The question's line, left open by the end of the input, is ended first.
  EXPECT_EQ(out_.str(), " Question          ==> \nPress RETURN to quit the program.\n");
}

TEST_F(IoTest, UnreadableNumber) {
  put_file("in.txt", "12x4\n  56\n");
  Io& io = make_io("\n");
  ASSERT_TRUE(io.open(9, path("in.txt"), OpenStatus::old_file, no_branch));
  std::int32_t v = -1;
  EXPECT_EQ(io.read(9, Layout::fixed("I4"), {textio::target(v)}, on_error), Outcome::error);
  // A field that cannot be read leaves its target as it was.
  EXPECT_EQ(v, -1);
  // The bad line is used up by the failed read, so a caller with an error branch can go on with
  // the next one and gets 56.
  EXPECT_EQ(io.read(9, Layout::fixed("I4"), {textio::target(v)}, on_error), Outcome::done);
  EXPECT_EQ(v, 56);
  io.rewind(9);
  // The reverse of the end-of-file case: on_end does not cover an unreadable number, so the same
  // line now ends the run.
  EXPECT_EQ(run_end([&] { (void)io.read(9, Layout::fixed("I4"), {textio::target(v)}, on_end); }),
            textio::exit_after_failure);
  EXPECT_EQ(err_.str(),
            "? Run-time error:\n"
            "? Illegal character in numeric input\n"
            "? READ(UNIT=9,...\n"
            "? FILE=" + path("in.txt") + "\n");
}

// /proc/self/mem opens, and every read of it at its start fails with EIO:
// a file that keeps failing. A read the operating system refused ends the
// run whatever the caller's branches, since a caller that passes over
// unreadable lines would meet the same refusal again for ever.
TEST_F(IoTest, ReadRefusedByTheSystemEndsTheRunWhateverTheBranches) {
  SKIP_ON_WINDOWS("no /proc/self/mem");
  if (::access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "no /proc/self/mem";
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas capture nothing and get the Io as an
    // argument.
    void (*read)(Io&);
  };
  const Case cases[] = {
      {"fixed columns", [](Io& io) {
         std::int32_t v = 0;
         (void)io.read(9, Layout::fixed("I4"), {textio::target(v)}, on_error | on_end);
       }},
      {"free form", [](Io& io) {
         float a = 0, b = 0;
         const textio::ListTarget targets[] = {textio::list_float(a), textio::list_float(b)};
         // The loop has no exit of its own: it stops only because the read throws RunEnd. If the
         // refusal came back as an ordinary error, this test would never finish.
         for (;;) (void)io.read_list(9, targets, on_error | on_end);  // as a reader that passes over bad lines
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    err_.str({});
    Io& io = make_io("\n");
    ASSERT_TRUE(io.open(9, "/proc/self/mem", OpenStatus::old_file, on_error));
    EXPECT_EQ(run_end([&] { c.read(io); }), textio::exit_after_failure);
    EXPECT_EQ(err_.str(),
              "? System Error:\n"
              "? Input/output error\n"
              "? READ(UNIT=9,...\n"
              "? FILE=/proc/self/mem\n");
  }
}

TEST_F(IoTest, ChannelNotOpen) {
  struct Case {
    const char* op;
    void (*act)(Io&);
  };
  // Channel 11 is not opened in any case. Asking for line room is reported as a WRITE, and the
  // READ ends the run although both of its branches are given.
  const Case cases[] = {
      {"WRITE", [](Io& io) { io.write(11, Layout::fixed("'x'")); }},
      {"WRITE", [](Io& io) { (void)io.line_room(11, 81); }},
      {"READ", [](Io& io) { std::int32_t v = 0; (void)io.read(11, Layout::fixed("I4"), {textio::target(v)}, on_end | on_error); }},
      {"REWIND", [](Io& io) { io.rewind(11); }},
      {"BACKSPACE", [](Io& io) { io.backspace(11); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    err_.str({});
    Io& io = make_io("\n");
    io.close(11);  // closing a free channel does nothing
    EXPECT_EQ(run_end([&] { c.act(io); }), textio::exit_after_failure);
    EXPECT_EQ(err_.str(), std::string("? System Error:\n? Bad file descriptor\n? ") + c.op +
                              "(UNIT=11,...\n");
  }
}

// On Linux, /dev/full accepts an open and refuses written data with "No space left on device",
// which imitates a full disk without filling one.
bool have_dev_full() { return ::access("/dev/full", W_OK) == 0; }

TEST_F(IoTest, FullDiskIsReportedAtClose) {
  SKIP_ON_WINDOWS("no /dev/full");
  if (!have_dev_full()) GTEST_SKIP() << "no /dev/full";
  Io& io = make_io("\n");
  ASSERT_TRUE(io.open(10, "/dev/full", OpenStatus::unknown, no_branch));
  // One short line stays in memory, so the write succeeds and the refusal first shows when close
  // hands the data to the system. The report therefore names CLOSE.
  write_line(10, "held in memory");
  EXPECT_EQ(run_end([&] { io.close(10); }), textio::exit_after_failure);
  EXPECT_EQ(err_.str(),
            "? System Error:\n"
            "? No space left on device\n"
            "? CLOSE(UNIT=10,...\n"
            "? FILE=/dev/full\n");
  EXPECT_EQ(out_.str(), "Press RETURN to quit the program.\n");
}

TEST_F(IoTest, FullDiskIsReportedAtStop) {
  SKIP_ON_WINDOWS("no /dev/full");
  if (!have_dev_full()) GTEST_SKIP() << "no /dev/full";
  Io& io = make_io("\n");
  ASSERT_TRUE(io.open(9, path("other.txt"), OpenStatus::unknown, no_branch));
  write_line(9, "kept");
  ASSERT_TRUE(io.open(10, "/dev/full", OpenStatus::unknown, no_branch));
  write_line(10, "held in memory");
  // A stop writes out what the channels still hold. A failure there turns the normal end into a
  // failed one, with the failure status and the report.
  EXPECT_EQ(run_end([&] { io.stop(); }), textio::exit_after_failure);
  EXPECT_EQ(err_.str(),
            "? System Error:\n"
            "? No space left on device\n"
            "? CLOSE(UNIT=10,...\n"
            "? FILE=/dev/full\n");
  // The trouble on channel 10 does not cost channel 9 its line.
  EXPECT_EQ(file("other.txt"), "kept\n");
}

TEST_F(IoTest, FullDiskIsReportedAtTheWriteThatFillsABlock) {
  SKIP_ON_WINDOWS("no /dev/full");
  if (!have_dev_full()) GTEST_SKIP() << "no /dev/full";
  Io& io = make_io("\n");
  ASSERT_TRUE(io.open(10, "/dev/full", OpenStatus::unknown, no_branch));
  const std::string line(1000, 'x');
  EXPECT_EQ(run_end([&] {
              // About a million bytes, more than is held in memory, so the data goes out during
              // one of the writes and the report names WRITE and not CLOSE.
              for (int i = 0; i < 1000; ++i) write_line(10, line);
            }),
            textio::exit_after_failure);
  EXPECT_EQ(err_.str(),
            "? System Error:\n"
            "? No space left on device\n"
            "? WRITE(UNIT=10,...\n"
            "? FILE=/dev/full\n");
}

TEST_F(IoTest, StopWithBlankMessageWritesNothing) {
  // A message of blanks counts as none, just like an empty one.
  const std::string_view messages[] = {"", "     "};
  for (std::string_view message : messages) {
    Io& io = make_io();
    ASSERT_TRUE(io.open(10, path("out.txt"), OpenStatus::unknown, no_branch));
    write_line(10, "last line");
    EXPECT_EQ(run_end([&] { io.stop(message); }), textio::exit_after_stop);
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(file("out.txt"), "last line\n");  // held output written at the stop
  }
}

TEST_F(IoTest, StopWithMessage) {
  Io& io = make_io();
  // The message goes to the error stream with a line end and no leading blank. No line was typed
  // for this run and no prompt appears: a stop, unlike a failure, does not wait for the user.
  EXPECT_EQ(run_end([&] { io.stop("Sbr TRRW:  Over 25 text lines"); }), textio::exit_after_stop);
  EXPECT_EQ(err_.str(), "Sbr TRRW:  Over 25 text lines\n");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(IoTest, PauseWaitsForOneLine) {
  // What the user types is ignored; an empty line and a line of text both end the pause.
  const std::string_view typed[] = {"\nnext\n", "anything\nnext\n"};
  for (std::string_view t : typed) {
    out_.str({});
    Io& io = make_io(std::string(t));
    EXPECT_EQ(io.pause("|=== Okay, you are finished! ===|", no_branch), Outcome::done);
    EXPECT_EQ(out_.str(), " |=== Okay, you are finished! ===|\n");
    std::string rest;
    // Reading the stream directly shows that the pause took one line and did not read ahead, so
    // "next" is still there for later reads.
    std::getline(in_, rest);
    EXPECT_EQ(rest, "next");
  }
}

TEST_F(IoTest, PauseAtEndOfInput) {
  Io& io = make_io("");
  EXPECT_EQ(io.pause("message", on_end), Outcome::end);
  EXPECT_EQ(out_.str(), " message\n");
  // on_error does not cover the end of the input, so the second pause ends the run where the first
  // returned an outcome.
  EXPECT_EQ(run_end([&] { (void)io.pause("message", on_error); }), textio::exit_after_failure);
  EXPECT_EQ(err_.str(),
            "? Run-time error:\n"
            "? Attempt to read past end of file\n"
            "? READ(UNIT=*,...\n");
}

// A name field's file name: only blanks are padding; a TAB, and blanks
// inside the name, are part of it.
TEST(FileNameOf, DropsOnlyOuterBlanks) {
  const struct {
    std::string_view field, name;
  } cases[] = {
      {"", ""},
      {"     ", ""},
      {"x", "x"},
      {"  a.txt   ", "a.txt"},
      {" my file  ", "my file"},
      {"\ta.txt\t ", "\ta.txt\t"},
  };
  // The brackets in the failure message make outer blanks visible.
  for (const auto& c : cases) EXPECT_EQ(textio::file_name_of(c.field), c.name) << '[' << c.field << ']';
}

}  // namespace
