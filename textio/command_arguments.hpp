#pragma once
// The command line of a program, read argument by argument by one rule that
// both programs share:
//
// - an option is `--name`, `--name=VALUE` or `--name VALUE` (the value is
//   then the next argument, whatever it holds), or a short alias (`-h`);
// - an option that the program does not know is refused, also beside
//   --help and --version, and so is an option given twice (under any of its
//   spellings), a value given to an option that takes none, and an option
//   without the value it needs;
// - an argument that does not begin with '-', a lone "-", and (where the
//   program allows it) every argument after "--" is an operand, left to the
//   program.
//
// The first usage error ends the reading: a command line is either taken
// whole or refused with one message.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textio {

// One option that a program knows.
struct OptionForm {
  std::string_view name;        // "--coords"
  std::string_view alias = {};  // a second spelling ("-h"), or empty
  // What the value is, for the message when it is missing ("a value", "a
  // file name"); empty for an option that takes no value.
  std::string_view value = {};
};

// What the reading found next.
struct CommandArgument {
  enum class Kind { option, operand, end, usage_error };
  Kind kind = Kind::end;
  std::size_t option = 0;      // option: its place in the program's table
  std::string_view spelling;   // option: as given, without "=VALUE"; operand: the argument
  std::string_view value;      // option: its value (empty for one without)
  std::string error;           // usage_error: one line, without the program's name
};

class ArgumentReader {
 public:
  // `double_dash_ends_options`: whether "--" makes every later argument an
  // operand (otherwise it is an unknown option).
  ArgumentReader(std::span<const std::string_view> args, std::span<const OptionForm> options,
                 bool double_dash_ends_options);

  // The next argument; `end` after the last one and after a usage error.
  CommandArgument next();

 private:
  std::span<const std::string_view> args_;
  std::span<const OptionForm> options_;
  bool double_dash_ends_options_;
  std::size_t at_ = 0;
  bool options_ended_ = false;
  bool failed_ = false;
  std::vector<bool> given_;  // by place in the table
};

}  // namespace textio
