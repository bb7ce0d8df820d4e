// Text pages against chromium's figures (tests/fixtures/render/inline_rects.txt,
// made by tools/golden/inline_rects.py from the pages in tests/fixtures/render/
// inline/, 400 px wide): client rectangles of inline elements (the union of their
// pieces), values that do not parse or use initial, inherit and unset, and the
// line tops of a paragraph holding links inside code, laid out through the Cairo
// back end.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "cairo_page.h"
#include "render/textelement.h"

namespace {

class InlineGolden : public CairoPageTest {
 protected:
  void Open(const std::string& Page) {
    NewDocument()->Parse(UTF8ToString(ReadFileBytes("tests/fixtures/render/inline/" + Page + ".html")));
    Doc->CalcSize(400, 300);
  }
  TElement* E(const std::string& Id) {
    const String id = UTF8ToString(Id);
    for (THtNode* n = Doc.get(); n; n = n->NextNode())
      if (n->Is<TElement>() && static_cast<TElement*>(n)->GetAttribute(u"id") == id) return static_cast<TElement*>(n);
    return nullptr;
  }
  // The tops of the lines of E's own words, in document coordinates.
  static std::vector<Single> LineTops(TElement* E) {
    std::vector<Single> r;
    TFlow* f = E->SelfFlow();
    if (!f) return r;
    const Single y0 = E->GetRealTop() + E->InnerRect().Top;
    Integer line = -1;
    for (THtLineBlock* b = f->FirstBlock; b; b = b->NextBlock) {
      const bool word = b->E && b->E->IsText() && b->E->GetParent() == E && !b->Flags.Contains(trfHidden) &&
                        !b->Flags.Contains(trfBlank) && b->Count > 0;
      if (!word || b->Line == line) continue;
      line = b->Line;
      r.push_back(y0 + b->Top);
    }
    return r;
  }
};

// ARGB as chromium writes it (alpha 1 or not).
std::string Rgb(Cardinal C) {
  std::ostringstream s;
  const unsigned a = C >> 24, r = (C >> 16) & 255, g = (C >> 8) & 255, b = C & 255;
  if (a == 255)
    s << "rgb(" << r << ", " << g << ", " << b << ")";
  else
    s << "rgba(" << r << ", " << g << ", " << b << ", " << a / 255.0 << ")";
  return s.str();
}

TEST_F(InlineGolden, BoxesLinesAndColoursAsChromium) {
  std::istringstream in(ReadFileBytes("tests/fixtures/render/inline_rects.txt"));
  std::string row, loaded;
  std::map<std::string, std::vector<Single>> tops;
  int n = 0;
  while (std::getline(in, row)) {
    std::istringstream f(row);
    std::string kind, page, id;
    if (!(f >> kind >> page >> id)) continue;
    if (page != loaded) {
      Open(page);
      loaded = page;
      tops.clear();
    }
    SCOPED_TRACE(kind + " " + page + " " + id);
    TElement* e = E(id);
    ASSERT_NE(e, nullptr);
    ++n;
    if (kind == "box") {
      double x, y, w, h;
      f >> x >> y >> w >> h;
      const TRectF r = e->GetBoundingClientRect();
      EXPECT_NEAR(r.Left, x, 1);
      EXPECT_NEAR(r.Top, y, 1);
      EXPECT_NEAR(r.Right - r.Left, w, 1);
      EXPECT_NEAR(r.Bottom - r.Top, h, 1);
    } else if (kind == "line") {
      size_t line;
      double y;
      f >> line >> y;
      if (!tops.count(id)) tops[id] = LineTops(e);
      ASSERT_LT(line, tops[id].size());
      EXPECT_NEAR(tops[id][line], y, 1) << "line " << line;
    } else if (kind == "color") {
      std::string value;
      std::getline(f >> std::ws, value);
      ASSERT_NE(e->GetStyle(), nullptr);
      EXPECT_EQ(Rgb(e->GetStyle()->TextColor()), value);
    }
  }
  EXPECT_GT(n, 0);
}

}  // namespace
