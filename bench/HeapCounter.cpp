/*
 * Sends the replaced operator new and delete forms through Allocate and Release, which update
 * global totals while THeapCount holds a flag up.
 */
#include "HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace {
std::atomic<bool> GCounting{false};
// Goes below zero when blocks made before counting began are freed during it.
std::int64_t GBytes = 0;
std::int64_t GBlocks = 0;
std::int64_t GAllocations = 0;

void* Allocate(std::size_t size) {
  // malloc(0) may return null, which would look like a failure, while operator new must return a
  // pointer.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (GCounting.load(std::memory_order_relaxed)) {
    GBytes += static_cast<std::int64_t>(::malloc_usable_size(p));
    ++GBlocks;
    ++GAllocations;
  }
  return p;
}

void Release(void* p) noexcept {
  if (!p) return;
  if (GCounting.load(std::memory_order_relaxed)) {
    // The size has to be read before free, and by the same measure as in Allocate, so that a
    // block's two entries cancel.
    GBytes -= static_cast<std::int64_t>(::malloc_usable_size(p));
    --GBlocks;
  }
  std::free(p);
}
}  // namespace

// Over-aligned forms are left to the library: nothing here allocates with them.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The nothrow form must report failure as null, so the bad_alloc from Allocate stops here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace Lumarobench {

THeapCount::THeapCount() noexcept {
  // Cleared before the flag goes up, so totals of an earlier count do not carry over.
  GBytes = GBlocks = GAllocations = 0;
  GCounting.store(true, std::memory_order_relaxed);
}
THeapCount::~THeapCount() { GCounting.store(false, std::memory_order_relaxed); }
std::int64_t THeapCount::LiveBytes() const noexcept { return GBytes; }
std::int64_t THeapCount::LiveBlocks() const noexcept { return GBlocks; }
std::int64_t THeapCount::Allocations() const noexcept { return GAllocations; }

}  // namespace Lumarobench
