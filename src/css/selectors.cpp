/*
 * Turns selector tokens into linked chains of compounds and tests elements against them.
 * ReadSelectorChain returns the rightmost compound; Left leads from each compound to the one
 * before it, and the combinator joining the two is kept on the right-hand one. Prepare fills in
 * the hashes, conditions, match functions and ancestor keys, so it has to run before a chain is
 * matched. TestElement tries the rightmost compound on the element itself, then MatchRest works
 * leftwards through siblings and ancestors. TSiblingMatchScope objects, stacked per thread, lend
 * this work an ancestor filter for quick refusals and memos that shorten sibling walks.
 */
#include "css/selectors.h"

#include "core/attributes.h"
#include "core/childnumbers.h"
#include "core/dictionaries.h"
#include "core/textutils.h"
#include "css/elementstyle.h"
#include "css/numconv.h"
#include "rtl/sysutils.h"

#include <algorithm>
#include <unordered_map>

VM_IMPLEMENT_CLASS(TCSSSelector)

namespace {

// Stands between the bracket groups collected in AttrText: [a][b=c] is kept as a, this character,
// b=c. ParseConditions splits on it and CompoundText writes it back as "][".
constexpr Char kGroupSep = 0x0001;

String LowerAsciiLetters(StringView s) {
  String r(s);
  for (Char& c : r)
    if (c >= 'A' && c <= 'Z') c = Char(c + 32);
  return r;
}

}  // namespace

// A null node or one without a base style has the empty state, so callers need no check of their
// own.
TCSSPseudo NodePseudoState(const TStyledHTMLNode* N) {
  const TBaseElementStyle* s = N ? N->BaseStyle() : nullptr;
  return s ? s->CurrentPC : TCSSPseudo{};
}

TCSSSelector::TCSSSelector(TCSSSelector* ALeft) : Left(ALeft) {}

TCSSSelector::~TCSSSelector() {
  // Long chains free iteratively rather than by deep recursion.
  TCSSSelector* l = Left;
  Left = nullptr;
  while (l) {
    TCSSSelector* next = l->Left;
    l->Left = nullptr;
    delete l;
    l = next;
  }
}

// Names are stored trimmed and in lower case, and TestClasses compares exactly, so a node's class
// matches only if its stored form is lower case too.
void TCSSSelector::AddClass(const String& Name) {
  const String s = LowerCase(Trim(Name));
  Classes.push_back({s, s.empty() ? 0 : RSHash(s.data(), Integer(s.size()))});
}

// A repeated pseudo-class is counted once, which keeps PseudoCount, and with it Specificity, at
// the number of distinct ones. An unknown name is recorded as pcUnknown rather than dropped, so it
// still takes part in the subset test of TestPseudo.
void TCSSSelector::AddPseudo(const String& Name, const TCSSToken* Arg) {
  Integer v = -1;
  const TCSSPseudoClass m = KeywordToEnum<TCSSPseudoClass>(u"pc", Name, v) ? TCSSPseudoClass(v) : pcUnknown;
  if (!Pseudo.Contains(m)) {
    Pseudo.Include(m);
    ++PseudoCount;
    if (FirstPseudo == pcNone) FirstPseudo = m;
  }
  if (Arg) {
    if (Arg->CType == ctIdent && Arg->Name == u"odd")
      Nth = -1;
    else if (Arg->CType == ctIdent && Arg->Name == u"even")
      Nth = -2;
    else if (Arg->CType == ctNumber || Arg->CType == ctPercentage || Arg->CType == ctDimension)
      Nth = RoundToInt(Arg->AsFloat);
    else
      Nth = 0;  // a blank or an expression such as 2n+1: matches no element
  }
}

// Splits AttrText into one condition per group. The sign before "=" selects the operator, numbered
// from 1 by its place in kOps: href^=http is cut into "href^" and "http", then the sign is
// removed, leaving name href, operator 1 and value http. Without a sign the operator keeps its
// default.
void TCSSSelector::ParseConditions() {
  Conditions.clear();
  if (AttrText.empty()) return;
  size_t start = 0;
  while (start <= AttrText.size()) {
    size_t end = AttrText.find(kGroupSep, start);
    if (end == String::npos) end = AttrText.size();
    const StringView piece = StringView(AttrText).substr(start, end - start);
    TCSSCondition c;
    const size_t eq = piece.find(u'=');
    if (eq == StringView::npos) {
      c.Name = Trim(piece);
    } else {
      c.Name = Trim(piece.substr(0, eq));
      c.Value = Trim(piece.substr(eq + 1));
      static constexpr char16_t kOps[] = u"^$*~|!";
      if (!c.Name.empty()) {
        const Char last = c.Name.back();
        for (int k = 0; k < 6; ++k)
          if (kOps[k] == last) {
            c.Operator = uint8_t(k + 1);
            c.Name.pop_back();
            break;
          }
      }
    }
    Conditions.push_back(std::move(c));
    start = end + 1;
  }
}

// ---- Ancestor keys -------------------------------------------------------------

namespace {

// Tags, classes and ids hash apart, so that a class named like a tag is no hit.
enum : uint32_t { kTagSalt = 0, kClassSalt = 0x5BD1E995u, kIdSalt = 0x27D4EB2Fu };

// The multiplier is odd, so the product modulo 2^32 loses nothing: two different hashes under one
// salt still give two different keys.
uint32_t AncestorKey(Integer Hash, uint32_t Salt) { return (uint32_t(Hash) ^ Salt) * 0x9E3779B1u; }

}  // namespace

// Adds each key that AncestorKeysOf could ask of this node. Hash and salt must be formed alike in
// both places; otherwise AncestorsMayMatch would refuse selectors that do match.
void TAncestorFilter::AddNode(const TStyledHTMLNode* N) {
  if (!N->Tag().empty()) Add(AncestorKey(N->TagHash(), kTagSalt));
  if (N->Attributes()) {
    const String& id = N->GetAttribute(u"id");
    if (!id.empty()) Add(AncestorKey(RSHash(id.data(), Integer(id.size())), kIdSalt));
  }
  for (const TCSSClassRec& c : N->ClassHashes()) Add(AncestorKey(c.hash, kClassSalt));
}

void TCSSSelector::CollectAncestorKeys() { AncestorKeyCount = AncestorKeysOf(*this, AncestorKeys); }

// For "#a h1 + p" the step from p to h1 is a sibling step and gives no key, while the step from h1
// to #a gives the key of a. Ids are taken first, then classes, then tags, and duplicates are
// skipped. Keys beyond kAncestorKeys are left out, which only makes the filter less strict.
// Negations give no keys, since they say what an ancestor must not be.
uint8_t TCSSSelector::AncestorKeysOf(const TCSSSelector& From, uint32_t (&Keys)[kAncestorKeys]) {
  // A compound reached through a descendant or child combinator matches an
  // ancestor of the element, whatever sibling steps lie on either side of it.
  std::vector<uint32_t> ids, classes, tags;
  for (const TCSSSelector* c = &From; c->Left; c = c->Left) {
    if (c->Combinator != ccDescendant && c->Combinator != ccChild) continue;
    const TCSSSelector* a = c->Left;
    if (!a->Id.empty()) ids.push_back(AncestorKey(RSHash(a->Id.data(), Integer(a->Id.size())), kIdSalt));
    for (const TCSSClassRec& k : a->Classes) classes.push_back(AncestorKey(k.hash, kClassSalt));
    if (!a->Tag.empty() && a->Tag != u"*")
      tags.push_back(AncestorKey(RSHash(a->Tag.data(), Integer(a->Tag.size())), kTagSalt));
  }
  uint8_t n = 0;
  for (const auto* v : {&ids, &classes, &tags})
    for (uint32_t k : *v) {
      if (n == kAncestorKeys) return n;
      if (std::find(Keys, Keys + n, k) == Keys + n) Keys[n++] = k;
    }
  return n;
}

namespace {

// Looks into negations as well, because li:not(:nth-child(2)) depends on the position just as
// li:nth-child(2) does.
bool ReadsPlace(const TCSSSelector& S) {
  if (S.Pseudo.Contains(pcNthChild) || S.Pseudo.Contains(pcNthOfType)) return true;
  for (const auto& n : S.NotList)
    if (ReadsPlace(*n)) return true;
  return false;
}

}  // namespace

// Call it on the rightmost compound once the chain is complete: ancestor keys and SiblingDependent
// are stored on that compound but gathered from the whole chain. The second loop prepares each
// compound for itself, and its negations with it.
void TCSSSelector::Prepare() {
  CollectAncestorKeys();
  SiblingDependent = false;
  for (const TCSSSelector* s = this; s && !SiblingDependent; s = s->Left)
    SiblingDependent = ReadsPlace(*s) || s->Combinator == ccAdjacent || s->Combinator == ccGeneral;
  for (TCSSSelector* s = this; s; s = s->Left) {
    s->ParseConditions();
    s->FTagHash = s->Tag.empty() ? 0 : RSHash(s->Tag.data(), Integer(s->Tag.size()));
    const bool tag = !s->Tag.empty() && s->Tag != u"*";
    const bool universal = s->Tag == u"*";
    const bool id = !s->Id.empty();
    const bool classes = !s->Classes.empty();
    const bool attrs = !s->AttrText.empty();
    // Members of PseudoElements do not count as a part, so a tag with only such a pseudo still
    // gets MatchTag.
    const bool pseudo = !(s->Pseudo - PseudoElements).Empty();
    // Negations are tested apart from the match function.
    const int parts = tag + universal + id + classes + attrs + pseudo;
    // A special function is chosen only when its parts are the only ones present. p.a has two
    // parts and gets MatchTagClasses; p.a:hover has three and stays with MatchGeneral, as does a
    // compound holding nothing but a negation, with none.
    TMatchFunc f = &TCSSSelector::MatchGeneral;
    if (universal && parts == 1) f = &TCSSSelector::MatchAny;
    else if (tag && parts == 1) f = &TCSSSelector::MatchTag;
    else if (id && parts == 1) f = &TCSSSelector::MatchId;
    else if (classes && parts == 1) f = &TCSSSelector::MatchClasses;
    else if (tag && classes && parts == 2) f = &TCSSSelector::MatchTagClasses;
    else if (attrs && parts == 1) f = &TCSSSelector::MatchAttributesOnly;
    else if (attrs && pseudo && parts == 2) f = &TCSSSelector::MatchAttributesPseudo;
    else if (classes && pseudo && parts == 2) f = &TCSSSelector::MatchClassesPseudo;
    s->Match = f;
    for (auto& n : s->NotList) n->Prepare();
  }
}

// Sums over the whole chain. For "div#a .b.c" that is 1 for the tag, 256 for the id and 2 * 16 for
// the classes, 289 in all.
Cardinal TCSSSelector::Specificity() const {
  Cardinal r = 0;
  for (const TCSSSelector* s = this; s; s = s->Left) {
    if (!s->Tag.empty() && s->Tag != u"*") r += 1;
    r += 16 * Cardinal(s->Classes.size());
    r += 16 * Cardinal(s->PseudoCount);
    if (!s->Id.empty()) r += 256;
    if (!s->AttrText.empty()) r += 16;
  }
  return r;
}

void TCSSSelector::CompoundText(String& S) const {
  S += Tag;
  if (!Id.empty()) S += u"#" + Id;
  for (const TCSSClassRec& c : Classes) S += u"." + c.s;
  if (!AttrText.empty()) {
    S += u"[";
    for (Char c : AttrText) {
      if (c == kGroupSep)
        S += u"][";
      else
        S += c;
    }
    S += u"]";
  }
  // The first two letters of the enum name are the pc prefix that AddPseudo puts in front when it
  // looks a name up.
  for (TCSSPseudoClass p : Pseudo) S += u":" + EnumName(p).substr(2);
  for (const auto& n : NotList) {
    S += u":not(";
    n->CompoundText(S);
    S += u")";
  }
}

String TCSSSelector::AsString() const {
  std::vector<const TCSSSelector*> chain;
  for (const TCSSSelector* s = this; s; s = s->Left) chain.push_back(s);
  String r;
  static const char16_t* const kComb[] = {u" ", u">", u"+", u"~"};
  // The chain was collected from right to left, so it is written backwards. The sign after
  // compound i belongs to its right-hand neighbour, i - 1. kComb has to follow the numeric order
  // of the combinator values.
  for (size_t i = chain.size(); i-- > 0;) {
    chain[i]->CompoundText(r);
    if (i > 0) r += kComb[chain[i - 1]->Combinator & 3];
  }
  return r;
}

// ---- Compound tests ----------------------------------------------------------

bool TCSSSelector::TestTag(const TStyledHTMLNode* N) const {
  return N->TagHash() == FTagHash && N->Tag() == Tag;
}

// Classes must not be empty, as the last line reads its first entry; callers check this or are
// chosen by Prepare only for compounds with classes. Comparing the hash first spares most text
// comparisons, and the text then rules out collisions.
bool TCSSSelector::TestClasses(const TStyledHTMLNode* N) const {
  const TClassesArray& have = N->ClassHashes();
  if (have.size() < Classes.size()) return false;
  if (N->Flags.Contains(efMultiClass)) {
    for (const TCSSClassRec& c : Classes) {
      bool found = false;
      for (const TCSSClassRec& h : have)
        if (h.hash == c.hash && h.s == c.s) {
          found = true;
          break;
        }
      if (!found) return false;
    }
    return true;
  }
  return have[0].hash == Classes[0].hash && have[0].s == Classes[0].s;
}

// Positions count from 1. The place test is settled here and State knows nothing of it, so its
// flag is added to State before the subset test. For li:nth-child(odd):hover on the third child, 3
// & 1 is 1, and hover must then still be in State.
bool TCSSSelector::TestPseudo(const TStyledHTMLNode* N, TCSSPseudo State) const {
  if (Pseudo.Contains(pcNthChild)) {
    const Integer pos = ChildPlace(N).Tagged + 1;
    const bool ok = Nth == -1 ? (pos & 1) == 1 : Nth == -2 ? (pos & 1) == 0 : pos == Nth;
    return ok && Pseudo <= (State + TCSSPseudo{pcNthChild});
  }
  if (Pseudo.Contains(pcNthOfType))
    return ChildPlace(N).OfTag + 1 == Nth && Pseudo <= (State + TCSSPseudo{pcNthOfType});
  return Pseudo <= State;
}

bool TCSSSelector::MatchAttributes(const THtNode* N) const {
  const THtAttributes* a = N->Attributes();
  for (const TCSSCondition& c : Conditions) {
    Integer i;
    if (!a || !a->Find(c.Name, i)) {
      // An absent attribute satisfies "!=" and fails the other operators.
      if (c.Operator != 6) return false;
      continue;
    }
    const String& v = a->GetValue(i);
    bool ok;
    switch (c.Operator) {
      case 0:
        // An empty value asks only for the attribute to be present, as in [href].
        ok = c.Value.empty() || v == c.Value;
        break;
      case 1:
        ok = !c.Value.empty() && v.starts_with(c.Value);
        break;
      case 2:
        ok = v.ends_with(c.Value);
        break;
      case 3:
        ok = !c.Value.empty() && v.find(c.Value) != String::npos;
        break;
      case 4:
        // Blanks around both texts make this a whole-word search: bc is found in "a bc d" but not
        // in "abc".
        ok = (u" " + v + u" ").find(u" " + c.Value + u" ") != String::npos;
        break;
      case 5:
        // en accepts "en" and "en-US" but not "english".
        ok = v == c.Value || v.starts_with(c.Value + u"-");
        break;
      default:
        ok = v != c.Value;
    }
    if (!ok) return false;
  }
  return true;
}

bool TCSSSelector::MatchAny(const TCSSSelector&, TStyledHTMLNode*, TCSSPseudo) { return true; }

bool TCSSSelector::MatchTag(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo) { return S.TestTag(N); }

bool TCSSSelector::MatchId(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo) {
  return N->Attributes() && N->HasAttributeValue(u"id", S.Id);
}

bool TCSSSelector::MatchClasses(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo) { return S.TestClasses(N); }

bool TCSSSelector::MatchTagClasses(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo) {
  return S.TestTag(N) && S.TestClasses(N);
}

bool TCSSSelector::MatchAttributesOnly(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo) {
  return N->Attributes() && S.MatchAttributes(N);
}

bool TCSSSelector::MatchAttributesPseudo(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo State) {
  return S.TestPseudo(N, State) && N->Attributes() && S.MatchAttributes(N);
}

bool TCSSSelector::MatchClassesPseudo(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo State) {
  return S.TestClasses(N) && S.TestPseudo(N, State);
}

bool TCSSSelector::MatchGeneral(const TCSSSelector& S, TStyledHTMLNode* N, TCSSPseudo State) {
  if (!S.Universal && !S.Tag.empty() && !S.TestTag(N)) return false;
  if (!S.Id.empty() && !(N->Attributes() && N->HasAttributeValue(u"id", S.Id))) return false;
  if (!S.Classes.empty() && !S.TestClasses(N)) return false;
  if (!S.TestPseudo(N, State)) return false;
  return S.AttrText.empty() || (N->Attributes() && S.MatchAttributes(N));
}

// Match does not look at NotList, so negations are checked here, with the same State. One that
// matches is enough to refuse the node.
bool TCSSSelector::Matches(TStyledHTMLNode* N, TCSSPseudo State) const {
  if (!Match(*this, N, State)) return false;
  for (const auto& n : NotList)
    if (n->Matches(N, State)) return false;
  return true;
}

// ---- Chains -------------------------------------------------------------------

namespace {

// Outcome of matching the left part of a chain. A failure can say more than "not
// here": that no node further up (or no earlier sibling) can succeed either, so
// the walks that would retry stop at once. This keeps matching polynomial: a long
// descendant chain over a deep tree otherwise retries every split of the chain.
enum TChainResult { crMatched, crNotMatched, crNoEarlierSibling, crNotMatchedGlobally };

TStyledHTMLNode* ElementParent(const THtNode* N) { return AsStyledNode(N->Parent()); }

}  // namespace

// What a ~ walk found for one child of the scope's parent: the first result
// among the siblings before position Pos that ends the walk.
struct TSiblingMemo {
  uint64_t Serial = 0;  // of the numbering the positions belong to
  // Negative until a walk has filled the entry; MemoFor creates entries in this state and
  // MatchRest does not reuse them.
  Integer Pos = -1;
  uint8_t Result = crNoEarlierSibling;
};

namespace {

struct TSiblingMemoKey {
  const TCSSSelector* Compound;
  TCSSPseudo Pseudo;
  bool operator==(const TSiblingMemoKey& o) const { return Compound == o.Compound && Pseudo == o.Pseudo; }
};

struct TSiblingMemoHash {
  // Hashing the pointer alone is enough: keys that differ only in Pseudo share a bucket and are
  // told apart by the equality operator.
  size_t operator()(const TSiblingMemoKey& k) const { return std::hash<const void*>()(k.Compound); }
};

}  // namespace

struct TSiblingMatchScope::TMemos : std::unordered_map<TSiblingMemoKey, TSiblingMemo, TSiblingMemoHash> {};

namespace {

// Innermost scope of this thread. Scopes form a stack through FOuter, so they must be destroyed in
// the reverse order of their creation.
thread_local TSiblingMatchScope* GSiblingScope = nullptr;

}  // namespace

TSiblingMatchScope::TSiblingMatchScope(const THtNode* Parent) : FParent(Parent), FOuter(GSiblingScope) {
  GSiblingScope = this;
}

TSiblingMatchScope::~TSiblingMatchScope() { GSiblingScope = FOuter; }

const TAncestorFilter* TSiblingMatchScope::Ancestors() {
  if (FAncestorsMade) return FAncestors.get();
  // Set before the work, so that a null result is remembered as well and not looked for again.
  FAncestorsMade = true;
  const TStyledHTMLNode* p = AsStyledNode(const_cast<THtNode*>(FParent));
  if (!p) return nullptr;
  FAncestors = std::make_unique<TAncestorFilter>();
  // Nested passes (a child's children) take the enclosing pass's filter over.
  const TAncestorFilter* outer = FOuter && FOuter->FParent == p->Parent() ? FOuter->Ancestors() : nullptr;
  // The outer filter already holds the parent of p and everything above it, so a copy plus p is
  // complete.
  if (outer)
    *FAncestors = *outer;
  else
    for (const TStyledHTMLNode* a = ElementParent(p); a; a = ElementParent(a)) FAncestors->AddNode(a);
  FAncestors->AddNode(p);
  return FAncestors.get();
}

// While the children of E are being matched, the innermost scope belongs to E itself and the one
// for its siblings lies one step out. If neither scope's parent is the parent of E, there is no
// filter to use.
const TAncestorFilter* TSiblingMatchScope::AncestorsOf(const THtNode* E) {
  TSiblingMatchScope* s = GSiblingScope;
  if (s && s->FParent == E && s->FOuter) s = s->FOuter;
  return s && s->FParent == E->Parent() ? s->Ancestors() : nullptr;
}

// A false result rules the selector out. A true one proves nothing, since it is also given without
// keys or without a filter, so TestElement still has to decide.
bool TSiblingMatchScope::AncestorsMayMatch(const TStyledHTMLNode* E, const TCSSSelector* S) {
  const TAncestorFilter* f = S->AncestorKeyCount ? AncestorsOf(E) : nullptr;
  return !f || f->MayMatch(*S);
}

TSiblingMemo* TSiblingMatchScope::MemoFor(const THtNode* Parent, const TCSSSelector* Compound, TCSSPseudo Pseudo) {
  TSiblingMatchScope* s = GSiblingScope;
  if (!s || s->FParent != Parent) return nullptr;
  if (!s->FMemos) s->FMemos = std::make_unique<TMemos>();
  // Matching may add further entries while the caller holds this pointer; an unordered_map keeps
  // its elements in place when it grows.
  return &(*s->FMemos)[TSiblingMemoKey{Compound, Pseudo}];
}

namespace {

// C matched N: does the rest of the chain (C's Left) hold?
TChainResult MatchRest(const TCSSSelector* C, TStyledHTMLNode* N, TCSSPseudo Pseudo) {
  const TCSSSelector* L = C->Left;
  if (!L) return crMatched;
  switch (C->Combinator) {
    case ccChild: {
      TStyledHTMLNode* p = ElementParent(N);
      if (!p || !L->Matches(p, NodePseudoState(p) + Pseudo)) return crNotMatched;
      const TChainResult r = MatchRest(L, p, Pseudo);
      // Running out of siblings at the parent's level says nothing about the siblings of N, so the
      // result is weakened to a plain failure.
      return r == crNoEarlierSibling ? crNotMatched : r;
    }
    case ccAdjacent: {
      const THtNode* parent = N->Parent();
      TStyledHTMLNode* s = parent ? AsStyledNode(PreviousTagged(parent, ChildPlace(N).End)) : nullptr;
      if (!s || !L->Matches(s, NodePseudoState(s) + Pseudo)) return crNotMatched;
      // Passed on unchanged: s and N share a parent, so a lack of earlier siblings holds for both.
      return MatchRest(L, s, Pseudo);
    }
    case ccGeneral: {
      const THtNode* parent = N->Parent();
      if (!parent) return crNotMatched;
      // The siblings before N, nearest first. Within a pass over the children
      // in order, the walk stops where the one for an earlier child began and
      // takes that one's result.
      const THtChildPlace place = ChildPlace(N);
      TSiblingMemo* memo =
          place.Numbers && place.Listed ? TSiblingMatchScope::MemoFor(parent, L, Pseudo) : nullptr;
      // Positions can be compared only within one numbering, hence the Serial test. If an earlier
      // walk began at 3 and this one begins at 5, only the siblings from 3 up to 5 are tried, and
      // if none of them settles it the stored result stands.
      const bool reuse = memo && memo->Serial == place.Serial && memo->Pos >= 0 && memo->Pos < place.End;
      const Integer stop = reuse ? memo->Pos : 0;
      TChainResult result = reuse ? TChainResult(memo->Result) : crNoEarlierSibling;
      Integer pos = place.End;
      for (THtNode* c = PreviousTagged(parent, pos, &pos, stop); c; c = PreviousTagged(parent, pos, &pos, stop)) {
        TStyledHTMLNode* s = AsStyledNode(c);
        if (!s || !L->Matches(s, NodePseudoState(s) + Pseudo)) continue;
        const TChainResult r = MatchRest(L, s, Pseudo);
        // After crNotMatched the walk goes on, because a sibling further left may still fit the
        // rest of the chain.
        if (r == crMatched || r == crNotMatchedGlobally || r == crNoEarlierSibling) {
          result = r;
          break;
        }
      }
      if (memo) *memo = {place.Serial, place.End, uint8_t(result)};
      return result;
    }
    default: {  // descendant
      for (TStyledHTMLNode* a = ElementParent(N); a; a = ElementParent(a)) {
        if (!L->Matches(a, NodePseudoState(a) + Pseudo)) continue;
        const TChainResult r = MatchRest(L, a, Pseudo);
        // Other failures concern this ancestor only, so the next one up is tried.
        if (r == crMatched || r == crNotMatchedGlobally) return r;
      }
      // A node higher up has only a subset of these ancestors to try, so a retry from there would
      // fail too.
      return crNotMatchedGlobally;
    }
  }
}

}  // namespace

bool TestElement(TStyledHTMLNode* E, const TCSSSelector* S, TCSSPseudo Pseudo) {
  // The pseudos asked for must all appear in the rightmost compound, so a rule without them is
  // refused before matching starts.
  if (!E || !S || !(Pseudo <= S->Pseudo)) return false;
  if (!S->Matches(E, NodePseudoState(E) + Pseudo)) return false;
  return MatchRest(S, E, Pseudo) == crMatched;
}

// ---- Building a chain from tokens ---------------------------------------------

namespace {

class TChainReader {
 public:
  explicit TChainReader(const TCSSTokens& T) : T(T), n(T.size()) {}

  // Returns the rightmost compound, which owns the rest and passes to the caller, or null for an
  // empty token list. For "ul > li" it reads ul, makes a second compound with ul as its Left,
  // stores ccChild there and reads li into it.
  TCSSSelector* Read() {
    if (n == 0) return nullptr;
    TCSSSelector* s = new TCSSSelector(nullptr);
    while (true) {
      // Start of a compound: a blank, then a combinator sign.
      if (i < n && T[i].CType == ctSpace) ++i;
      // "*" and "." are delimiters too, but they begin a compound and are left to ReadCompound.
      if (i < n && T[i].CType == ctDelimiter && T[i].Name != u"*" && T[i].Name != u".") {
        const String& d = T[i].Name;
        s->Combinator = d == u"+" ? ccAdjacent : d == u">" ? ccChild : d == u"~" ? ccGeneral : ccDescendant;
        ++i;
        while (i < n && T[i].CType == ctSpace) ++i;
        if (i >= n) break;
      }
      const size_t before = i;
      ReadCompound(s);
      // Without this step such a token would be met again on each round and the loop would not
      // end.
      if (i == before && i < n) ++i;  // a token no compound takes is dropped
      if (i >= n) break;
      s = new TCSSSelector(s);
    }
    s->StartPos = T[0].StartPos;
    s->EndPos = T[n - 1].EndPos;
    for (TCSSSelector* c = s; c; c = c->Left) c->Universal = c->Tag == u"*";
    // Comes last because it needs every Left link in place.
    s->Prepare();
    return s;
  }

 private:
  const TCSSTokens& T;
  size_t n;
  size_t i = 0;

  bool Is(size_t k, TCSSTokenType t) const { return k < n && T[k].CType == t; }
  bool IsDelim(size_t k, Char c) const {
    return k < n && T[k].CType == ctDelimiter && T[k].Name.size() == 1 && T[k].Name[0] == c;
  }
  // Appends the names of the tokens up to Close and steps over it.
  void AppendUpTo(String& Dest, TCSSTokenType Close) {
    while (i < n && T[i].CType != Close) Dest += T[i++].Name;
    if (i < n) ++i;
  }

  void ReadCompound(TCSSSelector* s) {
    // Type selector.
    if (s->Tag.empty() && i < n) {
      const TCSSTokenType t = T[i].CType;
      if (t == ctIdent || t == ctAtKeyword || t == ctString || t == ctNumber || t == ctPercentage ||
          t == ctDimension || IsDelim(i, '*')) {
        s->Tag = LowerAsciiLetters(T[i].Name);
        ++i;
      }
    }
    while (i < n) {
      const TCSSToken& k = T[i];
      if (k.CType == ctColon) {
        ++i;
        // A second colon is skipped, so ::before and :before read alike.
        if (Is(i, ctColon)) ++i;
        if (i >= n) return;
        const String name = T[i].Name;
        ++i;
        if (Is(i, ctOpenPar)) {
          ++i;
          if (i >= n || T[i].CType == ctClosePar) {
            s->AddPseudo(name, nullptr);
            if (i < n) ++i;
          } else if (SameText(name, u"not")) {
            auto neg = std::make_unique<TCSSSelector>(nullptr);
            // The nested call also takes the closing parenthesis, in its last branch, so this loop
            // resumes right after it.
            ReadCompound(neg.get());
            neg->Universal = neg->Tag == u"*";
            s->NotList.push_back(std::move(neg));
          } else {
            // Only the first token of the argument is handed over; the others are skipped up to
            // the closing sign.
            s->AddPseudo(name, &T[i]);
            while (i < n && T[i].CType != ctClosePar) ++i;
            if (i < n) ++i;
          }
        } else {
          s->AddPseudo(name, nullptr);
        }
      } else if (k.CType == ctHash) {
        s->Id = k.Name;
        ++i;
      } else if (IsDelim(i, '.')) {
        ++i;
        // A dot with no identifier after it is dropped without adding a class.
        if (Is(i, ctIdent)) s->AddClass(T[i++].Name);
      } else if (k.CType == ctFunction || k.CType == ctOpenPar) {
        ++i;
        AppendUpTo(s->AttrText, ctClosePar);
      } else if (k.CType == ctOpenBr) {
        ++i;
        if (!s->AttrText.empty()) s->AttrText += kGroupSep;
        AppendUpTo(s->AttrText, ctCloseBr);
      } else {
        // Ends the compound; a closing sign goes with it.
        if (k.CType == ctClosePar || k.CType == ctCloseBr || k.CType == ctSlash) ++i;
        return;
      }
    }
  }
};

}  // namespace

TCSSSelector* ReadSelectorChain(const TCSSTokens& Tokens) { return TChainReader(Tokens).Read(); }
