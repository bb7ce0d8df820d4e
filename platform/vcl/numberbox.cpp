/*
 * Ties an edit box's text to a number. Typed text is filtered by IsValidChar, and Change takes a
 * readable number as the value without applying the limits; SetValue rounds and clamps, writes the
 * formatted text and then reports a changed value. The mode, limit and decimals setters, the steps
 * and leaving the box all go through SetValue, while FWriting tells Change that the text is the
 * box's own.
 */
#include "vcl/numberbox.h"

#include <cmath>

#include "rtl/floattext.h"
#include "rtl/formatsettings.h"
#include "vcl/gtkhost.h"

VM_IMPLEMENT_CLASS(TNumberBox)

namespace {
// Characters the number box refuses are stopped before the entry takes them.
void OnInsertText(GtkEditable* E, const gchar* Text, gint Length, gint*, gpointer Data) {
  auto* B = static_cast<TNumberBox*>(Data);
  const String S = UTF8ToString(Length < 0 ? std::string(Text) : std::string(Text, size_t(Length)));
  // One refused character drops the whole insertion, so pasting "12a" adds nothing.
  for (Char C : S)
    if (!B->IsValidChar(C)) {
      g_signal_stop_emission_by_name(E, "insert-text");
      return;
    }
}
}  // namespace

TNumberBox::TNumberBox(TComponent* AOwner) : TEdit(AOwner) {
  SetAlignment(taRightJustify);
  FWriting = true;
  SetText(ValueToText(0));
  FWriting = false;
}

void TNumberBox::SetMode(TNumberBoxMode V) {
  FMode = V;
  SetValue(FValue);
}

void TNumberBox::SetMinValue(Double V) {
  FMinValue = V;
  SetValue(FValue);
}

void TNumberBox::SetMaxValue(Double V) {
  FMaxValue = V;
  SetValue(FValue);
}

void TNumberBox::SetDecimalPlaces(Integer V) {
  FDecimalPlaces = V < 0 ? 0 : V > 15 ? 15 : V;
  SetValue(FValue);
}

Int64 TNumberBox::ValueInt() const { return Int64(std::llround(FValue)); }

Double TNumberBox::Clamp(Double V) const {
  if (FMode == nbmInteger) V = std::round(V);
  if (FMinValue < FMaxValue) V = V < FMinValue ? FMinValue : V > FMaxValue ? FMaxValue : V;
  return V;
}

String TNumberBox::ValueToText(Double V) const {
  if (FMode == nbmInteger) return IntToStr(Int64(std::llround(V)));
  // With two decimals the pattern is "0.##" or "0.00": 1.5 reads 1.5 as a float and 1.50 as
  // currency.
  const String Decimals(size_t(FDecimalPlaces), FMode == nbmCurrency ? u'0' : u'#');
  return FormatFloat(FDecimalPlaces > 0 ? u"0." + Decimals : String(u"0"), V);
}

bool TNumberBox::IsValidChar(Char C) const {
  if ((C >= u'0' && C <= u'9') || C == u'-' || C == u'+') return true;
  return FMode != nbmInteger && C == FormatSettings().DecimalSeparator;
}

void TNumberBox::ValueChanged(Double V) {
  if (V == FValue) return;
  FValue = V;
  if (OnChangeValue) OnChangeValue(this);
}

void TNumberBox::SetValue(Double V) {
  V = Clamp(V);
  // While set, Change does not read the text back: 3.14159 shown as 3.14 would otherwise first be
  // reported as 3.14.
  FWriting = true;
  SetText(ValueToText(V));
  FWriting = false;
  ValueChanged(V);
}

void TNumberBox::Step(Double Delta) { SetValue(FValue + Delta); }

void TNumberBox::Change() {
  // Typed or set text: its number becomes the value (limits apply on leaving).
  if (!FWriting) {
    Extended V;
    // Text such as a lone "-" is no number yet and leaves the value alone.
    if (TryStrToFloat(Text(), V) && std::isfinite(V)) ValueChanged(FMode == nbmInteger ? std::round(V) : Double(V));
  }
  TEdit::Change();
}

void TNumberBox::KeyDown(Word& Key, TShiftState Shift) {
  TEdit::KeyDown(Key, Shift);
  if (ReadOnly()) return;
  switch (Key) {
    case VK_UP: Step(FSmallStep); break;
    case VK_DOWN: Step(-FSmallStep); break;
    case VK_PRIOR: Step(FLargeStep); break;
    case VK_NEXT: Step(-FLargeStep); break;
    default: return;
  }
  Key = 0;
}

void TNumberBox::KeyPress(Char& Key) {
  TEdit::KeyPress(Key);
  // Control characters such as Backspace (8) lie below the space and pass.
  if (Key >= u' ' && !IsValidChar(Key)) Key = 0;
}

void TNumberBox::DoExit() {
  // A typed 500 with limits 0 to 100 becomes 100 here.
  SetValue(FValue);
  TEdit::DoExit();
}

void TNumberBox::CreateWidget() {
  TEdit::CreateWidget();
  // The entry's own insert-text handler runs last, so one connected here can stop it.
  if (FWidget && FWidget->Widget) g_signal_connect(FWidget->Widget, "insert-text", G_CALLBACK(OnInsertText), this);
}
