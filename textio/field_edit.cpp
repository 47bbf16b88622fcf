#include "textio/field_edit.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace textio {

namespace {

void fill(std::span<char> field, char c) noexcept {
  std::memset(field.data(), c, field.size());
}

// A short text right-aligned in the field, or asterisks when it does not fit.
void place_right(std::span<char> field, std::string_view text) noexcept {
  if (text.size() > field.size()) {
    fill(field, '*');
    return;
  }
  const std::size_t pad = field.size() - text.size();
  std::memset(field.data(), ' ', pad);
  std::memcpy(field.data() + pad, text.data(), text.size());
}

// A float holds at most 39 integer digits (FLT_MAX is about 3.4e38) and at
// most 149 fractional digits (its smallest step is 2^-149 = 5^149 / 10^149),
// so its exact decimal expansion, plus one column for a carry out of the
// integer part, always fits here.
constexpr int max_fraction_digits = 149;
constexpr std::size_t expansion_size = 1 + 39 + 1 + max_fraction_digits + 8;

constexpr std::uint64_t pow10[] = {
    1ull,         10ull,         100ull,         1000ull,         10000ull,
    100000ull,    1000000ull,    10000000ull,    100000000ull,    1000000000ull,
};
constexpr int fast_max_decimals = 9;

// A magnitude rounded to d decimals: the integer digits (no leading zeros,
// "0" for a zero integer part) and the first decimals; the decimals after
// `fraction` up to d are zeros.
struct Rounded {
  std::string_view integer;
  std::string_view fraction;
};

// Integer arithmetic for the common fields (d <= 9, magnitude below about
// 1.8e19 / 10^d). The magnitude is m * 2^e exactly; m * 10^d / 2^e is split
// into its integer quotient q and the remainder, and the remainder decides:
// the first digit after the d-th decimal is 5 or more exactly when the
// remainder is at least half of 2^-e. Returns false when the value is out of
// the range this handles.
bool round_fast(float magnitude, int d, char* buf, Rounded& out) noexcept {
  if (d > fast_max_decimals) return false;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
  const std::uint32_t biased = bits >> 23;
  const std::uint64_t m = biased == 0 ? (bits & 0x7fffffu) : ((bits & 0x7fffffu) | 0x800000u);
  const int e = biased == 0 ? -149 : static_cast<int>(biased) - 150;
  const std::uint64_t p10 = pow10[d];

  std::uint64_t q;
  if (e >= 0) {
    // A whole number: nothing to round. m < 2^24, so m << e fits for e <= 39.
    if (e > 39) return false;
    const std::uint64_t whole = m << e;
    if (whole > UINT64_MAX / p10) return false;
    q = whole * p10;
  } else {
    const int k = -e;
    const std::uint64_t scaled = m * p10;  // below 2^24 * 2^30
    if (k >= 56) {
      // Below 2^-56 * 2^54: the remainder can never reach one half.
      q = 0;
    } else {
      q = scaled >> k;
      const std::uint64_t rest = scaled & ((std::uint64_t{1} << k) - 1);
      if (rest >= (std::uint64_t{1} << (k - 1))) ++q;
    }
  }

  // Integer digits of q / 10^d into buf, then d decimals of q % 10^d.
  const std::uint64_t whole = q / p10;
  std::uint64_t frac = q % p10;
  char* const int_end = std::to_chars(buf, buf + 24, whole).ptr;
  char* const frac_begin = int_end;
  for (int i = d - 1; i >= 0; --i) {
    frac_begin[i] = static_cast<char>('0' + frac % 10);
    frac /= 10;
  }
  out.integer = std::string_view(buf, static_cast<std::size_t>(int_end - buf));
  out.fraction = std::string_view(frac_begin, static_cast<std::size_t>(d));
  return true;
}

// Any magnitude and any d: the exact decimal expansion first (the float as a
// double with 149 decimals is exact, so to_chars does no rounding of its
// own), then one rounding by the digit after the d-th decimal.
void round_exact(float magnitude, int d, char* buf, Rounded& out) noexcept {
  // buf[0] is kept free for a carry out of the integer part.
  char* const begin = buf + 1;
  char* const end = std::to_chars(begin, buf + expansion_size, static_cast<double>(magnitude),
                                  std::chars_format::fixed, max_fraction_digits)
                        .ptr;
  char* const point = static_cast<char*>(std::memchr(begin, '.', static_cast<std::size_t>(end - begin)));
  char* const frac = point + 1;
  const int kept = d < max_fraction_digits ? d : max_fraction_digits;

  char* first = begin;
  if (d < max_fraction_digits && frac[d] >= '5') {
    // Raise the last kept digit, carrying through the decimals, across the
    // point and through the integer digits.
    char* p = frac + kept - 1;
    for (;;) {
      if (p == point) --p;
      if (p < begin) {
        *--first = '1';
        break;
      }
      if (*p != '9') {
        ++*p;
        break;
      }
      *p-- = '0';
    }
  }
  out.integer = std::string_view(first, static_cast<std::size_t>(point - first));
  out.fraction = std::string_view(frac, static_cast<std::size_t>(kept));
}

// Blanks for a narrow field: N is a constant, so the copy is a move or two
// rather than a call.
constexpr char sixteen_blanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
template <std::size_t N>
void put_blanks(char* out) noexcept {
  std::memcpy(out, sixteen_blanks, N);
}
template <std::size_t... N>
constexpr auto make_blank_fillers(std::index_sequence<N...>) {
  return std::array<void (*)(char*) noexcept, sizeof...(N)>{&put_blanks<N>...};
}
constexpr auto blank_fillers = make_blank_fillers(std::make_index_sequence<17>());

}  // namespace

void edit_int(std::span<char> field, std::int32_t value) noexcept {
  const std::size_t width = field.size();
  if (width == 0) return;
  if (width < blank_fillers.size()) {
    blank_fillers[width](field.data());
  } else {
    std::memset(field.data(), ' ', width);
  }
  edit_int_on_blanks(field, value);
}

void edit_fixed(std::span<char> field, int decimals, float value) noexcept {
  const std::size_t w = field.size();
  if (w == 0) return;
  if (std::isnan(value)) {
    place_right(field, "NaN");
    return;
  }
  if (std::isinf(value)) {
    place_right(field, value < 0 ? std::string_view("-INF") : std::string_view("INF"));
    return;
  }
  const int d = decimals < 0 ? 0 : decimals;
  const float magnitude = std::fabs(value);

  char buf[expansion_size];
  Rounded r;
  if (!round_fast(magnitude, d, buf, r)) round_exact(magnitude, d, buf, r);

  const bool zero_integer = r.integer == "0";
  const bool rounds_to_zero =
      zero_integer && r.fraction.find_first_not_of('0') == std::string_view::npos;
  const bool minus = std::signbit(value) && !rounds_to_zero;

  // Columns without the leading zero: sign, integer digits, point, decimals.
  const std::size_t ud = static_cast<std::size_t>(d);
  const std::size_t integer_width = zero_integer ? 0 : r.integer.size();
  const std::size_t bare = (minus ? 1 : 0) + integer_width + 1;
  if (ud > w || bare > w - ud) {
    fill(field, '*');
    return;
  }
  std::size_t len = bare + ud;
  const bool leading_zero = zero_integer && (len < w || d == 0);
  if (leading_zero) ++len;
  if (len > w) {
    fill(field, '*');
    return;
  }

  char* p = field.data();
  const std::size_t pad = w - len;
  std::memset(p, ' ', pad);
  p += pad;
  if (minus) *p++ = '-';
  if (leading_zero) *p++ = '0';
  std::memcpy(p, r.integer.data(), integer_width);
  p += integer_width;
  *p++ = '.';
  std::memcpy(p, r.fraction.data(), r.fraction.size());
  p += r.fraction.size();
  std::memset(p, '0', ud - r.fraction.size());
}

void edit_text(std::span<char> field, std::string_view value) noexcept {
  const std::size_t w = field.size();
  if (w == 0) return;
  if (value.size() >= w) {
    std::memcpy(field.data(), value.data(), w);
    return;
  }
  const std::size_t pad = w - value.size();
  std::memset(field.data(), ' ', pad);
  if (!value.empty()) std::memcpy(field.data() + pad, value.data(), value.size());
}

}  // namespace textio
