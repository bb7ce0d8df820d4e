// Member names of enumerations. C++ keeps no names at run time, so an enumeration
// that needs them is declared through VM_ENUM, which writes the plain enum and
// a name table built on first use:
//
//   VM_ENUM(TDisplayStyle, uint8_t, dsNone, dsInline, dsInlineBlock)
//
// declares `enum TDisplayStyle : uint8_t { dsNone, dsInline, dsInlineBlock };`.
// Members take the ordinals 0, 1, 2 ... (explicit values are refused). Inside a
// class use VM_NESTED_ENUM. Lookups by name ignore ASCII case and are hashed.
#pragma once

#include <memory>

#include "rtl/types.h"

class TEnumNames {
 public:
  // typeName "TFoo", members "fooA, fooB, fooC" as the macro's stringised list.
  TEnumNames(const char* typeName, const char* members);
  ~TEnumNames();
  TEnumNames(const TEnumNames&) = delete;
  TEnumNames& operator=(const TEnumNames&) = delete;

  const String& TypeName() const { return FTypeName; }
  Integer Count() const { return static_cast<Integer>(FNames.size()); }
  // The member's name; empty for an ordinal out of range.
  const String& Name(Integer ordinal) const;
  // Ordinal of the member with that name (ASCII case ignored), -1 when none.
  Integer IndexOf(StringView name) const;
  // Ordinal of the member named prefix + keyword with every "-" of the keyword
  // removed, ASCII case ignored; -1 when none ("ds" + "inline-block" finds
  // dsInlineBlock).
  Integer KeywordIndex(StringView prefix, StringView keyword) const;

 private:
  Integer Find(StringView a, StringView b, bool dropHyphens) const;

  String FTypeName;
  std::vector<String> FNames;
  std::vector<int32_t> FSlots;  // open addressing over folded-name hashes, -1 empty
  uint32_t FMask = 0;
};

namespace enumnames_detail {
constexpr bool HasExplicitValue(const char* s) {
  for (; *s; ++s)
    if (*s == '=') return true;
  return false;
}
}  // namespace enumnames_detail

#define VM_ENUM_NAMES_BODY_(Name, ...)                                          \
  static_assert(!::enumnames_detail::HasExplicitValue(#__VA_ARGS__),            \
                "VM_ENUM members take consecutive ordinals from 0");            \
  static const TEnumNames names(#Name, #__VA_ARGS__);                           \
  return names;

#define VM_ENUM(Name, Base, ...)                            \
  enum Name : Base { __VA_ARGS__ };                         \
  inline const TEnumNames& EnumNamesOf(Name*) {             \
    VM_ENUM_NAMES_BODY_(Name, __VA_ARGS__)                  \
  }

#define VM_NESTED_ENUM(Name, Base, ...)                     \
  enum Name : Base { __VA_ARGS__ };                         \
  friend const TEnumNames& EnumNamesOf(Name*) {             \
    VM_ENUM_NAMES_BODY_(Name, __VA_ARGS__)                  \
  }

// The name table of an enumeration declared with VM_ENUM.
template <class E>
const TEnumNames& EnumNames() {
  return EnumNamesOf(static_cast<E*>(nullptr));
}

template <class E>
const String& EnumName(E value) {
  return EnumNames<E>().Name(static_cast<Integer>(value));
}

// Member by its full name (case ignored); false when there is none.
template <class E>
bool EnumFromName(StringView name, E& value) {
  const Integer i = EnumNames<E>().IndexOf(name);
  if (i < 0) return false;
  value = static_cast<E>(i);
  return true;
}
