// Selectors: a chain of compound selectors, rightmost compound first, each linked
// to the compound on its left by a combinator; the specialised match functions of
// a compound, the chain's specificity and text, and chain matching against a
// styled element with its ancestors and siblings.
#pragma once

#include <memory>
#include <vector>

#include "css/csstokenizer.h"
#include "css/stylednode.h"

class TCSSSection;

// One attribute condition; Operator 0 [a] / [a=v], 1 ^=, 2 $=, 3 *=, 4 ~=, 5 |=, 6 !=.
struct TCSSCondition {
  String Name;
  String Value;
  uint8_t Operator = 0;
};

// Combinators (the relation of a compound to its Left).
enum : uint8_t { ccDescendant = 0, ccChild = 1, ccAdjacent = 2, ccGeneral = 3 };

class TCSSSelector : public TObject {
  VM_CLASS(TCSSSelector, TObject)
 public:
  using TMatchFunc = bool (*)(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo State);

  explicit TCSSSelector(TCSSSelector* ALeft = nullptr);
  ~TCSSSelector() override;

  TCSSPseudoClass FirstPseudo = pcNone;
  Integer PseudoCount = 0;
  uint8_t Combinator = ccDescendant;
  String Tag;  // lower case (ASCII letters), "*", or empty
  String Id;
  String AttrText;  // the bracket groups as written, joined by U+0001
  std::vector<TCSSCondition> Conditions;
  bool Universal = false;
  TClassesArray Classes;
  TCSSPseudo Pseudo;
  Integer Nth = 0;  // nth-child / nth-of-type: -1 odd, -2 even, else the position
  TCSSSelector* Left = nullptr;  // owned
  std::vector<std::unique_ptr<TCSSSelector>> NotList;
  TCSSSection* Section = nullptr;
  Cardinal Weight = 0;
  Integer Order = 0;
  Integer StartPos = 0, EndPos = 0;
  TMatchFunc Match = &TCSSSelector::MatchGeneral;
  // Of a rightmost compound: keys (ids first, then classes, then tags) of the
  // compounds the chain matches against ancestors of the element; every one must
  // be among the keys of some ancestor for the chain to match.
  // Of a rightmost compound: whether the chain can match one element and not a
  // sibling of the same tag, attributes and state, or one of two elements whose
  // ancestors are alike so (a sibling combinator, or nth-child / nth-of-type in
  // any compound or its negations).
  bool SiblingDependent = false;
  static constexpr int kAncestorKeys = 4;
  uint32_t AncestorKeys[kAncestorKeys] = {};
  uint8_t AncestorKeyCount = 0;
  // The keys of the ancestors the chain whose rightmost compound is From needs
  // (as AncestorKeys); their number.
  static uint8_t AncestorKeysOf(const TCSSSelector& From, uint32_t (&Keys)[kAncestorKeys]);

  void AddClass(const String& Name);
  // Adds the pseudo-class named Name (hyphens dropped, case ignored; an unknown name
  // gives pcUnknown, which no element holds); Arg is the argument token of
  // nth-child / nth-of-type, nil when none.
  void AddPseudo(const String& Name, const TCSSToken* Arg);
  void ParseConditions();
  // Parses the conditions and picks the match function, for the chain and the
  // negations.
  void Prepare();
  Cardinal Specificity() const;
  String AsString() const;
  bool MatchAttributes(const THtNode* N) const;
  // The compound matches N: its match function holds and no negation matches.
  bool Matches(TStyledHTMLNode* N, TCSSPseudo State) const;

  static bool MatchAny(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo State);
  static bool MatchTag(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo State);
  static bool MatchId(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo State);
  static bool MatchClasses(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo State);
  static bool MatchTagClasses(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo State);
  static bool MatchAttributesOnly(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo State);
  static bool MatchAttributesPseudo(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo State);
  static bool MatchClassesPseudo(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo State);
  static bool MatchGeneral(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo State);

 private:
  Integer FTagHash = 0;
  bool TestTag(const TStyledHTMLNode* N) const;
  bool TestClasses(const TStyledHTMLNode* N) const;
  bool TestPseudo(const TStyledHTMLNode* N, TCSSPseudo State) const;
  void CompoundText(String& S) const;
  void CollectAncestorKeys();
};

// Builds a chain from the tokens of one selector (trailing blanks already
// removed); the rightmost compound, prepared, or nil for no tokens.
TCSSSelector* ReadSelectorChain(const TCSSTokens& Tokens);

// The chain whose rightmost compound is S applies to E for the pseudo-element bits
// Pseudo (empty for the element itself).
bool TestElement(TStyledHTMLNode* E, const TCSSSelector* S, TCSSPseudo Pseudo = {});

// The active pseudo-classes of a node (its style's CurrentPC), empty without style.
TCSSPseudo NodePseudoState(const TStyledHTMLNode* N);

struct TSiblingMemo;

// A Bloom filter of the keys (tags, ids, classes) of a node and its ancestors: no
// false negatives, so a miss proves that no ancestor has the key.
class TAncestorFilter {
 public:
  void Add(uint32_t Key) {
    Set(Key >> 19);
    Set((Key >> 6) & kMask);
  }
  bool MayContain(uint32_t Key) const { return Has(Key >> 19) && Has((Key >> 6) & kMask); }
  // Every ancestor key of the chain whose rightmost compound is S may be there.
  bool MayMatch(const TCSSSelector& S) const { return MayContainAll(S.AncestorKeys, S.AncestorKeyCount); }
  bool MayContainAll(const uint32_t* Keys, uint8_t Count) const {
    for (uint8_t i = 0; i < Count; ++i)
      if (!MayContain(Keys[i])) return false;
    return true;
  }
  void AddNode(const TStyledHTMLNode* N);

 private:
  static constexpr uint32_t kBits = 8192, kMask = kBits - 1;
  uint64_t FBits[kBits / 64] = {};
  void Set(uint32_t I) { FBits[I >> 6] |= uint64_t(1) << (I & 63); }
  bool Has(uint32_t I) const { return (FBits[I >> 6] >> (I & 63)) & 1; }
};

// While it lives, ~ chains matched for Parent's children one after another in
// list order take over what the walk over the siblings before an earlier child
// found, so a pass over n children tests each sibling once per rule rather than
// once per later child; and a filter of the keys (tags, ids, classes) of Parent
// and its ancestors rejects, without walking up, the chains whose ancestor
// compounds cannot all be found there. Meanwhile the children's and the
// ancestors' tags, ids, classes and states stay as they are (a style pass over
// Parent's children).
class TSiblingMatchScope {
 public:
  explicit TSiblingMatchScope(const THtNode* Parent);
  ~TSiblingMatchScope();
  TSiblingMatchScope(const TSiblingMatchScope&) = delete;
  TSiblingMatchScope& operator=(const TSiblingMatchScope&) = delete;

  // The record of Compound's walks for Parent's children; nil outside a scope of
  // Parent.
  static TSiblingMemo* MemoFor(const THtNode* Parent, const TCSSSelector* Compound, TCSSPseudo Pseudo);
  // False only when the chain whose rightmost compound is S cannot match E for
  // want of the ancestors it needs; True outside a scope of E's parent.
  static bool AncestorsMayMatch(const TStyledHTMLNode* E, const TCSSSelector* S);
  // The filter of E's ancestors inside a scope of E's parent (or of E, within
  // one of its parent), else nil.
  static const TAncestorFilter* AncestorsOf(const THtNode* E);

 private:
  struct TMemos;
  const THtNode* FParent;
  TSiblingMatchScope* FOuter;
  std::unique_ptr<TMemos> FMemos;
  std::unique_ptr<TAncestorFilter> FAncestors;  // made on first use
  bool FAncestorsMade = false;
  const TAncestorFilter* Ancestors();
};
