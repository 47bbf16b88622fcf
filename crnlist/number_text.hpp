#pragma once
// Numbers as crnlist shows them, in its table, its CSV and its plot.

#include <cstdint>
#include <string>

namespace crnlist {

// Fixed-point with `decimals` decimals; a small negative value that rounds
// to zero is shown as zero ("0.000", not "-0.000").
std::string fixed_text(double v, int decimals);

// The integer `n` read as a number with `decimals` decimals, written from
// `p` on: (1028, 3) gives "1.028", (-5, 3) "-0.005", (7, 0) "7". Returns
// the end. Room for 24 characters is needed.
char* write_scaled(char* p, std::int64_t n, int decimals);

// The shortest text that reads back as the same 32-bit float: 1.5f gives
// "1.5", 1.0f gives "1".
char* write_shortest(char* p, float v);

}  // namespace crnlist
