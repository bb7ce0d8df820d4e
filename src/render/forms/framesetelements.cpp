// Fieldsets (the border broken where the legend sits), labels that pass presses
// and hover to their control, frames and framesets, and the registration of the
// form tags.
#include <algorithm>
#include <memory>

#include "core/stringparser.h"
#include "css/numconv.h"
#include "draw/paths.h"
#include "render/document.h"
#include "render/forms/formcontrols.h"
#include "rtl/objecthandles.h"

// Lays out and paints a fieldset around its legend, forwards presses and hover from a label to its
// target, and keeps the track sizes of framesets. A fieldset finds its legend while boxes are
// built, measures it ahead of its own content, adds the needed room to its top padding, then
// places it; painting later cuts the border where the legend ended up. Objects that can vanish
// during event handlers or between layouts are held as handles and looked up again before use. A
// frame whose size changes during a mouse move reports to its parent frameset, which shifts the
// difference to the following track.
VM_IMPLEMENT_CLASS(TFieldSetElement)
VM_IMPLEMENT_CLASS(THtLabelElement)
VM_IMPLEMENT_CLASS(TFrameElement)
VM_IMPLEMENT_CLASS(TFrameSetElement)

// ---- Fieldset ---------------------------------------------------------------------------------

TElement* TFieldSetElement::Legend() const {
  auto* e = static_cast<TElement*>(HandleToObject(FLegend));
  // Kept while it is a child: a legend moved or freed is forgotten.
  return e && e->GetParent() == this ? e : nullptr;
}

void TFieldSetElement::CalcBoxes(TFlow* AFlow) {
  // The search runs again only once the remembered legend is gone. The first match among the
  // direct children wins, so a second legend is treated as an ordinary child.
  if (!Legend()) {
    FLegend = 0;
    for (Integer i = 0; i < GetCount(); ++i)
      if (THtNode* n = GetChild(i); n && n->Is<TElement>() && SameText(n->Tag(), u"legend")) {
        FLegend = ObjectToHandle(n);
        break;
      }
  }
  TElement::CalcBoxes(AFlow);
}

TElement* TFieldSetElement::PlacedLegend() const {
  TElement* l = Legend();
  TElementStyle* ls = l ? l->GetStyle() : nullptr;
  return ls && ls->fDisplay != dsNone && ls->fPosition == epAbsolute ? l : nullptr;
}

Single TFieldSetElement::MinContentWidth() {
  const Single own = TElement::MinContentWidth();
  TElement* l = PlacedLegend();
  // The legend's own content width is not enough: its inner and outer deltas count too. With 50 of
  // own content and a legend of 70 + 4 + 6, the result is 80.
  return l ? std::max(own, l->MinContentWidth() + l->InnerDeltaX() + l->OuterDeltaX()) : own;
}

Single TFieldSetElement::MaxContentWidth() {
  const Single own = TElement::MaxContentWidth();
  TElement* l = PlacedLegend();
  return l ? std::max(own, l->MaxContentWidth() + l->InnerDeltaX() + l->OuterDeltaX()) : own;
}

bool TFieldSetElement::CalcLayout() {
  // The padding this made last time, unless box building or a page break has
  // set it since.
  Single top = Box().PaddingTop;
  // Without taking the old room back, every new layout would add it again. With padding 10, border
  // 2 and a legend 20 high, the room is 18 and the padding 28; the next layout sees 28, returns to
  // 10 and arrives at 28 again.
  if (FLegendRoom > 0 && top == FPaddedTop) top -= FLegendRoom;
  FLegendRoom = 0;
  TElement* l = PlacedLegend();
  // A fieldset going on from an earlier page has its legend there.
  const bool continued = SelfFlow() && SelfFlow()->Paging().OwnPaddingTop >= 0;
  FLegendLaidOut = l && !continued;
  if (FLegendLaidOut) {
    const Single pw = Box().InnerWidth + PaddingLeft() + PaddingRight();
    // The legend is laid out at a provisional origin, since only its height is needed so far;
    // PlaceLegend moves it afterwards.
    l->WritableBox().OuterRect = {0, 0, l->ResolveWidth(pw), 0};
    l->CalcRects();
    l->CalcLayout();
    FLegendRoom = std::max<Single>(0, l->CalcHeight() - Box().BorderTop());
  }
  WritableBox().PaddingTop = top + FLegendRoom;
  FPaddedTop = Box().PaddingTop;
  // This has to follow the padding change, because the content starts below the padding set above.
  const bool result = TElement::CalcLayout();
  if (l && !continued) PlaceLegend(l);
  return result;
}

void TFieldSetElement::PlaceLegend(TElement* L) {
  TElementStyle* ls = L->GetStyle();
  TElementStyle* s = GetStyle();
  if (!ls || !s) return;
  // Padding-box coordinates, as the insets place it.
  TRectF r = L->Box().OuterRect;
  const Single w = r.Right - r.Left, h = r.Bottom - r.Top;
  if (ls->Left().GetAuto() && ls->Right().GetAuto()) {
    const Single pw = Box().InnerWidth + PaddingLeft() + PaddingRight();
    const String align = LowerCase(L->GetAttribute(u"align"));
    const bool end = align == u"right" || (align != u"left" && s->Direction() == cdRTL);
    // An explicit align beats the text direction. With pw 300, a legend 80 wide and paddings of
    // 10, center gives 110, the end side 210 and the start side 10.
    r.Left = align == u"center" ? std::floor((pw - w) / 2) : end ? pw - PaddingRight() - w : PaddingLeft();
  }
  // Its top on the border box's, or centred in a border taller than it.
  if (ls->Top().GetAuto() && ls->Bottom().GetAuto())
    r.Top = -Box().BorderTop() + std::max<Single>(0, (Box().BorderTop() - h) / 2);
  // Only the position changes here; width and height stay as laid out. An inset given on one axis
  // leaves that axis's position alone.
  L->WritableBox().OuterRect = {r.Left, r.Top, r.Left + w, r.Top + h};
  L->CalcRects();
}

void TFieldSetElement::LegendGap(Single& X1, Single& X2) {
  X1 = X2 = 0;
  TElement* l = Legend();
  if (!l || !l->GetStyle()) return;
  // The legend's rectangle counts from the padding box, so the left border is added to count from
  // the border box. Border 2, left 10 and width 80 give a gap from 12 to 92, or 9 to 95 when
  // aligned right.
  X1 = Box().BorderLeft() + l->Box().OuterRect.Left;
  X2 = X1 + l->CalcWidth();
  if (SameText(l->GetAttribute(u"align"), u"right")) X1 -= 3, X2 += 3;
}

void TFieldSetElement::DrawBorder(const THtDrawInfo& DI) {
  TElement* l = Legend();
  THtCanvas* g = Document() ? Document()->Surface.get() : nullptr;
  if (!l || !g) {
    TElement::DrawBorder(DI);
    return;
  }
  // 1.
  const TRectF b0 = BorderRect();
  const Single L = b0.Left + DI.CX, T = b0.Top + DI.CY, R = b0.Right + DI.CX, Bt = b0.Bottom + DI.CY;
  // 2.
  Single x1, x2;
  LegendGap(x1, x2);
  const Single lh = l->CalcHeight();
  // 3.
  std::unique_ptr<THtPath> path(g->CanvasClass()->PathClass()->Create(true));
  // The outline runs 100 beyond the border box on all sides, with a notch cut from above down to
  // the legend's height between x1 and x2. Used as a clip, it lets the inherited border painting
  // through everywhere but in the notch.
  path->MoveTo(L - 100, T - 100);
  path->LineTo(L + x1, T - 100);
  path->LineTo(L + x1, T + lh);
  path->LineTo(L + x2, T + lh);
  path->LineTo(L + x2, T - 100);
  path->LineTo(R + 100, T - 100);
  path->LineTo(R + 100, Bt + 100);
  path->LineTo(L - 100, Bt + 100);
  path->CloseFigure();
  // 4.
  g->SaveState();
  g->IntersectClip(path.get());
  TElement::DrawBorder(DI);
  g->RestoreState();
}

// ---- Label ------------------------------------------------------------------------------------

TElement* THtLabelElement::Target() {
  if (!Document()) return nullptr;
  const String& id = GetAttribute(u"for");
  THtNode* t = id.empty() ? FindNode(u"input") : Document()->GetElementbyId(id);
  // The label itself is no target: a press would come back here.
  return t && t != this && t->Is<TElement>() ? static_cast<TElement*>(t) : nullptr;
}

void THtLabelElement::DoMouseDown(Integer X, Integer Y, bool Down, bool& Ignore, TShiftState Shift) {
  const Int64 self = ObjectToHandle(this);
  if (TElement* t = Target()) {
    TElementStyle* ts = t->GetStyle();
    const bool active = ts && ts->CurrentPC.Contains(pcActive);
    // A press is passed on only to a target not yet active, a release only to an active one. A
    // target that already took the event itself therefore doesn't get it a second time through the
    // label.
    if (Down != active) {
      const TRectF r = t->Rects(0);
      // The target gets a point at the corner of its own first rectangle, since the pointer is
      // over the label and may lie outside the target.
      t->DoMouseDown(RoundToInt(r.Left + t->GetRealLeft()), RoundToInt(r.Top + t->GetRealTop()), Down, Ignore, Shift);
      // The target's handlers may free the label.
      if (!HandleToObject(self)) return;
    }
  }
  TElement::DoMouseDown(X, Y, Down, Ignore, Shift);
}

void THtLabelElement::MouseEnter(Integer X, Integer Y, TShiftState Shift) {
  const Int64 self = ObjectToHandle(this);
  TElement::MouseEnter(X, Y, Shift);
  if (HandleToObject(self)) ForwardHover(true);
}

void THtLabelElement::MouseLeave(Integer X, Integer Y, TShiftState Shift) {
  const Int64 self = ObjectToHandle(this);
  TElement::MouseLeave(X, Y, Shift);
  if (HandleToObject(self)) ForwardHover(false);
}

void THtLabelElement::ForwardHover(bool Over) {
  if (Over == FHoverForwarded) return;
  // Cleared before the early returns, so the flag is true only after hover was really given. A
  // later leave then takes nothing from a target that had hover of its own.
  FHoverForwarded = false;
  TElement* t = Target();
  TElementStyle* ts = t ? t->GetStyle() : nullptr;
  if (!ts || t->StyleShared()) return;
  // A target under the pointer has the hover of its own, which the document takes back.
  if (Over && ts->CurrentPC.Contains(pcHover)) return;
  if (Over)
    ts->CurrentPC.Include(pcHover);
  else
    ts->CurrentPC.Exclude(pcHover);
  FHoverForwarded = Over;
  if (Document()) Document()->NeedRepaint = true;
}

void THtLabelElement::StyleChanged(bool ForceRecalc) {
  TElement::StyleChanged(ForceRecalc);
  if (Document()) Document()->NeedRepaint = true;
}

// ---- Frames -----------------------------------------------------------------------------------

void TFrameElement::ParseAttribute(const String& Name, const String& Value) {
  if (SameText(Name, u"src")) {
    SetContent(Value);
    return;
  }
  TElement::ParseAttribute(Name, Value);
}

bool TFrameElement::MouseMove(Integer X, Integer Y, TShiftState State, bool Outside, const THtDrawInfo& DI) {
  const Integer w = GetUserWidth(), h = GetUserHeight();
  // Handlers run by the inherited call may free this frame, so its members are read again only if
  // the handle still resolves.
  const Int64 self = ObjectToHandle(this);
  const bool r = TElement::MouseMove(X, Y, State, Outside, DI);
  if (!HandleToObject(self)) return r;
  if (w != GetUserWidth() || h != GetUserHeight())
    if (TElement* p = GetParent(); p && p->Is<TFrameSetElement>()) static_cast<TFrameSetElement*>(p)->UpdateSize(this, w, h);
  return r;
}

void TFrameSetElement::ParseAttribute(const String& Name, const String& Value) {
  if (SameText(Name, u"rows"))
    ParseSizes(Value, true);
  else if (SameText(Name, u"cols"))
    ParseSizes(Value, false);
  else
    TFrameElement::ParseAttribute(Name, Value);
}

void TFrameSetElement::ParseSizes(const String& Text, bool AIsRows) {
  IsRows = AIsRows;
  // Rows holds the tracks of either direction, and each call replaces them: with both attributes
  // present, the one parsed last decides.
  Rows.clear();
  auto sp = std::make_unique<TStringParser>(Text);
  String item;
  // Each read takes at least one character, so the loop ends with the text.
  for (size_t guard = 0; !sp->Empty() && guard <= Text.size(); ++guard) {
    item.clear();
    // A failed read that still delivered text is kept, so a last item is not lost.
    if (!sp->ReadParam(item) && item.empty()) break;
    item = Trim(item);
    if (item.empty()) continue;
    TMeasure m;
    m.Init(GetStyle());
    // Each measure keeps a pointer to the box's extent along the divided axis, so the box must
    // outlive the measures.
    m.Parent = AIsRows ? &AnchoredBox().InnerHeight : &AnchoredBox().InnerWidth;
    m.Parse(item);
    Rows.push_back(m);
  }
}

Integer TFrameSetElement::FrameIndex(TElement* Frame) {
  Integer n = 0;
  for (Integer i = 0; i < GetCount(); ++i) {
    THtNode* c = GetChild(i);
    // Only frames are counted, nested framesets included. Other children in between take no index,
    // and asking for one of them yields -1.
    if (c && c->Is<TFrameElement>()) ++n;
    if (c == Frame) return c->Is<TFrameElement>() ? n - 1 : -1;
  }
  return -1;
}

Integer TFrameSetElement::FrameSize(TElement* Frame) {
  const Integer i = FrameIndex(Frame);
  return i >= 0 && size_t(i) < Sizes.size() ? Sizes[size_t(i)] : 0;
}

Integer TFrameSetElement::FrameLeft(TElement* E) {
  const Integer i = FrameIndex(E);
  if (i < 0) return 0;
  Integer sum = 0;
  // Adds up the tracks before the frame: sizes 100, 200, 300 give 300 for index 2. In a set of
  // rows this is the distance from the top.
  for (Integer k = 0; k < i && size_t(k) < Sizes.size(); ++k) sum += Sizes[size_t(k)];
  return sum;
}

void TFrameSetElement::UpdateSize(TElement* E, Integer W, Integer H) {
  const Integer i = FrameIndex(E);
  // The last track has no following one to trade with, so it is left alone.
  if (i < 0 || i >= Integer(Sizes.size()) - 1) return;
  const Integer size = IsRows ? H : W;
  if (size == 0) return;
  // The neighbour must be adjusted before the old size is overwritten. The sum stays the same: 200
  // and 300 with a size of 250 become 250 and 250.
  Sizes[size_t(i) + 1] += Sizes[size_t(i)] - size;
  Sizes[size_t(i)] = size;
}

// ---- Registration -----------------------------------------------------------------------------

void RegisterFormElementClasses() {
  RegisterElementClass<TFrameSetElement>(u"frameset");
  RegisterElementClass<TFrameElement>(u"frame");
  RegisterElementClass<THtLabelElement>(u"label");
  RegisterElementClass<THtCommentElement>(u"!");
  RegisterElementClass<TFieldSetElement>(u"fieldset");
  RegisterElementClass<TInputElement>(u"input");
  RegisterElementClass<TSelectElement>(u"select");
  RegisterElementClass<TTextAreaElement>(u"textarea");
}
