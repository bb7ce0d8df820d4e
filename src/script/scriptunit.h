// A source unit of a script: its name and text. (The parser adds code lines,
// warnings and breakpoints.)
#pragma once

#include <memory>

#include "core/lists.h"
#include "rtl/enumnames.h"
#include "rtl/sysutils.h"

VM_ENUM(THtWarningType, uint8_t, swtError, swtWarning, swtHint)

class THtScriptWarning : public TObject {
  VM_CLASS(THtScriptWarning, TObject)
 public:
  String Message;
  Integer SourceLine = 0;
  Integer SourcePos = 0;
  Integer EndPos = 0;
  THtWarningType WarningType = swtError;
};

// A unit's warnings in order of addition (owning).
class THtScriptWarnings : public THtObjectList {
  VM_CLASS(THtScriptWarnings, THtObjectList)
 public:
  THtScriptWarnings() : THtObjectList(true) {}
  THtScriptWarning* Add(const String& AMessage, Integer ASourceLine, Integer ASourcePos, Integer AEndPos,
                        THtWarningType AType);
  THtScriptWarning* GetItem(Integer Index) const { return static_cast<THtScriptWarning*>(Items(Index)); }
};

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

  // Marks a line as holding code (the byte array grows to the line plus 100).
  void MarkCodeLine(Integer Line);
  bool HasCodeAt(Integer Line) const;
  void AddWarning(const String& AMessage, Integer ASourceLine, Integer ASourcePos, Integer AEndPos,
                  THtWarningType AType);
  // Nil until the first warning.
  THtScriptWarnings* Warnings() const { return FWarnings.get(); }

  // The line of that index (from 0), split as a string list splits text (CR,
  // LF or CR LF); empty outside the text.
  String GetLine(Integer Line) const;

 private:
  String FUnitName;
  String fUnitNameLower;
  String FUnitText;
  std::vector<Byte> fCodeLines;
  std::unique_ptr<THtScriptWarnings> FWarnings;
};
