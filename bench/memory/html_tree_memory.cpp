// Memory of the HTML node tree: parses the 10 MB text of the markup benchmarks
// (or the file named on the command line) and reports the heap that the finished
// tree holds and the heap peak while building it (the parser's copy of the text
// included), both per byte of input. Parse times are BM_ParseHtml's.
//
// The peak comes from counting every block of the C allocator: this program
// replaces malloc and friends with thin wrappers over glibc's own entry points.
// The held figure is the mallinfo2 difference around the parse.
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "bench_html.h"
#include "core/htmlnode.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<size_t> gInUse{0};
std::atomic<size_t> gPeak{0};

// A block's share of the heap: its usable size and the allocator's size word,
// as mallinfo2 counts it.
size_t BlockSize(void* p) { return malloc_usable_size(p) + sizeof(size_t); }

void Added(void* p) {
  if (!p) return;
  const size_t n = BlockSize(p);
  const size_t now = gInUse.fetch_add(n, std::memory_order_relaxed) + n;
  size_t peak = gPeak.load(std::memory_order_relaxed);
  while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void Removed(void* p) {
  if (p) gInUse.fetch_sub(BlockSize(p), std::memory_order_relaxed);
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  Added(p);
  return p;
}
void* calloc(size_t n, size_t s) {
  void* p = __libc_calloc(n, s);
  Added(p);
  return p;
}
void* realloc(void* old, size_t n) {
  Removed(old);
  void* p = __libc_realloc(old, n);
  // A failed realloc leaves the old block in place.
  Added(p ? p : (n ? old : nullptr));
  return p;
}
void free(void* p) {
  Removed(p);
  __libc_free(p);
}
void* memalign(size_t a, size_t n) {
  void* p = __libc_memalign(a, n);
  Added(p);
  return p;
}
void* aligned_alloc(size_t a, size_t n) { return memalign(a, n); }
int posix_memalign(void** out, size_t a, size_t n) {
  void* p = memalign(a, n);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}

namespace {

double MB(size_t n) { return double(n) / (1 << 20); }

}  // namespace

int main(int argc, char** argv) {
  std::string bytes;
  if (argc > 1) {
    std::ifstream f(argv[1], std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 1;
    }
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  } else {
    bytes = BenchHtml();
  }
  const String text = UTF8ToString(bytes);
  const double input = double(bytes.size());

  // The second run is reported: the first also makes the process-wide tables.
  size_t held = 0, peak = 0, nodes = 0;
  for (int run = 0; run < 2; ++run) {
    const size_t before = HeapInUse();
    const size_t counted = gInUse.load();
    gPeak.store(counted);
    auto* root = new THtmlNode();
    root->Parse(text);
    held = HeapInUse() - before;
    peak = gPeak.load() - counted;
    nodes = 0;
    for (THtNode* n = root; n; n = n->NextNode()) ++nodes;
    delete root;
  }
  std::printf("input            %10.2f MB (%zu nodes)\n", MB(bytes.size()), nodes);
  std::printf("tree held        %10.2f MB  %5.2f x input\n", MB(held), double(held) / input);
  std::printf("peak while built %10.2f MB  %5.2f x input\n", MB(peak), double(peak) / input);
  return 0;
}
