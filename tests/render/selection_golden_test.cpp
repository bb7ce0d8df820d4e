// Selections and caret positions against chromium's, from golden files:
// - tests/fixtures/render/selection_ranges.txt (tools/golden/selection_ranges.py):
//   ranges drawn at random on the debian-reference pages, each end a text node and
//   a position; the copied text's words equal chromium's. Skipped without the
//   debian-reference-en package.
// - tests/fixtures/render/selection_points.txt (tools/golden/selection_points.py):
//   every 7th caret position of GPL-3's paragraphs in DejaVu Sans 16 px; the
//   caret's point within 1 px of chromium's collapsed range, and the caret the
//   document finds at a point a quarter into the next character equal to
//   chromium's caretPositionFromPoint.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "cairo_page.h"
#include "render/textelement.h"
#include "rtl/codepages.h"

namespace {

const char* kRangePagesDir = "/usr/share/debian-reference/";

// The body's text elements in document order (the node numbers of the golden
// files, as docprobe text counts them).
std::vector<TTextElement*> BodyTextElements(THtDocument* D) {
  std::vector<TTextElement*> r;
  TElement* body = D->BodyElement ? D->BodyElement : D;
  for (THtNode* n = body; n && (n == body || n->HasAsParent(body)); n = n->NextNode())
    if (n->Is<TTextElement>()) r.push_back(static_cast<TTextElement*>(n));
  return r;
}

// The runs of non-blanks of a text (no-break spaces as blanks), one blank apart.
std::string Words(const String& S) {
  std::istringstream in(ToUTF8(S));
  std::string w, r;
  while (in >> w) {
    for (size_t p; (p = w.find("\xC2\xA0")) != std::string::npos;) w.replace(p, 2, " ");
    std::istringstream parts(w);
    for (std::string x; parts >> x;) r += (r.empty() ? "" : " ") + x;
  }
  return r;
}

class SelectionGolden : public CairoPageTest {
 protected:
  // The page laid out as docprobe lays it out (1024 x 768).
  void Open(const std::string& Path) {
    NewDocument();
    Doc->ClientWidth = 1024;
    Doc->ClientHeight = 768;
    Doc->DeviceWidth = 1024;
    Doc->CurrentFile = UTF8ToString(Path);  // the sheet beside it loads
    Doc->Parse(AnsiToString(ReadFileBytes(Path)));
    Doc->CalcSize(1024, 768);
    Doc->EnableSelection = true;
  }
};

TEST_F(SelectionGolden, RandomRangesCopyChromiumsWords) {
  if (!std::filesystem::exists(std::string(kRangePagesDir) + "ch01.en.html"))
    GTEST_SKIP() << "debian-reference-en missing";
  struct TRange {
    long A, APos, B, BPos;
    std::string Words;
  };
  std::map<std::string, std::vector<TRange>> pages;
  std::istringstream in(ReadFileBytes("tests/fixtures/render/selection_ranges.txt"));
  size_t count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string page;
    TRange r;
    f >> page >> r.A >> r.APos >> r.B >> r.BPos;
    f.get();  // the tab before the words
    std::getline(f, r.Words);
    pages[page].push_back(r);
    ++count;
  }
  ASSERT_GT(count, 300u);
  for (const auto& [page, ranges] : pages) {
    Open(kRangePagesDir + page);
    const std::vector<TTextElement*> texts = BodyTextElements(Doc.get());
    TDocSelection& sel = *Doc->Selection;
    for (const TRange& r : ranges) {
      ASSERT_LT(size_t(std::max(r.A, r.B)), texts.size()) << page;
      sel.Clear();
      sel.SetStart(texts[size_t(r.A)], r.APos);
      sel.SetEnd(texts[size_t(r.B)], r.BPos);
      EXPECT_FALSE(sel.CellMode) << page << " " << r.A << ":" << r.APos;
      EXPECT_EQ(Words(Doc->GetSelectedText()), r.Words)
          << page << " from " << r.A << ":" << r.APos << " to " << r.B << ":" << r.BPos;
    }
  }
}

// Where a point may differ from chromium's by more than a pixel, with the bound.
// Inside a kerned pair chromium adds the pair's kerning to the first glyph; here
// a caret after the first glyph stands at its own advance (painting and hit
// testing measure the same prefix), so it is off by the kerning, at most 2.2 px
// in DejaVu Sans at 16 px. Two lines start elsewhere than in chromium: a break
// is allowed before "/" here ("and/or"), and the line before "or can get" is
// 0.35 px wider than the box here and still taken; on them only the line matters.
const struct {
  int Node, From, To;
  double Bound;  // < 0: x not compared, nor the caret at a point
  const char* Why;
} kPointsApart[] = {
    {0, 28, 28, 1.5, "V|e kerned"},       {4, 322, 322, 1.5, "F|r kerned"},   {34, 35, 35, 1.5, "F|r kerned"},
    {37, 14, 14, 1.5, "V|e kerned"},      {62, 252, 252, 2.5, "Y|o kerned"},  {103, 105, 105, 1.5, "T|A kerned"},
    {103, 343, 343, 1.5, "A| kerned"},    {103, 511, 511, 1.5, "Y| kerned"},  {105, 378, 378, 1.5, "A| kerned"},
    {105, 420, 420, 1.5, "T|A kerned"},   {114, 161, 161, 1.5, "A| kerned"},
    {8, 189, 196, -1, "broken before \"/\""}, {82, 567, 595, -1, "a line 0.35 px over the box taken"},
};

TEST_F(SelectionGolden, CaretPointsAsChromiumOnGPL3) {
  Open("tests/fixtures/render/gpl3_paragraphs.html");
  const std::vector<TTextElement*> texts = BodyTextElements(Doc.get());
  std::istringstream in(ReadFileBytes("tests/fixtures/render/selection_points.txt"));
  size_t count = 0, carets = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    int node = 0, offset = 0, atNode = -1, atOffset = -1;
    double x = 0, y = 0, px = -1, py = -1;
    f >> node >> offset >> x >> y;
    const bool probed = bool(f >> px >> py >> atNode >> atOffset);
    ASSERT_LT(size_t(node), texts.size());
    ++count;
    double bound = 1.0;
    for (const auto& a : kPointsApart)
      if (a.Node == node && offset >= a.From && offset <= a.To) bound = a.Bound;
    TTextElement* t = texts[size_t(node)];
    const TPointF p = t->CharPoint(offset + 1, false);
    EXPECT_NEAR(p.Y, y, 1.0) << "node " << node << " offset " << offset;
    if (bound >= 0) EXPECT_NEAR(p.X, x, bound) << "node " << node << " offset " << offset;
    if (!probed || bound < 0) continue;
    ++carets;
    TElement* e = nullptr;
    Integer pos = 0;
    Doc->GetNearestElement(Integer(std::lround(px)), Integer(std::lround(py)), e, pos);
    ASSERT_GE(atNode, 0) << "chromium found no caret at " << px << "," << py;
    EXPECT_EQ(e, texts[size_t(atNode)]) << "at " << px << "," << py;
    EXPECT_EQ(pos, atOffset + 1) << "at " << px << "," << py;
  }
  EXPECT_GT(count, 4000u);
  EXPECT_GT(carets, 4000u);
}

}  // namespace
