// Batch mode end to end: the built program with its answers on the command
// line, run as a child process in a fresh directory of each test's own. Its
// standard input is a file that it must never read from.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fauxcrn_version.hpp"
#include "tests/support/child_run.hpp"
#include "tests/support/dialogue_text.hpp"
#include "tests/support/platform.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;

// These three are initialised in the order written, and fixtures is built from source, so it must
// stay below it.
const fs::path program = test_support::built_program("fauxcrn");
const fs::path source = FAUXCRN_SOURCE_DIR;
const fs::path fixtures = source / "tests/driver/fixtures";
// The small fixture's grid point 3 has a gap, which a run tells at its end.
const std::string small_gap_warning =
    "fauxcrn: warning: recon.txt: grid points with missing values inside their series: 1 (first gap: GP0003 in "
    "1902 at line 3); the values after a gap are dated as if there were none\n";

using test_support::pad;
using test_support::question;
using test_support::intro;
using test_support::closing;
using test_support::read_file;
using test_support::write_file;

const std::string questions[] = {
    question("Open Corvane XY coordinate file"), question("Read as LAT LON (1) or LON LAT (2)"),
    question("Open Corvane reconstruction file"), question("For header, enter your 2-character region id")};

// The refusal of a region id; on Windows it names the characters that its
// file names cannot hold.
const std::string region_refused =
    test_support::on_windows
        ? "The region id may hold neither a control character nor any of these: / \\ : * ? \" < > |"
        : "The region id may hold neither \"/\" nor a control character.";

// Compared character for character, after the error line of a refused command line and at the
// beginning of the help text. A change to the program's usage text needs the same change here.
const std::string usage =
    "usage: fauxcrn\n"
    "       fauxcrn --coords FILE --order lat-lon|lon-lat --recon FILE --region ID\n"
    "               [--out-dir DIR] [--quiet]\n"
    "       fauxcrn --netcdf FILE [--variable NAME] --region ID [--out-dir DIR] [--quiet]\n"
    "       fauxcrn --help | --version\n";

// The dialogue's console as batch mode shows it: without the introduction,
// the questions and the closing pause.
std::string without_questions(std::string console) {
  // Removes every occurrence. After an erase the search goes on at the same position, because the
  // text behind the erased part has moved up to it.
  auto remove = [&console](const std::string& part) {
    for (std::size_t at = console.find(part); at != std::string::npos; at = console.find(part, at))
      console.erase(at, part.size());
  };
  // The introduction and the closing are taken off only at the two ends of the console. One that
  // turned up anywhere else would stay in the text and make the comparison with batch mode fail.
  // They go before the questions, while the ends are still as the program wrote them.
  if (console.starts_with(intro)) console.erase(0, intro.size());
  if (console.ends_with(closing)) console.erase(console.size() - closing.size());
  for (const std::string& q : questions) remove(q);
  return console;
}

using Exit = test_support::ChildExit;

// Gives each test a scratch directory with an empty working directory inside it, and runs the
// program there as a child. Tests put their input files into work_, call run(), and then look at
// the exit status, the two output streams, whether the standard input was read, and the files left
// behind.
class Batch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(program)) << program << " is not built";
    fs::create_directory(work_);
  }

  // Runs the program in `dir` (default: the working directory) with `args`
  // and `input` on its standard input.
  Exit run(const std::vector<std::string>& args, std::string_view input = "xy.txt\n1\nrecon.txt\nSW\n\n",
           const fs::path& dir = {}) {
    // The default input holds a full set of answers to the dialogue. A batch run that wrongly
    // asked a question would therefore find an answer, and read_input would give it away. An empty
    // `dir` stands for work_, since a non-static member cannot be a default argument.
    test_support::ChildRun child;
    child.program = program;
    child.argv = {"fauxcrn"};
    child.argv.insert(child.argv.end(), args.begin(), args.end());
    child.input = input;
    child.dir = dir.empty() ? work_ : dir;
    return test_support::run_child(child);
  }

  // copy_file without options fails when the target exists, so this can be called once for a
  // directory unless the copies are moved away or removed first.
  void put_small(const fs::path& dir) {
    fs::copy_file(fixtures / "small_xy.txt", dir / "xy.txt");
    fs::copy_file(fixtures / "small_recon.txt", dir / "recon.txt");
  }

  // The files of a directory, by name, with their bytes.
  static std::vector<std::pair<std::string, std::string>> files_in(const fs::path& dir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file()) files.emplace_back(entry.path().filename().string(), read_file(entry.path()));
    // A directory is iterated in no specified order; sorting by name lets two directories be
    // compared as plain vectors.
    std::sort(files.begin(), files.end());
    return files;
  }

  // Declared before work_, whose initialiser uses it: members are initialised in the order of
  // their declaration.
  test_support::ScratchDir top_{"fauxcrn-batch"};
  const fs::path work_ = top_ / "work";
};

// A complete command line that the program accepts once put_small has filled its directory. The
// file names are relative, so they are looked up in the directory the child runs in. Tests append
// options to it or leave it as it is.
std::vector<std::string> small_args() {
  return {"--coords", "xy.txt", "--order", "lat-lon", "--recon", "recon.txt", "--region", "SW"};
}

TEST_F(Batch, SameBytesAsTheDialogue) {
  // Each dataset is converted twice in directories of their own, by the
  // dialogue and in batch mode: the same output files byte for byte, and the
  // dialogue's console without its questions.
  std::string late;  // grid points that begin late, one never, one at the last year
  // Five columns for the five coordinate lines of the "late starts" case. Columns 0 and 4 have a
  // value in every year, column 1 in none, column 2 from 1855 on and column 3 in 1859 alone.
  for (int year = 1850; year < 1860; ++year) {
    late += std::to_string(year);
    for (int k = 0; k < 5; ++k) {
      const bool missing = k == 1 ? true : k == 2 ? year < 1855 : k == 3 ? year < 1859 : false;
      late += ' ';
      // The whole part runs from -5 to 5, so both signs occur. For 1850 and column 0 it is 12950 %
      // 11 - 5 = 3 - 5 = -2, which makes "-2.25".
      late += missing ? "-99.999" : std::to_string((year * 7 + k * 13) % 11 - 5) + ".25";
    }
    late += "\n";
  }
  struct Case {
    const char* what;
    std::string xy, recon;  // empty: the example's files
    const char* order;      // the dialogue's answer
    std::vector<std::string> order_options;
  };
  const std::string small_xy = read_file(fixtures / "small_xy.txt");
  const Case cases[] = {
      {"the example", "", "", "1", {"--order", "lat-lon"}},
      {"the small grid, longitude first", small_xy, read_file(fixtures / "small_recon.txt"), "2", {"--order=2"}},
      {"late starts", "40 -100\n40.5 -100\n41 -100.5\n41.5 -101\n42 -101.5\n", "late starts\n" + late, "1",
       {"--order=1"}},
      {"no grid points", "lat lon\n", "title\n1901\n1902\n", "2", {"--order", "lon-lat"}},
      {"no year records", small_xy, "title only\n", "1", {"--order", "lat-lon"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The directories of the case before must be gone, as copy_file would fail on an xy.txt that
    // is already there.
    top_.clear();
    const fs::path dialogue_dir = top_ / "dialogue", batch_dir = top_ / "batch";
    for (const fs::path& dir : {dialogue_dir, batch_dir}) {
      fs::create_directory(dir);
      if (c.xy.empty()) {
        fs::copy_file(source / "examples/sw_xy.txt", dir / "xy.txt");
        fs::copy_file(source / "examples/sw_recon.txt", dir / "recon.txt");
      } else {
        write_file(dir / "xy.txt", c.xy);
        write_file(dir / "recon.txt", c.recon);
      }
    }
    // One answer a line, in the order of the questions: coordinate file, column order,
    // reconstruction file, region id. The empty line at the end answers the closing pause.
    const Exit dialogue = run({}, "xy.txt\n" + std::string(c.order) + "\nrecon.txt\nSW\n\n", dialogue_dir);
    ASSERT_EQ(0, dialogue.status) << dialogue.err;
    EXPECT_TRUE(dialogue.read_input);
    // The options are given both as two arguments and joined with "=", so the two spellings are
    // covered by the same comparison.
    std::vector<std::string> args{"--coords", "xy.txt", "--recon=recon.txt", "--region", "SW"};
    args.insert(args.end(), c.order_options.begin(), c.order_options.end());
    const Exit batch = run(args, "", batch_dir);
    EXPECT_EQ(0, batch.status);
    EXPECT_EQ(dialogue.err, batch.err);
    EXPECT_EQ(without_questions(dialogue.out), batch.out);
    EXPECT_FALSE(batch.read_input);
    const auto dialogue_files = files_in(dialogue_dir);
    // The two input files and the two output files, SW_Recon_Headers.txt and !SW.CRN. They are
    // expected even when there are no grid points or no year records. The vectors are compared
    // with == below because EXPECT_EQ would print their contents on a failure.
    ASSERT_EQ(4u, dialogue_files.size());
    EXPECT_TRUE(dialogue_files == files_in(batch_dir)) << "the output files differ";
  }
}

TEST_F(Batch, QuietShowsNothingAndNeverReadsTheInput) {
  put_small(work_);
  std::vector<std::string> args = small_args();
  args.push_back("--quiet");
  const Exit e = run(args);
  EXPECT_EQ(0, e.status);
  EXPECT_EQ("", e.out);
  // --quiet empties the standard output, but warnings still go to the standard error.
  EXPECT_EQ(small_gap_warning, e.err);
  EXPECT_FALSE(e.read_input);
  EXPECT_EQ(read_file(fixtures / "small_headers.txt"), read_file(work_ / "SW_Recon_Headers.txt"));
  EXPECT_EQ(read_file(fixtures / "small.crn"), read_file(work_ / "!SW.CRN"));
}

TEST_F(Batch, FileNamesOfAnyLengthAbsoluteAndWithBlanks) {
  // The header lines show the reconstruction file's name as given, cut to
  // its 30 columns; the opened lines show the whole name.
  const fs::path deep = work_ / "a folder with blanks" / "and another one, longer than forty characters";
  fs::create_directories(deep);
  put_small(deep);
  fs::rename(deep / "recon.txt", deep / "Small reconstruction of three points.txt");
  write_file(work_ / " lead.txt", read_file(fixtures / "small_recon.txt"));
  struct Case {
    std::string coords, recon;
    std::string shown;  // the name as the header lines show it: control characters as "?"
  };
  // An empty third field means that the header lines show the name unchanged; the loop below fills
  // it in, which is why it takes the cases by non-const reference. The first case uses absolute
  // paths, the second relative ones, with a file name that begins with a blank.
  std::vector<Case> cases = {
      {(deep / "xy.txt").string(), (deep / "Small reconstruction of three points.txt").string(), {}},
      {"a folder with blanks/and another one, longer than forty characters/xy.txt", " lead.txt", {}},
  };
  if (!test_support::on_windows) {
    // A line end would split every header line in two, a TAB move its columns.
    write_file(work_ / "rec\non\t.txt", read_file(fixtures / "small_recon.txt"));
    cases.push_back({"xy.txt", "rec\non\t.txt", "rec?on?.txt"});
    fs::copy_file(fixtures / "small_xy.txt", work_ / "xy.txt");
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.recon);
    if (c.shown.empty()) c.shown = c.recon;
    // Without these removals, files left by the case before could stand in for output that this
    // run failed to write.
    fs::remove(work_ / "SW_Recon_Headers.txt");
    fs::remove(work_ / "!SW.CRN");
    const Exit e = run({"--coords", c.coords, "--order", "1", "--recon", c.recon, "--region", "SW"});
    ASSERT_EQ(0, e.status) << e.err;
    EXPECT_NE(std::string::npos, e.out.find(" Corvane XY coordinate file opened: " + pad(c.coords, 40) + "\n"));
    EXPECT_NE(std::string::npos, e.out.find(" Reconstruction file opened: " + pad(c.recon, 40) + "\n"));
    // The fixtures were made with the name recon.txt, so its field of 30 columns is exchanged for
    // the first 30 characters of the shown name, filled up with blanks to keep the line length.
    // The shown name must not be recon.txt itself: the search resumes at the replaced field and
    // would find it again without end.
    auto renamed = [&c](std::string text) {
      const std::string field = pad("recon.txt", 30);
      for (std::size_t at = text.find(field); at != std::string::npos; at = text.find(field, at))
        text.replace(at, 30, pad(c.shown.substr(0, 30), 30));
      return text;
    };
    EXPECT_EQ(renamed(read_file(fixtures / "small_headers.txt")), read_file(work_ / "SW_Recon_Headers.txt"));
    EXPECT_EQ(renamed(read_file(fixtures / "small.crn")), read_file(work_ / "!SW.CRN"));
    // Checks both directions at once: the warning has to be there when the shown name differs from
    // the given one, and has to be absent when they are the same.
    EXPECT_EQ(c.shown != c.recon, e.err.find("fauxcrn: warning: the input file's name holds control characters, "
                                             "written as \"?\" in the header lines: '" + c.shown + "'\n") !=
                                      std::string::npos)
        << e.err;
  }
}

TEST_F(Batch, WarningsAndErrorsNameTheFileByItsWholePath) {
  // The name fields keep the first 40 characters of a path; the warnings and
  // the error about the data name the file as it was given.
  const fs::path deep = work_ / "a folder whose name is longer than forty characters";
  fs::create_directories(deep);
  const std::string xy = (deep / "xy.txt").string();
  write_file(xy, "35.75 -105.25\nno record here\n36.5 -104.0\n33.3 -110.1\n");
  const std::string recon = (deep / "recon.txt").string();
  fs::copy_file(fixtures / "small_recon.txt", recon);
  const std::string bad = (deep / "bad.txt").string();
  write_file(bad, "title\n1901 1 2 3\n1902 1 x 3\n");
  const std::string passed_over = "fauxcrn: warning: " + xy +
                                  ": coordinate lines passed over because they could not be read: 1, the first at "
                                  "line 2\n";
  struct Case {
    std::string recon;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {recon, 0,
       passed_over + passed_over + "fauxcrn: warning: " + recon +
           ": grid points with missing values inside their series: 1 (first gap: GP0003 in 1902 at line 3); the "
           "values after a gap are dated as if there were none\n"},
      {bad, 1,
       "fauxcrn: error: " + bad +
           ": line 3: year record 2 cannot be read at the entry \"x\" (a year is a whole number, a value a decimal "
           "number)\n" + passed_over},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recon);
    const Exit e = run({"--coords", xy, "--order", "1", "--recon", c.recon, "--region", "SW", "--quiet"});
    EXPECT_EQ(c.status, e.status);
    EXPECT_EQ(c.err, e.err);
  }
}

TEST_F(Batch, OutputDirectory) {
  put_small(work_);
  fs::create_directories(work_ / "out dir");
  // Both spellings lead to the same directory, once relative with a blank in the name and once
  // absolute with a trailing slash. The second run therefore meets the first one's files and has
  // to succeed all the same.
  for (const std::string& dir : {std::string("out dir"), (work_ / "out dir/").string()}) {
    SCOPED_TRACE(dir);
    std::vector<std::string> args = small_args();
    args.insert(args.end(), {"--out-dir", dir});
    const Exit e = run(args);
    ASSERT_EQ(0, e.status) << e.err;
    EXPECT_EQ(read_file(fixtures / "small_headers.txt"), read_file(work_ / "out dir/SW_Recon_Headers.txt"));
    EXPECT_EQ(read_file(fixtures / "small.crn"), read_file(work_ / "out dir/!SW.CRN"));
    // The output must go to the named directory instead of the one the program runs in, not to
    // both.
    EXPECT_FALSE(fs::exists(work_ / "SW_Recon_Headers.txt"));
    EXPECT_FALSE(fs::exists(work_ / "!SW.CRN"));
  }
}

TEST_F(Batch, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<std::string> ok = small_args();
  // Adds to a command line that is complete, so the added arguments are the one thing wrong with
  // it.
  auto with = [&ok](std::vector<std::string> more) {
    std::vector<std::string> args = ok;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // Each command line gets a single message, even with several faults: a lone --quiet lacks all
  // four required options and is told about --coords. Short and long spellings count as the same
  // option, so -h with --help is given twice. The order's words are matched by case, and ".."
  // passes the length limit but is refused for its leading dot.
  const Case cases[] = {
      {{"--order", "1", "--recon", "recon.txt", "--region", "SW"}, "missing --coords"},
      {{"--coords", "xy.txt", "--recon", "recon.txt", "--region", "SW"}, "missing --order"},
      {{"--coords", "xy.txt", "--order", "1", "--region", "SW"}, "missing --recon"},
      {{"--coords", "xy.txt", "--order", "1", "--recon", "recon.txt"}, "missing --region"},
      {{"--quiet"}, "missing --coords"},
      {with({"--colour"}), "unknown option '--colour'"},
      {with({"-q"}), "unknown option '-q'"},
      {with({"--verbose=yes"}), "unknown option '--verbose'"},
      {with({"extra.txt"}), "unexpected argument 'extra.txt'"},
      {with({"--region", "NW"}), "--region given twice"},
      {with({"--quiet", "--quiet"}), "--quiet given twice"},
      {with({"--coords=xy.txt"}), "--coords given twice"},
      // Beside --help and --version too, whichever comes first.
      {{"--help", "--bogus"}, "unknown option '--bogus'"},
      {{"--coords", "xy.txt", "--help", "--bogus"}, "unknown option '--bogus'"},
      {{"--bogus", "--version"}, "unknown option '--bogus'"},
      {{"-h", "--help"}, "--help given twice"},
      {{"--version", "--help", "--version"}, "--version given twice"},
      {with({"--quiet=yes"}), "--quiet takes no value"},
      {with({"--out-dir"}), "--out-dir needs a value"},
      {with({"--out-dir="}), "--out-dir: empty directory name"},
      {{"--coords=", "--order", "1", "--recon", "recon.txt", "--region", "SW"}, "--coords: empty file name"},
      {{"--coords", "xy.txt", "--order", "3", "--recon", "recon.txt", "--region", "SW"},
       "--order: takes lat-lon, lon-lat, 1 or 2"},
      {{"--coords", "xy.txt", "--order=LAT-LON", "--recon", "recon.txt", "--region", "SW"},
       "--order: takes lat-lon, lon-lat, 1 or 2"},
      {{"--coords", "xy.txt", "--order", "12", "--recon", "recon.txt", "--region", "SW"},
       "--order: takes lat-lon, lon-lat, 1 or 2"},
      {{"--coords", "xy.txt", "--order", "1", "--recon", "recon.txt", "--region", "SWX"},
       "--region: a region id has at most 2 characters"},
      {{"--coords", "xy.txt", "--order", "1", "--recon", "recon.txt", "--region", "/"}, "--region: " + region_refused},
      {{"--coords", "xy.txt", "--order", "1", "--recon", "recon.txt", "--region=S\t"}, "--region: " + region_refused},
      {{"--coords", "xy.txt", "--order", "1", "--recon", "recon.txt", "--region", ".."},
       "--region: a region id beginning with \".\" makes the headers file a hidden file"},
  };
  put_small(work_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Exit e = run(c.args);
    EXPECT_EQ(2, e.status);
    EXPECT_EQ("", e.out);
    EXPECT_EQ("fauxcrn: error: " + c.message + "\n" + usage, e.err);
    EXPECT_FALSE(e.read_input);
    // Just the two input files: a refused command line must not leave any output behind.
    EXPECT_EQ(2u, files_in(work_).size());
  }
}

TEST_F(Batch, InputThatCannotBeOpenedOrConvertedEndsWithAMessage) {
  put_small(work_);
  fs::create_directory(work_ / "folder");
  write_file(work_ / "bad.txt", "title\n1901 1 2 3\n1902 1 x 3\n");
  // What the console shows once the coordinates have been read. It is expected in the cases that
  // fail later, at the reconstruction file, while a coordinate file that cannot be opened leaves
  // the console empty.
  const std::string xy_part =
      " Corvane XY coordinate file opened: " + pad("xy.txt", 40) +
      "\n\n Lat Lon order check:\n   Line 1    35.750  -105.250\n   Line 2    36.500  -104.000\n"
      "   Line 3    33.300  -110.100\n\n Number of grid points read in:     3\n";
  struct Case {
    std::string coords, recon, out, err;
  };
  const Case cases[] = {
      {"missing.txt", "recon.txt", "",
       "fauxcrn: error: missing.txt: cannot open the coordinate file: No such file or directory\n"},
      {"folder", "recon.txt", "", "fauxcrn: error: folder: cannot open the coordinate file: Is a directory\n"},
      {"xy.txt", "missing.txt", xy_part,
       "fauxcrn: error: missing.txt: cannot open the reconstruction file: No such file or directory\n"},
      {"xy.txt", "bad.txt",
       xy_part + " Reconstruction file opened: " + pad("bad.txt", 40) +
           "\n\n Error reading the Corvane reconstructions: line      2\n",
       "fauxcrn: error: bad.txt: line 3: year record 2 cannot be read at the entry \"x\" (a year is a whole number, "
       "a value a decimal number)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coords + " " + c.recon);
    const Exit e = run({"--coords", c.coords, "--order", "1", "--recon", c.recon, "--region", "SW"});
    EXPECT_EQ(1, e.status);
    EXPECT_EQ(c.out, e.out);
    EXPECT_EQ(c.err, e.err);
    EXPECT_FALSE(fs::exists(work_ / "SW_Recon_Headers.txt"));
    EXPECT_FALSE(fs::exists(work_ / "!SW.CRN"));
  }

  // An output directory that is not there, or not a directory.
  for (const std::string& dir : {std::string("nowhere"), std::string("xy.txt")}) {
    // The inputs are good here, yet the console stays empty: the output directory has to be
    // refused before the report on the coordinates begins.
    SCOPED_TRACE(dir);
    std::vector<std::string> args = small_args();
    args.insert(args.end(), {"--out-dir", dir});
    const Exit e = run(args);
    EXPECT_EQ(1, e.status);
    EXPECT_EQ("", e.out);
    EXPECT_EQ("fauxcrn: error: " + dir + ": cannot be the output directory: " +
                  (dir == "nowhere" ? "No such file or directory" : "Not a directory") + "\n",
              e.err);
  }
}

TEST_F(Batch, OutputFileThatCannotBeMadeEndsWithTheReportWithoutWaiting) {
  put_small(work_);
  // A directory bearing the output file's name makes opening that file for writing fail, whatever
  // permissions the tests run with.
  fs::create_directory(work_ / "!SW.CRN");
  const Exit e = run(small_args());
  // This failure has a status of its own, 255, apart from the 1 for input that cannot be used and
  // the 2 for a bad command line. The console must already end with the years read, so both inputs
  // are read before this file is opened.
  EXPECT_EQ(255, e.status);
  EXPECT_EQ("? System Error:\n? Is a directory\n? OPEN(UNIT=10,...\n? FILE=!SW.CRN\n", e.err);
  EXPECT_TRUE(e.out.ends_with(" Corvane reconstructions read:   1901  1903     3\n")) << e.out;
  EXPECT_FALSE(e.read_input);
}

TEST_F(Batch, HelpAndVersion) {
  // Asking for help lifts the need for the required options, as the third command line shows, and
  // --help placed before --version wins.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"--coords", "xy.txt", "--help"}, {"--help", "--version"}}) {
    const Exit e = run(args);
    EXPECT_EQ(0, e.status);
    EXPECT_TRUE(e.out.starts_with(usage + "\n")) << e.out;
    // A line per option, and the exit statuses.
    for (const char* line : {"\n  --coords FILE ", "\n  --order ORDER ", "\n  --recon FILE ", "\n  --region ID ",
                             "\n  --out-dir DIR ", "\n  --quiet ", "\n  --help ", "\n  --version ",
                             "\nExit status:\n  0 ", "\n  1 ", "\n  2 ", "\n  255 "})
      EXPECT_NE(std::string::npos, e.out.find(line)) << line;
    EXPECT_EQ("", e.err);
    EXPECT_FALSE(e.read_input);
  }
  const Exit v = run({"--version"});
  EXPECT_EQ(0, v.status);
  EXPECT_EQ("fauxcrn " + std::string(fauxcrn_version) + "\n", v.out);
  EXPECT_EQ("", v.err);
  // No input was put into the directory in this test, so any file found there would have been
  // written by the program.
  EXPECT_TRUE(files_in(work_).empty());
}

}  // namespace
