// Style sets and the style indexer: what the converters and the SVG writer use to
// collect the CSS properties of a paragraph, run or shape, subtract a parent's
// values, and write inline style attributes or shared generated classes. The text
// each operation produces is the contract those writers rely on.
#pragma once

#include <vector>

#include "core/dictionaries.h"

struct TCSSStyleSetRec {
  String Name;
  String Value;
};
using TCSSStyleSetArray = std::vector<TCSSStyleSetRec>;

// A small map of names to values, sorted by name in code-unit order, each name at
// most once. An entry may hold an empty value (written nowhere, but it stays).
struct TCSSStyleSet {
  TCSSStyleSetArray Items;

  // Binary search; False gives the insertion point.
  bool Find(StringView Name, Integer& Index) const;
  String GetValue(StringView Name) const;
  // An empty Value never adds a missing name, but empties a present one.
  void SetValue(const String& Name, const String& Value);
  void Add(const String& Name, const String& Value) { SetValue(Name, Value); }
  bool HasValue(StringView Name, StringView Value) const;
  // Past the end does nothing.
  void Delete(Integer Index);
  void Clear() { Items.clear(); }
  Integer Count() const { return Integer(Items.size()); }
  void Assign(const TCSSStyleSet& Other) { Items = Other.Items; }
  // Other's values win, empty ones included for present names.
  void Merge(const TCSSStyleSet& Other);
  // Takes Other's entries whose names this set lacks, empty values included.
  void AddMissing(const TCSSStyleSet& Other);
  // Drops what Parent already says; an empty entry goes when Parent lacks it.
  void RemoveEqual(const TCSSStyleSet& Parent);
  // "name:value;" as written: nothing trimmed.
  void AddDeclaration(StringView Text);
  // The declarations the CSS parser makes of Text, as written (shorthands stay).
  void Parse(const String& Text);
  // "name:value;" for every entry whose value is not blank, in name order.
  String AsString() const;
  // ` style="…"` (the text escaped for an attribute), empty when AsString is.
  String AsStyleAttribute() const;
  // The value as a length in pixels; relative units, auto and bad text give 0.
  Single GetPx(StringView Name) const;
};

class TCSSStyleIndexerItem : public TObject {
  VM_CLASS(TCSSStyleIndexerItem, TObject)
 public:
  String Key;
  String Declarations;
  String ClassName;
};

// Generated classes ("f0", "f1" …) for style texts that repeat, written once as a
// style sheet. Classes once made are never removed or renumbered.
class TStyleIndexer : public TObject {
  VM_CLASS(TStyleIndexer, TObject)
 public:
  TStyleIndexer();

  THtObjectDictionary Styles;
  Integer Count = 0;
  THtObjectDictionary Aliases;  // of TStringRec2 (alias, class)

  // The class of a whole style text; a given ClassName for a known text becomes an
  // alias of the class made first.
  String AddStyle(const String& StyleText, const String& ClassName);
  // Moves font-family, font-size, color, background-color and line-height of Set
  // into a shared class; empties them in Set.
  void AddTextStyle(TCSSStyleSet& Set, String& ClassName);
  // The same with font-family, font-size, fill, font-weight and font-style.
  void AddSVGTextStyle(TCSSStyleSet& Set, String& ClassName);
  String ResolveClass(const String& Name) const;
  // ".class{declarations}" CRLF per class, in the dictionary's slot order.
  String AsString() const;

 private:
  struct TTextProp {
    const char16_t* Name;
    const char16_t* Prefix;
  };
  void AddTextProps(TCSSStyleSet& Set, String& ClassName, const TTextProp (&Props)[5]);
};
