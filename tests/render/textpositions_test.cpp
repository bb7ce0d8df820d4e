// Text elements' numberings, points and word or paragraph selection on pages laid
// out on the fixed-metrics canvas (10px text: a character 5px wide, lines 12px
// high).
#include <gtest/gtest.h>

#include <cmath>

#include "render_test_util.h"

namespace {

class TextPositions : public SelectionPageTest {
 protected:
  TDocSelection& Sel() { return *Doc->Selection; }
  std::string Selected() { return ToUTF8(Doc->GetSelectedText()); }
};

TEST_F(TextPositions, NumberingsSkipCollapsedWhiteSpace) {
  Page(u"<p id=n>abc   def</p><pre id=p>abc   def</pre>");
  TTextElement* n = Text("n");
  EXPECT_EQ(n->VisibleLength(), 7);
  EXPECT_EQ(ToUTF8(n->VisibleText()), "abc def");
  EXPECT_EQ(n->VisibleCharIndex(7), 5);  // the d
  EXPECT_EQ(n->RealCharIndex(5), 7);
  EXPECT_EQ(n->CharIndex(5), 7);
  EXPECT_EQ(n->FirstChar(), 1);
  EXPECT_EQ(n->LastChar(), 9);
  EXPECT_EQ(n->LastVisibleChar(), 9);
  EXPECT_EQ(n->AbsolutePositionDelta(), 7);
  const Integer base = n->AbsoluteLinePosition();
  EXPECT_EQ(n->AbsoluteCharPosition(7), base + 4);
  EXPECT_EQ(n->AbsoluteCharPosition(1), base);
  EXPECT_EQ(Text("p")->VisibleLength(), 9);
  // Out of range: clamped, never a read outside the text.
  EXPECT_EQ(n->VisibleCharIndex(-5), 0);
  EXPECT_EQ(n->VisibleCharIndex(100), 8);
  EXPECT_EQ(n->RealCharIndex(100), 10);
  EXPECT_EQ(n->CharIndex(100), 10);
  EXPECT_EQ(n->CharBlock(-3), n->LineBlocks().GetBlock(0));
  EXPECT_EQ(n->AbsoluteCharPosition(500), base + 7);
  // The element versions: the last text among the descendants.
  Page(u"<p id=q>one <b>two</b> <i id=i></i></p>");
  EXPECT_EQ(E("q")->LastRun(), static_cast<TTextElement*>(E("q")->GetNode(2))->LastRun());
  EXPECT_EQ(E("i")->LastRun(), E("i")->FirstRun());  // its own edge
  EXPECT_EQ(E("i")->LastChar(), 0);
}

TEST_F(TextPositions, PointsOfPositions) {
  Page(u"<p id=a style='margin-left:20px'>abcdef</p><p id=w style='width:40px'>aaaa bbbb</p>"
       u"<p id=r dir=rtl style='width:100px'>\u05D0\u05D1\u05D2</p>");
  TTextElement* a = Text("a");
  EXPECT_EQ(a->CharPoint(1, false).X, 20);
  EXPECT_EQ(a->CharPoint(3, false).X, 30);
  EXPECT_EQ(a->CharPoint(7, false).X, 50);   // after the last: the right edge
  EXPECT_EQ(a->CharPoint(-9, false).X, 20);  // clamped
  EXPECT_EQ(a->CharPoint(99, false).X, 50);
  EXPECT_EQ(a->CharPoint(1, false).Y, 0);
  // The second line starts at "bbbb"; after the previous: the end of line one.
  TTextElement* w = Text("w");
  const TPointF second = w->CharPoint(6, false), after = w->CharPoint(6, true);
  EXPECT_EQ(second.X, 0);
  EXPECT_EQ(second.Y, 24);
  EXPECT_GT(after.X, 0);
  EXPECT_EQ(after.Y, 12);
  // Right to left: the first position at the right edge.
  TTextElement* r = Text("r");
  ASSERT_EQ(r->LineBlocks().GetBlock(0)->Bidi, bdRTL);
  {
    EXPECT_GT(r->CharPoint(1, false).X, r->CharPoint(4, false).X);
    EXPECT_EQ(r->CharPoint(1, false).X - r->CharPoint(2, false).X, 5);
  }
}

TEST_F(TextPositions, CharacterUnderAPoint) {
  Page(u"<p id=a>abcdef</p><p id=w style='width:40px'>aaaa bbbb</p>");
  TTextElement* a = Text("a");
  struct Case {
    Single X;
    Integer Char;
  } cases[] = {{0, 1}, {1, 1}, {5, 1}, {6, 2}, {12, 3}, {29, 6}, {30, 0}};  // the right edge is off the line
  for (const Case& c : cases) EXPECT_EQ(a->CharAtPoint(c.X, 5), c.Char) << c.X;
  EXPECT_EQ(a->CharAtPoint(5, 50), 0);  // on no line
  EXPECT_EQ(a->LineAt(5, 5), 0);
  EXPECT_EQ(a->LineAt(5, 13), -1);
  TTextElement* w = Text("w");
  EXPECT_EQ(w->LineAt(3, 13), 1);
  EXPECT_EQ(w->CharAtPoint(8, 13), 7);  // the second b, on line two
  EXPECT_EQ(w->Rects(1).Left, 0);
  EXPECT_EQ(w->Rects(1).Right, 20);
  EXPECT_EQ(w->Rects(5).Right, 0);
}

// A 3,000-character line, measured in chunks, gives what measuring each prefix gives.
TEST_F(TextPositions, CharacterUnderAPointOnALongLine) {
  String line;
  for (int i = 0; i < 3000; ++i) line += Char(u'a' + i % 26);
  Page(u"<pre id=p>" + line + u"</pre>");
  TTextElement* p = Text("p");
  const Single width = p->TextWidth(line, 1, -1);
  const auto prefix = [&](Single X) {
    Integer n = 1;
    while (n < 3000 && std::round(p->TextWidth(line, 1, n)) < std::round(X)) ++n;
    return n;
  };
  for (Single x : {0.0f, 2.0f, 2.5f, 320.0f, 321.0f, 7777.0f, width - 3, width - 1})
    EXPECT_EQ(p->CharAtPoint(x, 5), prefix(x)) << x;
}

TEST_F(TextPositions, LineStartsAndEnds) {
  Page(u"<p id=a>one<br>two <span id=s>three</span></p><p id=w style='width:30px'><span>aaaa</span> "
       u"<span>bbbb</span></p>");
  EXPECT_TRUE(Text("a")->IsLineStart());
  EXPECT_TRUE(Text("a", 2)->IsLineStart());  // after a br
  EXPECT_FALSE(Text("s")->IsLineStart());
  EXPECT_FALSE(Text("a", 2)->IsLineEnd());
  EXPECT_TRUE(Text("s")->IsLineEnd());
  EXPECT_TRUE(Text("s")->IsNext(Text("a", 2)));
  EXPECT_FALSE(Text("s")->IsNext(Text("a", 0)));
  EXPECT_EQ(Text("a", 2)->NextTextElement(), Text("s"));
  EXPECT_EQ(Text("s")->PreviousTextElement(), Text("a", 2));
  auto* bbbb = static_cast<TTextElement*>(E("w")->GetNode(2)->GetNode(0));
  EXPECT_TRUE(bbbb->IsLineStart());  // wrapped onto a line of its own
}

TEST_F(TextPositions, SelectionRangeBothWays) {
  Page(u"<p id=a>abcdefgh</p>");
  TTextElement* a = Text("a");
  Sel().SetStart(a, 3);
  Sel().SetEnd(a, 9);
  a->GetSelectionRange();
  EXPECT_EQ(a->SelStart(), 3);
  EXPECT_EQ(a->SelEnd(), 8);
  Sel().SetStart(a, 9);
  Sel().SetEnd(a, 3);
  a->GetSelectionRange();
  EXPECT_EQ(a->SelStart(), 3);
  EXPECT_EQ(a->SelEnd(), 8);
  EXPECT_EQ(ToUTF8(a->SelectedText()), "cdefgh");
}

TEST_F(TextPositions, WordSelection) {
  struct Case {
    const char16_t* Html;
    Integer Pos;
    const char* Word;
  } cases[] = {
      {u"foo bar,baz", 6, "bar"},   {u"foo bar,baz", 5, "bar"}, {u"foo bar,baz", 10, "baz"},
      {u"foo bar,baz", 1, "foo"},   {u"x(a+b)", 3, "a"},        {u"a\u00A0bcd", 4, "bcd"},
      {u"foo bar", -4, "foo"},      {u"foo bar", 99, "bar"},
  };
  for (const Case& c : cases) {
    Page(String(u"<p id=a>") + c.Html + u"</p>");
    Sel().Clear();
    // The pointer's press places the start before the word scan runs.
    Sel().SetStart(Text("a"), std::max<Integer>(1, std::min<Integer>(c.Pos, 7)));
    Text("a")->SelectWordAt(c.Pos);
    EXPECT_EQ(Selected(), c.Word) << ToUTF8(c.Html) << " at " << c.Pos;
  }
  // On a space nothing is selected.
  Page(u"<p id=a>foo bar</p>");
  Sel().Clear();
  Text("a")->SelectWordAt(4);
  EXPECT_TRUE(Sel().Empty());
  EXPECT_EQ(ToUTF8(Text("a")->GetWordAt(6)), "bar");
  EXPECT_EQ(ToUTF8(Text("a")->GetWordAt(4)), "");
}

TEST_F(TextPositions, ParagraphSelection) {
  Page(u"<div><p id=p>one <b id=b>two</b> three</p><p>next</p><h6 id=h>six</h6></div>");
  Text("b")->SelectPara();
  EXPECT_EQ(Selected(), "one two three");
  Sel().Clear();
  Text("h")->SelectPara();  // h6 is not a paragraph here
  EXPECT_TRUE(Sel().Empty());
  Page(u"<blockquote><h6 id=h>six</h6></blockquote>");
  Text("h")->SelectPara();
  EXPECT_EQ(Selected(), "six");
}

TEST_F(TextPositions, ReplacingAWordAndTheSelectedText) {
  Page(u"<p id=a>foo bar baz</p>");
  Text("a")->ReplaceWordAt(6, u"qu");
  EXPECT_EQ(ToUTF8(Text("a")->Content()), "foo qu baz");
  EXPECT_TRUE(Sel().Empty());
  // A shorter text: the selection covers what was put in, inside the text.
  Page(u"<p id=a>abcdefgh</p>");
  TTextElement* a = Text("a");
  Sel().SetStart(a, 9);
  Sel().SetEnd(a, 3);  // backwards
  Sel().SetText(u"X");
  EXPECT_EQ(ToUTF8(a->Content()), "abX");
  EXPECT_FALSE(Sel().Inverted());
  EXPECT_EQ(Sel().RealStartPos, 3);
  EXPECT_EQ(Sel().RealEndPos, 4);
  EXPECT_EQ(Selected(), "X");
  // Across elements and in cell mode nothing changes.
  Page(u"<p id=a>abc</p><p id=b>def</p>");
  Sel().SetStart(Text("a"), 2);
  Sel().SetEnd(Text("b"), 2);
  Sel().SetText(u"Z");
  EXPECT_EQ(ToUTF8(Text("a")->Content()), "abc");
  EXPECT_EQ(ToUTF8(Text("b")->Content()), "def");
}

}  // namespace

namespace {

TEST_F(TextPositions, HitOnlyOnItsBlocksAndHiddenWhenCollapsed) {
  // The second line is made tall by a box: its text sits low, below a gap.
  Page(u"<p id=g style='width:40px'>aaaa bbbb<span style='display:inline-block;height:40px;width:1px'></span></p>"
       u"<p id=s><b id=b>x</b> <i>y</i></p>");
  TTextElement* g = Text("g");
  ASSERT_GE(g->LineBlocks().Count(), 2);
  const TRectF first = g->LineBlocks().GetBlock(0)->R();
  const TRectF last = g->LineBlocks().GetBlock(g->LineBlocks().Count() - 1)->R();
  ASSERT_LT(first.Bottom, last.Top);
  const Single x = first.Left + 2;
  EXPECT_TRUE(g->HitTestLineBlocks(x, first.Top + 1, 0, 0, true, false));
  EXPECT_TRUE(g->HitTestLineBlocks(last.Left + 2, last.Top + 1, 0, 0, true, false));
  // Between the two lines, inside the element's box: no hit.
  EXPECT_FALSE(g->HitTestLineBlocks(x, (first.Bottom + last.Top) / 2, 0, 0, true, false));
  EXPECT_FALSE(g->HitTestLineBlocks(x, first.Top + 1, 0, 0, true, true));  // outside a clip
  EXPECT_FALSE(g->HitTestLineBlocks(x, last.Bottom + 1, 0, 0, true, false));
  // The blank between two inline boxes is shown; a hidden parent hides text.
  TTextElement* blank = static_cast<TTextElement*>(E("s")->GetNode(1));
  EXPECT_TRUE(blank->Visible());
  E("s")->Flags.Exclude(efVisible);
  EXPECT_FALSE(blank->Visible());
}

}  // namespace

namespace {

// The single blank between two words of a text (kept as a flag of the word's
// run) under every way a line places it: its width, justified, hanging at a
// wrap, right to left, down a vertical line. Per case: the caret points of
// positions 1 to 12 and, after the bar, position 10 put at the end of the line
// before; the positions a press finds every 2px along line one | line two; the
// text a drag across two blanks selects.
TEST_F(TextPositions, CaretsPressesAndDragsAtBlanksBetweenWords) {
  struct Case {
    const char16_t* Style;
    const char* Carets;
    const char* Presses;
    const char* Dragged;
  } cases[] = {
      {u"",
       "0,0 5,0 10,0 15,0 20,0 25,0 30,0 35,0 40,0 45,0 50,0 55,0 | 45,0",
       "1 2 2 2 3 3 4 4 4 5 5 6 6 6 7 7 8 8 8 9 9 10 10 10 | 1 2 2 2 3 3 4 4 4 5 5 6 6 6 7 7 8 8 8 9 9 10 10 10", "a bb c"},
      {u"word-spacing:3px",
       "0,0 5,0 10,0 18,0 23,0 28,0 36,0 41,0 46,0 54,0 59,0 64,0 | 54,0",
       "1 2 2 2 3 3 4 4 4 4 5 5 5 6 6 7 7 7 7 8 8 8 9 9 | 1 2 2 2 3 3 4 4 4 4 5 5 5 6 6 7 7 7 7 8 8 8 9 9", "a bb "},
      {u"width:42px;text-align:justify",
       "0,0 5,0 10,0 16,0 21,0 26,0 32,0 37,0 42,0 0,12 5,12 10,12 | 42,0",
       "1 2 2 2 3 3 4 4 4 5 5 5 6 6 7 7 7 8 8 8 9 9 10 10 | 10 11 11 11 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12", "a bb cc dd"},
      {u"width:42px;text-align:right",
       "2,0 7,0 12,0 17,0 22,0 27,0 32,0 37,0 42,0 32,12 37,12 42,12 | 42,0",
       "1 1 2 2 2 3 3 4 4 4 5 5 6 6 6 7 7 8 8 8 9 9 10 10 | 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 11 11 11 12 12 12 12", "a bb cc "},
      {u"white-space:pre-wrap;width:42px",
       "0,0 5,0 10,0 15,0 20,0 25,0 30,0 35,0 40,0 0,12 5,12 10,12 | 45,0",
       "1 2 2 2 3 3 4 4 4 5 5 6 6 6 7 7 8 8 8 9 9 10 10 10 | 10 11 11 11 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12", "a bb cc dd"},
      {u"direction:rtl;width:60px",
       "5,0 10,0 15,0 20,0 25,0 30,0 35,0 40,0 45,0 50,0 55,0 60,0 | 50,0",
       "1 1 1 1 2 2 3 3 3 4 4 5 5 5 6 6 7 7 7 8 8 9 9 9 | 1 1 1 1 2 2 3 3 3 4 4 5 5 5 6 6 7 7 7 8 8 9 9 9", "aa bb "},
      {u"writing-mode:vertical-rl;height:42px",
       "12,0 12,5 12,10 12,15 12,20 12,25 12,30 12,35 12,40 0,0 0,5 0,10 | 12,40",
       "1 2 2 2 3 3 4 4 4 5 5 6 6 6 7 7 8 8 8 9 9 10 10 10 | 10 11 11 11 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12", "a bb cc dd"},
      {u"letter-spacing:2px;width:60px;text-align:center",
       "2,0 9,0 16,0 23,0 30,0 37,0 44,0 51,0 58,0 23,12 30,12 37,12 | 58,0",
       "1 1 1 2 2 2 3 3 3 3 4 4 4 5 5 5 5 6 6 6 7 7 7 7 | 10 10 10 10 10 10 10 10 10 10 10 10 10 11 11 11 11 12 12 12 12 12 12 12", "a bb cc d"},
  };
  const auto point = [](TPointF P) {
    char buf[40];
    snprintf(buf, sizeof buf, "%g,%g", double(P.X), double(P.Y));
    return std::string(buf);
  };
  const TShiftState left{ssLeft};
  for (const Case& c : cases) {
    Page(String(u"<p id=a style='") + c.Style + u"'>aa bb cc dd</p>");
    TTextElement* a = Text("a");
    const bool vertical = String(c.Style).find(u"vertical") != String::npos;
    std::string carets;
    for (Integer i = 1; i <= 12; ++i) carets += (i > 1 ? " " : "") + point(a->CharPoint(i, false));
    carets += " | " + point(a->CharPoint(10, true));
    EXPECT_EQ(carets, c.Carets) << ToUTF8(c.Style);
    std::string presses;
    for (int line = 0; line < 2; ++line)
      for (int k = 0; k < 24; ++k) {
        const Integer along = 1 + 2 * k, across = 5 + 12 * line;
        const Integer x = vertical ? 22 - across : along, y = vertical ? along : across;
        Sel().Clear();
        Doc->OnMouseDown(x, y, true, left);
        Doc->OnMouseDown(x, y, false, left);
        presses += (k > 0 ? " " : line ? " | " : "") + std::to_string(Sel().StartElement == a ? Sel().StartPos : 0);
      }
    EXPECT_EQ(presses, c.Presses) << ToUTF8(c.Style);
    const Integer x0 = vertical ? 17 : 6, y0 = vertical ? 6 : 5, x1 = vertical ? 5 : 33, y1 = vertical ? 8 : 17;
    Doc->OnMouseDown(x0, y0, true, left);
    Doc->OnMouseMove(x1, y1, left);
    Doc->OnMouseDown(x1, y1, false, left);
    EXPECT_EQ(Selected(), c.Dragged) << ToUTF8(c.Style);
  }
  // Below a vertical paragraph followed by collapsed white space: the end of the
  // column under the press.
  Page(u"<p id=a style='writing-mode:vertical-rl;height:42px'>aa bb cc dd</p>\n ");
  for (const auto& [x, at] : std::vector<std::pair<Integer, Integer>>{{17, 10}, {5, 12}}) {
    Sel().Clear();
    Doc->OnMouseDown(x, 47, true, left);
    Doc->OnMouseDown(x, 47, false, left);
    EXPECT_EQ(Sel().StartElement == Text("a") ? Sel().StartPos : 0, at) << x;
  }
  // The end of a text whose blank hangs at a wrap: at the end of the line too.
  const std::pair<const char16_t*, const char*> ends[] = {{u"left", "40,0"}, {u"right", "42,0"}, {u"justify", "42,0"}};
  for (const auto& [align, end] : ends) {
    Page(String(u"<p id=a style='width:42px;text-align:") + align + u"'>aa bb cc <b>dd</b></p>");
    EXPECT_EQ(point(Text("a")->CharPoint(10, false)), end) << ToUTF8(align);
  }
}

}  // namespace
