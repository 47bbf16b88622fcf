#pragma once
// Runs of plain decimal entries: the body of nearly every year record of a
// reconstruction file, [-]digits[.digits] separated by blanks. This is the
// quick way through a free-form list for its common entries; anything else is
// left to the general entry reading, which gives the same value for these.

#include <cstddef>
#include <cstdint>
#include <limits>

namespace textio {

// Reads entries of the form [-]digits[.digits] (at most 9 digits) separated
// by blanks from `p` (which stands on an entry) into out[0 .. room), as far as
// they go: stops at the end of the line, at the first entry of any other form
// (an exponent, a sign +, a word, a comma or slash within or after it), and
// after `room` entries. Returns the number of values stored; `p` is left just
// after the last entry taken. Each value is the 32-bit float nearest to the
// entry's decimal value, as the general reading gives it.
std::size_t read_decimal_run(const char*& p, const char* end, float* out, std::size_t room);

// The count of an entry that has none (see read_thousandths_run).
inline constexpr std::int32_t no_thousandths = std::numeric_limits<std::int32_t>::min();

// The same run, each value given as its signed count of thousandths (1.234
// as 1234) where its entry has the common shape of reconstruction values,
// [-]d.ddd or [-]dd.ddd: counts[i] is then the count, whose value
// (value_of_thousandths) is the float that read_decimal_run gives. Any other
// entry, "-0.000" among them, sets counts[i] to no_thousandths and values[i]
// to its value. values[i] is left as it was where counts[i] holds a count.
std::size_t read_thousandths_run(const char*& p, const char* end, std::int32_t* counts, float* values,
                                 std::size_t room);

// read_thousandths_run takes the common fixed fields the wider way where the
// processor has AVX2, and the SSE2 way otherwise: the same counts either
// way. Allows the wider way or not (it is allowed from the start), and
// returns whether the processor has it, so that tests can run both ways.
bool allow_wide_vectors(bool allowed);

}  // namespace textio
