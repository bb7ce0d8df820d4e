// Binary drawing shapes: 10,000 shape containers made by the tests' record
// writer (anchors, fills, lines, text with runs, a preset every tenth shape) are
// read, then written as HTML.
#include <benchmark/benchmark.h>

#include "core/core_init.h"
#include "pdf/readers_init.h"
#include "shapes/officeartshape.h"
#include "tests/shapes/officearttest.h"

namespace {

// Writes ACount shape containers one after another with no record around them, so that a reader
// can take header after header until the bytes end. Records nest from the inside out: the bytes of
// an inner writer (B) become the payload of the record around them, so a child is finished before
// its parent is written.
TBytes OArtBenchShapes(int ACount) {
  TOArtWriter all;
  for (int i = 0; i < ACount; ++i) {
    TOArtWriter body;
    body.Rec(2, Word(i % 10 == 0 ? 5 : 1), 0xF00A, TOArtWriter().U32(Cardinal(1025 + i)).U32(0xA00).B);
    body.Raw(OArtPropertyTable(0xF00B, {{0x0181, Cardinal(0x00102030 + i), {}},
                                        {0x01C0, 0x000000FF, {}},
                                        {0x01CB, 12700, {}},
                                        {0x01BF, 0x00100010, {}},
                                        {0x01FF, 0x00080008, {}}}));
    // The second pair is the first plus 300 and 200. Shape 63 gets 130 and 230, then 530 and 330.
    body.Rec(0, 0, 0xF010, TOArtWriter().U16(Word(i % 50 * 10)).U16(Word(i % 40 * 10)).U16(Word(i % 40 * 10 + 300))
                               .U16(Word(i % 50 * 10 + 200)).B);
    TOArtWriter text;
    text.Rec(0, 0, 3999, TOArtWriter().U32(1).B);
    TOArtWriter chars;
    for (char c : std::string("Shape text\rsecond line")) chars.U16(Word(c));
    text.Rec(0, 0, 4000, chars.B);
    // The text has 22 characters and both run lists cover 23: one run of 23, then 11 (the first
    // line with its \r) and 12 (the second line and one more).
    text.Rec(0, 0, 4001, TOArtWriter().U32(23).U16(0).U32(0x800).U16(1).U32(11).U32(0x20001).U16(1).U16(20)
                             .U32(12).U32(0).B);
    body.Rec(0xF, 0, 0xF00D, text.B);
    all.Rec(0xF, 0, 0xF004, body.B);
  }
  return all.B;
}

void BM_OfficeArtShapes(benchmark::State& state) {
  // The library enters this function several times, for each size and while it settles the number
  // of rounds; the static makes the set-up run once.
  static const bool started = [] {
    InitializeCore();
    InitializeDocumentReaders();
    return true;
  }();
  (void)started;
  const TBytes bytes = OArtBenchShapes(int(state.range(0)));
  TOfficeObject owner;
  for (auto _ : state) {
    TBytesStream s(bytes);
    TOfficeArtShapes shapes;
    TOfficeArtRecordHeader h;
    while (ReadOfficeArtHeader(&s, h)) {
      // Taken before the shape is read, while the position is still just behind the header, which
      // is where RecLen counts from.
      const Int64 end = s.Position() + Int64(h.RecLen);
      auto* shape = new TOfficeArtShape(&owner, false);
      shapes.Add(shape);
      shape->LoadFromStream(&s, Integer(end));
      // Goes to the end of the container however much the shape consumed, so the next header read
      // starts on a record boundary.
      s.SetPosition(end);
    }
    size_t written = 0;
    for (Integer i = 0; i < shapes.Count(); ++i) written += shapes.Shapes(i)->AsHTML(&owner, u"position:absolute;").size();
    benchmark::DoNotOptimize(written);
  }
  state.SetItemsProcessed(Int64(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OfficeArtShapes)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
