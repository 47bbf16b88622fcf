// crnlist: lists, exports and plots the series of a tree-ring series file.

#include <iostream>
#include <string_view>
#include <vector>

#include "crnlist/listing.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return crnlist::run(args, std::cout, std::cerr);
}
