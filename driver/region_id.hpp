#pragma once
// The region id: two characters that begin both output file names, so they
// must keep the files in the output directory and be printable.

#include <string>
#include <string_view>

namespace driver {

// The line shown when a region id is refused.
std::string region_id_refused();

// True when `id` can stand in a file name of the output directory: it holds
// no "/" (which would put the files into another directory, or at the root
// of the file system), no other character that the system's file names
// cannot hold (on Windows \ : * ? " < > |), and no control character (no
// NUL, TAB, line end or escape sequence in a file name). Blanks and every
// other character are fine, as is an empty id.
bool region_id_allowed(std::string_view id);

// True when `id` begins with a dot: the headers file, whose name begins with
// the id, would then be a hidden file that a listing of the folder leaves out.
bool region_id_hides_files(std::string_view id);

// The line that tells why such an id is refused (batch mode) or what it does
// (the dialogue).
std::string region_id_hidden_files();

}  // namespace driver
