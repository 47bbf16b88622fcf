#pragma once
// Runs of plain decimal entries: the body of nearly every year record of a
// reconstruction file, [-]digits[.digits] separated by blanks. This is the
// quick way through a free-form list for its common entries; anything else is
// left to the general entry reading, which gives the same value for these.

#include <cstddef>

namespace textio {

// Reads entries of the form [-]digits[.digits] (at most 9 digits) separated
// by blanks from `p` (which stands on an entry) into out[0 .. room), as far as
// they go: stops at the end of the line, at the first entry of any other form
// (an exponent, a sign +, a word, a comma or slash within or after it), and
// after `room` entries. Returns the number of values stored; `p` is left just
// after the last entry taken. Each value is the 32-bit float nearest to the
// entry's decimal value, as the general reading gives it.
std::size_t read_decimal_run(const char*& p, const char* end, float* out, std::size_t room);

}  // namespace textio
