#pragma once
// What each program does first, before it reads or writes anything: its
// standard streams made ready, and its arguments taken as UTF-8.

#include <string>
#include <vector>

namespace textio {

// Makes the standard streams carry bytes as they are, on every system.
// - On POSIX systems, opens the null device on each of standard input,
//   output and error that the process was started without, so that no file
//   the programs open can take the place of one of them (and have console
//   lines written into it).
// - On Windows, puts the three streams into binary mode, so that a line ends
//   in a single LF as on other systems and no byte 0x1A ends an input, and
//   lets a console window read and show UTF-8.
void prepare_standard_streams();

// The program's arguments after its name, in UTF-8. On Windows they are read
// from the system's wide command line, so that a file name with letters
// outside the local code page reaches the program whole.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace textio
