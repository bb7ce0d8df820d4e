// A source unit of a script: its name and text. (The parser adds code lines,
// warnings and breakpoints.)
#pragma once

#include <memory>

#include "core/dictionaries.h"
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

// A stop on a line of a unit. ScriptID and LogMessage are carried for the
// debugger's window; the engine does not read them.
class THtBreakpoint : public TObject {
  VM_CLASS(THtBreakpoint, TObject)
 public:
  THtBreakpoint(const String& AUnitName, Integer ALine, Integer APassCount, const String& ACondition,
                const String& ALogMessage, const String& AScriptID);
  String ScriptID;
  String ScriptUnitName;
  Integer Line = 0;
  Integer PassCount = 0;
  // Passes counted so far; never reset.
  Integer Counter = 0;
  String Condition;
  String LogMessage;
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

  // Breakpoints: nil (nothing added) on a line without code or one that has a
  // breakpoint already.
  THtBreakpoint* AddBreakPoint(Integer ALine, Integer APassCount, const String& ACondition);
  void RemoveBreakpoint(Integer ALine);
  void ToggleBreakpoint(Integer ALine);
  bool HasBreakpointAt(Integer ALine) const;
  THtBreakpoint* GetBreakpointAt(Integer ALine) const;
  Integer GetBreakpointCount() const { return fBreakpoints ? fBreakpoints->Count : 0; }
  // In the table's slot order, not line order; nil past the end.
  THtBreakpoint* GetBreakpoint(Integer Index) const;
  // A byte per line: 1 = code, 2 = breakpoint.
  std::vector<Byte> GetLinesAttributes() const;
  // The step check's quick test: whether the line may hold a breakpoint.
  bool MayBreakAt(Integer ALine) const {
    return size_t(ALine) < fBreakLines.size() && fBreakLines[size_t(ALine)];
  }

  // The line of that index (from 0), split as a string list splits text (CR,
  // LF or CR LF); empty outside the text.
  String GetLine(Integer Line) const;

 private:
  String FUnitName;
  String fUnitNameLower;
  String FUnitText;
  std::vector<Byte> fCodeLines;
  std::unique_ptr<THtScriptWarnings> FWarnings;
  std::unique_ptr<THtIdObjectDictionary> fBreakpoints;
  std::vector<bool> fBreakLines;
};
