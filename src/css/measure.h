// TMeasure: the engine's CSS length. A number with a unit and a few flags, the
// computed style it belongs to (zoom, font size, root and viewport), the float its
// percentages refer to and, for calc(), the expression's tokens. Turned into CSS
// pixels (96 per inch) on demand.
#pragma once

#include "css/tokensequence.h"

class TBaseElementStyle;

// Pixels of V units of an absolute length unit (px, in, mm, pt, cm, pc, and ex
// at its fixed size); false for any other unit.
inline bool AbsoluteLengthPx(TMeasureUnit U, double V, double& Px) {
  switch (U) {
    case muPX: Px = V; return true;
    case muIN: Px = V * 96; return true;
    case muMM: Px = V * 96 / 25.4; return true;
    case muPt: Px = V * 96 / 72; return true;
    case muCM: Px = V * 96 / 2.54; return true;
    case muEX: Px = V * 11; return true;
    case muPC: Px = V * 96 / 6; return true;
    default: return false;
  }
}

struct TMeasure {
  Single FValue = 0;
  TMeasureUnit FMUnit = muNone;
  TMeasureFlags Flags;
  TBaseElementStyle* Style = nullptr;  // may be nil
  const Single* Parent = nullptr;      // the percentage base; nil when none
  PCSSTokens Calc = nullptr;           // tokens of a calc() value, owned by its rule

  void Init(TBaseElementStyle* AStyle);
  bool GetAuto() const { return !Flags.Contains(mfNotAuto); }
  void SetAuto(bool AValue);
  void SetValue(Single AValue);
  void SetPx(Single AValue);
  void SetPxI(Integer AValue) { SetPx(Single(AValue)); }
  // Copies everything but Style.
  void Assign(const TMeasure& Source);
  bool Relative() const { return FMUnit == muPercent || GetAuto(); }
  Single Value() const { return FValue; }
  TMeasureUnit MUnit() const { return FMUnit; }

  // Reads one value from the token at the cursor.
  void Decode(TCSSTokenSequence& TS);
  // Evaluates the calc() expression into FValue (pixels).
  void DecodeCalc();
  // Reads a value from plain text (attribute values); bad text changes nothing.
  void Parse(StringView S);
  // The value in CSS pixels; a calc() measure is evaluated again on each call.
  Single GetPx();
  // What GetPx reads of the style beyond its zoom: nothing (Px: the pixels at
  // zoom 1), the font size (Px: the number of ems) or more (calc(), rem,
  // viewport units, a percentage base).
  enum TNeeds : uint8_t { pnNothing, pnFontSize, pnMore };
  TNeeds PxNeeds(Single& Px) const;
  // The value in whole pixels: halves away from zero, except em at zoom 1 (halves
  // to even).
  Integer GetPxI();
  String AsString() const;
};

// The text suffix of a unit ("px", "%", ...; empty for muNone).
const char16_t* MeasureUnitSuffix(TMeasureUnit AUnit);
