#pragma once
// RECON: the reconstruction values, one row of NGRID values per year record.
//
// The rows live in blocks of several megabytes that are never moved or given
// back during the run, so the storage grows with the file without the copy
// (and the doubled memory) of a growing array. A new block is all zeros.

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace driver {

class ReconStore {
 public:
  explicit ReconStore(std::size_t ngrid = 0);

  // The row of year record y (counted from 0), made when first asked for.
  // Throws std::bad_alloc when memory runs out.
  std::span<float> row(std::size_t y);
  // A row already made.
  const float* row_data(std::size_t y) const {
    return blocks_[y / rows_per_block_].get() + (y % rows_per_block_) * ngrid_;
  }
  std::size_t ngrid() const { return ngrid_; }

 private:
  struct Unmap {
    std::size_t bytes;
    void operator()(float* p) const;
  };
  std::size_t ngrid_;
  std::size_t rows_per_block_;
  std::vector<std::unique_ptr<float[], Unmap>> blocks_;
};

}  // namespace driver
