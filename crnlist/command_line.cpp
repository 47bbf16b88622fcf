#include "crnlist/command_line.hpp"

#include <algorithm>
#include <optional>

namespace crnlist {

const std::string_view usage_line =
    "usage: crnlist [--measurements] [--echo FILE | --quiet] [--csv] [--values OUT.csv|-]\n"
    "               [--plot OUT.svg [--series ID,...]] FILE";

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
    "  --plot OUT.svg      draw the series against the year as an SVG line chart\n"
    "  --series ID,...     the series to draw, by id (default: the first 10)\n"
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

// The value of an option given as "--name VALUE" or "--name=VALUE"; nothing
// when `arg` is not that option. Moves `i` past a separate value.
std::optional<std::string_view> option_value(std::string_view name, std::span<const std::string_view> args,
                                             std::size_t& i) {
  const std::string_view a = args[i];
  if (a == name) return i + 1 < args.size() ? args[++i] : std::string_view();
  if (a.size() > name.size() && a.starts_with(name) && a[name.size()] == '=') return a.substr(name.size() + 1);
  return std::nullopt;
}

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
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (options_ended || a.size() < 2 || a[0] != '-') {
      if (have_file) return fail("more than one series file: '" + std::string(a) + "'");
      o.series_file = a;
      have_file = true;
    } else if (a == "--") {
      options_ended = true;
    } else if (a == "-h" || a == "--help") {
      o.help = true;
      return parsed;
    } else if (a == "--version") {
      o.version = true;
      return parsed;
    } else if (a == "-m" || a == "--measurements") {
      o.measurements = true;
    } else if (a == "-q" || a == "--quiet") {
      quiet = true;
    } else if (a == "--csv") {
      csv = true;
    } else if (const auto echo = option_value("--echo", args, i)) {
      if (echo->empty()) return fail("--echo needs a file name");
      o.echo_file = *echo;
    } else if (const auto values = option_value("--values", args, i)) {
      if (values->empty()) return fail("--values needs a file name, or - for standard output");
      o.values_file = *values;
    } else if (const auto plot = option_value("--plot", args, i)) {
      if (plot->empty()) return fail("--plot needs a file name");
      o.plot_file = *plot;
    } else if (const auto ids = option_value("--series", args, i)) {
      if (!split_ids(*ids, o.plot_ids)) return fail("--series needs ids separated by commas, none of them empty");
    } else {
      return fail("unknown option '" + std::string(a) + "'");
    }
  }
  if (!o.echo_file.empty() && quiet) return fail("--echo and --quiet exclude each other");
  if (csv && o.values_file == "-") return fail("--csv and --values - both write to standard output");
  if (!o.plot_ids.empty() && o.plot_file.empty()) return fail("--series needs --plot");
  if (!have_file) return fail("no series file given");
  o.echo = !o.echo_file.empty() ? Echo::file : quiet ? Echo::discard : Echo::error_stream;
  o.standard_output = o.values_file == "-" ? StandardOutput::values
                      : csv                ? StandardOutput::table_csv
                                           : StandardOutput::table;
  return parsed;
}

}  // namespace crnlist
