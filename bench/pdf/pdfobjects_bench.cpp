// Reading every object of a flat 1,000-page PDF from start to end and writing
// them all back to memory. tools/check/pdfbench.sh makes the file (GPL text set
// by groff, flattened by qpdf) and times the reference tool on it in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfwriter.h"

namespace {

const char* FilePath() {
  const char* p = std::getenv("VM_PDF_BENCH_FILE");
  return p ? p : "/tmp/vellumary-bench/gpl1000-flat.pdf";
}

void BM_ReadAndWriteAllObjects(benchmark::State& state) {
  InitializeCore();
  InitPDFCharClasses();
  std::ifstream f(FilePath(), std::ios::binary);
  // A file that can't be opened gives an empty buffer, the same as an empty file, so one test
  // below covers both.
  TBytes data{std::istreambuf_iterator<char>(f), {}};
  if (data.empty()) {
    state.SkipWithError("no bench file: run tools/check/pdfbench.sh");
    return;
  }
  size_t objects = 0;
  for (auto _ : state) {
    // Built and destroyed within the round, so freeing the objects is timed too.
    TPDFDocument doc;
    TPDFTokenizer L(data);
    L.NextToken();
    while (!L.Eof) {
      L.SetCount(0);
      // Remembered so the end of the round can tell whether the read moved the tokenizer.
      NativeInt pos = L.Cur;
      TPDFObject* o = TPDFObject::ReadObject(L, &doc);
      if (o && o->IsExactly<TPDFIndirectObject>())
        doc.RegisterObject(o);
      else if (o)
        doc.Objects.Add(o);
      // A read that consumed nothing would repeat at the same place forever; stepping one token
      // guarantees progress towards Eof.
      if (L.Cur == pos) L.NextToken();
    }
    TBytesStream out;
    THtPDFWriter w(&out);
    w.WriteHeader();
    for (Pointer p : doc.Objects) {
      auto* o = static_cast<TPDFObject*>(p);
      // Direct objects stay in the list, and in the objects counter, but have no number to be
      // written under.
      if (!o->IsExactly<TPDFIndirectObject>()) continue;
      // The position is taken before the object's header goes out, since a cross-reference entry
      // must point at its object number.
      w.AddXRef(o->ObjNum, o->GenNum, out.Position());
      w.Int(o->ObjNum).Int(o->GenNum).Raw("obj\r");
      o->WriteTo(w);
      w.Raw("\rendobj\r");
    }
    w.WriteTrailer(1);
    objects = size_t(doc.Objects.Count());
    benchmark::DoNotOptimize(out.Size());
  }
  state.counters["objects"] = double(objects);
  // The rate counts input bytes only, not what was written.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_ReadAndWriteAllObjects)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Opening the file (and its object-stream variant) and decoding every stream.
void BM_OpenAndDecodeAll(benchmark::State& state, const char* name) {
  InitializeCore();
  InitPDFCharClasses();
  std::string path = std::string(FilePath());
  // Only the directory of FilePath() is kept: "/tmp/vellumary-bench/gpl1000-flat.pdf" with
  // "gpl1000-objstm.pdf" gives "/tmp/vellumary-bench/gpl1000-objstm.pdf". Without a slash, rfind
  // gives npos, which plus 1 wraps to 0, leaving the bare name.
  path = path.substr(0, path.rfind('/') + 1) + name;
  std::ifstream f(path, std::ios::binary);
  TBytes data{std::istreambuf_iterator<char>(f), {}};
  if (data.empty()) {
    state.SkipWithError("no bench file: run tools/check/pdfbench.sh");
    return;
  }
  size_t pages = 0;
  for (auto _ : state) {
    TPDFDocument doc;
    doc.LoadFromBytes(data);
    for (Pointer p : doc.Objects) {
      auto* o = static_cast<TPDFObject*>(p);
      TPDFObject* v = o->IsExactly<TPDFIndirectObject>() ? static_cast<TPDFIndirectObject*>(o)->Value : nullptr;
      // Using the size keeps the compiler from dropping the decoding as unused work.
      if (v && v->IsExactly<TPDFStreamObject>()) benchmark::DoNotOptimize(static_cast<TPDFStreamObject*>(v)->GetData().size());
    }
    pages = size_t(doc.GetPartCount());
  }
  state.counters["pages"] = double(pages);
}
BENCHMARK_CAPTURE(BM_OpenAndDecodeAll, flat, "gpl1000-flat.pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenAndDecodeAll, objstm, "gpl1000-objstm.pdf")->Unit(benchmark::kMillisecond);

}  // namespace
