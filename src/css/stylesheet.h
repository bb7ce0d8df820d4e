// A parsed style sheet: its rules, the indexes that find an element's candidate
// rules, @keyframes, @import, @font-face and @media information, and the
// gathering of an element's declarations as a weighted candidate list.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/lists.h"
#include "css/cssparser.h"
#include "rtl/stringlist.h"

// The candidate list of one element: items {weight, declaration, order} ascending
// by unsigned weight, then by order; applied first to last, so the last one wins.
class TCSSWeightList : public TIDList {
  VM_CLASS(TCSSWeightList, TIDList)
 public:
  TCSSWeightList() { SetSorted(false); }
  // Inserts in cascade order; a declaration appears at most once per weight.
  void AddWeighted(Cardinal Weight, Integer Order, TCSSValue* Value);
  // The same for every value of a rule's list, the important ones at Weight with
  // the important bit. A rule's values are listed whole, so a rule listed at a
  // weight before is passed over at once instead of value by value.
  void AddRuleValues(Cardinal Weight, Integer Order, TCSSValues& Values);
  TCSSValue* Value(Integer Index) const { return static_cast<TCSSValue*>(GetObject(Index)); }
  Cardinal Weight(Integer Index) const { return Cardinal(Get(Index)); }
  void Clear() override {
    TIDList::Clear();
    SiblingDependent = false;
  }
  // The items as they stand, and a list made of such items again.
  void ItemsTo(std::vector<TIDItem>& Items) const { Items.assign(List(), List() + Count()); }
  void SetItems(const std::vector<TIDItem>& Items);
  // A chain marked SiblingDependent was tested while the list was filled.
  bool SiblingDependent = false;
};

// The steps of one @keyframes name: ids are the step positions in percent, objects
// the keyframe rules.
class TCSSKeyFrameList : public TIDList {
  VM_CLASS(TCSSKeyFrameList, TIDList)
 public:
  String Name;
  void AddSteps(TCSSSection* ARule);
  TCSSSection* Rule(Integer Index) const { return static_cast<TCSSSection*>(GetObject(Index)); }
};

// The @keyframes of one sheet by name; Rules owns the lists and rules it made.
class TCSSKeyFrameMap : public THtObjectDictionary {
  VM_CLASS(TCSSKeyFrameMap, THtObjectDictionary)
 public:
  TCSSKeyFrameMap();
  THtObjectList Rules{true};
  void AddRule(const String& AName, TCSSSection* ARule);
  // Adds a list of another map under its name (shared, not owned).
  void AddShared(TCSSKeyFrameList* AList);
  TCSSKeyFrameList* Find(const String& AName) const;
};

// One @font-face entry.
class TCSSCustomFont : public TObject {
  VM_CLASS(TCSSCustomFont, TObject)
 public:
  TCSSCustomFont(const String& AName, const String& ASrc, const String& AThird = String());
  String Name;  // the family, lower case
  String Src;
  String Third;
};

struct TPseudoMapRec {
  TCSSPseudoClass Pseudo = pcNone;
  TCSSSelectors* Selectors = nullptr;
};

// One index: key to a list of chains (key mode), or pseudo-class to a list
// (pseudo mode). The map frees its lists, never the chains.
class TCSSStyleMap : public THtObjectDictionary {
  VM_CLASS(TCSSStyleMap, THtObjectDictionary)
 public:
  explicit TCSSStyleMap(bool APseudoMode);
  ~TCSSStyleMap() override;

  bool PseudoMode;
  std::vector<TPseudoMapRec> PseudoMap;
  TCSSPseudo PseudoFlags;

  void Add(const String& AKey, TCSSSelector* S, bool Merge, TCSSPseudoClass APseudo);
  void Clear();
  Integer ListCount() const;
  TCSSSelectors* GetList(Integer Index) const;
  // The list under a key (key mode), nil when none.
  TCSSSelectors* ListOf(const String& AKey) const;
  TCSSSelectors* ListOf(Integer AHash, const String& AKey) const;
  void RemoveSection(const TCSSSection* ASection);
  void GetAllClasses(TStrings& L) const;
  void GetAllIds(TStrings& L) const;
};

// The five indexes of one group of rules.
class TCSSStyleMaps : public TObject {
  VM_CLASS(TCSSStyleMaps, TObject)
 public:
  TCSSStyleMaps();
  std::unique_ptr<TCSSStyleMap> Ids, Tags, Classes, Attributes, PseudoClasses;

  // Merge: repeated universal rules may accumulate in the first (rules the sheet
  // parsed itself, never rules of an assigned sheet, which stay as they are).
  void Add(TCSSSelector* S, bool Merge = true);
  void Clear();
  void RemoveSection(const TCSSSection* ASection);
  void GetAllClasses(TStrings& L) const;
  void GetAllIds(TStrings& L) const;

 private:
  template <class F>
  void ForEach(F f) const {
    for (const auto* m : {&Ids, &Tags, &Classes, &Attributes, &PseudoClasses})
      if (*m) f(**m);
  }
};

class TCSSStyleSheet : public TObject {
  VM_CLASS(TCSSStyleSheet, TObject)
 public:
  TCSSStyleSheet();
  ~TCSSStyleSheet() override;

  THtObjectList fSections{true};
  std::unique_ptr<THtObjectList> FOwnMediaSets;
  String Key;
  std::unique_ptr<TCSSStyleMaps> Main, Before, After, Marker;
  std::unique_ptr<TCSSKeyFrameMap> KeyFrames;
  std::unique_ptr<TStringList> fImports;
  std::unique_ptr<THtObjectDictionary> CustomFonts;
  bool HasMediaQueries = false;
  bool HasMediaSizeQueries = false;
  // Elements sharing the sheet (0: unshared); changed from any thread.
  std::atomic<Integer> RefCounter{0};
  Integer SelectorCounter = 10000;
  String URL;
  // Gives the text of an imported sheet by its URL (combined with the importing
  // sheet's). Set, Parse takes an @import's rules in at its place, before the
  // importing sheet's own; unset, it only lists the URL in Imports().
  std::function<String(const String& AURL)> OnLoadImport;
  std::unique_ptr<THtObjectList> MediaSets;  // not owning
  // By pseudo-class: how many following element siblings of an element whose
  // pseudo-class changes its chains can restyle through + and ~ (255: all of
  // them). Only grows until Clear.
  uint8_t PseudoSiblingReach[32] = {};
  // The same for any change of an element (its classes, attributes, its coming
  // or going), over all chains.
  uint8_t SiblingReach = 0;
  // What an element must carry (tag, id, classes) for a compound that tests one
  // of the pseudo-classes Tested, itself or in a negation, to match it.
  struct TPseudoKey {
    TCSSPseudo Tested;
    String Tag;  // empty: any
    String Id;
    TClassesArray Classes;
  };
  // One per compound that tests a pseudo-class; only grows until Clear.
  std::vector<TPseudoKey> PseudoKeys;
  // What an element must carry (tag, id, classes) and its ancestors hold (the
  // keys of the chain left of the compound) for a compound left of a chain's
  // rightmost one that tests one of the pseudo-classes Tested to match it. The
  // state of an element none can match is read by no chain matched for its
  // descendants.
  struct TAncestorPseudoKey {
    TCSSPseudo Tested;
    String Tag;  // empty: any
    Integer TagHash = 0;
    String Id;
    TClassesArray Classes;
    uint32_t AncestorKeys[4] = {};
    uint8_t AncestorKeyCount = 0;
  };
  // One per such compound; only grows until Clear.
  std::vector<TAncestorPseudoKey> AncestorPseudoKeys;
  // The pseudo-classes those compounds test; only grows until Clear.
  TCSSPseudo AncestorPseudoTested;
  // Of the pseudo-classes State (of N), those a chain may read with N matched
  // by a compound left of its rightmost one.
  TCSSPseudo AncestorPseudoRead(const TStyledHTMLNode* N, TCSSPseudo State) const;
  // The structural pseudo-classes some compound tests, itself or in a negation;
  // only grows until Clear.
  TCSSPseudo StructuralTested;
  // What of an element itself the compounds read beyond its tag, classes and
  // state (negations included): the ids they name (sorted) and the attributes
  // their conditions name (ValueRead false: only whether it is there). Two
  // elements alike in these match alike. Only grow until Clear.
  struct TTestedAttribute {
    String Name;
    bool ValueRead = false;
  };
  std::vector<TTestedAttribute> TestedAttributes;
  std::vector<String> TestedIds;
  // The pseudo-classes some compound tests, itself or in a negation.
  TCSSPseudo PseudoTested;
  // A rule for ::before, ::after or ::marker reads an element's place among its
  // siblings (nth-child, nth-of-type): GetElementPseudoClasses reads it too.
  bool PseudoElementsReadPlace = false;
  // Whether some compound names the id (exact comparison, as matching does).
  bool IdTested(const String& Id) const { return std::binary_search(TestedIds.begin(), TestedIds.end(), Id); }
  // Counts the changes of the rules (Parse, Assign, Clear, ClearSection): whoever
  // kept styles computed against the sheet can tell whether rules came or went.
  Cardinal Version = 0;
  // Some compound testing PClass can match N as far as its tag, id and classes
  // go: when none can, a change of PClass on N changes no match anywhere.
  bool PseudoClassMayMatch(TCSSPseudoClass PClass, const TStyledHTMLNode* N) const;

  Integer SectionCount() const { return fSections.Count(); }
  TCSSSection* Section(Integer Index) const {
    return static_cast<TCSSSection*>(static_cast<TObject*>(fSections.Items(Index)));
  }

  // Adds the rules of s; SetWeight -1 weighs chains by specificity.
  void Parse(const String& s, Integer SetWeight = -1, bool Custom = false);
  void Clear();
  void ClearSection(const String& Selector);
  // Takes in the rules of Source (shared, not copied); the sheet keeps Source alive.
  void Assign(const std::shared_ptr<TCSSStyleSheet>& Source);
  TStringList* Imports();

  void GetElementSelectors(TStyledHTMLNode* E, TCSSWeightList& WL, const TCSSStyleMaps& Map,
                           TCSSPseudo APseudo = {}) const;
  void GetAllSelectors(TCSSWeightList& WL) const;
  void GetElementPseudoClasses(TStyledHTMLNode* E, TCSSPseudo& APseudo) const;
  void GetAnimationSelectors(const String& KeyFramesName, Integer FrameIndex, TCSSWeightList& WL) const;
  void GetAnimationSteps(const String& KeyFramesName, std::vector<Integer>& Steps) const;
  const TCSSTokens& ValuebyName(StringView PropName) const;
  String AsString() const;
  String AsInlineString() const;
  void Minify();
  void GetAllClasses(TStrings& L) const;
  void GetAllIds(TStrings& L) const;
  bool TestMediaSets(TCSSMedia M, Integer AMediaWidth, Integer AMediaDeviceWidth);
  void AddInlineValue(const String& PropName, const String& PropValue);
  void DeleteProperty(StringView Name);

  static bool TestElement(TStyledHTMLNode* E, const TCSSSelector* S, TCSSPseudo Pseudo = {}) {
    return ::TestElement(E, S, Pseudo);
  }

 private:
  std::vector<std::shared_ptr<TCSSStyleSheet>> FAssigned;  // sources whose rules this sheet indexes
  void AddToMaps(TCSSSelector* S, bool Merge);
  // The imports being read, outermost first: an import of one of them is a cycle.
  std::vector<String> FImportChain;
  Integer FImportsLoaded = 0;  // in the outermost Parse, against fan-out
  void LoadImport(const String& AURL, Integer SetWeight, bool Custom);
};
