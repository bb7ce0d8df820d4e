// The 10 MB HTML text that the markup benchmarks read: the Python documentation
// pages when installed (in path order, cut at 10 MB), else a generated page
// repeated.
#pragma once

#include <malloc.h>

#include <cstddef>
#include <string>

const std::string& BenchHtml();

// Heap in use, counting blocks past malloc's mmap threshold (hblkhd) too.
inline size_t HeapInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }
