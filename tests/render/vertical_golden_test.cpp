// Vertical writing against chromium: paragraphs in vertical-rl, vertical-lr and
// sideways boxes of fixed height, some padded and bordered
// (tests/fixtures/render/vertical_boxes.html, golden table vertical_boxes.txt
// made by tools/golden/vertical_boxes.py), laid out through the Cairo back end:
// the box within 1 px and the first word on the side where its lines start,
// running along the line. Pointer queries over the same boxes
// (vertical_hits.txt from tools/golden/vertical_hits.py): the element under the
// point, the nearest caret position and where its caret is drawn. The selection
// painted across turned lines. Blocks nested in vertical boxes; atomic boxes
// in turned lines.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "cairo_page.h"
#include "vcl/graphics.h"

namespace {

class VerticalGolden : public CairoPageTest {
 protected:
  // Lays tests/fixtures/render/<Name>.html out and compares every box of its
  // golden table <Name>.txt within 1 px; a span stands for the first word in it
  // (across, our block is the line's thickness, chromium's span the glyphs':
  // the left edges within 2 px).
  void ExpectBoxesAsChromium(const std::string& Name) {
    NewDocument();
    Doc->Parse(UTF8ToString(ReadFileBytes("tests/fixtures/render/" + Name + ".html")));
    Doc->CalcSize(800, 600);
    std::istringstream golden(ReadFileBytes("tests/fixtures/render/" + Name + ".txt"));
    std::string id;
    double x, y, w, h;
    while (golden >> id >> x >> y >> w >> h) {
      SCOPED_TRACE(id);
      TElement* e = ById(id);
      ASSERT_TRUE(e);
      if (LowerCase(e->Tag()) != u"span" || !e->GetStyle() || e->GetStyle()->fDisplay != dsInline) {
        const TRectF b = e->BorderRect();
        EXPECT_NEAR(e->GetRealLeft() + b.Left, x, 1);
        EXPECT_NEAR(e->GetRealTop() + b.Top, y, 1);
        EXPECT_NEAR(b.Right - b.Left, w, 1);
        EXPECT_NEAR(b.Bottom - b.Top, h, 1);
        continue;
      }
      TElement* box = e->GetParent();
      ASSERT_TRUE(box && box->SelfFlow());
      THtLineBlock* first = box->SelfFlow()->FirstBlock;
      while (first && !(first->Flags.Contains(trfText) && first->E->GetParent() == e)) first = first->NextBlock;
      ASSERT_TRUE(first);
      const TRectF r = first->R(), in = box->InnerRect();
      EXPECT_NEAR(box->GetRealLeft() + in.Left + r.Left, x, 2);
      EXPECT_NEAR(box->GetRealTop() + in.Top + r.Top, y, 1);
      EXPECT_NEAR(r.Bottom - r.Top, h, 1);
    }
  }

  TElement* ById(const std::string& Id) {
    for (THtNode* p = Doc.get(); p; p = p->NextNode())
      if (p->Is<TElement>() && static_cast<TElement*>(p)->GetAttribute(u"id") == UTF8ToString(Id))
        return static_cast<TElement*>(p);
    return nullptr;
  }
};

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
  for (const char* id : {"rl", "lr", "rlw", "slr", "srl", "rlp", "lrp", "rlwp", "slrp"}) {
    SCOPED_TRACE(id);
    TElement* box = ById(id);
    ASSERT_TRUE(box && box->SelfFlow());
    ASSERT_TRUE(theirs.count(id) && theirs.count(std::string(id) + "1"));
    const TRectF b = box->BorderRect(), t = theirs[id];
    const Single left = box->GetRealLeft() + b.Left, top = box->GetRealTop() + b.Top;
    EXPECT_NEAR(left, t.Left, 1);
    EXPECT_NEAR(top, t.Top, 1);
    EXPECT_NEAR(b.Right - b.Left, t.Right, 1);
    EXPECT_NEAR(b.Bottom - b.Top, t.Bottom, 1);
    // The first word: where chromium puts its span (the span's box is the glyphs'
    // height across the line, ours the line's; the left edges agree within 2 px).
    THtLineBlock* first = box->SelfFlow()->FirstBlock;
    while (first && !first->Flags.Contains(trfText)) first = first->NextBlock;
    ASSERT_TRUE(first);
    const TRectF w = first->R(), tw = theirs[std::string(id) + "1"];
    const TRectF in = box->InnerRect();
    const Single wx = box->GetRealLeft() + in.Left + w.Left, wy = box->GetRealTop() + in.Top + w.Top;
    EXPECT_NEAR(wx, tw.Left, 2);
    EXPECT_NEAR(wy, tw.Top, 1) << "the line starts at the top, or at the bottom when it reads upwards";
    EXPECT_NEAR(w.Bottom - w.Top, tw.Bottom, 1) << "the word runs along the line";
  }
}

// Blocks inside vertical boxes (tests/fixtures/render/vertical_blocks.html,
// golden vertical_blocks.txt from tools/golden/vertical_blocks.py): every box
// within 1 px, and the first word of each block (a span) where its lines start.
TEST_F(VerticalGolden, NestedBlocksMatchChromium) { ExpectBoxesAsChromium("vertical_blocks"); }

// Atomic boxes in turned lines (vertical_atomic.html, golden from
// tools/golden/vertical_blocks.py): a box's width counts across the line and its
// height along it; in the vertical modes it centres on the text, in sideways-lr
// it stands on the baseline; top and bottom are the line's right and left
// edges (sideways-lr: left and right). The words after some boxes in spans.
TEST_F(VerticalGolden, AtomicBoxesInTurnedLinesMatchChromium) { ExpectBoxesAsChromium("vertical_atomic"); }

TEST_F(VerticalGolden, PointerFindsWordsAndCaretsAsChromium) {
  NewDocument();
  Doc->Parse(UTF8ToString(ReadFileBytes("tests/fixtures/render/vertical_boxes.html")));
  Doc->CalcSize(800, 600);
  TBitmap bitmap;  // hit tests see what was painted
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(800, 2000);
  const TRect all{0, 0, 800, 2000};
  Doc->Draw(&bitmap.Canvas(), all, all, 0, 0, 0);
  std::istringstream golden(ReadFileBytes("tests/fixtures/render/vertical_hits.txt"));
  std::string top, node;
  Integer x, y, offset, points = 0;
  double cx, cy;
  while (golden >> x >> y >> top >> node >> offset >> cx >> cy) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    ++points;
    IPtr<IHtNodeList> at = Doc->ElementsFromPoint(Single(x), Single(y));
    TElement* ours = nullptr;
    for (Integer i = 0; i < at->GetCount() && !ours; ++i)
      if (auto* e = static_cast<TElement*>(at->GetNode(i)); !e->IsText()) ours = e;
    ASSERT_TRUE(ours);
    EXPECT_EQ(ToUTF8(ours->GetAttribute(u"id")), top) << "the element under the point";
    TElement* e = nullptr;
    Integer pos = 0;
    Doc->GetNearestElement(x, y, e, pos);
    ASSERT_TRUE(e && e->IsText() && e->GetParent());
    EXPECT_EQ(ToUTF8(e->GetParent()->GetAttribute(u"id")), node) << "the text of the nearest caret";
    // Positions count from 1. Past the end of a line chromium puts the caret
    // before the blank that ends it, ours after it (as on upright lines).
    const String& text = static_cast<TTextElement*>(e)->Text();
    const bool afterBlank = pos - 1 == offset + 1 && offset < Integer(text.size()) && text[size_t(offset)] == u' ';
    if (afterBlank) continue;
    auto* t = static_cast<TTextElement*>(e);
    // A point on the middle of a character may go to either side of it.
    const Single mid = (t->CharPoint(pos, false).Y + t->CharPoint(offset + 1, false).Y) / 2;
    if (std::abs(pos - 1 - offset) == 1 && std::fabs(mid - Single(y)) <= 1) continue;
    EXPECT_EQ(pos - 1, offset) << "the caret position";
    const TPointF c = t->CharPoint(pos, false);
    EXPECT_NEAR(c.X, cx, 1.5) << "the caret's line";
    EXPECT_NEAR(c.Y, cy, 1.5) << "the caret's place down the line";
  }
  EXPECT_GT(points, 200) << "the golden table was read";
}


// The selection fills the band of its line across the text in every writing
// mode, beside a small word in a line a big one makes thick: no gap at the
// line's edge and nothing spilt over it.
TEST_F(VerticalGolden, SelectionFillsTheLineBand) {
  const struct {
    const char* Mode;
    bool Turned, FromRight;
  } kModes[] = {{"horizontal-tb", false, false},
                {"vertical-rl", true, true},
                {"vertical-lr", true, false},
                {"sideways-lr", true, false}};
  for (const auto& m : kModes) {
    SCOPED_TRACE(m.Mode);
    LayOut(u"html,body{margin:0;padding:0;background:#fff}",
           u"<div id=v style='writing-mode:" + UTF8ToString(m.Mode) +
               u";width:200px;height:200px;font:16px \"DejaVu Sans\"'>ab cd <span style='font-size:40px'>W</span></div>",
           300, 300);
    TElement* v = ById("v");
    ASSERT_TRUE(v && v->SelfFlow() && v->SelfFlow()->LineCount() >= 1);
    const Single band = v->SelfFlow()->GetLine(0)->Height;
    // The blank after "ab": no glyph across the whole band (a blank folded
    // into the word's block is the block's end).
    THtLineBlock* blank = nullptr;
    TRectF r;
    for (THtLineBlock* b = v->SelfFlow()->FirstBlock; b && !blank; b = b->NextBlock)
      if (b->Flags.Contains(trfSpace) || b->BlankFolded()) {
        blank = b;
        r = b->R();
        if (b->BlankFolded()) r.Left += FoldedWordWidth(b);
      }
    ASSERT_TRUE(blank);
    const int along = int(m.Turned ? (r.Top + r.Bottom) / 2 : (r.Left + r.Right) / 2);
    ASSERT_TRUE(Doc->Selection);
    Doc->EnableSelection = true;
    Doc->Selection->SelectAll();
    Doc->UpdateSelectionRanges();
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(300, 300);
    const TRect all{0, 0, 300, 300};
    Doc->Draw(&bitmap.Canvas(), all, all, 0, 0, 0);
    // Across the line at a distance from its start edge.
    const auto white = [&](Single Across) {
      const int a = int(std::floor(m.FromRight ? 200 - Across : Across));
      const Byte* p = m.Turned ? bitmap.ScanLine(along) + 4 * a : bitmap.ScanLine(a) + 4 * along;
      return p[0] == 255 && p[1] == 255 && p[2] == 255;
    };
    EXPECT_FALSE(white(0.5f)) << "the line's start edge";
    EXPECT_FALSE(white(band / 2));
    EXPECT_FALSE(white(band - 1.5f)) << "the line's far edge";
    EXPECT_TRUE(white(band + 2)) << "past the line";
  }
}

}  // namespace
