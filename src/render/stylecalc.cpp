// Style computation of an element and its subtree: the cascade of the default,
// document and own sheets, keyframe frames, the render tree's corrections, the
// ::before/::after boxes and list markers, flags and change detection.
#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "css/builtinsheets.h"
#include "css/numconv.h"
#include "css/selectors.h"
#include "render/document.h"
#include "render/parenttextstyle.h"

namespace {

constexpr Integer kOwnSheetWeight = Integer(0xFF000000u);

bool IsFloated(const TBaseElementStyle* S) {
  const TFloat f = S->Float();
  return f == fLeft || f == fRight;
}

bool IsPositioned(TElementPosition P) { return P == epAbsolute || P == epFixed || P == epRunning; }

// Asked of every child in the pass, most of them texts: a text (the one class
// that borrows its style, an element) is told from its flag, without the class
// walk.
inline TElement* StyledElement(THtNode* N) {
  if (!N) return nullptr;
  if (N->InMarkedFamily() && static_cast<TStyledHTMLNode*>(N)->IsText()) return static_cast<TElement*>(N);
  return N->Is<TElement>() ? static_cast<TElement*>(N) : nullptr;
}

// The pass reads each child's node (PrefetchNode), and an element's style,
// first of all: they lie apart from the parent's, so they are fetched ahead.
inline void PrefetchStyle(const THtNode* N) {
  if (N && N->InMarkedFamily() && !static_cast<const TStyledHTMLNode*>(N)->IsText())
    __builtin_prefetch(static_cast<const TStyledHTMLNode*>(N)->BaseStyle());
}

// The first child is reached through three records (the child list, its
// entries, the node) before its style: CalcStyle fetches them in steps 0 to 3
// while it works out the element's own style, each step reading only what the
// one before fetched.
template <int Step>
inline void PrefetchFirstChildren(const THtNode* E) {
  const THtNodeList* list = E->HeldChildList();
  if (!list) {
    // None, or a lone child held in place: its address is at hand.
    if constexpr (Step == 0 || Step == 3)
      if (const THtChildRange kids = E->Children(); kids.begin() != kids.end()) {
        if (Step == 0) PrefetchNode(*kids.begin());
        if (Step == 3) PrefetchStyle(*kids.begin());
      }
    return;
  }
  Pointer const* items = Step == 0 ? nullptr : list->List();
  const auto node = [items](Integer I) { return static_cast<const THtNode*>(static_cast<TObject*>(items[I])); };
  if constexpr (Step == 0) {
    __builtin_prefetch(list);
  } else if constexpr (Step == 1) {
    __builtin_prefetch(items);
  } else if constexpr (Step == 2) {
    for (Integer i = 0; i < list->Count() && i < 3; ++i) PrefetchNode(node(i));
  } else {
    for (Integer i = 0; i < list->Count() && i < 2; ++i) PrefetchStyle(node(i));
  }
}

// The computed font size in pixels (a size that is no number keeps the parent's).
Single FontSizePx(TElement* E) {
  TBaseElementStyle* S = E->BaseStyle();
  const Single px = S->FontSizePx();
  if (std::isfinite(px) && px >= 0) return px;
  TElement* parent = StyledElement(E->Parent());
  return parent && parent->BaseStyle() ? parent->BaseStyle()->IntFontSize : S->IntFontSize;
}

// One rem of E's lengths in whole pixels, as RemBase (css/measure.cpp) finds
// it by a walk to the root element (RootElement): at once where the parent is
// the root, else the parent's kept answer, which its walk shares. Unknown where
// E itself would answer (no styled node ends the walk), or past the byte.
uint8_t RemPxOf(TElement* E) {
  constexpr uint8_t unknown = TBaseElementStyle::kRemUnknown;
  THtNode* p = E->Parent();
  if (!p) return unknown;
  static const THtNameRef html(u"html");
  const TStyledHTMLNode* root = nullptr;
  if (p->TagName().SameAs(html) || !p->Parent()) {
    root = AsStyledNode(p);
  } else {
    const TStyledHTMLNode* sp = AsStyledNode(p);
    const TBaseElementStyle* ps = sp ? sp->BaseStyle() : nullptr;
    if (ps && ps->Element() == sp && ps->RemPx != unknown) return ps->RemPx;
    root = E->RootElement();
  }
  if (!root || root == E) return unknown;
  const TBaseElementStyle* rs = root->BaseStyle();
  const double v = rs ? double(RoundAwayToInt(double(rs->IntFontSize) * rs->Zoom)) : 13.0;
  return v >= 0 && v < unknown ? uint8_t(v) : unknown;
}

// The font size a style pass has just computed for its element: the container
// that AdjustStyle finds for it next asks again (CalcFontSize), with nothing
// the size reads changed between. Set and taken back by CalcStyle around that
// call.
struct TFontSizeKnown {
  const TElement* Element = nullptr;
  Single Px = 0;
};
thread_local TFontSizeKnown GFontSizeKnown;

// Sets a pass-wide value for a scope and gives the one before back at its end.
template <class T>
class TPassValueScope {
 public:
  TPassValueScope(T& Value, const T& During) : FValue(Value), FSaved(Value) { Value = During; }
  ~TPassValueScope() { FValue = FSaved; }
  TPassValueScope(const TPassValueScope&) = delete;
  TPassValueScope& operator=(const TPassValueScope&) = delete;

 private:
  T& FValue;
  T FSaved;
};

// The first and last tagged children of the element whose children a style
// pass is styling, found when the first child asks: each child's structural
// pseudo-classes read them, and styling a child adds, removes or retags no
// sibling. Set and taken back by CalcStyle around its children.
struct TChildEnds {
  const THtNode* Parent = nullptr;
  bool Known = false;
  THtNode* First = nullptr;
  THtNode* Last = nullptr;
};
thread_local TChildEnds GChildEnds;

// What selector matching reads of one element itself: its class, tag,
// classes, what the sheets' compounds read besides (the ids they name, the
// attributes their conditions name) and the pseudo-classes they test; with the
// context of its parent. Elements of one context have alike ancestors, up to
// the element a style pass began at, which is the same for all. The context an
// element's children take as their parent's keeps of its state only what the
// compounds left of a chain's rightmost one can read (Descendants): a first
// and a last child mostly hold children that match alike.
struct TAlikeKey {
  uint32_t Parent = 0;
  bool Descendants = false;
  const TClass* Class = nullptr;
  THtNameRef Tag;  // equal names are one record
  bool HasAttributes = false, CaseSensitive = false, MultiClass = false;
  // The element's shared class list: equal lists are one record, which the
  // pass keeps alive for the keys it holds.
  const TClassesArray* Classes = nullptr;
  String Id;  // when a compound names it
  // Of each tested attribute of the two sheets in turn: whether it is there,
  // and its value where a condition reads it; empty when none is there.
  std::vector<std::pair<bool, String>> Tested;
  uint64_t State = 0;
  bool operator==(const TAlikeKey& O) const {
    return Parent == O.Parent && Descendants == O.Descendants && Class == O.Class && Tag.SameAs(O.Tag) &&
           HasAttributes == O.HasAttributes && CaseSensitive == O.CaseSensitive && MultiClass == O.MultiClass &&
           Classes == O.Classes && Id == O.Id && Tested == O.Tested && State == O.State;
  }
};

struct TAlikeKeyHash {
  size_t operator()(const TAlikeKey& K) const {
    size_t h = ((size_t(K.Parent) << 1 | size_t(K.Descendants)) * 0x9E3779B97F4A7C15ull) ^
               reinterpret_cast<uintptr_t>(K.Class);
    const auto mix = [&h](uint64_t V) { h = (h ^ V) * 0x100000001B3ull; };
    mix(uint32_t(K.Tag.Hash()) | uint64_t(K.HasAttributes) << 32 | uint64_t(K.CaseSensitive) << 33 |
        uint64_t(K.MultiClass) << 34);
    mix(reinterpret_cast<uintptr_t>(K.Classes));
    if (!K.Id.empty()) mix(std::hash<String>()(K.Id));
    for (const auto& [there, value] : K.Tested) mix(there ? std::hash<String>()(value) + 1 : 0);
    mix(K.State);
    return h;
  }
};

// The rules matched in one style pass, by the context of the element they were
// matched for (and its pseudo-elements): an element of the same context matches
// the same rules, unless a chain tested for it reads places among siblings (a
// sibling combinator, nth-child, nth-of-type); such lists are not kept. The
// pass changes no tag, class, attribute or state that matching reads before the
// element's children are styled, nor any rule. Own sheets (style attributes)
// are added per element.
class TMatchPass {
 public:
  struct TRules {
    std::vector<TIDItem> Main, Before, After;
    // Main's cascade, made when an element without an own sheet first takes
    // it; where wide keywords took the parent's declarations, for a parent
    // holding ParentProps (kept, so that the block compared is that one).
    TBaseElementStyle::TCascade Cascade;
    bool CascadeTold = false, CascadeParents = false;
    THeldDeclarations ParentProps;
    bool CascadeFits(const TBaseElementStyle* Parent) const {
      if (!CascadeTold) return false;
      return !CascadeParents || &ParentProps.Get() == &(Parent ? Parent->FProps : THeldDeclarations()).Get();
    }
  };

  // A context no other element shares.
  uint32_t Fresh() { return FNext++; }
  // The context of E, whose parent's is Parent; 0 when it cannot be told. With
  // Descendants, the one E's children take as their parent's (asked while
  // they are styled), Own E's own context (0: none).
  uint32_t Context(const TElement* E, uint32_t Parent, const TCSSStyleSheet* Default, const TCSSStyleSheet* Styles,
                   bool Descendants = false, uint32_t Own = 0) {
    if (!Parent || !Sheets(Default, Styles)) return 0;
    const THtAttributes* a = E->Attributes();
    TAlikeKey& k = FKey;
    k.Parent = Parent;
    k.Descendants = Descendants;
    k.Class = E->ClassType();
    // (Siblings mostly share the tag: its count is left alone.)
    if (!k.Tag.SameAs(E->TagName())) k.Tag = E->TagName();
    k.HasAttributes = a != nullptr;
    k.CaseSensitive = a && a->CaseSensitive;
    k.MultiClass = E->Flags.Contains(efMultiClass);
    k.Classes = a ? E->SharedClassHashes() : nullptr;
    k.Id.clear();
    k.Tested.clear();
    // Names are looked up only where one of the element's could be one (of the
    // same length and first letter, as the list compares them).
    bool tested = false, id = false;
    uint64_t buckets = 0;  // the element's names' buckets, folded
    for (Integer i = 0; a && i < a->Count; ++i) {
      const String& n = a->GetName(i);
      if (n.empty()) continue;
      const size_t b = Bucket(n);
      tested = tested || FFirsts.test(b);
      buckets |= Fold(b);
      id = id || (n.size() == 2 && (n[0] == u'i' || n[0] == u'I'));
    }
    // The tested attributes found, as bits, where no value of one is kept
    // (valued: a value, or past the bits).
    uint64_t found = 0;
    bool valued = false;
    if (tested) {
      for (size_t j = 0; j < FTested.size(); ++j) {
        const TCSSStyleSheet::TTestedAttribute& t = FTested[j];
        Integer i;
        const bool there = (buckets & FTestedFolds[j]) && a->Find(t.Name, i);
        if (there) {
          valued = valued || t.ValueRead || j >= 64;
          found |= j < 64 ? uint64_t(1) << j : 0;
        }
        k.Tested.emplace_back(there, there && t.ValueRead ? a->GetValue(i) : String());
      }
      if (!found && !valued) k.Tested.clear();
    }
    if (id)
      if (const String& v = E->GetAttribute(u"id");
          !v.empty() && ((Default && Default->IdTested(v)) || (Styles && Styles->IdTested(v))))
        k.Id = v;
    const TBaseElementStyle* s = E->BaseStyle();
    TCSSPseudo state = s ? s->CurrentPC * FTestedPseudo : TCSSPseudo();
    // A key that names no id and keeps no attribute value (most: the tested
    // attributes it has are told by their bits) answers from a slot that holds
    // the last such key met there, without the key's hash and the table's
    // probe. A slot holds the state before what the ancestors read narrows it
    // (the narrowing follows from the fields the slot compares).
    TPlainSlot* slot = nullptr;
    const uint8_t bits = uint8_t(Descendants) | uint8_t(k.HasAttributes) << 1 | uint8_t(k.CaseSensitive) << 2 |
                         uint8_t(k.MultiClass) << 3;
    const uint64_t seen = state.AsBits();
    if (!valued && k.Id.empty()) {
      // (Siblings apart by their state alone go to slots apart.)
      const uint64_t h = ((uint64_t(Parent) << 1 | Descendants) ^ uint64_t(uint32_t(k.Tag.Hash())) << 32 ^
                          reinterpret_cast<uintptr_t>(k.Class) ^ reinterpret_cast<uintptr_t>(k.Classes) << 7 ^ found ^
                          seen << 17) *
                         0x9E3779B97F4A7C15ull;
      slot = &(*FPlain)[(h ^ h >> 29) % FPlain->size()];
      if (slot->Pass == FSerial && slot->Parent == Parent && slot->Bits == bits && slot->Class == k.Class &&
          slot->Tag.SameAs(k.Tag) && slot->Classes == k.Classes && slot->State == seen && slot->Tested == found)
        return slot->Context;
    }
    if (Descendants && !state.Empty()) state = state * AncestorRead(E, Own);
    k.State = state.AsBits();
    const uint32_t context = FindOrAdd(k, E);
    if (slot) {
      slot->Pass = FSerial;
      slot->Parent = Parent;
      slot->Context = context;
      slot->Bits = bits;
      slot->Class = k.Class;
      if (!slot->Tag.SameAs(k.Tag)) slot->Tag = k.Tag;
      slot->Classes = k.Classes;
      slot->State = seen;
      slot->Tested = found;
    }
    return context;
  }
  TRules* Find(uint32_t Context, TCSSPseudo Pseudo) {
    for (uint32_t i = Context < FFirstRules.size() ? FFirstRules[Context] : 0; i;) {
      TRulesEntry& e = *FRules[i - 1];
      if (e.Pseudo == Pseudo.AsBits()) return &e.Rules;
      i = e.Next;
    }
    return nullptr;
  }
  TRules& Keep(uint32_t Context, TCSSPseudo Pseudo) {
    if (TRules* r = Find(Context, Pseudo)) return *r;
    if (Context >= FFirstRules.size()) FFirstRules.resize(std::max<size_t>(Context + 1, FFirstRules.size() * 2));
    FRules.push_back(std::make_unique<TRulesEntry>(Pseudo.AsBits(), FFirstRules[Context]));
    FFirstRules[Context] = uint32_t(FRules.size());
    return FRules.back()->Rules;
  }
  // The pseudo-elements the sheets give elements of a context.
  bool FindPseudo(uint32_t Context, TCSSPseudo& Pseudo) const {
    if (Context >= FPseudo.size() || !FPseudo[Context].first) return false;
    Pseudo = FPseudo[Context].second;
    return true;
  }
  void KeepPseudo(uint32_t Context, TCSSPseudo Pseudo) {
    if (Context >= FPseudo.size()) FPseudo.resize(std::max<size_t>(Context + 1, FPseudo.size() * 2));
    FPseudo[Context] = {true, Pseudo};
  }

 private:
  // A name's length and first letter (lower-cased).
  static size_t Bucket(StringView N) {
    const Char c = N[0] >= 'A' && N[0] <= 'Z' ? Char(N[0] + 32) : N[0];
    return (size_t(c) & 0x7F) << 4 | std::min<size_t>(N.size(), 15);
  }
  // The pseudo-classes a chain may read of E's state with E matched by a
  // compound left of its rightmost one. They follow from E's tag, id and
  // classes (FKey's, just filled) and its ancestors, which are alike for the
  // elements of E's own context Own: the first one's answer stands for all
  // whose tag, id and classes are still those.
  TCSSPseudo AncestorRead(const TElement* E, uint32_t Own) {
    const TAlikeKey& k = FKey;
    TAncestorRead* known = nullptr;
    if (Own) {
      if (Own >= FAncestorRead.size()) FAncestorRead.resize(std::max<size_t>(Own + 1, FAncestorRead.size() * 2));
      known = &FAncestorRead[Own];
      if (known->Known && known->Tag.SameAs(k.Tag) && known->Classes == k.Classes && known->Id == k.Id)
        return known->Read;
    }
    TCSSPseudo read;
    for (const TCSSStyleSheet* sheet : {FDefault, FStyles})
      if (sheet) read += sheet->AncestorPseudoRead(E, FTestedPseudo);
    if (known) *known = {true, k.Tag, k.Classes, k.Id, read};
    return read;
  }
  // A bucket as one bit of a word (buckets that share it are looked up alike).
  static uint64_t Fold(size_t Bucket) { return uint64_t(1) << (Bucket % 64); }
  // The pass matches against one pair of sheets: what they test is gathered once.
  bool Sheets(const TCSSStyleSheet* Default, const TCSSStyleSheet* Styles) {
    if (FSheetsSet) return Default == FDefault && Styles == FStyles;
    FDefault = Default;
    FStyles = Styles;
    FSheetsSet = true;
    for (const TCSSStyleSheet* sheet : {Default, Styles})
      if (sheet) {
        FTestedPseudo += sheet->PseudoTested;
        for (const TCSSStyleSheet::TTestedAttribute& t : sheet->TestedAttributes) {
          FTested.push_back(t);
          FTestedFolds.push_back(t.Name.empty() ? 0 : Fold(Bucket(t.Name)));
          if (!t.Name.empty()) FFirsts.set(Bucket(t.Name));
        }
      }
    return true;
  }
  // The context of K, E's key, numbered anew when no key was equal. The keys
  // are indexed by open addressing on their full hashes (at most half the
  // slots used), so a probe compares a word before it reads a key.
  uint32_t FindOrAdd(const TAlikeKey& K, const TElement* E) {
    const uint64_t h = TAlikeKeyHash()(K);
    if ((FKeys.size() + 1) * 2 > FIndex.size()) Reindex();
    size_t i = h & (FIndex.size() - 1);
    for (; FIndex[i].Key; i = (i + 1) & (FIndex.size() - 1))
      if (FIndex[i].Hash == h && FKeys[FIndex[i].Key - 1].first == K) return FKeys[FIndex[i].Key - 1].second;
    FKeys.emplace_back(K, FNext);
    FIndex[i] = {h, uint32_t(FKeys.size())};
    if (K.Classes) FClassLists.push_back(E->KeepClassHashes());
    return FNext++;
  }
  void Reindex() {
    std::vector<TIndexSlot> index(std::max<size_t>(16, FIndex.size() * 2));
    for (const TIndexSlot& o : FIndex)
      if (o.Key) {
        size_t i = o.Hash & (index.size() - 1);
        while (index[i].Key) i = (i + 1) & (index.size() - 1);
        index[i] = o;
      }
    FIndex.swap(index);
  }
  struct TIndexSlot {
    uint64_t Hash = 0;
    uint32_t Key = 0;  // 1 + its place in FKeys; 0: empty
  };
  std::vector<TIndexSlot> FIndex;
  std::vector<std::pair<TAlikeKey, uint32_t>> FKeys;  // with their contexts
  // The rules kept, by context and pseudo-elements: a context's first entry
  // is found by its number (they are numbered densely), the others (other
  // pseudo-elements, rare) linked from it.
  struct TRulesEntry {
    TRulesEntry(uint64_t APseudo, uint32_t ANext) : Pseudo(APseudo), Next(ANext) {}
    uint64_t Pseudo;
    uint32_t Next;  // 1 + the place of the context's next entry; 0: none
    TRules Rules;
  };
  std::vector<std::unique_ptr<TRulesEntry>> FRules;  // (entries stay where they are)
  std::vector<uint32_t> FFirstRules;  // 1 + the place of the context's first entry; 0: none
  std::vector<std::pair<bool, TCSSPseudo>> FPseudo;  // by context, which are numbered densely
  struct TAncestorRead {
    bool Known = false;
    THtNameRef Tag;
    const TClassesArray* Classes = nullptr;  // kept by the key that holds it
    String Id;
    TCSSPseudo Read;
  };
  std::vector<TAncestorRead> FAncestorRead;  // by own context
  // The fields of a key of no id or attribute value, kept by the pass Pass.
  struct TPlainSlot {
    uint64_t Pass = 0;
    uint32_t Parent = 0, Context = 0;
    uint8_t Bits = 0;  // Descendants, HasAttributes, CaseSensitive, MultiClass
    const TClass* Class = nullptr;
    const TClassesArray* Classes = nullptr;  // kept by the key that holds it
    uint64_t State = 0;
    uint64_t Tested = 0;  // the tested attributes it has, by place
    THtNameRef Tag;
  };
  // The last such key met, by slot: the thread's, which a pass takes over
  // without clearing (a restyle of a few elements, as a hover makes, would
  // spend more on that than on its matching); its slots count while they name
  // the pass.
  using TPlainSlots = std::array<TPlainSlot, 1024>;
  static TPlainSlots& ThreadSlots() {
    thread_local TPlainSlots slots;
    return slots;
  }
  static uint64_t NextSerial() {
    thread_local uint64_t last = 0;
    return ++last;
  }
  TPlainSlots* FPlain = &ThreadSlots();
  uint64_t FSerial = NextSerial();
  TAlikeKey FKey;  // the one looked up, its room reused
  std::vector<TSharedConst<TClassesArray>> FClassLists;  // those the keys name
  uint32_t FNext = 1;
  const TCSSStyleSheet* FDefault = nullptr;
  const TCSSStyleSheet* FStyles = nullptr;
  bool FSheetsSet = false;
  std::vector<TCSSStyleSheet::TTestedAttribute> FTested;
  std::vector<uint64_t> FTestedFolds;  // of FTested's names
  TCSSPseudo FTestedPseudo;
  std::bitset<2048> FFirsts;  // the buckets of the tested names
};

// While it lives, Parent's children are styled in a pass; the outermost scope
// holds the pass. Parent's context is told when a child first asks (elements
// whose children are texts alone never need one).
class TMatchScope {
 public:
  // ParentContext: that of Parent's parent (0: none known, Parent's children
  // share with no element of another parent).
  TMatchScope(const TElement* Parent, uint32_t ParentContext, uint32_t ParentOwnContext, const TCSSStyleSheet* Default,
              const TCSSStyleSheet* Styles)
      : FParent(Parent),
        FDefault(Default),
        FStyles(Styles),
        FParentContext(ParentContext),
        FOwnContext(ParentOwnContext),
        FOuter(GCurrent) {
    if (!FOuter) FOwned = std::make_unique<TMatchPass>();
    FPass = FOuter ? FOuter->FPass : FOwned.get();
    GCurrent = this;
  }
  ~TMatchScope() { GCurrent = FOuter; }
  TMatchScope(const TMatchScope&) = delete;
  TMatchScope& operator=(const TMatchScope&) = delete;

  // The pass under way, nil outside one.
  static TMatchPass* Pass() { return GCurrent ? GCurrent->Owner() : nullptr; }
  // The context of Parent for its children while they are styled in a pass,
  // else 0.
  static uint32_t ContextOf(const TElement* Parent) {
    TMatchScope* s = GCurrent;
    if (!s || s->FParent != Parent) return 0;
    if (!s->FTold) {
      s->FTold = true;
      TMatchPass* p = s->Owner();
      s->FContext = s->FParentContext ? p->Context(Parent, s->FParentContext, s->FDefault, s->FStyles, true, s->FOwnContext)
                                      : p->Fresh();
    }
    return s->FContext;
  }

 private:
  TMatchPass* Owner() { return FPass; }
  static thread_local TMatchScope* GCurrent;
  const TElement* FParent;
  const TCSSStyleSheet* FDefault;
  const TCSSStyleSheet* FStyles;
  uint32_t FParentContext, FOwnContext, FContext = 0;
  bool FTold = false;
  TMatchScope* FOuter;
  std::unique_ptr<TMatchPass> FOwned;
  TMatchPass* FPass;  // the outermost scope's (asked per element: no walk out to it)
};

thread_local TMatchScope* TMatchScope::GCurrent = nullptr;

void InsertZIndex(std::vector<Integer>& L, Integer Z) {
  auto it = std::lower_bound(L.begin(), L.end(), Z);
  if (it == L.end() || *it != Z) L.insert(it, Z);
}

}  // namespace

void TElement::CalcFontSize() {
  TBaseElementStyle* S = BaseStyle();
  if (!S || StyleShared()) return;
  S->SetElement(this);
  S->IntFontSize = GFontSizeKnown.Element == this ? GFontSizeKnown.Px : FontSizePx(this);
}

void TElement::CalcPseudoClasses() {
  TCSSPseudo pseudo;
  DefaultStyleSheet()->GetElementPseudoClasses(this, pseudo);
  if (Document() && Document()->Styles) Document()->Styles->GetElementPseudoClasses(this, pseudo);
  SetPseudoElements(pseudo);
}

void TElement::SetPseudoClass(TCSSPseudoClass PClass, bool Add, bool Recursive) {
  if (TBaseElementStyle* S = BaseStyle(); S && !StyleShared()) {
    S->SetElement(this);
    S->ApplyPseudoClass(PClass, Add);
  }
  if (!Recursive) return;
  for (THtNode* c : Children())
    if (TElement* e = StyledElement(c)) e->SetPseudoClass(PClass, Add, true);
}

void TElement::BuildOwnStyleSheet() {
  // Most elements hold neither a style attribute nor presentational style text.
  if (!FHasExtras && !Attributes()) {
    Flags.Include(efSelfStyleProcessed);
    return;
  }
  if (SelfStyleSheet()) {
    if (SelfStyleSheet()->RefCounter.load() > 0) --SelfStyleSheet()->RefCounter;
    SetSelfStyleSheet(nullptr);
  }
  const String& attr = GetAttribute(StringView(u"style", 5));
  if (!VirtualSelfStyle().empty() || !attr.empty()) {
    const auto build = [&] {
      auto s = std::make_shared<TCSSStyleSheet>();
      if (!VirtualSelfStyle().empty()) s->Parse(u"*{" + VirtualSelfStyle() + u"}", kOwnSheetWeight, false);
      if (!attr.empty()) s->Parse(u"*{" + attr + u"}", kOwnSheetWeight, false);
      return s;
    };
    if (!Document() || Document()->SharedStyles) {
      // Presentational text is part of the key: thousands of equal attributes
      // (width="50" height="50" of every glyph picture) share one sheet.
      const String key = VirtualSelfStyle().empty() ? attr : VirtualSelfStyle() + u'\x01' + attr;
      std::shared_ptr<TCSSStyleSheet> s = SelfStyleSheets().FindSS(key);
      if (!s) s = SelfStyleSheets().AddSS(key, build());
      ++s->RefCounter;
      SetSelfStyleSheet(std::move(s));
    } else {
      SetSelfStyleSheet(build());
    }
  }
  Flags.Include(efSelfStyleProcessed);
}

void TElement::UpdateStructuralPseudoClasses() {
  TBaseElementStyle* S = BaseStyle();
  // The bits are recomputed from scratch: after an insert or a removal a former
  // first or only child must lose them.
  static constexpr TCSSPseudo kStructural{pcFirstChild, pcLastChild, pcOnlyChild, pcFirstOfType, pcOnlyOfType};
  S->CurrentPC = S->CurrentPC - kStructural;
  THtNode* p = FParent;
  if (!p || !p->HasChildList()) return;
  if (p->GetCount() == 1) {
    S->CurrentPC = S->CurrentPC + kStructural;
    return;
  }
  bool first, last;
  if (TChildEnds& ends = GChildEnds; ends.Parent == p) {
    if (!ends.Known) ends = {p, true, p->FirstChildTag(), p->LastChildTag()};
    first = ends.First == this;
    last = ends.Last == this;
  } else {
    first = p->FirstChildTag() == this;
    last = p->LastChildTag() == this;
  }
  if (first) S->CurrentPC.Include(pcFirstChild);
  if (last) S->CurrentPC.Include(pcLastChild);
  if (first && last) S->CurrentPC.Include(pcOnlyChild);
  S->CurrentPC.Include(pcOnlyOfType);
  bool seen = false;
  for (THtNode* c : p->Children()) {
    if (c == this) {
      seen = true;
      if (S->CurrentPC.Contains(pcOnlyOfType)) S->CurrentPC.Include(pcFirstOfType);
      continue;
    }
    if (c->TagName().SameAs(TagName())) {  // one record per name
      if (!seen) {
        S->CurrentPC.Exclude(pcOnlyOfType);
        break;
      }
      S->CurrentPC.Exclude(pcOnlyOfType);
      break;
    }
  }
}

bool TElement::CalcStaleChildren(TCSSStyleSheet* Styles) {
  if (!StaleBelow) return false;
  // No more children than this reported themselves stale or marked (255: any
  // number); others that are (made stale by hand) may be met on the way.
  const unsigned marked = StaleBelow;
  // Cleared first: a child restyled here may mark it again for the next pass.
  StaleBelow = 0;
  bool changed = false;
  // Children met that were counted. Marks made meanwhile count up StaleBelow
  // again, so once this reaches both sums no child is left to find.
  unsigned found = 0;
  const auto allFound = [&] { return marked < 255 && StaleBelow < 255 && found >= marked + StaleBelow; };
  // A stale child (changed, inserted, or after a removed one) restyles the
  // siblings that + and ~ chains reach from it as well.
  const Integer reach = SiblingReach();
  TTextStyleScope texts(this, GetStyle());
  TSiblingMatchScope siblings(this);
  try {
    if (reach == 0 && marked < 255) {
      // Each child stands alone: look from both ends, so that a child appended to
      // a long list, or put first, is found at once.
      Integer lo = 0, hi = GetCount() - 1;
      const auto visit = [&](Integer i) {
        TElement* e = StyledElement(GetNode(i));
        if (!e || (e->Flags.Contains(efStyleCalculated) && !e->StaleBelow && !e->StaleReported)) return;
        found += e->StaleReported;
        e->StaleReported = false;
        changed = e->CalcStyle(Styles) || changed;
      };
      while (lo <= hi && !allFound()) {
        visit(lo++);
        if (lo <= hi && !allFound()) visit(hi--);
      }
    } else {
      Integer follow = 0;
      for (THtNode* c : Children()) {
        TElement* e = StyledElement(c);
        if (!e) continue;
        const bool stale = !e->Flags.Contains(efStyleCalculated), tagged = !e->Tag().empty();
        const bool reported = e->StaleReported;
        found += reported;
        e->StaleReported = false;
        if (!stale && follow > 0 && tagged) e->Flags.Exclude(efStyleCalculated);
        if (stale || reported || e->StaleBelow || !e->Flags.Contains(efStyleCalculated))
          changed = e->CalcStyle(Styles) || changed;
        if (!tagged) continue;  // selectors step over text
        if (stale)
          follow = reach;
        else if (follow > 0 && follow < 255)
          --follow;
        if (follow == 0 && allFound()) break;
      }
    }
  } catch (...) {
    StaleBelow = 255;
    throw;
  }
  return changed;
}

bool TElement::CalcStyle(TCSSStyleSheet* Styles) {
  if (!BorrowsStyle && FDocument) FDocument->Busy();
  bool changed = false;
  // Looked at now: a later mark counts again with the parent.
  StaleReported = false;
  // 1. Nodes that never render.
  // Kept anew by a whole restyle below; none by the others.
  if (TagType == htScript || TagType == htStyle || TagType == htComment || TagType == htDirective) {
    KeptDirection = KeptWordBreak = 0;
    if (BaseStyle() && !StyleShared()) {
      BaseStyle()->fDisplay = dsNone;
      BaseStyle()->KeptTextAlign = 0;
    }
    Flags.Include(efStyleCalculated);
    return false;
  }
  TElementStyle* S = GetStyle();
  if (!S || StyleShared()) {
    // A node that uses its parent's style computes nothing of its own.
    KeptDirection = KeptWordBreak = 0;
    Flags.Include(efStyleCalculated);
    return CalcStaleChildren(Styles);
  }
  // 2.
  const TCSSPseudo oldPC = S->CurrentPC;
  // 3. A counter holder counts afresh over its whole subtree; the document's own
  // footnote counter only once counters are in play (THtDocument::CalcStyle).
  if (Flags.Contains(efHasCounters) && !(Document() == this && !Document()->FCountersInPlay))
    SetFlag(efStyleCalculated, false, false, true, nullptr);
  // 4. A current element is only searched for stale descendants, where marked.
  TElement* parent = GetParent();
  if (Flags.Contains(efStyleCalculated)) {
    if (parent && !parent->Flags.Contains(efStyleCalculated)) Flags.Exclude(efStyleCalculated);
    if (Flags.Contains(efStyleCalculated)) return CalcStaleChildren(Styles);
  }
  // Every child restyles below a stale element.
  StaleBelow = 0;
  PrefetchFirstChildren<0>(this);
  KeptDirection = KeptWordBreak = 0;
  TPaintReachGuard reach(this);
  THtDocument* D = Document();
  const std::shared_ptr<TCSSStyleSheet>& DS = DefaultStyleSheet();
  // 5, 6.
  if (TagHash() != 0) {
    if (Tag() == u"a" && HasAttribute(u"href")) S->CurrentPC.Include(pcLink);
    if (Tag() == u"body" && (!D || D->BodyElement != this) && !(parent && SameText(parent->Tag(), u"foreignobject")))
      SetTag(u"xbody");
  }
  // 7, 8.
  Flags.Exclude(efHasOutOfFlowElements);
  UpdateStructuralPseudoClasses();
  // 9. One rem, kept before the last declarations are read (SaveLastProps),
  // those in rem too.
  S->RemPx = RemPxOf(this);
  // FontSizePx leaves the element's own size unread where a styled parent
  // answers and no transition sizes the font. Then, without declarations or
  // zoom, the size is the parent's, which nothing reads before the cascade's
  // size replaces it (change detection reads the last size, of declarations).
  const TElement* styledParent = StyledElement(Parent());
  const bool parentSized = styledParent && styledParent->BaseStyle();
  if (!S->FProps.empty() || S->Zoom != 1.0f || !parentSized || S->Transitions())
    CalcFontSize();
  else
    S->SetElement(this);
  const TDisplayStyle oldDisplay = S->fDisplay;
  const TCSSVisibility oldVisibility = S->Visibility;
  // 10. What the style was, for change detection and transitions (a style
  // that holds no declarations yet has none to keep).
  if ((!D || !D->Paged) && S->FLastProps.empty() && !S->FProps.empty()) S->SaveLastProps();
  // 11.
  ResetStyle();
  if (parent && parent->BaseStyle() && parent->BaseStyle() != S) S->Inherit(parent->BaseStyle());
  // 13 (first: the pseudo-elements below do not read the state, and the
  // context does).
  if (Content().empty() && GetCount() == 0)
    S->CurrentPC.Include(pcEmpty);
  else
    S->CurrentPC.Exclude(pcEmpty);
  PrefetchFirstChildren<1>(this);
  TMatchPass* pass = TMatchScope::Pass();
  const uint32_t parentContext = parent ? TMatchScope::ContextOf(parent) : 0;
  const uint32_t context = pass ? pass->Context(this, parentContext, DS.get(), Styles) : 0;
  // 12. Which pseudo-elements the sheets give is the same for elements of one
  // context, unless a rule for one reads places among siblings.
  if (!Flags.Contains(efSelfStyleProcessed)) {
    BuildOwnStyleSheet();
    TCSSPseudo pseudo;
    const bool keep = context && !(DS && DS->PseudoElementsReadPlace) && !(Styles && Styles->PseudoElementsReadPlace);
    if (!keep || !pass->FindPseudo(context, pseudo)) {
      if (DS) DS->GetElementPseudoClasses(this, pseudo);
      if (Styles) Styles->GetElementPseudoClasses(this, pseudo);
      if (keep) pass->KeepPseudo(context, pseudo);
    }
    SetPseudoElements(pseudo);
  }
  // 14, 15.
  // Lists of its own only for an element outside a document.
  std::optional<TCSSWeightList> localMain, localBefore, localAfter;
  TCSSWeightList& WL = D ? D->FElementWeights : localMain.emplace();
  WL.Clear();
  TCSSWeightList* BL = nullptr;
  TCSSWeightList* AL = nullptr;
  const TCSSPseudo pseudoElements = PseudoElements();
  if (pseudoElements.Contains(pcBefore)) {
    BL = D ? &D->FBeforeWeights : &localBefore.emplace();
    BL->Clear();
  }
  if (pseudoElements.Contains(pcAfter)) {
    AL = D ? &D->FAfterWeights : &localAfter.emplace();
    AL->Clear();
  }
  TMatchPass::TRules* shared = context ? pass->Find(context, pseudoElements) : nullptr;
  // The rules' cascade, where they come without an own sheet's.
  TMatchPass::TRules* cascade = nullptr;
  const TStyledHTMLNode* parentNode = AsStyledNode(Parent());
  const TBaseElementStyle* parentStyle = parentNode ? parentNode->BaseStyle() : nullptr;
  if (shared) {
    if (!SelfStyleSheet() && shared->CascadeFits(parentStyle))
      cascade = shared;  // the list itself is not read
    else
      WL.SetItems(shared->Main);
    if (BL) BL->SetItems(shared->Before);
    if (AL) AL->SetItems(shared->After);
  } else {
    if (DS && DS->Main && DS->Main->Tags) DS->GetElementSelectors(this, WL, *DS->Main);
    if (Styles && Styles->Main && Styles->Main->Tags) Styles->GetElementSelectors(this, WL, *Styles->Main);
    const auto pseudoRules = [&](TCSSWeightList* L, TCSSPseudoClass PC) {
      if (!L) return;
      for (TCSSStyleSheet* sheet : {DS.get(), Styles}) {
        const TCSSStyleMaps* maps = !sheet ? nullptr : PC == pcBefore ? sheet->Before.get() : sheet->After.get();
        if (maps && maps->Tags) sheet->GetElementSelectors(this, *L, *maps, TCSSPseudo{PC});
      }
    };
    pseudoRules(BL, pcBefore);
    pseudoRules(AL, pcAfter);
    const bool placeRead = WL.SiblingDependent || (BL && BL->SiblingDependent) || (AL && AL->SiblingDependent);
    if (context && !placeRead) {
      TMatchPass::TRules& r = pass->Keep(context, pseudoElements);
      WL.ItemsTo(r.Main);
      if (BL) BL->ItemsTo(r.Before);
      if (AL) AL->ItemsTo(r.After);
      shared = &r;
    }
  }
  if (shared && !cascade && !SelfStyleSheet()) {
    shared->CascadeTold = true;
    shared->CascadeParents = TBaseElementStyle::MakeCascade(WL, parentStyle, shared->Cascade);
    shared->ParentProps = shared->CascadeParents && parentStyle ? parentStyle->FProps : THeldDeclarations();
    cascade = shared;
  }
  // The own sheet's after the sheets' rules, kept or matched.
  if (SelfStyleSheet()) SelfStyleSheet()->GetAllSelectors(WL);
  // 16, 17.
  if (cascade)
    S->SetCascade(cascade->Cascade);
  else
    S->SetProps(WL);
  PrefetchFirstChildren<2>(this);
  Single fontPx = S->Zoom == 0 ? 0 : FontSizePx(this);
  S->IntFontSize = S->Zoom == 0 ? 1 : fontPx / S->Zoom;
  bool fontKnown = S->Zoom != 0 && parentSized && !S->Transitions();
  // 18. Keyframe animation: the current frame goes on top of the cascade.
  if (S->Animation() && !S->Animation()->Declared) {
    S->SetAnimation(nullptr);
  } else if (S->Animation() && !S->Animation()->Name.empty() && Styles) {
    TCSSAnimation* A = S->Animation();
    if (A->Steps.empty() && A->IterationCount != 0) {
      Styles->GetAnimationSteps(A->Name, A->Steps);
      // No @keyframes of that name, or no time to run: the animation applies
      // nothing and is over before it starts.
      if (A->Steps.empty() || A->Duration <= 0)
        A->IterationCount = 0;
      else if (D) {
        auto* a = new TAnimatedElement;
        a->Element = this;
        a->ChangeStyle = true;
        a->NeedRecalc = true;
        a->Animation = A;
        D->AddAnimation(a);
      }
    }
    if (!A->Steps.empty() && A->IterationCount != 0) {
      WL.Clear();
      Styles->GetAnimationSelectors(A->Name, A->Step, WL);
      if (WL.Count() > 0) {
        S->SetProps(WL, true);
        fontKnown = false;  // a frame may size the font
      }
    }
  }
  // 19, 20. A table cell works its edges out at the end of its AdjustStyle, once
  // its display and the table's edges are in: any made here would be replaced.
  if (!IsTableCellClass()) CalcEdges();
  {
    TPassValueScope<TFontSizeKnown> known(GFontSizeKnown, {fontKnown ? this : nullptr, fontPx});
    AdjustStyle();
  }
  PrefetchFirstChildren<3>(this);
  // 21. Without a box or rules for one there is nothing to do (most elements).
  TElement* before = BeforeBox();
  if (before || BL) {
    ComputePseudoBox(before, BL, Styles);
    SetBefore(before);
  }
  TElement* after = AfterBox();
  if (after || AL) {
    ComputePseudoBox(after, AL, Styles);
    SetAfter(after);
  }
  // 22. A footnote's call mark sits in the nearest block and shows the note text.
  if (after && S->fPosition == epRunning && S->Float() == fFootNote) {
    for (TStyledHTMLNode* p = parent; p; p = AsStyledNode(p->Parent()))
      if (p->BaseStyle() && p->BaseStyle()->fDisplay != dsInline) {
        after->SetContainer(p);
        break;
      }
    after->SetAttribute(u"title", GetInnerText());
  }
  // 23. List marker text.
  if (S->fDisplay == dsListItem && Styles && Styles->Marker && Styles->Marker->Tags) {
    WL.Clear();
    Styles->GetElementSelectors(this, WL, *Styles->Marker, TCSSPseudo{pcMarker});
    if (WL.Count() > 0) {
      S->SetProps(WL, true);
      EvaluateContentOf(this);
    }
  }
  // 24, 25.
  if (D && D->Paged) S->ZIndex = 0;
  if ((IsFloated(S) || IsPositioned(S->fPosition)) && S->fDisplay != dsInlineBlock && S->fDisplay != dsNone &&
      S->fDisplay != dsTable && S->fDisplay != dsTableCell)
    S->fDisplay = dsBlock;
  // 26, 27. Change detection.
  if (Container() != this) {
    if (S->fDisplay != dsNone && !S->FLastProps.empty()) {
      bool recalc = false, repaint = false;
      changed = S->StyleChanged(recalc, repaint);
      if (D) {
        D->NeedRecalc = D->NeedRecalc || recalc;
        D->NeedRepaint = D->NeedRepaint || repaint;
      }
    } else {
      changed = S->fDisplay != oldDisplay || S->Visibility != oldVisibility;
    }
  }
  if (S->fDisplay != oldDisplay) {
    if (D) {
      D->NeedRecalc = true;
      D->NeedRepaint = true;
      D->FFullRecalc = true;
    }
  } else if (S->Visibility != oldVisibility && D) {
    D->NeedRepaint = true;
  }
  // 28. Transitions of the changed properties.
  if ((changed || S->CurrentPC != oldPC) && S->Transitions() && D) {
    if (std::find(D->FTransitionElements.begin(), D->FTransitionElements.end(), this) == D->FTransitionElements.end())
      D->FTransitionElements.push_back(this);
    S->ApplyTransitions();
  }
  // 29.
  S->FLastProps.clear();
  // 30.
  if (IsFloated(S) && parent)
    if (TStyledHTMLNode* bc = BlockContainer()) bc->Flags.Include(efHasFloatElements);
  // 31.
  const bool visible = S->fDisplay != dsNone && S->Visibility != cvHidden &&
                       (!parent || parent->Flags.Contains(efVisible)) &&
                       ((D && D->Paged) || S->fPosition != epRunning);
  if (visible)
    Flags.Include(efVisible);
  else
    Flags.Exclude(efVisible);
  // 32. The direction and word break, final now, kept for the children's and
  // layout's questions: undeclared, the parent's kept ones (the getters' walks
  // end there).
  const bool parentKept = parentStyle && parentStyle->Element() == parentNode;
  KeptDirection = !S->Declared(cspDirection) && parentKept && parentNode->KeptDirection ? parentNode->KeptDirection
                                                                                        : 1 + S->Direction();
  KeptWordBreak = !S->Declared(cspWordBreak) && parentKept && parentNode->KeptWordBreak ? parentNode->KeptWordBreak
                                                                                        : 1 + S->WordBreak();
  // The text-align walk's answer too: undeclared, the parent's kept one (where
  // its walk would end).
  if (!S->Declared(cspTextAlign) && parentKept && parentStyle->KeptTextAlign)
    S->KeptTextAlign = parentStyle->KeptTextAlign;
  else
    S->KeepTextAlign();
  {
    TTextStyleScope texts(this, S);
    TSiblingMatchScope siblings(this);
    // Told anew when asked: the restyle may have changed what matching reads
    // (a class added).
    TMatchScope rules(this, parentContext, context, DS.get(), Styles);
    TPassValueScope<TChildEnds> ends(GChildEnds, {this});
    // The node three children ahead is fetched, and the style of the one two
    // ahead, whose node came in meanwhile (the first two came before).
    const THtChildRange kids = Children();
    const THtChildIterator end = kids.end();
    THtChildIterator at = kids.begin(), ahead = at;
    for (int i = 0; i < 2 && ahead != end; ++i) ++ahead;
    for (; at != end; ++at) {
      THtNode* c = *at;
      if (ahead != end) {
        PrefetchStyle(*ahead);
        if (++ahead != end) PrefetchNode(*ahead);
      }
      if (TElement* e = StyledElement(c)) {
        e->StaleReported = false;
        changed = e->CalcStyle(Styles) || changed;
      }
    }
  }
  // 33, 34.
  if (OverflowData() && !Visible()) OverflowData()->Updatepos();
  if (D && D->Paged && S->fPosition == epRunning) D->AddRunningElement(this);
  if (D && S->fPosition == epFixed) D->HasFixedAttachment = true;
  // 35.
  if (S->BackgroundPresent())
    Flags.Include(efHasBackground);
  else
    Flags.Exclude(efHasBackground);
  // (Undeclared, a page break is auto: most styles need not ask.)
  if (S->GeneralProps.Contains(cgBorder) || (S->Declared(cspPageBreakBefore) && S->PageBreakBefore() == pbAlways) ||
      (S->Declared(cspPageBreakAfter) && S->PageBreakAfter() == pbAlways))
    Flags.Include(efHasBorder);
  else
    Flags.Exclude(efHasBorder);
  // 36.
  CalcRelativeEdges();
  Flags.Include(efStyleCalculated);
  // 37. Out-of-flow marking up the ancestors.
  const auto outOfFlow = [](TStyledHTMLNode* P) {
    const TBaseElementStyle* s = P ? P->BaseStyle() : nullptr;
    return s && (IsPositioned(s->fPosition) || IsFloated(s));
  };
  const auto markUp = [](TStyledHTMLNode* From) {
    for (TStyledHTMLNode* p = From; p; p = AsStyledNode(p->Parent())) p->Flags.Include(efHasOutOfFlowElements);
  };
  if (outOfFlow(Before()) || outOfFlow(After()))
    markUp(this);
  else if ((IsPositioned(S->fPosition) || S->fPosition == epRelative || IsFloated(S)) && parent &&
           Flags.Contains(efVisible))
    markUp(parent);
  return changed;
}

void TElement::ComputePseudoBox(TElement*& P, TCSSWeightList* L, TCSSStyleSheet* Styles) {
  THtDocument* D = Document();
  const bool existed = P != nullptr;
  if (L && L->Count() > 0) {
    if (P) {
      P->SetContent(String());
    } else {
      P = new TElement;
      P->SetParentElement(this);
      P->FindContainer();
      P->CalcFontSize();
    }
    P->Index = Index;
    TElementStyle* PS = P->GetStyle();
    const TDisplayStyle oldDisplay = PS->fDisplay;
    PS->FLastProps.clear();
    PS->SaveLastProps();
    P->ResetStyle();
    PS->Inherit(BaseStyle());
    PS->SetProps(*L);
    PS->IntFontSize = FontSizePx(P);
    if (!PS->Declared(cspContent))
      P->SetContent(String());
    else if (!D || D->FInLayout)
      EvaluateContentOf(P);
    if (P->Content() != u"none") {
      P->FindContainer();
      P->CalcFontSize();
      if (PS->fDisplay != dsNone && (PS->fPosition != epStatic || IsFloated(PS)) && PS->fDisplay != dsInlineBlock)
        PS->fDisplay = dsBlock;
      P->Flags.Exclude(efHasBackground);
      P->Flags.Exclude(efHasBorder);
      if (PS->BackgroundPresent()) P->Flags.Include(efHasBackground);
      if (PS->GeneralProps.Contains(cgBorder)) P->Flags.Include(efHasBorder);
      const bool vis = PS->fDisplay != dsNone && PS->Visibility != cvHidden &&
                       (!GetParent() || GetParent()->Flags.Contains(efVisible));
      if (vis)
        P->Flags.Include(efVisible);
      else
        P->Flags.Exclude(efVisible);
      const String text = P->Content();
      TElement* first = P->GetCount() > 0 ? StyledElement(P->GetNode(0)) : nullptr;
      if (text.empty()) {
        for (THtNode* c : P->Children())
          if (TElement* e = StyledElement(c)) e->CalcStyle(Styles);
      } else {
        const bool image = text.starts_with(u"data:image");
        THtNodeClass want = image ? P->GetElementClass(u"img", nullptr) : P->GetElementClass(String(), nullptr);
        if (!want) want = NodeClassOf<TElement>();
        // Until the image and text classes differ, the tag tells the two apart.
        if (first && (!first->InheritsFrom(want) || (first->Tag() == u"img") != image)) {
          P->DeleteChild(first);
          first = nullptr;
        }
        if (P->GetCount() > 1) {
          // Only the one generated child is kept.
          while (P->GetCount() > 1) P->DeleteChild(P->GetNode(P->GetCount() - 1));
        }
        if (!first) first = StyledElement(P->AddChild(want));
        if (first) {
          first->FindContainer();
          if (image) {
            first->SetTag(u"img");
            first->SetAttribute(u"src", text);
          } else {
            first->SetContent(text);
            if (first->IsText()) first->SetStyle(PS);
          }
          first->Flags.Exclude(efStyleCalculated);
          first->CalcStyle(Styles);
        }
      }
      if (PS->Animation() && !PS->Animation()->Declared) PS->SetAnimation(nullptr);
    }
    P->Flags.Include(efStyleCalculated);
    if (D && existed && PS->fDisplay != oldDisplay) D->NeedRecalc = true;
  } else if (P) {
    if (auto* c = static_cast<TElement*>(P->Container()); c && c->SelfFlow()) c->SelfFlow()->Reset();
    delete P;
    P = nullptr;
  }
  if (existed != (P != nullptr) && D) {
    D->NeedRecalc = true;
    D->NeedRepaint = true;
  }
  if (P) {
    TElementStyle* PS = P->GetStyle();
    bool recalc = false, repaint = false;
    PS->StyleChanged(recalc, repaint);
    if (D) {
      D->NeedRecalc = D->NeedRecalc || recalc;
      D->NeedRepaint = D->NeedRepaint || repaint;
    }
    P->CalcEdges();
    PS->FLastProps.clear();
    P->AdjustStyle();
    if (IsPositioned(PS->fPosition) || IsFloated(PS))
      if (THtLineBlock* b = P->FirstRun()) b->Flags.Include(trfOutofFlow);
  }
}

void TElement::AdjustStyle() {
  TElementStyle* S = GetStyle();
  if (!S || StyleShared()) return;
  THtDocument* D = Document();
  // 1. Stacking context.
  const bool stacking = S->Declared(cspOpacity) || S->Declared(cspTransform) ||
                        S->Declared(cspZIndex) || S->fPosition == epAbsolute ||
                        S->fPosition == epFixed || Container() == this || IsReplacedElement() ||
                        (D && D->BodyElement == this);
  if (stacking) {
    // Layer 0 alone needs no list (ZIndexList answers it): most contexts have
    // no other layer.
    if (FHasExtras) FoundExtras()->ZIndexList.clear();
    Flags.Include(efStackingContext);
  } else {
    Flags.Exclude(efStackingContext);
  }
  // 2.
  const bool floated = IsFloated(S);
  if ((floated || S->fPosition == epAbsolute || S->fPosition == epFixed) &&
      (S->fDisplay == dsInline || S->fDisplay == dsInlineBlock || S->fDisplay == dsInlineFlex ||
       S->fDisplay == dsInlineTable))
    S->fDisplay = dsBlock;
  // 3.
  if (Flags.Contains(efDrag) && S->fPosition == epStatic) S->fPosition = epRelative;
  // 4.
  if (S->Float() == fFootNote) {
    if (!HasClass(u"footnote")) {
      const bool was = Flags.Contains(efStyleCalculated);
      AddClass(u"footnote");
      if (was) Flags.Include(efStyleCalculated);
    }
    S->fPosition = epRunning;
  }
  // 5.
  FindContainer();
  TStyledHTMLNode* const container = Container();
  const TBaseElementStyle* CS = container && container != this ? container->BaseStyle() : nullptr;
  // 6.
  if (S->fDisplay == dsTableRowGroup && !(CS && (CS->fDisplay == dsTable || CS->fDisplay == dsInlineTable)))
    S->fDisplay = dsBlock;
  // 7. Only the table cell class lays a cell out; anything else shows as an inline block.
  Flags.Exclude(efTableCell);
  if (S->fDisplay == dsTableCell && !IsTableCellClass()) {
    S->fDisplay = dsInlineBlock;
    Flags.Include(efTableCell);
  }
  // 8.
  if (S->fDisplay == dsInline && CS && (CS->fDisplay == dsFlex || CS->fDisplay == dsInlineFlex)) S->fDisplay = dsInlineBlock;
  // 9. Layers: declared values are clamped before they are tripled so the sum
  // stays inside 32 bits.
  Int64 z = S->ZIndex;
  if (z != 0) {
    z = std::clamp<Int64>(z, -100000000, 100000000) * 3;
  } else if (S->fPosition != epStatic || floated) {
    z = 1;
  }
  // Whether the layer is the container's as it is (most elements under a
  // raised one).
  bool containers = false;
  if (container && container != this && !container->Flags.Contains(efStackingContext) && CS) {
    containers = z == 0;
    z += CS->ZIndex;
  }
  if (D && D->DragElement == this) z = 1000, containers = false;
  if (container == this) z = 0;
  S->ZIndex = Integer(std::clamp<Int64>(z, INT32_MIN, INT32_MAX));
  // 10. The container's own layer is listed already: its adjustment (before
  // any of what it contains, and again whenever the context's list starts
  // over) walked on from it to the context this walk would meet.
  if (S->ZIndex != 0 && !containers)
    for (TStyledHTMLNode* c = container; c; c = c->Container()) {
      if (c->Flags.Contains(efStackingContext) && c->Is<TElement>()) {
        std::vector<Integer>& layers = static_cast<TElement*>(c)->ElementExtras().ZIndexList;
        if (layers.empty()) layers.push_back(0);
        InsertZIndex(layers, S->ZIndex);
        break;
      }
      if (c->Container() == c) break;
    }
  // 11.
  // (Undeclared and not in transition, it is 1 without the getter's call.)
  Single op = S->Transitions() || S->Declared(cspOpacity) ? S->Opacity() : 1;
  op = std::isfinite(op) ? std::clamp(op, 0.0f, 1.0f) : 1.0f;
  TElement* parent = GetParent();
  const TBaseElementStyle* PS = parent ? parent->BaseStyle() : nullptr;
  S->CalculatedOpacity = op * (PS ? PS->CalculatedOpacity : (D ? D->Opacity : 1.0f));
  // 12. Undeclared, the writing mode is the parent's, whose flag its own
  // restyle set before its children's (an ancestor walk saved).
  const bool vertical = !S->Declared(cspWritingMode) && PS && PS->Element() == parent
                            ? parent->Flags.Contains(efVertical)
                            : S->WritingMode() != wmHorizontalTB;
  if (vertical)
    Flags.Include(efVertical);
  else
    Flags.Exclude(efVertical);
}
