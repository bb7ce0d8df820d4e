#include "vcl/printers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "gdi/gdiclip.h"
#include "rtl/unicode.h"

namespace {

std::string ReadPrinted(const String& File) {
  std::ifstream in(StringToUTF8(File), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The page boxes of a PDF as "w x h" in whole points, in page order.
std::vector<std::string> PrintedBoxes(const std::string& Pdf) {
  std::vector<std::string> out;
  static const std::regex box(R"(/MediaBox \[ *0 0 ([0-9.]+) ([0-9.]+) *\])");
  for (auto it = std::sregex_iterator(Pdf.begin(), Pdf.end(), box); it != std::sregex_iterator(); ++it)
    out.push_back(std::to_string(std::lround(std::stod((*it)[1]))) + "x" +
                  std::to_string(std::lround(std::stod((*it)[2]))));
  return out;
}

String PrintDir() {
  static const String dir = [] {
    String d = UTF8ToString(::testing::TempDir()) + u"vcl_printers_" + IntToStr(Integer(getpid())) + u"/";
    mkdir(StringToUTF8(d).c_str(), 0700);
    return d;
  }();
  return dir;
}

struct PrinterReset {
  ~PrinterReset() {
    if (Printer()->Printing()) Printer()->Abort();
    Printer()->SetFileName(u"");
    Printer()->SetOrientation(poPortrait);
    Printer()->SetPaperSize(0, 0);
    SetDialogHook(nullptr);
  }
};

}  // namespace

// Jobs go to numbered files of the print-to-file printer; each page has the
// paper's size turned by the orientation, and the device context answers the
// job's resolution and sizes.
TEST(Printers, JobsToNumberedFilesWithPagesAndDeviceAnswers) {
  PrinterReset reset;
  TPrinter* p = Printer();
  p->SetPaperSize(210, 297);
  p->SetFileName(PrintDir() + u"job.pdf");
  EXPECT_THROW(p->NewPage(), EPrinter);
  p->SetTitle(u"Two pages");
  p->BeginDoc();
  ASSERT_TRUE(p->Printing());
  EXPECT_THROW(p->BeginDoc(), EPrinter);
  EXPECT_THROW(p->SetOrientation(poLandscape), EPrinter);
  const HDC dc = p->Handle();
  const Integer dpi = GetDeviceCaps(dc, LOGPIXELSX);
  EXPECT_GE(dpi, 72);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), dpi);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), std::lround(210 / 25.4 * dpi));
  EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 210);  // a file has no unprintable border
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), p->PageWidth());
  EXPECT_EQ(p->Canvas()->ClipRect(), (TRect{0, 0, p->PageWidth(), p->PageHeight()}));
  p->Canvas()->SetBrushColor(clBlack);
  p->Canvas()->FillRect(TRect{100, 100, 400, 400});
  p->NewPage();
  p->EndDoc();
  EXPECT_FALSE(p->Printing());
  EXPECT_EQ(p->Handle(), nullptr);
  p->SetOrientation(poLandscape);
  p->BeginDoc();
  p->EndDoc();
  ASSERT_EQ(p->Files(), (std::vector<String>{PrintDir() + u"job.pdf", PrintDir() + u"job-2.pdf"}));
  EXPECT_EQ(PrintedBoxes(ReadPrinted(p->Files()[0])), (std::vector<std::string>{"595x842", "595x842"}));
  EXPECT_EQ(PrintedBoxes(ReadPrinted(p->Files()[1])), (std::vector<std::string>{"842x595"}));
  // "%d" takes the job number; a new name starts the count again; an aborted job
  // writes nothing.
  p->SetFileName(PrintDir() + u"n%d.pdf");
  p->SetOrientation(poPortrait);
  p->BeginDoc();
  p->Abort();
  p->BeginDoc();
  p->EndDoc();
  EXPECT_EQ(p->Files(), (std::vector<String>{PrintDir() + u"n1.pdf"}));
}

// The hook answers the print dialog: the range is held to the pages offered,
// copies and the file to print to come back.
TEST(Printers, DialogAnsweredByTheHook) {
  PrinterReset reset;
  struct Case {
    Integer From, To;
    bool Range;
    Integer Copies;
    TPrintRange WantRange;
    Integer WantFrom, WantTo, WantCopies;
  };
  const Case cases[] = {
      {2, 3, true, 2, prPageNums, 2, 3, 2},
      {3, 2, true, 1, prPageNums, 2, 3, 1},   // reversed
      {0, 99, true, 0, prPageNums, 1, 5, 1},  // outside the pages, no copies
      {2, 3, false, 3, prAllPages, 1, 5, 3},
  };
  for (const Case& c : cases) {
    TDialogRequest asked;
    SetDialogHook([&](TDialogRequest& Q) {
      asked = Q;
      Q.FromPage = c.From;
      Q.ToPage = c.To;
      Q.PageNums = c.Range;
      Q.Copies = c.Copies;
      Q.FileName = PrintDir() + u"hooked.pdf";
      return mrOk;
    });
    TPrintDialog d;
    d.SetMinPage(1);
    d.SetMaxPage(5);
    d.SetFromPage(1);
    d.SetToPage(5);
    ASSERT_TRUE(d.Execute());
    EXPECT_EQ(asked.Kind, dkPrint);
    EXPECT_EQ(asked.MaxPage, 5);
    EXPECT_EQ(d.PrintRange(), c.WantRange);
    if (c.Range) {
      EXPECT_EQ(d.FromPage(), c.WantFrom);
      EXPECT_EQ(d.ToPage(), c.WantTo);
    }
    EXPECT_EQ(d.Copies(), c.WantCopies);
    EXPECT_EQ(Printer()->FileName(), PrintDir() + u"hooked.pdf");
  }
  SetDialogHook([](TDialogRequest&) { return mrCancel; });
  TPrintDialog d;
  EXPECT_FALSE(d.Execute());
}
