// crnlist: lists, exports and plots the series of a tree-ring series file.

#include <iostream>
#include <string_view>
#include <vector>

#include "crnlist/listing.hpp"
#include "textio/file_stream.hpp"

int main(int argc, char** argv) {
  // A standard stream that the program was started without is the null
  // device, never a file the run opens.
  textio::open_missing_standard_streams();
  std::ios::sync_with_stdio(false);
  textio::StandardOutput out;
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return crnlist::run(args, out.stream(), std::cerr);
}
