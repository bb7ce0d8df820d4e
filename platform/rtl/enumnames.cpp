/*
 * Splits an enumeration's stringised member list into names and finds ordinals by name in a hash
 * table with linear probing. The constructor fills the slots using Find, which also serves both
 * public lookups. HashParts and EqualParts must fold case and drop hyphens alike, or a stored name
 * would be sought from the wrong slot.
 */
#include "rtl/enumnames.h"

#include <cstring>

#include "rtl/unicode.h"

namespace {

inline Char Fold(Char c) { return c >= u'A' && c <= u'Z' ? static_cast<Char>(c + 32) : c; }

// FNV-1a over folded characters of a, then of b (hyphens of b dropped on request).
uint32_t HashParts(StringView a, StringView b, bool dropHyphens) {
  uint32_t h = 2166136261u;
  for (Char c : a) h = (h ^ Fold(c)) * 16777619u;
  for (Char c : b) {
    if (dropHyphens && c == u'-') continue;
    h = (h ^ Fold(c)) * 16777619u;
  }
  return h;
}

bool EqualParts(const String& name, StringView a, StringView b, bool dropHyphens) {
  size_t k = 0;
  const size_t n = name.size();
  for (Char c : a) {
    if (k >= n || Fold(name[k]) != Fold(c)) return false;
    ++k;
  }
  for (Char c : b) {
    if (dropHyphens && c == u'-') continue;
    if (k >= n || Fold(name[k]) != Fold(c)) return false;
    ++k;
  }
  // The whole name must be used up: "ds" + "inline" stops at 8 of the 13 characters of
  // dsInlineBlock and does not match.
  return k == n;
}

}  // namespace

TEnumNames::TEnumNames(const char* typeName, const char* members)
    : FTypeName(Latin1ToString(typeName)) {
  const char* p = members;
  while (*p) {
    while (*p == ' ' || *p == ',' || *p == '\n' || *p == '\t') ++p;
    const char* s = p;
    while (*p && *p != ',' && *p != ' ' && *p != '\n' && *p != '\t') ++p;
    if (p > s) FNames.push_back(Latin1ToString(std::string_view(s, p - s)));
  }
  // A power of two lets FMask replace a modulo, and at least twice as many slots as names leaves a
  // -1 to end each probe loop. Five names get 16 slots.
  uint32_t size = 8;
  while (size < FNames.size() * 2) size *= 2;
  FMask = size - 1;
  FSlots.assign(size, -1);
  for (size_t i = 0; i < FNames.size(); ++i) {
    // A repeated name keeps its first ordinal.
    if (Find(FNames[i], StringView(), false) >= 0) continue;
    uint32_t h = HashParts(FNames[i], StringView(), false) & FMask;
    while (FSlots[h] >= 0) h = (h + 1) & FMask;
    FSlots[h] = static_cast<int32_t>(i);
  }
}

TEnumNames::~TEnumNames() = default;

const String& TEnumNames::Name(Integer ordinal) const {
  // Static because the method returns a reference.
  static const String empty;
  return ordinal >= 0 && ordinal < Count() ? FNames[ordinal] : empty;
}

Integer TEnumNames::Find(StringView a, StringView b, bool dropHyphens) const {
  uint32_t h = HashParts(a, b, dropHyphens) & FMask;
  while (FSlots[h] >= 0) {
    if (EqualParts(FNames[FSlots[h]], a, b, dropHyphens)) return FSlots[h];
    h = (h + 1) & FMask;
  }
  return -1;
}

Integer TEnumNames::IndexOf(StringView name) const { return Find(name, StringView(), false); }

Integer TEnumNames::KeywordIndex(StringView prefix, StringView keyword) const {
  return Find(prefix, keyword, true);
}
