#pragma once
// The number grammar shared by free-form entries and fixed-column fields.
//
// Both functions take text that holds no blanks (the callers drop or cut at
// them) and return false, leaving `out` untouched, when the text is no number
// of their kind.

#include <cstdint>
#include <string>
#include <string_view>

namespace textio {

// A real number:
//
//   [sign] mantissa [exponent]
//
//   sign      + or -
//   mantissa  decimal digits with at most one point; at least one digit
//             (5, 5., .5 and -0.5 are numbers; ".", "+", "-" and "-." are not)
//   exponent  E, e, D or d, then an optional sign and digits (a letter with no
//             digits after it, as in "2E" or "2E+", is exponent 0); or a sign
//             directly followed by digits (1.5-3 is 1.5E-3)
//
// A text whose first character after the sign is I or N (either case) is not
// examined further: I gives infinity with the sign, N a not-a-number. Inf,
// NaN, NA and "nothing" are all numbers in this sense.
//
// `implied_decimals` >= 0 is the d of a fixed-point field: when the mantissa
// has no point, its last d digits are decimals (1234 with d = 3 is 1.234, 5
// with d = 3 is 0.005); a point in the text overrides d. -1 means no implied
// decimals (free-form entries).
//
// The value is the 32-bit float nearest to the exact decimal value (ties to
// even), converted straight from the digits; a magnitude beyond the float
// range gives infinity and one below half the smallest subnormal gives zero,
// both with the sign, and neither is an error.
//
// A text that is rewritten before conversion (an exponent with D or without
// a letter, implied decimals) is built in a buffer that grows with the text:
// std::bad_alloc when memory runs out, for the program's handler to report.
bool parse_real(std::string_view text, int implied_decimals, float& out);

// The same, building any rewritten form of the text in `scratch` (whose
// capacity is reused from call to call) instead of a buffer of this thread.
bool parse_real(std::string_view text, int implied_decimals, float& out, std::string& scratch);

// A 32-bit signed integer: an optional + or - followed by decimal digits only
// (leading zeros allowed). A value outside -2147483648..2147483647 is refused
// like any other unreadable entry: an out-of-range year is never wrapped or
// clipped into a wrong one.
bool parse_integer(std::string_view text, std::int32_t& out) noexcept;

}  // namespace textio
