#include "backends/pdfexportcairo.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <string>

#include "backends/canvasdx.h"
#include "backends/metacanvasdx.h"
#include "dxscene.h"
#include "pdfboxes.h"
#include "gdi/devicecontext.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace {

std::string SavePDF(THtMetaCanvas& C) {
  TBytesStream st;
  C.SavetoPDFStream(&st);
  const TBytes& b = st.Bytes();
  return std::string(b.begin(), b.begin() + st.Size());
}

THtFont* Font(THtCanvas& C) {
  return C.CanvasClass()->SharedFontCollection()->GetFont(u"DejaVu Sans", 16, THtFontStyles{});
}

THtTextStyle Black() {
  THtTextStyle ts;
  ts.Color = 0xFF000000;
  return ts;
}

}  // namespace

TEST(CairoPDFExport, RegisteredAtStartUpAndKeptWhenAnotherCameFirst) {
  EXPECT_EQ(THtPagedExporter::FindExporter(u"PDF"), &THtCairoPDFExporter::ClassInfo());
  EXPECT_EQ(THtCairoPDFExporter::ClassInfo().FileFormat(), u"PDF");
  EXPECT_EQ(THtCanvasDX::ClassInfo().PrintCanvasClass(), &THtMetaCanvasDX::ClassInfo());
  EXPECT_EQ(THtMetaCanvasDX::ClassInfo().PageClass(), &THtPageDX::ClassInfo());
  // A writer registered before start-up stays.
  THtPagedExporter::RegisterExporter(u"PDF", &THtPagedExporter::ClassInfo());
  RegisterCairoPDFExporter();
  EXPECT_EQ(THtPagedExporter::FindExporter(u"PDF"), &THtPagedExporter::ClassInfo());
  THtPagedExporter::RegisterExporter(u"PDF", &THtCairoPDFExporter::ClassInfo());
}

// Each recorded page becomes a page of its own size and orientation, text as
// text in an embedded font.
TEST(CairoPDFExport, PagesKeepTheirSizesAndText) {
  std::unique_ptr<THtCanvas> c(THtMetaCanvasDX::ClassInfo().Create());
  auto& mc = static_cast<THtMetaCanvas&>(*c);
  mc.BeginPaging(210, 297, 96);
  const String text = u"Paged text";
  mc.DrawString(text, TRectF{40, 40, 300, 70}, Font(mc), Black(), 1, Integer(text.size()));
  mc.NewPage(coLandscape);
  mc.FillRectangle(mc.GetBrush(0xFF0000FF), 10, 10, 100, 50);
  mc.NewPage(coPortrait);
  mc.EndPaging();
  ASSERT_EQ(mc.PageCount(), 3);
  const std::string pdf = SavePDF(mc);
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
  EXPECT_EQ(MediaBoxes(pdf), (std::vector<std::string>{"595x842", "842x595", "595x842"}));
  EXPECT_NE(pdf.find("/FontFile"), std::string::npos);
}

TEST(CairoPDFExport, PageDpiSetsThePointSize) {
  std::unique_ptr<THtCanvas> c(THtMetaCanvasDX::ClassInfo().Create());
  auto& mc = static_cast<THtMetaCanvas&>(*c);
  mc.BeginPaging(100, 50, 300);
  mc.FillRectangle(mc.GetBrush(0xFF000000), 0, 0, 10, 10);
  mc.EndPaging();
  EXPECT_EQ(MediaBoxes(SavePDF(mc)), (std::vector<std::string>{"283x142"}));
}

// The kept replay of a page draws what playing the page straight draws (shapes:
// text replayed from a recording goes through Cairo's own glyph rendering).
TEST(CairoPDFExport, PageCommandsMatchThePlayedPage) {
  std::unique_ptr<THtCanvas> c(THtMetaCanvasDX::ClassInfo().Create());
  auto& mc = static_cast<THtMetaCanvas&>(*c);
  mc.BeginPaging(20, 20, 96);
  mc.FillRectangle(mc.GetBrush(0xFF2060A0), 5, 5, 40, 30);
  mc.FillEllipse(mc.GetBrush(0x80C02020), 30, 20, 35, 25);
  mc.DrawLine(mc.GetPen(0xFF000000, 1), 2, 70, 70, 72);
  mc.EndPaging();
  auto* page = static_cast<THtPageDX*>(mc.GetPage(0));
  TScene straight(page->WidthPx, page->HeightPx), kept(page->WidthPx, page->HeightPx);
  straight.Begin();
  page->Meta->Play(&straight.Canvas, 1);
  straight.Canvas.EndScene();
  EXPECT_EQ(page->Commands(), page->Commands());
  cairo_t* cr = static_cast<cairo_t*>(CairoFromDC(kept.Bitmap.Canvas().Handle()));
  cairo_set_source_surface(cr, static_cast<cairo_surface_t*>(page->Commands()->CairoSurface()), 0, 0);
  cairo_paint(cr);
  Integer differ = 0;
  for (Integer y = 0; y < page->HeightPx; ++y)
    for (Integer x = 0; x < page->WidthPx; ++x) differ += straight.Pixel(x, y) != kept.Pixel(x, y);
  EXPECT_EQ(differ, 0);
  page->ClearCache();
}

TEST(CairoPDFExport, NoExporterKeepsTheMessage) {
  THtPagedExporter::RegisterExporter(u"PDF", nullptr);
  std::unique_ptr<THtCanvas> c(THtMetaCanvasDX::ClassInfo().Create());
  auto& mc = static_cast<THtMetaCanvas&>(*c);
  mc.BeginPaging(210, 297, 96);
  mc.EndPaging();
  TBytesStream st;
  EXPECT_THROW(mc.SavetoPDFStream(&st), Exception);
  EXPECT_EQ(st.Size(), 0);
  THtPagedExporter::RegisterExporter(u"PDF", &THtCairoPDFExporter::ClassInfo());
}
