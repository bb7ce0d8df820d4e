// The pointer over tables: a header cell dragged onto another header moves its
// column, onto a group box groups the table by it.
#include "core/attributes.h"
#include "render/document.h"
#include "render/tables/tableelement.h"
#include "rtl/objecthandles.h"

namespace {

// The tag the group box shows for Cell: a "div" of class "group-tag" holding a
// copy of the cell's attributes and content, its sort link made inert. Made from
// the element tree: the cell's markup need not be XML.
void AddGroupTag(TElement* Box, TTableCell* Cell) {
  TElement* tag = Box->Document->CreateElement(u"div");
  tag->CopyAttributesFrom(Cell);
  tag->SetAttribute(u"class", u"group-tag");
  Box->Add(tag);
  tag->SetInnerHTML(Cell->GetInnerHTML());
  for (THtNode* n : tag->Children())
    if (n->Tag() == u"a") {
      if (n->HasAttribute(u"onclick")) n->SetAttribute(u"onclick", String());
      break;
    }
}

}  // namespace

void TTableCell::EndDrag(Integer X, Integer Y) {
  const Int64 self = ObjectToHandle(this);
  TElement::EndDrag(X, Y);
  THtDocument* doc = Document;
  if (HandleToObject(self) != this || !doc || Tag() != u"th") return;
  TTableElement* table = Table();
  if (!table) return;
  THtLineBlock* b = nullptr;
  doc->GetLineBlockAt(Single(X), Single(Y), u"th", String(), b);
  if (b && b->E && b->E->Is<TTableCell>() && static_cast<TTableCell*>(b->E)->Table() == table) {
    table->MoveColumn(Col, static_cast<TTableCell*>(b->E)->Col);
    return;
  }
  b = nullptr;
  doc->GetLineBlockAt(Single(X), Single(Y), u"div", u"table-group-box", b);
  if (!b || !b->E || !b->E->HasClass(u"table-group-box") || b->E->GetCount() > 1) return;
  AddGroupTag(b->E, this);
  table->Group(Col);
  doc->SetChanged(true);
  doc->NeedRecalc = true;
}
