#pragma once
// The files that crnlist writes (echoes, values, sites, plot) checked against
// the series files and against each other before any of them is opened: an
// output written over a series file would empty it before it is read, and two
// outputs written into one file would spoil both. Standard output, when it
// is a file, is checked against the series files too: the table (or the CSV
// of --values - and --sites -) would be written into a file being read.

#include <string>

#include "crnlist/command_line.hpp"
#include "textio/file_system.hpp"

namespace crnlist {

// The message of the first clash, or an empty text when there is none.
std::string output_clash(const Options& o);

// The message for an output file that leads through a symbolic link that
// another user planted in a sticky folder that every user may write into
// (as /tmp is), which the system's own rule would not follow either; an
// empty text when there is none.
std::string output_through_foreign_link(const Options& o);

// The first series file that is the regular file `out` (standard output's),
// under any name, or an empty text when none is.
std::string series_file_that_is(const textio::FileIdentity& out, const Options& o);

}  // namespace crnlist
