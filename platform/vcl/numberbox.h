// The number box: an edit box that takes numbers only, keeps their value, steps
// it with the arrow and page keys and writes it back in its format when it loses
// the focus.
#pragma once

#include "vcl/stdctrls.h"

enum TNumberBoxMode : uint8_t { nbmInteger, nbmFloat, nbmCurrency };

class TNumberBox : public TEdit {
  VM_CLASS(TNumberBox, TEdit)
 public:
  explicit TNumberBox(TComponent* AOwner = nullptr);

  TNumberBoxMode Mode() const { return FMode; }
  void SetMode(TNumberBoxMode V);
  // The value; text that is no number leaves it as it was. Setting it clamps it
  // (when MinValue < MaxValue) and writes the text in the mode's format.
  Double Value() const { return FValue; }
  void SetValue(Double V);
  Int64 ValueInt() const;
  // Limits apply only while MinValue is below MaxValue (both 0 at first).
  Double MinValue() const { return FMinValue; }
  void SetMinValue(Double V);
  Double MaxValue() const { return FMaxValue; }
  void SetMaxValue(Double V);
  // Decimals of the float and currency formats (2 at first).
  Integer DecimalPlaces() const { return FDecimalPlaces; }
  void SetDecimalPlaces(Integer V);
  Double SmallStep() const { return FSmallStep; }
  void SetSmallStep(Double V) { FSmallStep = V; }
  Double LargeStep() const { return FLargeStep; }
  void SetLargeStep(Double V) { FLargeStep = V; }
  // The value in the mode's format: integer digits; float with at most
  // DecimalPlaces decimals; currency with exactly DecimalPlaces.
  String ValueToText(Double V) const;
  // Whether a character may be typed: digits and signs, the decimal separator
  // outside integer mode.
  bool IsValidChar(Char C) const;
  // Adds Delta to the value (clamped) and writes it back, as the user's step.
  void Step(Double Delta);
  void CreateWidget() override;
  // Runs when Value changes, typed or set.
  TNotifyEvent OnChangeValue;

 protected:
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void DoExit() override;

 private:
  Double Clamp(Double V) const;
  void ValueChanged(Double V);
  TNumberBoxMode FMode = nbmInteger;
  Double FValue = 0, FMinValue = 0, FMaxValue = 0, FSmallStep = 1, FLargeStep = 10;
  Integer FDecimalPlaces = 2;
  bool FWriting = false;
};
