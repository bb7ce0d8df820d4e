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

// The kept replay of a page, drawn by the default canvas as the page's picture
// (THtImageCommands), gives the pixels of playing the page straight (shapes:
// text replayed from a recording goes through Cairo's own glyph rendering).
// Drawn at half size it matches the page played at scale 0.5 closely.
TEST(CairoPDFExport, PageCommandsMatchThePlayedPage) {
  std::unique_ptr<THtCanvas> c(THtMetaCanvasDX::ClassInfo().Create());
  auto& mc = static_cast<THtMetaCanvas&>(*c);
  mc.BeginPaging(20, 20, 96);
  mc.FillRectangle(mc.GetBrush(0xFF2060A0), 5, 5, 40, 30);
  mc.FillEllipse(mc.GetBrush(0x80C02020), 30, 20, 35, 25);
  mc.DrawLine(mc.GetPen(0xFF000000, 1), 2, 70, 70, 72);
  mc.EndPaging();
  auto* page = static_cast<THtPageDX*>(mc.GetPage(0));
  THtImageCommands picture(page);
  EXPECT_EQ(picture.Width, page->WidthPx);
  EXPECT_EQ(picture.CommandList(), picture.CommandList());
  for (const Single scale : {1.0f, 0.5f}) {
    SCOPED_TRACE(scale);
    TScene straight(page->WidthPx, page->HeightPx), drawn(page->WidthPx, page->HeightPx);
    straight.Begin(scale);
    page->Meta->Play(&straight.Canvas, 1);
    straight.Canvas.EndScene();
    drawn.Begin();
    drawn.Canvas.DrawImage(&picture, TRectF{0, 0, page->WidthPx * scale, page->HeightPx * scale}, 1);
    drawn.Canvas.EndScene();
    Integer differ = 0, sum = 0;
    for (Integer y = 0; y < page->HeightPx; ++y)
      for (Integer x = 0; x < page->WidthPx; ++x) {
        const Cardinal a = straight.Pixel(x, y), b = drawn.Pixel(x, y);
        differ += a != b;
        for (Integer k = 0; k < 32; k += 8) sum += std::abs(Integer((a >> k) & 255) - Integer((b >> k) & 255));
      }
    if (scale == 1)
      EXPECT_EQ(differ, 0);
    else
      EXPECT_LE(sum / (page->WidthPx * page->HeightPx * 4), 2);  // the replay is filtered, edges differ
  }
  // Dropped with the page's cache, made again when next drawn.
  page->ClearCache();
  EXPECT_NE(picture.CommandList(), nullptr);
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
