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

#include <functional>

#include "css/selectors.h"
#include "css/stylednode.h"

// What the render tree does for the class attribute of every parsed element.
inline void PrepareClasses(THtNode* N) {
  if (TStyledHTMLNode* s = AsStyledNode(N)) {
    if (s->GetAttribute(u"class").find(u' ') != String::npos) s->Flags.Include(efMultiClass);
    s->UpdateClassHashes();
  }
  for (THtNode* c : N->Children()) PrepareClasses(c);
}

inline void WalkElements(THtNode* N, const std::function<void(TStyledHTMLNode*)>& F) {
  for (THtNode* c : N->Children()) {
    if (TStyledHTMLNode* s = AsStyledNode(c); s && !s->Tag().empty()) F(s);
    WalkElements(c, F);
  }
}

// The selector chain of a text (trailing blanks dropped).
inline std::unique_ptr<TCSSSelector> Chain(const String& Text) {
  TCSSTokens t = Tokenize(Text);
  while (!t.empty() && t.back().CType == ctSpace) t.pop_back();
  return std::unique_ptr<TCSSSelector>(ReadSelectorChain(t));
}

#include "css/cssrules.h"

// A rule of declarations read the way the parser reads a block: name, colon, the
// value tokens without blanks and comments, "!important"; compiled at the end.
inline std::unique_ptr<TCSSSection> Declarations(const String& Text) {
  auto sec = std::make_unique<TCSSSection>(true);
  TCSSTokens t = Tokenize(Text);
  size_t i = 0;
  while (i < t.size()) {
    if (t[i].CType != ctIdent) {
      ++i;
      continue;
    }
    TCSSValue v;
    v.NameToken = t[i++];
    while (i < t.size() && t[i].CType == ctSpace) ++i;
    if (i >= t.size() || t[i].CType != ctColon) continue;
    ++i;
    for (; i < t.size() && t[i].CType != ctSemicolon; ++i) {
      if (t[i].CType == ctSpace || t[i].CType == ctComment) continue;
      if (t[i].CType == ctDelimiter && t[i].Name == u"!") {
        if (i + 1 < t.size() && SameText(t[i + 1].Name, u"important")) {
          v.Important = true;
          ++i;
        }
        continue;
      }
      v.Tokens.push_back(t[i]);
    }
    if (v.Tokens.empty()) continue;
    for (size_t k = 0; k < sec->Values.size(); ++k)
      if (sec->Values[k].NameToken.Name == v.NameToken.Name) {
        sec->Values.erase(sec->Values.begin() + Integer(k));
        break;
      }
    sec->AddValue(v);
    if (!CompileValue(sec->Values.back(), sec.get())) sec->Values.pop_back();
  }
  sec->Compile();
  return sec;
}

// The compiled declarations as "name value value ..." joined by "; ".
inline std::string CompiledText(const TCSSSection& S) {
  std::string r;
  for (const TCSSValue& v : S.CompiledValues) {
    if (!r.empty()) r += "; ";
    r += ToUTF8(v.NameToken.Name);
    for (const TCSSToken& t : v.Tokens) r += " " + ToUTF8(t.Name);
  }
  return r;
}
