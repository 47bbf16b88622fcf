/*
 * Builds the text of index records by copying ready-made 8-byte pair texts instead of editing each
 * number. The table of pairs is filled on first use and shared by both entry points, one for a
 * single record and one for a run of decades checked with SSE2. Each copy spills one blank past
 * its 7 columns, so pairs must be laid from left to right, where the next copy covers the spill.
 */
#include "series/index_record_text.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "series/record_layouts.hpp"
#include "textio/field_edit.hpp"
#include "textio/sse2.hpp"
#include "textio/thousandths.hpp"

namespace series {

namespace {

constexpr std::int32_t lowest_value = -999;
constexpr std::int32_t highest_value = 9999;

// The 7 characters of a pair and one blank, as one 8-byte word, edited as
// the record layout's I4 and I3 edit them.
struct PairTable {
  // The entry for value v is at v + 999: -999 is at 0, 0 at 999 and 9999 at 10998.
  std::array<std::array<char, 8>, highest_value - lowest_value + 1> pairs;
  // Kept apart because the table's own entry for 9990 carries depth 10, not 0.
  std::array<char, 8> filler;
  PairTable() {
    for (std::int32_t v = lowest_value; v <= highest_value; ++v) {
      put_pair(pairs[static_cast<std::size_t>(v - lowest_value)], v, tabled_depth);
    }
    put_pair(filler, index_end_marker, 0);
  }
  static void put_pair(std::array<char, 8>& p, std::int32_t value, std::int32_t depth) {
    textio::edit_int(std::span<char>(p.data(), 4), value);
    textio::edit_int(std::span<char>(p.data() + 4, 3), depth);
    p[7] = ' ';
  }
};

const PairTable& pair_table() {
  static const PairTable table;
  return table;
}

}  // namespace

std::string_view index_record_text(std::string_view sid, std::int32_t year,
                                   std::span<const std::int32_t, 10> values,
                                   std::span<const std::int32_t, 10> depths,
                                   std::span<char, index_record_room> out) {
  if (sid.size() < 6 || year < lowest_value || year > highest_value) return {};
  const PairTable& table = pair_table();
  char* p = out.data();
  std::memcpy(p, sid.data(), 6);
  std::memcpy(p + 6, "    ", 4);
  textio::edit_int_on_blanks(std::span<char>(p + 6, 4), year);
  p += 10;
  for (int k = 0; k < 10; ++k, p += 7) {
    const std::int32_t v = values[k];
    const char* pair;
    if (depths[k] == tabled_depth && v >= lowest_value && v <= highest_value) {
      pair = table.pairs[static_cast<std::size_t>(v - lowest_value)].data();
    } else if (depths[k] == 0 && v == index_end_marker) {
      pair = table.filler.data();
    } else {
      return {};
    }
    // The last pair starts at byte 73 and its copy ends at byte 80, one past the text returned but
    // within the room of 88.
    std::memcpy(p, pair, 8);
  }
  return {out.data(), 80};
}

std::size_t index_decade_records(std::string_view sid, std::int32_t year, std::span<const float> values,
                                 std::span<const std::int32_t> depths, std::span<char> out) {
  const std::size_t records = values.size() / 10;
  // The year test must come before the count of fitting years: 9985 gives 14 / 10 + 1 = 2 (9985
  // and 9995), but a year well above 9999 would go negative and wrap in the cast.
  if (sid.size() < 6 || year < lowest_value || year > highest_value) return 0;
  // Only the years up to 9999 fit the record's four columns.
  const auto fitting = static_cast<std::size_t>((highest_value - year) / 10 + 1);
  const std::size_t count = std::min({records, fitting, depths.size() / 10, out.size() / index_record_line});
  const PairTable& table = pair_table();
  const __m128i lowest = _mm_set1_epi32(lowest_value);
  const __m128i highest = _mm_set1_epi32(highest_value);
  const __m128i tabled = _mm_set1_epi32(tabled_depth);
  const float* x = values.data();
  const std::int32_t* d = depths.data();
  char* p = out.data();
  for (std::size_t r = 0; r < count; ++r, x += 10, d += 10, p += index_record_line) {
    // The ten values as three groups of four, the last two overlapping in
    // the middle: values 0-3, 4-7 and 6-9.
    const __m128i v0 = textio::to_thousandths(_mm_loadu_ps(x));
    const __m128i v1 = textio::to_thousandths(_mm_loadu_ps(x + 4));
    // Starting at 6 rather than 8 ends the load at the tenth value, so the last record reads
    // nothing beyond the span.
    const __m128i v2 = textio::to_thousandths(_mm_loadu_ps(x + 6));
    const auto outside = [&](__m128i v) { return _mm_or_si128(_mm_cmpgt_epi32(lowest, v), _mm_cmpgt_epi32(v, highest)); };
    // Depth 0 counts as untabled here, so a record with filler pairs ends the run.
    const auto untabled = [&](const std::int32_t* k) {
      return _mm_xor_si128(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k)), tabled),
                           _mm_set1_epi32(-1));
    };
    const __m128i bad = _mm_or_si128(_mm_or_si128(_mm_or_si128(outside(v0), outside(v1)), outside(v2)),
                                     _mm_or_si128(_mm_or_si128(untabled(d), untabled(d + 4)), untabled(d + 6)));
    // The test precedes the writes, so the refused record leaves its place in the output
    // untouched.
    if (_mm_movemask_epi8(bad) != 0) return r;
    alignas(16) std::array<std::int32_t, 12> v;
    _mm_store_si128(reinterpret_cast<__m128i*>(v.data()), v0);
    _mm_store_si128(reinterpret_cast<__m128i*>(v.data() + 4), v1);
    // This store is unaligned because element 6 lies 24 bytes in; it rewrites elements 6 and 7
    // with the same values.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v.data() + 6), v2);
    std::memcpy(p, sid.data(), 6);
    std::memcpy(p + 6, "    ", 4);
    textio::edit_int_on_blanks(std::span<char>(p + 6, 4), year + static_cast<std::int32_t>(10 * r));
    for (int k = 0; k < 10; ++k) {
      std::memcpy(p + 10 + 7 * k, table.pairs[static_cast<std::size_t>(v[k] - lowest_value)].data(), 8);
    }
    // Must follow the pairs, since the tenth copy leaves its blank in this byte.
    p[80] = '\n';
  }
  return count;
}

}  // namespace series
