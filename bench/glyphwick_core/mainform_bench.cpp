// The window's work on a large font: opening DroidSansFallbackFull (about 49,000
// glyphs) through the open dialog up to its glyph table's laid-out document, the
// table's first paint in the panel's 919 x 362 view and frames scrolled by a
// screen each, and saving the font after a point move
// (tools/check/glyphwick_speed.sh times fontTools' save of the same font beside it).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "app/glyphpages.h"
#include "app/mainform.h"
#include "app/startup.h"
#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "render/flow.h"
#include "rtl/streams.h"
#include "vcl/graphics.h"

// Reaches the glyph table panel's first-picture seam: the picture is handed to a
// probe instead of a window (the benchmark has none).
struct THtPanelTestAccess {
  static void Preview(THtPanel* P, std::function<void(THtDocument*)> Probe) { P->FPreviewProbe = std::move(Probe); }
  // Busy runs where the main loop's events would between the slices of a sliced
  // build; Build runs the build the main loop would run.
  static void Busy(THtPanel* P, std::function<void()> Busy) { P->FBusyProbe = std::move(Busy); }
  static void Build(THtPanel* P) { P->RunSlicedBuild(); }
  static bool Wheel(THtPanel* P, Integer Delta) { return P->DoMouseWheel({}, Delta, {10, 10}); }
};

namespace {

const char16_t* const kDroid = u"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
const char16_t* const kDejaVu = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char16_t* const kUnifontOTF = u"/usr/share/fonts/opentype/unifont/unifont.otf";

struct TWindow {
  explicit TWindow(const char16_t* Path = kDroid) {
    InitializeGlyphwick();
    SetDialogHook([Path](TDialogRequest& R) {
      R.FileName = Path;
      return R.Kind == dkOpen ? mrOk : mrCancel;
    });
    Form = std::make_unique<TMainForm>();
    Form->InitInheritedComponent();
  }
  ~TWindow() { SetDialogHook(nullptr); }
  std::unique_ptr<TMainForm> Form;
};

void BM_OpenLargeFontToItsGlyphTable(benchmark::State& state) {
  TWindow W;
  for (auto _ : state) {
    W.Form->OpenFontFile(u"");
    benchmark::DoNotOptimize(W.Form->GlyphTable->Document());
  }
  if (!W.Form->Font || !W.Form->Font->Glyf) state.SkipWithError("font not installed");
  else state.counters["glyphs"] = W.Form->Font->Glyf->GlyphCount();
}
BENCHMARK(BM_OpenLargeFontToItsGlyphTable)->Unit(benchmark::kMillisecond);

// The glyph table's view as the panel paints it, DocOffsetY pixels down.
void PaintTable(THtDocument* D, TBitmap& B, Integer DocOffsetY) {
  const TRect r{0, 0, B.Width(), B.Height()};
  D->Draw(&B.Canvas(), r, r, 0, Single(-DocOffsetY), 0);
}

// Opening the font up to the end of the table's first paint (the open repeated
// for each measurement).
void BM_LargeFontToTheTablesFirstPaint(benchmark::State& state) {
  TWindow W;
  TBitmap B;
  B.SetSize(919, 362);
  for (auto _ : state) {
    W.Form->OpenFontFile(u"");
    THtDocument* d = W.Form->GlyphTable->Document();
    if (!d) break;
    PaintTable(d, B, 0);
  }
  if (!W.Form->Font || !W.Form->Font->Glyf) state.SkipWithError("font not installed");
}
BENCHMARK(BM_LargeFontToTheTablesFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(2);

// Reads the large font; false, with the benchmark skipped, when it is not installed.
bool LoadLargeFont(TOTFFont& Font, benchmark::State& state, const char16_t* Path = kDroid) {
  // As the window reads it: a CFF font's outlines converted when first drawn.
  Font.DeferOutlines = true;
  try {
    Font.LoadFromFile(Path);
    return true;
  } catch (const Exception&) {
    state.SkipWithError("font not installed");
    return false;
  }
}

// The large font's table text alone, the font read once: without the first
// picture's hand-over, what the whole table's text costs.
void BM_LargeFontTableText(benchmark::State& state) {
  TOTFFont font;
  if (!LoadLargeFont(font, state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(GlyphTableHTML(&font));
}
BENCHMARK(BM_LargeFontTableText)->Unit(benchmark::kMillisecond)->Iterations(5);

// Where the open's time goes, step by step, each as a counter of CPU ms per
// open: the font read, the table's text built, the list's split into lines and
// the join back, parse, style pass, layout, the first paint and freeing the
// document. The text is the one the window builds, the document made as the
// panel makes it.
double ClockMs(clockid_t Clock) {
  timespec t{};
  clock_gettime(Clock, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double ThreadCpuMs() { return ClockMs(CLOCK_THREAD_CPUTIME_ID); }

void BM_LargeFontTableOpenSteps(benchmark::State& state) {
  TWindow W;
  THtPanel* table = W.Form->GlyphTable;
  const TRect view{0, 0, table->ClientWidth(), table->GetInnerHeight()};
  const char* const names[] = {"font", "text", "split", "join", "parse", "style", "layout", "paint", "free"};
  double ms[std::size(names)] = {};
  TBitmap B;
  B.SetSize(919, 362);
  for (auto _ : state) {
    size_t k = 0;
    double t = ThreadCpuMs();
    auto lap = [&] {
      const double n = ThreadCpuMs();
      ms[k++] += n - t;
      t = n;
    };
    TOTFFont font;
    if (!LoadLargeFont(font, state)) return;
    lap();
    String text = GlyphTableHTML(&font);
    lap();
    TStringList list;
    list.SetText(text);
    lap();
    text = list.Text();
    lap();
    auto doc = std::make_unique<THtDocument>();
    doc->ParseStyles(table->Styles()->Text());
    doc->Parse(text);
    lap();
    doc->RecalcStyles();
    lap();
    doc->CalcSize(view);
    lap();
    PaintTable(doc.get(), B, 0);
    lap();
    doc.reset();
    lap();
  }
  for (size_t i = 0; i < std::size(names); ++i) state.counters[names[i]] = ms[i] / double(state.iterations());
}
BENCHMARK(BM_LargeFontTableOpenSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

// Memory of the large font's open (argument 0: DroidSansFallbackFull; 1:
// unifont.otf, 57,000 CFF glyphs), each run alone (--benchmark_filter=Memory/0):
// the process's peak resident MB over the window's own open and first paint
// ("peak_mb", the kernel's high-water mark reset just before), what stays
// resident after it ("resident_mb"), and the heap MB that each step of the open
// holds when it ends (the steps of BM_LargeFontTableOpenSteps, the previous
// step's objects kept as the window keeps them; the text is freed after the
// parse's figure is taken).
double ProcStatusMB(const char* Key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(Key, 0) == 0) return std::stod(line.substr(std::string(Key).size())) / 1024;
  return 0;
}

double HeapMB() {
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd) / (1 << 20);
}

void BM_LargeFontTableMemory(benchmark::State& state) {
  const char16_t* const path = state.range(0) ? kUnifontOTF : kDroid;
  for (auto _ : state) {
    double before = HeapMB();
    auto step = [&](const char* name) {
      const double now = HeapMB();
      state.counters[name] = now - before;
      before = now;
    };
    {
      TWindow W(path);
      THtPanel* table = W.Form->GlyphTable;
      const TRect view{0, 0, table->ClientWidth(), table->GetInnerHeight()};
      TBitmap B;
      B.SetSize(919, 362);
      before = HeapMB();
      auto font = std::make_unique<TOTFFont>();
      if (!LoadLargeFont(*font, state, path)) return;
      step("font_mb");
      String text = GlyphTableHTML(font.get());
      step("text_mb");
      auto doc = std::make_unique<THtDocument>();
      doc->ParseStyles(table->Styles()->Text());
      doc->Parse(text);
      step("parse_mb");
      String().swap(text);
      before = HeapMB();
      doc->RecalcStyles();
      step("style_mb");
      doc->CalcSize(view);
      step("layout_mb");
      PaintTable(doc.get(), B, 0);
      step("paint_mb");
    }
    malloc_trim(0);
    {
      TWindow W(path);
      TBitmap B;
      B.SetSize(919, 362);
      std::ofstream("/proc/self/clear_refs") << "5";
      W.Form->OpenFontFile(u"");
      if (THtDocument* d = W.Form->GlyphTable->Document()) PaintTable(d, B, 0);
      state.counters["peak_mb"] = ProcStatusMB("VmHWM:");
      state.counters["resident_mb"] = ProcStatusMB("VmRSS:");
    }
  }
}
BENCHMARK(BM_LargeFontTableMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);

// The same open as the window makes it, with the table's first picture: the
// page's first cells parsed, laid out and painted into the 919 x 362 view as soon
// as they are written, before the rest of the page is made and parsed. The previous table is freed before the timing (the first
// open of a program has none). Counters, medians from the open: wall-clock ms to
// the end of that picture and to the end of the whole table's first paint (to set
// beside a browser's first paint, a wall-clock time), and the process's CPU ms for
// both.
double ProcessCpuMs() { return ClockMs(CLOCK_PROCESS_CPUTIME_ID); }
double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}
double WallMs() { return ClockMs(CLOCK_MONOTONIC); }

void BM_LargeFontToTheTablesFirstPicture(benchmark::State& state) {
  TWindow W;
  // The table built in one piece (BM_LargeFontTableInSlices: in slices).
  W.Form->GlyphTable->BuildInSlices = false;
  TBitmap B;
  B.SetSize(919, 362);
  std::vector<double> first, whole, firstCpu, wholeCpu;
  double start = 0, startCpu = 0;
  THtPanelTestAccess::Preview(W.Form->GlyphTable, [&](THtDocument* D) {
    PaintTable(D, B, 0);
    first.push_back(WallMs() - start);
    firstCpu.push_back(ProcessCpuMs() - startCpu);
  });
  for (auto _ : state) {
    state.PauseTiming();
    W.Form->GlyphTable->HTML()->SetText(String());
    state.ResumeTiming();
    start = WallMs();
    startCpu = ProcessCpuMs();
    W.Form->OpenFontFile(u"");
    THtDocument* d = W.Form->GlyphTable->Document();
    if (!d || !d->GetCount()) break;
    PaintTable(d, B, 0);
    whole.push_back(WallMs() - start);
    wholeCpu.push_back(ProcessCpuMs() - startCpu);
  }
  THtPanelTestAccess::Preview(W.Form->GlyphTable, nullptr);
  if (whole.empty() || first.size() != whole.size()) {
    state.SkipWithError("font not installed or no first picture");
    return;
  }
  state.counters["first_picture_ms"] = Median(first);
  state.counters["whole_ms"] = Median(whole);
  state.counters["first_picture_cpu_ms"] = Median(firstCpu);
  state.counters["whole_cpu_ms"] = Median(wholeCpu);
}
BENCHMARK(BM_LargeFontToTheTablesFirstPicture)->Unit(benchmark::kMillisecond)->Iterations(3);

// A drag of the editor's first point of a glyph: Begin shows the glyph in the
// editor as a click on its cell does, finds the point's marker (painted red) in
// the 919 x 478 view and presses on it (false when there is none); Step moves the
// pointer a little and paints the view; End lets go.
struct TPointDrag {
  THtPanel* View = nullptr;
  std::unique_ptr<TCanvas> C;
  Integer X0 = 0, Y0 = 0, Steps = 0;
  bool Begin(TMainForm& Form, Integer G) {
    View = Form.GlyphView;
    View->Styles()->Add(u".point[index=\"0\"] {fill: red!important}");
    Form.SelectedGlyph = G;
    View->HTML()->SetText(GlyphEditorHTML(Form.Font, G, G) + KerningHTML(Form.Font, G));
    C = std::make_unique<TCanvas>(View->Width(), View->Height());
    View->PaintTo(*C);
    Integer sx = 0, sy = 0, n = 0;
    for (Integer y = 0; y < View->Height(); ++y)
      for (Integer x = 0; x < View->Width(); ++x)
        if (const TColor p = C->Pixels(x, y); (p & 0xFF) > 200 && ((p >> 8) & 0xFF) < 100 && ((p >> 16) & 0xFF) < 100)
          sx += x, sy += y, ++n;
    if (!n) return false;
    X0 = sx / n, Y0 = sy / n;
    View->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(X0, Y0));
    return true;
  }
  void Step() {
    ++Steps;
    View->Perform(WM_MOUSEMOVE, MK_LBUTTON, PointToLParam(X0 + Steps % 40, Y0 - Steps % 30));
    View->PaintTo(*C);
  }
  void End() { View->Perform(WM_LBUTTONUP, 0, PointToLParam(X0, Y0)); }
};

// The open as the window makes it, the table built in slices: wall-clock ms
// from the open to the table's first picture, to its live start (the window
// answers input from then on: a wheel notch is answered by the start) and to the
// whole table in place; and the ms the window's events wait between two slices
// of the rest, median and largest; the frames the window makes between two
// slices (a wheel notch on the table, a step of a point drag in the editor),
// median; the process's peak resident MB over the open (medians of the opens).
// The pictures go where a window would paint them.
void BM_LargeFontTableInSlices(benchmark::State& state) {
  TWindow W;
  THtPanel* table = W.Form->GlyphTable;
  TBitmap B;
  B.SetSize(919, 362);
  std::vector<double> first, live, whole, gapMedian, gapMax, peak;
  std::vector<double> shown, gaps;
  double start = 0, last = 0;
  THtPanelTestAccess::Preview(table, [&](THtDocument* D) {
    PaintTable(D, B, 0);
    shown.push_back(WallMs() - start);
  });
  // Between two slices, the window's events: a wheel notch on the table and
  // its paint, or a step of a point drag in the editor (a CJK glyph) and its
  // paint, in turn; each timed.
  TCanvas tableCanvas(table->Width(), table->Height());
  TPointDrag drag;
  std::vector<double> wheelFrames, dragFrames;
  bool down = true;
  THtPanelTestAccess::Busy(table, [&] {
    const double now = WallMs();
    gaps.push_back(now - last);
    if (gaps.size() % 2) {
      THtPanelTestAccess::Wheel(table, (down = !down) ? -120 : 120);
      table->PaintTo(tableCanvas);
      wheelFrames.push_back(WallMs() - now);
    } else if (drag.View) {
      drag.Step();
      dragFrames.push_back(WallMs() - now);
    }
    last = WallMs();
  });
  for (auto _ : state) {
    state.PauseTiming();
    table->HTML()->SetText(String());
    shown.clear();
    gaps.clear();
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    state.ResumeTiming();
    start = WallMs();
    W.Form->OpenFontFile(u"");
    if (!table->Building() || shown.empty()) break;
    // The open emptied the editor: a glyph of the new font in it, pressed on.
    state.PauseTiming();
    drag = TPointDrag();
    if (!drag.Begin(*W.Form, W.Form->Font->Cmap->CharToGlyph(0x9F8D))) break;
    state.ResumeTiming();
    last = WallMs();
    THtPanelTestAccess::Build(table);
    // The last slice ends the build.
    gaps.push_back(WallMs() - last);
    PaintTable(table->Document(), B, 0);
    whole.push_back(WallMs() - start);
    first.push_back(shown.front());
    live.push_back(shown.back());
    std::sort(gaps.begin(), gaps.end());
    gapMedian.push_back(gaps[gaps.size() / 2]);
    gapMax.push_back(gaps.back());
    peak.push_back(ProcStatusMB("VmHWM:"));
    drag.End();
  }
  THtPanelTestAccess::Preview(table, nullptr);
  THtPanelTestAccess::Busy(table, nullptr);
  if (whole.empty()) {
    state.SkipWithError("font not installed or no sliced build");
    return;
  }
  state.counters["first_picture_ms"] = Median(first);
  state.counters["answers_from_ms"] = Median(live);
  state.counters["whole_ms"] = Median(whole);
  state.counters["slice_gap_median_ms"] = Median(gapMedian);
  state.counters["slice_gap_max_ms"] = Median(gapMax);
  state.counters["slices"] = double(gaps.size());
  state.counters["peak_mb"] = Median(peak);
  if (!wheelFrames.empty()) state.counters["wheel_frame_median_ms"] = Median(wheelFrames);
  if (!dragFrames.empty()) state.counters["drag_step_median_ms"] = Median(dragFrames);
}
BENCHMARK(BM_LargeFontTableInSlices)->Unit(benchmark::kMillisecond)->Iterations(3);

// The large font opened and its table painted once at the top (nil, with the
// benchmark skipped, when the font is not installed).
THtDocument* OpenAndPaintLargeTable(TWindow& W, TBitmap& B, benchmark::State& state) {
  W.Form->OpenFontFile(u"");
  THtDocument* d = W.Form->GlyphTable->Document();
  if (!d) {
    state.SkipWithError("font not installed");
    return nullptr;
  }
  B.SetSize(919, 362);
  PaintTable(d, B, 0);
  return d;
}

// One frame per screen scrolled through the table, each at a new place (cells
// painted for the first time).
void BM_LargeFontTableScrollFrame(benchmark::State& state) {
  TWindow W;
  TBitmap B;
  THtDocument* d = OpenAndPaintLargeTable(W, B, state);
  if (!d) return;
  Integer y = 0;
  for (auto _ : state) {
    y += 362;
    if (y > Integer(d->DocumentHeight) - 362) y = 0;
    PaintTable(d, B, y);
  }
  state.counters["height"] = d->DocumentHeight;
}
BENCHMARK(BM_LargeFontTableScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(100);

// A frame after a restyle (a cell entered by the pointer restyles it): the paint
// rebuilds the culling index of the table's flow.
void BM_LargeFontTableFrameAfterRestyle(benchmark::State& state) {
  TWindow W;
  TBitmap B;
  THtDocument* d = OpenAndPaintLargeTable(W, B, state);
  if (!d) return;
  for (auto _ : state) {
    InvalidatePaintBounds();
    PaintTable(d, B, 3620);
  }
}
BENCHMARK(BM_LargeFontTableFrameAfterRestyle)->Unit(benchmark::kMillisecond)->Iterations(20);

// A frame after the pointer entered or left a cell in view: the restyle of its
// hover colours and the paint.
void BM_LargeFontTableHoverFrame(benchmark::State& state) {
  TWindow W;
  TBitmap B;
  THtDocument* d = OpenAndPaintLargeTable(W, B, state);
  if (!d) return;
  PaintTable(d, B, 3620);
  TElement* cell = nullptr;
  for (THtNode* n = d; n && !cell; n = n->NextNode())
    if (auto* e = dynamic_cast<TElement*>(n); e && e->HasClass(u"glyph") && e->GetRealTop() + e->BorderRect().Top > 3700)
      cell = e;
  if (!cell) {
    state.SkipWithError("no cell in view");
    return;
  }
  bool in = false;
  for (auto _ : state) {
    in = !in;
    if (in) cell->MouseEnter(0, 0, {});
    else cell->MouseLeave(0, 0, {});
    PaintTable(d, B, 3620);
  }
}
BENCHMARK(BM_LargeFontTableHoverFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// Two glyph cells whose boxes start more than 40 px below the top of a view
// scrolled Scroll px down, and a point 5 px inside each (view coordinates).
bool FindTwoCells(THtDocument* D, Integer Scroll, TElement* (&Cells)[2], TPoint (&At)[2]) {
  for (THtNode* n = D; n && !Cells[1]; n = n->NextNode())
    if (auto* e = dynamic_cast<TElement*>(n);
        e && e->HasClass(u"glyph") && e->GetRealTop() + e->BorderRect().Top > Scroll + 40)
      Cells[Cells[0] ? 1 : 0] = e;
  if (!Cells[1]) return false;
  for (int i = 0; i < 2; ++i) {
    const TRectF r = Cells[i]->BorderRect();
    At[i] = {Integer(Cells[i]->GetRealLeft() + r.Left + 5), Integer(Cells[i]->GetRealTop() + r.Top + 5) - Scroll};
  }
  return true;
}

// The large table opened in a window and painted 3620 px down, two cells in
// view and a point inside each.
struct TTableAtTwoCells {
  static constexpr Integer Scroll = 3620;
  TWindow W;
  TBitmap B;
  THtDocument* D = nullptr;
  TElement* Cells[2] = {};
  TPoint At[2];
  // False (the benchmark skipped) when the font or the cells are missing.
  bool Open(benchmark::State& state) {
    D = OpenAndPaintLargeTable(W, B, state);
    if (!D) return false;
    PaintTable(D, B, Scroll);
    if (FindTwoCells(D, Scroll, Cells, At)) return true;
    state.SkipWithError("no cell in view");
    return false;
  }
  // The pointer moved onto cell I (-1: out of the window), and the paint.
  void Frame(int I) {
    if (I < 0)
      D->OnMouseMove(-1000, -1000, {});
    else
      D->OnMouseMove(At[I].X, At[I].Y, {});
    PaintTable(D, B, Scroll);
  }
};

// The same frame as the pointer makes it: the document's OnMouseMove onto one
// cell in view, then onto the next (leaving the first), each followed by the
// paint. The move restyles the cells it enters and leaves itself; a hover set
// by hand as above leaves the restyle to the document's pass. The pointer is
// in the page before the frames are timed (its entry is the next benchmark).
void BM_LargeFontTablePointerHoverFrame(benchmark::State& state) {
  TTableAtTwoCells t;
  if (!t.Open(state)) return;
  t.Frame(0);
  Integer onCell = 0, k = 0;
  for (auto _ : state) {
    k ^= 1;
    t.Frame(k);
    for (TElement* e = t.D->FHoverElement; e; e = e->GetParent()) onCell += e == t.Cells[k];
  }
  state.counters["on_cell"] = double(onCell) / double(state.iterations());
}
BENCHMARK(BM_LargeFontTablePointerHoverFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// The pointer coming into the table from outside the window (it hovers the
// document, html and body as well as a cell) and the paint after it; the
// pointer leaves the window between the frames, untimed. The first entry after
// a layout also builds the hover walk's index: done before the timing.
void BM_LargeFontTablePointerEntryFrame(benchmark::State& state) {
  TTableAtTwoCells t;
  if (!t.Open(state)) return;
  t.Frame(1);
  t.Frame(-1);
  Integer k = 0;
  for (auto _ : state) {
    k ^= 1;
    t.Frame(k);
    state.PauseTiming();
    t.Frame(-1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LargeFontTablePointerEntryFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// The hover frame as the window makes it: the glyph table panel's own pointer
// message onto a cell in view, then onto the next, each followed by the panel's
// paint of its 919 x 362 view.
void BM_LargeFontTablePanelHoverFrame(benchmark::State& state) {
  TWindow W;
  W.Form->OpenFontFile(u"");
  THtPanel* table = W.Form->GlyphTable;
  TCanvas c(table->Width(), table->Height());
  table->PaintTo(c);
  TElement* cells[2] = {};
  TPoint at[2];
  if (!table->Document() || !FindTwoCells(table->Document(), 0, cells, at)) {
    state.SkipWithError("font not installed or no cell in view");
    return;
  }
  table->Perform(WM_MOUSEMOVE, 0, PointToLParam(at[0].X, at[0].Y));
  table->PaintTo(c);
  Integer k = 0;
  for (auto _ : state) {
    k ^= 1;
    table->Perform(WM_MOUSEMOVE, 0, PointToLParam(at[k].X, at[k].Y));
    table->PaintTo(c);
  }
  state.counters["hovered"] = cells[k]->GetStyle()->CurrentPC.Contains(pcHover);
  state.counters["width"] = table->Width();
  state.counters["height"] = table->Height();
}
BENCHMARK(BM_LargeFontTablePanelHoverFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// A frame of a point drag in the editor: the pointer moved through the panel's
// own message, then the panel painted (919 x 478). The glyph is DejaVu Sans "g"
// or, with the argument 1, a CJK glyph of DroidSansFallbackFull with many points.
void BM_EditorPointDragFrame(benchmark::State& state) {
  InitializeGlyphwick();
  const bool cjk = state.range(0) == 1;
  TMainForm form;
  form.InitInheritedComponent();
  form.Font = new TOTFFont();
  form.FreeFont = true;
  try {
    form.Font->LoadFromFile(cjk ? kDroid : kDejaVu);
  } catch (const Exception&) {
    state.SkipWithError("font not installed");
    return;
  }
  const Integer g = form.Font->Cmap->CharToGlyph(cjk ? 0x9F8D : 'g');  // a dragon; g
  TPointDrag drag;
  if (!drag.Begin(form, g)) {
    state.SkipWithError("no marker");
    return;
  }
  for (auto _ : state) drag.Step();
  THtDocument* d = drag.View->Document();
  state.counters["dragging"] = d && d->DragElement != nullptr;
  state.counters["points"] = Integer(form.Font->Glyf->Glyphs[size_t(g)].Points.size());
  drag.End();
}
BENCHMARK(BM_EditorPointDragFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SaveEditedFont(benchmark::State& state) {
  InitializeGlyphwick();
  TOTFFont F;
  F.LoadFromFile(kDejaVu);
  F.Glyf->Glyphs[68].MovePoint(3, 37, -23);
  for (auto _ : state) {
    TBytesStream S;
    F.SaveToStream(S);
    benchmark::DoNotOptimize(S.Size());
  }
}
BENCHMARK(BM_SaveEditedFont)->Unit(benchmark::kMillisecond);

}  // namespace
