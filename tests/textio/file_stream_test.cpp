// File streams: the bytes of every kind of write (the stream's own, large
// pieces, short pieces) reach the file in order, written in turn
// or by the second thread across many blocks; a failed write fails a stream
// written in turn, and is kept for the owner of one written in the
// background.

#include "textio/file_stream.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/platform.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

using textio::FileStreamBuffer;

// Several megabytes written every way in turn: a line by <<, a piece larger
// than any block by write(), and a run of short pieces by write(); returns
// what was written.
std::string write_every_way(std::ostream& stream) {
  std::string expected;
  for (int round = 0; round < 6; ++round) {
    const std::string line = "line " + std::to_string(round) + "\n";
    stream << line;
    expected += line;
    const std::string piece(std::size_t{3} << 19 | static_cast<std::size_t>(round), static_cast<char>('a' + round));
    stream.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    expected += piece;
    for (int row = 0; row < 20000; ++row) {
      const std::string text = std::to_string(round) + "," + std::to_string(row) + "\n";
      stream.write(text.data(), static_cast<std::streamsize>(text.size()));
      expected += text;
    }
  }
  return expected;
}

TEST(FileStream, ReplacedFileWrittenInTheBackgroundHoldsEveryByteInOrder) {
  const test_support::ScratchDir dir("file-stream");
  const std::string name = (dir / "out.csv").string();
  textio::ReplacedFile out;
  ASSERT_EQ(out.open(name), 0);
  auto& buffer = dynamic_cast<FileStreamBuffer&>(*out.stream().rdbuf());
  const std::string expected = write_every_way(out.stream());
  ASSERT_EQ(out.finish(), 0);
  EXPECT_EQ(buffer.written(), static_cast<std::int64_t>(expected.size()));
  std::size_t failed = 0;
  textio::NewVersion* versions[] = {&out.version()};
  ASSERT_EQ(textio::put_in_place_together(versions, failed), 0);
  EXPECT_TRUE(test_support::read_file(dir / "out.csv") == expected);
}

TEST(FileStream, StreamWrittenInTurnHoldsEveryByteInOrder) {
  const test_support::ScratchDir dir("file-stream");
  textio::SystemFile file;
  ASSERT_EQ(file.open((dir / "out.txt").string(), textio::SystemFile::Access::write_or_create, 0644), 0);
  std::string expected;
  {
    FileStreamBuffer buffer(file);
    std::ostream stream(&buffer);
    expected = write_every_way(stream);
    EXPECT_TRUE(stream.flush());
    EXPECT_EQ(buffer.written(), static_cast<std::int64_t>(expected.size()));
  }
  ASSERT_EQ(file.close(), 0);
  EXPECT_TRUE(test_support::read_file(dir / "out.txt") == expected);
}

TEST(FileStream, AFailedWriteFailsAStreamInTurnAndIsKeptInTheBackground) {
  if (test_support::passed_over_on_windows("no /dev/full") || !std::filesystem::exists("/dev/full")) return;
  const std::string text(std::size_t{5} << 20, 'x');
  {
    textio::SystemFile full;
    ASSERT_EQ(full.open("/dev/full", textio::SystemFile::Access::write_or_create), 0);
    FileStreamBuffer buffer(full);
    std::ostream stream(&buffer);
    stream << text;
    EXPECT_FALSE(stream);
    EXPECT_EQ(buffer.error(), ENOSPC);
  }
  textio::ReplacedFile out;  // a device is written in place
  ASSERT_EQ(out.open("/dev/full"), 0);
  for (int i = 0; i < 3; ++i) out.stream() << text;
  EXPECT_TRUE(out.stream());
  EXPECT_EQ(out.finish(), ENOSPC);
}

}  // namespace
