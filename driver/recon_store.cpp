#include "driver/recon_store.hpp"

#include <algorithm>
#include <new>

namespace driver {

namespace {
constexpr std::size_t block_bytes = std::size_t{4} << 20;
}

ReconStore::ReconStore(std::size_t ngrid)
    : ngrid_(ngrid), rows_per_block_(std::max<std::size_t>(1, block_bytes / sizeof(float) / std::max<std::size_t>(ngrid, 1))) {}

std::span<float> ReconStore::row(std::size_t y) {
  const std::size_t block = y / rows_per_block_;
  while (blocks_.size() <= block) {
    // calloc hands out fresh zero pages for large blocks without writing them.
    auto* p = static_cast<float*>(std::calloc(std::max<std::size_t>(rows_per_block_ * ngrid_, 1), sizeof(float)));
    if (p == nullptr) throw std::bad_alloc();
    blocks_.emplace_back(p);
  }
  return {blocks_[block].get() + (y % rows_per_block_) * ngrid_, ngrid_};
}

}  // namespace driver
