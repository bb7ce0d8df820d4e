// Text selection by pointer on pages laid out on the fixed-metrics canvas (10px
// text: a character 5px wide, "i" 2.5px, "W" 10px; lines 12px high): the caret
// position nearest to a point, the nearest element, press-and-move selections
// forwards and backwards, clicks that clear and restart, the end dragged below
// the content, and touch handles.
#include <gtest/gtest.h>

#include "render_test_util.h"

namespace {

class Selection : public SelectionPageTest {
 protected:
  // The selected characters of a text element ("" when none).
  std::string Selected(const char* Id) {
    TTextElement* t = Text(Id);
    if (!t->TextFlags().Contains(tfInSelection)) return "";
    const Integer a = std::max<Integer>(t->SelStart(), 1), b = std::min<Integer>(t->SelEnd(), Integer(t->Text().size()));
    return b >= a ? ToUTF8(t->Text().substr(size_t(a - 1), size_t(b - a + 1))) : "";
  }
  void Drag(Integer X0, Integer Y0, Integer X1, Integer Y1, TShiftState Extra = {}) {
    TShiftState s = Extra;
    s.Include(ssLeft);
    Doc->OnMouseDown(X0, Y0, true, s);
    Doc->OnMouseMove(X1, Y1, s);
    Doc->OnMouseDown(X1, Y1, false, s);
  }
};

TEST_F(Selection, NearestSpaceTakesTheNearerCharacterEdge) {
  Page(u"<p id=a>abcdef</p><p id=w>iWi</p><p id=s>a\U0001F600b</p><p id=r style='margin-left:100px'>xyz</p>");
  struct Case {
    const char* Id;
    Single X;
    Integer Pos;
  } cases[] = {
      {"a", -50, 1}, {"a", 0, 1},  {"a", 1, 1},  {"a", 7, 2},   {"a", 12, 3},  {"a", 13, 4},
      {"a", 29, 7},  {"a", 500, 7},                                            // past the end: after the last
      {"w", 7, 2},   {"w", 8, 3},  {"w", 14, 4},                               // by measured widths, not counts
      {"s", 10, 4},  {"s", 9, 4},                                              // never inside a surrogate pair
      {"r", 100, 1}, {"r", 107, 2}, {"r", 50, 1},                              // from the element's real left
  };
  for (const Case& c : cases) {
    TTextElement* t = Text(c.Id);
    ASSERT_GT(t->LineBlocks().Count(), 0) << c.Id;
    EXPECT_EQ(t->NearestSpace(c.X, t->LineBlocks().GetBlock(0)), c.Pos) << c.Id << " at " << c.X;
  }
}

TEST_F(Selection, NearestElementOfAPoint) {
  Page(u"<p id=a>abc def</p><p id=b>ghi</p>");
  TElement* e = nullptr;
  Integer pos = -1;
  Doc->GetNearestElement(12, 5, e, pos);
  EXPECT_EQ(e, Text("a"));
  EXPECT_EQ(pos, 3);
  Doc->GetNearestElement(6, 17, e, pos);
  EXPECT_EQ(e, Text("b"));
  EXPECT_EQ(pos, 2);
}

// Blocks below margins, borders and padding: the pointer finds their text where
// it was laid out, for hover, the queries by point and the selection.
TEST_F(Selection, TextInsideBoxEdgesIsFound) {
  Page(u"<div id=w><p id=c>abc def</p></div>",
       u"#w{margin:20px 30px;border-top:5px solid;padding:7px 4px} #c{margin:16px 0;border-top:3px solid}");
  // The text's line: 20 + 5 + 7 + 16 + 3 = 51 from the top, 30 + 4 from the left.
  Doc->OnMouseMove(34 + 12, 51 + 5, {});
  EXPECT_EQ(Doc->FHoverElement, E("c"));
  TElement* e = nullptr;
  Integer pos = 0;
  Doc->GetNearestElement(34 + 12, 51 + 5, e, pos);
  EXPECT_EQ(e, Text("c"));
  EXPECT_EQ(pos, 3);
  IPtr<IHtNodeList> at = Doc->ElementsFromPoint(34 + 12, 51 + 5);
  ASSERT_GT(at->GetCount(), 1);
  EXPECT_EQ(at->GetNode(0), E("c"));
  EXPECT_EQ(at->GetNode(1), E("w"));
  Drag(34 + 12, 51 + 5, 34 + 27, 51 + 5);
  EXPECT_EQ(Selected("c"), "c d");
}

TEST_F(Selection, PressAndMoveSelectForwardsAndBackwards) {
  Page(u"<p id=a>abcdef</p><p id=m>middle</p><p id=b>ghjkmn</p>");
  // From inside the first paragraph to inside the third.
  Drag(12, 5, 17, 29);
  TDocSelection* sel = Doc->Selection.get();
  EXPECT_EQ(sel->StartElement, Text("a"));
  EXPECT_EQ(sel->StartPos, 3);
  EXPECT_EQ(sel->EndElement, Text("b"));
  EXPECT_EQ(sel->EndPos, 4);
  EXPECT_FALSE(sel->Inverted());
  EXPECT_EQ(Selected("a"), "cdef");
  EXPECT_EQ(Selected("m"), "middle");
  EXPECT_EQ(Selected("b"), "ghj");
  // The same characters dragged the other way: an inverted selection.
  Drag(17, 29, 12, 5);
  EXPECT_TRUE(sel->Inverted());
  EXPECT_EQ(sel->RealStartElement, Text("a"));
  EXPECT_EQ(sel->RealStartPos, 3);
  EXPECT_EQ(Selected("a"), "cdef");
  EXPECT_EQ(Selected("m"), "middle");
  EXPECT_EQ(Selected("b"), "ghj");
  // Within one text, backwards.
  Drag(27, 5, 7, 5);
  EXPECT_EQ(Selected("a"), "bcde");
  EXPECT_EQ(Selected("m"), "");
  EXPECT_EQ(Selected("b"), "");
}

TEST_F(Selection, AClickClearsAndRestartsWhileShiftKeeps) {
  Page(u"<p id=a>abcdef</p><p id=b>ghjkmn</p>");
  Drag(2, 5, 28, 5);
  ASSERT_EQ(Selected("a"), "abcdef");
  // A plain click: cleared, a new start at the character clicked, nothing selected.
  Doc->OnMouseDown(12, 17, true, {ssLeft});
  Doc->OnMouseDown(12, 17, false, {ssLeft});
  EXPECT_TRUE(Doc->Selection->Empty());
  EXPECT_EQ(Doc->Selection->StartElement, Text("b"));
  EXPECT_EQ(Doc->Selection->StartPos, 3);
  EXPECT_EQ(Selected("a"), "");
  // With shift the press keeps the start; the move extends from it.
  Doc->OnMouseDown(27, 17, true, {ssLeft, ssShift});
  Doc->OnMouseMove(27, 17, {ssLeft, ssShift});
  EXPECT_EQ(Selected("b"), "jkm");
  // Without selection enabled nothing starts.
  Doc->Selection->Clear();
  Doc->EnableSelection = false;
  Drag(2, 5, 28, 5);
  EXPECT_EQ(Doc->Selection->StartElement, nullptr);
}

TEST_F(Selection, BelowTheContentNearTheBottomSelectsToTheEnd) {
  Page(u"<p id=a>abcdef</p><p id=b>ghjkmn</p>");
  Drag(12, 5, 200, 390);
  EXPECT_EQ(Doc->Selection->EndElement, Text("b"));
  EXPECT_EQ(Doc->Selection->EndPos, 7);
  EXPECT_EQ(Selected("a"), "cdef");
  EXPECT_EQ(Selected("b"), "ghjkmn");
}

TEST_F(Selection, TouchHandles) {
  Page(u"<p id=a>abcdef</p><p id=b>ghjkmn</p>");
  TDocSelection* sel = Doc->Selection.get();
  // Handles on one line: the nearer one; above or below the band nothing.
  sel->SetStart(Text("a"), 2);
  sel->SetEnd(Text("a"), 6);
  sel->LeftPoint = {10, 12};
  sel->RightPoint = {30, 12};
  bool left = false;
  struct Case {
    Single X, Y;
    bool Hit, Left;
  } cases[] = {{12, 12, true, true},   {28, 20, true, false}, {19, 12, true, true}, {21, 12, true, false},
               {20, 50, false, false}, {-30, 12, false, false}, {-15, 30, true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(sel->AtPoint(c.X, c.Y, left), c.Hit) << c.X << "," << c.Y;
    if (c.Hit) EXPECT_EQ(left, c.Left) << c.X << "," << c.Y;
  }
  // Grabbing the start handle with touch makes it the moving end.
  Doc->TouchEnabled = true;
  Doc->OnMouseDown(10, 14, true, {ssLeft, ssTouch});
  EXPECT_EQ(Doc->TouchMarkerTracking, tmLeft);
  EXPECT_EQ(sel->EndElement, Text("a"));
  EXPECT_EQ(sel->EndPos, 2);
  Doc->OnMouseMove(7, 17, {ssLeft, ssTouch});
  EXPECT_EQ(sel->EndElement, Text("b"));
  EXPECT_EQ(Selected("a"), "f");
  EXPECT_EQ(Selected("b"), "g");
  Doc->OnMouseDown(7, 17, false, {ssLeft, ssTouch});
  EXPECT_EQ(Doc->TouchMarkerTracking, tmNone);
  EXPECT_FALSE(sel->Empty());
  // A tap away from the handles clears the selection.
  Doc->OnMouseDown(200, 300, true, {ssLeft, ssTouch});
  Doc->OnMouseDown(200, 300, false, {ssLeft, ssTouch});
  EXPECT_TRUE(sel->Empty());
}

// What a copy takes: the selection as text and as HTML, and which elements it
// covers whole.
TEST_F(Selection, CopiedTextAndHTML) {
  Page(u"<p id=a>abcdef</p><p id=m>mid<b id=b>dl</b>e</p><p id=z>gh&lt;jkmn</p><p id=r>x&nbsp;y<br>z</p>");
  TDocSelection* sel = Doc->Selection.get();
  auto text = [&] { return ToUTF8(Doc->GetSelectedText()); };
  auto html = [&] { return ToUTF8(Doc->GetSelectedHTML()); };
  EXPECT_EQ(text(), "");
  EXPECT_EQ(html(), "");
  // Across paragraphs, backwards: a line break between blocks, the paragraphs' tags.
  sel->SetStart(Text("z"), 5);
  sel->SetEnd(Text("a"), 3);
  EXPECT_EQ(text(), "cdef\r\nmiddle\r\ngh<j");
  EXPECT_EQ(html(), "<body id=\"body\"><p id=\"a\">cdef</p><p id=\"m\">mid<b id=\"b\">dl</b>e</p>"
                    "<p id=\"z\">gh&lt;j</p></body>");
  EXPECT_FALSE(Doc->FSelectionOutput);
  struct Case {
    const char* Id;
    bool Text, Full;
  } cases[] = {{"a", true, false}, {"a", false, false}, {"m", false, true}, {"b", false, true},
               {"b", true, true},  {"z", false, false}, {"r", false, false}};
  for (const Case& c : cases)
    EXPECT_EQ(sel->FullSelected(c.Text ? Text(c.Id) : E(c.Id)), c.Full) << c.Id << (c.Text ? " text" : "");
  // From the first character: the paragraph counts as selected from its start.
  sel->SetStart(Text("a"), 1);
  sel->SetEnd(Text("a"), 7);
  EXPECT_TRUE(sel->FullSelected(E("a")));
  EXPECT_EQ(html(), "<body id=\"body\"><p id=\"a\">abcdef</p></body>");
  // A no-break space is a blank in the text and kept in the HTML; a line break is
  // CR LF and <br/>.
  sel->SetStart(Text("r"), 1);
  sel->SetEnd(static_cast<TTextElement*>(E("r")->GetChild(2)), 2);
  EXPECT_EQ(text(), "x y\r\nz");
  EXPECT_EQ(html(), "<body id=\"body\"><p id=\"r\">x&nbsp;y<br/>z</p></body>");
}

}  // namespace
