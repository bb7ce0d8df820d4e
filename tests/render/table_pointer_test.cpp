// The pointer over tables: the designer's insertion marks, hit tests, the
// nearest block of a row, row resizing beside spanning cells, and cell and
// table widths set by the user.
#include <gtest/gtest.h>

#include <cmath>

#include "render/document.h"
#include "render/tables/tableelement.h"
#include "render_test_util.h"

namespace {

class TablePointer : public RenderTest {
 protected:
  // A page of 10px fixed-metrics text; the table "t" sits 30px in from the
  // top left, its rows 30px high.
  void Lay(const String& Body, const String& Css = String()) {
    Load(u"<!DOCTYPE html><html><body>" + Body + u"</body></html>",
         u"html,body{margin:0;padding:0;font-family:fixed;font-size:10px} #t{margin:30px} td{height:30px}" + Css);
    Doc->CalcSize(400, 300);
    // Painted once: the pointer goes only over what was drawn.
    Doc->DoubleBuffered = false;
    Doc->Draw(&Target, TRect{0, 0, 400, 300});
  }
  TObject Target;
  TTableElement* T(const char* Id = "t") { return static_cast<TTableElement*>(E(Id)); }
  // The table's content origin in the document.
  static TPointF Origin(TTableElement* Tab) {
    return {Tab->GetRealLeft() + Tab->Box().OuterRect.Left + Tab->LeftDelta(),
            Tab->GetRealTop() + Tab->Box().OuterRect.Top + Tab->TopDelta()};
  }
  static Integer Round(Single V) { return Integer(std::lround(V)); }
};

TEST_F(TablePointer, TheDesignerTracksRowAndColumnMarks) {
  Lay(u"<table id=t><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>", u"td{width:40px}");
  TTableElement* t = T();
  ASSERT_NE(t, nullptr);
  Doc->DesignerGrid = true;
  Doc->Options = {hoAddColMarks, hoAddRowMarks};
  const TPointF o = Origin(t);
  const Single row0 = t->Row(0)->Box().OuterRect.Bottom, row1 = t->Row(1)->Box().OuterRect.Bottom;
  const Single col1 = t->Columns->ColumnLeft(1, 1), col2 = t->Columns->ColumnLeft(2, 1);
  struct Case {
    Single X, Y;
    TShiftState State;
    Integer Row, Col;  // the marks after the move
  } cases[] = {
      {o.X - 10, o.Y + 4, {}, 0, -1},          // the top edge, left of the table
      {o.X - 15, o.Y + row0 + 6, {}, 1, -1},   // below the first row
      {o.X + 5, o.Y + row1 - 3, {}, 2, -1},    // inside, near the left edge
      {o.X + col1 + 5, o.Y - 6, {}, -1, 1},    // above a column boundary
      {o.X + col2 - 7, o.Y - 1, {}, -1, 2},    // the right edge
      {o.X + col1 + 5, o.Y - 6, {ssLeft}, -1, 2},  // a held button keeps the marks
      {o.X + col1 + 5, o.Y + 15, {}, -1, -1},  // inside the table, away from the edges
      {o.X - 25, o.Y + row0, {}, -1, -1},      // too far left
  };
  for (const Case& c : cases) {
    Doc->OnMouseMove(Round(c.X), Round(c.Y), c.State);
    EXPECT_EQ(t->AddRowMark, c.Row) << c.X - o.X << "," << c.Y - o.Y;
    EXPECT_EQ(t->AddColMark, c.Col) << c.X - o.X << "," << c.Y - o.Y;
    if (c.Row >= 0 || c.Col >= 0) EXPECT_EQ(Doc->ActiveTable, t);
  }
  // Without the designer nothing is tracked.
  Doc->DesignerGrid = false;
  Doc->OnMouseMove(Round(o.X - 10), Round(o.Y + 4), {});
  EXPECT_EQ(t->AddRowMark, -1);
}

TEST_F(TablePointer, HitsAndNearestBlocksGoByRows) {
  Lay(u"<table id=t><tr><td id=a>a</td><td rowspan=2 id=b>b</td></tr><tr><td id=c>c</td></tr></table>");
  TTableElement* t = T();
  ASSERT_NE(t, nullptr);
  const TPointF o = Origin(t);
  const TRectF a = E("a")->Box().OuterRect, c = E("c")->Box().OuterRect;
  const Single rowC = t->Row(1)->Box().OuterRect.Top;
  // The table is hit in its border box only.
  EXPECT_TRUE(t->HitTest(o.X + 2, o.Y + 2, true, false));
  EXPECT_FALSE(t->HitTest(o.X - 5, o.Y + 2, true, false));
  EXPECT_FALSE(t->HitTest(o.X + 2, o.Y + 2, true, true));
  // The nearest block at the second row's height is one of its own.
  THtLineBlock* b = t->GetNearestLineBlockAt(o.X + c.Left + 2, o.Y + rowC + c.Bottom / 2);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->E, nullptr);
  EXPECT_TRUE(b->E == E("c") || b->E->HasAsParent(E("c")));
  // A row is sized from its bottom edge, but not where a cell goes on below.
  TTableRow* r = t->Row(0);
  const Single ox = r->GetRealLeft(), oy = r->GetRealTop(), bottom = oy + r->Box().OuterRect.Bottom;
  const Single xa = ox + (a.Left + a.Right) / 2, xb = ox + E("b")->Box().OuterRect.Left + 3;
  EXPECT_TRUE(r->CanSizeAt(xa, bottom, ox, oy));
  EXPECT_FALSE(r->CanSizeAt(xb, bottom - 2, ox, oy));
  EXPECT_TRUE(r->CanSizeAt(xb, bottom - 12, ox, oy));
  r->AddCSS(u"resize:vertical");
  Doc->CalcSize(400, 300);
  // The pointer on that edge shows the sizing cursor only where the row may be sized.
  Doc->OnMouseMove(Round(xa), Round(bottom - 1), {});
  EXPECT_EQ(Doc->Cursor, crVSplit);
  Doc->OnMouseMove(Round(xb), Round(bottom - 1), {});
  EXPECT_EQ(Doc->Cursor, crDefault);
  r->BeginSizing(false, true, xb, bottom);
  EXPECT_FALSE(r->Flags.Contains(efVSizeTracking));
  r->BeginSizing(false, true, xa, bottom);
  EXPECT_TRUE(r->Flags.Contains(efVSizeTracking));
}

// The "width" attributes of a table's "col" elements.
std::string ColWidths(TTableElement* T) {
  std::string r;
  for (THtNode* n : T->Children())
    if (n->Tag() == u"col") r += (r.empty() ? "" : " ") + ToUTF8(n->GetAttribute(u"width"));
  return r;
}

TEST_F(TablePointer, CellWidthsGoIntoColumnsAndTablesOfOneIdKeepInStep) {
  Lay(u"<table id=t style='width:300px' width=300><tr><td width=40>a</td><td>b</td><td>c</td></tr></table>"
      u"<table id=t><tr><th>x</th><th>y</th><th>z</th></tr><tr><td>1</td><td>2</td><td>3</td></tr></table>",
      u"td,th{padding:0 4px}");
  TElement* second = nullptr;
  Walk(Doc.get(), [&](TElement* e) {
    if (e != T() && e->Is<TTableElement>()) second = e;
  });
  ASSERT_NE(second, nullptr);
  auto* t2 = static_cast<TTableElement*>(second);
  TTableCell* a = T()->Row(0)->Cells(0);
  a->SetUserWidth(60);
  Doc->CalcSize(400, 300);
  // Columns made, the cell's own width gone; 60 and the padding.
  EXPECT_EQ(ToUTF8(a->GetOuterHTML()), "<td>a</td>");
  EXPECT_EQ(ColWidths(T()).substr(0, 3), "68 ");
  EXPECT_EQ(ColWidths(t2).substr(0, 3), "68 ");
  EXPECT_NEAR(t2->Columns->Cols[0].Pixels(), 68, 0.5);
  // The last column fixes every width in pixels and drops the table's own.
  T()->Row(0)->Cells(2)->SetUserWidth(50);
  Restyle();
  Doc->CalcSize(400, 300);
  EXPECT_FALSE(T()->HasAttribute(u"width"));
  EXPECT_EQ(T()->GetAttribute(u"style"), u"");
  EXPECT_NEAR(T()->Columns->Cols[2].Pixels(), 58, 0.5);
  EXPECT_NEAR(T()->Columns->Cols[0].Pixels(), 68, 0.5);
}

TEST_F(TablePointer, ATableSizedByTheUserGivesTheDifferenceToItsLastColumn) {
  Lay(u"<table id=t style='resize:horizontal'><col width=100><col width=50><tr><td>a</td><td>b</td></tr></table>");
  TTableElement* t = T();
  ASSERT_NE(t, nullptr);
  Doc->SizingElement = t;
  Doc->FUserWidth = 300;
  t->ApplyUserSize();
  Doc->SizingElement = nullptr;
  Doc->CalcSize(400, 300);
  EXPECT_NEAR(t->Columns->TotalPixels(), 300, 1);
  EXPECT_NEAR(t->Columns->Cols[0].Pixels(), 100, 0.5);
  EXPECT_FALSE(t->SelfStyleSheet() && !t->SelfStyleSheet()->ValuebyName(u"width").empty());
}

}  // namespace

namespace {

// A column widened by dragging its header cell's edge (its first sizing makes
// the table's "col" elements): the cells are still found under the pointer
// afterwards, so that a header can be dragged next, and the width holds
// through a full layout.
TEST_F(TablePointer, CellsSizedByThePointerAreStillHit) {
  Lay(u"<table id=t><tr><th id=a>alpha</th><th id=b>beta</th></tr><tr><td>1</td><td>2</td></tr></table>",
      u"th,td{resize:horizontal}");
  TElement* a = E("a");
  const auto width = [a] { return a->Box().OuterRect.Right - a->Box().OuterRect.Left; };
  const Single before = width(), right = a->GetRealLeft() + a->Box().OuterRect.Right,
               mid = a->GetRealTop() + (a->Box().OuterRect.Top + a->Box().OuterRect.Bottom) / 2;
  Doc->OnMouseMove(Round(right - 1), Round(mid), {});
  ASSERT_EQ(Doc->SizingElement, a);
  Doc->OnMouseDown(Round(right - 1), Round(mid), true, {ssLeft});
  for (Integer dx : {10, 20, 30}) Doc->OnMouseMove(Round(right - 1 + dx), Round(mid), {ssLeft});
  Doc->OnMouseDown(Round(right + 29), Round(mid), false, {});
  Doc->Draw(&Target, TRect{0, 0, 400, 300});
  EXPECT_NEAR(width(), before + 30, 2);
  Doc->OnMouseMove(Round(a->GetRealLeft() + a->Box().OuterRect.Left + 5), Round(mid), {});
  EXPECT_EQ(Doc->FHoverElement, a);
  Doc->CalcSize(400, 300);
  EXPECT_NEAR(width(), before + 30, 2);
}

}  // namespace
