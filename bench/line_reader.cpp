// A yardstick for crnlist: reads a file line by line with std::getline, the
// plainest way a C++ program reads text, and counts its lines and bytes.
// crnlist reads and converts every line of a series file; the ratio of their
// times tells what the conversion costs on top of the reading itself.
//
//   line_reader FILE    prints "LINES lines, BYTES bytes"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: line_reader FILE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "line_reader: cannot open " << argv[1] << '\n';
    return 1;
  }
  std::string line;
  std::int64_t lines = 0;
  std::int64_t bytes = 0;
  while (std::getline(in, line)) {
    ++lines;
    bytes += static_cast<std::int64_t>(line.size()) + 1;
  }
  if (in.bad()) {
    std::cerr << "line_reader: cannot read " << argv[1] << '\n';
    return 1;
  }
  std::cout << lines << " lines, " << bytes << " bytes\n";
  return 0;
}
