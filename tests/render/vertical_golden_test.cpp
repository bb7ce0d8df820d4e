// Vertical writing against chromium: paragraphs in vertical-rl and vertical-lr
// boxes of fixed height (tests/fixtures/render/vertical_boxes.html, golden table
// vertical_boxes.txt made by tools/golden/vertical_boxes.py), laid out through
// the Cairo back end: the box within 1 px and the first word on the side where
// its lines start, running down the line.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "cairo_page.h"

namespace {

class VerticalGolden : public CairoPageTest {};

TEST_F(VerticalGolden, BoxesAndFirstWordsMatchChromium) {
  NewDocument();
  Doc->Parse(UTF8ToString(ReadFileBytes("tests/fixtures/render/vertical_boxes.html")));
  Doc->CalcSize(800, 600);
  std::map<std::string, TRectF> theirs;  // left, top, width, height
  {
    std::istringstream golden(ReadFileBytes("tests/fixtures/render/vertical_boxes.txt"));
    std::string id;
    double x, y, w, h;
    while (golden >> id >> x >> y >> w >> h) theirs[id] = {Single(x), Single(y), Single(w), Single(h)};
  }
  const auto byId = [&](const std::string& Id) -> TElement* {
    for (THtNode* p = Doc.get(); p; p = p->NextNode())
      if (p->Is<TElement>() && static_cast<TElement*>(p)->GetAttribute(u"id") == UTF8ToString(Id))
        return static_cast<TElement*>(p);
    return nullptr;
  };
  for (const char* id : {"rl", "lr", "rlw"}) {
    SCOPED_TRACE(id);
    TElement* box = byId(id);
    ASSERT_TRUE(box && box->SelfFlow);
    ASSERT_TRUE(theirs.count(id) && theirs.count(std::string(id) + "1"));
    const TRectF b = box->BorderRect(), t = theirs[id];
    const Single left = box->GetRealLeft() + b.Left, top = box->GetRealTop() + b.Top;
    EXPECT_NEAR(left, t.Left, 1);
    EXPECT_NEAR(top, t.Top, 1);
    EXPECT_NEAR(b.Right - b.Left, t.Right, 1);
    EXPECT_NEAR(b.Bottom - b.Top, t.Bottom, 1);
    // The first word: where chromium puts its span (the span's box is the glyphs'
    // height across the line, ours the line's; the left edges agree within 2 px).
    THtLineBlock* first = box->SelfFlow->FirstBlock;
    while (first && !first->Flags.Contains(trfText)) first = first->NextBlock;
    ASSERT_TRUE(first);
    const TRectF w = first->R(), tw = theirs[std::string(id) + "1"];
    const TRectF in = box->InnerRect();
    const Single wx = box->GetRealLeft() + in.Left + w.Left, wy = box->GetRealTop() + in.Top + w.Top;
    EXPECT_NEAR(wx, tw.Left, 2);
    EXPECT_NEAR(wy, tw.Top, 1);
    EXPECT_NEAR(w.Bottom - w.Top, tw.Bottom, 1) << "the word runs down the line";
  }
}

}  // namespace
