// docprobe table: per table of the page laid out at --width x --height, its grid
// (each cell's row, column and spans) and each column's minimum, maximum and
// final width once the columns are fixed for the width the table is offered.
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
    Out += ", \"cols\": " + std::to_string(t->ColCount) + ", \"rows\": " + std::to_string(t->RowCount) +
           ", \"inner\": " + JsonNumber(t->Box().InnerWidth) + ", \"cells\": [";
    bool firstCell = true;
    for (Integer r = 0; r < t->HeaderCount() + t->BodyCount(); ++r)
      for (THtNode* n : t->Row(r)->Children()) {
        if (!n->Is<TTableCell>()) continue;
        auto* c = static_cast<TTableCell*>(n);
        if (!c->GetStyle() || c->GetStyle()->fDisplay == dsNone) continue;
        Out += firstCell ? "" : ", ";
        firstCell = false;
        Out += "[" + std::to_string(r) + ", " + std::to_string(c->Col) + ", " + std::to_string(c->ColSpan) + ", " +
               std::to_string(c->RowSpan()) + "]";
      }
    Out += "], \"columns\": [";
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
