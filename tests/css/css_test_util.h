// Helpers shared by the CSS engine's tests.
#pragma once

#include <string>

#include "css/csstokenizer.h"
#include "rtl/sysutils.h"

// Tokens of a text as "kind name" items joined by " | " (kind without "ct").
inline std::string TokenDump(const String& Text, bool Positions = false) {
  TCSSTokenizer t(Text, true);
  std::string out;
  while (true) {
    const bool more = t.Next();
    if (t.Eof) break;
    if (!out.empty()) out += " | ";
    out += ToUTF8(EnumName(t.Token.CType)).substr(2) + " " + ToUTF8(t.Token.Name);
    if (Positions) out += " @" + std::to_string(t.Token.StartPos) + "-" + std::to_string(t.Token.EndPos);
    if (!more) break;
  }
  return out;
}

inline TCSSTokens Tokenize(const String& Text) {
  TCSSTokenizer t(Text, true);
  TCSSTokens r;
  while (t.Next()) r.push_back(t.Token);
  if (!t.Eof) r.push_back(t.Token);
  return r;
}
