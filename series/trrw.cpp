/*
 * Blanks the title, then hands the call to the writing or reading half by mode code; an unknown
 * code is reported through io.fail.
 */
#include "series/trrw.hpp"

#include <algorithm>
#include <climits>

#include "series/trrw_modes.hpp"
#include "textio/blank.hpp"

namespace series {

void TRRW(textio::Io& io, std::span<char> SID, std::int32_t& IFIRST, std::int32_t& NCOUNT,
          std::span<float> XVAL, std::span<std::int32_t> NSAMP, std::int32_t& NSER,
          std::int32_t IUNIT, std::int32_t ILIST, std::string_view MODE, std::span<char> STITLE,
          RecordWatch* watch) {
  // The size is capped before the cast, since one above INT_MAX could turn negative as an int.
  textio::BLANK(STITLE, static_cast<int>(std::min<std::size_t>(STITLE.size(), INT_MAX)));
  // A MODE shorter than two characters gives a shorter code, which matches no mode.
  const std::string_view code = MODE.substr(0, 2);
  if (code == "IW" || code == "CR" || code == "MW") {
    write_series(io, code, SID, IFIRST, NCOUNT, XVAL, NSAMP, IUNIT);
  } else if (code == "IR" || code == "MR") {
    read_series(io, code == "IR", SID, IFIRST, NCOUNT, XVAL, NSAMP, NSER, IUNIT, ILIST, STITLE, watch);
  } else {
    // A programming error of the caller: there is no record layout to go by.
    io.fail(textio::Op::read, IUNIT, "Sbr TRRW:  Unknown mode code");
  }
}

}  // namespace series
