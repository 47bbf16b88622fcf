#include "crnlist/number_text.hpp"

#include <array>
#include <charconv>
#include <string_view>

namespace crnlist {

std::string fixed_text(double v, int decimals) {
  std::array<char, 400> buf;  // room for the largest double in fixed notation
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
  std::string_view text(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
  if (text.starts_with('-') && text.find_first_not_of("0.", 1) == std::string_view::npos) text.remove_prefix(1);
  return std::string(text);
}

char* write_scaled(char* p, std::int64_t n, int decimals) {
  std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  if (n < 0) *p++ = '-';
  // Thousandths of at most four digits, as every value of an index record
  // holds: written straight, digit by digit, for the values export, which
  // writes tens of millions of them.
  if (decimals == 3 && magnitude < 10000) {
    const auto m = static_cast<unsigned>(magnitude);
    p[0] = static_cast<char>('0' + m / 1000);
    p[1] = '.';
    p[2] = static_cast<char>('0' + m / 100 % 10);
    p[3] = static_cast<char>('0' + m / 10 % 10);
    p[4] = static_cast<char>('0' + m % 10);
    return p + 5;
  }
  // Digits from the end into a small buffer: at least one before the point.
  std::array<char, 24> digits;
  char* d = digits.data() + digits.size();
  int written = 0;
  do {
    *--d = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++written;
  } while (magnitude != 0 || written < decimals + 1);
  const char* end = digits.data() + digits.size();
  const char* point = end - decimals;
  while (d != point) *p++ = *d++;
  if (decimals > 0) {
    *p++ = '.';
    while (d != end) *p++ = *d++;
  }
  return p;
}

char* write_shortest(char* p, float v) { return std::to_chars(p, p + 24, v).ptr; }

}  // namespace crnlist
