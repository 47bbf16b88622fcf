// File names as users write them on every system: letters beyond ASCII in
// UTF-8, and the spellings of one file that a system accepts.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/scratch_dir.hpp"
#include "textio/file_stream.hpp"
#include "textio/file_system.hpp"

namespace {

std::filesystem::path from_utf8(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// A chronology saved under a name with accented letters is found by the
// system under those letters (not under the bytes read in a local code
// page), opens again by the same name, and is replaced whole there.
TEST(FileNames, LettersBeyondAsciiNameTheSameFile) {
  const test_support::ScratchDir dir("file-names");
  const std::string folder = (dir.path() / "Données").string();
  std::filesystem::create_directory(from_utf8(folder));
  const std::string name = folder + "/côté Åland ½.crn";
  for (const std::string contents : {"first\n", "second, longer\n"}) {
    textio::ReplacedFile out;
    ASSERT_EQ(out.open(name), 0);
    out.stream() << contents;
    ASSERT_EQ(out.finish(), 0);
    std::size_t failed = 0;
    textio::NewVersion* versions[] = {&out.version()};
    ASSERT_EQ(textio::put_in_place_together(versions, failed), 0);
    EXPECT_EQ(test_support::read_file(from_utf8(name)), contents);
  }
  textio::SystemFile in;
  ASSERT_EQ(in.open(name, textio::SystemFile::Access::read), 0);
  char text[64];
  std::size_t got = 0;
  ASSERT_EQ(in.read(text, sizeof text, got), 0);
  EXPECT_EQ(std::string(text, got), "second, longer\n");
  // Nothing but the file is left in its folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(from_utf8(folder)), {}), 1);
}

// One file under each spelling that the system takes: the identity that the
// same-file checks compare is one, for an existing file and a file yet to be
// made.
TEST(FileNames, EverySpellingOfAFileHasItsIdentity) {
  const test_support::ScratchDir dir("file-names");
  std::filesystem::create_directory(dir / "sub");
  test_support::write_file(dir / "sub/in.txt", "data\n");
  const std::string base = dir.path().string();
  std::vector<std::string> spellings = {base + "/sub/in.txt", base + "/sub/./in.txt", base + "/sub/../sub/in.txt"};
#ifdef _WIN32
  spellings.push_back(base + "\\sub\\in.txt");
  spellings.push_back(base + "/SUB/IN.TXT");  // names are the same in either case
#endif
  textio::FileFacts first;
  ASSERT_EQ(textio::file_facts(spellings.front(), first), 0);
  EXPECT_EQ(first.kind, textio::FileKind::regular);
  EXPECT_EQ(first.size, 5);
  for (const std::string& spelling : spellings) {
    SCOPED_TRACE(spelling);
    textio::FileFacts facts;
    ASSERT_EQ(textio::file_facts(spelling, facts), 0);
    EXPECT_EQ(facts.identity, first.identity);
  }
  textio::FileFacts missing, again;
  ASSERT_EQ(textio::file_facts(base + "/sub/out.txt", missing), 0);
  ASSERT_EQ(textio::file_facts(base + "/sub/../sub/out.txt", again), 0);
  EXPECT_EQ(missing.kind, textio::FileKind::missing);
  EXPECT_EQ(missing.identity, again.identity);
  EXPECT_NE(missing.identity, first.identity);
}

// The name that a plot is titled with: the part after the last separator
// that the system knows.
TEST(FileNames, LastPartOfAPath) {
#ifdef _WIN32
  const std::string_view windows_path_last = "x.crn";
#else
  const std::string_view windows_path_last = "C:dir\\x.crn";
#endif
  const struct {
    std::string_view path, last;
  } cases[] = {
      {"x.crn", "x.crn"}, {"out/!SW.CRN", "!SW.CRN"}, {"/a/b/", ""}, {"C:dir\\x.crn", windows_path_last}};
  for (const auto& c : cases) EXPECT_EQ(textio::last_part_of_path(c.path), c.last) << c.path;
}

}  // namespace
