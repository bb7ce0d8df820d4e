#include "script/scriptunit.h"

VM_IMPLEMENT_CLASS(THtScriptUnit)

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
