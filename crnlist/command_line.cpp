#include "crnlist/command_line.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

#include "crnlist/smoothing_spline.hpp"
#include "textio/command_arguments.hpp"

namespace crnlist {

const std::string_view usage_line =
    "usage: crnlist [--measurements] [--echo FILE | --quiet] [--csv] [--values OUT.csv|-]\n"
    "               [--plot OUT.svg [--series ID,...] [--title TEXT] [--smooth N]] FILE";

const std::string_view help_text =
    "Lists the series of a tree-ring series file, one line per series: id, first\n"
    "and last year, number of values, mean, minimum and maximum value, and for\n"
    "index series the mean sample depth; a summary line closes the table.\n"
    "\n"
    "  -m, --measurements  read measurement records (default: index records with\n"
    "                      sample depths, as in a chronology file)\n"
    "  --echo FILE         write the echoed text lines (titles, header lines) to\n"
    "                      FILE instead of standard error\n"
    "  -q, --quiet         discard the echoed text lines\n"
    "  --csv               write the table as CSV (a heading row, no padding, an\n"
    "                      empty field for -, a note column for series listed in\n"
    "                      part); the summary goes to standard error\n"
    "  --values OUT.csv    write every value of every series to OUT.csv, one row\n"
    "                      per value: series,id,year,value,depth (series: its\n"
    "                      number in the file; depth empty where there is none);\n"
    "                      - writes them to standard output instead of the table\n"
    "  --plot OUT.svg      draw the series against the year as an SVG chart: up to\n"
    "                      10 series as lines, more as a heat map, a row each\n"
    "  --series ID,...     the series to draw, by id (default: every series)\n"
    "  --title TEXT        the title of the plot (default: the series file's name)\n"
    "  --smooth N          draw over each series its cubic smoothing spline of\n"
    "                      50 % response at N years (2 to 10000); a heat map\n"
    "                      colours the smoothed values\n"
    "  -h, --help          show this help\n"
    "  --version           show the version\n"
    "\n"
    "No output file may be the series file or another output file.\n"
    "\n"
    "Exit status: 0 listed; 1 the file cannot be read, or holds lines but no\n"
    "series, or an output cannot be written, or a series asked for is not in the\n"
    "file; 2 usage error; 3 listed, but some series only in part (marked in the\n"
    "table), also a series that the file ends inside, and one listed only up to\n"
    "a record cut short or out of place; 255 a read failed in the operating\n"
    "system, or the memory ran out (the failure report says which).\n";

namespace {

// The options in the order of Field, which indexes them.
enum class Field { measurements, quiet, csv, echo, values, plot, series, title, smooth, help, version };

constexpr std::array<textio::OptionForm, 11> options{{
    {"--measurements", "-m"},
    {"--quiet", "-q"},
    {"--csv"},
    {"--echo", {}, "a file name"},
    {"--values", {}, "a file name, or - for standard output"},
    {"--plot", {}, "a file name"},
    {"--series", {}, "ids separated by commas, none of them empty"},
    {"--title", {}, "a text"},
    {"--smooth", {}, "a whole number of years from 2 to 10000"},
    {"--help", "-h"},
    {"--version"},
}};

// The ids of a comma-separated list, each once; false for an empty id.
bool split_ids(std::string_view list, std::vector<std::string>& ids) {
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view id = list.substr(0, comma);
    if (id.empty()) return false;
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.emplace_back(id);
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

// The years of --smooth: digits alone, from 2 to max_smoothing_years; 0
// for anything else.
std::int32_t smoothing_years(std::string_view text) {
  std::int32_t years = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), years);
  const bool number = error == std::errc() && end == text.data() + text.size();
  return number && years >= 2 && years <= max_smoothing_years ? years : 0;
}
static_assert(max_smoothing_years == 10000, "the help text and the message of --smooth name it");

}  // namespace

ParsedArgs parse_args(std::span<const std::string_view> args) {
  ParsedArgs parsed;
  Options& o = parsed.options;
  auto fail = [&parsed](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  bool have_file = false;
  bool quiet = false;
  bool csv = false;
  textio::ArgumentReader reader(args, options, true);
  for (;;) {
    const textio::CommandArgument a = reader.next();
    if (a.kind == textio::CommandArgument::Kind::end) break;
    if (a.kind == textio::CommandArgument::Kind::usage_error) return fail(a.error);
    if (a.kind == textio::CommandArgument::Kind::operand) {
      if (have_file) return fail("more than one series file: '" + std::string(a.spelling) + "'");
      o.series_file = a.spelling;
      have_file = true;
      continue;
    }
    const std::string needs = std::string(a.spelling) + " needs " + std::string(options[a.option].value);
    switch (static_cast<Field>(a.option)) {
      case Field::measurements: o.measurements = true; break;
      case Field::quiet: quiet = true; break;
      case Field::csv: csv = true; break;
      case Field::echo:
        if (a.value.empty()) return fail(needs);
        o.echo_file = a.value;
        break;
      case Field::values:
        if (a.value.empty()) return fail(needs);
        o.values_file = a.value;
        break;
      case Field::plot:
        if (a.value.empty()) return fail(needs);
        o.plot_file = a.value;
        break;
      case Field::series:
        if (!split_ids(a.value, o.plot_ids)) return fail(needs);
        break;
      case Field::title:
        if (a.value.empty()) return fail(needs);
        o.plot_title = a.value;
        break;
      case Field::smooth:
        o.smooth_years = smoothing_years(a.value);
        if (o.smooth_years == 0) return fail(needs);
        break;
      case Field::help:
        if (!o.version) o.help = true;
        break;
      case Field::version:
        if (!o.help) o.version = true;
        break;
    }
  }
  // --help or --version, whichever came first, answers a line without a
  // usage error in its options, whatever the rest would ask for.
  if (o.help || o.version) return parsed;
  if (!o.echo_file.empty() && quiet) return fail("--echo and --quiet exclude each other");
  if (csv && o.values_file == "-") return fail("--csv and --values - both write to standard output");
  if (!o.plot_ids.empty() && o.plot_file.empty()) return fail("--series needs --plot");
  if (!o.plot_title.empty() && o.plot_file.empty()) return fail("--title needs --plot");
  if (o.smooth_years != 0 && o.plot_file.empty()) return fail("--smooth needs --plot");
  if (!have_file) return fail("no series file given");
  o.echo = !o.echo_file.empty() ? Echo::file : quiet ? Echo::discard : Echo::error_stream;
  o.standard_output = o.values_file == "-" ? StandardOutput::values
                      : csv                ? StandardOutput::table_csv
                                           : StandardOutput::table;
  return parsed;
}

}  // namespace crnlist
