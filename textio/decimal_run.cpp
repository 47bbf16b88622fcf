#include "textio/decimal_run.hpp"

#include <emmintrin.h>

#include <array>
#include <bit>
#include <cstdint>

namespace textio {

namespace {

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
inline unsigned digit(char c) { return static_cast<unsigned char>(c - '0'); }

constexpr std::array<bool, 256> make_entry_ends() {
  std::array<bool, 256> ends{};
  ends[static_cast<unsigned char>(' ')] = true;
  ends[static_cast<unsigned char>('\t')] = true;
  ends[static_cast<unsigned char>(',')] = true;
  ends[static_cast<unsigned char>('/')] = true;
  return ends;
}
constexpr std::array<bool, 256> entry_ends = make_entry_ends();
inline bool ends_entry(char c) { return entry_ends[static_cast<unsigned char>(c)]; }

// 10^0 .. 10^9 as exact floats.
constexpr float exact_powers_of_ten[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f};

// One entry [-]digits[.digits], at most 9 digits, ending at a separator or at
// the end of the line. An integer mantissa below 2^32 converts to float with
// one rounding; a mantissa below 2^24 is an exact float, and dividing it by an
// exact power of ten rounds once: either way the result is the nearest float.
// Returns the position after the entry, or nullptr (with `out` untouched) for
// any other form.
inline const char* read_one(const char* p, const char* end, float& out) {
  const bool negative = *p == '-';
  if (negative) ++p;
  std::uint32_t mantissa = 0;
  const char* const integer_begin = p;
  while (p != end && is_digit(*p)) mantissa = mantissa * 10 + digit(*p++);
  const auto integer_digits = p - integer_begin;
  std::ptrdiff_t fraction_digits = 0;
  if (p != end && *p == '.') {
    const char* const fraction_begin = ++p;
    while (p != end && is_digit(*p)) mantissa = mantissa * 10 + digit(*p++);
    fraction_digits = p - fraction_begin;
  }
  const auto digits = integer_digits + fraction_digits;
  if (digits == 0 || digits > 9) return nullptr;
  if (p != end && !ends_entry(*p)) return nullptr;
  float magnitude;
  if (fraction_digits == 0) {
    magnitude = static_cast<float>(mantissa);
  } else {
    if (mantissa >= (std::uint32_t{1} << 24)) return nullptr;
    magnitude = static_cast<float>(mantissa) / exact_powers_of_ten[fraction_digits];
  }
  out = negative ? -magnitude : magnitude;
  return p;
}

// The 64 bytes from `p` as a mask of the bytes that are not blanks.
inline std::uint64_t non_blanks(const char* p) {
  const __m128i blank = _mm_set1_epi8(' ');
  std::uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, blank))))
            << (16 * i);
  }
  return ~mask;
}

// The common shapes d.ddd, dd.ddd, -d.ddd and -dd.ddd between s and e (the
// entry's first character and the blank after it): the value, or false.
// Signs and widths vary from entry to entry without a pattern, so the shape
// is decided without branches. The count of thousandths is below 2^24, so
// the division rounds once, as in read_one.
inline bool three_decimals(const char* s, const char* e, float& out) {
  const auto length = static_cast<std::size_t>(e - s);
  if (length - 5 > 2 || e[-4] != '.') return false;
  const unsigned d0 = digit(e[-5]), d1 = digit(e[-3]), d2 = digit(e[-2]), d3 = digit(e[-1]);
  // The sixth and seventh characters from the end, where the entry has them.
  const char c6 = *(length >= 6 ? e - 6 : e - 1);
  const char c7 = *(length == 7 ? e - 7 : e - 1);
  const unsigned tens = digit(c6);
  const bool tens_digit = length >= 6 && tens < 10;
  const bool minus6 = length == 6 && c6 == '-';
  const bool minus7 = length == 7 && c7 == '-';
  const bool shape = length == 5 || (length == 6 && (tens_digit || minus6)) || (minus7 && tens_digit);
  if (!shape || (d0 | d1 | d2 | d3) >= 10) return false;
  const unsigned count = (tens_digit ? tens * 10000 : 0) + d0 * 1000 + d1 * 100 + d2 * 10 + d3;
  const float magnitude = static_cast<float>(count) / 1000.0f;
  const std::uint32_t sign = static_cast<std::uint32_t>(minus6 || minus7) << 31;
  out = std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) | sign);
  return true;
}

}  // namespace

std::size_t read_decimal_run(const char*& p, const char* end, float* out, std::size_t room) {
  std::size_t taken = 0;
  const char* q = p;  // the start of the next entry
  // Stretches of 64 bytes: the entries that end before a blank inside the
  // stretch are found from the mask of its non-blank bytes.
  while (taken < room && end - q >= 64) {
    std::uint64_t mask = non_blanks(q);
    const char* const base = q;
    std::size_t from = 0;  // entries start at or after this byte of the stretch
    for (;;) {
      const std::uint64_t rest = mask >> from;
      if (rest == 0) break;
      const std::size_t s = from + static_cast<std::size_t>(__builtin_ctzll(rest));
      const std::uint64_t blanks_after = ~mask >> s;
      if (blanks_after == 0) break;  // the entry may go on past the stretch
      const std::size_t e = s + static_cast<std::size_t>(__builtin_ctzll(blanks_after));
      float value;
      if (!three_decimals(base + s, base + e, value)) {
        // Any other entry is taken on its own, or the run ends there.
        const char* after = read_one(base + s, end, value);
        if (after == nullptr) return taken;
        out[taken++] = value;
        p = q = after;
        if (taken == room) return taken;
        while (q != end && *q == ' ') ++q;
        break;  // a new stretch from the next entry
      }
      out[taken++] = value;
      p = base + e;
      q = base + e + 1;
      if (taken == room) return taken;
      from = e + 1;
      if (from >= 64) break;
    }
    while (q != end && *q == ' ') ++q;
    // An entry longer than the stretch is taken on its own below.
    if (q == base) break;
  }
  // The last stretch of a line, entry by entry.
  while (taken < room && q != end) {
    float value;
    const char* after = read_one(q, end, value);
    if (after == nullptr) break;
    out[taken++] = value;
    p = q = after;
    while (q != end && *q == ' ') ++q;
  }
  return taken;
}

}  // namespace textio
