#pragma once
// The two halves of TRRW behind its mode dispatch: writing a series held in
// memory ("IW", "CR", "MW") and reading the next series of a file ("IR",
// "MR"). Their arguments are TRRW's.

#include <cstdint>
#include <span>
#include <string_view>

#include "series/record_watch.hpp"
#include "textio/io.hpp"

namespace series {

void write_series(textio::Io& io, std::string_view code, std::span<const char> SID,
                  std::int32_t IFIRST, std::int32_t NCOUNT, std::span<const float> XVAL,
                  std::span<const std::int32_t> NSAMP, std::int32_t IUNIT);

void read_series(textio::Io& io, bool index, std::span<char> SID, std::int32_t& IFIRST,
                 std::int32_t& NCOUNT, std::span<float> XVAL, std::span<std::int32_t> NSAMP,
                 std::int32_t& NSER, std::int32_t IUNIT, std::int32_t ILIST,
                 std::span<char> STITLE, RecordWatch* watch);

}  // namespace series
