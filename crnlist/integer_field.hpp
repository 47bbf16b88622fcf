#pragma once
// A fixed-column integer field as the Iw edit descriptor writes it: blanks,
// a minus sign directly before the first digit, digits to the end of the
// field; or, for a number too wide, asterisks across the whole field. Read
// strictly, to tell the lines that a writer made from other lines: a reader
// of the field would also take blanks between the digits, or a field of
// blanks alone.

#include <cstdint>
#include <string_view>

namespace crnlist {

struct IntegerField {
  enum class Kind { number, asterisks, other };
  Kind kind = Kind::other;
  std::int64_t value = 0;  // for a number
};

// The field of at most 18 columns.
inline IntegerField integer_field(std::string_view f) {
  IntegerField r;
  if (f.empty()) return r;
  if (f.find_first_not_of('*') == std::string_view::npos) {
    r.kind = IntegerField::Kind::asterisks;
    return r;
  }
  std::size_t i = f.find_first_not_of(' ');
  if (i == std::string_view::npos) return r;
  const bool negative = f[i] == '-';
  if (negative) ++i;
  if (i == f.size()) return r;
  for (; i < f.size(); ++i) {
    if (f[i] < '0' || f[i] > '9') return r;
    r.value = r.value * 10 + (f[i] - '0');
  }
  if (negative) r.value = -r.value;
  r.kind = IntegerField::Kind::number;
  return r;
}

inline bool is_number(std::string_view f) { return integer_field(f).kind == IntegerField::Kind::number; }

}  // namespace crnlist
