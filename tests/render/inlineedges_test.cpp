// Inline boxes laid out without edge blocks (nothing at their edges, one text
// inside) against the same boxes kept with edges by an outline of no width, which
// changes neither layout nor paint: what painting draws, client and line
// rectangles, lines, caret points, hover targets, nearest elements and drag
// selections must agree. A restyle to a border brings the edges back, and one
// away drops them again.
#include <gtest/gtest.h>

#include <array>

#include "render_test_util.h"

namespace {

class InlineEdges : public SelectionPageTest {
 protected:
  static std::string Num(Single V) { return std::to_string(std::lround(double(V) * 1000)); }
  static std::string Rect(const TRectF& R) {
    return Num(R.Left) + "," + Num(R.Top) + "," + Num(R.Right) + "," + Num(R.Bottom);
  }
  static std::string Name(TElement* E) {
    if (!E) return "nil";
    if (E->IsText()) return "text of " + Name(E->GetParent());
    return TRecordingDocument::Name(E);
  }
  void Drag(Integer X0, Integer Y0, Integer X1, Integer Y1) {
    Doc->OnMouseDown(X0, Y0, true, {ssLeft});
    Doc->OnMouseMove(X1, Y1, {ssLeft});
    Doc->OnMouseDown(X1, Y1, false, {ssLeft});
  }
  // Everything the page answers about #s and the points around it.
  std::vector<std::string> Facts() {
    std::vector<std::string> r;
    // Every element painting draws, in order (what drawing does besides paint
    // follows it: hooks, link targets, opacity).
    std::string drawn;
    Doc->BeforeElementDraw = [&](TObject*, TElement* X) { drawn += Name(X) + " "; };
    Doc->Draw(&Target, TRect{0, 0, 400, 400});
    Doc->BeforeElementDraw = nullptr;
    r.push_back("drawn " + drawn);
    TElement* s = E("s");
    r.push_back("client " + Rect(s->GetBoundingClientRect()));
    const Integer first = s->StartLine(), last = s->EndLine();
    r.push_back("lines " + std::to_string(first) + ".." + std::to_string(last));
    for (Integer i = 0; i <= last - first; ++i) r.push_back("line rect " + Rect(s->Rects(i)));
    const TPointF a = s->CharPoint(0, false), b = s->CharPoint(2, false);
    r.push_back("carets " + Num(a.X) + "," + Num(a.Y) + " " + Num(b.X) + "," + Num(b.Y));
    for (Integer y = 1; y < 40; y += 2)
      for (Integer x = 0; x < 120; x += 2) {
        const std::string at = std::to_string(x) + "," + std::to_string(y) + " ";
        Doc->OnMouseMove(x, y, {});
        r.push_back(at + "hover " + Name(Doc->FHoverElement) + " top " + Name(Doc->GetElementAt(x, y)));
        TElement* e = nullptr;
        Integer pos = 0;
        Doc->GetNearestElement(x, y, e, pos);
        r.push_back(at + "nearest " + Name(e) + " " + std::to_string(pos));
      }
    for (const auto& [x0, y0, x1, y1] : {std::array<Integer, 4>{2, 5, 60, 17}, {0, 17, 200, 29}, {30, 5, 31, 5}}) {
      Drag(x0, y0, x1, y1);
      r.push_back("selected " + ToUTF8(Doc->GetSelectedText()));
    }
    return r;
  }
};

TEST_F(InlineEdges, BoxesWithoutEdgesAnswerAsWithThem) {
  // 10px fixed text: 5px a character, 12px lines; p is 60px wide so boxes wrap.
  const String css = u"p{width:60px}";
  struct Case {
    const char16_t* Body;
    bool WithoutEdges;  // whether #s goes without edges
  } cases[] = {
      {u"<p>one <span id=s>two three four</span> five</p>", true},      // wrapped over lines
      {u"<p><span id=s>starts</span> a line</p>", true},                  // first in its flow
      {u"<p>aaaaaaaaaa <a id=s href='#x'>link</a> b</p>", true},          // a link, at a line start
      {u"<p style='line-height:30px'>a <i id=s>bc de fg</i> h</p>", true},  // lines taller than the font
      {u"<div><span id=s>ends in a space </span><p>x</p></div>", true},   // its last blank goes
      {u"<p>a <b><i id=s>deep</i></b> c</p>", true},                      // nested in a box with edges
      {u"<p>\u05d0\u05d1 <span id=s>mixed</span> \u05d2\u05d3</p>", true},  // right-to-left text around
      // No break after a box that does not wrap itself, as at an edge.
      {u"<p>aaaa <img style='width:30px;height:5px;white-space:nowrap'><span id=s>wordword</span></p>", true},
      {u"<p>a <b id=s>b<i>c</i></b> d</p>", false},                      // an element inside
      {u"<p>a <span id=s></span> b</p>", false},                          // empty
      {u"<p dir=rtl>\u05d0 <span id=s>bc</span> \u05d3</p>", false},     // a right-to-left flow
      {u"<p>a <span id=s>(b)</span> c</p>", true},                        // punctuation, then a word
      {u"<p>a <span id=s>12 th</span> c</p>", true},                      // a number, then a word
      {u"<p>\u05d0 <span id=s>(b) 1</span> \u05d3</p>", true},           // the same between right-to-left text
      {u"<p>\u05d0 <span id=s>(12)</span> \u05d3</p>", false},           // no strong word: takes its side
      {u"<p>a <span id=s>(\u05d1)</span> c</p>", false},                 // its first strong word right to left
      {u"<p>a <span id=s>/b</span> c</p>", false},                        // a break before its first word
      // Edges needed after the text's blocks are in: after the blank its first
      // block unfolded from the word before, or at the flow's start.
      {u"<p>aaa <span id=s style='white-space:pre-line'>\nbb</span> c</p>", false},
      {u"<p><span id=s> bb</span> c</p>", true},
  };
  // The chain of the flow #s lies in: each block's owner and kind.
  const auto chain = [&] {
    std::string r;
    const auto* c = static_cast<TElement*>(E("s")->Container());
    for (const THtLineBlock* b = c->SelfFlow()->FirstBlock; b; b = b->NextBlock)
      r += Name(b->E) + (b->Flags.Contains(trfInlineStart) ? " [" : b->Flags.Contains(trfInlineEnd) ? " ]" : "") + "|";
    return r;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUTF8(c.Body));
    Page(c.Body, css + u"#s{outline:0 none}");
    ASSERT_EQ(E("s")->LineBlocks().Count(), 2);
    const std::vector<std::string> kept = Facts();
    const std::string keptChain = chain();
    Page(c.Body, css);
    EXPECT_EQ(E("s")->LineBlocks().Count() == 0, c.WithoutEdges);
    if (!c.WithoutEdges) EXPECT_EQ(chain(), keptChain);
    const std::vector<std::string> plain = Facts();
    ASSERT_EQ(plain.size(), kept.size());
    for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(plain[i], kept[i]);
  }
}

TEST_F(InlineEdges, RestyleBringsEdgesBackAndTakesThemAway) {
  const String body = u"<p>one <span id=s>two three</span> four</p>";
  const String css = u"p{width:60px} .framed{border:2px solid red;padding:0 3px}";
  Page(body, css);
  const std::string plain = Rect(E("s")->GetBoundingClientRect());
  Page(u"<p>one <span id=s class=framed>two three</span> four</p>", css);
  const std::string framed = Rect(E("s")->GetBoundingClientRect());
  ASSERT_NE(plain, framed);
  Page(body, css);
  TElement* s = E("s");
  for (const char16_t* cls : {u"framed", u"", u"framed", u""}) {
    s->SetAttribute(u"class", cls);
    Restyle();
    Doc->CalcSize(400, 400);
    Doc->Draw(&Target, TRect{0, 0, 400, 400});
    const bool framedNow = *cls != 0;
    SCOPED_TRACE(framedNow ? "framed" : "plain");
    EXPECT_EQ(s->LineBlocks().Count(), framedNow ? 2 : 0);
    EXPECT_EQ(Rect(s->GetBoundingClientRect()), framedNow ? framed : plain);
    // The text's chain runs through the edges exactly when the box has them.
    THtLineBlock* first = static_cast<TElement*>(s->GetNode(0))->LineBlocks().GetBlock(0);
    ASSERT_TRUE(first->PreviousBlock);
    EXPECT_EQ(first->PreviousBlock->E == s, framedNow);
  }
}

// Below a paragraph that an inline box (with edges) ends, the nearest element is
// the end of its text, not nothing.
TEST_F(InlineEdges, NearestBelowAParagraphEndedByABox) {
  Page(u"<p>one <b id=s style='background:yellow'>two</b></p>");
  ASSERT_EQ(E("s")->LineBlocks().Count(), 2);
  TElement* e = nullptr;
  Integer pos = 0;
  Doc->GetNearestElement(40, 30, e, pos);
  EXPECT_EQ(e, Text("s"));
  EXPECT_EQ(pos, 4);
}

}  // namespace
