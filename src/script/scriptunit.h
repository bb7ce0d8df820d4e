// A source unit of a script: its name and text. (The parser adds code lines,
// warnings and breakpoints.)
#pragma once

#include "rtl/sysutils.h"

class THtScriptUnit : public TObject {
  VM_CLASS(THtScriptUnit, TObject)
 public:
  THtScriptUnit(const String& AName, const String& AText);

  const String& UnitName() const { return FUnitName; }
  const String& UnitNameLower() const { return fUnitNameLower; }
  void SetUnitName(const String& AName);
  const String& UnitText() const { return FUnitText; }
  void SetUnitText(const String& AText) { FUnitText = AText; }
  bool Processed = false;

  // The line of that index (from 0), split as a string list splits text (CR,
  // LF or CR LF); empty outside the text.
  String GetLine(Integer Line) const;

 private:
  String FUnitName;
  String fUnitNameLower;
  String FUnitText;
};
