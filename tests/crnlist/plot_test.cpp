// The plot: which series it draws and how its SVG is made up, and, rendered
// by a real browser, where its lines land on the screen.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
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

  // A title of one's own, and a heat map of measurement series.
  {
    SeriesFile more(dir / "m.rwl");
    for (int k = 0; k < 11; ++k) more.series("MW", k == 5 ? "T<&>" : "T" + std::to_string(k), 1850, {0.5f, 0.75f});
  }
  EXPECT_EQ(crnlist({"-q", "-m", "--plot", svg.string(), "--title", "Rings <&> 'widths'", (dir / "m.rwl").string()})
                .status,
            crnlist::exit_listed);
  const std::string heat = read_file(svg);
  EXPECT_TRUE(well_formed_xml(svg)) << heat;
  EXPECT_EQ(all_of(heat, "<title>([^<]*)</title>"), std::vector<std::string>{"Rings &lt;&amp;&gt; &apos;widths&apos;"});
  const std::vector<std::string> rows = all_of(heat, "class=\"row-label\"[^>]*>([^<]*)<");
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[5], "T&lt;&amp;&gt;");
  EXPECT_EQ(all_of(heat, "class=\"bar-label\"[^>]*>([^<]*)<"), std::vector<std::string>{"value"});

  std::filesystem::path empty = dir / "empty.crn";
  test_support::write_file(empty, "");
  EXPECT_EQ(crnlist({"-q", "--plot", svg.string(), empty.string()}).status, crnlist::exit_listed);
  EXPECT_TRUE(well_formed_xml(svg));
  EXPECT_EQ(count_of(read_file(svg), "no values to show"), 1u);
}

// What a person sees of a plot: a screenshot of it by headless Chromium,
// read by plot_probe.py at the points of the probes.
struct Look {
  int width = 0;
  int height = 0;
  double ink = 0;                            // the share of pixels that are not white
  std::vector<std::string> swatches;         // the legend's colours, in order
  std::map<std::string, double> distance;    // by probe: from its colour to the nearest pixel's
  std::string report;                        // the probe's output
};

bool have_browser() { return !test_support::on_windows && test_support::have_program("chromium"); }

Look look_at(const std::filesystem::path& svg, const std::vector<std::string>& probes) {
  Look look;
  const std::filesystem::path png = svg.string() + ".png";
  const std::filesystem::path log = svg.string() + ".log";
  const std::filesystem::path profile = svg.string() + ".profile";
  const auto shot = run_command(
      "timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync --user-data-dir=" +
      shell_quoted(profile.string()) + " --screenshot=" + shell_quoted(png.string()) + " --window-size=" +
      std::to_string(crnlist::plot_width) + "," + std::to_string(crnlist::plot_height) + " " +
      shell_quoted("file://" + svg.string()) + " > " + shell_quoted(log.string()) + " 2>&1");
  EXPECT_EQ(shot.status, 0) << read_file(log);
  EXPECT_TRUE(std::filesystem::exists(png)) << read_file(log);
  if (shot.status != 0 || !std::filesystem::exists(png)) return look;

  std::string command = "python3 " + shell_quoted(source_dir + "/tests/crnlist/plot_probe.py") + " " +
                        shell_quoted(svg.string()) + " " + shell_quoted(png.string());
  for (const auto& p : probes) command += " " + p;
  const auto probe = run_command(command);
  EXPECT_EQ(probe.status, 0) << probe.out;
  look.report = probe.out;
  std::istringstream lines(probe.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name == "size") words >> look.width >> look.height;
    else if (name == "ink") words >> look.ink;
    else if (name == "swatch") words >> look.swatches.emplace_back();
    else {
      int x = 0;
      int y = 0;
      words >> x >> y >> look.distance[name];
    }
  }
  EXPECT_EQ(look.width, crnlist::plot_width);
  EXPECT_EQ(look.height, crnlist::plot_height);
  EXPECT_GT(look.ink, 0.02) << "the picture is blank";
  return look;
}

// Checks that each of `on` lies within `within` of its colour and each of
// `off` farther than `beyond`.
void expect_probes(const Look& look, const std::vector<std::string>& on, double within,
                   const std::vector<std::string>& off, double beyond) {
  for (const auto& p : on) {
    ASSERT_TRUE(look.distance.contains(p)) << p << '\n' << look.report;
    EXPECT_LT(look.distance.at(p), within) << p << " is not there\n" << look.report;
  }
  for (const auto& p : off) {
    ASSERT_TRUE(look.distance.contains(p)) << p << '\n' << look.report;
    EXPECT_GT(look.distance.at(p), beyond) << p << " is there\n" << look.report;
  }
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The colours of the line chart's first series, in file order.
const std::string blue = "#1f77b4";
const std::string orange = "#ff7f0e";
const std::string green = "#2ca02c";

// GP0001 at 1.5 for 1900-1949 and 0.5 for 1950-1999; GP0003 at 1.2 with the
// depth 4, then 8; a headed block at 0.8 whose file ends after 40 of its 100
// values, which leaves 1940-1999 open.
TEST(PlotInBrowser, LinesLieWhereTheValuesPutThem) {
  if (!have_browser()) GTEST_SKIP() << "needs chromium and a POSIX shell";
  ScratchDir dir("crnlist-browser");
  const std::filesystem::path file = dir / "steps.crn";
  std::vector<float> steps(50, 1.5f);
  steps.resize(100, 0.5f);
  std::vector<std::int32_t> depths(50, 4);
  depths.resize(100, 8);
  {
    SeriesFile f(file);
    f.series("IW", "GP0001", 1900, steps, std::vector<std::int32_t>(100, 10))
        .series("IW", "GP0003", 1900, std::vector<float>(100, 1.2f), depths)
        .line(block_title("Block B"))
        .line("N      100      1900  (10F8.3)");
    for (int i = 0; i < 4; ++i)
      f.line("   0.800   0.800   0.800   0.800   0.800   0.800   0.800   0.800   0.800   0.800");
  }

  const std::filesystem::path svg = dir / "steps.svg";
  const Listing r = crnlist({"-q", "--plot", svg.string(), file.string()});
  ASSERT_EQ(r.status, crnlist::exit_listed_in_part) << r.err;

  // The depth steps are the series' colour at half opacity on white.
  const std::string orange_depth = "#ffbf87";
  const std::vector<std::string> on_line = {
      "v:1925:1.5:" + blue,          "v:1975:0.5:" + blue,          "v:1925:1.2:" + orange,
      "v:1975:1.2:" + orange,        "d:1925:4:" + orange_depth,    "d:1975:8:" + orange_depth,
      "v:1905:0.8:" + green,         "v:1935:0.8:" + green,
  };
  const std::vector<std::string> off_line = {
      "v:1970:0.8:" + green,  // the headed block's gap
      "v:1975:1.5:" + blue,   // GP0001 stepped down
      "v:1925:0.5:" + blue,
  };
  expect_probes(look_at(svg, joined(on_line, off_line)), on_line, 60, off_line, 150);
}

// Ten series, the most a line chart draws: no two of them alike in the
// legend.
TEST(PlotInBrowser, TenSeriesTenColours) {
  if (!have_browser()) GTEST_SKIP() << "needs chromium and a POSIX shell";
  ScratchDir dir("crnlist-browser");
  const std::filesystem::path file = dir / "ten.crn";
  {
    SeriesFile f(file);
    for (int k = 0; k < 10; ++k)
      f.series("IW", "S" + std::to_string(k), 1900, {1.0f, 0.9f + 0.02f * static_cast<float>(k)}, {5, 5});
  }
  const std::filesystem::path svg = dir / "ten.svg";
  ASSERT_EQ(crnlist({"-q", "--plot", svg.string(), file.string()}).status, crnlist::exit_listed);
  const Look look = look_at(svg, {});
  ASSERT_EQ(look.swatches.size(), 10u) << look.report;
  auto rgb = [](const std::string& hex) {
    return std::array<int, 3>{std::stoi(hex.substr(1, 2), nullptr, 16), std::stoi(hex.substr(3, 2), nullptr, 16),
                              std::stoi(hex.substr(5, 2), nullptr, 16)};
  };
  for (std::size_t i = 0; i < 10; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const auto a = rgb(look.swatches[i]);
      const auto b = rgb(look.swatches[j]);
      const double d = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
      EXPECT_GT(d, 50) << "swatches " << j << " and " << i << ": " << look.swatches[j] << ", " << look.swatches[i];
    }
  }
}

// Three series, each with a quick wave of 4 years around a slow course:
// their splines of 20 years draw the slow courses in full colour, over the
// values in light colour.
TEST(PlotInBrowser, SmoothedSeriesOverTheirLightValues) {
  if (!have_browser()) GTEST_SKIP() << "needs chromium and a POSIX shell";
  ScratchDir dir("crnlist-browser");
  const std::filesystem::path file = dir / "three.crn";
  {
    const double pi = 3.14159265358979323846;
    std::vector<float> level(200);
    std::vector<float> low(200);
    std::vector<float> slow(200);
    for (int t = 0; t < 200; ++t) {
      const double quick = std::sin(pi / 2 * t);  // 0, 1, 0, -1, ...
      level[t] = static_cast<float>(1.5 + 0.3 * quick);
      low[t] = static_cast<float>(0.6 + 0.2 * quick);
      slow[t] = static_cast<float>(1.0 + 0.25 * std::sin(2 * pi * t / 200) + 0.1 * quick);
    }
    const std::vector<std::int32_t> depths(200, 5);
    SeriesFile(file).series("IW", "LEVEL", 1800, level, depths).series("IW", "LOW", 1800, low, depths)
        .series("IW", "SLOW", 1800, slow, depths);
  }
  const std::filesystem::path svg = dir / "three.svg";
  ASSERT_EQ(crnlist({"-q", "--plot", svg.string(), "--smooth", "20", file.string()}).status, crnlist::exit_listed);
  const std::string text = read_file(svg);
  EXPECT_EQ(all_of(text, "class=\"smooth\" data-id=\"([^\"]*)\""),
            (std::vector<std::string>{"LEVEL", "LOW", "SLOW"}));
  EXPECT_EQ(all_of(text, "class=\"subtitle\"[^>]*>([^<]*)<"),
            std::vector<std::string>{"each series under its cubic smoothing spline of 20 years (50 % response)"});

  // The values' line: the colour at 35 % opacity on white.
  const std::string light_blue = "#b1cfe5";
  const std::vector<std::string> on = {
      "v:1850:1.5:" + blue,  "v:1900:1.5:" + blue,  "v:1850:0.6:" + orange, "v:1950:0.6:" + orange,
      "v:1850:1.25:" + green, "v:1950:0.75:" + green,  // the slow course, from 1.0 by 0.25
      "v:1901:1.8:" + light_blue, "v:1903:1.2:" + light_blue,
  };
  const std::vector<std::string> off = {
      "v:1901:1.8:" + blue,  // no spline on the quick wave's crests
      "v:1903:1.2:" + blue,
      "v:1850:1.05:" + green,  // nor below the slow course, or above it
      "v:1950:0.95:" + green,
  };
  // Where the light line turns back on itself its two strokes overlap into a
  // deeper shade (118 from the full colour); the full colour is farther.
  expect_probes(look_at(svg, joined(on, off)), on, 60, off, 90);
}

// A chronology of 200 grid points, 1800-1999: GP0001-GP0050 at 0.4 before
// 1900, GP0051-GP0100 at 1.6 from 1900, GP0151-GP0200 only from 1850, every
// other value 1.0. The scale runs from 0.4 (dark brown) through 1.0 (grey) to
// 1.6 (dark teal), and the years before 1850 of the last 50 rows are white.
TEST(PlotInBrowser, HeatMapOfTwoHundredSeries) {
  if (!have_browser()) GTEST_SKIP() << "needs chromium and a POSIX shell";
  ScratchDir dir("crnlist-browser");
  const std::filesystem::path file = dir / "grid.crn";
  {
    SeriesFile f(file);
    for (int k = 1; k <= 200; ++k) {
      const std::int32_t first = k > 150 ? 1850 : 1800;
      std::vector<float> values;
      for (std::int32_t year = first; year < 2000; ++year)
        values.push_back(k <= 50 && year < 1900 ? 0.4f : k > 50 && k <= 100 && year >= 1900 ? 1.6f : 1.0f);
      char id[8];
      std::snprintf(id, sizeof id, "GP%04d", k);
      f.series("IW", id, first, values, std::vector<std::int32_t>(values.size(), 10));
    }
  }
  const std::filesystem::path svg = dir / "grid.svg";
  ASSERT_EQ(crnlist({"-q", "--plot", svg.string(), file.string()}).status, crnlist::exit_listed);
  const std::string text = read_file(svg);
  std::vector<std::string> every_tenth;
  for (int k = 1; k <= 200; k += 10) every_tenth.push_back((k < 10 ? "GP000" : k < 100 ? "GP00" : "GP0") + std::to_string(k));
  EXPECT_EQ(all_of(text, "class=\"row-label\"[^>]*>([^<]*)<"), every_tenth);
  EXPECT_EQ(all_of(text, "class=\"bar-tick\"[^>]*>([^<]*)<"),
            (std::vector<std::string>{"0.4", "0.6", "0.8", "1.0", "1.2", "1.4", "1.6"}));
  EXPECT_LT(text.size(), 40000u);

  const std::string brown = "#8c510a";
  const std::string grey = "#dddddd";
  const std::string teal = "#01665e";
  const std::string white = "#ffffff";
  const std::vector<std::string> on = {
      "h:GP0001:1820:" + brown, "h:GP0041:1880:" + brown, "h:GP0001:1950:" + grey,
      "h:GP0061:1950:" + teal,  "h:GP0091:1990:" + teal,  "h:GP0061:1850:" + grey,
      "h:GP0121:1820:" + grey,  "h:GP0171:1820:" + white, "h:GP0171:1900:" + grey,
      "b:0.45:" + brown,        "b:1.0:" + grey,          "b:1.55:" + teal,
  };
  const std::vector<std::string> off = {
      "h:GP0171:1820:" + grey,  // no value: no colour
      "h:GP0121:1820:" + white,
      "h:GP0021:1880:" + grey,
  };
  expect_probes(look_at(svg, joined(on, off)), on, 20, off, 40);
}

}  // namespace
