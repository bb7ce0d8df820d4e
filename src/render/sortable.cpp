// Reordering a dragged item inside containers of class "sortable": the item is
// moved in the tree next to the item nearest to its drop point, and the items of
// the lists it left and entered glide from their old places to the new ones
// through transitions on left and top.
#include <cmath>
#include <unordered_map>

#include "css/elementstyle.h"
#include "css/numconv.h"
#include "render/document.h"
#include "render/flow.h"

namespace {

// The document places of a list's items with E's tag, where they were before the
// move; E's own counts its drag offset.
using TStartPlaces = std::unordered_map<TElement*, TPoint>;

void RecordStartPlaces(TElement* List, TElement* E, TStartPlaces& Places) {
  THtDocument* doc = E->Document();
  for (THtNode* n : List->Children()) {
    auto* c = dynamic_cast<TElement*>(n);
    if (!c || c->IsText() || c->Tag() != E->Tag()) continue;
    TElementStyle* s = c->GetStyle();
    if (!s) continue;
    if (!s->Declared(cspLeft)) {
      c->AddCSS(u"left:0px;top:0px");
      c->RecalcStyle();
      s = c->GetStyle();
      if (!s) continue;
    }
    TPoint p = c->ClienttoDocument({0, 0});
    if (c == E) p = {ClampToInt(double(p.X) + doc->DragX), ClampToInt(double(p.Y) + doc->DragY)};
    Places[c] = p;
  }
}

// Starts each item's slide from its old place: its remembered left and top are
// the old place less the new one, then both go to 0.
void StartSlides(TElement* List, TElement* E, const TStartPlaces& Places) {
  for (THtNode* n : List->Children()) {
    auto* c = dynamic_cast<TElement*>(n);
    if (!c || c->IsText() || c->Tag() != E->Tag()) continue;
    const auto at = Places.find(c);
    TElementStyle* s = c->GetStyle();
    if (at == Places.end() || !s) continue;
    const TPoint p = c->ClienttoDocument({0, 0});
    // Before the own declarations change: they are read from scratch after.
    if (s->FLastProps.empty()) s->SaveLastProps();
    s->SetLastPropValue(u"left", double(at->second.X) - p.X);
    s->SetLastPropValue(u"top", double(at->second.Y) - p.Y);
    c->AddCSS(u"left: 0;");
    c->AddCSS(u"top: 0");
  }
}

bool Contains(TElement* Ancestor, TElement* E) {
  for (TElement* e = E; e; e = e->GetParent())
    if (e == Ancestor) return true;
  return false;
}

}  // namespace

void TElement::MoveInSortableList(Integer X, Integer Y) {
  THtDocument* doc = Document();
  TElement* old = GetParent();
  if (!doc || !old) return;
  // 1.
  TStartPlaces places;
  RecordStartPlaces(old, this, places);
  // 2.
  Flags.Exclude(efDrag);
  // 3. A list inside the dragged item is no place to drop it into.
  TElement* list = doc->GetElementAt(X, Y, String(), u"sortable");
  if (list && Contains(this, list)) list = nullptr;
  if (list && list != old)
    RecordStartPlaces(list, this, places);
  else
    list = old;
  // 4. The drop point in the list's flow, whose lines start at its content box.
  TElementStyle* s = GetStyle();
  const double left = s ? s->Left().GetPxI() : 0, top = s ? s->Top().GetPxI() : 0;
  double dx = double(GetRealLeft()) + Box().OuterRect.Left + left + doc->DragX -
              (double(list->GetRealLeft()) + list->Box().OuterRect.Left + list->LeftDelta());
  double dy = double(GetRealTop()) + Box().OuterRect.Top + top + doc->DragY -
              (double(list->GetRealTop()) + list->Box().OuterRect.Top + list->TopDelta());
  if (list->OverflowData()) {
    dx += list->OverflowData()->HOffset;
    dy += list->OverflowData()->VOffset;
  }
  // 5. The nearest line by its top; ties keep the earlier line.
  TElement* before = nullptr;
  if (TFlow* f = list->SelfFlow()) {
    Integer best = 0;
    for (Integer i = 1; i < f->LineCount(); ++i) {
      const TLineInfo& l = f->FLines[size_t(i)];
      if (l.Height > 0 && std::fabs(l.Y - dy) < std::fabs(f->FLines[size_t(best)].Y - dy)) best = i;
    }
    // 6.
    before = f->GetLineElement(best, Single(dx));
    if (before && before->GetParent() != list) before = nullptr;
  }
  if (!before || before == this) {
    if (GetParent() != list) list->Add(this);
  } else if (list == old) {
    // Both edges in the list's flow: past the item under the drop point when the
    // dragged item's middle is beyond its right edge.
    if (before->Box().OuterRect.Right <= dx + CalcWidth() / 2)
      list->InsertAfter(before, this);
    else
      list->InsertBefore(before, this);
  } else {
    list->InsertBefore(before, this);
  }
  // 7.
  doc->Changed = false;
  doc->Recalc();
  // 8.
  StartSlides(old, this, places);
  if (list != old) StartSlides(list, this, places);
  // 9.
  doc->RecalcStyles();
  doc->Recalc();
}
