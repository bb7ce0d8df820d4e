// Free lists for objects that are made and freed by the hundred thousand (text
// runs, line blocks, the elements of a document): through malloc their making
// costs several times the work done with them. Sizes are rounded up to 8 bytes
// (objects are 8-byte aligned: no pooled class needs more, and a 16-byte grain
// cost a big page's text nodes and line blocks megabytes of padding); each size
// up to 1024 bytes has a free list per thread, filled a block at a
// time. Blocks are never given back: they stay listed process-wide (leak checkers
// see them), and a finished thread hands its free objects to shared lists that
// the next refill takes. The largest blocks (2 MB) are mapped apart from the C
// heap, so that room the heap freed (a parser's copies of a page) serves the
// heap's own later blocks instead of staying resident unused. Larger objects,
// and every object in sanitizer builds (so that freed ones stay poisoned), go to
// the global operator new.
//
// A class uses them through its own operators:
//   static void* operator new(size_t Size) { return PoolAllocate(Size); }
//   static void operator delete(void* P, size_t Size) noexcept { PoolFree(P, Size); }
// (with a virtual destructor the size deleted is the object's own).
#pragma once

#include <cstddef>

void* PoolAllocate(size_t Size);
void PoolFree(void* P, size_t Size) noexcept;
