#include "driver/recon_store.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace driver {

namespace {

// Blocks are mapped from the system directly, aligned to 2 MiB and marked
// for huge pages where the system offers them: a reconstruction of hundreds of
// megabytes then costs a few hundred page faults rather than tens of
// thousands. New mappings read as zeros.
constexpr std::size_t huge_page = std::size_t{2} << 20;
constexpr std::size_t block_bytes = 4 * huge_page;

float* map_block(std::size_t bytes) {
  const std::size_t span = bytes + huge_page;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + huge_page - 1) & ~(huge_page - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t tail = aligned + bytes;
  const std::uintptr_t end = start + span;
  if (end > tail) ::munmap(reinterpret_cast<void*>(tail), end - tail);
  (void)::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
  return reinterpret_cast<float*>(aligned);
}

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

void ReconStore::Unmap::operator()(float* p) const { ::munmap(p, bytes); }

ReconStore::ReconStore(std::size_t ngrid)
    : ngrid_(ngrid),
      rows_per_block_(std::max<std::size_t>(
          1, block_bytes / sizeof(float) / std::max<std::size_t>(ngrid, 1))) {}

std::span<float> ReconStore::row(std::size_t y) {
  const std::size_t block = y / rows_per_block_;
  while (blocks_.size() <= block) {
    const std::size_t bytes =
        round_up(std::max<std::size_t>(rows_per_block_ * ngrid_ * sizeof(float), 1), huge_page);
    blocks_.emplace_back(map_block(bytes), Unmap{bytes});
  }
  return {blocks_[block].get() + (y % rows_per_block_) * ngrid_, ngrid_};
}

}  // namespace driver
