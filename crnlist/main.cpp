// crnlist: lists, exports and plots the series of a tree-ring series file.

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "crnlist/listing.hpp"
#include "textio/file_stream.hpp"
#include "textio/file_system.hpp"
#include "textio/program_start.hpp"

int main(int argc, char** argv) {
  // A standard stream that the program was started without is the null
  // device, never a file the run opens; every stream carries bytes as they
  // are.
  textio::prepare_standard_streams();
  std::ios::sync_with_stdio(false);
  textio::StandardOutput out;
  const std::vector<std::string> arguments = textio::program_arguments(argc, argv);
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  // Standard output sent to a file (`>> x.crn`) may be a series file: the
  // listing checks. A terminal or a pipe is never one.
  const textio::FileIdentity out_file = textio::standard_output_file();
  return crnlist::run(args, out.stream(), std::cerr, out_file != textio::FileIdentity{} ? &out_file : nullptr);
}
