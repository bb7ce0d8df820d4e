// The native scroll bars of overflow boxes: two hidden TScrollBar controls over
// the document's host control per box, the offsets they drive, and their
// placement over the box before each paint.
#include <algorithm>
#include <cmath>

#include "css/numconv.h"
#include "render/controlelement.h"
#include "render/document.h"
#include "render/hostedcontrol.h"
#include "render/inputelement.h"
#include "rtl/objecthandles.h"
#include "vcl/stdctrls.h"

VM_IMPLEMENT_CLASS(TOverflowData)

namespace {

// A bar's change event reaches its box through the box's handle: a scroll
// handler may free the box, and with it the bar, while the bar's event runs.
TOverflowData* LiveData(Int64 H) { return static_cast<TOverflowData*>(HandleToObject(H)); }

thread_local Integer GChangeDepth = 0;

}  // namespace

TOverflowData::TOverflowData(TElement* AElement) : Element(AElement) {
  AddPlacedElement(AElement);
  THtDocument* d = AElement ? AElement->Document() : nullptr;
  auto* host = d ? dynamic_cast<TWinControl*>(d->Control) : nullptr;
  if (!host) return;
  FWatch = std::make_unique<THostedControlWatch>();
  auto* watch = static_cast<THostedControlWatch*>(FWatch.get());
  const Int64 self = ObjectToHandle(this);
  auto make = [&](TScrollBarKind Kind) {
    auto* b = new TScrollBar(nullptr);
    b->SetKind(Kind);
    b->Hide();
    b->SetTabStop(false);
    b->SetParent(host);
    b->OnChange = [self](TObject* Sender) {
      if (TOverflowData* o = LiveData(self)) o->Change(Sender);
    };
    return b;
  };
  HBar = make(sbHorizontal);
  VBar = make(sbVertical);
  watch->Watch(reinterpret_cast<TControl**>(&HBar));
  watch->Watch(reinterpret_cast<TControl**>(&VBar));
  FBarSize = VBar->Width();
}

TOverflowData::~TOverflowData() {
  RemovePlacedElement(Element);
  TControl* h = HBar;
  TControl* v = VBar;
  // The watch goes first: it must not hear of these frees.
  FWatch.reset();
  HBar = VBar = nullptr;
  const bool inEvent = GChangeDepth > 0;
  FreeHostedControl(h, inEvent);
  FreeHostedControl(v, inEvent);
}

namespace {

// Clamps Value to the bar's range, moves the bar without its change event, keeps
// the offset and repaints; nothing when the offset stays.
void SetOffset(TScrollBar* Bar, Integer& Offset, Integer Value, TElement* E) {
  Value = std::max(Value, 0);
  if (Bar) Value = std::min(Value, std::max(Bar->Max() - Bar->PageSize(), 0));
  if (Value == Offset) return;
  if (Bar) {
    TNotifyEvent ev = std::move(Bar->OnChange);
    Bar->OnChange = nullptr;
    struct TRestore {
      TScrollBar* B;
      TNotifyEvent& Ev;
      ~TRestore() { B->OnChange = std::move(Ev); }
    } restore{Bar, ev};
    Bar->SetPosition(Value);
  }
  Offset = Value;
  if (E && E->Document()) E->Document()->Repaint();
}

}  // namespace

void TOverflowData::SetVOffset(Integer Value) { SetOffset(VBar, VOffset, Value, Element); }

void TOverflowData::SetHOffset(Integer Value) { SetOffset(HBar, HOffset, Value, Element); }

void TOverflowData::Change(TObject* /*Sender*/) {
  ReleaseDeferredControls();
  const Int64 self = ObjectToHandle(this);
  ++GChangeDepth;
  struct TDepth {
    ~TDepth() { --GChangeDepth; }
  } depth;
  if (VBar) SetVOffset(VBar->Position());
  if (!LiveData(self)) return;
  if (HBar) SetHOffset(HBar->Position());
  if (!LiveData(self) || !Element) return;
  if (Element->Document()) Element->Document()->NeedRepaint = true;
  Element->RunImmediateEvent(u"scroll");
}

void TOverflowData::Updatepos() {
  if (!HBar || !VBar) return;
  THtDocument* d = Element ? Element->Document() : nullptr;
  TElementStyle* s = Element ? Element->GetStyle() : nullptr;
  if (!d || !s || !Element->Visible() || d->Paged) {
    HBar->Hide();
    VBar->Hide();
    return;
  }
  // 2. The border box in host-window pixels.
  const TRectF b = Element->BorderRect();
  const TPoint tl = Element->ClientToDestCanvas({RoundToInt(b.Left), RoundToInt(b.Top)});
  const TPoint br = Element->ClientToDestCanvas({RoundToInt(b.Right), RoundToInt(b.Bottom)});
  const double scale = Element->SurfaceScale();
  // 3.
  const TElementOverflow ox = s->OverflowX(), oy = s->OverflowY();
  const bool showH = ox == eoScroll || (ox == eoAuto && HBar->PageSize() < HBar->Max());
  const bool showV = oy == eoScroll || (oy == eoAuto && VBar->PageSize() < VBar->Max());
  // 4.
  if (showH) {
    const Integer w = RoundToInt(double(b.Right - b.Left) * scale) - (showV ? VBar->Width() : 0);
    const Integer t = br.Y - HBar->Height();
    if (HBar->Left() != tl.X || HBar->Top() != t || HBar->Width() != w)
      HBar->SetBounds(tl.X, t, std::max(w, 0), FBarSize);
    HBar->Show();
  } else {
    HBar->Hide();
  }
  // 5.
  if (showV) {
    const Integer h = RoundToInt(
        double(Element->Box().InnerHeight + Element->Box().PaddingTop + Element->Box().PaddingBottom) * scale);
    const Integer l = br.X - VBar->Width();
    if (VBar->Left() != l || VBar->Top() != tl.Y || VBar->Height() != h) {
      VBar->SetBounds(l, tl.Y, FBarSize, std::max(h, 0));
      d->NeedRepaint = true;
    }
    VBar->Show();
  } else {
    VBar->Hide();
  }
}

namespace {

// Whether the tree walk from Root reaches E: every node from E up to Root is a
// displayed element child (not a text, a pseudo box or a field, which places only
// itself).
bool PlacedUnder(TElement* E, TElement* Root) {
  for (THtNode* n = E; n != Root; n = n->Parent()) {
    if (!n || !n->Is<TElement>()) return false;
    auto* e = static_cast<TElement*>(n);
    if (e->IsText() || (e != E && e->Is<TInputElement>())) return false;
    const TElementStyle* s = e->GetStyle();
    if (!s || s->fDisplay == dsNone) return false;
    const auto* p = AsStyledNode(e->Parent());
    if (p && (p->Before() == e || p->After() == e)) return false;
  }
  return true;
}

}  // namespace

void TElement::UpdateOverflowBars() {
  if (Is<THtDocument>()) ReleaseDeferredControls();
  if (OverflowData()) OverflowData()->Updatepos();
  std::vector<TElement*> placed = PlacedElements();
  std::erase_if(placed, [&](TElement* e) { return e == this || !PlacedUnder(e, this); });
  // Document order, as a walk would place them.
  std::sort(placed.begin(), placed.end(), [](TElement* a, TElement* b) { return a->Index < b->Index; });
  for (TElement* e : placed) {
    if (e->Is<TBaseInputElement>() || e->Is<TControlElement>())
      e->UpdateOverflowBars();
    else if (e->OverflowData())
      e->OverflowData()->Updatepos();
  }
}
