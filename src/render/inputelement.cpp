// The input element: its kinds, the editors of text fields over the document's
// host control, checked state and radio groups, the form-field events and
// pseudo-classes, painting of check boxes, radio buttons and push buttons, and
// the registration of the form classes.
#include "render/inputelement.h"

#include <cmath>

#include "core/attributes.h"
#include "css/numconv.h"
#include "render/document.h"
#include "render/hostedcontrol.h"
#include "rtl/datetime.h"
#include "rtl/floattext.h"
#include "rtl/objecthandles.h"
#include "rtti/rttitypes.h"
#include "vcl/comctrls.h"
#include "vcl/numberbox.h"

VM_IMPLEMENT_CLASS(TBaseInputElement)
VM_IMPLEMENT_CLASS(TInputElement)
VM_IMPLEMENT_CLASS(THtCommentElement)

VM_RTTI(TBaseInputElement, u"htclasses") {
  R.Property(u"Value", &TBaseInputElement::Value, &TBaseInputElement::SetValue);
  R.Property(u"DisplayValue", &TBaseInputElement::DisplayValue);
  R.Property(u"Disabled", &TBaseInputElement::Disabled, &TBaseInputElement::SetDisabled);
}

VM_RTTI(TInputElement, u"htclasses") {
  R.Property(u"Checked", &TInputElement::Checked, &TInputElement::SetChecked);
}

namespace {

// The platform's colour order (0x00BBGGRR) of an ARGB colour.
TColor ARGBToColor(Cardinal C) { return TColor(((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF)); }

// Answers null once the element is freed. The cast is unchecked, so H must have been made from a
// TInputElement.
TInputElement* LiveInput(Int64 H) { return static_cast<TInputElement*>(HandleToObject(H)); }

// Counts an editor event running on E while it lives: freeing E inside the
// event's handlers then leaves the editor to be freed later.
struct TEventScope {
  Int64 Handle;
  explicit TEventScope(TInputElement* E, Integer& Depth) : Handle(ObjectToHandle(E)), FDepth(&Depth) { ++Depth; }
  ~TEventScope() {
    // The counter is a field of the element, so it may be touched only while the element lives.
    if (Alive()) --*FDepth;
  }
  bool Alive() const { return HandleToObject(Handle) != nullptr; }

 private:
  Integer* FDepth;
};

// Keeps NaN and infinity out of the layout, where one such height would spread through the sums
// built on it.
Single InputFinite(Single V) { return std::isfinite(V) ? V : 0.0f; }

Integer FontSizePx(TElementStyle* S) { return S ? RoundToInt(S->IntFontSize) : 16; }

}  // namespace

// ---- The form-field base ------------------------------------------------------------------

void TBaseInputElement::ApplyIntrinsicHeight() {
  TElementStyle* s = GetStyle();
  Single w = 0, h = 0;
  // A height given by CSS wins: only an auto height is replaced by the intrinsic one.
  // ContentHeight is written first because ResolveHeight takes it as its input.
  if (s && s->fDisplay != dsNone && s->Height().GetAuto() && GetIntrinsicSize(w, h)) {
    WritableBox().ContentHeight = InputFinite(h);
    ResolveHeight(Box().ContentHeight);
    CalcRects();
  }
}

Single TBaseInputElement::EditorScale() const {
  const Single s = Document() && Document()->Surface ? Document()->Surface->ScaleFactor() : 1.0f;
  // The result is positive and finite, so that callers can divide by it; without a surface it is
  // 1.
  return s > 0 && std::isfinite(s) ? s : 1.0f;
}

Integer TBaseInputElement::FieldFontPx(TElementStyle* S) {
  return S && std::isfinite(S->IntFontSize) ? RoundToInt(S->IntFontSize) : 16;
}

// ---- Construction ---------------------------------------------------------------------------

TInputElement::TInputElement() = default;

TInputElement::~TInputElement() {
  // CalcBoxes returns early on this flag, so no new editor is made while the element goes down.
  Flags.Include(efDestroying);
  TControl* e = FEditor;
  // Cleared before the release, so that a handler run by the release finds no editor here. The
  // last argument below tells whether one of the editor's own events is still on the stack.
  FEditor = nullptr;
  ReleaseElementEditor(this, FWatch, e, FInEvent > 0);
}

// ---- Kind and attributes ---------------------------------------------------------------------

void TInputElement::UpdateKind() {
  // The kind follows from several attributes together, so it is worked out afresh from the list
  // each time instead of being adjusted. A missing or unknown type ends as a text field.
  const String type = LowerCase(GetAttribute(u"type"));
  if (type == u"check" || type == u"checkbox") {
    InputType = itCheck;
  } else if (type == u"radio") {
    InputType = itRadio;
  } else if (type == u"button" || type == u"submit" || type == u"reset" || type == u"color") {
    InputType = itButton;
    String caption = GetAttribute(u"value");
    // Only submit and reset have a caption of their own; a plain button or a colour button without
    // a value stays blank.
    if (caption.empty()) {
      if (type == u"submit") caption = u"Submit";
      if (type == u"reset") caption = u"Reset";
    }
    if (Content() != caption) SetContent(caption);
  } else {
    InputType = itText;
  }
  // A "checked" attribute makes a check box of anything but a radio button,
  // whichever attribute came first.
  if (InputType != itRadio && HasAttribute(u"checked")) InputType = itCheck;
}

void TInputElement::ParseAttribute(const String& Name, const String& Value) {
  TElement::ParseAttribute(Name, Value);
  UpdateKind();
  const String name = LowerCase(Name);
  if (name == u"checked") {
    // Set directly and not through SetChecked, so that parsing the markup runs no change event and
    // does not uncheck the other buttons of a radio group.
    Flags.Include(efChecked);
    SetPseudoClass(pcChecked, true, false);
  } else if (name == u"disabled") {
    // The presence of the attribute counts, whatever its text: disabled="false" disables too.
    FDisabled = true;
  } else if (name == u"size") {
    // Only a number: the text goes into a style declaration.
    Extended n = 0;
    // A size of 20 becomes "width: 20em". Zero, negative numbers and text that is no number add
    // nothing.
    if (TryStrToFloat(Trim(Value), n) && std::isfinite(n) && n > 0) AddVirtualCSS(u"width: " + Trim(Value) + u"em");
  } else if (name == u"value") {
    SetValue(Value);
  }
}

// ---- Form-field slots ------------------------------------------------------------------------

String TInputElement::GetValue() {
  // Without an editor a check box or radio button answers its state as text, and the other kinds
  // answer their attribute. Once there is an editor, its contents are the value, including edits
  // the attribute has not received yet.
  if (!FEditor) {
    if (InputType == itCheck || InputType == itRadio) return Checked() ? u"true" : u"false";
    return GetAttribute(u"value");
  }
  if (auto* p = dynamic_cast<TDateTimePicker*>(FEditor))
    return p->Kind() == dtkTime ? TimeToStr(p->Time()) : DateToStr(p->Date());
  return FEditor->Text();
}

// The editor is set first and the attribute after it. For a check box only the attribute changes:
// GetValue goes on answering from the checked state.
void TInputElement::SetValue(const String& Value) {
  if (FEditor) {
    if (auto* p = dynamic_cast<TDateTimePicker*>(FEditor)) {
      // Text that is no date or time is the parser's error.
      if (p->Kind() == dtkTime)
        p->SetTime(StrToTime(Value));
      else
        p->SetDate(StrToDate(Value));
    } else if (FEditor->Text() != Value) {
      // The change event may run a handler that frees this element, so it is looked up by handle
      // before the attribute is touched. If the element lives, EditorChange may have stored the
      // text already, and the comparison below then skips the second write.
      const Int64 self = ObjectToHandle(this);
      FEditor->SetText(Value);  // its change event runs the element's
      if (!HandleToObject(self)) return;
    }
  }
  // Straight into the list: the attribute's own parsing would come back here.
  if (GetAttribute(u"value") != Value) {
    THtNode::SetAttribute(u"value", Value);
    // A button shows its value as its caption, which UpdateKind copies into the content.
    if (InputType == itButton) UpdateKind();
  }
}

bool TInputElement::GetDisabled() {
  // A field disabled by its attribute stays disabled with an editor, which is only
  // read-only then.
  if (InputType == itText && FEditor) return FDisabled || !FEditor->Enabled();
  return FDisabled;
}

void TInputElement::SetDisabled(bool Value) {
  // Kept even without an editor, because CreateEditor reads it when the field gets one later.
  FDisabled = Value;
  if (InputType == itText && FEditor) FEditor->SetEnabled(!Value);
  if (Document()) Document()->Repaint();
}

// ---- Checked state ---------------------------------------------------------------------------

void TInputElement::SetChecked(bool Value) {
  if (Value)
    Flags.Include(efChecked);
  else
    Flags.Exclude(efChecked);
  SetPseudoClass(pcChecked, Value, false);
  const Int64 self = ObjectToHandle(this);
  if (Value && InputType == itRadio && Document()) {
    // The group: every input of the same name, compared as text (a name may hold
    // any character). A nameless radio button is a group of its own.
    const String& name = GetAttribute(u"name");
    if (!name.empty()) {
      // Collected before any is changed, since a change handler may alter the tree that the walk
      // is still going through.
      std::vector<Int64> others;
      ForEachElement(Document(), [&](TElement* e) {
        auto* i = e->Is<TInputElement>() ? static_cast<TInputElement*>(e) : nullptr;
        if (i && i != this && i->Checked() && i->GetAttribute(u"name") == name) others.push_back(ObjectToHandle(i));
      });
      // Their change handlers may free any of them, or this one.
      for (Int64 h : others)
        if (TInputElement* i = LiveInput(h)) i->SetChecked(false);
      // Their handlers may have freed this button, and EditorChange below would then work on a
      // dead object.
      if (!HandleToObject(self)) return;
    }
  }
  EditorChange();
}

void TInputElement::DoMouseDown(Integer X, Integer Y, bool Down, bool& Ignore, TShiftState Shift) {
  const Int64 self = ObjectToHandle(this);
  TElement::DoMouseDown(X, Y, Down, Ignore, Shift);
  // The base handler can run script that frees the element, so the handle is tested before any
  // member is read.
  if (!HandleToObject(self) || HasAttribute(u"readonly")) return;
  if (!Down && !GetDisabled() && (InputType == itCheck || InputType == itRadio)) {
    // Acts on the release of the button (Down false). A click turns a radio button on and never
    // off, while a check box flips.
    SetChecked(InputType == itRadio ? true : !Checked());
    if (!HandleToObject(self)) return;
    // Checked is read again because a change handler may have set the state back; the pseudo-class
    // and the attribute then follow the final state and not the click.
    SetPseudoClass(pcChecked, Checked(), false);
    if (Checked())
      THtNode::SetAttribute(u"checked", u"true");
    else if (THtAttributes* a = Attributes())
      a->ClearAttr(u"checked");
    if (Document()) {
      Document()->SetChanged(true);
      Document()->NeedRepaint = true;
    }
  } else if (!Down && FEditor && FEditor->CanFocus()) {
    // For a field the release of the mouse moves the keyboard focus into its editor.
    FEditor->SetFocus();
  }
}

// ---- Editor events ---------------------------------------------------------------------------

void TInputElement::EditorChange() {
  ReleaseDeferredControls();
  TEventScope scope(this, FInEvent);
  // The handler runs before the text reaches the "value" attribute: there GetValue answers the new
  // text and the attribute still the old one.
  RunImmediateEvent(u"change");
  // If the handler freed the element, nothing of it may be used from here on; the scope's
  // destructor makes the same test.
  if (!scope.Alive()) return;
  StyleChanged(true);
  // Written through THtNode, past ParseAttribute, which would call SetValue and lead back to the
  // editor.
  if (InputType == itText && GetAttribute(u"value") != GetValue()) THtNode::SetAttribute(u"value", GetValue());
  if (Document()) Document()->Repaint();
}

void TInputElement::EditorEnter() { FocusChanged(true); }

void TInputElement::EditorExit() { FocusChanged(false); }

void TInputElement::FocusChanged(bool Entered) {
  ReleaseDeferredControls();
  TEventScope scope(this, FInEvent);
  // The pseudo-classes change before the event runs, so that a focus or blur handler sees the new
  // state. The event comes last because its handler may free the element.
  SetPseudoClass(pcFocus, Entered, false);
  // Every ancestor is marked. When focus passes between two fields, the exit clears the ancestors
  // they share and a following enter sets them again.
  for (TElement* p = GetParent(); p; p = p->GetParent()) p->SetPseudoClass(pcFocusWithin, Entered, false);
  if (Document()) Document()->Repaint();
  if (scope.Alive()) RunImmediateEvent(Entered ? u"focus" : u"blur");
}

void TInputElement::Focus() {
  TElement::Focus();
  if (FEditor && FEditor->CanFocus()) FEditor->SetFocus();
}

bool TInputElement::Focused() { return FEditor && FEditor->Focused(); }

// ---- Style -----------------------------------------------------------------------------------

bool TInputElement::CalcStyle(TCSSStyleSheet* Styles) {
  TElementStyle* s = GetStyle();
  // A shared style is left alone, since writing to it would change the other elements that use it.
  if (InputType == itText && s && !StyleShared()) {
    // Decided before the base call, so that rules on validity can match in this same pass. A
    // required field holding "" is invalid, and with "a" it is valid; the two classes exclude each
    // other.
    const bool invalid = HasAttribute(u"required") && GetValue().empty();
    s->CurrentPC.Include(invalid ? pcInvalid : pcValid);
    s->CurrentPC.Exclude(invalid ? pcValid : pcInvalid);
  }
  const bool r = TElement::CalcStyle(Styles);
  // Fetched again, because the base call may have given the element another style object.
  s = GetStyle();
  // A replaced box: laid out and hit as a unit.
  if (s && !StyleShared() && s->fDisplay == dsInline) s->fDisplay = dsInlineBlock;
  if (FEditor) ApplyEditorStyle();
  // Printed fields keep a frame.
  if (InputType == itText && s && Document() && Document()->Paged && GetAttribute(u"border") != u"0" &&
      !s->BorderPresent())
    AddCSS(u"border: solid gray 1px");
  return r;
}

void TInputElement::StyleChanged(bool ForceRecalc) {
  TElement::StyleChanged(ForceRecalc);
  // A text field is shown by its editor; the other kinds are painted by this class and need a new
  // paint to show the change.
  if (InputType != itText && Document()) Document()->NeedRepaint = true;
}

void TInputElement::ApplyEditorStyle() {
  TElementStyle* s = GetStyle();
  if (!FEditor || !s) return;
  TFont& f = FEditor->Font();
  // Scaling 1000 and dividing again keeps three decimals of the factor, even where Scale rounds to
  // whole pixels.
  const double scale = Document() && Document()->Surface ? Document()->Surface->Scale(1000.0f) / 1000.0 : 1.0;
  // Pixels to points: 16 px at 96 pixels per inch and scale 1 gives 16 * 72 / 96 = 12 points, and
  // at scale 1.5 it gives 18.
  const Integer pt = RoundToInt(double(FontSizePx(s)) * 72.0 / f.PixelsPerInch() * scale);
  // The font is written only when something differs, as this runs with each style calculation.
  if (f.Size() != pt) f.SetSize(pt);
  const String family = s->FontFamily();
  if (!family.empty() && f.Name() != family) f.SetName(family);
  if (auto* e = dynamic_cast<TEdit*>(FEditor)) {
    if (s->BackgroundPresent()) {
      const TColor c = ARGBToColor(BackgroundColor());
      if (e->Color() != c) e->SetColor(c);
    }
    if (s->BorderPresent()) {
      e->SetBorderStyle(bsNone);
      // With the CSS border in place of the editor's frame, the height comes from the font. Font
      // height may be negative (character height without leading), hence abs: -16 gives 20.
      e->SetHeight(std::abs(f.Height()) + 4);
    } else if (GetAttribute(u"border") != u"0") {
      e->SetBorderStyle(bsSingle);
    }
  }
}

// ---- Boxes and layout ------------------------------------------------------------------------

void TInputElement::CreateEditor() {
  // CalcBoxes calls this at each layout, so a field that has its editor returns here. Paged
  // documents get none; their text is drawn instead.
  if (InputType != itText || FEditor || !Document() || Document()->Paged) return;
  // The cast also answers null when the document has no control or one that cannot be a parent. In
  // the form designer no editors are made.
  auto* host = dynamic_cast<TWinControl*>(Document()->Control);
  if (!host || host->ComponentState().Contains(csDesigning)) return;
  ReleaseDeferredControls();
  // 1.
  const String& type = GetAttribute(u"type");
  TWinControl* ed;
  if (type == u"date" || type == u"time") {
    auto* p = new TDateTimePicker(host);
    p->SetKind(type == u"time" ? dtkTime : dtkDate);
    ed = p;
  } else if (type == u"number") {
    auto* n = new TNumberBox(host);
    if (GetAttribute(u"valuetype") == u"float") n->SetMode(nbmFloat);
    // A missing attribute leaves the number box's own setting, and one that is no whole number
    // takes the default given here: a maxvalue of "abc" sets 1000.
    const auto intOr = [&](const char16_t* Attr, Integer Def, auto Set) {
      const String& v = GetAttribute(Attr);
      if (!v.empty()) Set(StrToIntDef(Trim(v), Def));
    };
    intOr(u"decimaldigits", 2, [&](Integer v) { n->SetDecimalPlaces(v); });
    intOr(u"maxvalue", 1000, [&](Integer v) { n->SetMaxValue(v); });
    intOr(u"minvalue", 0, [&](Integer v) { n->SetMinValue(v); });
    ed = n;
  } else {
    ed = new TEdit(host);
  }
  FEditor = ed;
  // Listed once, with its first editor (an editor its host freed may be made again).
  if (!FWatch) AddPlacedElement(this);
  // FWatch also records that the element is in the list of placed elements, so it must stay set
  // once that is done.
  FWatch = std::make_unique<THostedControlWatch>();
  FWatch->Watch(reinterpret_cast<TControl**>(&FEditor));
  // 2.
  ed->Hide();
  ed->SetParent(host);
  // Must come before the bounds are set: the style can change the editor's height, which is passed
  // on below.
  ApplyEditorStyle();
  const TRectF c = InnerRect();
  // A first place only; UpdateOverflowBars moves the editor to its place on the destination canvas
  // before a paint.
  ed->SetBounds(RoundToInt(GetSurfaceLeft() + c.Left), RoundToInt(GetSurfaceTop() + c.Top),
                RoundToInt(Box().ContentWidth), ed->Height());
  // 3. The events reach the element through its handle: it may be freed first.
  const Int64 self = ObjectToHandle(this);
  const TNotifyEvent change = [self](TObject*) {
    if (TInputElement* e = LiveInput(self)) e->EditorChange();
  };
  ed->OnEnter = [self](TObject*) {
    if (TInputElement* e = LiveInput(self)) e->EditorEnter();
  };
  ed->OnExit = [self](TObject*) {
    if (TInputElement* e = LiveInput(self)) e->EditorExit();
  };
  TEdit* edit = dynamic_cast<TEdit*>(ed);
  if (auto* p = dynamic_cast<TDateTimePicker*>(ed)) p->OnChange = change;
  if (edit) {
    edit->OnChange = change;
    edit->OnMouseMove = [self](TObject* Sender, TShiftState Shift, Integer X, Integer Y) {
      TInputElement* e = LiveInput(self);
      auto* c = static_cast<TControl*>(Sender);
      // The position is relative to the editor and the document expects the host's. With the
      // editor at 40, 100, a move at 5, 3 is passed on as 45, 103.
      if (e && e->Document()) e->Document()->OnMouseMove(X + c->Left(), Y + c->Top(), Shift);
    };
  }
  // 4.
  TElementStyle* s = GetStyle();
  // A number box is an edit too, but is left out of these plain text settings.
  if (edit && !edit->Is<TNumberBox>()) {
    if (s) edit->Font().SetColor(ARGBToColor(s->TextColor()));
    if (GetAttribute(u"border") == u"0") edit->SetBorderStyle(bsNone);
    if (type == u"password") edit->SetPasswordChar(u'*');
    if (const String& ph = GetAttribute(u"placeholder"); !ph.empty()) edit->SetTextHint(ph);
    if (s && (s->TextAlign() == thCenter || s->TextAlign() == thRight))
      edit->SetAlignment(s->TextAlign() == thCenter ? taCenter : taRightJustify);
    // A length that is no whole number is ignored.
    Integer max = 0;
    // A negative length is ignored as well; 0 is passed on.
    if (const String& ml = GetAttribute(u"maxlength"); !ml.empty() && TryStrToInt(Trim(ml), max) && max >= 0)
      edit->SetMaxLength(max);
  }
  // 5. Set before the events would see it; a value that does not parse is ignored.
  const String& v = GetAttribute(u"value");
  if (auto* p = dynamic_cast<TDateTimePicker*>(ed)) {
    TDateTime d = 0;
    if (!v.empty() && (p->Kind() == dtkTime ? TryStrToTime(v, d) : TryStrToDate(v, d))) {
      // The handler is taken out while the first value is set. Otherwise EditorChange would run
      // the page's change event and restyle the element in the middle of its layout.
      TNotifyEvent keep = std::move(p->OnChange);
      p->OnChange = nullptr;
      p->Kind() == dtkTime ? p->SetTime(d) : p->SetDate(d);
      p->OnChange = std::move(keep);
    }
  } else if (edit) {
    TNotifyEvent keep = std::move(edit->OnChange);
    edit->OnChange = nullptr;
    // Comes after the number box has its mode and limits, so the text is entered under the rules
    // it is to keep.
    edit->SetText(v);
    edit->OnChange = std::move(keep);
    // 6.
    if (FDisabled) edit->SetReadOnly(true);
  }
  // 7.
  if (Document()->AfterControlCreated) Document()->AfterControlCreated(Document(), this, ed);
}

void TInputElement::CalcBoxes(TFlow* AFlow) {
  TElement::CalcBoxes(AFlow);
  if (Flags.Contains(efDestroying)) return;
  TElementStyle* s = GetStyle();
  if (!s || s->fDisplay == dsNone) return;
  // Called after the base has laid out the boxes, whose inner rectangle gives the editor its
  // place, and before the first line block gets its baseline.
  CreateEditor();
  THtLineBlock* b = LineBlocks().Count() > 0 ? LineBlocks().GetBlock(0) : nullptr;
  if (!b) return;
  if (InputType == itText) {
    // Puts the baseline of the line at the field's text. A font ascent of 12 with a top border of
    // 1 and top padding of 2 gives 12 + 4 - 1 + 2 = 17.
    if (THtFont* f = s->GetFont(1.0f)) b->SetAscent(InputFinite(f->Ascent + 4 - Box().BorderTop() + Box().PaddingTop));
  } else if (InputType == itCheck) {
    // Lets the box reach a little below the baseline: a block 20 high gets an ascent of 18.
    b->SetAscent(0.9f * b->LogicalHeight());
  }
}

bool TInputElement::CalcLayout() {
  const bool r = TElement::CalcLayout();
  // A field or button has no ratio: its content height is its own, whatever width
  // the style gives it.
  TElementStyle* s = GetStyle();
  Single w = 0, h = 0;
  // Unlike ApplyIntrinsicHeight this does not ask whether the height is auto. Check boxes and
  // radio buttons are left out and keep what the base layout gave them.
  if (s && s->fDisplay != dsNone && InputType != itCheck && InputType != itRadio && GetIntrinsicSize(w, h)) {
    WritableBox().ContentHeight = InputFinite(h);
    ResolveHeight(Box().ContentHeight);
    CalcRects();
  }
  return r;
}

bool TInputElement::GetIntrinsicSize(Single& Width, Single& Height) {
  TElementStyle* s = GetStyle();
  const Single zoom = s ? s->Zoom : 1.0f;
  if (InputType == itCheck || InputType == itRadio) {
    // A square that follows the zoom: at zoom 1.5 the side is 21.
    Width = Height = Single(RoundToInt(14.0 * zoom));
    return true;
  }
  if (InputType == itButton) {
    Single w = 0;
    THtFont* f = s ? s->GetFont(1.0f) : nullptr;
    if (f && Document() && Document()->CanvasClass && !Content().empty()) {
      THtTextStyle ts;
      // Measured at scale 1, since the layout works in unscaled units.
      w = Document()->CanvasClass->MeasureString(Content(), f, ts, 1.0f, 1, Integer(Content().size()));
      if (!std::isfinite(w)) w = 0;
    }
    // Leaves 16 for the space beside the caption: a text 41.6 wide gives 58. A blank or
    // unmeasurable caption leaves 16.
    Width = Single(RoundToInt(w + 16));
  } else {
    Width = 150;
  }
  if (FEditor) {
    const Single scale = Document() && Document()->Surface ? Document()->Surface->ScaleFactor() : 1.0f;
    // The editor's height is in device pixels and the layout is not: 30 pixels at scale 1.5 count
    // as 20.
    Height = Single(RoundToInt(FEditor->Height() / (scale > 0 && std::isfinite(scale) ? scale : 1.0f)));
    if (s && s->BorderPresent()) Height += 4;
  } else {
    // Before the editor exists the height is estimated from the font: 16 px gives 20.
    Height = Single(FontSizePx(s) + 4);
  }
  return true;
}

// ---- Placement before each paint -------------------------------------------------------------

void TInputElement::UpdateOverflowBars() {
  if (LineBlocks().Count() == 0 || !FEditor) return;
  const TRectF c = InnerRect();
  const TPoint p = ClientToDestCanvas({RoundToInt(c.Left), RoundToInt(c.Top)});
  const Integer w =
      Document() && Document()->Surface ? Document()->Surface->Scale(Box().InnerWidth) : RoundToInt(Box().InnerWidth);
  // A field within a pixel of its place stays: moving a window costs a frame.
  if (std::abs(FEditor->Left() - p.X) > 1 || std::abs(FEditor->Top() - p.Y) > 1 || std::abs(FEditor->Width() - w) > 1)
    FEditor->SetBounds(p.X, p.Y, w, FEditor->Height());
  // The line grows with the editor.
  const Single scale = SurfaceScale() > 0 ? SurfaceScale() : 1.0f;
  // Computed from the inner top each time and not added to the old value, so repeated paints do
  // not let the box grow. An editor 30 pixels high at scale 1.5 adds 20, then bottom padding,
  // margin and border follow.
  WritableBox().OuterRect.Bottom = c.Top + Single(FEditor->Height()) / scale + WritableBox().PaddingBottom +
                                   WritableBox().MarginBottom() + WritableBox().BorderBottom();
  FEditor->SetVisible(Flags.Contains(efVisible));
}

void TInputElement::HideBoxes() {
  // The editor is a window of its own, which skipping the element's painting does not remove, so
  // it has to be hidden here. Painting the field shows it again.
  if (FEditor && FEditor->Visible()) FEditor->Hide();
}

// ---- Painting --------------------------------------------------------------------------------

void TInputElement::DrawCheck(const TRectF& R) {
  TElementStyle* s = GetStyle();
  if (!s || !Document() || !Document()->Surface) return;
  Document()->Surface->DrawCheck(R, Document()->DPI, Checked(), s->CurrentPC.Contains(pcActive),
                               s->CurrentPC.Contains(pcHover), GetDisabled());
}

void TInputElement::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  if (!s) return;
  // A radio button given another appearance by CSS is painted as an ordinary element.
  // FillBackground tests the same condition, and the two must agree.
  if (InputType == itRadio && s->Declared(cspAppearance) && s->Appearance() != caRadio) {
    TElement::DrawInnerElements(Flow, DI);
    return;
  }
  // Painting goes through the z-index layers one by one; the control is drawn only in its own.
  if (s->ZIndex != DI.ZIndex || !Document() || !Document()->Surface) return;
  THtCanvas* g = Document()->Surface.get();
  THtTextStyle ts;
  ts.RTL = s->Direction() == cdRTL;
  ts.Color = s->TextColor();
  TRectF r = Rects(0);
  r = {r.Left + DI.CX, r.Top + DI.CY + 1, r.Right + DI.CX, r.Bottom + DI.CY + 1};
  // Zero opacity leaves out the drawn kinds. The editor of a text field does not depend on it.
  const bool shown = s->Opacity() != 0;
  const bool active = s->CurrentPC.Contains(pcActive), hover = s->CurrentPC.Contains(pcHover);
  switch (InputType) {
    case itCheck:
      if (shown) DrawCheck(r);
      break;
    case itRadio:
      if (shown) g->DrawRadio(r, Document()->DPI, Checked(), active, hover, GetDisabled());
      break;
    case itButton:
      if (shown) {
        // The standard button face is drawn only when CSS gives neither border nor background, or
        // it would cover them.
        if (!s->BorderPresent() && !s->BackgroundPresent())
          g->DrawButton(r, Document()->DPI, Checked(), active, hover, GetDisabled());
        THtFont* f = s->GetFont(1.0f);
        const String& caption = Content();
        if (f && !caption.empty()) {
          const Integer n = Integer(caption.size());
          const Single w = Document()->CanvasClass ? InputFinite(Document()->CanvasClass->MeasureString(caption, f, ts, f->Scale(), 1, n)) : 0;
          // Centres the caption: in a button from 100 to 200 a text 60 wide starts at 120. A width
          // that is not finite counts as 0, so the text then starts in the middle.
          const Single x = r.Left + (r.Right - r.Left - w) / 2;
          const Single y = r.Top + Single(RoundToInt((r.Bottom - r.Top - f->LineHeight) / 2));
          g->DrawString(caption, {x, y, x + w, y + f->LineHeight}, f, ts, 1, n);
        }
      }
      break;
    case itText:
      if (FEditor) {
        // The editor paints itself, so showing it is all there is to do.
        if (!FEditor->Visible()) FEditor->Show();
      } else if (Document()->Paged) {
        const String v = GetValue();
        THtFont* f = s->GetFont(1.0f);
        if (f && !v.empty()) {
          // Whole-number arithmetic: a 16 px font moves the text down by 3, and a 20 px font also
          // by 3 (60 / 16, cut off).
          const Single dy = Single(FontSizePx(s) * 3 / 16);
          g->DrawString(v, {r.Left, r.Top + dy, r.Right, r.Bottom + dy}, f, ts, 1, Integer(v.size()));
        }
      }
      break;
  }
}

void TInputElement::FillBackground(const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  if (!s) return;
  // Check boxes and ordinary radio buttons get no CSS background, and a text field only when its
  // style declares one.
  const bool radioAsElement = InputType == itRadio && s->Declared(cspAppearance) && s->Appearance() != caRadio;
  if (InputType == itButton || radioAsElement || (InputType == itText && s->BackgroundPresent()))
    TElement::FillBackground(DI);
}

// ---- Comments -----------------------------------------------------------------------------

THtCommentElement::THtCommentElement() {
  if (TElementStyle* s = GetStyle()) s->fDisplay = dsNone;
}

bool THtCommentElement::CalcStyle(TCSSStyleSheet* /*Styles*/) {
  // The style sheets are not consulted, so no rule can make a comment visible. Marking the style
  // as calculated and clearing efVisible keeps it out of painting.
  if (TElementStyle* s = GetStyle(); s && !StyleShared()) s->fDisplay = dsNone;
  Flags.Include(efStyleCalculated);
  Flags.Exclude(efVisible);
  return false;
}
