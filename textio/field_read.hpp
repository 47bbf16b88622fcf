#pragma once
// Reading the fields of a fixed-column record layout from a line that has
// been read: integer fields Iw, fixed-point fields Fw.d and text fields A/Aw.
//
// Columns are counted from 0 here. A line shorter than a field is no error:
// the missing columns are blanks. A TAB is no blank: a line read with a tab
// width of 0 keeps its TABs, and a TAB in a numeric field makes the field
// unreadable.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace textio {

struct Field {
  std::string_view text;    // the field's characters; shorter than w near the line's end
  std::size_t next_column;  // where the next field starts
};

// Takes the `width` characters from `column` on; near the end of the line,
// those that are left, and past its end none. The next field starts `width`
// columns further on. In a numeric field a comma ends the field early: the
// field is the text before it and the next field starts just after it, so the
// line "12,34" read by two I5 fields gives 12 and 34.
Field extract_field(std::string_view line, std::size_t column, std::size_t width,
                    bool numeric) noexcept;

// Integer field: every blank is dropped; what is left is an
// optional + or - followed by decimal digits. An empty field or a sign alone
// is 0. Any other character, and a value outside the 32-bit signed range,
// makes the field unreadable (false; `out` untouched).
bool read_int_field(std::string_view field, std::int32_t& out) noexcept;

// Fixed-point field with `decimals` implied decimals (the d of Fw.d): blanks
// are dropped and the rest read by parse_real. A field that holds no
// digit and nothing but an optional sign and point (empty, all blanks, "-",
// "+.") is 0, as it is for integer fields. Anything else that is not a number
// makes the field unreadable (false; `out` untouched). A field with blanks
// between its characters is gathered into a buffer, as is a rewritten number
// (see parse_real): std::bad_alloc when memory runs out.
bool read_fixed_field(std::string_view field, int decimals, float& out);

// Text field of width `width` into a variable of length L = variable.size().
// `field` is what extract_field gave for that width; the columns it lacks are
// blanks. With width >= L the variable receives the last L of the width
// characters; with width < L, the width characters followed by L - width
// blanks. Characters are taken as they are, leading blanks included.
void read_text_field(std::string_view field, std::size_t width, std::span<char> variable) noexcept;

}  // namespace textio
