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

}  // namespace
}  // namespace textio
