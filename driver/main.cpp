// fauxcrn: saves gridded drought reconstructions as faux tree-ring
// chronologies. Without arguments it runs its dialogue on the console and
// writes its files into the working directory; with them it takes the same
// answers from the command line (batch mode).

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/command_line.hpp"
#include "textio/file_stream.hpp"
#include "textio/file_system.hpp"
#include "textio/program_start.hpp"

int main(int argc, char** argv) {
  // A standard stream that the program was started without is the null
  // device, never a file the run opens; every stream carries bytes as they
  // are.
  textio::prepare_standard_streams();
  textio::StandardOutput out;
  const std::vector<std::string> arguments = textio::program_arguments(argc, argv);
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  return driver::run_command_line(args, std::cin, out.stream(), std::cerr, textio::standard_output_file());
}
