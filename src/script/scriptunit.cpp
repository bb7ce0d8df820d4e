#include "script/scriptunit.h"

VM_IMPLEMENT_CLASS(THtScriptUnit)
VM_IMPLEMENT_CLASS(THtScriptWarning)
VM_IMPLEMENT_CLASS(THtScriptWarnings)

THtScriptWarning* THtScriptWarnings::Add(const String& AMessage, Integer ASourceLine, Integer ASourcePos,
                                         Integer AEndPos, THtWarningType AType) {
  auto* w = new THtScriptWarning;
  w->Message = AMessage;
  w->SourceLine = ASourceLine;
  w->SourcePos = ASourcePos;
  w->EndPos = AEndPos;
  w->WarningType = AType;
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
