#pragma once
// Memory in whole pages straight from the system, for stores of hundreds of
// megabytes: aligned to 2 MiB and offered huge pages where the system has
// them, so that such a store costs a few hundred page faults rather than
// tens of thousands. Pages are given zero and touched only as they are used.

#include <cstddef>

namespace textio {

inline constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;

class PageMemory {
 public:
  PageMemory() = default;
  // At least `bytes`, rounded up to whole pages of the system (whole huge
  // pages on Windows); throws std::bad_alloc when the system has no memory
  // to give.
  explicit PageMemory(std::size_t bytes);
  PageMemory(PageMemory&& other) noexcept;
  PageMemory& operator=(PageMemory&& other) noexcept;
  PageMemory(const PageMemory&) = delete;
  PageMemory& operator=(const PageMemory&) = delete;
  ~PageMemory();

  void* get() const { return data_; }
  std::size_t size() const { return bytes_; }

 private:
  void* base_ = nullptr;  // what the system gave, of which data_ is the aligned part
  void* data_ = nullptr;
  std::size_t bytes_ = 0;
};

// Has the system provide the pages of `bytes` from `begin` (within a
// PageMemory) now, given zero and ready to be written, rather than at their
// first touch; does nothing where the system cannot. The memory may be in
// use meanwhile: this is the system's work alone, done on a second thread so
// that the one that fills the memory does not wait for it.
void provide_pages(void* begin, std::size_t bytes);

}  // namespace textio
