#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "textio/memory_pages.hpp"

namespace textio {

namespace {

void release(void* base) {
  if (base != nullptr) ::VirtualFree(base, 0, MEM_RELEASE);
}

}  // namespace

PageMemory::PageMemory(std::size_t bytes) {
  bytes = (std::max<std::size_t>(bytes, 1) + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes;
  // Address space one huge page larger is reserved, and the aligned part of
  // it committed: the system gives its pages zero as they are first touched.
  void* raw = ::VirtualAlloc(nullptr, bytes + huge_page_bytes, MEM_RESERVE, PAGE_NOACCESS);
  if (raw == nullptr) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  void* aligned = reinterpret_cast<void*>((start + huge_page_bytes - 1) & ~(huge_page_bytes - 1));
  if (::VirtualAlloc(aligned, bytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    release(raw);
    throw std::bad_alloc();
  }
  base_ = raw;
  data_ = aligned;
  bytes_ = bytes;
}

// Committed pages are given zero at their first touch, which only the
// thread that fills them may make.
void provide_pages(void*, std::size_t) {}

PageMemory::PageMemory(PageMemory&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      data_(std::exchange(other.data_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)) {}

PageMemory& PageMemory::operator=(PageMemory&& other) noexcept {
  if (this != &other) {
    release(base_);
    base_ = std::exchange(other.base_, nullptr);
    data_ = std::exchange(other.data_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

PageMemory::~PageMemory() { release(base_); }

}  // namespace textio
