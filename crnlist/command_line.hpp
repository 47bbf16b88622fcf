#pragma once
// crnlist's command line: the options, the usage line and the help text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crnlist {

// Where TRRW's echoes of text lines go.
enum class Echo { error_stream, file, discard };

// What standard output carries: the table, the table as CSV, or the values
// (with --values -).
enum class StandardOutput { table, table_csv, values };

struct Options {
  bool help = false;
  bool version = false;
  bool measurements = false;
  Echo echo = Echo::error_stream;
  std::string echo_file;
  StandardOutput standard_output = StandardOutput::table;
  std::string values_file;  // empty: no values export; "-" with StandardOutput::values
  std::string plot_file;    // empty: no plot
  std::vector<std::string> plot_ids;  // --series; empty: every series of the file
  std::string plot_title;             // --title; empty: the name of the series file
  std::int32_t smooth_years = 0;      // --smooth; 0: no smoothing
  std::string series_file;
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
