#include "backends/printpages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "backends/canvasgpmeta.h"
#include "backends/metacanvasdx.h"
#include "backends/metacanvasgdi.h"
#include "pdfboxes.h"
#include "rtl/unicode.h"
#include "vcl/printers.h"

namespace {

String PrintPagesDir() {
  static const String dir = [] {
    String d = UTF8ToString(::testing::TempDir()) + u"printpages_" + IntToStr(Integer(getpid())) + u"/";
    mkdir(StringToUTF8(d).c_str(), 0700);
    return d;
  }();
  return dir;
}

// The page boxes of a printed PDF file as "w x h" in whole points.
std::vector<std::string> PrintedFileBoxes(const String& File) {
  std::ifstream in(StringToUTF8(File), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return MediaBoxes(s.str());
}

// Recorded pages of the given orientations, A4, each with its number as text,
// by a print canvas class.
std::unique_ptr<THtCanvas> PagesOf(const std::vector<TCSSOrientation>& Turns,
                                   const THtCanvasMeta* Class = &THtMetaCanvasDX::ClassInfo()) {
  std::unique_ptr<THtCanvas> c(Class->Create());
  if (Turns[0] == coLandscape)
    c->BeginPaging(297, 210, 96);
  else
    c->BeginPaging(210, 297, 96);
  THtTextStyle ts;
  ts.Color = 0xFF000000;
  THtFont* font = c->CanvasClass()->SharedFontCollection()->GetFont(u"DejaVu Sans", 24, THtFontStyles{});
  for (size_t i = 0; i < Turns.size(); ++i) {
    if (i > 0) c->NewPage(Turns[i]);
    THtCanvasScene s;
    s.Init(nullptr, {0, 0, c->PageWidthPixels(), c->PageHeightPixels()});
    c->BeginScene(s);
    const String text = u"Printed page " + IntToStr(Integer(i + 1));
    c->DrawString(text, TRectF{60, 60, 500, 100}, font, ts, 1, Integer(text.size()));
    c->EndScene();
  }
  c->EndPaging();
  return c;
}

struct PrintSetup {
  PrintSetup(TModalResult Answer, Integer From, Integer To, bool Range, Integer Copies) {
    Printer()->SetPaperSize(210, 297);
    SetDialogHook([=](TDialogRequest& Q) {
      Q.FromPage = From;
      Q.ToPage = To;
      Q.PageNums = Range;
      Q.Copies = Copies;
      Q.FileName = PrintPagesDir() + u"job%d.pdf";
      return Answer;
    });
  }
  ~PrintSetup() {
    SetDialogHook(nullptr);
    Printer()->SetFileName(u"");
    Printer()->SetPaperSize(0, 0);
  }
};

}  // namespace

// The dialog's range and copies, one job per copy and a new job at every change
// of orientation, no page started twice; each job of the printed files holds
// exactly its pages.
TEST(PrintPages, RangeCopiesAndOrientationJobs) {
  struct Case {
    std::vector<TCSSOrientation> Turns;
    Integer From, To;
    bool Range;
    Integer Copies;
    std::vector<std::vector<std::string>> Jobs;  // page boxes per printed file
    std::string Played;                          // pages played, "|" between jobs
  };
  const std::string P = "595x842", L = "842x595";
  const Case cases[] = {
      {{coPortrait, coPortrait, coPortrait, coPortrait}, 2, 3, true, 2, {{P, P}, {P, P}}, "23|23"},
      {{coPortrait, coLandscape}, 1, 2, false, 1, {{P}, {L}}, "1|2"},
      {{coLandscape, coLandscape, coPortrait}, 0, 0, false, 1, {{L, L}, {P}}, "12|3"},
      {{coPortrait, coLandscape, coPortrait}, 2, 3, true, 1, {{L}, {P}}, "2|3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Played);
    auto pages = PagesOf(c.Turns);
    PrintSetup setup(mrOk, c.From, c.To, c.Range, c.Copies);
    TPrintDialog dialog;
    std::string played;
    Integer jobs = -1;
    const bool done =
        PrintCanvasPages(pages.get(), &dialog, u"", [&](THtPage* Page, TPrinter* APrinter) {
          const Integer now = Integer(APrinter->Files().size());
          if (jobs >= 0 && now != jobs) played += "|";
          jobs = now;
          played += std::to_string(Page->Number);
          EXPECT_EQ(APrinter->Title(), u"Unnamed");
        });
    EXPECT_TRUE(done);
    EXPECT_EQ(played, c.Played);
    ASSERT_EQ(Printer()->Files().size(), c.Jobs.size());
    for (size_t j = 0; j < c.Jobs.size(); ++j) EXPECT_EQ(PrintedFileBoxes(Printer()->Files()[j]), c.Jobs[j]);
  }
}

TEST(PrintPages, CancelledWrongDialogAndFailingPage) {
  auto pages = PagesOf({coPortrait, coPortrait});
  {
    PrintSetup setup(mrCancel, 1, 2, false, 1);
    TPrintDialog dialog;
    EXPECT_FALSE(pages->Print(&dialog, u"Cancelled"));
    EXPECT_TRUE(Printer()->Files().empty());
    TObject notADialog;
    EXPECT_THROW(pages->Print(&notADialog, u""), EInvalidCast);
  }
  // A page that fails ends the job (sent as far as it got) and the error passes on.
  PrintSetup setup(mrOk, 1, 2, false, 1);
  TPrintDialog dialog;
  EXPECT_THROW(PrintCanvasPages(pages.get(), &dialog, u"Failing",
                                [](THtPage* Page, TPrinter*) {
                                  if (Page->Number == 1) throw EPrinter(u"page failed");
                                }),
               EPrinter);
  EXPECT_FALSE(Printer()->Printing());
  EXPECT_EQ(Printer()->Files().size(), 1u);
}

// The default canvas's print canvas prints its recorded pages: text drawn at
// the printer's resolution (checked with pdftotext by tools/check/print_pages.sh).
TEST(PrintPages, MetaCanvasPrintsThroughThePrinter) {
  auto pages = PagesOf({coPortrait, coPortrait, coPortrait});
  PrintSetup setup(mrOk, 2, 3, true, 1);
  TPrintDialog dialog;
  EXPECT_TRUE(pages->Print(&dialog, u"Three pages"));
  ASSERT_EQ(Printer()->Files().size(), 1u);
  EXPECT_EQ(PrintedFileBoxes(Printer()->Files()[0]), (std::vector<std::string>{"595x842", "595x842"}));
  // Without a dialog every page prints.
  Printer()->SetFileName(PrintPagesDir() + u"all.pdf");
  EXPECT_TRUE(pages->Print(nullptr, u""));
  EXPECT_EQ(PrintedFileBoxes(PrintPagesDir() + u"all.pdf").size(), 3u);
}

// Each print canvas prints through the shared page loop: range 2 to 3 of five
// pages with two copies gives two jobs of two pages; a portrait then a landscape
// page give two jobs and no blank page.
TEST(PrintPages, EveryPrintCanvasPrintsItsPages) {
  const std::string P = "595x842", L = "842x595";
  struct Case {
    std::vector<TCSSOrientation> Turns;
    Integer From, To, Copies;
    std::vector<std::vector<std::string>> Jobs;
  };
  const Case cases[] = {
      {{coPortrait, coPortrait, coPortrait, coPortrait, coPortrait}, 2, 3, 2, {{P, P}, {P, P}}},
      {{coPortrait, coLandscape}, 1, 2, 1, {{P}, {L}}},
      {{coPortrait, coPortrait}, 2, 9, 1, {{P}}},  // a range past the end
  };
  for (const THtCanvasMeta* cls : {static_cast<const THtCanvasMeta*>(&THtMetaCanvasDX::ClassInfo()),
                                   static_cast<const THtCanvasMeta*>(&THtMetaCanvasGDI::ClassInfo()),
                                   static_cast<const THtCanvasMeta*>(&THtCanvasGPMeta::ClassInfo())}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(StringToUTF8(cls->ClassName()) + " " + std::to_string(c.Turns.size()));
      auto pages = PagesOf(c.Turns, cls);
      PrintSetup setup(mrOk, c.From, c.To, true, c.Copies);
      TPrintDialog dialog;
      EXPECT_TRUE(pages->Print(&dialog, u""));
      ASSERT_EQ(Printer()->Files().size(), c.Jobs.size());
      for (size_t j = 0; j < c.Jobs.size(); ++j) EXPECT_EQ(PrintedFileBoxes(Printer()->Files()[j]), c.Jobs[j]);
    }
  }
}
