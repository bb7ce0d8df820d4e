// docprobe table: per table of the page laid out at --width x --height, its grid
// (each cell's row, column and spans) and each column's minimum, maximum and
// final width once the columns are fixed for the width the table is offered; the
// table's and each cell's border box in document coordinates ("boxes", in the order of "cells") and
// whether its automatic columns were cut one after another ("shrunk": a
// shrink-to-fit table narrower than its content) and whether its borders collapse.
#include "docprobe.h"
#include "render/tables/tableelement.h"

namespace {

int Table(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  D.CalcSize(O.Width, O.Height);
  Out += "\"tables\": [";
  bool first = true;
  for (TElement* e : BodyAndBelow(D)) {
    if (!e->Is<TTableElement>()) continue;
    auto* t = static_cast<TTableElement*>(e);
    TElementStyle* s = t->GetStyle();
    if (!s || s->fDisplay == dsNone || !t->Columns) continue;
    t->CalcTableColumns();
    Out += first ? "" : ", ";
    first = false;
    JsonElementStart(Out, t);
    const TRectF tb = t->BorderRect();
    Out += ", \"box\": [" + JsonNumber(t->GetRealLeft() + tb.Left) + ", " + JsonNumber(t->GetRealTop() + tb.Top) +
           ", " + JsonNumber(tb.Right - tb.Left) + ", " + JsonNumber(tb.Bottom - tb.Top) + "]";
    Out += ", \"cols\": " + std::to_string(t->ColCount) + ", \"rows\": " + std::to_string(t->RowCount) +
           ", \"inner\": " + JsonNumber(t->Box().InnerWidth) + ", \"cells\": [";
    bool firstCell = true;
    std::string boxes;
    for (Integer r = 0; r < t->HeaderCount() + t->BodyCount(); ++r)
      for (THtNode* n : t->Row(r)->Children()) {
        if (!n->Is<TTableCell>()) continue;
        auto* c = static_cast<TTableCell*>(n);
        if (!c->GetStyle() || c->GetStyle()->fDisplay == dsNone) continue;
        Out += firstCell ? "" : ", ";
        firstCell = false;
        Out += "[" + std::to_string(r) + ", " + std::to_string(c->Col) + ", " + std::to_string(c->ColSpan) + ", " +
               std::to_string(c->RowSpan()) + "]";
        const TRectF b = c->BorderRect();
        boxes += std::string(boxes.empty() ? "" : ", ") + "[" + JsonNumber(c->GetRealLeft() + b.Left) + ", " +
                 JsonNumber(c->GetRealTop() + b.Top) + ", " + JsonNumber(b.Right - b.Left) + ", " +
                 JsonNumber(b.Bottom - b.Top) + "]";
      }
    const bool shrunk = t->ShrunkInColumnOrder;
    Out += "], \"boxes\": [" + boxes + "], \"shrunk\": " + (shrunk ? "true" : "false") +
           ", \"collapsed\": " + (t->FCollapsed ? "true" : "false") + ", \"columns\": [";
    for (size_t i = 0; i < t->Columns->Cols.size(); ++i) {
      const TTableColumn& c = t->Columns->Cols[i];
      Out += (i ? ", " : "") + std::string("{\"min\": ") + JsonNumber(c.MinWidth) +
             ", \"max\": " + JsonNumber(c.MaxContentWidth) + ", \"width\": " + JsonNumber(c.Pixels()) + "}";
    }
    Out += "]}";
  }
  Out += "]";
  return 0;
}

}  // namespace

VM_PROBE_COMMAND("table", "per table its grid ([row, col, colspan, rowspan] per cell) and each column's "
                          "minimum, maximum and final width",
                 Table);
