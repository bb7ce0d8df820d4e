// Small ordinal text routines. Positions are 1-based; "character" means a UTF-16
// code unit.
#pragma once

#include <cstring>
#include <initializer_list>

#include "rtl/enumnames.h"

// True when A and B hold the same units. Compared as memory: the standard
// comparison of UTF-16 texts goes unit by unit.
inline bool SameUnits(StringView A, StringView B) {
  return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(Char)) == 0;
}

// True when S begins with Prefix (exact units); an empty Prefix gives false.
bool StrStartsWith(StringView S, StringView Prefix);
bool RawStrStartsWith(std::string_view S, std::string_view Prefix);
// True when S ends with Suffix (exact units); an empty Suffix gives true.
bool StrEndsWith(StringView S, StringView Suffix);
// Position of the first C at or after Start, 0 when there is none.
Integer CharPosFrom(Char C, StringView S, Integer Start);
bool StrInArray(StringView S, std::initializer_list<StringView> Items);
// Empty, or every character at most U+0020.
bool IsBlank(StringView S);
void ReplaceChar(String& S, Char Old, Char New);
// Every occurrence of Old, left to right and not overlapping, replaced by New.
String ReplaceAll(StringView Source, StringView Old, StringView New);
// Dest := Item when Dest is empty, else Dest + Separator + Item.
void AppendSeparated(String& Dest, StringView Item, StringView Separator);
// Cuts a token off the front of S. With SkipDelimiters the token leaves out the
// delimiters before it and S loses the delimiter after it; without, the token keeps
// the leading delimiters and the one after it stays at the front of S.
String ExtractToken(String& S, StringView Delimiters, bool SkipDelimiters);

// Value := the ordinal of the member named Prefix + Keyword with every "-" removed
// (ASCII case ignored): "ds" + "inline-flex" names dsInlineFlex. -1 and false when
// there is no such member.
bool KeywordToEnum(StringView Prefix, StringView Keyword, const TEnumNames& Names, Integer& Value);
template <class E>
bool KeywordToEnum(StringView Prefix, StringView Keyword, Integer& Value) {
  return KeywordToEnum(Prefix, Keyword, EnumNames<E>(), Value);
}
