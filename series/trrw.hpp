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
//
// TRRW never opens, closes or positions a file: the caller opens the channel
// `IUNIT` before the first call and closes it after the last, and each write
// call appends its records where the channel stands.
//
// Arrays come with their sizes. A write never reads past them: the number of
// values written is `NCOUNT`, cut to the length of `XVAL`, and, when sample
// depths are copied, to the length of `NSAMP`.

#include <cstdint>
#include <span>
#include <string_view>

#include "textio/io.hpp"

namespace series {

// Arguments, in their order:
//   SID     series id, written into every record's id field (any length)
//   IFIRST  year of the first value
//   NCOUNT  number of values; below 1 nothing is written
//   XVAL    the values
//   NSAMP   sample depths ("IW", "CR"); when the first is 0 or less, or there
//           is none, every value is written with depth 1
//   NSER    series counter of the read modes; not touched by the write modes
//   IUNIT   channel of the series file
//   ILIST   listing channel of the read modes; not used by the write modes
//   MODE    mode code; only its first two characters count
//   STITLE  title: set to blanks on every call
void TRRW(textio::Io& io, std::span<char> SID, std::int32_t& IFIRST, std::int32_t& NCOUNT,
          std::span<float> XVAL, std::span<std::int32_t> NSAMP, std::int32_t& NSER,
          std::int32_t IUNIT, std::int32_t ILIST, std::string_view MODE,
          std::span<char> STITLE);

}  // namespace series
