#pragma once
// TRRW: the one entry point through which tree-ring series are written to and
// read from a series file. A two-character mode code says what it does:
//
//   "IW"  writes the series as decadal index records with sample depths; a
//         series whose last value falls in slot 10 is followed by one record
//         of filler pairs
//   "CR"  writes a range record, then the index records, without that extra
//         record
//   "MW"  writes the series as measurement records closed by -9999
//   "IR"  reads the next series of index records (values in thousandths,
//         with their sample depths), or a headed block
//   "MR"  reads the next series of measurement records (hundredths, or
//         thousandths when closed by -9999), or a headed block
//
// TRRW never opens, closes or positions a file: the caller opens the channel
// `IUNIT` before the first call and closes it after the last. Each write call
// appends its records where the channel stands; each read call takes the
// series that follows, so successive calls read a file series by series.
//
// Reading passes over blank lines and takes every line that is no data record
// for a text line: the first becomes the series' title (STITLE), and each is
// echoed under "Title of data:" to the listing channel, if any, and to the
// console. A 26th text line before a series is complete ends the run with
// "Sbr TRRW:  Over 25 text lines". A line with "#" in column 80 before the
// first value hands the series to DATAR as a headed block.
//
// Arrays come with their sizes, and neither mode goes past them. A write
// takes `NCOUNT` values, cut to the length of `XVAL` and, when sample depths
// are copied, of `NSAMP`. A read stores the first values of a series as far
// as `XVAL` (and `NSAMP`) reach and passes over the rest; `NCOUNT` still
// counts every value of the series, so a count larger than the array's
// length tells the caller that the series did not fit.
//
// A read may be watched: a RecordWatch handed to the read modes is told of
// each data record taken into the series (its line in the file and that
// line's length, its id and year, which of its pairs or values were taken),
// and of each text line, whole. TRRW reads and returns the same with and without a watch.

#include <cstdint>
#include <span>
#include <string_view>

#include "series/record_watch.hpp"
#include "textio/io.hpp"

namespace series {

// NCOUNT and NSER after a read that found the end of the file.
inline constexpr std::int32_t end_of_file_count = -999;

// Arguments, in their order:
//   SID     write: series id, written into every record's id field (any
//           length). read: the id of the first data record (8 characters),
//           or the first 8 characters of a headed block's title, cut or
//           filled with blanks to SID's length. "IR" with SID beginning with
//           "******" leaves NSAMP alone.
//   IFIRST  year of the first value
//   NCOUNT  write: number of values; below 1 nothing is written.
//           read: number of values read; -999 at the end of the file, or
//           when the file ends or fails before the series is complete
//   XVAL    the values
//   NSAMP   sample depths ("IW", "CR", "IR"); when writing and the first is
//           0 or less, or there is none, every value is written with depth 1
//   NSER    series counter of the read modes: raised by one per call (a
//           negative value counts as 0), -999 at the end of the file; not
//           touched by the write modes
//   IUNIT   channel of the series file
//   ILIST   listing channel of the read modes, 0 or less for none; not used
//           by the write modes
//   MODE    mode code; only its first two characters count
//   STITLE  title: set to blanks on every call; a read sets it to the
//           series' first text line
//   watch   read modes: told of every data record taken and every text
//           line met, when not null; not used by the write modes
void TRRW(textio::Io& io, std::span<char> SID, std::int32_t& IFIRST, std::int32_t& NCOUNT,
          std::span<float> XVAL, std::span<std::int32_t> NSAMP, std::int32_t& NSER,
          std::int32_t IUNIT, std::int32_t ILIST, std::string_view MODE,
          std::span<char> STITLE, RecordWatch* watch = nullptr);

}  // namespace series
