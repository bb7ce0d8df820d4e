// Rules of a style sheet: the selector chains, the declarations as written and the
// same declarations compiled for the cascade (shorthands expanded into longhands),
// with the declaration compiler and the text forms.
#pragma once

#include <memory>
#include <vector>

#include "core/lists.h"
#include "css/cssproperties.h"
#include "css/measure.h"
#include "css/selectors.h"

class TCSSSection;
class TCSSMediaSet;

// Which routine of the computed style applies a declaration.
VM_ENUM(TCSSDecoder, uint8_t, cdNone, cdValue, cdBackground, cdDisplay, cdFontWeight, cdWhiteSpace)

// Codes a compiled declaration keeps in its first token's value slot beside
// keyword ordinals and colours.
enum : Cardinal {
  ccInheritCode = 888,         // the value is inherit
  ccUnknownKeywordCode = 999,  // a keyword the property's enumeration does not know
};

// One declaration.
struct TCSSValue {
  String Name;  // lower case
  TCSSPropRec* PropRec = nullptr;
  TCSSToken NameToken;  // the name as written
  TCSSTokens Tokens;    // the value: no blanks, comments or "!important"
  bool Important = false;
  bool Prefixed = false;   // vendor-prefixed; never compiled into the cascade
  bool IsInherit = false;  // the first value token is exactly "inherit"
  TCSSDecoder Decoder = cdNone;
  TMeasure Measure;   // the first length of a length declaration
  TMeasure Measure2;  // a second length; holds mfInitial (unset) after compilation
  TCSSSection* Section = nullptr;
  // Given as the declaration joins a rule's compiled list, whose entries never
  // change afterwards: an equal serial means equal tokens, so what was read of
  // a declaration can be kept by it. 0 for others (copies share it).
  uint64_t Serial = 0;

  // XOR of StrCRC32 of the value tokens' names: changed values show as changed hashes.
  Cardinal Hash() const;
  // The compiled code in the first token's value slot (0 without tokens).
  Cardinal Code() const { return Tokens.empty() ? 0 : Tokens[0].Color; }
};
using TCSSValues = std::vector<TCSSValue>;
using PCSSValue = TCSSValue*;

// The keywords every property takes: the value of the parent, the property's
// initial value, and the first for inherited properties, else the second.
enum TCSSWideKeyword : uint8_t { cwNone, cwInherit, cwInitial, cwUnset };
TCSSWideKeyword WideKeyword(const TCSSValue& V);

// The selector chains of one rule.
class TCSSSelectors : public THtObjectList {
  VM_CLASS(TCSSSelectors, THtObjectList)
 public:
  explicit TCSSSelectors(bool AOwnsObjects = false) : THtObjectList(AOwnsObjects) {}
  TCSSSelector* Selector(Integer Index) const { return static_cast<TCSSSelector*>(static_cast<TObject*>(Items(Index))); }
  // Appends S, or, when the first chain has S's weight, merges S's rule into the
  // first chain's rule (repeated universal rules accumulate in the first).
  void AddMerged(TCSSSelector* S);

  String Key;  // set when the list serves as an index entry of a style map
  Integer StartPos = 0, EndPos = 0;
};

// The tokens of one calc() value; a measure decoded from it points at them.
class TCSSCalcValueObject : public TObject {
  VM_CLASS(TCSSCalcValueObject, TObject)
 public:
  TCSSTokens Tokens;
};

class TCSSSection : public TObject {
  VM_CLASS(TCSSSection, TObject)
 public:
  explicit TCSSSection(bool FOwnsSelectors = true);
  ~TCSSSection() override;

  std::unique_ptr<THtObjectList> FCalcValues;  // made on the first calc() value
  std::unique_ptr<TCSSSelectors> Selectors;
  TCSSValues Values;          // in source order, one per written name
  TCSSValues CompiledValues;  // rebuilt by Compile
  Integer BlockStartPos = 0, BlockEndPos = 0;
  bool Custom = false;
  bool FontFace = false;
  TCSSMediaSet* MediaSet = nullptr;  // not owned
  String URL;

  void AddSelector(TCSSSelector* S);
  // Appends a copy of V (not compiled).
  void AddValue(const TCSSValue& V);
  // Removes a declaration and compiles again.
  void DeleteValue(Integer Index);
  // Tokens of the first declaration whose written name equals Name ignoring case;
  // empty when none.
  const TCSSTokens& ValuebyName(StringView Name) const;
  TCSSValue* ItembyName(StringView Name);
  const TCSSTokens& CompiledValuebyName(StringView Name) const;
  // Rebuilds CompiledValues from Values, expanding shorthands.
  void Compile();
  String AsString() const;
  String AsInlineString() const;
  // Writes four equal border sides as "border" and four equal paddings as "padding".
  void Minify();

  // Keeps the tokens of a calc() value alive with the rule; returns the copy.
  TCSSTokens* AddCalcValue(const TCSSTokens& ATokens);

 private:
  // Compiled declarations of earlier compilations: computed styles and candidate
  // lists may still point at them until they restyle, so a rebuild never frees or
  // moves a record (the arrays' buffers move here whole).
  std::vector<TCSSValues> FRetired;
  void AddCompiled(const TCSSValue& V);
  void AddPart(const TCSSValue& V, const String& APart, const TCSSTokens& ATokens);
  void AddPart(const TCSSValue& V, const String& APart, const TCSSToken& AToken) {
    AddPart(V, APart, TCSSTokens{AToken});
  }
  void ExpandFont(TCSSValue& V);
  // Side: empty for border, else "top", "right", "bottom" or "left".
  void ExpandBorder(TCSSValue& V, const String& Side = String());
  void ExpandBackground(TCSSValue& V);
  void ExpandTextDecoration(TCSSValue& V);
  void ExpandParts(const TCSSValue& V);
  void ExpandFlex(const TCSSValue& V);
  // Gives a keyword of every property (initial, inherit, unset) to each longhand of R.
  void ExpandWide(const TCSSValue& V, const TCSSPropRec& R);
  // Four-part values with a slash (corner radii); False when there is none.
  bool ExpandSlashed(const TCSSValue& V);
};

// Compiles V of the rule ASection in place; False rejects the declaration.
bool CompileValue(TCSSValue& V, TCSSSection* ASection);
// "name:value;" or "name:value!important;".
String CSSValueToString(const TCSSValue& V);
