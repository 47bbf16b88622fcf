#include "textio/file_channel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.hpp"

namespace textio {
namespace {

using test_support::ScratchDir;

// The lines of a file of several megabytes, which the channel reads ahead on
// a second thread: short and empty lines, lines longer than a block read
// ahead and than the room kept in front of one, lines that end at a block's
// edge, a carriage return, and a last line without its line end.
std::vector<std::string> long_file_lines() {
  std::mt19937 random(41);
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  while (bytes < (std::size_t{9} << 20)) {
    const unsigned kind = random() % 100;
    const std::size_t length = kind < 90   ? random() % 200
                               : kind < 98 ? random() % 120000
                               : kind < 99 ? 700000 + random() % 100
                                           : 3000000;
    std::string line(length, 'x');
    for (char& c : line) c = static_cast<char>('a' + random() % 26);
    if (kind == 50 && length > 2) line[length / 2] = '\r';
    bytes += line.size() + 1;
    lines.push_back(std::move(line));
  }
  return lines;
}

TEST(FileChannel, ReadsALargeFileAheadLineForLine) {
  const ScratchDir dir("fauxcrn-channel");
  const std::vector<std::string> lines = long_file_lines();
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  text.pop_back();  // the last line has no line end
  test_support::write_file(dir / "big.txt", text);

  FileChannel channel;
  ASSERT_EQ(0, channel.open((dir / "big.txt").string(), OpenStatus::input, 0644, 8));
  // Twice: the second time after going back to the start, which drops the
  // block being read ahead.
  const auto expected = [&lines](std::size_t i) {
    std::string line = lines[i];
    std::erase(line, '\r');
    return line;
  };
  for (int pass = 0; pass < 2; ++pass) {
    // In the first pass two lines at a time are read twice, going back to
    // the start of the first in between: some pairs lie across the edge of
    // a block, the first of them no longer in memory.
    const std::size_t step = pass == 0 ? 2 : 1;
    for (std::size_t i = 0; i < lines.size(); i += step) {
      const std::size_t n = std::min(step, lines.size() - i);
      for (int again = 0; again <= (pass == 0 ? 1 : 0); ++again) {
        channel.begin_read();
        for (std::size_t k = i; k < i + n; ++k) {
          std::string_view line;
          ASSERT_EQ(LineStatus::ok, channel.next_line(line)) << "line " << k + 1;
          ASSERT_EQ(expected(k), line) << "line " << k + 1;
        }
        if (again == 0 && pass == 0) ASSERT_EQ(0, channel.backspace());
      }
    }
    std::string_view line;
    EXPECT_EQ(LineStatus::end, channel.next_line(line));
    ASSERT_EQ(0, channel.rewind());
  }
  EXPECT_EQ(0, channel.close());
}


// A channel with a bound hands out every line as a channel without one does,
// as far as the bound keeps it: the first `kept` columns of a line longer
// than `kept` bytes, with its true length in columns. Lines around the bound
// and far longer than a block, with TABs (under a narrow and a wide tab
// width) and carriage returns, in a small file and in one read ahead.
TEST(FileChannel, BoundKeepsTheStartOfALineAndItsLength) {
  const ScratchDir dir("fauxcrn-channel");
  constexpr std::size_t kept = 1000;
  std::mt19937 random(7);
  for (const std::size_t file_size : {std::size_t{300000}, std::size_t{6} << 20}) {
    std::string text;
    std::vector<std::size_t> raw_lengths;  // of each line, in bytes
    while (text.size() < file_size) {
      const unsigned kind = random() % 10;
      const std::size_t length = kind < 4   ? random() % 100
                                 : kind < 7 ? kept - 3 + random() % 7
                                 : kind < 9 ? random() % 5000
                                            : 100000 + random() % 300000;
      for (std::size_t i = 0; i < length; ++i) {
        const unsigned c = random() % 200;
        text += c == 0 ? '\t' : c == 1 ? '\r' : static_cast<char>('a' + c % 26);
      }
      text += '\n';
      raw_lengths.push_back(length);
    }
    text += std::string(kept + 10, 'z');  // the last line, without its line end
    raw_lengths.push_back(kept + 10);
    test_support::write_file(dir / "lines.txt", text);
    for (const int tab_width : {8, 3000}) {
      SCOPED_TRACE(std::to_string(file_size) + " bytes, tab width " + std::to_string(tab_width));
      FileChannel whole;
      FileChannel bounded;
      bounded.set_line_bound({kept, 0});
      ASSERT_EQ(0, whole.open((dir / "lines.txt").string(), OpenStatus::input, 0644, tab_width));
      ASSERT_EQ(0, bounded.open((dir / "lines.txt").string(), OpenStatus::input, 0644, tab_width));
      std::string_view a;
      std::string_view b;
      for (;;) {
        const LineStatus status = whole.next_line(a);
        ASSERT_EQ(status, bounded.next_line(b));
        if (status != LineStatus::ok) break;
        ASSERT_EQ(whole.line_number(), bounded.line_number());
        ASSERT_EQ(a.size(), bounded.line_columns()) << "line " << whole.line_number();
        ASSERT_EQ(whole.line_ended(), bounded.line_ended());
        // Raw lines of at most `kept` bytes are held whole, cleaned as ever.
        const std::size_t raw = raw_lengths[static_cast<std::size_t>(whole.line_number() - 1)];
        ASSERT_EQ(raw <= kept ? a : a.substr(0, kept), b) << "line " << whole.line_number();
        ASSERT_EQ(b, bounded.line_text());
      }
    }
  }
}

// A line longer than the bound's `longest` bytes is not handed out: it is
// counted, so that its number names it, and every later read meets it again
// until the channel goes back. A device that never sends a line end ends the
// reading after `longest` bytes.
TEST(FileChannel, BoundRefusesALineLongerThanTheLongest) {
  const ScratchDir dir("fauxcrn-channel");
  constexpr std::size_t longest = 200000;
  test_support::write_file(dir / "long.txt", "first\n" + std::string(longest, 'a') + "\n" +
                                                 std::string(longest + 1, 'b') + "\nlast\n");
  FileChannel channel;
  channel.set_line_bound({1000, longest});
  ASSERT_EQ(0, channel.open((dir / "long.txt").string(), OpenStatus::input, 0644, 8));
  std::string_view line;
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(LineStatus::ok, channel.next_line(line));
    EXPECT_EQ("first", line);
    ASSERT_EQ(LineStatus::ok, channel.next_line(line));
    EXPECT_EQ(std::string(1000, 'a'), line);
    EXPECT_EQ(longest, channel.line_columns());
    EXPECT_EQ(LineStatus::too_long, channel.next_line(line));
    EXPECT_EQ(3, channel.line_number());
    EXPECT_EQ(LineStatus::too_long, channel.next_line(line));
    EXPECT_EQ(3, channel.line_number());
    EXPECT_TRUE(line.empty());
    ASSERT_EQ(0, channel.rewind());
  }

#ifndef _WIN32
  channel.set_line_bound({1000, std::uint64_t{1} << 20});
  ASSERT_EQ(0, channel.open("/dev/zero", OpenStatus::input, 0644, 8));
  EXPECT_EQ(LineStatus::too_long, channel.next_line(line));
  EXPECT_EQ(1, channel.line_number());
  EXPECT_GT(channel.line_columns(), std::size_t{1} << 20);
#endif
}

}  // namespace
}  // namespace textio
