// The text area: a memo over the document's host control holding the element's
// text, made in paged documents too.
#include <cmath>

#include "css/numconv.h"
#include "render/document.h"
#include "render/forms/formcontrols.h"
#include "render/hostedcontrol.h"
#include "rtl/objecthandles.h"

VM_IMPLEMENT_CLASS(TTextAreaElement)

namespace {

TTextAreaElement* LiveTextArea(Int64 H) { return static_cast<TTextAreaElement*>(HandleToObject(H)); }

// A whole number of columns or rows; anything else (and what no memo could
// show) reads as 0.
Integer TextAreaCount(const String& V) {
  Integer n = 0;
  if (!TryStrToInt(Trim(V), n) || n < 0 || n > 10000) return 0;
  return n;
}

}  // namespace

TTextAreaElement::~TTextAreaElement() {
  Flags.Include(efDestroying);
  TControl* c = FMemo;
  FMemo = nullptr;
  ReleaseElementEditor(this, FWatch, c, FInEvent > 0);
}

// Without a memo (no host control) the element's own text is the value, so
// printing or exporting a form keeps what it holds.
String TTextAreaElement::GetValue() { return FMemo ? FMemo->Lines()->Text() : OwnText(); }

String TTextAreaElement::OwnText() {
  String text;
  for (Integer i = 0; i < GetCount(); ++i)
    if (THtNode* n = GetChild(i); n && n->TagType == htString) text += n->Content();
  return text;
}

bool TTextAreaElement::HasHost() {
  auto* host = Document() ? dynamic_cast<TWinControl*>(Document()->Control) : nullptr;
  return host && !host->ComponentState().Contains(csDesigning);
}

void TTextAreaElement::SetValue(const String& Value) {
  if (FMemo) FMemo->Lines()->SetText(StringView(Value));
}

bool TTextAreaElement::GetDisabled() { return FMemo ? !FMemo->Enabled() : false; }

void TTextAreaElement::SetDisabled(bool Value) {
  if (FMemo) FMemo->SetEnabled(!Value);
}

void TTextAreaElement::Focus() {
  TElement::Focus();
  if (FMemo && FMemo->CanFocus()) FMemo->SetFocus();
}

void TTextAreaElement::SyncFont() {
  if (!FMemo) return;
  const double pt = double(FieldFontPx(GetStyle())) * 72.0 / FMemo->Font().PixelsPerInch();
  const Integer size = Document() && Document()->Surface ? Document()->Surface->Scale(Single(pt)) : RoundToInt(pt);
  if (FMemo->Font().Size() != size) FMemo->Font().SetSize(size);
}

void TTextAreaElement::CreateEditor() {
  TElementStyle* s = GetStyle();
  if (FMemo || !s || !Document()) return;
  if (!HasHost()) return;
  auto* host = static_cast<TWinControl*>(Document()->Control);
  ReleaseDeferredControls();
  // 1.
  FMemo = new TMemo(host);
  FMemo->Hide();
  const Int64 self = ObjectToHandle(this);
  if (!FWatch) AddPlacedElement(this);
  FWatch = std::make_unique<THostedControlWatch>();
  FWatch->Watch(reinterpret_cast<TControl**>(&FMemo));
  FMemo->SetParent(host);
  // 2.
  const TRectF c = InnerRect();
  // Before the first layout there is no content width yet: the memo keeps its own.
  const Integer w =
      Box().ContentWidth >= 1 && std::isfinite(Box().ContentWidth) ? RoundToInt(Box().ContentWidth) : FMemo->Width();
  FMemo->SetBounds(RoundToInt(GetSurfaceLeft() + c.Left), RoundToInt(GetSurfaceTop() + c.Top), w, FMemo->Height());
  // 3.
  const String family = s->FontFamily();
  if (!family.empty()) FMemo->Font().SetName(family);
  SyncFont();
  const Integer px = FieldFontPx(s);
  // 4.
  FMemo->SetScrollBars(s->OverflowY() == eoHidden ? TScrollStyle::ssNone : TScrollStyle::ssVertical);
  // 5.
  if (GetAttribute(u"border") == u"0") FMemo->SetBorderStyle(bsNone);
  // 6.
  FCols = TextAreaCount(GetAttribute(u"cols"));
  if (FCols > 0) FMemo->SetWidth(RoundToInt(double(px) * FCols * 0.5));
  FRows = TextAreaCount(GetAttribute(u"rows"));
  if (FRows > 0) FMemo->SetHeight(px * FRows);
  // 7. Before the change event is wired: the text is the element's own.
  FMemo->SetText(OwnText());
  FMemo->OnChange = [self](TObject*) {
    TTextAreaElement* e = LiveTextArea(self);
    if (!e) return;
    ReleaseDeferredControls();
    ++e->FInEvent;
    e->RunImmediateEvent(u"change");
    if (LiveTextArea(self)) --e->FInEvent;
  };
  // 8.
  if (Document()->AfterControlCreated) Document()->AfterControlCreated(Document(), this, FMemo);
}

bool TTextAreaElement::CalcStyle(TCSSStyleSheet* Styles) {
  const bool r = TBaseInputElement::CalcStyle(Styles);
  // Without a memo the box holds the text's own lines, as an inline-block.
  if (TElementStyle* s = GetStyle(); s && !StyleShared() && s->fDisplay == dsInline && !HasHost())
    s->fDisplay = dsInlineBlock;
  return r;
}

void TTextAreaElement::CalcBoxes(TFlow* AFlow) {
  const Int64 self = ObjectToHandle(this);
  if (TElementStyle* s = GetStyle(); s && s->fDisplay != dsNone) CreateEditor();
  if (!HandleToObject(self)) return;
  TBaseInputElement::CalcBoxes(AFlow);
}

bool TTextAreaElement::CalcLayout() {
  const bool r = TBaseInputElement::CalcLayout();
  ApplyIntrinsicHeight();
  return r;
}

bool TTextAreaElement::GetIntrinsicSize(Single& Width, Single& Height) {
  if (FMemo) {
    const Single scale = EditorScale();
    Width = Single(RoundToInt(FMemo->Width() / scale));
    Height = Single(RoundToInt(FMemo->Height() / scale) + 2);
  } else {
    // Without a host control (printing, export) the box is as big as the memo
    // would be, so the text stays inside it: 20 columns and 2 rows unless set.
    const Integer px = FieldFontPx(GetStyle());
    const Integer cols = TextAreaCount(GetAttribute(u"cols")), rows = TextAreaCount(GetAttribute(u"rows"));
    Width = Single(RoundToInt(double(px) * (cols > 0 ? cols : 20) * 0.5));
    Height = Single(px * (rows > 0 ? rows : 2) + 2);
  }
  return true;
}

void TTextAreaElement::UpdateOverflowBars() {
  if (!FMemo) return;
  SyncFont();
  const Integer x = ControlLeft(), y = ControlTop();
  if (std::abs(FMemo->Left() - x) > 1 || std::abs(FMemo->Top() - y) > 1) {
    const Integer w =
        Document() && Document()->Surface ? Document()->Surface->Scale(Box().InnerWidth) : RoundToInt(Box().InnerWidth);
    FMemo->SetBounds(x, y, w, FMemo->Height());
  }
  TElementStyle* s = GetStyle();
  FMemo->SetVisible(Flags.Contains(efVisible) && s && s->Opacity() != 0);
}

void TTextAreaElement::HideBoxes() {
  TBaseInputElement::HideBoxes();
  if (FMemo && FMemo->Visible()) FMemo->Hide();
}
