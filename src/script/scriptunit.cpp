/*
 * Keeps a script unit's text together with what is known about its lines: which hold code, which
 * carry a breakpoint, and which warnings were raised. Code marks have to come first, because a
 * breakpoint is refused on a line without one. Breakpoints live in a dictionary keyed by line and
 * are mirrored in the flags that MayBreakAt reads, so the two must change together.
 */
#include "script/scriptunit.h"

VM_IMPLEMENT_CLASS(THtScriptUnit)
VM_IMPLEMENT_CLASS(THtScriptWarning)
VM_IMPLEMENT_CLASS(THtScriptWarnings)
VM_IMPLEMENT_CLASS(THtBreakpoint)

THtBreakpoint::THtBreakpoint(const String& AUnitName, Integer ALine, Integer APassCount, const String& ACondition,
                             const String& ALogMessage, const String& AScriptID)
    : ScriptID(AScriptID),
      ScriptUnitName(AUnitName),
      Line(ALine),
      PassCount(APassCount),
      Condition(ACondition),
      LogMessage(ALogMessage) {}

THtScriptWarning* THtScriptWarnings::Add(const String& AMessage, Integer ASourceLine, Integer ASourcePos,
                                         Integer AEndPos, THtWarningType AType) {
  auto* w = new THtScriptWarning;
  w->Message = AMessage;
  w->SourceLine = ASourceLine;
  w->SourcePos = ASourcePos;
  w->EndPos = AEndPos;
  w->WarningType = AType;
  // The qualified name reaches the base class's Add, which this Add hides. The list owns the
  // warning from here on, so callers must not delete the returned pointer.
  THtObjectList::Add(w);
  return w;
}

void THtScriptUnit::MarkCodeLine(Integer Line) {
  if (Line < 0) return;
  if (size_t(Line) >= fCodeLines.size()) fCodeLines.resize(size_t(Line) + 100, 0);
  fCodeLines[size_t(Line)] = 1;
}

bool THtScriptUnit::HasCodeAt(Integer Line) const {
  return Line >= 0 && size_t(Line) < fCodeLines.size() && fCodeLines[size_t(Line)] == 1;
}

void THtScriptUnit::AddWarning(const String& AMessage, Integer ASourceLine, Integer ASourcePos, Integer AEndPos,
                               THtWarningType AType) {
  if (!FWarnings) FWarnings = std::make_unique<THtScriptWarnings>();
  FWarnings->Add(AMessage, ASourceLine, ASourcePos, AEndPos, AType);
}

THtScriptUnit::THtScriptUnit(const String& AName, const String& AText) : FUnitText(AText) {
  SetUnitName(AName);
}

void THtScriptUnit::SetUnitName(const String& AName) {
  FUnitName = AName;
  fUnitNameLower = LowerCase(AName);
}

String THtScriptUnit::GetLine(Integer Line) const {
  if (Line < 0) return String();
  const String& t = FUnitText;
  size_t i = 0;
  for (Integer l = 0; l < Line; ++l) {
    while (i < t.size() && t[i] != u'\r' && t[i] != u'\n') ++i;
    if (i >= t.size()) return String();
    if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') ++i;
    ++i;
    if (i >= t.size()) return String();  // a final line break opens no line
  }
  size_t e = i;
  while (e < t.size() && t[e] != u'\r' && t[e] != u'\n') ++e;
  return t.substr(i, e - i);
}

THtBreakpoint* THtScriptUnit::AddBreakPoint(Integer ALine, Integer APassCount, const String& ACondition) {
  if (HasBreakpointAt(ALine) || !HasCodeAt(ALine)) return nullptr;
  auto* b = new THtBreakpoint(FUnitName, ALine, APassCount, ACondition, String(), String());
  if (!fBreakpoints) fBreakpoints = std::make_unique<THtIdObjectDictionary>(4, true);
  fBreakpoints->Add(ALine, b);
  if (size_t(ALine) >= fBreakLines.size()) fBreakLines.resize(size_t(ALine) + 1, false);
  fBreakLines[size_t(ALine)] = true;
  return b;
}

void THtScriptUnit::RemoveBreakpoint(Integer ALine) {
  if (!HasBreakpointAt(ALine)) return;
  fBreakpoints->Remove(ALine);
  fBreakLines[size_t(ALine)] = false;
}

void THtScriptUnit::ToggleBreakpoint(Integer ALine) {
  if (HasBreakpointAt(ALine)) RemoveBreakpoint(ALine);
  else AddBreakPoint(ALine, 0, String());
}

bool THtScriptUnit::HasBreakpointAt(Integer ALine) const {
  return fBreakpoints && fBreakpoints->IndexOfKey(ALine) >= 0;
}

THtBreakpoint* THtScriptUnit::GetBreakpointAt(Integer ALine) const {
  TObject* o = nullptr;
  return fBreakpoints && fBreakpoints->TryGetValue(ALine, o) ? static_cast<THtBreakpoint*>(o) : nullptr;
}

// Walks the table from its first slot on each call, so visiting all breakpoints by index takes
// quadratic time.
THtBreakpoint* THtScriptUnit::GetBreakpoint(Integer Index) const {
  if (!fBreakpoints || Index < 0) return nullptr;
  Integer pos = 0;
  for (Integer i = 0;; ++i) {
    TObject* o = fBreakpoints->NextObject(pos);
    if (!o) return nullptr;
    if (i == Index) return static_cast<THtBreakpoint*>(o);
  }
}

std::vector<Byte> THtScriptUnit::GetLinesAttributes() const {
  std::vector<Byte> r = fCodeLines;
  Integer pos = 0;
  if (fBreakpoints)
    while (TObject* o = fBreakpoints->NextObject(pos)) {
      const Integer line = static_cast<THtBreakpoint*>(o)->Line;
      // The bits combine, so a code line with a breakpoint reads 3. The result is as long as the
      // code array, spare entries included, not as long as the text.
      if (size_t(line) < r.size()) r[size_t(line)] |= 2;
    }
  return r;
}
