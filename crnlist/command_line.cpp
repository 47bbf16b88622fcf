/*
 * Turns the command line into a ParsedArgs that holds either the options or an error message. A
 * reader matches the arguments against the options table, and a loop stores each value or sets a
 * flag, ending at the first bad one. Options are checked against each other only after the loop,
 * so a conflict is found in whichever order they come. Flags that exclude one another are then
 * folded into a single echo target and a single use of standard output. The usage and help texts
 * stand here as well and are kept in step with the table by hand.
 */
#include "crnlist/command_line.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

#include "crnlist/smoothing_spline.hpp"
#include "textio/command_arguments.hpp"

namespace crnlist {

const std::string_view usage_line =
    "usage: crnlist [--measurements] [--titles | --echo FILE | --quiet] [--csv]\n"
    "               [--values OUT.csv|-] [--sites OUT.csv|-]\n"
    "               [--plot OUT.svg [--series ID,...] [--title TEXT] [--smooth N]]\n"
    "               FILE...";

// Nothing ties this text to the options table, so a change to an option has to be made in both,
// and in usage_line; only the upper limit of --smooth is checked, by the static_assert below.
const std::string_view help_text =
    "Lists the series of tree-ring series files, one line per series: id, first\n"
    "and last year, number of values, mean, minimum and maximum value, and for\n"
    "index series the mean sample depth; a summary line closes each file's\n"
    "table. With more than one file, each file's table (or its summary, when\n"
    "standard output carries CSV) follows a line \"==> FILE <==\".\n"
    "\n"
    "  -m, --measurements  read measurement records (default: index records with\n"
    "                      sample depths, as in a chronology file)\n"
    "  --titles            show the text lines echoed as titles (header lines,\n"
    "                      comments) on standard error (default: discarded)\n"
    "  --echo FILE         write the echoed text lines to FILE instead\n"
    "  -q, --quiet         discard the echoed text lines (the default)\n"
    "  --csv               write the table as CSV (a heading row, no padding, an\n"
    "                      empty field for -, a note column for series listed in\n"
    "                      part); the summary goes to standard error\n"
    "  --values OUT.csv    write every value of every series to OUT.csv, one row\n"
    "                      per value: file,series,id,region,latitude,longitude,\n"
    "                      year,value,depth (series: its number in its file;\n"
    "                      depth empty where there is none)\n"
    "  --sites OUT.csv     write one row per series to OUT.csv: file,series,id,\n"
    "                      region,latitude,longitude,first,last,values,variable,\n"
    "                      grid_point,recon_file\n"
    "  --plot OUT.svg      draw the series against the year as an SVG chart: up to\n"
    "                      10 series as lines, more as a heat map, a row each\n"
    "  --series ID,...     the series to draw, by id (default: every series)\n"
    "  --title TEXT        the title of the plot (default: the series files' names)\n"
    "  --smooth N          draw over each series its cubic smoothing spline of\n"
    "                      50 % response at N years (2 to 10000); a heat map\n"
    "                      colours the smoothed values\n"
    "  -h, --help          show this help\n"
    "  --version           show the version\n"
    "\n"
    "--values - and --sites - write to standard output instead of the table.\n"
    "Every CSV begins with the column file, the series file as named, so that\n"
    "one call over several files gives one table. Region, latitude and longitude\n"
    "come from the header line that fauxcrn writes before a series, and are\n"
    "empty for a series without one. Coordinates are decimal degrees,\n"
    "sign(degrees) * (|degrees| + minutes/60), in the shortest form that reads\n"
    "back as the same number; a header line cannot show the sign of a\n"
    "coordinate between -1 and 0 (-0.5 stands as 0 30), so it reads as positive.\n"
    "\n"
    "No output file may be a series file or another output file.\n"
    "\n"
    "Exit status, the worst of the files' (255, then 1, then 3, then 0): 0 listed;\n"
    "1 a file cannot be read, or holds lines but no series, or holds records of\n"
    "the other read mode (with or without -m), or an output cannot be written,\n"
    "or a series asked for is not in the files; 2 usage error; 3 listed, but\n"
    "some series only in part (marked in the table), also a series that the\n"
    "file ends inside, and one listed only up to a record cut short or out of\n"
    "place; 255 a read failed in the operating system, or the memory ran out\n"
    "(the failure report says which).\n";

namespace {

// The options in the order of Field, which indexes them.
enum class Field { measurements, titles, quiet, csv, echo, values, sites, plot, series, title, smooth, help, version };

// A new option goes at the same place here and in Field, because parse_args casts the index
// straight to Field; a shifted entry would run another option's case. The third text completes the
// message "... needs ...", as in "--plot needs a file name".
constexpr std::array<textio::OptionForm, 13> options{{
    {"--measurements", "-m"},
    {"--titles"},
    {"--quiet", "-q"},
    {"--csv"},
    {"--echo", {}, "a file name"},
    {"--values", {}, "a file name, or - for standard output"},
    {"--sites", {}, "a file name, or - for standard output"},
    {"--plot", {}, "a file name"},
    {"--series", {}, "ids separated by commas, none of them empty"},
    {"--title", {}, "a text"},
    {"--smooth", {}, "a whole number of years from 2 to 10000"},
    {"--help", "-h"},
    {"--version"},
}};

// The ids of a comma-separated list, each once; false for an empty id.
bool split_ids(std::string_view list, std::vector<std::string>& ids) {
  // "a,b,a" gives a and b. "a,,b", "a," and an empty list all fail, since a comma at the end
  // leaves an empty id to read. Ids found before a failure stay in the vector, and ids already in
  // it from an earlier call are kept and not doubled.
  for (;;) {
    const std::size_t comma = list.find(',');
    // Without a further comma, find gives npos and substr takes all that is left.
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
  // from_chars stops at the first character that does not fit, so "30x" is caught by the end
  // pointer, and a number too large for 32 bits by the error code. It takes no leading blank or
  // plus sign; a minus sign it does take, and the lower limit below turns that away.
  const bool number = error == std::errc() && end == text.data() + text.size();
  // 0 can stand for failure because the smallest valid number is 2.
  return number && years >= 2 && years <= max_smoothing_years ? years : 0;
}
static_assert(max_smoothing_years == 10000, "the help text and the message of --smooth name it");

}  // namespace

ParsedArgs parse_args(std::span<const std::string_view> args) {
  ParsedArgs parsed;
  Options& o = parsed.options;
  // Returns a copy of parsed as filled so far, so a result with an error may also carry options;
  // the caller has to look at error first.
  auto fail = [&parsed](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  // These three stay local: they are needed only for the checks after the loop, which end in
  // o.echo and o.standard_output.
  bool titles = false;
  bool quiet = false;
  bool csv = false;
  textio::ArgumentReader reader(args, options, true);
  for (;;) {
    const textio::CommandArgument a = reader.next();
    if (a.kind == textio::CommandArgument::Kind::end) break;
    if (a.kind == textio::CommandArgument::Kind::usage_error) return fail(a.error);
    if (a.kind == textio::CommandArgument::Kind::operand) {
      o.series_files.emplace_back(a.spelling);
      continue;
    }
    // Made ahead of the switch so that the cases can share it; the plain flags leave it unused.
    const std::string needs = std::string(a.spelling) + " needs " + std::string(options[a.option].value);
    switch (static_cast<Field>(a.option)) {
      case Field::measurements: o.measurements = true; break;
      case Field::titles: titles = true; break;
      case Field::quiet: quiet = true; break;
      case Field::csv: csv = true; break;
      case Field::echo:
        // An empty name is refused here because the checks after the loop read an empty string as
        // "option not given"; --echo "" would otherwise be dropped without a word. The same holds
        // for the other names and the title.
        if (a.value.empty()) return fail(needs);
        o.echo_file = a.value;
        break;
      case Field::values:
        if (a.value.empty()) return fail(needs);
        o.values_file = a.value;
        break;
      case Field::sites:
        if (a.value.empty()) return fail(needs);
        o.sites_file = a.value;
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
        // Each of the two is set only if the other is not, so the first one wins and never both
        // are set.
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
  // --titles, --echo and --quiet are ruled out pair by pair, so at most one of them is left when
  // o.echo is chosen below.
  if (!o.echo_file.empty() && quiet) return fail("--echo and --quiet exclude each other");
  if (titles && quiet) return fail("--titles and --quiet exclude each other");
  if (titles && !o.echo_file.empty()) return fail("--titles and --echo exclude each other");
  // At most one output on standard output, the table's place.
  const bool values_out = o.values_file == "-";
  // Only "-" claims standard output: "--csv --values out.csv" passes, while "--csv --values -"
  // fails.
  const bool sites_out = o.sites_file == "-";
  if (csv && values_out) return fail("--csv and --values - both write to standard output");
  if (csv && sites_out) return fail("--csv and --sites - both write to standard output");
  if (values_out && sites_out) return fail("--values - and --sites - both write to standard output");
  // An empty list, an empty title and 0 years mean that the option was not given, which is why
  // none of them is accepted as a value above.
  if (!o.plot_ids.empty() && o.plot_file.empty()) return fail("--series needs --plot");
  if (!o.plot_title.empty() && o.plot_file.empty()) return fail("--title needs --plot");
  if (o.smooth_years != 0 && o.plot_file.empty()) return fail("--smooth needs --plot");
  // Checked last, so a line with both a conflict and no file reports the conflict.
  if (o.series_files.empty()) return fail("no series file given");
  // --quiet needs no branch of its own, as it asks for the default.
  o.echo = !o.echo_file.empty() ? Echo::file : titles ? Echo::error_stream : Echo::discard;
  // The checks above leave at most one of the three conditions true, so their order here decides
  // nothing.
  o.standard_output = values_out  ? StandardOutput::values
                      : sites_out ? StandardOutput::sites
                      : csv       ? StandardOutput::table_csv
                                  : StandardOutput::table;
  return parsed;
}

}  // namespace crnlist
