#pragma once
// crnlist: lists the series of series files, one line per series, and
// exports them as CSV or draws them.
//
// Each file named is read in turn, series by series, with TRRW, in mode "IR"
// (index records with sample depths, as in a chronology file) or, with
// --measurements, in mode "MR" (measurement records). A headed block is
// listed like any other series. Each series goes, as it is read, to every
// output asked for: the file's table (the default, or as CSV with --csv),
// the values export (--values), the sites export (--sites) and the plot
// (--plot); nothing keeps more than one series, except the plot its few.
// The CSV outputs take the series of every file, each row beginning with
// the file's name, so that one call gives one table; the text table is one
// per file, after a line "==> FILE <==" when there are several.
//
// Before a file is read, its first records are checked against the read
// mode (see read_mode_check.hpp): records of the other mode's layout would
// be listed as nonsense, so the file is refused with the option that reads
// it.
//
// TRRW takes the fields of a record that its line does not reach as 0, and
// never looks at the id and year of a series' later records: crnlist watches
// the records it takes (see record_check.hpp) and lists a series only as far
// as the file holds it. It also watches the text lines before a series'
// records: the last of them, when it is the header line that fauxcrn wrote
// for the series, gives the series' site (see site_header.hpp).
//
// TRRW echoes every text line of the file (a chronology file has one header
// line per series) under "Title of data:" to the console of the Io it is
// given. crnlist gives that Io a console of its own, so that the echoes never
// mix with the table: nowhere by default, standard error with --titles, a
// file with --echo FILE. Standard output carries the table alone (or the
// values with --values -, the sites with --sites -); the summary goes with
// the text table, and to standard error when standard output carries CSV.
//
// Exit status: each file's, and of them the worst, in the order 255, 1, 3, 0
// (a usage error ends the run before any file is read):
//   0  every series was listed
//   1  the file could not be read: it cannot be opened, is a directory,
//      TRRW stopped on it (more than 25 text lines in one series), or a line
//      of it is longer than any series file holds (64 MiB); the file holds lines but not one whole series; its records
//      are those of the other read mode; an output (echo file, table,
//      values, sites, plot) cannot be written; or a series that --series
//      asks for is in none of the files; or standard output is a file
//      that is one of the series files (nothing is read or written then)
//   2  usage error: an unknown option, no file argument, options that
//      exclude each other, or an output file that is a series file or
//      another output file (nothing is written then)
//   3  every series was listed, but some only in part: a series longer than
//      the arrays (its statistics cover the values that were stored), a
//      headed block whose values could not all be read (statistics of the
//      values read), the series that the file ends inside (its records
//      stop without an end marker; statistics of the values read), or a
//      series with a record fault: a record whose line ends inside a value
//      taken from it, or a record of another id or not of the next decade
//      (listed, with its statistics, as far as the values before the
//      fault); such lines are marked, and the summary says how many
//   255  a read failed in the operating system, or the memory ran out (a
//      line of TABs under a large TABSIZE can need more than there is): the
//      failure report of the text layer on the error stream, as for every
//      reader; what was listed before stays listed
//
// The output files take their places only when every file was listed (with
// status 0 or 3); otherwise each stays as it was.

#include <iosfwd>
#include <span>
#include <string_view>

#include "textio/file_system.hpp"

namespace crnlist {

inline constexpr int exit_listed = 0;
inline constexpr int exit_unreadable = 1;
inline constexpr int exit_usage_error = 2;
inline constexpr int exit_listed_in_part = 3;
inline constexpr int exit_system_failure = 255;

// Runs crnlist with the command-line arguments that follow the program's
// name: the tables, the CSV asked for on standard output, or the help text
// go to `out`; messages, and with --titles TRRW's echoes, to `err`. Returns
// the exit status. `out_file`, when given, is the regular file that `out`
// writes into (standard output sent to a file): a listing of that file is
// refused before anything is written.
int run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
        const textio::FileIdentity* out_file = nullptr);

}  // namespace crnlist
