#pragma once
// Decimal digits: the test for a digit character, and the powers of ten that
// 32-bit floats hold exactly, by which a mantissa of few digits is scaled with
// a single rounding.

#include <cstddef>

namespace textio {

constexpr bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// 10^0 .. 10^10 are exact 32-bit floats (5^10 < 2^24).
inline constexpr float exact_powers_of_ten[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
inline constexpr int max_exact_power = 10;

}  // namespace textio
