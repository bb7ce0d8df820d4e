/*
 * Reads CSS text into rules and indexes their selector chains, so that the values applying to an
 * element can be collected in cascade order. Parse stores the rules and hands each chain to
 * AddToMaps, which files it in a group of maps and notes what the chain tests. GetElementSelectors
 * looks an element up in those maps, matches the candidates and fills a list sorted by weight and
 * order. The maps point into the rules, so a rule must leave the maps before it is deleted. Assign
 * indexes another sheet's rules without copying them and holds that sheet through a shared
 * pointer.
 */
#include "css/stylesheet.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/faststring.h"
#include "core/numutils.h"
#include "core/textutils.h"
#include "core/urlcoding.h"
#include "css/numconv.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(TCSSWeightList)
VM_IMPLEMENT_CLASS(TCSSKeyFrameList)
VM_IMPLEMENT_CLASS(TCSSKeyFrameMap)
VM_IMPLEMENT_CLASS(TCSSCustomFont)
VM_IMPLEMENT_CLASS(TCSSStyleMap)
VM_IMPLEMENT_CLASS(TCSSStyleMaps)
VM_IMPLEMENT_CLASS(TCSSStyleSheet)

// ---- Candidate list -----------------------------------------------------------------

void TCSSWeightList::AddWeighted(Cardinal Weight, Integer Order, TCSSValue* Value) {
  // The list is ascending by weight (FID), then by order (FTag), and equal pairs stay in order of
  // arrival. With the pairs (10, 1), (20, 3) and (20, 5), adding weight 20 with order 4 goes in at
  // index 2. A value already present at the same weight isn't added again.
  const Integer n = Count();
  TIDItem* L = List();
  // Weights from 0xFF000000 up are negative when read as a signed 32-bit number. The cast keeps
  // them at the end of the list.
  auto w = [&](Integer i) { return Cardinal(L[i].FID); };
  Integer at;
  if (n == 0 || Weight < w(0)) {
    at = 0;
  } else if (Weight > w(n - 1)) {
    at = n;
  } else {
    // The first item of this weight (or the place for it).
    Integer lo = 0, hi = n;
    while (lo < hi) {
      const Integer mid = (lo + hi) / 2;
      if (w(mid) < Weight)
        lo = mid + 1;
      else
        hi = mid;
    }
    at = lo;
    for (Integer i = at; i < n && w(i) == Weight; ++i)
      if (L[i].FObject == Value) return;
    while (at < n && w(at) == Weight && Cardinal(L[at].FTag) <= Cardinal(Order)) ++at;
  }
  InsertItem(at, Integer(Weight));
  // List() is asked again because L was taken before the insertion.
  List()[at].FObject = Value;
  List()[at].FTag = Cardinal(Order);
}

void TCSSWeightList::AddRuleValues(Cardinal Weight, Integer Order, TCSSValues& Values) {
  // A rule goes in as at most two blocks, its ordinary values and its important ones, each in the
  // order the rule has them. This gives the same order as adding values one at a time but searches
  // once per block.
  for (const bool important : {false, true}) {
    const auto first =
        std::find_if(Values.begin(), Values.end(), [&](const TCSSValue& v) { return v.Important == important; });
    if (first == Values.end()) continue;
    // The top byte lifts important values above ordinary ones, while the low bits still rank them
    // among themselves: weight 0x100 becomes 0xFF000100.
    const Cardinal w = (important ? 0xFF000000u : 0u) | Weight;
    const TIDItem* L = List();
    const TIDItem* end = L + Count();
    // The items are ascending by weight, then by order.
    const TIDItem* from = std::partition_point(L, end, [&](const TIDItem& i) { return Cardinal(i.FID) < w; });
    const TIDItem* past = std::partition_point(from, end, [&](const TIDItem& i) { return Cardinal(i.FID) == w; });
    // A block is added whole, so its first value stands for all of it. This is what stops a rule
    // from going in twice when two of its selectors match with equal weight, or when an element
    // names a class twice.
    if (std::any_of(from, past, [&](const TIDItem& i) { return i.FObject == &*first; })) continue;
    Integer at = Integer(std::partition_point(from, past, [&](const TIDItem& i) {
                           return Cardinal(i.FTag) <= Cardinal(Order);
                         }) - L);
    const auto n = std::count_if(first, Values.end(), [&](const TCSSValue& v) { return v.Important == important; });
    // One insertion opens the gap for the whole block, and the loop then fills it.
    InsertItems(at, Integer(n), Integer(w));
    for (auto v = first; v != Values.end(); ++v) {
      if (v->Important != important) continue;
      // The items point into the rule's own vector, so the list is good only until that vector
      // changes.
      List()[at].FObject = &*v;
      List()[at].FTag = Cardinal(Order);
      ++at;
    }
  }
}

// The items are copied as they stand, so they must already be ascending by weight and order: the
// searches in the adding methods rely on it. The 0 passed as weight is overwritten by the copy.
void TCSSWeightList::SetItems(const std::vector<TIDItem>& Items) {
  Clear();
  if (Items.empty()) return;
  InsertItems(0, Integer(Items.size()), 0);
  std::copy(Items.begin(), Items.end(), List());
}

// ---- Keyframes -------------------------------------------------------------------------

void TCSSKeyFrameList::AddSteps(TCSSSection* ARule) {
  // A rule with the selector list "0%, 50%" is entered twice, once for each step, with the same
  // rule behind both.
  for (Integer i = 0; i < ARule->Selectors->Count(); ++i) {
    const String s = ARule->Selectors->Selector(i)->AsString();
    double v;
    if (s == u"from") {
      v = 0;
    } else if (s == u"to") {
      v = 100;
    } else {
      Extended e;
      // The last character is cut off as the percent sign, so "50%" gives 50. An empty text, or
      // one that isn't a number, gives -1, which the range test below then drops.
      v = !s.empty() && TryStrToFloat(StringView(s).substr(0, s.size() - 1), e) ? e : -1;
    }
    if (v >= 0 && v <= 100) AddObject(RoundToInt(v), ARule);
  }
}

TCSSKeyFrameMap::TCSSKeyFrameMap() : THtObjectDictionary(16, false, HtKeyField<&TCSSKeyFrameList::Name>) {}

// The rules of one name gather in a single list, whether they come from one @keyframes block or
// from several. Parse gives up its ownership of ARule with this call, so the rule is kept in
// Rules, and only once.
void TCSSKeyFrameMap::AddRule(const String& AName, TCSSSection* ARule) {
  TCSSKeyFrameList* l = Find(AName);
  if (!l) {
    l = new TCSSKeyFrameList;
    l->Name = AName;
    Add(AName, l);
    Rules.Add(l);
  }
  l->AddSteps(ARule);
  if (Rules.IndexOf(ARule) < 0) Rules.Add(ARule);
}

// The list belongs to an assigned sheet. It becomes findable by name here but doesn't go into
// Rules as the lists made by AddRule do.
void TCSSKeyFrameMap::AddShared(TCSSKeyFrameList* AList) { Add(AList->Name, AList); }

TCSSKeyFrameList* TCSSKeyFrameMap::Find(const String& AName) const {
  TObject* o;
  return TryGetValue(AName, o) ? static_cast<TCSSKeyFrameList*>(o) : nullptr;
}

TCSSCustomFont::TCSSCustomFont(const String& AName, const String& ASrc, const String& AThird)
    : Name(LowerCase(AName)), Src(ASrc), Third(AThird) {}

// ---- Indexes ---------------------------------------------------------------------------

TCSSStyleMap::TCSSStyleMap(bool APseudoMode)
    : THtObjectDictionary(255, false, HtKeyField<&TCSSSelectors::Key>, RSHash), PseudoMode(APseudoMode) {}

TCSSStyleMap::~TCSSStyleMap() { Clear(); }

// In pseudo mode AKey is ignored: the lists are told apart by APseudo and kept in a short array
// instead of the hash table.
void TCSSStyleMap::Add(const String& AKey, TCSSSelector* S, bool Merge, TCSSPseudoClass APseudo) {
  if (PseudoMode) {
    // The flags gather the pseudo-classes of every chain filed here, so a lookup can pass over the
    // whole map with one intersection.
    PseudoFlags += S->Pseudo;
    for (TPseudoMapRec& r : PseudoMap)
      if (r.Pseudo == APseudo) {
        r.Selectors->Add(S);
        return;
      }
    PseudoMap.push_back({APseudo, new TCSSSelectors(false)});
    PseudoMap.back().Selectors->Add(S);
    return;
  }
  TCSSSelectors* l = ListOf(AKey);
  if (!l) {
    l = new TCSSSelectors(false);
    l->Key = AKey;
    THtObjectDictionary::Add(AKey, l);
  }
  // Merging moves values from one rule into another. That is right only if the rule has this one
  // selector and the selector is a single compound; otherwise other elements would gain or lose
  // values.
  if (Merge && !S->Left && S->Section && S->Section->Selectors->Count() == 1)
    l->AddMerged(S);
  else
    l->Add(S);
}

// The selector lists are this map's own and are deleted here, while the chains in them belong to
// the rules. The table is cleared last because the loop still walks its slots.
void TCSSStyleMap::Clear() {
  for (TPseudoMapRec& r : PseudoMap) delete r.Selectors;
  PseudoMap.clear();
  PseudoFlags = {};
  for (Integer pos = 0; TObject* o = NextObject(pos);) delete o;
  THtIdObjectDictionary::Clear();
}

Integer TCSSStyleMap::ListCount() const { return PseudoMode ? Integer(PseudoMap.size()) : Count; }

TCSSSelectors* TCSSStyleMap::GetList(Integer Index) const {
  if (PseudoMode) return PseudoMap[size_t(Index)].Selectors;
  // The slots have no index of their own, so the walk starts from the front each time. A number
  // past the end gives null here; in pseudo mode the caller must stay below ListCount.
  Integer pos = 0;
  for (Integer i = 0; TObject* o = NextObject(pos); ++i)
    if (i == Index) return static_cast<TCSSSelectors*>(o);
  return nullptr;
}

TCSSSelectors* TCSSStyleMap::ListOf(const String& AKey) const {
  return ListOf(RSHash(AKey.data(), Integer(AKey.size())), AKey);
}

// AHash must be the RSHash value of AKey, as the table was built with that function. Callers pass
// the hash already stored with a class or tag and so save computing it again.
TCSSSelectors* TCSSStyleMap::ListOf(Integer AHash, const String& AKey) const {
  const Integer i = IndexOfKey(AHash, AKey);
  return i >= 0 ? static_cast<TCSSSelectors*>(Slots[size_t(i)].Value) : nullptr;
}

void TCSSStyleMap::RemoveSection(const TCSSSection* ASection) {
  // Going backwards keeps the remaining indexes right after a deletion. A list that ends up empty
  // stays in the map, so readers have to expect a list with no chains.
  auto strip = [&](TCSSSelectors* l) {
    for (Integer i = l->Count() - 1; i >= 0; --i)
      if (l->Selector(i)->Section == ASection) l->Delete(i);
  };
  for (TPseudoMapRec& r : PseudoMap) strip(r.Selectors);
  for (Integer pos = 0; TObject* o = NextObject(pos);) strip(static_cast<TCSSSelectors*>(o));
}

namespace {

template <class F>
void ForEachCompound(const TCSSStyleMap& M, F f) {
  // The walk follows Left through each chain, so ".a .b" reports both classes and not just the one
  // it is indexed under. Compounds inside a negation aren't visited.
  for (Integer i = 0; i < M.ListCount(); ++i) {
    TCSSSelectors* l = M.GetList(i);
    for (Integer k = 0; k < l->Count(); ++k)
      for (const TCSSSelector* s = l->Selector(k); s; s = s->Left) f(*s);
  }
}

void AddOnce(TStrings& L, const String& S) {
  if (L.IndexOf(S) < 0) L.Add(S);
}

}  // namespace

void TCSSStyleMap::GetAllClasses(TStrings& L) const {
  ForEachCompound(*this, [&](const TCSSSelector& s) {
    for (const TCSSClassRec& c : s.Classes) AddOnce(L, c.s);
  });
}

void TCSSStyleMap::GetAllIds(TStrings& L) const {
  ForEachCompound(*this, [&](const TCSSSelector& s) {
    if (!s.Id.empty()) AddOnce(L, s.Id);
  });
}

TCSSStyleMaps::TCSSStyleMaps() : Tags(std::make_unique<TCSSStyleMap>(false)) {}

void TCSSStyleMaps::Add(TCSSSelector* S, bool Merge) {
  auto make = [](std::unique_ptr<TCSSStyleMap>& m, bool pseudo) -> TCSSStyleMap& {
    if (!m) m = std::make_unique<TCSSStyleMap>(pseudo);
    return *m;
  };
  // Each chain is filed once at most, under the first part its rightmost compound has: "p.note"
  // under the tag p, "#a.b" under the id a, ".x.y" under the class x. An element that matches must
  // have that part, so the lookup can't miss the chain, and the other parts are tested when
  // matching.
  if (!S->Tag.empty())
    Tags->Add(S->Tag, S, Merge && S->Universal && S->AttrText.empty(), pcNone);
  else if (!S->Id.empty())
    make(Ids, false).Add(S->Id, S, false, pcNone);
  else if (!S->Classes.empty())
    make(Classes, false).Add(S->Classes[0].s, S, false, pcNone);
  else if (!S->AttrText.empty())
    make(Attributes, false).Add(LowerCase(S->AttrText), S, false, pcNone);
  else if (!(S->Pseudo - PseudoElements).Empty())
    make(PseudoClasses, true).Add(String(), S, false, S->FirstPseudo);
  // Otherwise (pseudo-elements alone) the chain never applies.
}

void TCSSStyleMaps::Clear() {
  ForEach([](TCSSStyleMap& m) { m.Clear(); });
}

void TCSSStyleMaps::RemoveSection(const TCSSSection* ASection) {
  ForEach([&](TCSSStyleMap& m) { m.RemoveSection(ASection); });
}

void TCSSStyleMaps::GetAllClasses(TStrings& L) const {
  ForEach([&](TCSSStyleMap& m) { m.GetAllClasses(L); });
}

void TCSSStyleMaps::GetAllIds(TStrings& L) const {
  ForEach([&](TCSSStyleMap& m) { m.GetAllIds(L); });
}

// ---- Sheet -----------------------------------------------------------------------------

TCSSStyleSheet::TCSSStyleSheet() : Main(std::make_unique<TCSSStyleMaps>()) {}

TCSSStyleSheet::~TCSSStyleSheet() {
  // The indexes refer to chains of the rules (and of assigned sheets): drop them
  // first, then the rules, then the sources.
  Main.reset();
  Before.reset();
  After.reset();
  Marker.reset();
  KeyFrames.reset();
  fSections.Clear();
}

TStringList* TCSSStyleSheet::Imports() {
  if (!fImports) fImports = std::make_unique<TStringList>();
  return fImports.get();
}

namespace {

// The pseudo-classes a compound tests, its negations included.
TCSSPseudo TestedPseudo(const TCSSSelector& C) {
  // A negation depends on the state it denies: "a:not(:hover)" has to be looked at again when
  // hover changes, just like "a:hover".
  TCSSPseudo r = C.Pseudo;
  for (const auto& n : C.NotList)
    for (const TCSSSelector* x = n.get(); x; x = x->Left) r += TestedPseudo(*x);
  return r;
}

// A compound left of the rightmost one ties the chain to the element it matches;
// the elements the chain styles are that element's descendants unless sibling
// combinators come first on the way right: then its following siblings too (and
// their descendants), as far as those combinators step. Reach is kept per
// pseudo-class the compound tests, AnyReach over every compound.
void AddSiblingReach(const TCSSSelector* S, uint8_t (&Reach)[32], uint8_t& AnyReach) {
  // The rightmost compound comes first in c, and c[j]->Combinator joins c[j] to c[j + 1] on its
  // left. For "li:hover + li + li" the hover compound is c[2]; two adjacent steps lead to the
  // right end, so its reach is 2. For "a:hover + b c" the count stops at the descendant step with
  // 1.
  std::vector<const TCSSSelector*> c;
  for (const TCSSSelector* x = S; x; x = x->Left) c.push_back(x);
  for (size_t k = 1; k < c.size(); ++k) {
    const TCSSPseudo tested = TestedPseudo(*c[k]);
    unsigned steps = 0;
    for (size_t j = k; j-- > 0;) {
      const uint8_t comb = c[j]->Combinator;
      // 255 means any number of following siblings. Counted steps stop at 254, so that a long run
      // of adjacent combinators can't be taken for it.
      if (comb == ccGeneral) steps = 255;
      else if (comb == ccAdjacent) steps = std::min(steps + 1, 254u);
      else break;
      if (steps == 255) break;
    }
    if (steps == 0) continue;
    // This reach also counts compounds that test no pseudo-class, since a change of class or
    // attribute can reach siblings in the same way.
    AnyReach = uint8_t(std::max<unsigned>(AnyReach, steps));
    for (unsigned pc = 0; pc < 32; ++pc)
      if (tested.Contains(TCSSPseudoClass(pc))) Reach[pc] = uint8_t(std::max<unsigned>(Reach[pc], steps));
  }
}

// The tag, id and classes of every compound of S that tests a pseudo-class.
void AddPseudoKeys(const TCSSSelector* S, std::vector<TCSSStyleSheet::TPseudoKey>& Keys) {
  for (const TCSSSelector* c = S; c; c = c->Left) {
    const TCSSPseudo tested = TestedPseudo(*c) - PseudoElements;
    if (tested.Empty()) continue;
    // An empty tag, id or class list asks nothing. Attribute conditions aren't in the key, so
    // PseudoClassMayMatch can answer yes for an element that won't match, which costs time but
    // loses no style.
    Keys.push_back({tested, c->Universal || c->Tag == u"*" ? String() : c->Tag, c->Id, c->Classes});
  }
}

// The compounds of S left of its rightmost one that test pseudo-classes (a
// negation holds one compound, which tests the element of the one it is in).
void AddAncestorPseudoKeys(const TCSSSelector* S, TCSSStyleSheet& Sheet) {
  // Starting at S->Left leaves out the rightmost compound, whose state concerns the styled element
  // itself and not its descendants or siblings.
  for (const TCSSSelector* c = S->Left; c; c = c->Left) {
    const TCSSPseudo tested = TestedPseudo(*c) - PseudoElements;
    if (tested.Empty()) continue;
    const String tag = c->Universal || c->Tag == u"*" ? String() : c->Tag;
    TCSSStyleSheet::TAncestorPseudoKey k{tested, tag, tag.empty() ? 0 : RSHash(tag.data(), Integer(tag.size())),
                                         c->Id, c->Classes};
    static_assert(std::size(decltype(k.AncestorKeys){}) == TCSSSelector::kAncestorKeys);
    // These keys describe what must stand above the compound, so that AncestorPseudoRead can rule
    // a record out with the ancestor filter.
    k.AncestorKeyCount = TCSSSelector::AncestorKeysOf(*c, k.AncestorKeys);
    Sheet.AncestorPseudoTested += tested;
    // Chains often share such a compound: one record asks it once.
    std::vector<TCSSStyleSheet::TAncestorPseudoKey>& keys = Sheet.AncestorPseudoKeys;
    const auto same = [&k](const TCSSStyleSheet::TAncestorPseudoKey& o) {
      return o.Tag == k.Tag && o.Id == k.Id && o.Classes == k.Classes && o.AncestorKeyCount == k.AncestorKeyCount &&
             std::equal(k.AncestorKeys, k.AncestorKeys + k.AncestorKeyCount, o.AncestorKeys);
    };
    // Past 64 records AncestorPseudoRead no longer looks at them one by one, so searching for an
    // equal one would be wasted work. Up to there, "a:hover b" and "a:focus c" share one record
    // that tests both states.
    const auto it = keys.size() <= 64 ? std::find_if(keys.begin(), keys.end(), same) : keys.end();
    if (it != keys.end())
      it->Tested += tested;
    else
      keys.push_back(std::move(k));
  }
}

void NoteTested(const TCSSSelector& C, TCSSStyleSheet& Sheet) {
  if (!C.Id.empty()) {
    // The ids are kept sorted and without duplicates; lower_bound gives both the check and the
    // place.
    auto at = std::lower_bound(Sheet.TestedIds.begin(), Sheet.TestedIds.end(), C.Id);
    if (at == Sheet.TestedIds.end() || *at != C.Id) Sheet.TestedIds.insert(at, C.Id);
  }
  for (const TCSSCondition& c : C.Conditions) {
    // "[disabled]" asks only whether the attribute is there, while "[type=text]" reads its value.
    // Once one condition reads the value, ValueRead stays set for that name.
    const bool value = c.Operator != 0 || !c.Value.empty();
    auto& list = Sheet.TestedAttributes;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& t) { return t.Name == c.Name; });
    if (it == list.end())
      list.push_back({c.Name, value});
    else
      it->ValueRead = it->ValueRead || value;
  }
  // Ids and attributes inside a negation decide the match as well, so they are noted too.
  for (const auto& n : C.NotList)
    for (const TCSSSelector* x = n.get(); x; x = x->Left) NoteTested(*x, Sheet);
}

bool HasClasses(const TStyledHTMLNode* N, const TClassesArray& Classes) {
  const TClassesArray& have = N->ClassHashes();
  // Each wanted class must be among the element's. The hash rejects most pairs quickly, and the
  // text settles equal hashes; an empty list of wanted classes is met by any element.
  for (const TCSSClassRec& c : Classes)
    if (std::none_of(have.begin(), have.end(), [&](const TCSSClassRec& h) { return h.hash == c.hash && h.s == c.s; }))
      return false;
  return true;
}

}  // namespace

TCSSPseudo TCSSStyleSheet::AncestorPseudoRead(const TStyledHTMLNode* N, TCSSPseudo State) const {
  TCSSPseudo r;
  // Only a state that some compound left of the rightmost one tests can matter to other elements.
  // The result is a subset of this set: the states in which N could serve as such a compound.
  const TCSSPseudo open = State * AncestorPseudoTested;
  if (open.Empty()) return r;
  // Many such compounds: each element would test them all.
  if (AncestorPseudoKeys.size() > 64) return open;
  const TAncestorFilter* ancestors = nullptr;
  bool ancestorsAsked = false;
  for (const TAncestorPseudoKey& k : AncestorPseudoKeys) {
    // States already in r need no second proof. With hover and focus open and hover found, a
    // record that tests only hover is passed over.
    const TCSSPseudo t = open * k.Tested - r;
    if (t.Empty()) continue;
    if (!k.Tag.empty() && (N->TagHash() != k.TagHash || N->Tag() != k.Tag)) continue;
    if (!k.Id.empty() && !(N->Attributes() && N->HasAttributeValue(u"id", k.Id))) continue;
    if (!k.Classes.empty() && !HasClasses(N, k.Classes)) continue;
    if (k.AncestorKeyCount) {
      // The filter is fetched once at most, and only when a record with ancestor keys has passed
      // the cheaper tests. Without a filter nothing can be ruled out, so the record counts.
      if (!ancestorsAsked) ancestors = TSiblingMatchScope::AncestorsOf(N);
      ancestorsAsked = true;
      if (ancestors && !ancestors->MayContainAll(k.AncestorKeys, k.AncestorKeyCount)) continue;
    }
    r += t;
  }
  return r;
}

bool TCSSStyleSheet::PseudoClassMayMatch(TCSSPseudoClass PClass, const TStyledHTMLNode* N) const {
  for (const TPseudoKey& k : PseudoKeys)
    if (k.Tested.Contains(PClass) && (k.Tag.empty() || N->Tag() == k.Tag) &&
        (k.Id.empty() || (N->Attributes() && N->HasAttributeValue(u"id", k.Id))) && HasClasses(N, k.Classes))
      return true;
  return false;
}

void TCSSStyleSheet::AddToMaps(TCSSSelector* S, bool Merge) {
  // What these calls and the loop below gather only grows until Clear. After ClearSection the
  // records may still name tests that no remaining rule makes, so they are an upper bound.
  AddSiblingReach(S, PseudoSiblingReach, SiblingReach);
  AddPseudoKeys(S, PseudoKeys);
  AddAncestorPseudoKeys(S, *this);
  for (const TCSSSelector* c = S; c; c = c->Left) {
    PseudoTested += TestedPseudo(*c);
    StructuralTested += TestedPseudo(*c) * StructuralPseudoClasses;
    NoteTested(*c, *this);
  }
  ++SelectorCounter;
  // An Order of 0 or from 10000 up is replaced by the running number; any other stays, so a chain
  // that was numbered before keeps its place when its sheet is assigned. The counter advances for
  // each chain either way.
  if (S->Order == 0 || S->Order >= 10000) S->Order = SelectorCounter;
  std::unique_ptr<TCSSStyleMaps>* group = &Main;
  // The pseudo-element of the rightmost compound picks the group, so the rules for an element
  // itself never have to be sifted from those for its generated parts.
  if (S->Pseudo.Contains(pcBefore))
    group = &Before;
  else if (S->Pseudo.Contains(pcAfter))
    group = &After;
  else if (S->Pseudo.Contains(pcMarker))
    group = &Marker;
  if (!*group) *group = std::make_unique<TCSSStyleMaps>();
  if (group != &Main && (S->Pseudo.Contains(pcNthChild) || S->Pseudo.Contains(pcNthOfType)))
    PseudoElementsReadPlace = true;
  (*group)->Add(S, Merge);
}

void TCSSSelectors::AddMerged(TCSSSelector* S) {
  // Rules are merged only into the first chain's rule, and only if that is a different rule of
  // equal weight. In other cases the chain is just added to the list.
  if (Count() == 0 || Selector(0)->Weight != S->Weight || !Selector(0)->Section || !S->Section ||
      Selector(0)->Section == S->Section) {
    Add(S);
    return;
  }
  TCSSSection* R = Selector(0)->Section;
  TCSSSection* from = S->Section;
  // "*{color:red;margin:0}" followed by "*{color:blue;padding:0}" leaves color:blue, margin:0 and
  // padding:0 in the first rule and nothing in the second. Where R holds a name twice, going from
  // the end gives the new value to the last one.
  for (Integer i = Integer(R->Values.size()) - 1; i >= 0; --i) {
    TCSSValue& rv = R->Values[size_t(i)];
    // k doesn't advance after an erase, as the next value has moved into its place. If the newer
    // rule repeats a name, its last value is the one that stays.
    for (size_t k = 0; k < from->Values.size();) {
      if (SameText(from->Values[k].NameToken.Name, rv.NameToken.Name)) {
        rv.Tokens = from->Values[k].Tokens;
        rv.Measure = from->Values[k].Measure;
        rv.Important = from->Values[k].Important;
        CompileValue(rv, R);
        from->Values.erase(from->Values.begin() + Integer(k));
      } else {
        ++k;
      }
    }
  }
  for (const TCSSValue& v : from->Values) {
    R->AddValue(v);
    CompileValue(R->Values.back(), R);
  }
  // A rule left without values tells Parse that it was merged away and can be dropped.
  from->Values.clear();
  from->CompiledValues.clear();
  R->Compile();
}

void TCSSStyleSheet::Parse(const String& s, Integer SetWeight, bool Custom) {
  if (IsBlank(s)) return;
  ++Version;
  TCSSParser p(s, true);
  // @import rules stand before every other rule: those read before the first
  // rule are taken in at their place; a later one is no rule (as browsers do).
  size_t imported = 0;
  bool rules = false;
  const auto importsSoFar = [&] {
    if (!OnLoadImport) return;
    // The index also moves past imports that came after a rule, so they are given up for good and
    // a later call doesn't load them.
    for (; imported < p.Imports.size(); ++imported)
      if (!rules) LoadImport(CombineURL(URL, p.Imports[imported].Token.Name), SetWeight, Custom);
  };
  while (p.ReadSection()) {
    // This must run before the flag is set: the imports read on the way to the first rule are
    // still valid. An empty rule sets the flag too, as the check for values comes afterwards.
    importsSoFar();
    rules = true;
    std::unique_ptr<TCSSSection> sec = std::move(p.Section);
    sec->URL = URL;
    if (sec->Values.empty()) continue;
    if (sec->FontFace) {
      // If a descriptor is repeated, the last one counts. The font is registered only with both a
      // family and a source, while the rule itself is kept in either case so that it is written
      // out again.
      String family, src;
      for (const TCSSValue& v : sec->Values) {
        if (SameText(v.Name, u"font-family") && !v.Tokens.empty() && v.Tokens[0].Name != u"inherit")
          family = v.Tokens[0].Name;
        if (SameText(v.Name, u"src") && !v.Tokens.empty()) src = v.Tokens[0].Name;
      }
      if (!family.empty() && !src.empty()) {
        if (!CustomFonts) CustomFonts = std::make_unique<THtObjectDictionary>(53, true, HtKeyField<&TCSSCustomFont::Name>);
        CustomFonts->AddObject(new TCSSCustomFont(family, src));
      }
      fSections.Add(sec.release());
      continue;
    }
    if (!p.KeyFramesName.empty()) {
      if (!KeyFrames) KeyFrames = std::make_unique<TCSSKeyFrameMap>();
      // Ownership goes to the keyframe map and not to fSections, so these rules have no section
      // index and don't show up in AsString.
      KeyFrames->AddRule(p.KeyFramesName, sec.release());
      continue;
    }
    sec->Custom = Custom;
    TCSSSection* raw = sec.get();
    fSections.Add(sec.release());  // owned before indexing: a merge may empty it
    for (Integer i = 0; i < raw->Selectors->Count(); ++i) {
      TCSSSelector* c = raw->Selectors->Selector(i);
      // With -1 each chain is weighted by its own specificity. Any other number becomes the weight
      // of every chain, and then only their order decides between them.
      c->Weight = SetWeight == -1 ? c->Specificity() : Cardinal(SetWeight);
      AddToMaps(c, true);
    }
    if (raw->Values.empty() && !raw->FCalcValues) {
      // Merged into an earlier universal rule: nothing indexes it any more.
      Main->RemoveSection(raw);
      fSections.Remove(raw);
    }
  }
  // A sheet made of imports alone never enters the loop, so its imports are loaded here.
  importsSoFar();
  // With no loader set, the addresses are listed for the caller, resolved against this sheet's URL
  // if it has one.
  if (!OnLoadImport)
    for (const TCSSImport& imp : p.Imports)
      Imports()->Add(URL.empty() ? imp.Token.Name : CombineURL(URL, imp.Token.Name));
  if (p.MediaSets) {
    // Extract takes each set out of the parser's list, so that it outlives the parser; going
    // backwards leaves the indexes still to come unchanged. MediaSets is the list that gets tested
    // and may also hold sets of assigned sheets, while FOwnMediaSets holds just those read here.
    for (Integer i = p.MediaSets->Count() - 1; i >= 0; --i) {
      auto* set = static_cast<TCSSMediaSet*>(static_cast<TObject*>(p.MediaSets->Extract(p.MediaSets->Items(i))));
      if (!MediaSets) MediaSets = std::make_unique<THtObjectList>(false);
      if (!FOwnMediaSets) FOwnMediaSets = std::make_unique<THtObjectList>(true);
      MediaSets->Add(set);
      FOwnMediaSets->Add(set);
      const bool limits = set->MinWidth || set->MaxWidth || set->MinDeviceWidth || set->MaxDeviceWidth;
      // A set for all media without size limits always applies and isn't counted as a query. One
      // for print alone sets HasMediaQueries but not the size flag.
      if (limits || !(set->Media == TCSSMediaTypes{cmAll})) HasMediaQueries = true;
      if (limits) {
        HasMediaSizeQueries = true;
        set->HasSizeQuery = true;
      }
    }
  }
}

void TCSSStyleSheet::LoadImport(const String& AURL, Integer SetWeight, bool Custom) {
  // The chain of sheets being read starts with the one that imports first (a
  // linked sheet, or a style element's text with no URL): an import of any of
  // them closes a cycle and is cut there. The total is bounded too, so that
  // sheets importing each other many times over cannot multiply without end.
  constexpr size_t kMaxDepth = 16;
  constexpr Integer kMaxImports = 256;
  const bool outermost = FImportChain.empty();
  // The sheet that starts the chain is entered first, so an import leading back to it is
  // recognised. The load counter starts again here.
  if (outermost) {
    FImportsLoaded = 0;
    FImportChain.push_back(URLWithoutQuery(URL));
  }
  const String outer = URL;
  // The destructor runs on each way out, including an exception from the loader or parser. The
  // outermost call then clears the whole chain, whatever nested calls had left in it.
  struct TRestore {
    TCSSStyleSheet* S;
    String URL;
    bool Outermost;
    ~TRestore() {
      S->URL = URL;
      if (Outermost) S->FImportChain.clear();
    }
  } restore{this, outer, outermost};
  const String key = URLWithoutQuery(AURL);
  // The chain counts the starting sheet, so sizes 1 to 16 may still load: at most 16 imports
  // nested in each other. Addresses are compared without their query, so "a.css?1" importing
  // "a.css?2" counts as a cycle.
  if (FImportChain.size() > kMaxDepth || FImportsLoaded >= kMaxImports ||
      std::find(FImportChain.begin(), FImportChain.end(), key) != FImportChain.end())
    return;
  // The count goes up before loading, so imports that bring no text use up the limit as well.
  ++FImportsLoaded;
  const String text = OnLoadImport(AURL);
  if (text.empty()) return;
  FImportChain.push_back(key);
  // The nested Parse resolves its own imports against this URL and stores it in the rules it
  // reads. The import's rules are indexed before the importing sheet's, which gives them lower
  // order numbers.
  URL = AURL;
  Parse(text, SetWeight, Custom);
  FImportChain.pop_back();
}

void TCSSStyleSheet::Clear() {
  ++Version;
  std::fill(std::begin(PseudoSiblingReach), std::end(PseudoSiblingReach), uint8_t(0));
  PseudoKeys.clear();
  AncestorPseudoKeys.clear();
  AncestorPseudoTested = {};
  StructuralTested = {};
  TestedAttributes.clear();
  TestedIds.clear();
  PseudoTested = {};
  PseudoElementsReadPlace = false;
  SiblingReach = 0;
  // The maps point to chains inside the rules, so they are emptied before fSections.
  for (auto* g : {&Main, &Before, &After, &Marker})
    if (*g) (*g)->Clear();
  fSections.Clear();
  KeyFrames.reset();
}

void TCSSStyleSheet::ClearSection(const String& Selector) {
  ++Version;
  for (Integer i = 0; i < fSections.Count();) {
    TCSSSection* s = Section(i);
    // Only the first selector is compared, and the whole rule goes: "h1" also removes "h1, h2",
    // but "h2" doesn't.
    if (s->Selectors->Count() > 0 && s->Selectors->Selector(0)->AsString() == Selector) {
      s->Values.clear();
      s->CompiledValues.clear();
      // Each group has to forget the rule before Delete, or its lists would keep pointers to
      // deleted chains. After the deletion i stays, as the next rule has moved to that index.
      for (auto* g : {&Main, &Before, &After, &Marker})
        if (*g) (*g)->RemoveSection(s);
      fSections.Delete(i);
    } else {
      ++i;
    }
  }
}

void TCSSStyleSheet::Assign(const std::shared_ptr<TCSSStyleSheet>& Source) {
  if (!Source || Source.get() == this) return;
  ++Version;
  // The maps, media sets and keyframe lists taken over below still belong to Source, so this
  // reference must last as long as they are in use here.
  FAssigned.push_back(Source);
  for (Integer i = 0; i < Source->SectionCount(); ++i) {
    TCSSSection* s = Source->Section(i);
    if (s->FontFace) continue;
    // Merge is false because merging would rewrite the rules of Source, which other sheets may
    // share. Font rules have no chains to index; their fonts are copied further down.
    for (Integer k = 0; k < s->Selectors->Count(); ++k) AddToMaps(s->Selectors->Selector(k), false);
  }
  if (Source->HasMediaQueries) {
    HasMediaQueries = true;
    if (Source->MediaSets) {
      if (!MediaSets) MediaSets = std::make_unique<THtObjectList>(false);
      for (Integer i = Source->MediaSets->Count() - 1; i >= 0; --i) MediaSets->Add(Source->MediaSets->Items(i));
    }
  }
  if (Source->HasMediaSizeQueries) HasMediaSizeQueries = true;
  if (Source->CustomFonts) {
    if (!CustomFonts) CustomFonts = std::make_unique<THtObjectDictionary>(63, true, HtKeyField<&TCSSCustomFont::Name>);
    for (Integer pos = 0; TObject* o = Source->CustomFonts->NextObject(pos);) {
      auto* f = static_cast<TCSSCustomFont*>(o);
      CustomFonts->AddObject(new TCSSCustomFont(f->Name, f->Src));
    }
  }
  if (Source->KeyFrames) {
    if (!KeyFrames) KeyFrames = std::make_unique<TCSSKeyFrameMap>();
    for (Integer pos = 0; TObject* o = Source->KeyFrames->NextObject(pos);)
      KeyFrames->AddShared(static_cast<TCSSKeyFrameList*>(o));
  }
}

// Sets each media set's Excluded flag, which AddList reads through the rules, and returns true if
// at least one flag flipped. The caller can then tell that styles collected earlier may no longer
// hold. All sets are tested, without stopping at the first change.
bool TCSSStyleSheet::TestMediaSets(TCSSMedia M, Integer AMediaWidth, Integer AMediaDeviceWidth) {
  bool changed = false;
  if (!MediaSets) return false;
  for (Integer i = 0; i < MediaSets->Count(); ++i) {
    auto* set = static_cast<TCSSMediaSet*>(static_cast<TObject*>(MediaSets->Items(i)));
    const bool excluded = !set->Test(M, AMediaWidth, AMediaDeviceWidth);
    if (excluded != set->Excluded) {
      set->Excluded = excluded;
      changed = true;
    }
  }
  return changed;
}

namespace {

void AddList(const TCSSSelectors* L, TStyledHTMLNode* E, TCSSWeightList& WL, TCSSPseudo APseudo,
             TCSSPseudo State) {
  if (!L) return;
  const size_t classes = E->ClassHashes().size();
  const TAncestorFilter* ancestors = TSiblingMatchScope::AncestorsOf(E);
  // Matching leaves the list as it is: its items are read directly.
  Pointer* const items = L->List();
  for (Integer i = 0, n = L->Count(); i < n; ++i) {
    // The checks run from cheap to dear. An element with one class can't match a compound that
    // asks for two, and the ancestor filter can only rule a chain out, never confirm it.
    const TCSSSelector* s = static_cast<const TCSSSelector*>(static_cast<TObject*>(items[i]));
    // The tests that read only the chain come first.
    if (classes < s->Classes.size()) continue;
    if (ancestors && !ancestors->MayMatch(*s)) continue;
    const TCSSSection* r = s->Section;
    if (!r || (r->MediaSet && r->MediaSet->Excluded)) continue;
    // This is set before matching, because a chain that fails now could match after a change among
    // the siblings.
    WL.SiblingDependent = WL.SiblingDependent || s->SiblingDependent;
    if (!s->Match(*s, E, State) || !TestElement(E, s, APseudo)) continue;
    // The list hands out mutable pointers to values, hence the cast; collecting doesn't change the
    // rule.
    WL.AddRuleValues(s->Weight, s->Order, const_cast<TCSSSection*>(r)->CompiledValues);
  }
}

}  // namespace

void TCSSStyleSheet::GetElementSelectors(TStyledHTMLNode* E, TCSSWeightList& WL, const TCSSStyleMaps& Map,
                                         TCSSPseudo APseudo) const {
  // The requested pseudo-element joins the element's own states, so that a chain naming it can
  // match.
  const TCSSPseudo state = NodePseudoState(E) + APseudo;
  if (E->Attributes()) {
    if (Map.Ids) {
      const String& id = E->GetAttribute(u"id");
      if (!id.empty()) AddList(Map.Ids->ListOf(id), E, WL, APseudo, state);
    }
    // The order in which the maps are asked doesn't affect the result, since WL sorts by weight
    // and order as values arrive.
    if (Map.Classes)
      for (const TCSSClassRec& c : E->ClassHashes()) AddList(Map.Classes->ListOf(c.hash, c.s), E, WL, APseudo, state);
    if (Map.Attributes)
      for (Integer i = 0; i < Map.Attributes->ListCount(); ++i) AddList(Map.Attributes->GetList(i), E, WL, APseudo, state);
  }
  if (!E->Tag().empty()) AddList(Map.Tags->ListOf(E->TagHash(), E->Tag()), E, WL, APseudo, state);
  AddList(Map.Tags->ListOf(u"*"), E, WL, APseudo, state);
  if (Map.PseudoClasses) {
    // The nth pseudo-classes depend on the element's place and aren't part of its state. They are
    // added here so that their lists are looked at, and matching decides.
    const TCSSPseudo s = state + TCSSPseudo{pcNthChild, pcNthOfType};
    if (!(s * Map.PseudoClasses->PseudoFlags).Empty())
      for (const TPseudoMapRec& r : Map.PseudoClasses->PseudoMap)
        if (s.Contains(r.Pseudo)) AddList(r.Selectors, E, WL, APseudo, state);
  }
}

void TCSSStyleSheet::GetAllSelectors(TCSSWeightList& WL) const {
  const TCSSSelectors* l = Main->Tags->ListOf(u"*");
  if (!l || l->Count() == 0) return;
  // Only the first chain is read: at parsing, plain universal rules of equal weight were merged
  // into the first one's rule.
  const TCSSSelector* s0 = l->Selector(0);
  for (const TCSSValue& v : s0->Section->CompiledValues)
    if (!v.Prefixed && v.PropRec && v.PropRec->Prop != cspUnknown)
      WL.AddWeighted(s0->Weight, s0->Order, const_cast<TCSSValue*>(&v));
}

void TCSSStyleSheet::GetElementPseudoClasses(TStyledHTMLNode* E, TCSSPseudo& APseudo) const {
  const struct {
    const TCSSStyleMaps* Maps;
    TCSSPseudoClass Bit;
  } groups[] = {{Before.get(), pcBefore}, {After.get(), pcAfter}, {Marker.get(), pcMarker}};
  for (const auto& g : groups) {
    if (!g.Maps) continue;
    auto possible = [&](const TCSSSelectors* l) {
      if (!l) return false;
      for (Integer i = 0; i < l->Count(); ++i) {
        const TCSSSelector* s = l->Selector(i);
        // The chain's own pseudo-classes are passed as the state, so "a:hover::before" reports a
        // possible ::before even while the element isn't hovered. The answer says what may appear,
        // not what shows now.
        if (s->Match(*s, E, s->Pseudo)) return true;
      }
      return false;
    };
    bool hit = false;
    const TCSSStyleMaps& m = *g.Maps;
    if (E->Attributes()) {
      if (m.Ids && !E->GetAttribute(u"id").empty()) hit = possible(m.Ids->ListOf(E->GetAttribute(u"id")));
      if (!hit && m.Classes)
        for (const TCSSClassRec& c : E->ClassHashes())
          if ((hit = possible(m.Classes->ListOf(c.hash, c.s)))) break;
      if (!hit && m.Attributes)
        for (Integer i = 0; i < m.Attributes->ListCount() && !hit; ++i) hit = possible(m.Attributes->GetList(i));
    }
    if (!hit) {
      // The dearer lookups run only while nothing was found, as a single matching chain settles
      // the group.
      const bool tagHit = !E->Tag().empty() && possible(m.Tags->ListOf(E->TagHash(), E->Tag()));
      hit = tagHit || possible(m.Tags->ListOf(u"*"));
    }
    if (!hit && m.PseudoClasses)
      for (Integer i = 0; i < m.PseudoClasses->ListCount() && !hit; ++i) hit = possible(m.PseudoClasses->GetList(i));
    if (hit) APseudo.Include(g.Bit);
  }
}

namespace {

// A @keyframes rule without a 0 % (100 %) keyframe starts (ends) with the
// element's own style: the steps have one there that gives no rule.
bool ImplicitFrom(const TCSSKeyFrameList& L) { return L.Count() > 0 && L.Ids(0) > 0; }
bool ImplicitTo(const TCSSKeyFrameList& L) { return L.Count() > 0 && L.Ids(L.Count() - 1) < 100; }

}  // namespace

void TCSSStyleSheet::GetAnimationSelectors(const String& KeyFramesName, Integer FrameIndex, TCSSWeightList& WL) const {
  if (!KeyFrames) return;
  const TCSSKeyFrameList* l = KeyFrames->Find(KeyFramesName);
  // GetAnimationSteps puts a step 0 in front when the rule has none, so the indexes are shifted by
  // one. With a 50% keyframe alone the steps are 0, 50 and 100: index 1 reaches the rule, while 0
  // and 2 fall outside the list and add nothing.
  if (l && ImplicitFrom(*l)) --FrameIndex;
  if (!l || FrameIndex < 0 || FrameIndex >= l->Count()) return;
  TCSSSection* r = l->Rule(FrameIndex);
  if (!r) return;
  // Keyframe values rank above ordinary ones, but below important ones of any weight other than
  // zero, whose low bits make them larger.
  for (TCSSValue& v : r->Values) WL.AddWeighted(0xFF000000u, 0, &v);
}

void TCSSStyleSheet::GetAnimationSteps(const String& KeyFramesName, std::vector<Integer>& Steps) const {
  const TCSSKeyFrameList* l = KeyFrames ? KeyFrames->Find(KeyFramesName) : nullptr;
  // For an unknown name Steps is left as it was and not emptied.
  if (!l) return;
  Steps.clear();
  if (ImplicitFrom(*l)) Steps.push_back(0);
  for (Integer i = 0; i < l->Count(); ++i) Steps.push_back(l->Ids(i));
  if (ImplicitTo(*l)) Steps.push_back(100);
}

const TCSSTokens& TCSSStyleSheet::ValuebyName(StringView PropName) const {
  // The result is a reference, so the case without rules needs an empty object that outlives the
  // call.
  static const TCSSTokens none;
  return SectionCount() ? Section(0)->ValuebyName(PropName) : none;
}

String TCSSStyleSheet::AsString() const {
  TFastString fs(65535);
  const TCSSMediaSet* open = nullptr;
  for (Integer i = 0; i < SectionCount(); ++i) {
    const TCSSSection* s = Section(i);
    const TCSSMediaSet* m = s->MediaSet && !s->MediaSet->Tokens.empty() ? s->MediaSet : nullptr;
    // Neighbouring rules with the same media set share one block, which closes when the set
    // changes or the rules end. If a rule outside any set stands between them, the block is
    // written twice, which keeps the order of the rules.
    if (m != open) {
      if (open) fs.Add(u"}\r\n");
      if (m) fs.Add(m->AsString() + u"{\r\n");
      open = m;
    }
    fs.Add(s->AsString());
    fs.Add(u"\r\n");
  }
  if (open) fs.Add(u"}\r\n");
  return fs.AsString();
}

String TCSSStyleSheet::AsInlineString() const {
  String r;
  std::vector<const TCSSSection*> seen;
  auto take = [&](const TCSSStyleMap* m) {
    if (!m) return;
    for (Integer i = 0; i < m->ListCount(); ++i) {
      const TCSSSelectors* l = m->GetList(i);
      for (Integer k = 0; k < l->Count(); ++k) {
        const TCSSSection* s = l->Selector(k)->Section;
        // A rule is listed once for each of its selectors but written only where it is first met.
        // The output follows the order of the maps, tags first, and not that of the source.
        if (!s || std::find(seen.begin(), seen.end(), s) != seen.end()) continue;
        seen.push_back(s);
        r += s->AsInlineString();
      }
    }
  };
  take(Main->Tags.get());
  take(Main->Ids.get());
  take(Main->PseudoClasses.get());
  take(Main->Classes.get());
  take(Main->Attributes.get());
  return Trim(r);
}

void TCSSStyleSheet::Minify() {
  for (Integer i = 0; i < SectionCount(); ++i) Section(i)->Minify();
}

void TCSSStyleSheet::GetAllClasses(TStrings& L) const {
  for (auto* g : {&Main, &Before, &After})
    if (*g) (*g)->GetAllClasses(L);
}

void TCSSStyleSheet::GetAllIds(TStrings& L) const {
  for (auto* g : {&Main, &Before, &After})
    if (*g) (*g)->GetAllIds(L);
}

void TCSSStyleSheet::AddInlineValue(const String& PropName, const String& PropValue) {
  // The value is put into the first rule, so one must exist. A property the lookup doesn't know is
  // ignored.
  if (!SectionCount() || !LookupPropRec(PropName)) return;
  TCSSTokenizer t(PropValue, true);
  TCSSValue v;
  v.NameToken.CType = ctIdent;
  v.NameToken.Name = PropName;
  if (t.Next() || !t.Eof) v.Tokens.push_back(t.Token);
  TCSSSection* s = Section(0);
  s->AddValue(v);
  // The stored entry is compiled and not the local v, which is gone when the call returns.
  CompileValue(s->Values.back(), s);
}

void TCSSStyleSheet::DeleteProperty(StringView Name) {
  for (Integer i = 0; i < SectionCount(); ++i) {
    TCSSSection* s = Section(i);
    // Going from the end keeps the indexes valid after a deletion, so a name that occurs twice in
    // a rule is removed both times. Names are compared without regard to case.
    for (Integer k = Integer(s->Values.size()) - 1; k >= 0; --k)
      if (SameText(s->Values[size_t(k)].NameToken.Name, Name)) s->DeleteValue(k);
  }
}
