// A counting operator new for the benchmarks that report allocations: include it
// in exactly one file of a benchmark program, before the other headers. It hands
// out malloc memory and its delete frees it; only C++ allocations are counted
// (what the C libraries allocate with malloc is not seen).
#pragma once

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> gAllocs{0};

void* operator new(size_t n) {
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
