#pragma once
// crnlist: lists the series of a series file, one line per series, and
// exports them as CSV or draws them.
//
// The file is read series by series with TRRW, in mode "IR" (index records
// with sample depths, as in a chronology file) or, with --measurements, in
// mode "MR" (measurement records). A headed block is listed like any other
// series. Each series goes, as it is read, to every output asked for: the
// table (the default, or as CSV with --csv), the values export (--values)
// and the plot (--plot); nothing keeps more than one series, except the plot
// its few.
//
// TRRW takes the fields of a record that its line does not reach as 0, and
// never looks at the id and year of a series' later records: crnlist watches
// the records it takes (see record_check.hpp) and lists a series only as far
// as the file holds it.
//
// TRRW echoes every text line of the file (a chronology file has one header
// line per series) under "Title of data:" to the console of the Io it is
// given. crnlist gives that Io a console of its own, so that the echoes never
// mix with the table: standard error by default, a file with --echo FILE, or
// nowhere with --quiet. Standard output carries the table alone (or the
// values, with --values -); the summary goes with the text table, and to
// standard error when standard output carries CSV.
//
// Exit status:
//   0  every series was listed
//   1  the file could not be read: it cannot be opened, is a directory, or
//      TRRW stopped on it (more than 25 text lines in one
//      series); the file holds lines but not one whole series; an output
//      (echo file, table, values, plot) cannot be written; or a series that
//      --series asks for is not in the file
//   2  usage error: an unknown option, a missing or second file argument,
//      options that exclude each other, or an output file that is the
//      series file itself or another output file (nothing is written then)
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

#include <iosfwd>
#include <span>
#include <string_view>

namespace crnlist {

inline constexpr int exit_listed = 0;
inline constexpr int exit_unreadable = 1;
inline constexpr int exit_usage_error = 2;
inline constexpr int exit_listed_in_part = 3;
inline constexpr int exit_system_failure = 255;

// Runs crnlist with the command-line arguments that follow the program's
// name: the table, the values with "--values -", or the help text go to
// `out`; messages, and by default TRRW's echoes, to `err`. Returns the exit
// status.
int run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace crnlist
