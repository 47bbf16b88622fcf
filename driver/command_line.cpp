/*
 * Turns the program's arguments into one action and carries it out. The parser pulls arguments one
 * at a time from a textio::ArgumentReader, has each value checked and stored in a BatchOptions,
 * and then tests which options may stand together. The action it returns selects a run with or
 * without those options, the help or version text, or a usage error. Usage errors are thus settled
 * before any run starts.
 */
#include "driver/command_line.hpp"

#include <array>
#include <optional>
#include <ostream>

#include "driver/error_line.hpp"
#include "driver/netcdf_grid.hpp"
#include "driver/region_id.hpp"
#include "driver/run.hpp"
#include "fauxcrn_version.hpp"
#include "textio/command_arguments.hpp"
#include "textio/file_stream.hpp"

namespace driver {

namespace {

// Printed alone after the message of a usage error, and ahead of help_text for --help, which is
// why that text begins with an empty line.
constexpr std::string_view usage =
    "usage: fauxcrn\n"
    "       fauxcrn --coords FILE --order lat-lon|lon-lat --recon FILE --region ID\n"
    "               [--out-dir DIR] [--quiet]\n"
    "       fauxcrn --netcdf FILE [--variable NAME] --region ID [--out-dir DIR] [--quiet]\n"
    "       fauxcrn --help | --version\n";

// The rules told here, such as the 2 characters of a region id and the exit statuses, are repeated
// by hand from the code and must be changed along with it.
constexpr std::string_view help_text =
    "\n"
    "Saves every grid point of a gridded drought reconstruction as a faux\n"
    "tree-ring chronology. Without arguments, fauxcrn asks its four questions on\n"
    "the console. With the options below it runs in batch mode: no questions, no\n"
    "closing pause, nothing read from standard input.\n"
    "\n"
    "  --coords FILE    the XY coordinate file of the grid\n"
    "  --order ORDER    lat-lon (or 1): its lines hold latitude, then longitude;\n"
    "                   lon-lat (or 2): longitude, then latitude\n"
    "  --recon FILE     the reconstruction file: a title line, then per year the\n"
    "                   year and one value per grid point\n"
    "  --netcdf FILE    a NetCDF file in place of the three options above: the\n"
    "                   cells of its variable that have values are the grid\n"
    "                   points, its time axis gives the years\n"
    "  --variable NAME  the variable of the NetCDF file; needed only where the\n"
    "                   file holds more than one over time and two horizontal axes\n"
    "  --region ID      the region id: at most 2 characters, neither \"/\" nor a\n"
    "                   control character, not beginning with \".\"\n"
    "  --out-dir DIR    an existing directory for the output files (default: the\n"
    "                   working directory)\n"
    "  --quiet          nothing on standard output; messages about a run that\n"
    "                   fails still go to standard error\n"
    "  --help           show this help\n"
    "  --version        show the version\n"
    "\n"
    "The output files are ID_Recon_Headers.txt (one header line per grid point)\n"
    "and !ID.CRN (the chronology file). An option's value may also follow an\n"
    "equals sign: --coords=FILE.\n"
    "\n"
    "Exit status:\n"
    "  0    the run finished\n"
    "  1    an input file cannot be opened or converted (a year record that\n"
    "       cannot be read, more than 99999 grid points), or DIR does not exist\n"
    "  2    usage error\n"
    "  255  an input or output operation failed, or the memory ran out; the\n"
    "       report on standard error says which\n";

// The options in the order of Field, which indexes them.
enum class Field { coords, order, recon, netcdf, variable, region, out_dir, quiet, help, version };

// The reader reports a row's index, which is cast straight to Field: --region is row 5 and
// Field::region is 5. Nothing checks that the two agree, so a new option needs its row and its
// enumerator at the same place.
constexpr std::array<textio::OptionForm, 10> options{{
    {"--coords", {}, "a value"},
    {"--order", {}, "a value"},
    {"--recon", {}, "a value"},
    {"--netcdf", {}, "a value"},
    {"--variable", {}, "a value"},
    {"--region", {}, "a value"},
    {"--out-dir", {}, "a value"},
    {"--quiet"},
    {"--help", "-h"},
    {"--version"},
}};

// Checks one option's value and stores it; returns the usage error, or an
// empty text.
std::string take_value(BatchOptions& b, Field field, std::string_view value) {
  switch (field) {
    case Field::coords:
    case Field::recon:
      if (value.empty()) return "empty file name";
      (field == Field::coords ? b.coordinates : b.reconstruction) = value;
      return {};
    case Field::netcdf:
      if (value.empty()) return "empty file name";
      // Tested here so that a build without NetCDF support answers with a usage error instead of
      // starting a run.
      if (!netcdf_supported()) return "this fauxcrn was built without NetCDF support";
      b.netcdf.file = value;
      return {};
    case Field::variable:
      if (value.empty()) return "empty variable name";
      b.netcdf.variable = value;
      return {};
    case Field::order:
      // The word and the digit are stored as the same character, so the run has only '1' and '2'
      // to tell apart.
      if (value == "lat-lon" || value == "1") {
        b.order = '1';
      } else if (value == "lon-lat" || value == "2") {
        b.order = '2';
      } else {
        return "takes lat-lon, lon-lat, 1 or 2";
      }
      return {};
    case Field::region:
      // The id is not echoed: it may hold control characters.
      if (value.size() > 2) return "a region id has at most 2 characters";
      // Both tests see at most two characters, since a longer id has already been turned away.
      if (!region_id_allowed(value)) return region_id_refused();
      if (region_id_hides_files(value)) return region_id_hidden_files();
      b.region = value;
      return {};
    case Field::out_dir:
      if (value.empty()) return "empty directory name";
      b.out_dir = value;
      return {};
    // These take no value; the caller deals with them before it gets here.
    case Field::quiet:
    case Field::help:
    case Field::version:
      break;
  }
  return {};
}

}  // namespace

CommandLine parse_command_line(std::span<const std::string_view> args) {
  CommandLine cl;
  // Only an empty line leads to the dialogue. A lone --quiet does not: it ends as "missing
  // --coords".
  if (args.empty()) return cl;
  // Returns a copy of the result that still holds the options stored so far, so a caller must look
  // at the action before using the batch part.
  auto fail = [&cl](std::string message) {
    cl.action = CommandLine::Action::usage_error;
    cl.error = std::move(message);
    return cl;
  };
  // --help or --version, whichever came first, once the whole line is read.
  std::optional<CommandLine::Action> answer;
  // Kept apart from the stored values, which cannot show that an option is absent: the order is
  // '1' by default, with or without --order.
  std::array<bool, options.size()> given{};
  textio::ArgumentReader reader(args, options, false);
  for (;;) {
    const textio::CommandArgument a = reader.next();
    if (a.kind == textio::CommandArgument::Kind::end) break;
    if (a.kind == textio::CommandArgument::Kind::usage_error) return fail(a.error);
    if (a.kind == textio::CommandArgument::Kind::operand)
      return fail("unexpected argument '" + std::string(a.spelling) + "'");
    given[a.option] = true;
    const auto field = static_cast<Field>(a.option);
    if (field == Field::help || field == Field::version) {
      // Reading goes on after this, so a later mistake still wins: "--help --order x" is a usage
      // error, while "--version --help" shows the version.
      if (!answer) answer = field == Field::help ? CommandLine::Action::help : CommandLine::Action::version;
    } else if (field == Field::quiet) {
      cl.batch.quiet = true;
    } else if (std::string error = take_value(cl.batch, field, a.value); !error.empty()) {
      return fail(std::string(a.spelling) + ": " + error);
    }
  }
  // Comes before the tests of how options combine, so "--help --variable v" shows the help
  // although --netcdf is absent.
  if (answer) {
    cl.action = *answer;
    return cl;
  }
  const auto was_given = [&given](Field f) { return given[static_cast<std::size_t>(f)]; };
  const auto name = [](Field f) { return std::string(options[static_cast<std::size_t>(f)].name); };
  if (was_given(Field::netcdf)) {
    // Where several of the three are given, the message names the first in this order, not the
    // first on the line.
    for (const Field text_path : {Field::coords, Field::order, Field::recon})
      if (was_given(text_path)) return fail(name(text_path) + ": --netcdf takes the place of --coords, --order and --recon");
  } else if (was_given(Field::variable)) {
    return fail("--variable goes with --netcdf");
  }
  const bool netcdf = was_given(Field::netcdf);
  // With --netcdf only --region is still required; without it all four are, and the first one
  // absent in this order is named.
  for (const Field required : {Field::coords, Field::order, Field::recon, Field::region})
    if (!was_given(required) && (!netcdf || required == Field::region)) return fail("missing " + name(required));
  cl.action = CommandLine::Action::batch;
  return cl;
}

int run_command_line(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
                     std::ostream& err, const textio::FileIdentity& console_file) {
  const CommandLine cl = parse_command_line(args);
  textio::IoSettings settings = textio::IoSettings::from_environment();
  settings.console_file = console_file;
  switch (cl.action) {
    // Both kinds of run return their own status from here, so the test of the output stream below
    // concerns only help and version.
    case CommandLine::Action::dialogue:
      return run_fauxcrn(in, out, err, settings);
    case CommandLine::Action::batch:
      return run_fauxcrn(cl.batch, out, err, settings);
    case CommandLine::Action::help:
      out << usage << help_text;
      if (!netcdf_supported()) out << "\nThis fauxcrn was built without NetCDF support: --netcdf is refused.\n";
      // The flush brings out a write error that would otherwise stay hidden in the buffer, so that
      // the test after the switch can see it.
      out << std::flush;
      break;
    case CommandLine::Action::version:
      out << "fauxcrn " << fauxcrn_version << '\n' << std::flush;
      break;
    case CommandLine::Action::usage_error:
      err << error_line(cl.error) << '\n' << usage << std::flush;
      return exit_usage_error;
  }
  // An answer that did not reach its reader is no success.
  if (out) return 0;
  err << error_line("cannot write to standard output: " + textio::system_error_text(textio::stream_error(out)))
      << '\n';
  return textio::exit_after_failure;
}

}  // namespace driver
