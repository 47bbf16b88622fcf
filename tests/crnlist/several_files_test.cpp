// Several series files in one call: each file's table after a line naming
// it, one CSV over all of them with the file in its first column, the worst
// of the files' exit statuses, and the output files put in place only when
// every file was listed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/crnlist/crnlist_support.hpp"
#include "tests/support/platform.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using crnlist_test::crnlist;
using crnlist_test::header;
using crnlist_test::heading;
using crnlist_test::Listing;
using crnlist_test::SeriesFile;
using test_support::ScratchDir;
using test_support::write_file;

class SeveralFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    SeriesFile(a_).line(header("GP0001", "1703  1705")).series("IW", "GP0001", 1703, {1.0f, 0.5f, 1.5f}, {10, 10, 10});
    SeriesFile(b_).line(header("GP0001", "1700  1700", "   40  0  -112 30")).series("IW", "GP0001", 1700, {2.0f}, {5});
    std::string marked = "Block";
    marked.resize(79, ' ');
    SeriesFile(part_).line(marked + "#").line("N        4      1900  (2F8.3)").line("   1.000   2.000");
    write_file(notes_, "Site notes\n");
  }

  ScratchDir dir_{"crnlist-files"};
  const std::string a_ = (dir_ / "a.crn").string();
  const std::string b_ = (dir_ / "b.crn").string();
  const std::string part_ = (dir_ / "part.crn").string();  // listed in part: status 3
  const std::string notes_ = (dir_ / "notes.txt").string();  // no series: status 1
  const std::string missing_ = (dir_ / "missing.crn").string();

  const std::string block_a = heading +
                              "     1  GP0001      1703    1705        3      1.000      0.500      1.500    10.00\n"
                              "1 series, 3 values\n";
  const std::string block_b = heading +
                              "     1  GP0001      1700    1700        1      2.000      2.000      2.000     5.00\n"
                              "1 series, 1 values\n";
};

TEST_F(SeveralFiles, EachTableAfterALineNamingItsFile) {
  const Listing r = crnlist({a_, b_, a_});
  EXPECT_EQ(r.status, crnlist::exit_listed);
  EXPECT_EQ(r.out, "==> " + a_ + " <==\n" + block_a + "\n==> " + b_ + " <==\n" + block_b + "\n==> " + a_ +
                       " <==\n" + block_a);
  EXPECT_EQ(r.err, "");
  // One file: the table alone, as ever.
  EXPECT_EQ(crnlist({a_}).out, block_a);
}

// 255 before 1 before 3 before 0. Each file is listed in turn whatever the
// files before it came to, and its errors name it.
TEST_F(SeveralFiles, ExitStatusIsTheWorstOfTheFiles) {
  struct Case {
    std::vector<std::string> files;
    int status;
  };
  const Case cases[] = {
      {{a_, b_}, crnlist::exit_listed},
      {{a_, part_, b_}, crnlist::exit_listed_in_part},
      {{part_, notes_}, crnlist::exit_unreadable},
      {{notes_, part_}, crnlist::exit_unreadable},
      {{missing_, a_}, crnlist::exit_unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.front() + " " + c.files.back());
    const Listing r = crnlist(c.files);
    EXPECT_EQ(r.status, c.status);
    for (const std::string& file : c.files)
      EXPECT_EQ(r.out.find("==> " + file + " <==\n") == std::string::npos, file == missing_) << file;
  }
  const Listing r = crnlist({missing_, notes_, a_});
  EXPECT_EQ(r.err, "crnlist: error: " + missing_ + ": cannot open the series file: No such file or directory\n"
                   "crnlist: error: " + notes_ + ": holds lines but no series\n");
  EXPECT_TRUE(r.out.ends_with("==> " + a_ + " <==\n" + block_a)) << r.out;

  SKIP_ON_WINDOWS("no /proc/self/mem");
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  EXPECT_EQ(crnlist({part_, "/proc/self/mem", notes_}).status, crnlist::exit_system_failure);
}

// The CSV outputs take every file, each under its name; the summaries go to
// standard error, each after the line naming its file.
TEST_F(SeveralFiles, OneCsvForAllFiles) {
  const Listing r = crnlist({"--values", "-", a_, b_});
  EXPECT_EQ(r.status, crnlist::exit_listed);
  EXPECT_EQ(r.out, "file,series,id,region,latitude,longitude,year,value,depth\n" + a_ +
                       ",1,GP0001,SW,35.75,-105.25,1703,1.000,10\n" + a_ +
                       ",1,GP0001,SW,35.75,-105.25,1704,0.500,10\n" + a_ +
                       ",1,GP0001,SW,35.75,-105.25,1705,1.500,10\n" + b_ + ",1,GP0001,SW,40,-112.5,1700,2.000,5\n");
  EXPECT_EQ(r.err, "==> " + a_ + " <==\n1 series, 3 values\n\n==> " + b_ + " <==\n1 series, 1 values\n");

  const Listing csv = crnlist({"--csv", b_, a_});
  EXPECT_EQ(csv.out,
            "file,no,id,region,latitude,longitude,first,last,values,mean,min,max,depth,note\n" + b_ +
                ",1,GP0001,SW,40,-112.5,1700,1700,1,2.000,2.000,2.000,5.00,\n" + a_ +
                ",1,GP0001,SW,35.75,-105.25,1703,1705,3,1.000,0.500,1.500,10.00,\n");
}

// One file that is not listed keeps the output files from their places, as
// a listing of one file that fails does; the others are still listed.
TEST_F(SeveralFiles, OutputFilesOnlyWhenEveryFileWasListed) {
  const fs::path values = dir_ / "values.csv";
  const fs::path sites = dir_ / "sites.csv";
  for (const std::string& bad : {missing_, notes_}) {
    SCOPED_TRACE(bad);
    const Listing r = crnlist({"--values", values.string(), "--sites", sites.string(), a_, bad, b_});
    EXPECT_EQ(r.status, crnlist::exit_unreadable);
    EXPECT_NE(r.out.find(block_b), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(values));
    EXPECT_FALSE(fs::exists(sites));
  }
  EXPECT_EQ(crnlist({"--values", values.string(), "--sites", sites.string(), a_, part_, b_}).status,
            crnlist::exit_listed_in_part);
  EXPECT_TRUE(fs::exists(values));
  EXPECT_TRUE(fs::exists(sites));
}

}  // namespace
