#pragma once
// crnlist's command line: the options, the usage line and the help text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crnlist {

// Where TRRW's echoes of text lines (titles, header lines) go: nowhere by
// default, to standard error with --titles, to a file with --echo FILE.
enum class Echo { error_stream, file, discard };

// What standard output carries: the table, the table as CSV, the values
// (with --values -) or the sites (with --sites -).
enum class StandardOutput { table, table_csv, values, sites };

struct Options {
  bool help = false;
  bool version = false;
  bool measurements = false;
  Echo echo = Echo::discard;
  std::string echo_file;
  StandardOutput standard_output = StandardOutput::table;
  std::string values_file;  // empty: no values export; "-" with StandardOutput::values
  std::string sites_file;   // empty: no sites export; "-" with StandardOutput::sites
  std::string plot_file;    // empty: no plot
  std::vector<std::string> plot_ids;     // --series; empty: every series of the files
  std::string plot_title;                // --title; empty: the names of the series files
  std::int32_t smooth_years = 0;         // --smooth; 0: no smoothing
  std::vector<std::string> series_files;  // listed in this order; at least one
};

// The options, or the message of a usage error.
struct ParsedArgs {
  Options options;
  std::string error;  // empty when the arguments are fine
};

// Reads the arguments that follow the program's name by the rule of
// textio/command_arguments.hpp ("--" ends the options; an unknown or
// repeated option is refused). Checks the options among themselves, unless
// --help or --version is given; which files they name is checked by
// output_targets.
ParsedArgs parse_args(std::span<const std::string_view> args);

extern const std::string_view usage_line;
extern const std::string_view help_text;

}  // namespace crnlist
