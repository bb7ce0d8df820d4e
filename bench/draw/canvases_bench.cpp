// The SVG canvas beside Cairo's own SVG surface, both given the same drawing (the
// glyph pages of DejaVu Sans recorded once: paths, clips, transforms, texts), and
// the recorded drawing stream's size and speed on 100,000 records.
#include <benchmark/benchmark.h>
#include <cairo-svg.h>
#include <malloc.h>

#include <memory>

#include "../../tests/draw/painter.h"
#include "draw/metacanvas.h"
#include "draw/svgcanvas.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace {

constexpr Integer kPages = 4;

// The glyph pages, recorded once.
THtMetaCanvas& Recorded() {
  static THtMetaCanvas* rec = [] {
    static TGlyphPainter painter("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    static std::unique_ptr<THtFontCollection> fonts(THtCanvas::ClassInfo().CreateFontCollection());
    auto* c = new THtMetaCanvas();
    painter.PaintDocument(c, fonts.get(), nullptr, kPages);
    return c;
  }();
  return *rec;
}

void BM_SVGCanvas(benchmark::State& state) {
  THtMetaCanvas& rec = Recorded();
  size_t chars = 0;
  for (auto _ : state) {
    THtSVGCanvas svg;
    svg.BeginPaging(210, 297, 96);
    for (Integer p = 0; p < rec.PageCount(); ++p) {
      if (p) svg.NewPage(coDefault);
      THtCanvasScene s;
      s.Init(nullptr, TRect{0, 0, 794, 1123});
      svg.BeginScene(s);
      static_cast<THtPageMeta*>(rec.GetPage(p))->Meta->Play(&svg, 1);
      svg.EndScene();
      chars += static_cast<THtPageSVG*>(svg.GetPage(p))->SVG.size();
    }
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations() * kPages), benchmark::Counter::kIsRate);
  state.counters["chars/page"] = double(chars) / double(state.iterations() * kPages);
}
BENCHMARK(BM_SVGCanvas)->Unit(benchmark::kMillisecond);

// The same records on a Cairo SVG surface: paths, clips, matrices, state and text.
void ReplayOnCairo(cairo_t* cr, THtMetaList* L) {
  for (Integer i = 0; i < L->Count(); ++i) {
    THtMetaCanvasRec* r = L->GetRec(i);
    auto path = [&](THtPath* p) {
      cairo_new_path(cr);
      auto* cp = dynamic_cast<THtCustomPath*>(p);
      if (!cp) return;
      for (const THtPathRec& e : cp->Recs) {
        const auto& q = e.Points;
        if (e.Kind == prMoveTo) cairo_move_to(cr, q[0].X, q[0].Y);
        else if (e.Kind == prLineTo) cairo_line_to(cr, q[0].X, q[0].Y);
        else if (e.Kind == prCurveTo) {
          cairo_line_to(cr, q[0].X, q[0].Y);
          for (size_t k = 1; k + 2 < q.size(); k += 3)
            cairo_curve_to(cr, q[k].X, q[k].Y, q[k + 1].X, q[k + 1].Y, q[k + 2].X, q[k + 2].Y);
        } else if (e.Kind == prCloseFigure) cairo_close_path(cr);
      }
    };
    auto colour = [&](Cardinal c) {
      cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0,
                            (c >> 24) / 255.0);
    };
    if (auto* s = dynamic_cast<THtMetaStateRec*>(r)) {
      s->Save ? cairo_save(cr) : cairo_restore(cr);
    } else if (auto* m = dynamic_cast<THtMetaMatrixRec*>(r)) {
      const THtMatrixData& d = m->M->Matrix;
      cairo_matrix_t cm;
      cairo_matrix_init(&cm, d.m11, d.m12, d.m21, d.m22, d.dx, d.dy);
      cairo_transform(cr, &cm);
    } else if (auto* c = dynamic_cast<THtMetaClipRec*>(r)) {
      cairo_rectangle(cr, c->Clip.Left, c->Clip.Top, c->Clip.Right - c->Clip.Left, c->Clip.Bottom - c->Clip.Top);
      cairo_clip(cr);
    } else if (auto* p = dynamic_cast<THtMetaPathRec*>(r)) {
      path(p->Path.get());
      if (p->Fill) {
        colour(p->Brush->Color());
        cairo_fill(cr);
      } else {
        colour(p->Pen->Color());
        cairo_set_line_width(cr, p->Pen->Width());
        cairo_stroke(cr);
      }
    } else if (auto* rr = dynamic_cast<THtMetaRectRec*>(r)) {
      cairo_rectangle(cr, rr->X, rr->Y, rr->w, rr->h);
      if (rr->Brush) {
        colour(rr->Brush->Color());
        cairo_fill(cr);
      } else {
        colour(rr->Pen->Color());
        cairo_set_line_width(cr, rr->Pen->Width());
        cairo_stroke(cr);
      }
    } else if (auto* t = dynamic_cast<THtMetaTextRec*>(r)) {
      if (!t->Font) continue;
      cairo_select_font_face(cr, ToUTF8(t->Font->RealName).c_str(), CAIRO_FONT_SLANT_NORMAL,
                             t->FontStyle.Contains(hfsBold) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, t->Font->Height());
      colour(t->TextStyle.Color);
      cairo_move_to(cr, t->R.Left, t->R.Top + t->Font->Height());
      cairo_show_text(cr, ToUTF8(t->Text).c_str());
    }
  }
}

void BM_CairoSVGSurface(benchmark::State& state) {
  THtMetaCanvas& rec = Recorded();
  size_t bytes = 0;
  for (auto _ : state) {
    cairo_surface_t* s = cairo_svg_surface_create_for_stream(
        [](void* c, const unsigned char*, unsigned int n) {
          *static_cast<size_t*>(c) += n;
          return CAIRO_STATUS_SUCCESS;
        },
        &bytes, 794, 1123);
    cairo_t* cr = cairo_create(s);
    for (Integer p = 0; p < rec.PageCount(); ++p) {
      ReplayOnCairo(cr, static_cast<THtPageMeta*>(rec.GetPage(p))->Meta);
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations() * kPages), benchmark::Counter::kIsRate);
  state.counters["bytes/page"] = double(bytes) / double(state.iterations() * kPages);
}
BENCHMARK(BM_CairoSVGSurface)->Unit(benchmark::kMillisecond);

// 100,000 records of the glyph pages' mix: paths, texts, clips, states, matrices.
THtMetaList& Large() {
  static THtMetaList* big = [] {
    auto* l = new THtMetaList(false);
    THtMetaCanvas& rec = Recorded();
    while (l->Count() < 100000)
      for (Integer p = 0; p < rec.PageCount() && l->Count() < 100000; ++p) {
        THtMetaList* m = static_cast<THtPageMeta*>(rec.GetPage(p))->Meta;
        for (Integer i = 0; i < m->Count() && l->Count() < 100000; ++i) l->Add(m->GetRec(i));
      }
    return l;
  }();
  return *big;
}

void BM_MetaSave(benchmark::State& state) {
  THtMetaList& l = Large();
  Int64 size = 0;
  for (auto _ : state) {
    TMemoryStream st;
    l.SavetoStream(&st);
    size = st.Size();
  }
  state.counters["bytes/record"] = double(size) / l.Count();
  state.counters["records/s"] = benchmark::Counter(double(state.iterations()) * l.Count(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MetaSave)->Unit(benchmark::kMillisecond);

void BM_MetaLoad(benchmark::State& state) {
  THtMetaList& l = Large();
  TMemoryStream st;
  l.SavetoStream(&st);
  std::unique_ptr<THtFontCollection> fonts(THtCanvas::ClassInfo().CreateFontCollection());
  double held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    st.SetPosition(0);
    const size_t before = mallinfo2().uordblks;
    state.ResumeTiming();
    THtMetaList loaded;
    loaded.LoadfromStream(&st, &THtCanvas::ClassInfo(), fonts.get());
    state.PauseTiming();
    held = double(mallinfo2().uordblks - before) / loaded.Count();
    state.ResumeTiming();
  }
  state.counters["heap bytes/record"] = held;
  state.counters["records/s"] = benchmark::Counter(double(state.iterations()) * l.Count(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MetaLoad)->Unit(benchmark::kMillisecond);

}  // namespace
