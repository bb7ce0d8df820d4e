// The control element: finding or making its window control, attribute
// properties, the font size, placement before each paint, and the current
// property values written back into the markup.
#include "render/controlelement.h"

#include <cmath>
#include <cstdlib>

#include "core/attributes.h"
#include "core/numutils.h"
#include "draw/canvas.h"
#include "render/document.h"
#include "render/hostedcontrol.h"
#include "rtl/floattext.h"
#include "rtti/rtti.h"
#include "vcl/controls.h"
#include "vcl/persistent.h"

// Puts a live window control where the element's box is and keeps the two in step. Layout makes
// the control on first need, so its size can serve as the element's intrinsic size; the update
// before painting then moves it over the box and shows it. Published properties are reached
// through run-time type information: attribute text is converted and set when the control is made,
// and current values are written back when the markup is serialized. FOwnsControl decides whether
// the destructor frees the control, and FControlHeight keeps the height used while CSS gives none.
VM_IMPLEMENT_CLASS(TControlElement)

namespace {

TWinControl* HostOf(const THtDocument* D) { return D ? dynamic_cast<TWinControl*>(D->Control) : nullptr; }

// The published, writable property of C's class that Name names (case ignored).
TRttiProperty* PublishedProperty(TObject* C, const String& Name) {
  TRttiContext ctx;
  TRttiInstanceType* t = C ? ctx.GetType(C->ClassType(), true) : nullptr;
  TRttiProperty* p = t ? t->GetProperty(Name) : nullptr;
  // A property that exists but is not published counts as absent, so attributes reach only what
  // the class publishes.
  return p && p->Visibility == mvPublished ? p : nullptr;
}

// Sets P of C from attribute text by the property's kind; false when the text
// does not convert (the attribute is then skipped).
bool SetPropertyFromText(TObject* C, TRttiProperty* P, const String& Text) {
  if (!P->IsWritable()) return false;
  const TRttiType* t = P->PropertyType;
  switch (t->TypeKind()) {
    case tkInteger: {
      Integer v;
      if (!TryStrToInt(Trim(Text), v)) return false;
      P->SetValue(C, TValue::FromOrdinal(t, v));
      return true;
    }
    case tkInt64: {
      Int64 v;
      if (!TryStrToInt64(Trim(Text), v)) return false;
      P->SetValue(C, TValue::FromOrdinal(t, v));
      return true;
    }
    case tkEnumeration: {
      String name;
      // Hyphens are dropped because identifiers cannot hold them: "al-client" is looked up as
      // "alclient".
      for (Char c : Text)
        if (c != '-') name += c;
      // -1 stands for no match: an unknown name, a Boolean other than true or false, or a type
      // without names. Nothing is set then.
      Integer ord = -1;
      if (t->IsBoolean())
        ord = SameText(name, u"true") ? 1 : SameText(name, u"false") ? 0 : -1;
      else if (t->EnumNames())
        ord = GetEnumValue(t, name);
      if (ord < 0) return false;
      P->SetValue(C, TValue::FromOrdinal(t, ord));
      return true;
    }
    case tkFloat:
      P->SetValue(C, TValue::FromFloat(t, ParseFloat(Text)));
      return true;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
    case tkChar:
    case tkWChar:
      // A character property takes exactly one character; this test also keeps Text[0] below from
      // being read on empty text.
      if ((t->TypeKind() == tkChar || t->TypeKind() == tkWChar) && Text.size() != 1) return false;
      P->SetValue(C, t->TypeKind() == tkChar || t->TypeKind() == tkWChar ? TValue::FromOrdinal(t, Text[0])
                                                                           : TValue::FromText(t, Text));
      return true;
    default:
      return false;  // sets, objects, events: no text converts to them
  }
}

// P's current value of C as attribute text.
String PropertyText(TObject* C, TRttiProperty* P) {
  const TValue v = P->GetValue(C);
  const TRttiType* t = P->PropertyType;
  switch (t->TypeKind()) {
    case tkInteger:
    case tkInt64:
      return IntToStr(v.AsInt64());
    case tkEnumeration:
      if (t->IsBoolean()) return v.AsBoolean() ? u"True" : u"False";
      return GetEnumName(t, Integer(v.AsOrdinal()));
    case tkFloat: {
      String s = FloatToStr(v.AsExtended());
      // The decimal separator can follow the locale; markup gets a point, so 1,5 is stored as 1.5.
      for (Char& c : s)
        if (c == ',') c = '.';
      return s;
    }
    default:
      return v.AsString();
  }
}

}  // namespace

// The first match wins, and a control's own name is compared before its children are searched.
// Parent itself is not compared.
TControl* FindControlByName(const String& Name, TWinControl* Parent) {
  if (!Parent || Name.empty()) return nullptr;
  for (Integer i = 0; i < Parent->ControlCount(); ++i) {
    TControl* c = Parent->Controls(i);
    if (SameText(c->Name(), Name)) return c;
    if (auto* w = dynamic_cast<TWinControl*>(c))
      if (TControl* found = FindControlByName(Name, w)) return found;
  }
  return nullptr;
}

TControlElement::TControlElement() = default;

// The flag goes up first so that CalcBoxes does nothing from here on. The watch, which holds the
// address of Control, goes before the control is freed, and Control is already nil by then. A
// control that is not owned is left alone.
TControlElement::~TControlElement() {
  Flags.Include(efDestroying);
  if (FWatch) RemovePlacedElement(this);
  FWatch.reset();
  TControl* c = Control;
  Control = nullptr;
  if (FOwnsControl && c) FreeHostedControl(c, false);
}

void TControlElement::ParseAttribute(const String& Param, const String& Value) {
  TElement::ParseAttribute(Param, Value);
  if (Param == u"name") Name = Value;
}

bool TControlElement::CalcStyle(TCSSStyleSheet* Styles) {
  const bool r = TElement::CalcStyle(Styles);
  // An inline box would ignore the CSS width and height; as an inline-block it still sits in the
  // line but takes them.
  if (TElementStyle* s = GetStyle(); s && s->fDisplay == dsInline) s->fDisplay = dsInlineBlock;
  return r;
}

bool TControlElement::GetIntrinsicSize(Single& Width, Single& Height) {
  if (!Control) return false;
  Width = Single(Control->Width());
  Height = Single(Control->Height());
  return true;
}

void TControlElement::TakeControl(TControl* C) {
  Control = C;
  // An existing watch means the element is already on the placed list, so taking another control
  // does not add it twice. The destructor relies on the same link when it removes the element.
  if (!FWatch) AddPlacedElement(this);
  FWatch = std::make_unique<THostedControlWatch>();
  FWatch->Watch(&Control);
}

TControl* TControlElement::ControlFromText(const String& Text) {
  try {
    TComponent* c = ReadComponentFromText(Text, Control, nullptr);
    if (auto* ctl = dynamic_cast<TControl*>(c)) return ctl;
    // A component that is no control is of no use here and is deleted, but never the element's own
    // Control.
    if (c != Control) delete c;
  } catch (const Exception&) {
    // Not object text, or a class that is not registered: no control from it.
  }
  return nullptr;
}

// Each attribute has its own try block, so one refused value does not stop those after it. Names
// that match no published property are passed over.
void TControlElement::ApplyAttributeProperties() {
  const THtAttributes* a = Attributes();
  if (!Control || !a) return;
  for (Integer i = 0; i < a->Count; ++i) {
    TRttiProperty* p = PublishedProperty(Control, a->GetName(i));
    if (!p) continue;
    try {
      SetPropertyFromText(Control, p, a->GetValue(i));
    } catch (const Exception&) {
      // A value the property refuses (a name taken by a sibling, say): skipped.
    }
  }
}

// The sources are tried in order, and each of the first three runs only while Control is still
// nil. Object text is also read into a control that an earlier step found. When no source yields
// one, Control stays nil and the next layout tries again.
void TControlElement::CreateControl() {
  if (!Document() || Document()->Paged) return;
  TWinControl* host = HostOf(Document());
  if (Document()->Control && Document()->Control->ComponentState().Contains(csDesigning)) return;
  TComponent* hostOwner = host ? host->Owner() : nullptr;
  // 1. By name on the host's form, moved into the host.
  if (!Control && !Name.empty() && host)
    if (TControl* c = FindControlByName(Name, dynamic_cast<TWinControl*>(hostOwner))) {
      TakeControl(c);
      c->SetParent(host);
    }
  // 2. By the application.
  if (!Control && Document()->OnCreateControl)
    if (TControl* c = Document()->OnCreateControl(Document(), this)) {
      TakeControl(c);
      FOwnsControl = true;
    }
  // 3. A registered class named by "type".
  if (!Control && host && hostOwner)
    if (const TClass* cls = GetClass(GetAttribute(u"type")); cls && cls->InheritsFrom(&TControl::ClassInfo())) {
      auto* c = static_cast<TControl*>(cls->CreateObject());
      hostOwner->InsertComponent(c);
      TakeControl(c);
    }
  // 4. Object text held by the element.
  const String text = Trim(GetInnerText());
  if (text.rfind(u"object ", 0) == 0) {
    // Noted before reading: text read into an existing control must not take it a second time.
    const bool made = !Control;
    if (TControl* c = ControlFromText(text); c && made) {
      TakeControl(c);
      if (SameText(GetAttribute(u"type"), u"internal") && host) host->InsertComponent(c);
    }
  }
  if (!Control) return;
  // 5.
  if (!Control->Parent()) {
    // A control without a parent, such as one just made from a class, belongs to the element. It
    // is hidden before it gets its parent below, so that it does not show until UpdateOverflowBars
    // has placed it.
    FOwnsControl = true;
    Control->Hide();
  }
  // 6.
  if (TElementStyle* s = GetStyle()) {
    TMeasure w = s->Width(), h = s->Height();
    // An auto, zero or negative size leaves the control's own, which GetIntrinsicSize then
    // reports.
    if (!w.GetAuto() && w.GetPxI() > 0) Control->SetWidth(w.GetPxI());
    if (!h.GetAuto() && h.GetPxI() > 0) Control->SetHeight(h.GetPxI());
  }
  // 7.
  if (host && Control != host) Control->SetParent(host);
  // 8, 9.
  ApplyAttributeProperties();
  UpdateFont();
  if (Document()->AfterControlCreated) Document()->AfterControlCreated(Document(), this, Control);
}

void TControlElement::UpdateFont() {
  TElementStyle* s = GetStyle();
  if (!Control || !s) return;
  // CSS pixels to points at 96 per inch: 16 px gives 12 pt.
  const Single pt = Single(s->IntFontSize) * 72 / 96;
  const Integer size = Document() && Document()->Surface ? Document()->Surface->Scale(pt) : Integer(std::lround(pt));
  // The sign of the present size is ignored, so -12 counts as 12. While no height is recorded the
  // size is set regardless.
  if (std::abs(Control->Font().Size()) != size || FControlHeight == -1) Control->Font().SetSize(size);
  // Recorded once, after the font is set, since a control may change its height with its font.
  if (FControlHeight < 0 && Control->Height() >= 0) FControlHeight = Control->Height();
}

// Only attributes already present are rewritten; none are added.
void TControlElement::StoreProperties() {
  THtAttributes* a = Attributes();
  if (!Control || !a) return;
  for (Integer i = 0; i < a->Count; ++i)
    if (TRttiProperty* p = PublishedProperty(Control, a->GetName(i)); p && p->IsReadable())
      a->SetValue(i, PropertyText(Control, p));
}

void TControlElement::CalcBoxes(TFlow* AFlow) {
  if (Flags.Contains(efDestroying)) return;
  if (!Control && Document() && !Document()->Paged) {
    // Must precede the inherited layout, which can ask for the intrinsic size.
    CreateControl();
    UpdateFont();
  }
  TElement::CalcBoxes(AFlow);
}

void TControlElement::UpdateOverflowBars() {
  TElement::UpdateOverflowBars();
  if (!Control || !Document()) return;
  UpdateFont();
  const Integer x = ControlLeft(), y = ControlTop();
  // A CSS height replaces the recorded one; with an auto height the recorded one stays in use.
  if (TElementStyle* s = GetStyle(); s && !s->Height().GetAuto()) FControlHeight = s->Height().GetPxI();
  THtCanvas* g = Document()->Surface.get();
  const Integer w = g ? g->Scale(Box().InnerWidth) : Integer(std::lround(Box().InnerWidth));
  const Integer h = g ? g->Scale(Single(FControlHeight)) : FControlHeight;
  // Within a pixel of its place the control stays: moving a window costs a frame.
  if (std::abs(Control->Left() - x) > 1 || std::abs(Control->Top() - y) > 1 || std::abs(Control->Width() - w) > 1 ||
      std::abs(Control->Height() - h) > 1)
    Control->SetBounds(x, y, w, h);
  // Shown only after the bounds are set, so it does not flash at its old place.
  if (!Control->Visible()) Control->Show();
}

void TControlElement::HideBoxes() {
  TElement::HideBoxes();
  if (Control && Control->Visible()) Control->Hide();
}

void TControlElement::FastInnerHTML(TFastString& FS) {
  // Has to run first, so that the serialized attributes carry the control's current values.
  StoreProperties();
  TElement::FastInnerHTML(FS);
}
