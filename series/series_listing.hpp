#pragma once
// crnlist: lists the series of a series file, one line per series.
//
// The file is read series by series with TRRW, in mode "IR" (index records
// with sample depths, as in a chronology file) or, with --measurements, in
// mode "MR" (measurement records). A headed block is listed like any other
// series. Each line gives the series id, the first and last year, the number
// of values, their mean, minimum and maximum, and for index series the mean
// sample depth; a summary line closes the table.
//
// TRRW echoes every text line of the file (a chronology file has one header
// line per series) under "Title of data:" to the console of the Io it is
// given. crnlist gives that Io a console of its own, so that the echoes never
// mix with the table: standard error by default, a file with --echo FILE, or
// nowhere with --quiet. The table alone goes to standard output.
//
// Usage: crnlist [--measurements] [--echo FILE | --quiet] FILE
//
// Exit status:
//   0  every series was listed
//   1  the file could not be read: it cannot be opened, is a directory, or
//      TRRW stopped on it (more than 25 text lines in one series); or the
//      echo file cannot be written, or the table could not be written
//   2  usage error: an unknown option, a missing or second file argument
//   3  every series was listed, but some only in part: a series longer than
//      the arrays (its statistics cover the values that were stored), or a
//      headed block whose values could not all be read (statistics of the
//      values read); such lines are marked, and the summary says how many
//   255  a read failed in the operating system: the failure report of the
//      text layer on the error stream, as for every reader

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string_view>

namespace series {

// Number of values (and sample depths) crnlist's arrays hold for one series.
inline constexpr std::size_t crnlist_capacity = 100000;

inline constexpr int crnlist_listed = 0;
inline constexpr int crnlist_unreadable = 1;
inline constexpr int crnlist_usage_error = 2;
inline constexpr int crnlist_listed_in_part = 3;
inline constexpr int crnlist_system_failure = 255;

// Runs crnlist with the command-line arguments that follow the program's
// name: the table (or the help text) goes to `out`; messages, and by default
// TRRW's echoes, to `err`. Returns the exit status.
int run_crnlist(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace series
