#pragma once
// How long a NetCDF file of the classic formats (CDF-1, the 64-bit offset
// CDF-2 and the 64-bit data CDF-5) must be. Such a file holds a header, then
// every variable's values where the header says. A file cut short (a
// download that broke off, a full disk) still opens, and the NetCDF library
// reads what is missing as zeros: the reading therefore compares the size
// the header promises with the file's own size before it reads a value.

#include <cstdint>
#include <string_view>
#include <vector>

namespace driver {

// Where a variable's values lie in a classic file: all together from
// `begin`, or, for a variable over the record (unlimited) dimension, one
// slice of `slice` bytes per record, records `record_bytes` apart.
struct ClassicVariable {
  bool record = false;
  std::uint64_t begin = 0;
  std::uint64_t slice = 0;  // bytes of all its values, or of one record's
};

struct ClassicExtent {
  enum class Kind {
    not_classic,  // the bytes do not begin a classic NetCDF file
    damaged,      // they begin as a classic file does, but hold no header that can be read
    need_more,    // the header goes on beyond the bytes given
    beyond_end,   // the header goes on beyond the file's end: the file is cut short
    known         // `end` is the size the file must have at least
  };
  Kind kind = Kind::not_classic;
  std::uint64_t end = 0;  // the end of the last value; UINT64_MAX where it overflows
  // With known: each variable, in the order of their ids, and the bytes from
  // one record to the next.
  std::vector<ClassicVariable> variables;
  std::uint64_t record_bytes = 0;
  // The record count is the one a file written as a stream leaves open (all
  // bits set). The library takes it for the count, so its records cannot be
  // read: `end` is computed from that count too.
  bool streaming = false;
};

// The extent of the file of `file_size` bytes whose first bytes are `bytes`.
//
// The header is read entry by entry, and each count it holds (of
// dimensions, attributes, variables, a variable's dimensions, an
// attribute's values) is checked against the bytes left in the file before
// anything is done by it: an entry takes some bytes at the least (a name
// is never empty), so a count that the rest of the file cannot hold ends
// the reading at once (beyond_end), as does an empty name (damaged). The
// work and the memory of the reading thus follow the header's own bytes,
// never the numbers written in it: a file that is mostly a hole with a
// header of a few bytes declaring 2^31 dimensions costs a few bytes.
ClassicExtent classic_extent(std::string_view bytes, std::uint64_t file_size);

}  // namespace driver
