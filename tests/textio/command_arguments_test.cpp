#include "textio/command_arguments.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

using textio::ArgumentReader;
using textio::CommandArgument;
using textio::OptionForm;

constexpr std::array<OptionForm, 3> options{{
    {"--file", {}, "a file name"},
    {"--quiet", "-q"},
    {"--help", "-h"},
}};

// What a command line reads as, one token per argument: "NAME=VALUE" for an
// option (by its first spelling), "<ARG>" for an operand, and "!MESSAGE"
// for the usage error that ends the reading.
std::string read_all(std::vector<std::string_view> args, bool double_dash_ends_options) {
  ArgumentReader reader(args, options, double_dash_ends_options);
  std::string tokens;
  for (CommandArgument a = reader.next(); a.kind != CommandArgument::Kind::end; a = reader.next()) {
    if (!tokens.empty()) tokens += ' ';
    switch (a.kind) {
      case CommandArgument::Kind::option:
        tokens += std::string(options[a.option].name) + '=' + std::string(a.value);
        break;
      case CommandArgument::Kind::operand: tokens += '<' + std::string(a.spelling) + '>'; break;
      case CommandArgument::Kind::usage_error: tokens += '!' + a.error; break;
      case CommandArgument::Kind::end: break;
    }
  }
  return tokens;
}

TEST(ArgumentReader, OneRuleForEveryCommandLine) {
  const struct {
    std::vector<std::string_view> args;
    bool dashes;
    std::string read;
  } cases[] = {
      {{}, true, ""},
      {{"--file", "a", "-q", "b"}, true, "--file=a --quiet= <b>"},
      // The value is the next argument whatever it holds, or follows '='.
      {{"--file", "--help"}, true, "--file=--help"},
      {{"--file=x=y", "--file"}, true, "--file=x=y !--file given twice"},
      {{"--file="}, true, "--file="},
      {{"--file"}, true, "!--file needs a file name"},
      // Repeated under either spelling; the message names the second.
      {{"-q", "--quiet"}, true, "--quiet= !--quiet given twice"},
      {{"--help", "-h"}, true, "--help= !-h given twice"},
      {{"--quiet=yes"}, true, "!--quiet takes no value"},
      // Unknown, also after --help; the reading ends at the first error.
      {{"--help", "--bogus=1", "x"}, true, "--help= !unknown option '--bogus'"},
      {{"-x"}, true, "!unknown option '-x'"},
      // A lone "-" is an operand; "--" ends the options where allowed.
      {{"-", "--", "-q", "--"}, true, "<-> <-q> <-->"},
      {{"--"}, false, "!unknown option '--'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read);
    EXPECT_EQ(read_all(c.args, c.dashes), c.read);
  }
}

}  // namespace
