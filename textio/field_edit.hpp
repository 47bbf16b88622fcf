#pragma once
// Output field editors: the characters that the fields Iw, Fw.d and Aw of a
// record layout write into their w columns.
//
// Each editor fills every character of the field it is handed (the field's
// size is its width w) and nothing else. They are pure: no allocation, no
// locale, no state, no error path. A value that does not fit its field is
// written as w asterisks, which is not an error: the write goes on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace textio {

// Iw: the value in decimal without leading zeros (zero is "0"), a minus sign
// directly before the first digit of a negative value, right-aligned with
// blanks on the left. w asterisks when the digits and sign need more than w
// columns. A field of width 0 is left untouched.
void edit_int(std::span<char> field, std::int32_t value) noexcept;

// Iw into a field that already holds blanks: only the digits and the sign are
// written, at the field's right end (or asterisks across it). Writing whole
// lines laid out in advance, where every field starts out blank, this is all
// an integer field needs.
inline void edit_int_on_blanks(std::span<char> field, std::int32_t value) noexcept;

// Fw.d: the value rounded to d decimals, written as integer part, point and
// d decimals, right-aligned with blanks on the left.
//
// - Rounding is half away from zero on the exact decimal expansion of the
//   32-bit value: if the first digit after the d-th decimal is 5 or more, the
//   last kept digit is raised, carrying leftwards (0.9996 in F6.3 is "1.000";
//   0.0625 in F10.3 is "0.063"). This holds for every magnitude: a value that
//   needs 8 or more significant digits shows the float's exact value, digit
//   for digit (123456789.0f is 123456792, so F14.1 gives "   123456792.0").
// - A zero integer part is written as a single 0 before the point when the
//   field has a column for it; otherwise the text begins with the point
//   (0.5 in F4.3 is ".500").
// - The minus sign stands directly before the text of a negative value that
//   does not round to zero; negative zero, and a negative value that rounds
//   to zero, are written like zero.
// - d = 0 writes the rounded integer part followed by the point, no decimals
//   (1.5 in F5.0 is "   2."). The text then always holds at least one
//   digit: a magnitude that rounds to zero is "0.", never a bare ".", so F1.0
//   of 0.3 is "*".
// - A negative d is taken as 0. Any d can be asked for: decimals beyond the
//   exact expansion of the value (a float has at most 149) are zeros, and a
//   text longer than the field is asterisks, whatever w and d are.
// - Infinity is "INF" or "-INF", not-a-number is "NaN" (whatever its sign
//   bit), right-aligned; asterisks when the field is narrower than that text.
// A field of width 0 is left untouched.
void edit_fixed(std::span<char> field, int decimals, float value) noexcept;

// Aw: a value shorter than the field stands at its right with blanks before
// it; a longer value is cut to its first w characters.
void edit_text(std::span<char> field, std::string_view value) noexcept;

namespace detail {

// "00" to "99": two digits per division.
inline constexpr auto digit_pairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// 10^0 .. 10^10: a magnitude fits n digits when it is below 10^n.
inline constexpr std::uint64_t powers_of_ten[] = {
    1ull,         10ull,         100ull,         1000ull,         10000ull,       100000ull,
    1000000ull,   10000000ull,   100000000ull,   1000000000ull,   10000000000ull,
};

// 0 to 9999 as texts of four columns, right-aligned: most integers in
// series records (index values, sample depths, fillers) are copied from here
// whole.
inline constexpr auto four_column_ints = [] {
  std::array<char, 4 * 10000> texts{};
  for (int v = 0; v < 10000; ++v) {
    char* t = &texts[static_cast<std::size_t>(4 * v)];
    int rest = v;
    for (int i = 3; i >= 0; --i) {
      t[i] = (i == 3 || rest > 0) ? static_cast<char>('0' + rest % 10) : ' ';
      rest /= 10;
    }
  }
  return texts;
}();

// Iw on blanks, digit by digit: the general way, for every value and width.
inline void edit_int_digits(std::span<char> field, std::int32_t value) noexcept;

}  // namespace detail

// Values of 0 to 9999 are copied from the table of their texts; the rest are
// edited digit by digit. The tests hold the two ways to the same characters
// for every value of the table and every width.
inline void edit_int_on_blanks(std::span<char> field, std::int32_t value) noexcept {
  if (field.empty()) return;
  if (value >= 0 && value < 10000) {
    const char* text = &detail::four_column_ints[static_cast<std::size_t>(4 * value)];
    if (field.size() >= 4) {
      std::memcpy(field.data() + field.size() - 4, text, 4);
      return;
    }
    if (value < static_cast<std::int32_t>(detail::powers_of_ten[field.size()])) {
      if (field.size() == 3) {
        std::memcpy(field.data(), text + 1, 3);
      } else if (field.size() == 2) {
        std::memcpy(field.data(), text + 2, 2);
      } else {
        field[0] = text[3];
      }
      return;
    }
  }
  detail::edit_int_digits(field, value);
}

inline void detail::edit_int_digits(std::span<char> field, std::int32_t value) noexcept {
  if (field.empty()) return;
  // The magnitude as unsigned, so that INT32_MIN has one too.
  std::uint32_t mag = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // Room for the digits: the width, less one column for a minus sign. Any
  // 32-bit integer fits 11 columns.
  const std::size_t room = field.size() - (value < 0 ? 1 : 0);
  if (room < 10 && mag >= detail::powers_of_ten[room]) {
    for (char& c : field) c = '*';
    return;
  }
  char* p = field.data() + field.size();
  while (mag >= 100) {
    const std::uint32_t pair = mag % 100;
    mag /= 100;
    p -= 2;
    std::memcpy(p, &detail::digit_pairs[2 * pair], 2);
  }
  if (mag >= 10) {
    p -= 2;
    std::memcpy(p, &detail::digit_pairs[2 * mag], 2);
  } else {
    *--p = static_cast<char>('0' + mag);
  }
  if (value < 0) *--p = '-';
}

}  // namespace textio
