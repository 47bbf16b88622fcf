#include "driver/recon_store.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "driver/missing_value.hpp"
#include "textio/sse2.hpp"
#include "textio/thousandths.hpp"

namespace driver {

namespace {

// Blocks of 8 MiB of 16-bit counts, each in pages of its own (huge pages
// where the system offers them): pages are touched only as rows are kept.
constexpr std::size_t block_bytes = 4 * textio::huge_page_bytes;

// Counts of thousandths run from -32766 to 32767; the two counts below them
// stand for the marker and for a value in the side list.
constexpr std::int16_t marker_count = -32768;
constexpr std::int16_t side_count = -32767;
constexpr std::int32_t lowest_count = -32766;
constexpr std::int32_t highest_count = 32767;

const std::uint32_t marker_bits = std::bit_cast<std::uint32_t>(missing_value);

inline float from_count(std::int32_t count) { return textio::value_of_thousandths(count); }

// The 16-bit count of `x`: its count of thousandths when it has one in range,
// the marker's own count, or false.
inline bool to_count(float x, std::int16_t& count) {
  if (std::bit_cast<std::uint32_t>(x) == marker_bits) {
    count = marker_count;
    return true;
  }
  std::int32_t k;
  if (!textio::exact_thousandths(x, lowest_count, highest_count, k)) return false;
  count = static_cast<std::int16_t>(k);
  return true;
}

// Four values at once: their 16-bit counts in 32-bit lanes, and a mask of
// the lanes that have one. A lane with no count of thousandths (not a
// number, too large) holds 0x80000000 (see textio::exact_thousandths), which
// the range test turns away.
inline __m128i store_counts_of_four(__m128 x, __m128i& fits) {
  const __m128i bits = _mm_castps_si128(x);
  __m128i exact;
  const __m128i k = textio::exact_thousandths(x, exact);
  const __m128i in_range = _mm_and_si128(_mm_cmpgt_epi32(k, _mm_set1_epi32(lowest_count - 1)),
                                         _mm_cmplt_epi32(k, _mm_set1_epi32(highest_count + 1)));
  const __m128i marker = _mm_cmpeq_epi32(bits, _mm_set1_epi32(static_cast<int>(marker_bits)));
  fits = _mm_or_si128(_mm_and_si128(exact, in_range), marker);
  return _mm_or_si128(_mm_andnot_si128(marker, k), _mm_and_si128(marker, _mm_set1_epi32(marker_count)));
}

}  // namespace

ReconStore::ReconStore(std::size_t ngrid)
    : ngrid_(ngrid),
      rows_per_block_(std::max<std::size_t>(
          1, block_bytes / sizeof(std::int16_t) / std::max<std::size_t>(ngrid, 1))),
      next_(ngrid, 0.0f) {}

void ReconStore::keep_row() {
  const std::size_t in_block = rows_ % rows_per_block_;
  if (in_block == 0) {
    blocks_.push_back(Block{textio::PageMemory(rows_per_block_ * ngrid_ * sizeof(std::int16_t)), false, {}});
  }
  Block& block = blocks_.back();
  const float* in = next_.data();
  const std::size_t n = ngrid_;
  const std::size_t base = in_block * n;
  if (block.wide) {
    std::memcpy(static_cast<float*>(block.data.get()) + base, in, n * sizeof(float));
  } else {
    std::int16_t* out = static_cast<std::int16_t*>(block.data.get()) + base;
    // One value as its count of thousandths, or in the side list.
    const auto keep_one = [&](std::size_t j) {
      std::int16_t count;
      if (to_count(in[j], count)) {
        out[j] = count;
      } else {
        out[j] = side_count;
        block.side.push_back({static_cast<std::uint32_t>(base + j), in[j]});
      }
    };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      __m128i fits_low, fits_high;
      const __m128i low = store_counts_of_four(_mm_loadu_ps(in + i), fits_low);
      const __m128i high = store_counts_of_four(_mm_loadu_ps(in + i + 4), fits_high);
      // Packing saturates a lane without a count to some 16-bit number; such
      // a lane is never left so, since a group with any such lane is kept
      // again one value at a time, which overwrites all eight.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(low, high));
      if (_mm_movemask_epi8(_mm_and_si128(fits_low, fits_high)) != 0xFFFF) {
        for (std::size_t j = i; j < i + 8; ++j) keep_one(j);
      }
    }
    for (; i < n; ++i) keep_one(i);
    if (widens_block(block.side.size(), (in_block + 1) * n)) widen(block, in_block + 1);
  }
  std::fill(next_.begin(), next_.end(), 0.0f);
  ++rows_;
}

void ReconStore::widen(Block& block, std::size_t rows_in_block) {
  textio::PageMemory wide(rows_per_block_ * ngrid_ * sizeof(float));
  float* out = static_cast<float*>(wide.get());
  const auto* counts = static_cast<const std::int16_t*>(block.data.get());
  const std::size_t n = rows_in_block * ngrid_;
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = counts[i] == marker_count ? missing_value : from_count(counts[i]);
  }
  for (const SideValue& s : block.side) out[s.at] = s.value;
  block.data = std::move(wide);
  block.wide = true;
  block.side = {};
}

float ReconStore::side_value(const Block& block, std::uint32_t at) const {
  const auto it = std::lower_bound(block.side.begin(), block.side.end(), at,
                                   [](const SideValue& s, std::uint32_t a) { return s.at < a; });
  return it->value;
}

void ReconStore::copy_columns(std::size_t first, std::size_t width, std::size_t nrows,
                              float* columns) const {
  alignas(16) float row_values[8];
  for (std::size_t y = 0; y < nrows; ++y) {
    const Block& block = blocks_[y / rows_per_block_];
    const std::size_t base = (y % rows_per_block_) * ngrid_ + first;
    if (block.wide) {
      const float* row = static_cast<const float*>(block.data.get()) + base;
      for (std::size_t j = 0; j < width; ++j) columns[j * nrows + y] = row[j];
      continue;
    }
    const std::int16_t* row = static_cast<const std::int16_t*>(block.data.get()) + base;
    std::size_t j = 0;
    for (; j + 8 <= width; j += 8) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
      // Only the marker's and the side list's counts lie below lowest_count:
      // eight counts without them are eight values, converted together.
      if (_mm_movemask_epi8(_mm_cmplt_epi16(c, _mm_set1_epi16(lowest_count))) == 0) {
        const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(c, c), 16);
        const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(c, c), 16);
        _mm_store_ps(row_values, textio::values_of_thousandths(low));
        _mm_store_ps(row_values + 4, textio::values_of_thousandths(high));
        for (std::size_t l = 0; l < 8; ++l) columns[(j + l) * nrows + y] = row_values[l];
        continue;
      }
      for (std::size_t l = j; l < j + 8; ++l) {
        const std::int16_t count = row[l];
        columns[l * nrows + y] = count == marker_count ? missing_value
                                 : count == side_count ? side_value(block, static_cast<std::uint32_t>(base + l))
                                                       : from_count(count);
      }
    }
    for (; j < width; ++j) {
      const std::int16_t count = row[j];
      columns[j * nrows + y] = count == marker_count ? missing_value
                               : count == side_count ? side_value(block, static_cast<std::uint32_t>(base + j))
                                                     : from_count(count);
    }
  }
}

}  // namespace driver
