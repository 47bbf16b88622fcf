#pragma once
// DATAR: reads one series stored as a headed block.
//
// A headed block is any number of free lines (a title, comments), then a
// block header line, then the values:
//
//   columns 3-10   the count of values        columns 13-20  the first year
//   columns 23-30  a record layout, such as (10F8.3), by which the values
//                  are read from the lines after the header line
//
// The first line, counting the free lines, whose integer columns read as
// integers and whose layout columns hold both "(" and ")" is the header line.
// Every line read that does not begin with "N  " becomes the block's title.

#include <cstdint>
#include <span>

#include "textio/io.hpp"

namespace series {

// Arguments:
//   TEXT    out: the last line read that did not begin with "N  "; its first
//           characters, up to TEXT's length and at most 80, are set
//   NCOUNT  out: the count of values from the header line; -999 when the file
//           ended, or a line failed to read, before a header line was found
//   XVAL    out: the values, from the first element on
//   IFIRST  out: the first year from the header line
//   IUNIT   in: the channel, positioned at the first line of the block
//
// A value that cannot be read (or a layout text that is no valid layout)
// shows ">> Sbr DATAR:  Error reading data" on the console; a file that ends
// before all values are read shows ">> Sbr DATAR:  Unexpected end reading
// data". NCOUNT keeps the header's count in both cases.
//
// A count below 1 reads no values: the block ends with its header line.
//
// When the count exceeds the length of XVAL, the first XVAL.size() values are
// stored and the others are read and passed over, so that the channel still
// ends up after the block: NCOUNT larger than XVAL's length tells the caller
// that the block did not fit.
void DATAR(textio::Io& io, std::span<char> TEXT, std::int32_t& NCOUNT, std::span<float> XVAL,
           std::int32_t& IFIRST, std::int32_t IUNIT);

}  // namespace series
