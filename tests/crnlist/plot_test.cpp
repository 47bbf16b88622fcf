// The plot: which series it draws and how its SVG is made up, and, rendered
// by a real browser, where its lines land on the screen.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "crnlist/plot.hpp"
#include "tests/crnlist/crnlist_support.hpp"
#include "tests/support/command.hpp"
#include "tests/support/platform.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

using crnlist_test::crnlist;
using crnlist_test::Listing;
using crnlist_test::SeriesFile;
using test_support::read_file;
using test_support::run_command;
using test_support::ScratchDir;
using test_support::shell_quoted;

const std::string source_dir = FAUXCRN_SOURCE_DIR;

// Every match of the first group of `pattern` in `text`.
std::vector<std::string> all_of(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Whether Python's XML parser reads the file; true unchecked on Windows,
// where no POSIX shell runs python3.
bool well_formed_xml(const std::filesystem::path& file) {
  if (test_support::passed_over_on_windows("checking the XML needs python3 through a POSIX shell")) return true;
  return run_command("python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' " +
                     shell_quoted(file.string()) + " 2>/dev/null")
             .status == 0;
}

std::string block_title(std::string text) {
  text.resize(79, ' ');
  return text + "#";
}

// Twelve grid points of a chronology, GP0001 to GP0012, depth 10 throughout.
void twelve_grid_points(const std::filesystem::path& file) {
  SeriesFile f(file);
  for (int k = 1; k <= 12; ++k) {
    const std::string id = "GP00" + std::string(k < 10 ? "0" : "") + std::to_string(k);
    f.series("IW", id, 1900, {1.0f, 0.9f + 0.01f * static_cast<float>(k), 1.1f}, {10, 10, 10});
  }
}

// Up to ten series are lines with a legend of ids, more are the rows of a
// heat map labelled with their ids; every series without --series.
TEST(Plot, ChosenSeriesInTheirOrderAsLinesOrRows) {
  ScratchDir dir("crnlist-plot");
  twelve_grid_points(dir / "f.crn");
  const std::filesystem::path svg = dir / "p.svg";
  const std::vector<std::string> all = {"GP0001", "GP0002", "GP0003", "GP0004", "GP0005", "GP0006",
                                        "GP0007", "GP0008", "GP0009", "GP0010", "GP0011", "GP0012"};
  const std::vector<std::string> ten(all.begin(), all.begin() + 10);
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> lines;  // drawn as lines, in order
    std::vector<std::string> rows;   // drawn as rows of a heat map, in order
  };
  const Case cases[] = {
      {{}, {}, all},
      {{"--series", "GP0012,GP0003"}, {"GP0012", "GP0003"}, {}},
      {{"--series=GP0005,GP0005,GP0001"}, {"GP0005", "GP0001"}, {}},
      {{"--series=GP0001,GP0002,GP0003,GP0004,GP0005,GP0006,GP0007,GP0008,GP0009,GP0010"}, ten, {}},
      {{"--series=GP0012,GP0001,GP0002,GP0003,GP0004,GP0005,GP0006,GP0007,GP0008,GP0009,GP0010"},
       {},
       {"GP0012", "GP0001", "GP0002", "GP0003", "GP0004", "GP0005", "GP0006", "GP0007", "GP0008", "GP0009",
        "GP0010"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-q", "--plot", svg.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back((dir / "f.crn").string());
    const Listing r = crnlist(args);
    EXPECT_EQ(r.status, crnlist::exit_listed);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.ends_with("12 series, 36 values\n"));  // the table comes as always
    const std::string text = read_file(svg);
    EXPECT_EQ(all_of(text, "class=\"series\" data-id=\"([^\"]*)\""), c.lines);
    EXPECT_EQ(all_of(text, "class=\"legend\"[^>]*>([^<]*)<"), c.lines);
    EXPECT_EQ(all_of(text, "class=\"row-label\"[^>]*>([^<]*)<"), c.rows);
    EXPECT_EQ(count_of(text, "class=\"cells\""), c.rows.empty() ? 0u : 1u);
    EXPECT_EQ(all_of(text, "<title>([^<]*)</title>"), std::vector<std::string>{"f.crn"});
    EXPECT_EQ(count_of(text, "class=\"reference\""), c.lines.empty() ? 0u : 1u);  // the line at 1.0 of index series
    EXPECT_EQ(count_of(text, "class=\"depth"), 0u);  // every depth is 10
  }
}

TEST(Plot, IdsThatAreNotInTheFile) {
  ScratchDir dir("crnlist-plot");
  twelve_grid_points(dir / "f.crn");
  const std::filesystem::path svg = dir / "p.svg";
  const std::string file = (dir / "f.crn").string();
  const Listing r = crnlist({"-q", "--plot", svg.string(), "--series", "GP0002,XX01,GP00", file});
  EXPECT_EQ(r.status, crnlist::exit_unreadable);
  EXPECT_EQ(r.err, "crnlist: error: " + file + ": no series with the id 'XX01'\n"
                   "crnlist: error: " + file + ": no series with the id 'GP00'\n");
  EXPECT_EQ(all_of(read_file(svg), "class=\"series\" data-id=\"([^\"]*)\""), std::vector<std::string>{"GP0002"});
}

// Ids and a file name with characters that XML reserves, and bytes that are
// no text, still make a well-formed file; the picture of a file without
// values says so.
TEST(Plot, WellFormedWhateverTheIdsAndTheFileName) {
  ScratchDir dir("crnlist-plot");
  // '<' and '>' may not stand in a file name on Windows.
  const bool angle_brackets = !test_support::on_windows;
  const std::filesystem::path file = dir / (angle_brackets ? "a&b <'x'>.crn" : "a&b 'x'.crn");
  SeriesFile(file)
      .line(block_title("<A&\"B'>\xff\x01"))
      .line("N        2      1850  (2F8.3)")
      .line("   1.000   2.000")
      .series("MW", "T&1", 1850, {0.5f, 0.75f});
  const std::filesystem::path svg = dir / "p.svg";
  const Listing r = crnlist({"-q", "-m", "--plot", svg.string(), file.string()});
  EXPECT_EQ(r.status, crnlist::exit_listed);
  const std::string text = read_file(svg);
  EXPECT_TRUE(well_formed_xml(svg)) << text;
  EXPECT_EQ(all_of(text, "class=\"legend\"[^>]*>([^<]*)<"),
            (std::vector<std::string>{"&lt;A&amp;&quot;B&apos;&gt;?", "T&amp;1"}));
  EXPECT_EQ(all_of(text, "<title>([^<]*)</title>"),
            std::vector<std::string>{angle_brackets ? "a&amp;b &lt;&apos;x&apos;&gt;.crn" : "a&amp;b &apos;x&apos;.crn"});
  EXPECT_EQ(count_of(text, "class=\"reference\""), 0u);  // measurements have no line at 1.0

  std::filesystem::path empty = dir / "empty.crn";
  test_support::write_file(empty, "");
  EXPECT_EQ(crnlist({"-q", "--plot", svg.string(), empty.string()}).status, crnlist::exit_listed);
  EXPECT_TRUE(well_formed_xml(svg));
  EXPECT_EQ(count_of(read_file(svg), "no values to show"), 1u);
}

// GP0001 at 1.5 for 1900-1949 and 0.5 for 1950-1999; GP0003 at 1.2 with the
// depth 4, then 8; a headed block at 0.8 whose file ends after 40 of its 100
// values, which leaves 1940-1999 open.
class PlotInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<float> steps(50, 1.5f);
    steps.resize(100, 0.5f);
    std::vector<std::int32_t> depths(50, 4);
    depths.resize(100, 8);
    SeriesFile f(file_);
    f.series("IW", "GP0001", 1900, steps, std::vector<std::int32_t>(100, 10))
        .series("IW", "GP0003", 1900, std::vector<float>(100, 1.2f), depths)
        .line(block_title("Block B"))
        .line("N      100      1900  (10F8.3)");
    for (int i = 0; i < 4; ++i)
      f.line("   0.800   0.800   0.800   0.800   0.800   0.800   0.800   0.800   0.800   0.800");
  }

  ScratchDir dir_{"crnlist-browser"};
  std::filesystem::path file_ = dir_ / "steps.crn";
};

TEST_F(PlotInBrowser, LinesLieWhereTheValuesPutThem) {
  SKIP_ON_WINDOWS("needs a POSIX shell to run chromium and python3");
  if (!test_support::have_program("chromium")) GTEST_SKIP() << "chromium is not installed";
  const std::filesystem::path svg = dir_ / "steps.svg";
  const std::filesystem::path png = dir_ / "steps.png";
  const Listing r = crnlist({"-q", "--plot", svg.string(), file_.string()});
  ASSERT_EQ(r.status, crnlist::exit_listed_in_part) << r.err;

  const std::filesystem::path profile = dir_ / "profile";
  const auto shot = run_command(
      "timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync --user-data-dir=" +
      shell_quoted(profile.string()) + " --screenshot=" + shell_quoted(png.string()) + " --window-size=" +
      std::to_string(crnlist::plot_width) + "," + std::to_string(crnlist::plot_height) + " " +
      shell_quoted("file://" + svg.string()) + " > " + shell_quoted((dir_ / "chromium.log").string()) + " 2>&1");
  ASSERT_EQ(shot.status, 0) << read_file(dir_ / "chromium.log");
  ASSERT_TRUE(std::filesystem::exists(png)) << read_file(dir_ / "chromium.log");

  // Colours of the series in file order; the depth steps are the series'
  // colour at half opacity on white.
  const std::string first = "#1f77b4";
  const std::string second = "#ff7f0e";
  const std::string second_depth = "#ffbf87";
  const std::string third = "#2ca02c";
  const std::vector<std::string> on_line = {
      "v:1925:1.5:" + first,         "v:1975:0.5:" + first,         "v:1925:1.2:" + second,
      "v:1975:1.2:" + second,        "d:1925:4:" + second_depth,    "d:1975:8:" + second_depth,
      "v:1905:0.8:" + third,         "v:1935:0.8:" + third,
  };
  const std::vector<std::string> off_line = {
      "v:1970:0.8:" + third,   // the headed block's gap
      "v:1975:1.5:" + first,   // GP0001 stepped down
      "v:1925:0.5:" + first,
  };
  std::string command = "python3 " + shell_quoted(source_dir + "/tests/crnlist/plot_probe.py") + " " +
                        shell_quoted(svg.string()) + " " + shell_quoted(png.string());
  for (const auto& p : on_line) command += " " + p;
  for (const auto& p : off_line) command += " " + p;
  const auto probe = run_command(command);
  ASSERT_EQ(probe.status, 0) << probe.out;

  std::istringstream lines(probe.out);
  std::string word;
  int width = 0;
  int height = 0;
  double ink = 0;
  lines >> word >> width >> height >> word >> ink;
  EXPECT_EQ(width, crnlist::plot_width);
  EXPECT_EQ(height, crnlist::plot_height);
  EXPECT_GT(ink, 0.02) << "the picture is blank";
  std::map<std::string, double> distance;
  for (std::string name; lines >> name;) {
    int x = 0;
    int y = 0;
    lines >> x >> y >> distance[name];
  }
  for (const auto& p : on_line) EXPECT_LT(distance.at(p), 60) << p << " lies off its line\n" << probe.out;
  for (const auto& p : off_line) EXPECT_GT(distance.at(p), 150) << p << " has a line\n" << probe.out;
}

}  // namespace
