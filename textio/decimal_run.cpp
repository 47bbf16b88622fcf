#include "textio/decimal_run.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "textio/digits.hpp"
#include "textio/entry_chars.hpp"
#include "textio/sse2.hpp"

// A wider path for the common fixed fields where the processor has AVX2,
// chosen when the program runs: x86-64 compilers of the GNU kind, not on
// Windows, whose compilers do not keep the stack aligned for AVX's
// registers.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32) && !defined(SIMDE_NO_NATIVE)
#define FAUXCRN_WIDE_VECTORS 1
#include <immintrin.h>
#else
#define FAUXCRN_WIDE_VECTORS 0
#endif
#include "textio/thousandths.hpp"

namespace textio {

namespace {

inline unsigned digit(char c) { return static_cast<unsigned char>(c - '0'); }

using entry_chars::ends_entry;

// One entry [-]digits[.digits], at most 9 digits, ending at a separator or at
// the end of the line. An integer mantissa below 2^32 converts to float with
// one rounding; a mantissa below 2^24 is an exact float, and dividing it by an
// exact power of ten rounds once: either way the result is the nearest float.
// Returns the position after the entry, or nullptr (with `out` untouched) for
// any other form. `count` receives the signed count of thousandths of an
// entry of the common shape ([-]d.ddd or [-]dd.ddd, other than -0), else
// no_thousandths.
inline const char* read_one(const char* p, const char* end, float& out, std::int32_t& count) {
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
  const bool common = fraction_digits == 3 && (integer_digits == 1 || integer_digits == 2) &&
                      !(negative && mantissa == 0);
  const auto signed_mantissa = static_cast<std::int32_t>(mantissa);
  count = !common ? no_thousandths : negative ? -signed_mantissa : signed_mantissa;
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

// Turns out[0 .. n), which hold counts of thousandths with the sign in bit
// 31 (see four_entries), into their values. Four at a time.
inline void finish_counts(float* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    _mm_storeu_ps(out + i, values_of_signed_thousandths(c));
  }
  for (; i < n; ++i) {
    std::uint32_t c;
    std::memcpy(&c, out + i, 4);
    out[i] = value_of_signed_thousandths(c);
  }
}

// Where a run's values go. Both keep the counts of thousandths of the common
// entries (with the sign in bit 31) in 4-byte slots first, and make them
// final for a stretch at a time in finish().
//
// ValueSink: the values themselves, as floats.
struct ValueSink {
  float* out;
  static constexpr bool keeps_counts = false;
  void* slot(std::size_t i) const { return out + i; }
  void put_entry(std::size_t i, float value, std::int32_t) const { out[i] = value; }
  void finish(std::size_t from, std::size_t n) const { finish_counts(out + from, n); }
};

// CountSink: each value as its signed count of thousandths where the entry
// has the common shape, else no_thousandths with the value beside it. The
// entry "-0.000" has no count: its value -0.0 is not the value of count 0.
struct CountSink {
  std::int32_t* counts;
  float* values;
  static constexpr bool keeps_counts = true;
  void* slot(std::size_t i) const { return counts + i; }
  void put_value(std::size_t i, float value) const {
    counts[i] = no_thousandths;
    values[i] = value;
  }
  // An entry read on its own, with its count if it has one.
  void put_entry(std::size_t i, float value, std::int32_t count) const {
    if (count != no_thousandths) {
      counts[i] = count;
    } else {
      put_value(i, value);
    }
  }
  void finish(std::size_t from, std::size_t n) const {
    std::int32_t* c = counts + from;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      __m128i negative_zero;
      const __m128i k = counts_of_signed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i)), negative_zero);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i), k);
      const int lanes = _mm_movemask_ps(_mm_castsi128_ps(negative_zero));
      for (int lane = 0; lane < 4; ++lane) {
        if ((lanes >> lane & 1) != 0) put_value(from + i + static_cast<std::size_t>(lane), -0.0f);
      }
    }
    for (; i < n; ++i) {
      const auto bits = static_cast<std::uint32_t>(c[i]);
      const auto magnitude = static_cast<std::int32_t>(bits & 0x7FFFFFFFu);
      if (bits == 0x80000000u) {
        put_value(from + i, -0.0f);
      } else {
        c[i] = (bits & 0x80000000u) != 0 ? -magnitude : magnitude;
      }
    }
  }
  // Counts held as a magnitude with the sign in bit 31, as signed counts;
  // `negative_zero` marks the lanes of "-0.000", which come out as 0.
  static __m128i counts_of_signed(__m128i signed_counts, __m128i& negative_zero) {
    const __m128i sign = _mm_srai_epi32(signed_counts, 31);
    const __m128i magnitude = _mm_and_si128(signed_counts, _mm_set1_epi32(0x7FFFFFFF));
    negative_zero = _mm_and_si128(sign, _mm_cmpeq_epi32(magnitude, _mm_setzero_si128()));
    return _mm_sub_epi32(_mm_xor_si128(magnitude, sign), sign);
  }
};

// Fixed fields. Most reconstruction files give every value a field of 8
// columns (written as "%8.3f", Fortran's F8.3), so that after the first
// entries of a line each 8 bytes hold one entry at the right of its field:
// a blank, then [-]d.ddd or [-]dd.ddd right-aligned behind blanks. Eight such
// fields, 64 bytes, are checked and converted together.
constexpr std::size_t field_width = 8;
constexpr std::size_t fields_at_once = 8;

// Per column of a field (byte i of the 64-bit word is column i): where a
// blank, a minus, a digit and the point may stand.
constexpr std::uint64_t may_blank = 0x0000000000FFFFFFu;  // columns 0-2
constexpr std::uint64_t may_minus = 0x0000000000FFFF00u;  // columns 1-2
constexpr std::uint64_t may_digit = 0xFFFFFF00FFFF0000u;  // columns 2-3, 5-7
constexpr std::uint64_t may_point = 0x000000FF00000000u;  // column 4
constexpr std::uint64_t column_2 = 0x0000000000FF0000u;

// The byte classes of two fields (16 bytes).
struct TwoFields {
  __m128i digits;  // each digit's value, 0 elsewhere
  __m128i minus;   // 0xFF where a minus stands
  bool valid;
};

inline TwoFields classify(__m128i b) {
  const __m128i v = _mm_sub_epi8(b, _mm_set1_epi8('0'));
  const __m128i digit = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(9)), _mm_set1_epi8(9));
  const __m128i blank = _mm_cmpeq_epi8(b, _mm_set1_epi8(' '));
  const __m128i minus = _mm_cmpeq_epi8(b, _mm_set1_epi8('-'));
  const __m128i point = _mm_cmpeq_epi8(b, _mm_set1_epi8('.'));
  const auto both = [](std::uint64_t m) { return _mm_set1_epi64x(static_cast<long long>(m)); };
  const __m128i allowed =
      _mm_or_si128(_mm_or_si128(_mm_and_si128(blank, both(may_blank)), _mm_and_si128(minus, both(may_minus))),
                   _mm_or_si128(_mm_and_si128(digit, both(may_digit)), _mm_and_si128(point, both(may_point))));
  // A minus in column 1 must have a digit after it (-dd.ddd): the sign is
  // never cut off from its digits.
  const __m128i minus_before = _mm_slli_epi64(minus, 8);
  const __m128i bad = _mm_and_si128(_mm_andnot_si128(digit, minus_before), both(column_2));
  return {_mm_and_si128(v, digit), minus, _mm_movemask_epi8(_mm_andnot_si128(bad, allowed)) == 0xFFFF};
}

// The counts of thousandths of four fields, from the classes of their two
// halves: tens and units times 1000 plus the three decimals.
inline __m128i thousandths_of_four(const TwoFields& first, const TwoFields& second) {
  const __m128i zero = _mm_setzero_si128();
  // Pairs of columns: (0, 1) nothing, (2, 3) tens and units, (4, 5) the
  // point and the tenths, (6, 7) the hundredths and thousandths.
  const __m128i column_weights = _mm_set_epi16(1, 10, 100, 0, 1, 10, 0, 0);
  const __m128i pair_weights = _mm_set_epi16(1, 1, 1000, 0, 1, 1, 1000, 0);
  const auto partial = [&](const TwoFields& f) {
    const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(f.digits, zero), column_weights);
    const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(f.digits, zero), column_weights);
    return _mm_castsi128_ps(_mm_madd_epi16(_mm_packs_epi32(low, high), pair_weights));
  };
  const __m128 a = partial(first);
  const __m128 b = partial(second);
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
}

// The sign bits of four fields: bit 31 set where a field holds a minus.
inline __m128i signs_of_four(const TwoFields& first, const TwoFields& second) {
  const __m128i zero = _mm_setzero_si128();
  const __m128 a = _mm_castsi128_ps(_mm_sad_epu8(first.minus, zero));
  const __m128 b = _mm_castsi128_ps(_mm_sad_epu8(second.minus, zero));
  const __m128i minus_sums = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
  return _mm_and_si128(_mm_cmpgt_epi32(minus_sums, zero), _mm_set1_epi32(std::numeric_limits<std::int32_t>::min()));
}

// Eight fields from `f`: their values into the sink's places at..at+8 and
// true, or false (with the sink untouched) when any of the 64 bytes breaks
// the field shape, or, for counts, when one of them is "-0.000".
// The classes of the 64 bytes from `f`, as four pairs of fields; false when
// any byte breaks the field shape.
inline bool classify_eight(const char* f, TwoFields parts[4]) {
  for (int i = 0; i < 4; ++i) parts[i] = classify(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 16 * i)));
  return parts[0].valid && parts[1].valid && parts[2].valid && parts[3].valid;
}

inline bool eight_fields(const char* f, const ValueSink& sink, std::size_t at) {
  TwoFields parts[4];
  if (!classify_eight(f, parts)) return false;
  for (int half = 0; half < 2; ++half) {
    const TwoFields& first = parts[2 * half];
    const TwoFields& second = parts[2 * half + 1];
    // The magnitudes' values with the signs put in: the bits that
    // values_of_signed_thousandths would take apart are apart already here.
    _mm_storeu_ps(sink.out + at + 4 * half, _mm_or_ps(values_of_thousandths(thousandths_of_four(first, second)),
                                                      _mm_castsi128_ps(signs_of_four(first, second))));
  }
  return true;
}

inline bool eight_fields(const char* f, const CountSink& sink, std::size_t at) {
  TwoFields parts[4];
  if (!classify_eight(f, parts)) return false;
  __m128i k[2], negative_zero[2];
  for (int half = 0; half < 2; ++half) {
    const TwoFields& first = parts[2 * half];
    const TwoFields& second = parts[2 * half + 1];
    k[half] = CountSink::counts_of_signed(
        _mm_or_si128(thousandths_of_four(first, second), signs_of_four(first, second)), negative_zero[half]);
  }
  if (_mm_movemask_epi8(_mm_or_si128(negative_zero[0], negative_zero[1])) != 0) return false;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(sink.counts + at), k[0]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(sink.counts + at + 4), k[1]);
  return true;
}

#if FAUXCRN_WIDE_VECTORS
// The same eight fields in 32-byte registers (AVX2), four fields to each:
// every step is the one above, done in each 16-byte half as there, and the
// halves' results put in order at the end.
#define WIDE __attribute__((target("avx2")))

WIDE inline __m256i all(std::uint64_t m) { return _mm256_set1_epi64x(static_cast<long long>(m)); }

// Per 16-byte half, as in thousandths_of_four: each field's tens and units
// times 1000, and its decimals.
WIDE inline __m256 partial_thousandths(__m256i d) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i column_weights = _mm256_set_epi16(1, 10, 100, 0, 1, 10, 0, 0, 1, 10, 100, 0, 1, 10, 0, 0);
  const __m256i pair_weights = _mm256_set_epi16(1, 1, 1000, 0, 1, 1, 1000, 0, 1, 1, 1000, 0, 1, 1, 1000, 0);
  const __m256i low = _mm256_madd_epi16(_mm256_unpacklo_epi8(d, zero), column_weights);
  const __m256i high = _mm256_madd_epi16(_mm256_unpackhi_epi8(d, zero), column_weights);
  return _mm256_castsi256_ps(_mm256_madd_epi16(_mm256_packs_epi32(low, high), pair_weights));
}

// Fields 0 1 4 5 | 2 3 6 7, as the shuffles of two registers leave them, put
// in order by their 8-byte pairs.
WIDE inline __m256i in_order(__m256i x) { return _mm256_permute4x64_epi64(x, _MM_SHUFFLE(3, 1, 2, 0)); }

WIDE bool eight_fields_avx2(const char* f, const CountSink& sink, std::size_t at) {
  __m256i digits[2], minus[2];
  int valid = -1;
  for (int half = 0; half < 2; ++half) {
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + 32 * half));
    const __m256i v = _mm256_sub_epi8(b, _mm256_set1_epi8('0'));
    const __m256i digit = _mm256_cmpeq_epi8(_mm256_max_epu8(v, _mm256_set1_epi8(9)), _mm256_set1_epi8(9));
    const __m256i blank = _mm256_cmpeq_epi8(b, _mm256_set1_epi8(' '));
    const __m256i dash = _mm256_cmpeq_epi8(b, _mm256_set1_epi8('-'));
    const __m256i point = _mm256_cmpeq_epi8(b, _mm256_set1_epi8('.'));
    const __m256i allowed = _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(blank, all(may_blank)), _mm256_and_si256(dash, all(may_minus))),
        _mm256_or_si256(_mm256_and_si256(digit, all(may_digit)), _mm256_and_si256(point, all(may_point))));
    const __m256i bad = _mm256_and_si256(_mm256_andnot_si256(digit, _mm256_slli_epi64(dash, 8)), all(column_2));
    valid &= _mm256_movemask_epi8(_mm256_andnot_si256(bad, allowed));
    digits[half] = _mm256_and_si256(v, digit);
    minus[half] = dash;
  }
  if (valid != -1) return false;
  const __m256i zero = _mm256_setzero_si256();
  const __m256 a = partial_thousandths(digits[0]), b = partial_thousandths(digits[1]);
  const __m256i magnitude =
      in_order(_mm256_add_epi32(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                                _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)))));
  const __m256 sa = _mm256_castsi256_ps(_mm256_sad_epu8(minus[0], zero));
  const __m256 sb = _mm256_castsi256_ps(_mm256_sad_epu8(minus[1], zero));
  const __m256i sign =
      _mm256_cmpgt_epi32(in_order(_mm256_castps_si256(_mm256_shuffle_ps(sa, sb, _MM_SHUFFLE(2, 0, 2, 0)))), zero);
  const __m256i negative_zero = _mm256_and_si256(sign, _mm256_cmpeq_epi32(magnitude, zero));
  if (_mm256_movemask_epi8(negative_zero) != 0) return false;
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sink.counts + at),
                      _mm256_sub_epi32(_mm256_xor_si256(magnitude, sign), sign));
  return true;
}

#undef WIDE

// Whether the processor has AVX2, asked once; tests may turn the wide path
// off.
bool processor_has_avx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
bool wide_vectors_allowed = true;
inline bool wide_vectors() { return wide_vectors_allowed && processor_has_avx2(); }
#else
inline bool wide_vectors() { return false; }
inline bool eight_fields_avx2(const char*, const CountSink&, std::size_t) { return false; }
#endif

// Which way eight fields are read.
inline bool eight_fields(const char* f, const CountSink& sink, std::size_t at, bool wide) {
  return wide ? eight_fields_avx2(f, sink, at) : eight_fields(f, sink, at);
}
inline bool eight_fields(const char* f, const ValueSink& sink, std::size_t at, bool) {
  return eight_fields(f, sink, at);
}

// Takes runs of eight fixed fields from the entry at q, whose length (within
// the 64 bytes from q) and the ends of the entries after it are known from
// `lasts`: only when those ends fall every 8 bytes is it worth trying. Returns
// the number of values stored and sets `p` after the last entry taken.
template <class Sink>
inline std::size_t read_fixed_fields(const char* q, std::uint64_t lasts, const char* line_part, const char* end,
                                     const Sink& sink, std::size_t at, std::size_t room, const char*& p) {
  if (room < fields_at_once || lasts == 0) return 0;
  const auto first_end = static_cast<std::size_t>(__builtin_ctzll(lasts)) + 1;
  if (first_end >= field_width || lasts != std::uint64_t{0x0101010101010101u} << (first_end - 1)) return 0;
  if (static_cast<std::size_t>(q - line_part) + first_end < field_width) return 0;
  const char* f = q + first_end - field_width;  // the first entry's field
  std::size_t taken = 0;
  const std::size_t span = field_width * fields_at_once;
  const bool wide = Sink::keeps_counts && wide_vectors();
  while (room - taken >= fields_at_once && static_cast<std::size_t>(end - f) >= span &&
         (f + span == end || f[span] == ' ') && eight_fields(f, sink, at + taken, wide)) {
    taken += fields_at_once;
    f += span;
  }
  if (taken > 0) p = f;
  return taken;
}

// Entries of varying widths, blank-separated: each entry of up to 7
// characters is put right-aligned into a field of 8 behind blanks, and the
// fields are checked and converted as fixed fields are, four at a time where
// four follow, else one by one.
constexpr std::size_t entries_at_once = 4;
constexpr std::uint64_t blank_field = 0x2020202020202020u;

// The field of the entry base[s .. e) (shorter than a field). Of the bytes
// before `base`, only the last `readable_before` are ever read.
inline std::uint64_t field_of(const char* base, std::size_t s, std::size_t e, std::size_t readable_before) {
  const std::size_t length = e - s;
  std::uint64_t w = blank_field;
  if (e + readable_before >= field_width) {
    std::memcpy(&w, base + e - field_width, field_width);
  } else {
    std::memcpy(reinterpret_cast<char*>(&w) + (field_width - length), base + s, length);
  }
  const std::uint64_t entry_bytes = ~std::uint64_t{0} << (8 * (field_width - length));
  return (w & entry_bytes) | (blank_field & ~entry_bytes);
}

// Two fields in one register, put together there: stored and loaded back
// wider, they would wait for their stores to reach memory.
inline __m128i two_fields(std::uint64_t first, std::uint64_t second) {
  return _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<long long>(first)),
                            _mm_cvtsi64_si128(static_cast<long long>(second)));
}

// True when the mask has at least four bits set.
inline bool at_least_four(std::uint64_t m) {
  m &= m - 1;
  m &= m - 1;
  m &= m - 1;
  return m != 0;
}

// Takes the next four entries of the stretch at `base` off `starts` and
// `lasts` when all have the common shape: their counts of thousandths with
// the sign in bit 31 go to the 16 bytes at `out`, and the end of the last
// entry is returned. Else returns nullptr and leaves everything as it was.
inline const char* four_entries(const char* base, std::size_t readable_before, std::uint64_t& starts,
                                std::uint64_t& lasts, void* out) {
  std::uint64_t fields[entries_at_once];
  std::uint64_t next_starts = starts;
  std::uint64_t next_lasts = lasts;
  std::size_t e = 0;
  for (std::uint64_t& field : fields) {
    const auto s = static_cast<std::size_t>(__builtin_ctzll(next_starts));
    e = static_cast<std::size_t>(__builtin_ctzll(next_lasts)) + 1;
    next_starts &= next_starts - 1;
    next_lasts &= next_lasts - 1;
    if (e - s >= field_width) return nullptr;
    field = field_of(base, s, e, readable_before);
  }
  const TwoFields first = classify(two_fields(fields[0], fields[1]));
  const TwoFields second = classify(two_fields(fields[2], fields[3]));
  if (!(first.valid && second.valid)) return nullptr;
  const __m128i signed_counts = _mm_or_si128(thousandths_of_four(first, second), signs_of_four(first, second));
  // Bit patterns, not values: the sink's finish makes them final.
  _mm_storeu_si128(static_cast<__m128i*>(out), signed_counts);
  starts = next_starts;
  lasts = next_lasts;
  return base + e;
}

// One field: the count of thousandths of its entry with the sign in bit 31,
// or false when the entry has another shape.
inline bool one_entry(std::uint64_t field, std::uint32_t& signed_count) {
  const TwoFields both = classify(two_fields(field, field));
  if (!both.valid) return false;
  signed_count = static_cast<std::uint32_t>(
      _mm_cvtsi128_si32(_mm_or_si128(thousandths_of_four(both, both), signs_of_four(both, both))));
  return true;
}

// The entries of the stretch of 64 bytes at `base`, whose starts and ends
// are the bits of `starts` and `lasts`, into the sink's places taken .. room:
// four at once where four of the common shape follow, else one by one, any
// other entry on its own. Moves `taken` and `p` on; returns false when an
// entry that the run does not take ends it.
template <class Sink>
inline bool read_stretch(const char* base, std::size_t readable_before, std::uint64_t starts, std::uint64_t lasts,
                         const char* end, const Sink& sink, std::size_t room, std::size_t& taken, const char*& p) {
  // The entries of the stretch go into the sink's slots first as their
  // counts of thousandths with the sign in bit 31: integer bit patterns,
  // written with integer stores and memcpy and never read as floats until
  // the sink's finish makes them final, four at once. Every way out of the
  // stretch passes through finish, so no count is left behind unfinished.
  std::size_t counted_from = taken;  // places counted_from .. taken hold such counts
  std::size_t one_by_one = 0;        // entries to take singly before trying four again
  while (lasts != 0) {
    // Four at once while four more end in the stretch. Where they fail,
    // the next four go one by one, so that a stretch of entries of other
    // forms is not tried twice over.
    if (one_by_one == 0 && room - taken >= entries_at_once && at_least_four(lasts)) {
      if (const char* after = four_entries(base, readable_before, starts, lasts, sink.slot(taken))) {
        taken += entries_at_once;
        p = after;
        if (taken == room) break;
        continue;
      }
      one_by_one = entries_at_once;
    }
    if (one_by_one > 0) --one_by_one;
    const auto s = static_cast<std::size_t>(__builtin_ctzll(starts));
    const auto e = static_cast<std::size_t>(__builtin_ctzll(lasts)) + 1;
    starts &= starts - 1;
    lasts &= lasts - 1;
    std::uint32_t signed_count;
    if (e - s < field_width && one_entry(field_of(base, s, e, readable_before), signed_count)) {
      std::memcpy(sink.slot(taken++), &signed_count, 4);
      p = base + e;
      if (taken == room) break;
      continue;
    }
    sink.finish(counted_from, taken - counted_from);
    // Any other entry is taken on its own, or the run ends there.
    float value;
    std::int32_t count;
    const char* after = read_one(base + s, end, value, count);
    if (after == nullptr) return false;
    sink.put_entry(taken++, value, count);
    counted_from = taken;
    p = after;
    if (taken == room) break;
    // An entry that ended before its blank (at a comma or slash) leaves
    // the rest of the stretch to a new one.
    if (after != base + e) break;
  }
  sink.finish(counted_from, taken - counted_from);
  return true;
}

// The last bytes of a line, too few for a stretch, entry by entry from `q`.
template <class Sink>
inline void read_line_end(const char* q, const char* end, const Sink& sink, std::size_t room, std::size_t& taken,
                          const char*& p) {
  while (taken < room && q != end) {
    float value;
    std::int32_t count;
    const char* after = read_one(q, end, value, count);
    if (after == nullptr) break;
    sink.put_entry(taken++, value, count);
    p = q = after;
    while (q != end && *q == ' ') ++q;
  }
}

template <class Sink>
std::size_t read_run(const char*& p, const char* end, const Sink& sink, std::size_t room) {
  std::size_t taken = 0;
  const char* const line_part = p;  // bytes from here on may be read
  const char* q = p;  // the start of the next entry
  // Stretches of 64 bytes from the start of an entry: the starts and ends of
  // its entries are the edges of its non-blank bytes, so that the entries of
  // a stretch are found independently of each other. An entry that reaches
  // the stretch's last byte waits for the next stretch.
  while (taken < room && end - q >= 64) {
    const std::uint64_t mask = non_blanks(q);
    const std::uint64_t starts = mask & ~(mask << 1);
    const std::uint64_t lasts = mask & ~(mask >> 1) & ~(std::uint64_t{1} << 63);
    if (const std::size_t fixed = read_fixed_fields(q, lasts, line_part, end, sink, taken, room - taken, p)) {
      taken += fixed;
    } else {
      if (lasts == 0) break;  // an entry longer than the stretch
      if (!read_stretch(q, static_cast<std::size_t>(q - line_part), starts, lasts, end, sink, room, taken, p)) {
        return taken;
      }
      if (taken == room) return taken;
    }
    q = p;
    while (q != end && *q == ' ') ++q;
  }
  read_line_end(q, end, sink, room, taken, p);
  return taken;
}

}  // namespace

std::size_t read_decimal_run(const char*& p, const char* end, float* out, std::size_t room) {
  return read_run(p, end, ValueSink{out}, room);
}

std::size_t read_thousandths_run(const char*& p, const char* end, std::int32_t* counts, float* values,
                                 std::size_t room) {
  return read_run(p, end, CountSink{counts, values}, room);
}

bool allow_wide_vectors(bool allowed) {
#if FAUXCRN_WIDE_VECTORS
  wide_vectors_allowed = allowed;
  return processor_has_avx2();
#else
  (void)allowed;
  return false;
#endif
}

}  // namespace textio
