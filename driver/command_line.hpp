#pragma once
// fauxcrn's command line: no argument runs the dialogue; the batch options
// run the same conversion without questions; --help and --version answer
// and end.

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "driver/batch.hpp"
#include "textio/file_system.hpp"

namespace driver {

inline constexpr int exit_usage_error = 2;

struct CommandLine {
  enum class Action { dialogue, batch, help, version, usage_error };
  Action action = Action::dialogue;
  BatchOptions batch;  // with Action::batch
  std::string error;   // with Action::usage_error: one line, without the program's name
};

// Reads the arguments that follow the program's name by the rule of
// textio/command_arguments.hpp: options are --name VALUE or --name=VALUE,
// and an unknown or repeated option is refused. --help or --version (the
// first of them) answers once the whole line is read without a usage error;
// the options of a run are then not required.
CommandLine parse_command_line(std::span<const std::string_view> args);

// The whole program: reads the command line and runs what it asks for.
// Returns the exit status: that of the run, 0 after --help or --version, 2
// for a usage error (its message and the usage on `err`). `console_file` is
// the file that `out` writes into, when that is a regular file.
int run_command_line(std::span<const std::string_view> args, std::istream& in, std::ostream& out,
                     std::ostream& err, const textio::FileIdentity& console_file = {});

}  // namespace driver
