#include "textio/field_read.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "textio/decimal.hpp"

namespace textio {
namespace {

// Only a blank is a blank: a TAB kept in the line (a tab width of 0) is a
// character that no number holds.
constexpr bool is_blank(char c) { return c == ' '; }

// The field with its blanks dropped. When the characters between the first
// and the last non-blank are contiguous, that is a view of the field itself;
// otherwise the characters are gathered in `scratch`.
std::string_view without_blanks(std::string_view field, std::string& scratch) {
  std::size_t begin = 0;
  std::size_t end = field.size();
  while (begin < end && is_blank(field[begin])) ++begin;
  while (end > begin && is_blank(field[end - 1])) --end;
  const std::string_view inner = field.substr(begin, end - begin);
  if (std::none_of(inner.begin(), inner.end(), is_blank)) return inner;
  scratch.clear();
  for (char c : inner) {
    if (!is_blank(c)) scratch.push_back(c);
  }
  return scratch;
}

}  // namespace

Field extract_field(std::string_view line, std::size_t column, std::size_t width,
                    bool numeric) noexcept {
  const std::size_t next = width > SIZE_MAX - column ? SIZE_MAX : column + width;
  if (column >= line.size()) return {std::string_view{}, next};
  std::string_view text = line.substr(column, width);
  if (numeric) {
    const std::size_t comma = text.find(',');
    if (comma != std::string_view::npos) return {text.substr(0, comma), column + comma + 1};
  }
  return {text, next};
}

bool read_int_field(std::string_view field, std::int32_t& out) noexcept {
  bool negative = false;
  bool signed_or_digit = false;  // a sign or a digit has been seen
  std::int64_t value = 0;
  constexpr std::int64_t limit = std::int64_t{1} << 31;
  for (char c : field) {
    if (is_blank(c)) continue;
    if ((c == '+' || c == '-') && !signed_or_digit) {
      negative = c == '-';
      signed_or_digit = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    signed_or_digit = true;
    value = value * 10 + (c - '0');
    if (value > limit) return false;
  }
  if (!negative && value == limit) return false;
  out = static_cast<std::int32_t>(negative ? -value : value);
  return true;
}

bool read_fixed_field(std::string_view field, int decimals, float& out) {
  thread_local std::string scratch;
  std::string_view text = without_blanks(field, scratch);
  // A field without digits made of at most a sign and a point holds no value.
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
  if (rest.empty() || rest == ".") {
    out = 0.0f;
    return true;
  }
  // `text` may lie in `scratch`: the number gets a buffer of its own for any
  // rewritten form.
  thread_local std::string number_scratch;
  return parse_real(text, decimals, out, number_scratch);
}

void read_text_field(std::string_view field, std::size_t width, std::span<char> variable) noexcept {
  const std::size_t length = variable.size();
  const std::size_t present = std::min(field.size(), width);
  const std::size_t offset = width >= length ? width - length : 0;
  for (std::size_t i = 0; i < length; ++i) {
    const std::size_t source = offset + i;
    variable[i] = source < present ? field[source] : ' ';
  }
}

}  // namespace textio
