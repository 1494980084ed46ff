// Counts the heap blocks and bytes a piece of code allocates and frees. The benchmark binary that
// links HeapCounter.cpp replaces the global operator new and delete to do the counting; outside a
// THeapCount they only pass the calls on, at the price of one test of a flag.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Lumarobench {

// Counts from its construction to its destruction. One at a time, on one thread.
class THeapCount {
 public:
  THeapCount() noexcept;
  ~THeapCount();
  THeapCount(const THeapCount&) = delete;
  THeapCount& operator=(const THeapCount&) = delete;

  // Bytes allocated less bytes freed since construction, as the allocator hands them out
  // (malloc_usable_size, so the allocator's rounding is included and its headers are not).
  std::int64_t LiveBytes() const noexcept;
  // Blocks allocated less blocks freed.
  std::int64_t LiveBlocks() const noexcept;
  // Blocks allocated.
  std::int64_t Allocations() const noexcept;
};

}  // namespace Lumarobench
