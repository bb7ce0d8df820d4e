// Table markup made from the input: rows and sections, cells with random column
// and row spans and widths, "col" elements, table-layout, border-collapse and
// spacing; parsed and laid out at three widths, the column passes run after each,
// and the grid's invariants checked (rows numbered in grid order, every shown
// cell's first column inside the grid, the "col" columns and the spans of cells
// followed by another covered, widths finite and not negative), painted, and
// paged on small pages with the page count bounded; then edited by what input is
// left, the invariants checked after every step. On the fixed-metrics canvas.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "css/css_init.h"
#include "draw/metacanvas.h"
#include "render/document.h"
#include "render/tables/tableelement.h"
#include "tests/render/fixedcanvas.h"
#include "vcl/graphics.h"

namespace {

struct TReader {
  const uint8_t* Data;
  size_t Size, At = 0;
  // Line breaks the markup may still get: one byte makes up to 195 lines, so a
  // few hundred bytes of them made tables that took minutes to page under the
  // fuzzing instrumentation without finding more than the seeds' sizes do.
  int LinesLeft = 2500;
  bool More() const { return At < Size; }
  uint8_t Byte() { return At < Size ? Data[At++] : 0; }
};

// A span value: small numbers mostly, now and then a negative, huge or garbage one.
std::string Span(TReader& R) {
  const uint8_t b = R.Byte();
  switch (b % 8) {
    case 0: return "0";
    case 1: return "-" + std::to_string(R.Byte());
    case 2: return std::to_string(1000 + R.Byte() * 37);
    case 3: return "x" + std::to_string(R.Byte() % 16);
    case 4: return "2000000000";
    case 5: return " 3 words";
    default: return std::to_string(1 + b % 5);
  }
}

std::string Width(TReader& R) {
  const uint8_t b = R.Byte();
  switch (b % 5) {
    case 0: return "";
    case 1: return " style='width:" + std::to_string(b) + "px'";
    case 2: return " style='width:" + std::to_string(b % 130) + "%'";
    case 3: return " width='" + std::to_string(b % 300) + "'";
    default: return " style='min-width:" + std::to_string(b) + "px;max-width:" + std::to_string(b / 2) + "px'";
  }
}

// At most one read of the input per expression: the operands of + are evaluated
// in no fixed order, and compilers differ, so a seed would mean other markup
// in another build.
std::string Markup(TReader& R) {
  std::string s = "<table";
  const uint8_t a = R.Byte();
  if (a & 1) s += " cellspacing=" + std::to_string(R.Byte() % 20);
  if (a & 2) s += " cellpadding=" + std::to_string(int(R.Byte()) - 10);
  if (a & 4) s += " border=" + std::to_string(R.Byte() % 4);
  s += " style='";
  if (a & 8) s += "table-layout:fixed;";
  if (a & 16) s += "border-collapse:collapse;";
  if (a & 32) {
    const int x = R.Byte() % 12, y = R.Byte() % 12;
    s += "border-spacing:" + std::to_string(x) + "px " + std::to_string(y) + "px;";
  }
  if (a & 64) s += "width:" + std::to_string(R.Byte() * 4) + "px;";
  if (a & 128) s += "width:" + std::to_string(R.Byte() % 120) + "%;";
  s += "'>";
  int depth = 0;
  for (int n = 0; R.More() && n < 400; ++n) {
    const uint8_t op = R.Byte();
    switch (op % 14) {
      case 0:
        // Rows that avoid breaks or are very tall try the paged pass.
        s += op & 16 ? "<tr style='page-break-inside:avoid'>"
             : op & 32 ? "<tr style='height:" + std::to_string(R.Byte() * 40) + "px'>"
                       : "<tr>";
        break;
      case 1: case 2: case 3: {
        const std::string colspan = Span(R);
        const std::string rowspan = op & 32 ? " rowspan='" + Span(R) + "'" : "";
        s += std::string(op & 16 ? "<th" : "<td") + " colspan='" + colspan + "'" + rowspan + Width(R) + ">" +
             std::string(op % 7, 'w') + " x";
        break;
      }
      case 4: {
        const std::string span = Span(R);
        s += "<col span='" + span + "'" + Width(R) + ">";
        break;
      }
      case 5: s += "<colgroup><col><col span=2" + Width(R) + "></colgroup>"; break;
      case 6: s += op & 16 ? "<thead>" : op & 32 ? "<tfoot>" : "<tbody>"; break;
      case 7: s += "</tr>"; break;
      case 8: s += "<td style='display:none'>h</td>"; break;
      case 9:
        if (depth < 50) {
          s += "<td><table><tr><td>";
          ++depth;
        }
        break;
      case 10:
        if (depth > 0) {
          s += "</td></tr></table>";
          --depth;
        }
        break;
      case 11: s += "<caption>c</caption>"; break;
      case 12: s += "<tr style='display:none'><td>x</td></tr>"; break;
      default:
        s += "<td>" + std::string(1 + op % 40, 'm');
        for (int k = op & 64 ? 5 * (op % 40) : 0; k > 0 && R.LinesLeft > 0; --k, --R.LinesLeft) s += "<br>l";
        s += "</td>";
        break;
    }
  }
  return s + "</table>";
}

// The failed invariant is named on stderr before the abort.
#define Check(Ok)                                               \
  do {                                                          \
    if (!(Ok)) {                                                \
      fprintf(stderr, "grid invariant failed: %s\n", #Ok);     \
      abort();                                                  \
    }                                                           \
  } while (0)

// The table's row and column numbers as they stand.
std::vector<int> GridNumbers(TTableElement* T) {
  std::vector<int> r{T->ColCount};
  for (Integer i = 0; i < T->HeaderCount() + T->BodyCount(); ++i) {
    r.push_back(-T->Row(i)->Row - 1);
    for (THtNode* n : T->Row(i)->Children())
      if (n->Is<TTableCell>() && static_cast<TTableCell*>(n)->GetStyle() &&
          static_cast<TTableCell*>(n)->GetStyle()->fDisplay != dsNone)
        r.push_back(static_cast<TTableCell*>(n)->Col);
  }
  return r;
}

void CheckTable(TTableElement* T) {
  if (!T->Body || !T->Columns) return;
  // The grid kept from the last pass is the one placed again from the kept
  // records after a change naming no cell, and the one a whole walk makes now.
  T->UpdateGrid();
  const std::vector<int> kept = GridNumbers(T);
  TTableCell::GridChanged();
  T->UpdateGrid();
  Check(kept == GridNumbers(T));
  TTableCell::ForgetGridRecords();
  T->UpdateGrid();
  Check(kept == GridNumbers(T));
  T->CalcTableColumns();
  Check(T->ColCount < kMaxTableColumns && T->ColCount >= T->ColDescCount);
  for (Integer r = 0; r < T->HeaderCount() + T->BodyCount(); ++r) {
    TTableRow* row = T->Row(r);
    Check(row->Row == r);
    // Laid out rows: finite boxes of no negative height.
    const Single h = row->Box().OuterRect.Bottom - row->Box().OuterRect.Top;
    Check(std::isfinite(row->Box().OuterRect.Top) && std::isfinite(h) && h >= 0);
    TTableCell* last = nullptr;
    for (THtNode* n : row->Children()) {
      if (!n->Is<TTableCell>()) continue;
      auto* c = static_cast<TTableCell*>(n);
      // The grid goes by the display each cell noted: it must be the one computed.
      Check(c->InGrid() == (!c->GetStyle() || c->GetStyle()->fDisplay != dsNone));
      // And by the row span each cell kept: it must be the attribute's reading.
      const Integer rowSpan = LeadingInteger(c->GetAttribute(u"rowspan"));
      Check(c->KeptRowSpan() == std::clamp(rowSpan, 1, 0x10000));
      if (!c->GetStyle() || c->GetStyle()->fDisplay == dsNone) continue;
      Check(c->Col < T->ColCount);
      if (last) Check(Integer(last->Col) + last->ColSpan <= T->ColCount);
      last = c;
    }
  }
  Check(std::isfinite(T->Box().InnerWidth) && std::isfinite(T->Box().InnerHeight) && T->Box().InnerHeight >= 0);
  for (const TTableColumn& c : T->Columns->Cols) Check(std::isfinite(c.Pixels()) && c.Pixels() >= 0);
}

// The input left after the markup edits the first table of the laid-out page,
// one operation per three bytes, each followed by layout, the invariants, the
// grid as text and the markup.
void EditTables(THtDocument& Doc, TReader& R) {
  for (int k = 0; k < 40 && R.More(); ++k) {
    TTableElement* t = nullptr;
    for (THtNode* n = &Doc; n && !t; n = n->NextNode())
      if (n->Is<TTableElement>()) t = static_cast<TTableElement*>(n);
    if (!t) return;
    const uint8_t op = R.Byte();
    const int a = R.Byte();
    const int b = R.Byte();
    if (getenv("TABLES_FUZZ_PRINT")) fprintf(stderr, "edit %d %d %d\n", op % 16, a, b);
    // The cell a span or width change goes to: grid row a % 8, column b % 8.
    TTableCell* cell = nullptr;
    if (t->Body && t->HeaderCount() + t->BodyCount() > 0)
      cell = t->Row(a % 8 % (t->HeaderCount() + t->BodyCount()))->Cells(b % 8);
    switch (op % 16) {
      case 13:
        // Through the editor or as the attribute alone.
        if (!cell)
          break;
        else if (op < 192)
          cell->SetColSpan(b / 8 % 6 - 1);
        else
          cell->SetAttribute(u"colspan", IntToStr(b / 8 % 6 - 1));
        break;
      case 14:
        // Through the editor, as an attribute (maybe unreadable) or with new
        // outer markup.
        if (!cell)
          break;
        else if (op < 128)
          cell->SetRowSpan(b / 8 % 6 - 1);
        else if (op < 192)
          cell->SetAttribute(u"rowspan", b % 3 ? IntToStr(b / 8 % 6 - 1) : String(u"x"));
        else
          cell->SetOuterHTML(u"<td>o</td>");
        break;
      case 15:
        // A cell's width, a cell hidden, or the first hidden cell of the row
        // shown again.
        if (op < 128) {
          if (cell) cell->SetUserWidth(b - 20);
        } else if (op < 192) {
          if (cell) cell->SetAttribute(u"style", u"display:none");
        } else if (t->Body && t->HeaderCount() + t->BodyCount() > 0) {
          for (THtNode* n : t->Row(a % 8 % (t->HeaderCount() + t->BodyCount()))->Children())
            if (n->Is<TTableCell>() && !static_cast<TTableCell*>(n)->InGrid()) {
              static_cast<TElement*>(n)->SetAttribute(u"style", u"");
              break;
            }
        }
        break;
      case 0: t->InsertRow(a % 8 - 1, u"x"); break;
      case 1: t->DeleteRow(a % 8 - 1); break;
      case 2: t->InsertCol(a % 8 - 1, u"y", b % 2 ? u"20" : u""); break;
      case 3: t->DeleteCol(a % 8 - 1); break;
      case 4: t->SetColCount(a % 12); break;
      case 5: t->SetRowCount(a % 10); break;
      case 6: t->Sort(a % 6 - 1); break;
      case 7: t->Group(a % 6); break;
      case 8: t->Ungroup(u"", a % 6 - 1); break;
      case 9: t->MoveColumn(a % 6, b % 6); break;
      case 10: t->RemoveUnecessaryColspans(); break;
      case 11:
        if (op < 96) {
          t->AddRow()->AddCell(u"z<b>w</b>");
          break;
        }
        if (op < 128) {
          // A row taken out and freed, or a new row of up to three cells put
          // in before another, without the editor.
          const Integer rows = t->Body ? t->HeaderCount() + t->BodyCount() : 0;
          if (rows < 2) break;
          const Integer i = a % rows;
          TElement* at = t->Row(i);
          if (b % 2 == 0) {
            if (i < t->HeaderCount())
              t->Header->Delete(i);
            else
              t->Body->Delete(i - t->HeaderCount());
            at->GetParent()->DeleteChild(at);
          } else {
            TElement* row = Doc.CreateElement(u"tr");
            for (int c = 0; c < b / 2 % 4; ++c) row->Add(Doc.CreateElement(u"td"))->SetInnerHTML(u"n");
            at->GetParent()->InsertBefore(at, row);
            if (i < t->HeaderCount())
              t->Header->Insert(i, row);
            else
              t->Body->Insert(i - t->HeaderCount(), row);
          }
          t->RowCount = t->HeaderCount() + t->BodyCount();
          break;
        }
        // Cells taken out and freed, put in, moved to another row or into the
        // document's last other table, without the editor.
        if (!cell) break;
        if (b % 4 == 0) {
          cell->GetParent()->DeleteChild(cell);
        } else if (b % 4 == 1) {
          cell->GetParent()->InsertBefore(cell, Doc.CreateElement(u"td"));
        } else {
          TElement* to = t->Row(a / 8 % (t->HeaderCount() + t->BodyCount()));
          if (b % 4 == 3)
            for (THtNode* n = &Doc; n; n = n->NextNode())
              if (n->Is<TTableElement>() && n != t) {
                auto* o = static_cast<TTableElement*>(n);
                if (o->Body && o->HeaderCount() + o->BodyCount() > 0) to = o->Row(0);
              }
          // Not into the cell's own content.
          if (to != cell && !to->HasAsParent(cell)) to->Add(cell);
        }
        break;
      default: t->SetColumnStyle(a % 6, u"color:red;width:9px"); break;
    }
    if (k % 2) {
      // More changes than the log keeps, naming a cell in no table: the next
      // passes place the grid from the records that took the edit's changes.
      auto* lone = new TTableCell;
      for (int i = 0; i < 65; ++i) TTableCell::GridChanged(lone);
      delete lone;
    }
    Doc.CalcSize(300, 600);
    for (THtNode* n = &Doc; n; n = n->NextNode())
      if (n->Is<TTableElement>()) {
        auto* e = static_cast<TTableElement*>(n);
        CheckTable(e);
        (void)e->AsCSV();
      }
    (void)Doc.GetOuterHTML();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool init = (InitializeCSS(), InitializeRender(), true);
  (void)init;
  if (Size > 4000) return 0;
  TReader r{Data, Size};
  const std::string markup = Markup(r);
  if (getenv("TABLES_FUZZ_PRINT")) fprintf(stderr, "%s\n", markup.c_str());
  THtDocument doc(&TFixedCanvas::ClassInfo());
  doc.DoubleBuffered = false;  // the fixed canvas has no bitmaps of its own
  try {
    doc.Parse(UTF8ToString("<!DOCTYPE html><html><body>" + markup + "</body></html>"));
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(64, 48);
    const TRect vp{0, 0, 64, 48};
    for (Integer w : {800, 0, 37}) {
      doc.CalcSize(w, 600);
      for (THtNode* n = &doc; n; n = n->NextNode())
        if (n->Is<TTableElement>()) CheckTable(static_cast<TTableElement*>(n));
      // The rows laid out are painted, at the top and further down.
      for (const Single y : {0.0f, -200.0f}) doc.Draw(&target.Canvas(), vp, vp, 0, y, 0);
    }
    // Paged on small pages, recorded with the fixed metrics: every page takes at
    // least part of a row, so the pass ends with everything placed, long before
    // its own page cap.
    struct TFixedReference {
      TFixedReference() { ReferenceCanvasClass = &TFixedCanvas::ClassInfo(); }
      ~TFixedReference() { ReferenceCanvasClass = nullptr; }
    } reference;
    THtDocument paged(&THtMetaCanvas::ClassInfo());
    paged.Parse(UTF8ToString("<!DOCTYPE html><html><body>" + markup + "</body></html>"));
    paged.GeneratePagesForPrint(60, 60, false, 0);
    Check(paged.Surface->PageCount() < 3000);
    Check(paged.Flags.Contains(efCompletelyDrawn));
    for (THtNode* n = &paged; n; n = n->NextNode())
      if (n->Is<TTableElement>()) CheckTable(static_cast<TTableElement*>(n));
    EditTables(doc, r);
  } catch (const Exception& e) {
    // The only refusal a table makes.
    if (e.Message() != u"Too many table columns") fprintf(stderr, "%s\n", ToUTF8(e.Message()).c_str());
    Check(e.Message() == u"Too many table columns");
  }
  return 0;
}
