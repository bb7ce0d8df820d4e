// Once the token history has grown, lexing allocates nothing per token.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "pdf/pdftokenizer.h"

namespace {
std::atomic<bool> Counting{false};
std::atomic<long> Allocations{0};
}  // namespace

void* operator new(size_t n) {
  if (Counting) ++Allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
// Every other form too: the sanitizer's own would otherwise pair with the free above
// (stable_sort's buffer comes from the nothrow form).
void* operator new[](size_t n) { return ::operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

TEST(PDFTokenizerAllocations, NoneOnceTheHistoryHasGrown) {
  InitPDFCharClasses();
  std::string page;
  for (int i = 0; i < 200; ++i)
    page += "BT /F1 12 Tf 72.5 700 Td (Some text \\(escaped\\)) Tj <48656C6C6F> Tj [1 -2.5 (x)] TJ ET q 1 0 0 1 0 0 cm Q\n";
  TBytes data(page.begin(), page.end());
  auto lex = [&](TPDFTokenizer& L) {
    L.Cur = 0;
    L.Eof = false;
    long tokens = 0;
    while (L.NextToken()) {
      ++tokens;
      if (L.Current().Kind == ptKeyword) L.SetCount(0);  // an operator ends its operands
    }
    return tokens;
  };
  TPDFTokenizer L(data);
  long warm = lex(L);
  Allocations = 0;
  Counting = true;
  long again = lex(L);
  Counting = false;
  EXPECT_EQ(warm, again);
  EXPECT_EQ(Allocations.load(), 0);
}

}  // namespace
