#include "driver/recon_store.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "driver/missing_value.hpp"
#include "textio/decimal_run.hpp"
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

// The count of thousandths whose value is the marker: a row read as counts
// gives the marker so.
constexpr std::int32_t marker_thousandths = -99999;
static_assert(std::bit_cast<std::uint32_t>(static_cast<float>(marker_thousandths) / textio::thousandths_per_unit) ==
              std::bit_cast<std::uint32_t>(missing_value));

// Four counts of thousandths from a row read as counts: their 16-bit counts
// in 32-bit lanes, and a mask of the lanes that have one (the others are out
// of range, or no_thousandths).
inline __m128i store_counts_of_four(__m128i k, __m128i& fits) {
  const __m128i in_range = _mm_and_si128(_mm_cmpgt_epi32(k, _mm_set1_epi32(lowest_count - 1)),
                                         _mm_cmplt_epi32(k, _mm_set1_epi32(highest_count + 1)));
  const __m128i marker = _mm_cmpeq_epi32(k, _mm_set1_epi32(marker_thousandths));
  fits = _mm_or_si128(in_range, marker);
  return _mm_or_si128(_mm_andnot_si128(marker, k), _mm_and_si128(marker, _mm_set1_epi32(marker_count)));
}

}  // namespace

ReconStore::ReconStore(std::size_t ngrid)
    : ngrid_(ngrid),
      rows_per_block_(std::max<std::size_t>(
          1, block_bytes / sizeof(std::int16_t) / std::max<std::size_t>(ngrid, 1))),
      next_(ngrid, 0.0f),
      next_counts_(ngrid, 0) {}

ReconStore& ReconStore::operator=(ReconStore&& other) noexcept {
  if (this == &other) return *this;
  if (provider_) provider_->wait();
  ngrid_ = other.ngrid_;
  rows_per_block_ = other.rows_per_block_;
  rows_ = other.rows_;
  next_ = std::move(other.next_);
  next_counts_ = std::move(other.next_counts_);
  blocks_ = std::move(other.blocks_);
  provided_ = other.provided_;
  made_ahead_ = std::move(other.made_ahead_);
  provider_ = std::move(other.provider_);
  return *this;
}

ReconStore::~ReconStore() {
  if (provider_) provider_->wait();
}

ReconStore::Block& ReconStore::block_for_next_row() {
  const std::size_t in_block = rows_ % rows_per_block_;
  if (in_block == 0) {
    if (made_ahead_.get() != nullptr) {
      blocks_.push_back(Block{std::move(made_ahead_), false, {}});
      provided_ = std::min(textio::huge_page_bytes, blocks_.back().data.size());
    } else {
      blocks_.push_back(Block{textio::PageMemory(block_size()), false, {}});
      provided_ = 0;
    }
  }
  Block& block = blocks_.back();
  provide_ahead(block, (in_block + 1) * ngrid_ * sizeof(std::int16_t));
  return block;
}

void ReconStore::finish_row(Block& block, std::size_t kept_in_block) {
  if (!block.wide && widens_block(block.side.size(), kept_in_block * ngrid_)) widen(block, kept_in_block);
  ++rows_;
}

// A row into a block of counts, eight values at a time. Packing saturates a
// lane without a count to some 16-bit number; such a lane is never left so,
// since a group with any such lane is kept again one value at a time, which
// overwrites all eight.
template <class CountsOfFour, class ValueOf>
void ReconStore::keep_in_groups(Block& block, std::size_t base, CountsOfFour counts_of_four, ValueOf value_of) {
  std::int16_t* out = static_cast<std::int16_t*>(block.data.get()) + base;
  const std::size_t n = ngrid_;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128i fits_low, fits_high;
    const __m128i low = counts_of_four(i, fits_low);
    const __m128i high = counts_of_four(i + 4, fits_high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(low, high));
    if (_mm_movemask_epi8(_mm_and_si128(fits_low, fits_high)) != 0xFFFF) {
      for (std::size_t j = i; j < i + 8; ++j) keep_value(block, base + j, value_of(j));
    }
  }
  for (; i < n; ++i) keep_value(block, base + i, value_of(i));
}

void ReconStore::keep_counted_row() {
  Block& block = block_for_next_row();
  const std::size_t in_block = rows_ % rows_per_block_;
  const std::size_t base = in_block * ngrid_;
  const std::int32_t* counts = next_counts_.data();
  const float* values = next_.data();
  const auto value_of = [&](std::size_t j) {
    return counts[j] == textio::no_thousandths ? values[j] : from_count(counts[j]);
  };
  if (block.wide) {
    float* out = static_cast<float*>(block.data.get()) + base;
    for (std::size_t j = 0; j < ngrid_; ++j) out[j] = value_of(j);
  } else {
    keep_in_groups(
        block, base,
        [counts](std::size_t i, __m128i& fits) {
          return store_counts_of_four(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + i)), fits);
        },
        value_of);
  }
  std::fill(next_counts_.begin(), next_counts_.end(), 0);
  finish_row(block, in_block + 1);
}

void ReconStore::keep_value(Block& block, std::size_t at, float x) {
  std::int16_t count;
  std::int16_t* out = static_cast<std::int16_t*>(block.data.get());
  if (to_count(x, count)) {
    out[at] = count;
  } else {
    out[at] = side_count;
    block.side.push_back({static_cast<std::uint32_t>(at), x});
  }
}

void ReconStore::keep_row() {
  Block& block = block_for_next_row();
  const std::size_t in_block = rows_ % rows_per_block_;
  const float* in = next_.data();
  const std::size_t base = in_block * ngrid_;
  if (block.wide) {
    std::memcpy(static_cast<float*>(block.data.get()) + base, in, ngrid_ * sizeof(float));
  } else {
    keep_in_groups(
        block, base, [in](std::size_t i, __m128i& fits) { return store_counts_of_four(_mm_loadu_ps(in + i), fits); },
        [in](std::size_t j) { return in[j]; });
  }
  std::fill(next_.begin(), next_.end(), 0.0f);
  finish_row(block, in_block + 1);
}

void ReconStore::provide_ahead(const Block& block, std::size_t kept_bytes) {
  // A block widened to floats is written whole at its widening, and a
  // small store is not worth a thread.
  if (block.wide || block.data.size() <= textio::huge_page_bytes) return;
  if (!provider_) provider_ = std::make_unique<textio::SideWorker>();
  const std::size_t wanted = std::min(block.data.size(), kept_bytes + textio::huge_page_bytes);
  if (provided_ < wanted) {
    const std::size_t from = provided_ / textio::huge_page_bytes * textio::huge_page_bytes;
    const std::size_t to = std::min(block.data.size(), (wanted + textio::huge_page_bytes - 1) /
                                                           textio::huge_page_bytes * textio::huge_page_bytes);
    char* pages = static_cast<char*>(block.data.get()) + from;
    provider_->post([pages, bytes = to - from] { textio::provide_pages(pages, bytes); });
    provided_ = to;
  }
  // Once the rows reach the last huge page of the block, the block after it
  // is made and its first page provided too, so that the first row kept
  // there does not wait while the system gives a new page zero.
  if (kept_bytes + textio::huge_page_bytes > block.data.size() && made_ahead_.get() == nullptr) {
    made_ahead_ = textio::PageMemory(block_size());
    provider_->post([pages = made_ahead_.get()] { textio::provide_pages(pages, textio::huge_page_bytes); });
  }
}

void ReconStore::end_of_rows() {
  if (made_ahead_.get() == nullptr) return;
  // Its page is not to be given back while it is provided.
  provider_->wait();
  made_ahead_ = textio::PageMemory();
}

void ReconStore::widen(Block& block, std::size_t rows_in_block) {
  // The block's pages are not to be given back while they are provided.
  if (provider_) provider_->wait();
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

namespace {

// The 8 x 8 counts of eight rows (years) of eight grid points turned about:
// `rows[r]` holds the eight grid points' counts of year r, and `columns[l]`
// receives grid point l's counts of the eight years.
inline void transpose_eight(const __m128i rows[8], __m128i columns[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(rows[0], rows[1]), a1 = _mm_unpackhi_epi16(rows[0], rows[1]);
  const __m128i a2 = _mm_unpacklo_epi16(rows[2], rows[3]), a3 = _mm_unpackhi_epi16(rows[2], rows[3]);
  const __m128i a4 = _mm_unpacklo_epi16(rows[4], rows[5]), a5 = _mm_unpackhi_epi16(rows[4], rows[5]);
  const __m128i a6 = _mm_unpacklo_epi16(rows[6], rows[7]), a7 = _mm_unpackhi_epi16(rows[6], rows[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  columns[0] = _mm_unpacklo_epi64(b0, b4);
  columns[1] = _mm_unpackhi_epi64(b0, b4);
  columns[2] = _mm_unpacklo_epi64(b1, b5);
  columns[3] = _mm_unpackhi_epi64(b1, b5);
  columns[4] = _mm_unpacklo_epi64(b2, b6);
  columns[5] = _mm_unpackhi_epi64(b2, b6);
  columns[6] = _mm_unpacklo_epi64(b3, b7);
  columns[7] = _mm_unpackhi_epi64(b3, b7);
}

// Eight counts, none of them the marker's or the side list's, as eight
// consecutive floats.
inline void store_values_of_eight(__m128i counts, float* out) {
  const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(counts, counts), 16);
  const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(counts, counts), 16);
  _mm_storeu_ps(out, textio::values_of_thousandths(low));
  _mm_storeu_ps(out + 4, textio::values_of_thousandths(high));
}

// Eight counts, none of them the side list's, as eight consecutive floats,
// the marker's count as the marker; returns whether there was one.
inline bool store_values_or_markers_of_eight(__m128i counts, float* out) {
  const __m128i marked = _mm_cmpeq_epi16(counts, _mm_set1_epi16(marker_count));
  if (_mm_movemask_epi8(marked) == 0) {
    store_values_of_eight(counts, out);
    return false;
  }
  const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(counts, counts), 16);
  const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(counts, counts), 16);
  const __m128 marker = _mm_set1_ps(missing_value);
  const __m128 low_marked = _mm_castsi128_ps(_mm_unpacklo_epi16(marked, marked));
  const __m128 high_marked = _mm_castsi128_ps(_mm_unpackhi_epi16(marked, marked));
  _mm_storeu_ps(out, _mm_or_ps(_mm_andnot_ps(low_marked, textio::values_of_thousandths(low)),
                               _mm_and_ps(low_marked, marker)));
  _mm_storeu_ps(out + 4, _mm_or_ps(_mm_andnot_ps(high_marked, textio::values_of_thousandths(high)),
                                   _mm_and_ps(high_marked, marker)));
  return true;
}

}  // namespace

float ReconStore::value_at(const Block& block, std::size_t at) const {
  if (block.wide) return static_cast<const float*>(block.data.get())[at];
  const std::int16_t count = static_cast<const std::int16_t*>(block.data.get())[at];
  return count == marker_count ? missing_value
         : count == side_count ? side_value(block, static_cast<std::uint32_t>(at))
                               : from_count(count);
}

// How far ahead of the tiles being copied their rows are asked for, and the
// unit in which memory comes.
constexpr std::size_t prefetched_rows = 32;
constexpr std::size_t cache_line = 64;

// The columns are filled eight years by eight grid points at a time: the
// eight rows' stretches of counts are turned about in registers, so that
// each grid point's eight years are written together, where writing one
// value per column and year would touch a cache line of every column for
// every year. Tiles that hold a marker or a side value, wide blocks, and the
// rows and grid points left over are copied value by value.
void ReconStore::copy_columns(std::size_t first, std::size_t width, std::size_t nrows, float* columns,
                              bool* none_dropped) const {
  if (none_dropped != nullptr) std::fill_n(none_dropped, width, true);
  const auto one_by_one = [&](std::size_t y, std::size_t j_from, std::size_t j_to) {
    const Block& block = blocks_[y / rows_per_block_];
    const std::size_t base = (y % rows_per_block_) * ngrid_ + first;
    for (std::size_t j = j_from; j < j_to; ++j) {
      const float x = value_at(block, base + j);
      columns[j * nrows + y] = x;
      if (none_dropped != nullptr && is_dropped(x)) none_dropped[j] = false;
    }
  };
  const std::size_t tiled_width = width / 8 * 8;
  std::size_t y = 0;
  for (; y + 8 <= nrows; y += 8) {
    const std::int16_t* rows[8];
    bool all_narrow = true;
    for (std::size_t r = 0; r < 8; ++r) {
      const Block& block = blocks_[(y + r) / rows_per_block_];
      all_narrow = all_narrow && !block.wide;
      rows[r] = static_cast<const std::int16_t*>(block.data.get()) + ((y + r) % rows_per_block_) * ngrid_ + first;
    }
    if (!all_narrow) {
      for (std::size_t r = 0; r < 8; ++r) one_by_one(y + r, 0, width);
      continue;
    }
    // Each row is read for a stretch of a few cache lines only, too little
    // for the processor to see a stream in it: the stretches of the rows
    // some tiles further on are asked for ahead of their turn.
    if (y + prefetched_rows + 8 <= nrows) {
      for (std::size_t r = y + prefetched_rows; r < y + prefetched_rows + 8; ++r) {
        const Block& block = blocks_[r / rows_per_block_];
        if (block.wide) continue;
        const char* row = reinterpret_cast<const char*>(static_cast<const std::int16_t*>(block.data.get()) +
                                                        (r % rows_per_block_) * ngrid_ + first);
        for (std::size_t b = 0; b < width * sizeof(std::int16_t); b += cache_line) _mm_prefetch(row + b, _MM_HINT_T0);
      }
    }
    for (std::size_t j = 0; j < tiled_width; j += 8) {
      __m128i tile[8];
      __m128i lowest = _mm_set1_epi16(INT16_MAX);
      for (std::size_t r = 0; r < 8; ++r) {
        tile[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + j));
        lowest = _mm_min_epi16(lowest, tile[r]);
      }
      // Only the marker's and the side list's counts lie below lowest_count.
      if (_mm_movemask_epi8(_mm_cmplt_epi16(lowest, _mm_set1_epi16(lowest_count))) == 0) {
        __m128i turned[8];
        transpose_eight(tile, turned);
        for (std::size_t l = 0; l < 8; ++l) store_values_of_eight(turned[l], columns + (j + l) * nrows + y);
        continue;
      }
      // Markers (the ocean, years before a series starts) are common; a
      // value of the side list is rare and sends its tile the long way.
      __m128i side = _mm_setzero_si128();
      for (std::size_t r = 0; r < 8; ++r) side = _mm_or_si128(side, _mm_cmpeq_epi16(tile[r], _mm_set1_epi16(side_count)));
      if (_mm_movemask_epi8(side) != 0) {
        for (std::size_t r = 0; r < 8; ++r) one_by_one(y + r, j, j + 8);
        continue;
      }
      __m128i turned[8];
      transpose_eight(tile, turned);
      for (std::size_t l = 0; l < 8; ++l) {
        const bool marked = store_values_or_markers_of_eight(turned[l], columns + (j + l) * nrows + y);
        if (marked && none_dropped != nullptr) none_dropped[j + l] = false;
      }
    }
    for (std::size_t r = 0; r < 8; ++r) one_by_one(y + r, tiled_width, width);
  }
  for (; y < nrows; ++y) one_by_one(y, 0, width);
}

void ReconStore::copy_row(std::size_t row, float* values) const {
  if (ngrid_ == 0) return;
  const Block& block = blocks_[row / rows_per_block_];
  const std::size_t base = (row % rows_per_block_) * ngrid_;
  for (std::size_t j = 0; j < ngrid_; ++j) values[j] = value_at(block, base + j);
}

}  // namespace driver
