#pragma once
// How long a NetCDF file of the classic formats (CDF-1, the 64-bit offset
// CDF-2 and the 64-bit data CDF-5) must be. Such a file holds a header, then
// every variable's values where the header says. A file cut short (a
// download that broke off, a full disk) still opens, and the NetCDF library
// reads what is missing as zeros: the reading therefore compares the size
// the header promises with the file's own size before it reads a value.

#include <cstdint>
#include <string_view>

namespace driver {

struct ClassicExtent {
  enum class Kind {
    not_classic,  // the bytes do not begin a classic NetCDF file
    need_more,    // the header goes on beyond the bytes given
    known         // `end` is the size the file must have at least
  };
  Kind kind = Kind::not_classic;
  std::uint64_t end = 0;  // the end of the last value; UINT64_MAX where it overflows
};

// The extent of the file whose first bytes are `bytes`.
ClassicExtent classic_extent(std::string_view bytes);

}  // namespace driver
