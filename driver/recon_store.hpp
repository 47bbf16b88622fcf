#pragma once
// RECON: the reconstruction values, one row of NGRID values per year record.
//
// Reconstructions hold values of a few units with three decimals (PDSI and
// the like). Such a value, an exact number of thousandths within +-32.766, is
// kept as a 16-bit count of thousandths: dividing the count by 1000 in 32-bit
// floating point gives back exactly the float that the reader made of the
// text, since both are the float nearest to the same decimal value. The
// missing-value marker has a count of its own; any other value (more
// decimals, larger, not a number) is kept exactly in a side list. A block of
// rows whose side list grows beyond an eighth of its values is widened to
// plain 32-bit floats, so the store never holds more than 4 bytes per value.
//
// The rows live in blocks of several megabytes that are never moved during
// the run, so the storage grows with the file without the copy (and the
// doubled memory) of a growing array.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "textio/memory_pages.hpp"
#include "textio/side_worker.hpp"

namespace driver {

// Whether a block of counts that holds `values` values, `side_values` of
// them in its side list, is to be kept as plain floats. A value in the side
// list takes 8 bytes (up to twice that while the list grows); beyond an
// eighth of the values plain floats are smaller.
constexpr bool widens_block(std::size_t side_values, std::size_t values) { return side_values > values / 8; }

class ReconStore {
 public:
  explicit ReconStore(std::size_t ngrid = 0);
  // A store that goes waits until no page of its memory is being provided.
  ReconStore(ReconStore&&) noexcept = default;
  ReconStore& operator=(ReconStore&& other) noexcept;
  ~ReconStore();

  // The row of the year record being read: NGRID zeros to read into. Rows
  // are kept in the order of the records.
  std::span<float> next_row() { return next_; }
  // Keeps the row filled since next_row() as the next row of the store.
  // Throws std::bad_alloc when memory runs out.
  void keep_row();

  // The same row read as counts of thousandths (see
  // textio::read_thousandths_run): NGRID zero counts, and beside them the
  // values of entries without a count. keep_counted_row() keeps it as the
  // next row, exactly as keep_row() keeps the same values as floats. The
  // rows of a store are all read one way or all the other.
  struct CountedRow {
    std::span<std::int32_t> counts;
    std::span<float> values;
  };
  CountedRow next_counted_row() { return {next_counts_, next_}; }
  void keep_counted_row();
  // Tells the store that no more rows come, so that it gives back the
  // memory it made ready for them.
  void end_of_rows();

  std::size_t ngrid() const { return ngrid_; }
  std::size_t rows() const { return rows_; }

  // Copies the values of grid points first .. first + width - 1 in rows
  // 0 .. nrows - 1 into `columns`, grid point by grid point: the value of
  // grid point first + j in row y goes to columns[j * nrows + y].
  // `none_dropped`, where given, receives for each grid point whether all
  // its values are valid: no marker among them, nor any value that is not a
  // finite number.
  void copy_columns(std::size_t first, std::size_t width, std::size_t nrows, float* columns,
                    bool* none_dropped = nullptr) const;

  // Copies the NGRID values of row `row` into `values`, as the row was kept.
  void copy_row(std::size_t row, float* values) const;

 private:
  struct SideValue {
    std::uint32_t at;  // place in the block: row in block * NGRID + grid point
    float value;
  };
  struct Block {
    textio::PageMemory data;  // 16-bit counts, or floats once wide
    bool wide = false;
    std::vector<SideValue> side;        // in the order of their places
  };

  std::size_t ngrid_;
  std::size_t rows_per_block_;
  std::size_t rows_ = 0;
  std::vector<float> next_;
  std::vector<std::int32_t> next_counts_;
  std::vector<Block> blocks_;
  // The pages of the last block are provided by the system on a second
  // thread, one huge page ahead of the rows kept: the main thread then finds
  // them ready rather than waiting at each first touch while the system
  // gives them zero. `provided_` is how far the last block is asked for.
  std::size_t provided_ = 0;
  // The block after the last, made once the rows reach the last's end.
  textio::PageMemory made_ahead_;
  std::unique_ptr<textio::SideWorker> provider_;

  std::size_t block_size() const { return rows_per_block_ * ngrid_ * sizeof(std::int16_t); }

  // The block that the next row goes into, made when the last is full.
  Block& block_for_next_row();
  // One value of a block of counts at place `at`: its count, or the side
  // list's count with the value in the list.
  void keep_value(Block& block, std::size_t at, float x);
  template <class CountsOfFour, class ValueOf>
  void keep_in_groups(Block& block, std::size_t base, CountsOfFour counts_of_four, ValueOf value_of);
  // Ends keeping a row, the block's `kept_in_block`-th.
  void finish_row(Block& block, std::size_t kept_in_block);
  void widen(Block& block, std::size_t rows_in_block);
  float side_value(const Block& block, std::uint32_t at) const;
  void provide_ahead(const Block& block, std::size_t kept_bytes);
  // The value at place `at` of a block, whatever its form.
  float value_at(const Block& block, std::size_t at) const;
};

}  // namespace driver
