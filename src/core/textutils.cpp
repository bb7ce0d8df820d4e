/*
 * Compares, searches, rewrites and splits text by exact units, with no shared state. ReplaceChar,
 * AppendSeparated and ExtractToken change the caller's string in place, while ReplaceAll builds a
 * new one. Repeated ExtractToken calls consume one string from the front until it is empty.
 */
#include "core/textutils.h"

bool StrStartsWith(StringView S, StringView Prefix) { return !Prefix.empty() && S.substr(0, Prefix.size()) == Prefix; }

bool RawStrStartsWith(std::string_view S, std::string_view Prefix) {
  return !Prefix.empty() && S.substr(0, Prefix.size()) == Prefix;
}

bool StrEndsWith(StringView S, StringView Suffix) {
  // The size test comes first because with a longer Suffix the unsigned subtraction would wrap.
  return Suffix.size() <= S.size() && S.substr(S.size() - Suffix.size()) == Suffix;
}

Integer CharPosFrom(Char C, StringView S, Integer Start) {
  if (Start < 1) Start = 1;
  if (S.empty() || size_t(Start) > S.size()) return 0;
  const size_t at = S.find(C, size_t(Start - 1));
  return at == StringView::npos ? 0 : Integer(at + 1);
}

bool StrInArray(StringView S, std::initializer_list<StringView> Items) {
  for (StringView i : Items)
    if (i == S) return true;
  return false;
}

bool IsBlank(StringView S) {
  for (Char c : S)
    if (c > u' ') return false;
  return true;
}

void ReplaceChar(String& S, Char Old, Char New) {
  for (Char& c : S)
    if (c == Old) c = New;
}

String ReplaceAll(StringView Source, StringView Old, StringView New) {
  // An empty Old would match without moving the search forward, so the loop below would never end.
  if (Old.empty() || Old.size() > Source.size()) return String(Source);
  if (Old.size() == 1 && New.size() == 1) {
    String s(Source);
    ReplaceChar(s, Old[0], New[0]);
    return s;
  }
  String r;
  size_t from = 0;
  for (;;) {
    const size_t at = Source.find(Old, from);
    if (at == StringView::npos) break;
    r.append(Source.substr(from, at - from));
    r.append(New);
    // The search resumes after the match in Source, so inserted text is not matched again: "aaa"
    // with "aa" to "b" gives "ba".
    from = at + Old.size();
  }
  r.append(Source.substr(from));
  return r;
}

void AppendSeparated(String& Dest, StringView Item, StringView Separator) {
  if (Dest.empty()) {
    Dest.assign(Item);
  } else {
    Dest.append(Separator);
    Dest.append(Item);
  }
}

String ExtractToken(String& S, StringView Delimiters, bool SkipDelimiters) {
  // Empty Delimiters leave S untouched, so a loop running until S is empty would not end.
  if (S.empty() || Delimiters.empty()) return String();
  const size_t i = S.find_first_not_of(Delimiters);
  if (i == String::npos) {
    String r = SkipDelimiters ? String() : S;
    S.clear();
    return r;
  }
  size_t j = S.find_first_of(Delimiters, i);
  if (j == String::npos) j = S.size();
  String token;
  if (SkipDelimiters) {
    token = S.substr(i, j - i);
    // With "," as delimiter, "a,,b" yields "a" and leaves ",b"; the next call yields "b", with no
    // empty token between.
    S.erase(0, j < S.size() ? j + 1 : j);
  } else {
    token = S.substr(0, j);
    S.erase(0, j);
  }
  return token;
}

bool KeywordToEnum(StringView Prefix, StringView Keyword, const TEnumNames& Names, Integer& Value) {
  Value = Names.KeywordIndex(Prefix, Keyword);
  return Value >= 0;
}
