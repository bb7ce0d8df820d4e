// The document selection's counts, select all, its ends as absolute character
// positions across a rebuild, shrinking to text, and cell mode (a rectangle of
// one table's cells, nested tables), on pages laid out on the fixed-metrics canvas.
#include <gtest/gtest.h>

#include "render/tables/tableelement.h"
#include "render_test_util.h"

namespace {

class DocSelection : public SelectionPageTest {
 protected:
  TDocSelection& Sel() { return *Doc->Selection; }
  std::string Selected() { return ToUTF8(Doc->GetSelectedText()); }
  // The first text under the element with that id (its descendants walked).
  TTextElement* TextIn(const char* Id) {
    for (THtNode* n = E(Id)->NextNode(); n; n = n->NextNode())
      if (n->Is<TTextElement>()) return static_cast<TTextElement*>(n);
    return nullptr;
  }
  void Select(TElement* A, Integer APos, TElement* B, Integer BPos) {
    Sel().Clear();
    Sel().SetStart(A, APos);
    Sel().SetEnd(B, BPos);
  }
};

TEST_F(DocSelection, VisibleLengthCountsShownCharacters) {
  Page(u"<p id=a>foo bar</p><p id=b>x   y<b id=i>zz</b></p><p id=c>end</p>");
  TTextElement* a = Text("a");
  Select(a, 5, a, 8);  // "bar"
  EXPECT_EQ(Sel().VisibleLength(), 3);
  Select(a, 8, a, 5);  // backwards, the same characters
  EXPECT_EQ(Sel().VisibleLength(), 3);
  // From "bar" to the "e" of "end": bar, "x y" (collapsed), "zz", "e".
  Select(a, 5, Text("c"), 2);
  EXPECT_EQ(Sel().VisibleLength(), 3 + 3 + 2 + 1);
  // From the blanks before a paragraph (collapsed: they show nothing).
  Page(u"<div id=d>\n  <p id=x>xyz</p></div>");
  Select(Text("d"), 1, Text("x"), 3);
  EXPECT_EQ(Sel().VisibleLength(), 2);
  Sel().Clear();
  EXPECT_EQ(Sel().VisibleLength(), 0);
}

TEST_F(DocSelection, SelectAllCoversTheBody) {
  Page(u"<p id=a>  one</p><div><p>two <i id=i>three</i></p></div>");
  Sel().SelectAll();
  EXPECT_TRUE(Sel().AllSelected());
  EXPECT_EQ(Selected(), "one\r\ntwo three");
  EXPECT_EQ(Sel().VisibleLength(), 3 + 4 + 5);
  Select(Text("a"), 2, Text("i"), 6);
  EXPECT_FALSE(Sel().AllSelected());
  // The element holding it all: the body (the inline wrapper of the end is not).
  EXPECT_EQ(Sel().TopElement(), E("body"));
  Select(Text("i"), 1, Text("i"), 3);
  EXPECT_EQ(Sel().TopElement(), E("i")->GetParent());  // the one-child i is passed up
  Sel().Clear();
  EXPECT_THROW(Sel().TopElement(), EAssertionFailed);
}

// Text that is not rendered is neither copied as text nor as HTML, nor found.
TEST_F(DocSelection, HiddenTextIsLeftOut) {
  Page(u"<p id=a>shown<span style=\"display:none\">secret</span> words <span style=\"visibility:hidden\">ghost</span>"
       u"end</p><div style=\"display:none\"><p>gone</p></div><p id=z>last</p>");
  Sel().SelectAll();
  EXPECT_EQ(Selected(), "shown words end\r\nlast");
  const std::string html = ToUTF8(Doc->GetSelectedHTML());
  for (const char* word : {"secret", "ghost", "gone"}) EXPECT_EQ(html.find(word), std::string::npos) << html;
  EXPECT_NE(html.find("shown"), std::string::npos) << html;
  for (const char16_t* word : {u"secret", u"ghost", u"gone"}) {
    Integer pos = 1;
    EXPECT_EQ(Doc->FindText(word, pos, Text("a"), true, false), nullptr) << ToUTF8(word);
  }
  Integer pos = 1;
  EXPECT_EQ(Doc->FindText(u"last", pos, Text("a"), true, false), Text("z"));
}

TEST_F(DocSelection, LastSelectedAndFonts) {
  Page(u"<p id=a>abc <span id=s style='font-family:serif'>de</span> <b id=b>fg</b></p>");
  // Ending before the first character of b: nothing of it is selected.
  Select(Text("a"), 1, Text("b"), 1);
  EXPECT_EQ(Sel().LastSelected(), E("a")->GetNode(2));
  Select(Text("a"), 1, Text("b"), 2);
  EXPECT_EQ(Sel().LastSelected(), Text("b"));
  EXPECT_EQ(Sel().SelectedFontCount(), 2);  // fixed and serif
  Select(Text("a"), 1, Text("a"), 3);
  EXPECT_EQ(Sel().SelectedFontCount(), 1);
}

TEST_F(DocSelection, ShrinktoTextMovesEndsOntoText) {
  Page(u"<p id=a>abc</p><p id=b>def</p>");
  // Both ends the body: from its first text to the end of its last.
  Sel().Clear();
  Sel().SetStart(E("body"), 0);
  Sel().SetEnd(E("body"), 1);
  Sel().ShrinktoText();
  EXPECT_EQ(Sel().RealEndElement, Text("b"));
  EXPECT_EQ(Sel().RealEndPos, 4);
  EXPECT_EQ(Sel().RealStartElement, Text("a"));
  // Start after the last character of a: moves on to b only in the same block.
  Select(Text("a"), 4, Text("b"), 3);
  Sel().ShrinktoText();
  EXPECT_EQ(Sel().RealStartElement, Text("a"));
  // Backwards: inverted first.
  Select(Text("b"), 2, E("a"), 0);
  Sel().ShrinktoText();
  EXPECT_EQ(Sel().StartElement, Text("a"));
  EXPECT_EQ(Sel().EndElement, Text("b"));
  EXPECT_EQ(Sel().EndPos, 2);
}

TEST_F(DocSelection, AbsolutePositionsRoundTripAndSurviveARebuild) {
  const String html = u"<p id=a>abc   def</p><p id=b>ghi <b>jk</b> lm</p><pre id=c>one\ntwo</pre>";
  Page(html);
  struct Case {
    const char* Start;
    Integer Child, StartPos;
    const char* End;
    Integer EndChild, EndPos;
  } cases[] = {{"a", 0, 1, "a", 0, 4}, {"a", 0, 7, "b", 2, 2}, {"b", 0, 2, "c", 0, 6}, {"a", 0, 2, "c", 0, 8}};
  for (const Case& c : cases) {
    Page(html);
    Select(Text(c.Start, c.Child), c.StartPos, Text(c.End, c.EndChild), c.EndPos);
    const std::string text = Selected();
    const Integer as = Sel().AbsoluteStart(), ae = Sel().AbsoluteEnd();
    ASSERT_LT(as, ae) << text;
    // Written back into the same document: the same ends.
    Sel().Clear();
    Sel().SetAbsoluteStart(as);
    Sel().SetAbsoluteEnd(ae);
    EXPECT_EQ(Selected(), text);
    EXPECT_EQ(Sel().AbsoluteStart(), as);
    EXPECT_EQ(Sel().AbsoluteEnd(), ae);
    // Saved, the document made again from the same markup, restored.
    Sel().SaveSelection();
    const Integer ss = Sel().FSavedStart, se = Sel().FSavedEnd;
    Page(html);
    Sel().FSavedStart = ss, Sel().FSavedEnd = se;
    Sel().RestoreSelection();
    EXPECT_EQ(Selected(), text);
    EXPECT_EQ(Sel().AbsoluteStart(), as);
    EXPECT_EQ(Sel().AbsoluteEnd(), ae);
  }
  // An empty selection saves nothing; restoring it clears.
  Sel().Clear();
  Sel().SaveSelection();
  EXPECT_EQ(Sel().FSavedStart, -1);
  Select(Text("a"), 1, Text("a"), 3);
  Sel().RestoreSelection();
  EXPECT_TRUE(Sel().Empty());
  // Out of range: clamped to the document, nothing read outside a text.
  Sel().SetAbsoluteStart(-50);
  Sel().SetAbsoluteEnd(100000);
  EXPECT_EQ(Sel().RealEndElement, Text("c"));
  EXPECT_FALSE(Selected().empty());
}

constexpr char16_t kGrid[] =
    u"<p id=before>before</p><table id=t>"
    u"<tr><td id=c00>a</td><td id=c01>b</td><td id=c02>c</td></tr>"
    u"<tr><td id=c10>d</td><td id=c11>e</td><td id=c12>f</td></tr>"
    u"<tr><td id=c20>g</td><td id=c21><table id=n><tr><td id=n0>x</td><td id=n1>y</td></tr></table></td>"
    u"<td id=c22>i</td></tr></table><p id=after>after</p>";

TEST_F(DocSelection, CellModeMakesARectangleOfCells) {
  Page(kGrid);
  // Within one cell: text mode.
  Select(TextIn("c00"), 1, TextIn("c00"), 2);
  EXPECT_FALSE(Sel().CellMode);
  // From one cell into another: the two cells, positions 0 and 1.
  Select(TextIn("c01"), 1, TextIn("c12"), 1);
  EXPECT_TRUE(Sel().CellMode);
  EXPECT_TRUE(Sel().SingleTable);
  EXPECT_EQ(Sel().StartElement, E("c01"));
  EXPECT_EQ(Sel().EndElement, E("c12"));
  EXPECT_EQ(Sel().StartPos, 0);
  EXPECT_EQ(Sel().EndPos, 1);
  EXPECT_EQ(Sel().SelectedTable(), E("t"));
  EXPECT_EQ(Sel().SelectedRows(), 2);
  EXPECT_EQ(Sel().SelectedCols(), 2);
  const auto in = [&](const char* Id) { return Sel().InSelection(E(Id)); };
  EXPECT_TRUE(in("c01") && in("c02") && in("c11") && in("c12"));
  EXPECT_FALSE(in("c10"));  // between in document order, outside the columns
  EXPECT_FALSE(in("c00") || in("c20") || in("before") || in("t"));
  EXPECT_TRUE(Sel().InSelection(TextIn("c02")));
  EXPECT_EQ(Sel().FirstCell(), E("c01"));
  EXPECT_EQ(Sel().LastCell(), E("c12"));
  EXPECT_EQ(Sel().TopCell(), nullptr);
  EXPECT_TRUE(Sel().IsTopSelectedCell(E("c00")));
  EXPECT_TRUE(Sel().PartiallyInSelection(E("t")));
  const std::string rightwards = Selected();
  // Dragged leftwards (the later cell in an earlier column): the same columns.
  Select(TextIn("c02"), 1, TextIn("c11"), 1);
  EXPECT_EQ(Sel().SelectedCols(), 2);
  EXPECT_TRUE(in("c12") && in("c01"));
  EXPECT_FALSE(in("c00") || in("c10"));
  // Its copied text holds every cell of the rectangle, those of the first row
  // before the start cell too.
  EXPECT_EQ(Selected(), rightwards);
  EXPECT_NE(rightwards.find('b'), std::string::npos);
  // Back into the start cell while in cell mode: that one cell, not empty.
  Sel().SetEnd(TextIn("c02"), 1);
  EXPECT_EQ(Sel().StartElement, E("c02"));
  EXPECT_EQ(Sel().EndElement, E("c02"));
  EXPECT_FALSE(Sel().Empty());
  EXPECT_EQ(Sel().SelectedCols(), 1);
  EXPECT_EQ(Sel().TopCell(), E("c02"));
  // The whole table: the table itself is in, and covered whole.
  Select(TextIn("c00"), 1, TextIn("c22"), 2);
  EXPECT_TRUE(in("t"));
  EXPECT_EQ(Sel().SelectedRows(), 3);
  EXPECT_EQ(Sel().SelectedCols(), 3);
  EXPECT_EQ(Selected().find("before"), std::string::npos);
  // Out of the table again: text mode, no single table.
  Select(TextIn("before"), 2, TextIn("after"), 2);
  EXPECT_FALSE(Sel().CellMode);
  EXPECT_EQ(Sel().SelectedRows(), 0);
  EXPECT_EQ(Sel().SelectedTable(), nullptr);
}

TEST_F(DocSelection, NestedTableCellStandsForItsOuterCell) {
  Page(kGrid);
  // From a cell of the nested table to a cell of the outer one.
  Select(TextIn("n1"), 1, TextIn("c02"), 1);
  EXPECT_TRUE(Sel().CellMode);
  EXPECT_TRUE(Sel().SingleTable);
  EXPECT_EQ(Sel().RealStartElement, E("c02"));
  EXPECT_EQ(Sel().RealEndElement, E("c21"));
  EXPECT_EQ(Sel().SelectedTable(), E("t"));
  // Inside the nested table: its own cells.
  Select(TextIn("n0"), 1, TextIn("n1"), 1);
  EXPECT_EQ(Sel().SelectedTable(), E("n"));
  EXPECT_TRUE(Sel().InSelection(E("n1")));
  EXPECT_FALSE(Sel().InSelection(E("c21")));
}

TEST_F(DocSelection, CellSelectionSurvivesARebuild) {
  Page(kGrid);
  Select(TextIn("c01"), 1, TextIn("c12"), 1);
  Sel().SaveSelection();
  const Integer ss = Sel().FSavedStart, se = Sel().FSavedEnd;
  EXPECT_TRUE(Sel().FSavedCellMode);
  Page(kGrid);
  Sel().FSavedStart = ss, Sel().FSavedEnd = se, Sel().FSavedCellMode = true;
  Sel().RestoreSelection();
  EXPECT_TRUE(Sel().CellMode);
  EXPECT_EQ(Sel().RealStartElement, E("c01"));
  EXPECT_EQ(Sel().RealEndElement, E("c12"));
  EXPECT_EQ(Sel().SelectedRows(), 2);
}

}  // namespace
