/*
 * Exercises the canvas that records drawing into pages instead of painting. A test records between
 * BeginPaging and EndPaging, may then choose a grid of pages per sheet, and hands the canvas to an
 * exporter that notes the calls and sheets it receives. Other tests read the recorded lists
 * directly or replay them on a test canvas. The fixture starts the drawing layer and names the
 * test canvas as the reference class, which the recording canvas asks for its image class; both
 * are global state and are undone after each test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "draw/draw_init.h"
#include "draw/metacanvas.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "testcanvas.h"

namespace {

// An exporter that notes what it is given.
class TNoteExporter : public THtPagedExporter {
  VM_CLASS(TNoteExporter, THtPagedExporter)
 public:
  void BeginDocument() override { Notes.push_back("begin"); }
  void EndDocument() override { Notes.push_back("end"); }
  bool RenderPage(THtMetaList* AMeta, Integer W, Integer H) override {
    // The base class runs before Page() is read. Pages count from 0 here.
    THtPagedExporter::RenderPage(AMeta, W, H);
    // Raised before anything is noted, so a failed sheet appears neither in Notes nor in Sheets.
    if (RaiseAt == Page()) throw Exception(u"render failed");
    Notes.push_back("page " + std::to_string(W) + "x" + std::to_string(H));
    // Keeps the bare pointer, not a copy; it can be used only while the exported list exists, so
    // tests read it with canvas and exporter still in scope.
    Sheets.push_back(AMeta);
    // False ends the export after this sheet, which has already been noted: StopAfter = 1 still
    // yields pages 0 and 1.
    return Page() != StopAfter;
  }
  // Four bytes, the stream size that the registry test expects.
  void SavetoStream(TStream* S) override { S->WriteBuffer("%PDF", 4); }

  std::vector<std::string> Notes;
  std::vector<THtMetaList*> Sheets;
  // No page has the number -2, so by default nothing stops or raises.
  Integer StopAfter = -2, RaiseAt = -2;
};
struct TNoteExporterMeta : THtPagedExporterMeta::Impl<TNoteExporter> {
  using Impl::Impl;
  // Differs from the key \"PDF\" it is registered under, which shows that the lookup goes by the
  // key and not by this name.
  String FileFormat() const override { return u"NOTE"; }
};
VM_IMPLEMENT_CLASS_WITH(TNoteExporter, TNoteExporterMeta)

class MetaCanvas : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeDraw();
    ReferenceCanvasClass = &TTestCanvas::ClassInfo();
  }
  void TearDown() override {
    // Cleared because the variable is global and would otherwise carry over into later tests.
    ReferenceCanvasClass = nullptr;
    FinalizeDraw();
  }
};

// Pages of the size, each with one rectangle so its records can be found.
void Paginate(THtMetaCanvas& c, Single WMM, Single HMM, Integer Pages) {
  c.BeginPaging(WMM, HMM, 96);
  for (Integer i = 0; i < Pages; ++i) {
    // BeginPaging has already opened the first page, so NewPage is called from the second one on;
    // calling it for i = 0 as well would give one page too many.
    if (i) c.NewPage(coDefault);
    c.FillRectangle(c.GetBrush(0xFF000000), 0, 0, Single(i + 1), 1);
  }
  c.EndPaging();
}

TEST_F(MetaCanvas, ClassOperationsComeFromTheReference) {
  THtCanvasClass cc = &THtMetaCanvas::ClassInfo();
  // The image class is the reference canvas's, while the page class is the recording canvas's own.
  EXPECT_EQ(cc->ImageClass(), &TTestImage::ClassInfo());
  EXPECT_EQ(cc->PageClass(), &THtPageMeta::ClassInfo());
  EXPECT_FALSE(cc->GetFlags().Contains(hcfSupportsTextLayouts));
  std::unique_ptr<THtCanvas> made(cc->Create());
  EXPECT_TRUE(made->IsExactly<THtMetaCanvas>());
  ReferenceCanvasClass = nullptr;
  // The fixture restores ReferenceCanvasClass but not this default, so the test has to put it back
  // itself.
  THtCanvasClass keep = HtDefaultCanvasClass;
  HtDefaultCanvasClass = nullptr;
  // Without any reference the base answers.
  EXPECT_EQ(cc->PathClass(), &THtCustomPath::ClassInfo());
  HtDefaultCanvasClass = keep;
}

// One scale serves both directions, the smaller of SheetW / (H * page width) and SheetH / (V *
// page height). For 3 x 2 these are 1123 / 2382 = 0.471 and 794 / 2246 = 0.354, so the height
// decides. Pages go row by row into equal cells, at the cell's top left corner and not centred.
// Five pages on a 2 x 2 grid need two sheets.
TEST_F(MetaCanvas, NUpGeometry) {
  struct Case {
    const char* What;
    Single WMM, HMM;
    Integer H, V, Pages;
    TCSSOrientation O;
    Integer SheetW, SheetH, Sheets;
    double S;
    std::vector<std::pair<double, double>> Places;  // of the first sheet
  } cases[] = {
      {"2-up landscape", 210, 297, 2, 1, 3, coLandscape, 1123, 794, 2, 794.0 / 1123, {{0, 0}, {561.5, 0}}},
      {"4-up portrait", 210, 297, 2, 2, 5, coPortrait, 794, 1123, 2, 0.5,
       {{0, 0}, {397, 0}, {0, 561.5}, {397, 561.5}}},
      {"landscape pages 1 x 2 portrait", 297, 210, 1, 2, 2, coPortrait, 794, 1123, 1, 794.0 / 1123,
       {{0, 0}, {0, 561.5}}},
      {"3 x 1 fits the width", 210, 297, 3, 1, 3, coLandscape, 1123, 794, 1, 1123.0 / (3 * 794),
       {{0, 0}, {1123.0 / 3, 0}, {2 * 1123.0 / 3, 0}}},
      {"3 x 2 fits the height", 210, 297, 3, 2, 6, coLandscape, 1123, 794, 1, 794.0 / (2 * 1123),
       {{0, 0}, {1123.0 / 3, 0}, {2 * 1123.0 / 3, 0}, {0, 397}, {1123.0 / 3, 397}, {2 * 1123.0 / 3, 397}}},
      {"1-up not turned", 210, 297, 1, 1, 2, coPortrait, 794, 1123, 2, 1, {{0, 0}}},
      {"1-up turned", 210, 297, 1, 1, 1, coLandscape, 1123, 794, 1, 794.0 / 1123, {{0, 0}}},
  };
  for (const auto& c : cases) {
    THtMetaCanvas mc;
    Paginate(mc, c.WMM, c.HMM, c.Pages);
    // The grid is set after paging has ended and still takes effect, because sheets are put
    // together during ExportTo.
    mc.SetHPages(c.H);
    mc.SetVPages(c.V);
    mc.SetMultipageOrientation(c.O);
    TNoteExporter ex;
    mc.ExportTo(&ex);
    ASSERT_EQ(Integer(ex.Sheets.size()), c.Sheets) << c.What;
    EXPECT_EQ(ex.Notes.front(), "begin");
    EXPECT_EQ(ex.Notes.back(), "end");
    EXPECT_EQ(ex.Notes[1], "page " + std::to_string(c.SheetW) + "x" + std::to_string(c.SheetH)) << c.What;
    // Every placed page: save, matrix, its records, restore.
    THtMetaList* sheet = ex.Sheets[0];
    size_t placed = 0;
    for (Integer i = 0; i < sheet->Count(); ++i) {
      // The recorded pages hold just a rectangle, so a matrix record on the sheet marks a placed
      // page. Even the unturned 1-up case has one, with scale 1.
      auto* m = dynamic_cast<THtMetaMatrixRec*>(sheet->GetRec(i));
      if (!m) continue;
      // Stops before Places is indexed beyond its end.
      ASSERT_LT(placed, c.Places.size()) << c.What;
      EXPECT_NEAR(m->M->Matrix.m11, c.S, 1e-6) << c.What;
      EXPECT_NEAR(m->M->Matrix.m22, c.S, 1e-6) << c.What;
      EXPECT_NEAR(m->M->Matrix.dx, c.Places[placed].first, 1e-3) << c.What << " page " << placed;
      EXPECT_NEAR(m->M->Matrix.dy, c.Places[placed].second, 1e-3) << c.What << " page " << placed;
      // The state has to be saved before the matrix: replay multiplies matrices, so without it one
      // page's placement would carry over to the next.
      EXPECT_TRUE(sheet->GetRec(i - 1)->IsExactly<THtMetaStateRec>());
      ++placed;
    }
    EXPECT_EQ(placed, c.Places.size()) << c.What;
    // Every page fits its sheet.
    const double pw = MMToPixels(c.WMM, 96), ph = MMToPixels(c.HMM, 96);
    EXPECT_LE(c.S * pw * c.H, c.SheetW + 0.01) << c.What;
    EXPECT_LE(c.S * ph * c.V, c.SheetH + 0.01) << c.What;
  }
}

TEST_F(MetaCanvas, ExportOrderStopsAndErrors) {
  THtMetaCanvas mc;
  mc.BeginPaging(210, 297, 96);
  mc.NewPage(coLandscape);
  mc.NewPage(coPortrait);
  mc.EndPaging();
  TNoteExporter ex;
  // The same canvas is exported three times in this test; exporting does not use up its pages.
  mc.ExportTo(&ex);
  EXPECT_EQ(ex.Notes, (std::vector<std::string>{"begin", "page 794x1123", "page 1123x794", "page 794x1123", "end"}));
  TNoteExporter stop;
  stop.StopAfter = 1;
  mc.ExportTo(&stop);
  EXPECT_EQ(stop.Notes, (std::vector<std::string>{"begin", "page 794x1123", "page 1123x794", "end"}));
  TNoteExporter fail;
  fail.RaiseAt = 1;
  EXPECT_THROW(mc.ExportTo(&fail), Exception);
  // The exception reaches the caller, yet EndDocument is still called.
  EXPECT_EQ(fail.Notes.back(), "end");
}

TEST_F(MetaCanvas, RegistryAndPDF) {
  THtMetaCanvas mc;
  Paginate(mc, 210, 297, 1);
  TBytesStream st;
  EXPECT_EQ(THtPagedExporter::FindExporter(u"PDF"), nullptr);
  // With no exporter registered the call raises and leaves the stream empty.
  EXPECT_THROW(mc.SavetoPDFStream(&st), Exception);
  EXPECT_EQ(st.Size(), 0);
  THtPagedExporter::RegisterExporter(u"PDF", &THtPagedExporter::ClassInfo());
  THtPagedExporter::RegisterExporter(u"PDF", &TNoteExporter::ClassInfo());
  // The later registration under the same key replaces the earlier one, and the next check shows
  // that keys are case-sensitive.
  EXPECT_EQ(THtPagedExporter::FindExporter(u"PDF"), &TNoteExporter::ClassInfo());
  EXPECT_EQ(THtPagedExporter::FindExporter(u"pdf"), nullptr);
  EXPECT_EQ(THtPagedExporter::FindExporter(u"PDF")->FileFormat(), u"NOTE");
  mc.SavetoPDFStream(&st);
  EXPECT_EQ(st.Size(), 4);
  // The layer's shut-down frees the registry.
  FinalizeDraw();
  EXPECT_EQ(THtPagedExporter::FindExporter(u"PDF"), nullptr);
  // Balances the FinalizeDraw above, since TearDown calls it once more.
  InitializeDraw();
}

TEST_F(MetaCanvas, PagesRecordsAndPageCount) {
  THtMetaCanvas mc;
  std::unique_ptr<THtFontCollection> fonts(TTestCanvas::ClassInfo().CreateFontCollection());
  THtFont* f = fonts->GetFont(u"DejaVu Sans", 12, {});
  THtTextStyle ts;
  ts.Color = 0xFF000000;
  mc.BeginPaging(210, 297, 96);
  for (int i = 0; i < 12; ++i) {
    if (i) mc.NewPage(coDefault);
    // The start index counts from 1 and a length of -1 takes the rest, so starting at 2 turns
    // \"plain\" into \"lain\". The page total is not yet known while the third page is drawn, so
    // $$|$# can be replaced only later.
    mc.DrawString(u"page 3 of $$|$#, $$|$#", TRectF{}, f, ts, 1, -1);
    mc.DrawString(u"plain", TRectF{}, f, ts, 2, -1);
    THtTextStyle clear = ts;
    clear.Color = 0x00000000;
    mc.DrawString(u"clear", TRectF{}, f, clear, 1, -1);
    mc.DrawString(u"none", TRectF{}, f, ts, 1, 0);
  }
  mc.EndPaging();
  auto* page = static_cast<THtPageMeta*>(mc.GetPage(2));
  // Four strings are drawn per page but two are recorded: a fully transparent colour and a length
  // of 0 leave no record.
  ASSERT_EQ(page->Meta->Count(), 2);
  EXPECT_EQ(static_cast<THtMetaTextRec*>(page->Meta->GetRec(0))->Text, u"page 3 of 12, 12");
  EXPECT_EQ(static_cast<THtMetaTextRec*>(page->Meta->GetRec(1))->Text, u"lain");
  f->SetOpacity(0);
  mc.DrawString(u"x", TRectF{}, f, ts, 1, 1);
  EXPECT_EQ(static_cast<THtPageMeta*>(mc.GetPage(11))->Meta->Count(), 2);

  std::unique_ptr<THtImage> img(page->AsImage(0, 0));
  EXPECT_EQ(img->Width, 794);
  EXPECT_EQ(img->Height, 1123);
  EXPECT_TRUE(img->Vector);
  // The image refers to the page's own list, so the page has to outlive its use.
  EXPECT_EQ(img->Meta, page->Meta);
}

TEST_F(MetaCanvas, ScenesTransformsAndAddPages) {
  THtMetaCanvas mc;
  THtCanvasScene sc;
  sc.Init(nullptr, TRect{10, 20, 110, 120});
  sc.Scale = 2;
  mc.BeginScene(sc);
  THtCustomMatrix m(1, 0, 0, 1, 7, 8);
  mc.MatrixTransform(&m, false);
  mc.EndScene();
  THtMetaList* own = mc.Meta();
  // Record 0 holds the scene's scale, record 1 its origin and record 2 the explicit transform.
  ASSERT_EQ(own->Count(), 3);
  EXPECT_EQ(static_cast<THtMetaMatrixRec*>(own->GetRec(0))->M->Matrix.m11, 2);
  EXPECT_EQ(static_cast<THtMetaMatrixRec*>(own->GetRec(1))->M->Matrix.dx, 10);
  EXPECT_EQ(mc.CurrentMatrix()->dx, 7);  // replaced on the canvas
  TTestCanvas t(10, 10);
  // Replay multiplies the three matrices, so dx = 2 * (10 + 7) = 34, whereas the recording canvas
  // itself ended with 7.
  own->Play(&t, 1);
  EXPECT_EQ(t.CurrentMatrix()->m11, 2);  // multiplied on replay
  EXPECT_EQ(t.CurrentMatrix()->dx, 2 * 10 + 2 * 7);

  THtMetaCanvas other;
  std::unique_ptr<THtImage> png(TTestImage::ClassInfo().CreateFromBytes([] {
    TFileStream f(u"/usr/share/icons/Adwaita/48x48/legacy/accessories-calculator.png", fmOpenRead);
    TBytes b(size_t(f.Size()));
    f.ReadBuffer(b.data(), Int64(b.size()));
    return b;
  }()));
  other.BeginPaging(210, 297, 96);
  other.DrawImage(png.get(), TRectF{0, 0, 48, 48}, 1);
  other.NewPage(coDefault);
  other.EndPaging();
  Paginate(mc, 210, 297, 1);
  mc.AddPages(&other);
  // Freed before the replay to prove that AddPages detached the record from the picture: its Image
  // is null and it draws from data of its own.
  png.reset();
  EXPECT_EQ(other.PageCount(), 0);
  // One page of its own plus the two taken over; the source canvas is left with none.
  ASSERT_EQ(mc.PageCount(), 3);
  EXPECT_EQ(mc.GetPage(1)->Number, 1);
  auto* moved = static_cast<THtMetaImageRec*>(static_cast<THtPageMeta*>(mc.GetPage(1))->Meta->GetRec(0));
  EXPECT_EQ(moved->Image, nullptr);
  TTestCanvas draw(60, 60);
  static_cast<THtPageMeta*>(mc.GetPage(1))->Meta->Play(&draw, 1);
  EXPECT_EQ(draw.Images.size(), 1u);
}

}  // namespace
