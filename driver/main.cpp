// fauxcrn: saves gridded drought reconstructions as faux tree-ring
// chronologies. The program takes no arguments; it runs its dialogue on the
// console and writes its files into the working directory.

#include <iostream>

#include "driver/run.hpp"

int main() { return driver::run_fauxcrn(std::cin, std::cout, std::cerr); }
