// The select element (a combo box without "size", a list box of HTML rows with
// it) and the list box whose every row is laid out and painted by a short-lived
// document.
#include <cmath>

#include "core/textutils.h"
#include "css/numconv.h"
#include "draw/bitmaphelpers.h"
#include "render/document.h"
#include "render/forms/formcontrols.h"
#include "render/hostedcontrol.h"
#include "rtl/objecthandles.h"
#include "rtl/stringlist.h"

// Turns option children into rows of a native control and turns the user's choice back into
// attributes. RebuildOptions fills the parallel lists FValues, FItems and FOptions, where one
// index means one row, and the other methods rely on the lists staying in step. During layout
// CalcBoxes runs CreateEditor, which makes the combo box or list box once and loads it through
// FillItems; later calls adjust its font and size. A pick comes back through EditorChange, which
// runs script that may destroy the element, so code after such calls checks a handle first.
// Without a control, DrawInnerElements paints the chosen row as text.
VM_IMPLEMENT_CLASS(TInternalListBox)
VM_IMPLEMENT_CLASS(TSelectElement)

namespace {

// An option's value: its "value" attribute, or else its text with the white
// space at its ends stripped and each run inside made one space, as HTML has it.
String OptionValue(TElement* O) {
  if (O->HasAttribute(u"value")) return O->GetAttribute(u"value");
  String text;
  // The walk goes through the descendants in document order and ends at the first node outside O,
  // so text inside nested elements counts too.
  for (THtNode* n = O->NextNode(); n && n->HasAsParent(O); n = n->NextNode())
    if (n->Tag().empty() && n->TagType == htString) text += n->Content();
  String r;
  bool blank = false;
  for (Char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      // A blank is only remembered here and is written before the next visible character. Leading
      // blanks are dropped because r is still empty, and trailing ones because nothing follows: "
      // a \n b " becomes "a b".
      blank = !r.empty();
      continue;
    }
    if (blank) r.push_back(' ');
    blank = false;
    r.push_back(c);
  }
  return r;
}

// Callbacks keep the handle instead of a pointer, so one that fires after the element has gone
// gets null.
TSelectElement* LiveSelect(Int64 H) { return static_cast<TSelectElement*>(HandleToObject(H)); }

// The leading integer of a "size" (at least 1): any other text is one row.
Integer SelectRows(const String& Size) {
  const String t = Trim(Size);
  // Stopping at six digits keeps the sum at 999999 or less, so it cannot overflow. "12px" gives
  // 12, while "0", "abc" and an empty text give 1.
  size_t n = 0;
  while (n < t.size() && n < 6 && t[n] >= u'0' && t[n] <= u'9') ++n;
  Integer v = 0;
  for (size_t i = 0; i < n; ++i) v = v * 10 + Integer(t[i] - u'0');
  return v > 0 ? v : 1;
}

// Points of a pixel size at the font's resolution, through the surface's scale.
Integer SelectFontPoints(THtDocument* D, TFont& F, Integer Px) {
  // At 96 pixels per inch, 16 px becomes 16 * 72 / 96 = 12 points, before the surface's scale.
  const double pt = double(Px) * 72.0 / F.PixelsPerInch();
  return D && D->Surface ? D->Surface->Scale(Single(pt)) : RoundToInt(pt);
}

// A short-lived document for one row of a list box.
std::unique_ptr<THtDocument> RowDocument(TListBox* L) {
  auto d = std::make_unique<THtDocument>(HtDefaultCanvasClass);
  d->DefaultFontName = L->Font().Name();
  // CreateEditor stores the list box's font height as a negative number of scaled pixels, so the
  // sign is dropped to get a size.
  d->DefaultFontSize = Single(std::abs(L->Font().Height()));
  return d;
}

}  // namespace

// ---- The list box of HTML rows ----------------------------------------------------------------

TInternalListBox::TInternalListBox(TComponent* AOwner) : TListBox(AOwner) { SetStyle(lbOwnerDrawVariable); }

// Lays the row out at the item width less 16, never below 1, and takes the height the document
// comes to plus a scaled margin of 6. Height is assigned last, so a throw during parsing or layout
// leaves the caller's value as it was.
void TInternalListBox::MeasureItem(Integer Index, Integer& Height) {
  try {
    auto d = RowDocument(this);
    d->Parse(Items()->Strings(Index));
    d->CalcSize(TRect{0, 0, std::max(ItemWidth() - 16, 1), 1});
    Height = d->DocumentHeight + RoundToInt(SurfaceScale * 6);
  } catch (...) {
    // A row that cannot be laid out keeps the list's height.
  }
}

// The row is parsed again at each paint, so nothing is kept between paints and a changed string
// shows at the next one. Background and text colours come as a pair, from the highlight colours or
// from the list's own, so that selected text stays readable.
void TInternalListBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) {
  try {
    auto d = RowDocument(this);
    if (State.Contains(odSelected)) {
      d->DefaultBackgroundColor = StyledColorToARGB(this, clHighlight);
      d->DefaultTextColor = StyledColorToARGB(this, clHighlightText);
      d->DefaultColorOnly = true;
    } else {
      d->DefaultBackgroundColor = StyledColorToARGB(this, Color());
      d->DefaultTextColor = StyledColorToARGB(this, Font().Color());
    }
    d->Parse(Items()->Strings(Index));
    d->Draw(&Canvas(), Rect, Rect, 0, 0, 0);
  } catch (...) {
    // A row that cannot be painted is skipped.
  }
}

// Paints just the strip under the last row. With a client area from 0 to 100 and rows ending at 60
// it fills 60 to 100; when the rows reach the bottom it does nothing.
void TInternalListBox::FillBelowItems(TCanvas& C) {
  TRect r = ClientRect();
  r.Top = std::max(r.Top, ItemsBottom());
  if (r.Top >= r.Bottom) return;
  C.SetBrushStyle(bsSolid);
  C.SetBrushColor(Color());
  C.FillRect(r);
}

void TInternalListBox::PaintWindow(TCanvas& C) {
  TListBox::PaintWindow(C);
  FillBelowItems(C);
}

// The rows paint their own background, so erasing is limited to the strip below them, which avoids
// flicker. A result of 1 tells Windows that the background is done and keeps the default erase
// from running over the rows.
void TInternalListBox::WMEraseBkgnd(TMessage& Message) {
  if (auto* c = reinterpret_cast<TCanvas*>(Message.WParam)) FillBelowItems(*c);
  Message.Result = 1;
}

// ---- The select element -----------------------------------------------------------------------

TSelectElement::TSelectElement() : FValues(std::make_unique<TStringList>()), FItems(std::make_unique<TStringList>()) {}

TSelectElement::~TSelectElement() {
  // Set first, so that a DeleteChild during teardown does not rebuild lists or refill a control.
  Flags.Include(efDestroying);
  // The control is fetched before both members are cleared, since Control() reads them. The last
  // argument of the release tells whether this element's change event is still running.
  TControl* c = Control();
  FComboBox = nullptr;
  FListBox = nullptr;
  ReleaseElementEditor(this, FWatch, c, FInEvent > 0);
}

TWinControl* TSelectElement::Control() const {
  if (FComboBox) return FComboBox;
  return FListBox;
}

// Returns null for an index out of range, for an option that no longer exists and for one that has
// moved to another parent, so callers must test the result.
TElement* TSelectElement::OptionOf(Integer Index) const {
  if (Index < 0 || size_t(Index) >= FOptions.size()) return nullptr;
  auto* o = static_cast<TElement*>(HandleToObject(FOptions[size_t(Index)]));
  return o && o->GetParent() == this ? o : nullptr;
}

// Reads direct children only. The selected index is taken from the row count, not from the child
// position, because text nodes may lie between options: with text, option, text, option, the last
// option is child 3 but row 1. If several options are marked "selected", the last one wins.
void TSelectElement::RebuildOptions() {
  FSelectedIndex = -1;
  FValues->Clear();
  FItems->Clear();
  FOptions.clear();
  FDropDown = !HasAttribute(u"size");
  for (Integer i = 0; i < GetCount(); ++i) {
    THtNode* n = GetChild(i);
    if (!n || !SameText(n->Tag(), u"option") || !n->Is<TElement>()) continue;
    auto* o = static_cast<TElement*>(n);
    FValues->Add(OptionValue(o));
    FOptions.push_back(ObjectToHandle(o));
    FItems->Add(o->GetInnerHTML());
    if (o->HasAttribute(u"selected")) FSelectedIndex = FValues->Count() - 1;
  }
}

void TSelectElement::AfterParse() {
  TBaseInputElement::AfterParse();
  RebuildOptions();
}

void TSelectElement::SetInnerHTML(const String& s) {
  TBaseInputElement::SetInnerHTML(s);
  AfterParse();
  if (Control()) {
    // FitWidth reads the widest item that MeasureItems finds, so measuring must come first.
    MeasureItems();
    FitWidth();
    FillItems();
  }
}

void TSelectElement::DeleteChild(THtNode* E) {
  // The tag is read before the base call, after which E may no longer exist.
  const bool option = E && SameText(E->Tag(), u"option");
  TBaseInputElement::DeleteChild(E);
  // The lists must not name an option that is gone.
  if (option && !Flags.Contains(efDestroying)) {
    RebuildOptions();
    if (Control()) FillItems();
  }
}

// Adds one row to the lists, to a live control and to the element's children. An empty key makes
// the name the value: ("Red", "r") gives "r" and ("Red", "") gives "Red". No "value" attribute is
// written in the second case, as OptionValue then finds the same name in the option's text.
void TSelectElement::AddString(const String& AName, const String& AKey) {
  const String key = AKey.empty() ? AName : AKey;
  FItems->Add(AName);
  FValues->Add(key);
  if (FComboBox) FComboBox->Items()->Add(AName);
  if (FListBox) FListBox->Items()->Add(AName);
  THtNode* n = AddChild(GetElementClass(u"option", nullptr));
  if (!n) {
    // A zero handle holds the row's place, so that later rows keep the same index in FOptions as
    // in FValues.
    FOptions.push_back(0);
    return;
  }
  n->SetTag(u"option");
  if (!AKey.empty()) n->SetAttribute(u"value", AKey);
  if (n->Is<TElement>()) static_cast<TElement*>(n)->SetInnerText(AName);
  FOptions.push_back(ObjectToHandle(n));
}

void TSelectElement::ScrolltoBottom() {
  // This works by making the last row the current one, so in a single-choice list GetValue then
  // returns that row.
  if (!FDropDown && FListBox && FListBox->Items()->Count() > 0) FListBox->SetItemIndex(FListBox->Items()->Count() - 1);
}

// ---- Form-field slots ------------------------------------------------------------------------

String TSelectElement::GetValue() {
  String r;
  if (FComboBox) {
    const Integer i = FComboBox->ItemIndex();
    if (i != -1 && i < FValues->Count()) r = FValues->Strings(i);
    // An empty value falls back to the text shown, just as a missing selection does.
    if (r.empty()) r = FComboBox->Text();
  } else if (FListBox) {
    if (FListBox->MultiSelect()) {
      for (Integer i = 0; i < FValues->Count(); ++i)
        if (FListBox->Selected(i)) AppendSeparated(r, FValues->Strings(i), u",");
    } else {
      const Integer i = FListBox->ItemIndex();
      if (i != -1 && i < FValues->Count()) r = FValues->Strings(i);
      if (r.empty() && i >= 0 && i < FListBox->Items()->Count()) r = FListBox->Items()->Strings(i);
    }
  }
  return r;
}

String TSelectElement::GetDisplayValue() {
  return FSelectedIndex >= 0 && FSelectedIndex < FItems->Count() ? FItems->Strings(FSelectedIndex) : String();
}

void TSelectElement::SetValue(const String& Value) {
  // Among equal values the first row is taken. An unknown value gives -1, which clears the combo
  // box's choice.
  FSelectedIndex = FValues->IndexOf(Value);
  if (FDropDown && FComboBox) FComboBox->SetItemIndex(FSelectedIndex);
}

bool TSelectElement::GetDisabled() { return Control() ? !Control()->Enabled() : false; }

void TSelectElement::SetDisabled(bool Value) {
  if (Control()) Control()->SetEnabled(!Value);
}

void TSelectElement::Focus() {
  TElement::Focus();
  if (Control() && Control()->CanFocus()) Control()->SetFocus();
}

// ---- Style and measuring ----------------------------------------------------------------------

bool TSelectElement::CalcStyle(TCSSStyleSheet* Styles) {
  const bool r = TBaseInputElement::CalcStyle(Styles);
  TElementStyle* s = GetStyle();
  // A shared style is left alone, since a change to it would reach other elements as well.
  if (s && !StyleShared() && s->fDisplay == dsInline) s->fDisplay = dsInlineBlock;
  // Paged documents get no control and so no native frame; this border stands in for it unless the
  // element has its own border or border="0".
  if (s && Document() && Document()->Paged && GetAttribute(u"border") != u"0" && !s->BorderPresent())
    AddCSS(u"border: solid gray 1px");
  MeasureItems();
  if (FListBox && s) {
    // A CSS border replaces the native frame, so the two are not drawn together.
    const TBorderStyle b = s->BorderPresent() || GetAttribute(u"border") == u"0" ? bsNone : bsSingle;
    if (FListBox->BorderStyle() != b) FListBox->SetBorderStyle(b);
  }
  return r;
}

// Measures at scale 1, so FWidestItem is unscaled and FitWidth applies the surface's scale. Widths
// are rounded up, 57.2 to 58, so that text is not cut. Without a style, font or canvas class the
// result stays 0.
void TSelectElement::MeasureItems() {
  FWidestItem = 0;
  TElementStyle* s = GetStyle();
  THtFont* f = s ? s->GetFont(1.0f) : nullptr;
  if (!f || !Document() || !Document()->CanvasClass) return;
  THtTextStyle ts;
  for (Integer i = 0; i < FItems->Count(); ++i) {
    const String t = FItems->Strings(i);
    if (t.empty()) continue;
    const Single w = Document()->CanvasClass->MeasureString(t, f, ts, 1.0f, 1, Integer(t.size()));
    // Non-finite widths are ignored and large ones capped before the cast, because converting a
    // float that does not fit an integer is undefined.
    if (std::isfinite(w)) FWidestItem = std::max(FWidestItem, Integer(std::ceil(std::min(w, 1e6f))));
  }
}

// ---- The editor --------------------------------------------------------------------------------

void TSelectElement::CreateEditor() {
  TElementStyle* s = GetStyle();
  if (!s || !Document()) return;
  // 1.
  FDropDown = !HasAttribute(u"size");
  const TMeasure cw = s->Width();
  WritableBox().ContentWidth = !cw.GetAuto() ? Single(TMeasure(cw).GetPxI()) : Single(FWidestItem);
  const Integer px = FieldFontPx(s);
  const Single scale = EditorScale();
  // 2.
  if (!Control() && !Document()->Paged) {
    auto* host = dynamic_cast<TWinControl*>(Document()->Control);
    if (host && !host->ComponentState().Contains(csDesigning)) {
      ReleaseDeferredControls();
      const Int64 self = ObjectToHandle(this);
      const TNotifyEvent change = [self](TObject*) {
        if (TSelectElement* e = LiveSelect(self)) e->EditorChange();
      };
      TWinControl* ed;
      if (!FDropDown) {
        FListBox = new TInternalListBox(host);
        FListBox->SurfaceScale = scale;
        FListBox->Font().SetHeight(-RoundToInt(px * scale));
        FListBox->OnClick = change;
        FListBox->SetMultiSelect(HasAttribute(u"multiple"));
        ed = FListBox;
      } else {
        FComboBox = new TComboBox(host);
        FComboBox->Hide();
        FComboBox->OnChange = change;
        ed = FComboBox;
      }
      // An existing FWatch means that an earlier control has gone while the element is still
      // registered, so it is not added a second time.
      if (!FWatch) AddPlacedElement(this);
      FWatch = std::make_unique<THostedControlWatch>();
      FWatch->Watch(reinterpret_cast<TControl**>(FDropDown ? reinterpret_cast<TWinControl**>(&FComboBox)
                                                           : reinterpret_cast<TWinControl**>(&FListBox)));
      ed->SetParent(host);
      const String family = s->FontFamily();
      if (!family.empty()) ed->Font().SetName(family);
      ed->Font().SetSize(SelectFontPoints(Document(), ed->Font(), px));
      // SetSize has just replaced the height given at creation. It is put back because RowDocument
      // takes the rows' font size from it: 12 px at scale 1.5 gives -18.
      if (FListBox) FListBox->Font().SetHeight(-RoundToInt(px * scale));
      const TRectF c = InnerRect();
      const Integer left = RoundToInt(GetSurfaceLeft() + c.Left);
      if (FListBox) {
        const Integer top = RoundToInt(GetSurfaceTop() + c.Top + Single(px) / 4);
        // A "size" of 4 with a 16 px font at scale 1.25 gives a height of 80. The product is
        // formed in double, so a huge row count cannot overflow before the cap.
        const Integer rows = SelectRows(GetAttribute(u"size"));
        // Beyond what a window can be.
        const double h = std::min(double(px) * rows * scale, 32767.0);
        ed->SetBounds(left, top, RoundToInt(Box().ContentWidth), RoundToInt(h));
      } else {
        ed->SetBounds(left, RoundToInt(GetSurfaceTop() + c.Top) + px / 4, RoundToInt(Box().ContentWidth), ed->Height());
      }
      if (GetAttribute(u"border") == u"0") {
        if (FComboBox) FComboBox->SetBevelKind(bkNone);
        if (FListBox) FListBox->SetBorderStyle(bsNone);
      }
      FillItems();
      if (Document()->AfterControlCreated) {
        Document()->AfterControlCreated(Document(), this, ed);
        // The callback may have destroyed this element, so no member may be touched until the
        // handle is checked.
        if (!HandleToObject(self)) return;
      }
    }
  }
  // 3.
  if (TWinControl* ed = Control()) {
    const Integer pt = SelectFontPoints(Document(), ed->Font(), px);
    if (ed->Font().Size() != pt) ed->Font().SetSize(pt);
    WritableBox().ContentHeight = Single(RoundToInt(ed->Height() / scale));
  }
}

void TSelectElement::FillItems() {
  if (FComboBox) {
    FComboBox->SetDropDownCount(20);
    FComboBox->SetStyle(csDropDownList);
    // Assigning replaces the rows and loses the selection, so the index is set afterwards.
    FComboBox->Items()->Assign(FItems.get());
    if (FSelectedIndex != -1) FComboBox->SetItemIndex(FSelectedIndex);
  } else if (FListBox) {
    FListBox->Items()->Assign(FItems.get());
    if (FListBox->MultiSelect()) {
      // FSelectedIndex holds a single row, so with multiple choice every option is asked for its
      // own attribute.
      for (Integer i = 0; i < FItems->Count(); ++i)
        if (TElement* o = OptionOf(i); o && o->HasAttribute(u"selected")) FListBox->SetSelected(i, true);
    } else if (FSelectedIndex != -1) {
      FListBox->SetItemIndex(FSelectedIndex);
    }
  }
}

// Applies only while the CSS width is auto. At scale 1 a widest item of 100 gives 124, and a
// maximum width of 80 cuts that to 80.
void TSelectElement::FitWidth() {
  TElementStyle* s = GetStyle();
  TWinControl* ed = Control();
  if (!s || !ed || !s->Width().GetAuto()) return;
  Integer w = Document() && Document()->Surface ? Document()->Surface->Scale(Single(FWidestItem + 24)) : FWidestItem + 24;
  TMeasure mw = s->MaxWidth();
  TElement* p = GetParent();
  // A relative maximum counts only if the parent's width is fixed; otherwise there is no settled
  // width to take it from.
  if (!mw.GetAuto() && (!mw.Relative() || (p && (p->Box().SizeFlags & sfWidthFixed)))) w = std::min(w, mw.GetPxI());
  if (w != ed->Width()) {
    ed->SetWidth(w);
    if (FListBox && FListBox->Items()->Count() > 0 && w < FWidestItem) {
      FListBox->HandleNeeded();
      // Row heights depend on the item width, and a list box with variable rows asks for them when
      // rows are added. Recreating the window has them measured again for the narrower width.
      FListBox->RecreateWnd();
    }
  }
}

void TSelectElement::EditorChange() {
  ReleaseDeferredControls();
  const Int64 self = ObjectToHandle(this);
  ++FInEvent;
  RunImmediateEvent(u"change");
  // The handler may have destroyed the element, so this check must come before FInEvent is
  // touched.
  if (!HandleToObject(self)) return;
  --FInEvent;
  StyleChanged(true);
  // The chosen rows' options keep "selected", and no other: rows, not values,
  // tell them apart (options may share a value).
  std::vector<bool> chosen(FOptions.size());
  if (FListBox && FListBox->MultiSelect()) {
    for (size_t i = 0; i < chosen.size(); ++i) chosen[i] = FListBox->Selected(Integer(i));
  } else {
    const Integer i = FComboBox ? FComboBox->ItemIndex() : FListBox ? FListBox->ItemIndex() : -1;
    if (i >= 0 && size_t(i) < chosen.size()) chosen[size_t(i)] = true;
  }
  for (Integer i = 0; i < GetCount(); ++i) {
    THtNode* n = GetChild(i);
    if (n && SameText(n->Tag(), u"option"))
      if (THtAttributes* a = n->Attributes()) a->ClearAttr(u"selected");
  }
  for (size_t i = 0; i < chosen.size(); ++i)
    if (TElement* o = OptionOf(Integer(i)); o && chosen[i]) o->SetAttribute(u"selected", u"true");
  if (Document()) Document()->Repaint();
}

// ---- Boxes, size, placement -------------------------------------------------------------------

void TSelectElement::CalcBoxes(TFlow* AFlow) {
  // CreateEditor must precede the base call because it sets the content size used for the boxes,
  // and its callback can end the element, hence the handle.
  const Int64 self = ObjectToHandle(this);
  CreateEditor();
  if (!HandleToObject(self)) return;
  TBaseInputElement::CalcBoxes(AFlow);
  if (LineBlocks().Count() > 0) {
    THtLineBlock* b = LineBlocks().GetBlock(0);
    b->SetAscent((b->LogicalHeight() - 4) * 0.7f + 2);
  }
}

bool TSelectElement::CalcLayout() {
  const bool r = TBaseInputElement::CalcLayout();
  ApplyIntrinsicHeight();
  return r;
}

bool TSelectElement::GetIntrinsicSize(Single& Width, Single& Height) {
  if (TWinControl* ed = Control()) {
    // The width is fitted before it is read. Control sizes are in scaled pixels and are divided
    // back into layout units.
    FitWidth();
    const Single scale = EditorScale();
    Width = Single(RoundToInt(ed->Width() / scale));
    Height = Single(RoundToInt(ed->Height() / scale) + 2);
  } else {
    // Without a host control (printing, export) a select shows its display
    // value in one line.
    Width = Single(FWidestItem + 24);
    Height = Single(FieldFontPx(GetStyle()) + 4);
  }
  return true;
}

void TSelectElement::UpdateOverflowBars() {
  TWinControl* ed = Control();
  if (LineBlocks().Count() == 0 || !ed) return;
  const TRectF c = InnerRect();
  const TPoint p = ClientToDestCanvas({RoundToInt(c.Left), RoundToInt(c.Top)});
  const Integer px = FieldFontPx(GetStyle());
  const Integer pt = SelectFontPoints(Document(), ed->Font(), px);
  if (std::abs(ed->Font().Size()) != std::abs(pt)) ed->Font().SetSize(pt);
  if (FListBox) FListBox->SetItemHeight(std::abs(FListBox->Font().Height()));
  // A difference of one pixel is put down to rounding and ignored, so the window is not moved on
  // each call. The width is renewed only together with a move.
  if (std::abs(ed->Left() - p.X) > 1 || std::abs(ed->Top() - p.Y) > 1) {
    const Integer w =
        Document() && Document()->Surface ? Document()->Surface->Scale(Box().InnerWidth) : RoundToInt(Box().InnerWidth);
    ed->SetBounds(p.X, p.Y, w, ed->Height());
  }
  ed->SetVisible(Flags.Contains(efVisible));
}

void TSelectElement::HideBoxes() {
  TBaseInputElement::HideBoxes();
  if (TWinControl* ed = Control(); ed && ed->Visible()) ed->Hide();
}

void TSelectElement::DrawInnerElements(TFlow* /*Flow*/, const THtDrawInfo& DI) {
  // Painting waits for the pass with the element's own z-index, so the text is not drawn again in
  // the others.
  TElementStyle* s = GetStyle();
  // A host control draws itself.
  if (!s || !Document() || Control() || !Document()->Surface || s->ZIndex != DI.ZIndex) return;
  const String v = GetDisplayValue();
  THtFont* f = s->GetFont(1.0f);
  if (!f || v.empty()) return;
  THtTextStyle ts;
  ts.RTL = s->Direction() == cdRTL;
  ts.Color = s->TextColor();
  const TRectF c = InnerRect();
  const TRectF r{c.Left + DI.CX + 1, c.Top + DI.CY + 1, c.Right + DI.CX + 1, c.Bottom + DI.CY + 1};
  Document()->Surface->DrawString(v, r, f, ts, 1, Integer(v.size()));
}
