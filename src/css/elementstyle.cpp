/*
 * Turns the weighted declarations that match an element into its style. SetProps lets MakeCascade
 * pick the winners, keeps them highest weight first in FProps as an interned list that equal
 * styles share, then runs the decoders lowest weight first so that the strongest writes last.
 * Decoders fill plain fields such as fDisplay and Zoom; other properties stay as declarations and
 * are read on demand by GetMeasureProp, GetColorProp and their like, which may walk up the
 * ancestors. Inherited values are read from the parent's fields, so a parent must be styled before
 * its children. Backgrounds, transitions and animations sit in a rare block made on first need.
 */
#include "css/elementstyle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/textutils.h"
#include "css/csstokenizer.h"
#include "css/numconv.h"
#include "css/stylednode.h"
#include "css/stylesheet.h"
#include "rtl/interned.h"
#include "rtl/objectpool.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(TBaseElementStyle)
VM_IMPLEMENT_CLASS(TCSSAnimation)
VM_IMPLEMENT_CLASS(TCSSTransition)

namespace {

constexpr Integer kMaxStyleDuration = 100000;

// Tells the cascade where "auto" is a real value. For any other length property "auto" counts as
// not declared, so these five are the exception.
bool IsMargin(TCSSProperty p) {
  return p == cspMarginLeft || p == cspMarginTop || p == cspMarginRight || p == cspMarginBottom || p == cspMargin;
}

// Milliseconds of a duration token: seconds times 1000, at most 100000.
Integer DurationMs(const TCSSToken& T) {
  // Only a dimension in seconds is scaled; any other token's number is taken as milliseconds
  // already. So 0.3s gives 300, 250ms gives 250, and 200s gives 200000, which is cut to 100000.
  const double v = T.MUnit == muS && T.CType == ctDimension ? double(T.AsFloat) * 1000 : double(T.AsFloat);
  return std::min(RoundToInt(v), kMaxStyleDuration);
}

// Unlike a duration, a delay has no upper limit. The token type is not checked here: both callers
// test for ctDimension first.
Integer DelayMs(const TCSSToken& T) {
  return RoundToInt(T.MUnit == muS ? double(T.AsFloat) * 1000 : double(T.AsFloat));
}

// Timing is written only on success, so a caller can preset its default (tmEase) and still have it
// after a miss.
bool TimingOf(const TCSSToken& T, TCSSTiming& Timing) {
  Integer v;
  if (T.CType != ctIdent || !KeywordToEnum<TCSSTiming>(u"tm", T.Name, v)) return false;
  Timing = TCSSTiming(v);
  return true;
}

Byte LowByte(const TCSSValue& V) { return Byte(V.Code() & 0xFF); }

// Whether the property R, or a longhand of it, is P.
bool Covers(const TCSSPropRec* R, TCSSProperty P, Integer Depth = 0) {
  if (!R) return false;
  // The record itself is compared before the depth test, so R and up to four levels of parts below
  // it are looked at. The limit ends the search should records list each other in a circle; a
  // record that lists itself is skipped in the loop.
  if (R->Prop == P) return true;
  if (Depth > 3) return false;
  for (const TCSSPropRec* part : R->Parts)
    if (part != R && Covers(part, P, Depth + 1)) return true;
  return false;
}

// Initial values of inherited properties whose initial differs from what an
// element that declares nothing inherits from its parent.
const TCSSSection& InitialValues() {
  // Built once, on the first call, and kept until the program ends, so ResolveWideOf can hand out
  // pointers into it. The values go through the same tokenizing and compiling as declarations from
  // a sheet.
  static const std::unique_ptr<TCSSSection> section = [] {
    auto r = std::make_unique<TCSSSection>();
    static const char16_t* const kInitial[][2] = {
        {u"color", u"black"},          {u"font-size", u"16px"},        {u"font-style", u"normal"},
        {u"font-weight", u"normal"},   {u"line-height", u"normal"},    {u"white-space", u"normal"},
        {u"text-align", u"left"},      {u"visibility", u"visible"},    {u"text-indent", u"0"},
        {u"letter-spacing", u"normal"}, {u"word-spacing", u"0"},       {u"text-transform", u"none"},
        {u"list-style-type", u"disc"}, {u"direction", u"ltr"},         {u"cursor", u"auto"},
        {u"border-collapse", u"separate"}};
    for (const auto& [name, value] : kInitial) {
      if (!LookupPropRec(name)) continue;
      TCSSValue v;
      v.NameToken.CType = ctIdent;
      v.NameToken.Name = name;
      TCSSTokenizer t(value, true);
      // Next also answers false for a blank run that reaches the end, where Token is still good;
      // only false together with Eof means there is no token. One token is enough, as each value
      // in the table is a single word or number.
      if (t.Next() || !t.Eof) v.Tokens.push_back(t.Token);
      r->AddValue(v);
      // Compiled in place, on the copy the section holds; a value that does not compile is taken
      // out again before the section as a whole is compiled.
      if (!CompileValue(r->Values.back(), r.get())) r->Values.pop_back();
    }
    r->Compile();
    return r;
  }();
  return *section;
}

}  // namespace

// What a declaration of initial, inherit or unset stands for on this element: the
// parent's declarations of the property (or of a shorthand holding it), the
// initial value, or nothing (the property is then not declared here: an inherited
// one takes the parent's value, another its initial value).
void TBaseElementStyle::ResolveWide(PCSSValue V, std::vector<PCSSValue>& Out) const {
  ResolveWideOf(V, ParentStyle(), Out);
}

// Takes the parent as an argument and needs no element, so MakeCascade can use it before any style
// takes the result. It appends to Out without clearing it. V must have a PropRec and hold a wide
// keyword; the callers check both.
void TBaseElementStyle::ResolveWideOf(PCSSValue V, const TBaseElementStyle* Parent, std::vector<PCSSValue>& Out) {
  const TCSSPropRec* r = V->PropRec;
  TCSSWideKeyword k = WideKeyword(*V);
  if (k == cwUnset) k = r->Inherited ? cwInherit : cwInitial;
  if (k == cwInitial) {
    // A property that is not inherited is back at its initial value once nothing declares it, so
    // nothing is added.
    if (!r->Inherited) return;
    // These declarations are shared by every style that resolves to them, so the const_cast must
    // not be used to change one. An inherited property without an entry in the table also yields
    // nothing.
    for (const TCSSValue& d : InitialValues().CompiledValues)
      if (d.PropRec == r) Out.push_back(const_cast<PCSSValue>(&d));
    return;
  }
  const TBaseElementStyle* p = Parent;
  if (!p) return;
  // The parent's list runs from the highest weight down, so the first declaration that covers the
  // property is the parent's winner, be it the longhand or a shorthand holding it.
  for (PCSSValue d : p->FProps)
    if (Covers(d->PropRec, r->Prop)) {
      Out.push_back(d);
      return;
    }
}

namespace {

// Hashes the addresses of the declarations, not their contents: two lists match only if they hold
// the same declaration objects in the same order. The fields worked out from the list (Newest,
// Pos, Edges and so on) stay out, since they follow from it.
struct THeldHash {
  size_t operator()(const THeldDeclarations::THeld& H) const {
    size_t h = H.List.size();
    for (PCSSValue v : H.List) h = (h ^ reinterpret_cast<uintptr_t>(v)) * 0x100000001b3ull;
    // The set by its words (a walk over its members costs a bit at a time).
    uint64_t words[(sizeof(TCSSproperties) + 7) / 8] = {};
    // The size is rounded up to whole words: a set of 33 bytes would take 5 words, or 40 bytes.
    // The spare bytes were zeroed above, so equal sets give equal words.
    std::memcpy(words, &H.Declared, sizeof(TCSSproperties));
    for (const uint64_t w : words) h = (h ^ w) * 0x100000001b3ull;
    return h;
  }
};

}  // namespace

// One shared empty entry with its index already built. Assign makes no entry for a list that is
// empty with nothing declared; it drops FHeld instead.
const THeldDeclarations::THeld& THeldDeclarations::None() {
  static const THeld none = [] {
    THeld h;
    h.Index();
    return h;
  }();
  return none;
}

namespace {

// GetMeasurePx's pixels of a declared length where they need neither a base
// nor more of the style than its font size or its rem (ekEm, ekRem: Px the
// number of them).
THeldDeclarations::TEdgeKind DeclaredPx(const TMeasure& M, Single& Px) {
  // A calc() is left to the full measuring, and a number without a unit is read as pixels. For em
  // and rem, Px holds the count and not pixels: 1.5em gives ekEm with 1.5, which the caller
  // multiplies by its own font size. This keeps the result free of any one style, so that it can
  // be stored in a shared entry.
  Px = 0;
  if (M.Calc) return THeldDeclarations::ekOther;
  const double v = M.FValue;
  if (double px; AbsoluteLengthPx(M.FMUnit == muNone ? muPX : M.FMUnit, v, px)) {
    Px = Single(px);
    return THeldDeclarations::ekPx;
  }
  switch (M.FMUnit) {
    case muEM:
      Px = M.FValue;
      return THeldDeclarations::ekEm;
    default:
      // A value this close to zero is 0 px in any unit that gets here, so 0% needs no base and is
      // answered as plain pixels.
      if (std::fabs(v) < 1e-4) break;
      if (M.FMUnit != muREM) return THeldDeclarations::ekOther;
      Px = M.FValue;
      return THeldDeclarations::ekRem;
  }
  return THeldDeclarations::ekPx;
}

// Entry e is the property behind Edges[e], so the order here fixes the layout of the first eight
// edge rules; those of the borders start at keBorder.
const TCSSProperty kEdgeProps[8] = {cspMarginTop,  cspMarginRight,  cspMarginBottom,  cspMarginLeft,
                                    cspPaddingTop, cspPaddingRight, cspPaddingBottom, cspPaddingLeft};

}  // namespace

// The cheap part of the index, worked out for every candidate list before it is looked up. Finish
// reads Long, so this must have run first.
void THeldDeclarations::THeld::Summarise() {
  Newest = 0;
  Unkept = 0;
  // Positions are stored in one byte with kNoPos as the mark for "not in the list", so a list this
  // long goes without an index.
  Long = List.size() >= kNoPos;
  for (const PCSSValue v : List) {
    Newest = std::max(Newest, v->Serial);
    // Counts the declarations with Serial 0, those outside a compiled list.
    Unkept += v->Serial == 0;
  }
}

// The costly part of the index, run only for a list that no other style holds yet. In a list too
// long to index every edge gets ekOther, which sends RuleEdgePx to the full measuring; otherwise
// an edge starts as a fixed 0.
void THeldDeclarations::THeld::Finish() {
  std::fill(std::begin(Pos), std::end(Pos), kNoPos);
  std::fill(std::begin(Edges), std::end(Edges), TEdgeRule{0, Long ? ekOther : ekFixed});
  // Goes from the end to the front so that the strongest declaration of a property is written
  // last: with one property at places 2 and 5, Pos first gets 5 and then keeps 2.
  if (!Long)
    for (size_t i = List.size(); i-- > 0;)
      if (const TCSSPropRec* r = List[i]->PropRec) Pos[uint8_t(r->Prop)] = uint8_t(i);
  // Most lists declare no edge at all.
  static constexpr TCSSproperties kEdgeDeclared{
      cspMarginTop,        cspMarginRight,       cspMarginBottom,    cspMarginLeft,   cspPaddingTop,
      cspPaddingRight,     cspPaddingBottom,     cspPaddingLeft,     cspBorder,       cspBorderStyle,
      cspBorderTop,        cspBorderRight,       cspBorderBottom,    cspBorderLeft,   cspBorderTopStyle,
      cspBorderRightStyle, cspBorderBottomStyle, cspBorderLeftStyle};
  if (Long || (Declared * kEdgeDeclared).Empty()) return;
  // A declaration outside a compiled list (Serial 0) may change in place: its
  // edges are worked out each time.
  for (size_t e = 0; e < 8; ++e) {
    if (!Declared.Contains(kEdgeProps[e])) continue;  // 0, fixed
    TEdgeRule& r = Edges[e];
    r.Kind = ekPx;  // none held: 0 unless in transition
    if (const PCSSValue d = Find(kEdgeProps[e]))
      r.Kind = d->Serial ? DeclaredPx(d->Measure, r.Px) : ekOther;
  }
  for (Integer side = 0; side < 4; ++side) Edges[keBorder + side] = TBaseElementStyle::BorderWidthRule(*this, side);
}

// The plain search from the front, where the first match is the one with the highest weight. Each
// declaration in the list must have a PropRec; the cascade leaves out those without.
PCSSValue THeldDeclarations::THeld::Scan(TCSSProperty PropID) const {
  for (PCSSValue v : List)
    if (v->PropRec->Prop == PropID) return v;
  return nullptr;
}

// The list is the outer loop, so weight decides and not the order of PropIDs: asked for A and B in
// a list that holds B before A, it returns B.
PCSSValue THeldDeclarations::THeld::ScanFirst(std::initializer_list<TCSSProperty> PropIDs) const {
  for (PCSSValue v : List)
    for (const TCSSProperty id : PropIDs)
      if (v->PropRec->Prop == id) return v;
  return nullptr;
}

void THeldDeclarations::Assign(TList Value, const TCSSproperties& ADeclared) {
  // An empty list with a non-empty set still needs an entry, as the set can name properties that
  // have no declaration here.
  if (Value.empty() && ADeclared.Empty()) {
    FHeld.reset();
    return;
  }
  THeld h{std::move(Value), ADeclared, {}, false, {}};
  h.Summarise();
  // An unchanged list keeps its entry and saves the lookup in the interned table.
  if (FHeld && *FHeld == h) return;
  // Most lists are already held by other styles: only a new one is indexed.
  FHeld = Interned<THeld, THeldHash>(h, [](THeld& New) { New.Finish(); });
}

// One per element of a page.
static_assert(!VM_OBJECT_POOL || sizeof(TBaseElementStyle) <= 56, "a style keeps to 56 bytes");

TBaseElementStyle::TBaseElementStyle() = default;
// FRare is owned by the style and is not stored under its real type. The cast lets the destructors
// of the background, transitions and animation run; deleting null does nothing.
TBaseElementStyle::~TBaseElementStyle() { delete static_cast<TRareParts*>(FRare); }

// Memory comes from the object pool and must go back to it with its size, so the two operators
// belong together.
void* TBaseElementStyle::operator new(size_t Size) { return PoolAllocate(Size); }
void TBaseElementStyle::operator delete(void* P, size_t Size) noexcept { PoolFree(P, Size); }

// Null for a style without an element, for one whose parent is no styled node, and for a parent
// that has no style yet. Callers then use the initial value or do nothing.
TBaseElementStyle* TBaseElementStyle::ParentStyle() const {
  const TStyledHTMLNode* e = FElement;
  TStyledHTMLNode* p = e ? AsStyledNode(e->Parent()) : nullptr;
  return p ? p->BaseStyle() : nullptr;
}

// ---- The cascade into the store -------------------------------------------------

void TBaseElementStyle::SetProps(const TCSSWeightList& List, bool Append) {
  const Integer n = List.Count();
  if (!Append) {
    // The list's cascade with this style's parent, as another style of that
    // parent would take it over.
    thread_local TCascade tCascade;
    // The scratch cascade is moved out while in use, so a nested call on this thread finds an
    // empty one instead of sharing this one. It is moved back at the end to keep its buffers.
    TCascade c = std::move(tCascade);
    MakeCascade(List, ParentStyle(), c);
    SetCascade(c);
    // Lets go of the held list, so that the thread's scratch object does not keep it alive after
    // the last style drops it.
    c.Held.clear();
    tCascade = std::move(c);
    return;
  }
  std::vector<PCSSValue> taken, wide;
  taken.reserve(size_t(n));
  // The weight list runs from lowest to highest, and the held list the other way round. Unlike
  // MakeCascade this path keeps duplicates; lookups take the first, so the stronger one still
  // wins.
  for (Integer i = n - 1; i >= 0; --i) {
    PCSSValue v = List.Value(i);
    if (!v || !v->PropRec) continue;
    if (WideKeyword(*v) != cwNone)
      ResolveWide(v, taken);
    else
      taken.push_back(v);
  }
  // The declarations already held go behind the new ones, so an appended list outranks them
  // whatever their weights were.
  taken.insert(taken.end(), FProps.begin(), FProps.end());
  // Lowest weight first: the winner decides whether the property counts as given,
  // and its decoder writes last. The set is stored with the list before the
  // decoders run (none reads it).
  TCSSproperties declared = PropertySet();
  std::vector<PCSSValue> decode;
  decode.reserve(size_t(n));
  auto apply = [&declared, &decode](PCSSValue v) {
    const TCSSProperty id = v->PropRec->Prop;
    // "width: auto" over "width: 10px" makes the width count as not given, while "margin-left:
    // auto" is a value of its own. The declaration is still kept in the list and decoded in both
    // cases.
    if (v->PropRec->PropType == cptLength && v->Measure.GetAuto() && !IsMargin(id))
      declared.Exclude(id);
    else
      declared.Include(id);
    decode.push_back(v);
  };
  for (Integer i = 0; i < n; ++i) {
    PCSSValue v = List.Value(i);
    if (!v || !v->PropRec) continue;
    if (WideKeyword(*v) == cwNone) {
      apply(v);
      continue;
    }
    // The keyword first cancels what weaker declarations gave, then what it resolves to is applied
    // in its place. With "width: 10px" below "width: initial", width is taken out and nothing is
    // put back, so it ends as not declared.
    declared.Exclude(v->PropRec->Prop);
    wide.clear();
    ResolveWide(v, wide);
    for (PCSSValue d : wide) apply(d);
  }
  FProps.Assign(std::move(taken), declared);
  for (PCSSValue v : decode) RunDecoder(this, v);
  UpdateGeneralProps();
}

// Builds a cascade that is tied to no element, so several styles can take it over through
// SetCascade. Returns true when a wide keyword was met: only then was Parent read, and the result
// may hold for children of that parent only. Out is refilled completely, whatever it held before.
bool TBaseElementStyle::MakeCascade(const TCSSWeightList& List, const TBaseElementStyle* Parent, TCascade& Out) {
  const Integer n = List.Count();
  const TIDItem* items = List.List();
  Out.Decode.clear();
  Out.Decode.reserve(size_t(n));
  // Scanning the empty list clears General and Relative and answers true, so SetCascade can copy
  // them like those of any other cascade.
  if (n == 0) {
    Out.Held.clear();
    Out.GeneralOwn = ScanGeneralProps(Out.Held, nullptr, Out.General, Out.Relative);
    return false;
  }
  // The winners, highest weight first (a wide keyword stands for what it
  // resolves to), and the set of what counts as given.
  thread_local std::vector<PCSSValue> tTaken, tWide;
  std::vector<PCSSValue>& taken = tTaken;
  std::vector<PCSSValue>& wide = tWide;
  taken.clear();
  bool parents = false;
  TCSSproperties seen, declared;
  for (Integer i = n - 1; i >= 0; --i) {
    auto* v = static_cast<PCSSValue>(items[i].FObject);
    // Going down from the highest weight, the first declaration of a property wins and later ones
    // are skipped. A wide keyword marks its property as well: with "color: inherit" above "color:
    // red", only the parent's colour is taken and red does not come back.
    if (!v || !v->PropRec || seen.Contains(v->PropRec->Prop)) continue;
    seen.Include(v->PropRec->Prop);
    if (WideKeyword(*v) != cwNone) {
      parents = true;
      ResolveWideOf(v, Parent, taken);
    } else {
      taken.push_back(v);
    }
  }
  const auto apply = [&declared, &Out](PCSSValue v) {
    const TCSSProperty id = v->PropRec->Prop;
    if (v->PropRec->PropType == cptLength && v->Measure.GetAuto() && !IsMargin(id))
      declared.Exclude(id);
    else
      declared.Include(id);
    // The styles that take the cascade run only the decoders that do something.
    if (v->Decoder != cdNone && !v->Tokens.empty()) Out.Decode.push_back(v);
  };
  // This pass goes over all declarations and not just the winners, from the lowest weight up, so
  // that in both the set and the decoded fields the strongest has the last word.
  for (Integer i = 0; i < n; ++i) {
    auto* v = static_cast<PCSSValue>(items[i].FObject);
    if (!v || !v->PropRec) continue;
    if (WideKeyword(*v) == cwNone) {
      apply(v);
      continue;
    }
    parents = true;
    declared.Exclude(v->PropRec->Prop);
    wide.clear();
    ResolveWideOf(v, Parent, wide);
    for (PCSSValue d : wide) apply(d);
  }
  // The list is copied here, not moved, because taken is the thread's scratch buffer and keeps its
  // capacity for the next cascade.
  Out.Held.Assign(taken, declared);
  // Without a style the scan cannot read the parent or the border widths. If it would need them it
  // answers false, and each style that takes the cascade works the flags out for itself.
  Out.GeneralOwn = ScanGeneralProps(Out.Held, nullptr, Out.General, Out.Relative);
  return parents;
}

// The list is stored and the decoders run before the flags are worked out, since
// UpdateGeneralProps may ask this style for its border widths.
void TBaseElementStyle::SetCascade(const TCascade& C) {
  FProps = C.Held;
  for (PCSSValue v : C.Decode) RunDecoder(this, v);
  if (C.GeneralOwn) {
    GeneralProps = C.General;
    RelativeProps = C.Relative;
  } else {
    UpdateGeneralProps();
  }
}

void TBaseElementStyle::DeleteProps(const TCSSproperties& Props) {
  // Table cells ask it at every restyle, and most hold none of the properties.
  const auto listed = [&Props](PCSSValue v) { return Props.Contains(v->PropRec->Prop); };
  // Both tests are needed, as a property can be in the set without a declaration in the list, or
  // in the list without being in the set ("width: auto").
  if (std::none_of(FProps.begin(), FProps.end(), listed) && PropertySet() - Props == PropertySet()) return;
  std::vector<PCSSValue> kept;
  for (PCSSValue v : FProps)
    if (!Props.Contains(v->PropRec->Prop)) kept.push_back(v);
  // Only the list, the set and the general flags change. Fields that a decoder has already written
  // from a deleted declaration keep their values.
  FProps.Assign(kept.size() != FProps.size() ? std::move(kept) : FProps.Get(), PropertySet() - Props);
  UpdateGeneralProps();
}

PCSSValue TBaseElementStyle::GetProp(TCSSProperty PropID) const { return FProps.Find(PropID); }

PCSSValue TBaseElementStyle::FindProp(TCSSProperty PropID, bool AInherited) const {
  // Ancestors without a style (or of another family) end the walk.
  for (const TStyledHTMLNode* node = FElement; node;) {
    const TBaseElementStyle* s = node->BaseStyle();
    if (!s) break;
    // The nearest style that declares the property ends the walk, even if it holds no declaration
    // for it and the answer is null.
    if (s->Declared(PropID)) return s->GetProp(PropID);
    if (!AInherited) break;
    node = AsStyledNode(node->Parent());
  }
  return nullptr;
}

// Returns where the base for percentages is stored, not its value, so a measure that keeps the
// pointer sees later layout changes. The pointer is good only as long as the box or style it
// points into. Null means that there is no base; without an element only the font size can serve.
const Single* TBaseElementStyle::GetPropParent(const TCSSPropRec& PropRec) const {
  if (!FElement) return PropRec.PercentBase == cpbFontSize ? &IntFontSize : nullptr;
  switch (PropRec.PercentBase) {
    case cpbElementWidth:
      return &FElement->AnchoredBox().InnerWidth;
    case cpbElementHeight:
      return &FElement->AnchoredBox().InnerHeight;
    case cpbFontSize:
      return &IntFontSize;
    case cpbContainerWidth:
    case cpbContainerHeight: {
      TStyledHTMLNode* c = FElement->Container();
      if (!c) return nullptr;
      return PropRec.PercentBase == cpbContainerWidth ? &c->AnchoredBox().InnerWidth : &c->AnchoredBox().InnerHeight;
    }
    default:
      return nullptr;
  }
}

void TBaseElementStyle::GetMeasureProp(TCSSProperty PropID, TMeasure& M, const Single* Base, bool AInherited,
                                       bool ATransitions) {
  // M is set to an initial 0 px first, so each early return below leaves a usable measure and
  // mfInitial tells it from a declared 0.
  M.FValue = 0;
  M.FMUnit = muPX;
  M.Flags = {mfInitial};
  M.Style = this;
  M.Calc = nullptr;
  M.Parent = Base;
  // A running transition shows even when the property is no longer declared: it
  // moves the value back to its default.
  if (ATransitions && Transitions() && GetTransitionMeasure(PropID, M)) return;
  if (!AInherited && !Declared(PropID)) {
    M.Parent = nullptr;
    return;
  }
  const PCSSValue d = AInherited ? FindProp(PropID, true) : GetProp(PropID);
  if (!d) return;
  // Copied field by field so that Style and Parent stay those of this style, even when the
  // declaration was found on an ancestor.
  M.FValue = d->Measure.FValue;
  M.FMUnit = d->Measure.FMUnit;
  M.Flags = d->Measure.Flags;
  M.Calc = d->Measure.Calc;
}

bool TBaseElementStyle::GetNumberProp(TCSSProperty PropID, Single& Res, bool AInherit, bool ATransitions) const {
  // Comes before the look at transitions: without AInherit, an undeclared property gives false
  // even while one is running. GetMeasureProp asks in the other order.
  if (!AInherit && !Declared(PropID)) return false;
  for (const TStyledHTMLNode* node = FElement; node;) {
    const TBaseElementStyle* s = node->BaseStyle();
    if (!s) return false;
    if (ATransitions && s->Transitions() && s->GetTransitionValue(PropID, Res)) return true;
    if (s->Declared(PropID))
      if (const PCSSValue d = s->GetProp(PropID); d && !d->Tokens.empty()) {
        Res = d->Tokens[0].AsFloat;
        return true;
      }
    // Also reached when the property is declared but has no tokens; with AInherit the search then
    // goes on at the parent.
    if (!AInherit) return false;
    node = AsStyledNode(node->Parent());
  }
  return false;
}

bool TBaseElementStyle::GetColorProp(TCSSProperty PropID, Cardinal& Res, bool AInherit, bool ATransitions) const {
  if (!AInherit && !Declared(PropID)) return false;
  const TStyledHTMLNode* node = FElement;
  while (node) {
    const TBaseElementStyle* s = node->BaseStyle();
    // Leaves the loop instead of returning, so that a search for the text colour can still end at
    // the element's default below.
    if (!s) break;
    if (ATransitions && s->Transitions() && s->GetTransitionColor(PropID, Res)) return true;
    if (s->Declared(PropID))
      if (const PCSSValue d = s->GetProp(PropID); d && !d->Tokens.empty()) {
        const TCSSToken& t = d->Tokens[0];
        // currentColor is the element's colour; for the colour itself, the parent's.
        const bool current = t.CType == ctIdent && SameText(t.Name, u"currentcolor");
        // The search restarts at s, the style that said currentColor. A border colour taken over
        // from an ancestor thus gets that ancestor's text colour, not this element's.
        if (current && PropID != cspColor) return s->GetColorProp(cspColor, Res, true, ATransitions);
        if (!d->IsInherit && !current) {
          Res = t.Color;
          return true;
        }
        AInherit = true;  // inherit passes to the parent whatever the caller asked
      }
    if (!AInherit) return false;
    node = AsStyledNode(node->Parent());
  }
  // Only the text colour has a default to fall back on. For every other property false tells the
  // caller that no colour was given.
  if (PropID == cspColor && FElement) {
    Res = FElement->GetDefaultTextColor();
    return true;
  }
  return false;
}

// A value in transition goes first, then the declaration held here; ancestors are not asked, and
// without a declaration the answer is 0. Lengths that need no base are settled at once: 1.5em at a
// font size of 20 gives 30.
Single TBaseElementStyle::GetMeasurePx(TCSSProperty PropID) {
  if (Single v; Transitions() && GetTransitionValue(PropID, v)) return v;
  const PCSSValue d = GetProp(PropID);
  if (!d) return 0;
  const TMeasure& m = d->Measure;
  Single px;
  switch (DeclaredPx(m, px)) {
    case THeldDeclarations::ekPx:
      return px;
    case THeldDeclarations::ekEm:
      return Single(double(px) * IntFontSize);
    default:
      break;
  }
  // Works on a copy, because the declaration is shared with other styles and must not get this
  // style's pointers.
  TMeasure c = m;
  c.Style = this;
  // rem and viewport units read no base (an absolute box's is found all the
  // same: that refreshes its rare block, which measures taken before read).
  const bool based = m.Calc || !(m.FMUnit == muREM || m.FMUnit == muVW || m.FMUnit == muVH) || fPosition == epAbsolute;
  // Every property measured here takes the width of the area as its base, the vertical margins and
  // paddings included.
  c.Parent = based ? AreaWidth() : nullptr;
  return c.GetPx();
}

// The quick way to an edge's pixels from the rule kept with the shared list; PropID must be the
// property that R was made for. What the rule cannot settle leaves the switch and is measured in
// full.
Single TBaseElementStyle::RuleEdgePx(const THeldDeclarations::TEdgeRule& R, TCSSProperty PropID) {
  switch (R.Kind) {
    case THeldDeclarations::ekFixed:
      return R.Px;
    case THeldDeclarations::ekPx:
      // Any transition on the style, even one for another property, rules out the shortcut,
      // because only GetMeasurePx asks for the moving value.
      if (!Transitions()) return R.Px;
      break;
    case THeldDeclarations::ekEm:
      if (!Transitions()) return Single(double(R.Px) * IntFontSize);
      break;
    case THeldDeclarations::ekRem:
      // As TMeasure::GetPx answers with the rem the style pass kept (an
      // absolute box's base is found there all the same, see GetMeasurePx).
      if (!Transitions() && RemPx != kRemUnknown && Zoom == 1.0f && fPosition != epAbsolute && FElement &&
          FElement->Parent())
        return Single(double(R.Px) * RemPx);
      break;
    default:
      break;
  }
  return Declared(PropID) ? GetMeasurePx(PropID) : 0;
}

TBaseElementStyle::TRareParts& TBaseElementStyle::Rare() {
  if (!FRare) FRare = new TRareParts;
  return *FRare;
}

void TBaseElementStyle::SetTransitions(std::unique_ptr<TFastStringList> Value) {
  // Setting null on a style without a rare block does nothing, so clearing does not allocate one.
  if (Value || FRare) Rare().Transitions = std::move(Value);
}

void TBaseElementStyle::SetAnimation(std::unique_ptr<TCSSAnimation> Value) {
  if (Value || FRare) Rare().Animation = std::move(Value);
}

// Makes the background on first use and ties its measures to this style and to the element's box
// by pointer. It therefore belongs to this one style and must not be handed to another. Without an
// element the sizes and positions get no base.
TElementBackground* TBaseElementStyle::GetBackground() {
  if (!FoundBackground()) {
    Rare().Background = std::make_unique<TElementBackground>();
    TElementBackground& b = *FRare->Background;
    for (TMeasure* m : {&b.SizeX, &b.SizeY, &b.PositionX, &b.PositionY, &b.Gradient.CenterX, &b.Gradient.CenterY,
                        &b.Gradient.RadiusX, &b.Gradient.RadiusY})
      m->Style = this;
    if (FElement) {
      b.SizeX.Parent = b.PositionX.Parent = &FElement->AnchoredBox().InnerWidth;
      b.SizeY.Parent = b.PositionY.Parent = &FElement->AnchoredBox().InnerHeight;
    }
  }
  return FRare->Background.get();
}

// Meant for the decoders of single animation properties, as each call marks the animation as
// declared. Code that only wants to look must use Animation() instead.
TCSSAnimation* TBaseElementStyle::GetAnimation() {
  if (!Animation()) {
    SetAnimation(std::make_unique<TCSSAnimation>());
    Animation()->IterationCount = 1;
  }
  Animation()->Declared = true;
  return Animation();
}

// Belongs between Reset, which would wipe these fields, and the decoders, whose values must
// replace the parent's.
void TBaseElementStyle::Inherit(TBaseElementStyle* Parent) {
  if (!Parent) return;
  if (Parent->Zoom != 1.0f) Zoom = Parent->Zoom;
  static const THtNameRef table(u"table");  // one record per name: no text compared
  // A table does not take over white space, word breaking and text style where its tag name
  // ignores case, but direction still passes to it.
  if (!(FElement && FElement->TagName().SameAs(table) && FElement->IgnoreTagCase())) {
    WhiteSpace = Parent->WhiteSpace;
    CalculatedWordBreak = Parent->CalculatedWordBreak;
    CalculatedTextStyle = Parent->CalculatedTextStyle;
  }
  CalculatedDirection = Parent->CalculatedDirection;
}

void TBaseElementStyle::Reset() {
  // The background object is emptied and not freed, so its memory and the pointers set up by
  // GetBackground last through a restyle.
  if (FoundBackground()) FRare->Background->Clear();
  fDisplay = dsInline;
  fPosition = epStatic;
  ZIndex = 0;
  Clear = 0;
  KeptTextAlign = 0;
  CalculatedTextStyle = {};
  WhiteSpace = wsNormal;
  CalculatedWordBreak = wbNormal;
  CalculatedDirection = cdLTR;
  CalculatedOpacity = 0;
  Visibility = cvVisible;
  Zoom = 1.0f;
  // The animation object stays. The decoders set Declared again if the new cascade still asks for
  // one, so a flag left false shows that it no longer does.
  if (Animation()) Animation()->Declared = false;
}

String TBaseElementStyle::FontFamily() {
  const PCSSValue d = FindProp(cspFontFamily, true);
  if (!d || d->Tokens.empty() || d->Tokens[0].Name == u"inherit")
    return FElement ? FElement->GetDefaultFontName() : String(u"Arial");
  String r;
  // Only the first family of the list is taken, its words joined by blanks: Times New Roman, serif
  // gives "Times New Roman".
  for (const TCSSToken& t : d->Tokens) {
    if (t.CType == ctComma) break;
    if (!r.empty()) r += u" ";
    r += t.Name;
  }
  return TrimRight(r);
}

// ---- Decoders ----------------------------------------------------------------------

void RunDecoder(TBaseElementStyle* Style, PCSSValue Decl) {
  if (Decl->Decoder == cdNone || Decl->Tokens.empty()) return;
  // Each run gets its own sequence, so a decoder can step through the tokens without leaving a
  // trace in the shared declaration.
  TCSSTokenSequence ts;
  ts.Init(&Decl->Tokens);
  switch (Decl->Decoder) {
    case cdValue:
      DecodeValueProc(Style, Decl, ts);
      break;
    case cdBackground:
      DecodeBackground(Style, Decl, ts);
      break;
    case cdDisplay:
      DecodeDisplay(Style, Decl, ts);
      break;
    case cdFontWeight:
      DecodeFontWeight(Style, Decl, ts);
      break;
    case cdWhiteSpace:
      DecodeWhiteSpace(Style, Decl, ts);
      break;
    default:
      break;
  }
}

void DecodeValueProc(TBaseElementStyle* Style, PCSSValue Decl, TCSSTokenSequence& TS) { Style->DecodeValue(Decl, TS); }

void DecodeDisplay(TBaseElementStyle* Style, PCSSValue Decl, TCSSTokenSequence&) {
  // The parent's decoded field is read, not its declaration. Without a styled parent the result is
  // inline.
  if (Decl->Code() == ccInheritCode) {
    TStyledHTMLNode* e = Style->Element();
    TStyledHTMLNode* p = e ? AsStyledNode(e->Parent()) : nullptr;
    Style->fDisplay = p && p->BaseStyle() ? p->BaseStyle()->fDisplay : dsInline;
  } else {
    Style->fDisplay = TDisplayStyle(LowByte(*Decl));
  }
}

void DecodeWhiteSpace(TBaseElementStyle* Style, PCSSValue Decl, TCSSTokenSequence&) {
  Style->WhiteSpace = TWhiteSpace(LowByte(*Decl));
}

void DecodeBackground(TBaseElementStyle* Style, PCSSValue, TCSSTokenSequence& TS) {
  // The colour is a property of its own: "background: #eee" on every cell of a
  // table of thousands makes no background object for any of them.
  if (!Style->FoundBackground() && TElementBackground::ColourOnly(TS)) return;
  Style->GetBackground()->Decode(TS);
}

void DecodeFontWeight(TBaseElementStyle* Style, PCSSValue Decl, TCSSTokenSequence& TS) {
  THtFontStyles& ts = Style->CalculatedTextStyle;
  const TCSSToken& t = *TS.T;
  if (t.CType == ctIdent) {
    const Cardinal code = Decl->Code();
    if (code == fwBold || code == fwBolder) {
      ts.Include(hfsBold);
    } else if (code == fwLighter) {
      ts.Exclude(hfsBold);
      ts.Include(hfsLight);
    } else {
      ts.Exclude(hfsBold);
    }
  } else if (t.CType == ctNumber) {
    Integer w;
    // Read from the token's text; a number that is no integer leaves the inherited weight as it
    // is.
    if (!TryStrToInt(t.Name, w)) return;
    ts.Exclude(hfsBold);
    // 700 is bold, but 600 is not. 300 to 399 are light, anything below 300 is ultra light, and
    // 400 to 600 set no mark.
    if (w > 600)
      ts.Include(hfsBold);
    else if (w >= 300 && w < 400)
      ts.Include(hfsLight);
    else if (w < 300)
      ts.Include(hfsUltraLight);
  } else {
    ts.Exclude(hfsBold);
  }
}

// Handles the properties whose values live in plain fields or in the rare block. A property
// without a case here changes nothing and is read from the held list when asked for. Most cases
// test the compiled code; some compare the first token's text.
void TBaseElementStyle::DecodeValue(PCSSValue Decl, TCSSTokenSequence& TS) {
  if (Decl->Name.size() < 2 || !TS.T) return;
  const TCSSToken& first = *TS.T;
  const Cardinal code = Decl->Code();
  const Byte low = Byte(code & 0xFF);
  const String& text = first.Name;
  TBaseElementStyle* parent = ParentStyle();
  switch (Decl->PropRec->Prop) {
    case cspPosition:
      // inherit (888) takes the parent's field; its low byte is no position.
      if (code == ccInheritCode)
        fPosition = parent ? parent->fPosition : epStatic;
      else if (low < EnumNames<TElementPosition>().Count())
        fPosition = TElementPosition(low);
      break;
    case cspTransition:
      DecodeTransitions(TS);
      break;
    case cspTextDecorationLine:
      if (code == ccInheritCode) {
        if (parent) {
          if (parent->CalculatedTextStyle.Contains(hfsUnderline))
            CalculatedTextStyle.Include(hfsUnderline);
          else
            CalculatedTextStyle.Exclude(hfsUnderline);
        }
      } else if (code == tlNone) {
        CalculatedTextStyle -= THtFontStyles{hfsUnderline, hfsStrikeOut};
      } else if (code == tlUnderline) {
        CalculatedTextStyle.Include(hfsUnderline);
      } else if (code == tlLineThrough) {
        CalculatedTextStyle.Include(hfsStrikeOut);
      }
      break;
    case cspTextDecoration:
      // Both lines are cleared first, so this replaces the decoration, whereas
      // text-decoration-line: underline adds to a strike-out already there.
      CalculatedTextStyle -= THtFontStyles{hfsUnderline, hfsStrikeOut};
      if (code == ccInheritCode) {
        if (parent) CalculatedTextStyle = parent->CalculatedTextStyle;
      } else {
        CalculatedTextStyle += ByteToFontStyles(low);
      }
      break;
    case cspFontStyle:
      if (text == u"italic")
        CalculatedTextStyle.Include(hfsItalic);
      else
        CalculatedTextStyle.Exclude(hfsItalic);
      break;
    case cspBackgroundImage:
      // "none" (each "background" shorthand without an image says it) leaves a
      // background as made: none is made for it.
      if (!FoundBackground() && TElementBackground::ColourOnly(TS)) break;
      // Image references resolve against the sheet that set them.
      GetBackground()->Decode(TS);
      if (Decl->Section) GetBackground()->BaseURL = Decl->Section->URL;
      break;
    case cspBackgroundPositionX:
      GetBackground()->PositionX.Decode(TS);
      break;
    case cspbackgroundPositionY:
      GetBackground()->PositionY.Decode(TS);
      break;
    case cspBackgroundPosition: {
      TElementBackground* b = GetBackground();
      // A leading "top" or "bottom" means that the pair is written vertical first: "top left" sets
      // PositionY and then PositionX. Anything else starts with the horizontal one. A single value
      // sets just its own axis.
      const bool vertical = text == u"top" || text == u"bottom";
      (vertical ? b->PositionY : b->PositionX).Decode(TS);
      if (TS.Next(1)) (vertical ? b->PositionX : b->PositionY).Decode(TS);
      break;
    }
    case cspBackgroundAttachment: {
      Integer v;
      if (KeywordToEnum<TBackgroundAttachment>(u"ba", text, v)) GetBackground()->Attachment = TBackgroundAttachment(v);
      break;
    }
    case cspBackgroundSize: {
      TElementBackground* b = GetBackground();
      if (text == u"cover") {
        b->Size = bsCover;
      } else if (text == u"contain") {
        b->Size = bsContain;
      } else {
        b->SizeX.Decode(TS);
        if (TS.Next(1)) b->SizeY.Decode(TS);
      }
      break;
    }
    // The range test here and for direction keeps a code that is no member of the enum out of the
    // field, which then stays as it was.
    case cspVisibility:
      if (code == ccInheritCode)
        Visibility = parent ? parent->Visibility : cvVisible;
      else if (low < EnumNames<TCSSVisibility>().Count())
        Visibility = TCSSVisibility(low);
      break;
    case cspZIndex:
      // Limited at both ends, so that -1e30 cannot overflow either.
      ZIndex = RoundToInt(std::clamp(double(first.AsFloat), -100000000.0, 100000000.0));
      break;
    case cspDirection:
      if (code == ccInheritCode)
        CalculatedDirection = parent ? parent->CalculatedDirection : cdLTR;
      else if (low < EnumNames<TCSSDirection>().Count())
        CalculatedDirection = TCSSDirection(low);
      break;
    // word-wrap, word-break and hyphens share the field CalculatedWordBreak, so among them the one
    // decoded last decides.
    case cspWordWrap:
      if (code == wwBreakWord) CalculatedWordBreak = wbBreakWord;
      break;
    case cspWordBreak:
      CalculatedWordBreak = TCSSWordBreak(low);
      break;
    case cspZoom:
      // 150% and 1.5 both give 1.5.
      Zoom = first.CType == ctPercentage ? first.AsFloat / 100 : first.AsFloat;
      break;
    case cspHyphens:
      if (code == chAuto) CalculatedWordBreak = wbHyphens;
      break;
    case cspAnimation:
      DecodeAnimation(TS);
      break;
    case cspAnimationName:
      GetAnimation()->Name = text;
      break;
    case cspAnimationDuration:
      GetAnimation()->Duration = DurationMs(first);
      break;
    case cspAnimationTimingFunction: {
      TCSSTiming tm;
      if (TimingOf(first, tm)) GetAnimation()->Timing = tm;
      break;
    }
    case cspClear:
      // The value for both sides, 3, is the 1 of left and the 2 of right together.
      if (text == u"left") Clear = 1;
      else if (text == u"right") Clear = 2;
      else if (text == u"both") Clear = 3;
      break;
    case cspCounterReset:
      // A second token gives the start value, so "item 3" starts at 3 and "item" alone at 0. The
      // counter belongs to the element, and a style without one skips this.
      if (FElement)
        FElement->SetCounter(text, Decl->Tokens.size() >= 2 ? RoundToInt(Decl->Tokens[1].AsFloat) : 0);
      break;
    case cspCounterIncrement:
      if (FElement) FElement->IncrementCounter(text);
      break;
    case cspTransitionDuration:
      // Changes the transitions that exist by now, so it has an effect only when it is decoded
      // after the "transition" that made them.
      if (Transitions())
        for (Integer i = 0; i < Transitions()->Count(); ++i)
          static_cast<TCSSTransition*>(Transitions()->Objects(i))->Duration = DurationMs(first);
      break;
    default:
      break;
  }
}

// The first dimension is the duration, and the last word before it that is no timing keyword is
// the name. Then come timing, delay and count, each optional: "fade 1s 500ms 3" gives the name
// fade, 1000 ms, the default tmEase, a delay of 500 and 3 runs.
void TBaseElementStyle::DecodeAnimation(TCSSTokenSequence& TS) {
  String name;
  while (TS.T && TS.T->CType != ctDimension) {
    TCSSTiming tm;
    if (TS.T->CType == ctIdent && !TimingOf(*TS.T, tm)) name = TS.T->Name;
    TS.Next(1);
  }
  // Without a duration the declaration is dropped and does not mark an animation as declared
  // either.
  if (!TS.T) return;
  const Integer duration = DurationMs(*TS.T);
  TS.Next(1);
  TCSSTiming timing = tmEase;
  if (TS.T && TimingOf(*TS.T, timing)) TS.Next(1);
  bool infinite = TS.T && TS.T->Name == u"infinite";
  const Integer delay = TS.T && TS.T->CType == ctDimension ? DelayMs(*TS.T) : 0;
  // An iteration count may follow: a plain number, or "infinite" after a delay.
  Integer count = 1;
  // A count is rounded up, so 2.5 runs 3 times; a negative one is ignored. From a million on it
  // becomes -1, the mark for endless, which also keeps the cast within range.
  for (; TS.T; TS.Next(1))
    if (TS.T->Name == u"infinite")
      infinite = true;
    else if (TS.T->CType == ctNumber && TS.T->AsFloat >= 0)
      count = TS.T->AsFloat >= 1e6f ? -1 : Integer(std::ceil(TS.T->AsFloat));
  // An animation that is already there keeps all its values; a repeated decode only renews
  // Declared.
  if (!Animation()) {
    SetAnimation(std::make_unique<TCSSAnimation>());
    Animation()->Name = name;
    Animation()->Duration = duration;
    Animation()->Delay = delay;
    Animation()->Timing = timing;
    Animation()->IterationCount = infinite ? -1 : count;
  }
  Animation()->Declared = true;
}

// Reads parts separated by commas, each with a name ("all" if none is given), a duration, and an
// optional timing and delay. "opacity 0.3s 100ms, width 1s" gives opacity 300 ms with a delay of
// 100, and width 1000 ms with a delay of -1.
void TBaseElementStyle::DecodeTransitions(TCSSTokenSequence& TS) {
  while (TS.T) {
    String name = u"all";
    while (TS.T && TS.T->CType != ctDimension) {
      TCSSTiming tm;
      if (TS.T->CType == ctIdent && !TimingOf(*TS.T, tm)) name = TS.T->Name;
      TS.Next(1);
    }
    // A part without a duration ends the reading; the transitions added before it stay.
    if (!TS.T) return;
    const Integer duration = DurationMs(*TS.T);
    TS.Next(1);
    TCSSTiming timing = tmEase;
    if (TS.T && TimingOf(*TS.T, timing)) TS.Next(1);
    // -1 marks a delay that was not given, which keeps it apart from a written 0.
    Integer delay = -1;
    if (TS.T && TS.T->CType == ctDimension) {
      delay = DelayMs(*TS.T);
      TS.Next(1);
    }
    if (!Transitions()) {
      SetTransitions(std::make_unique<TFastStringList>(true));
      Transitions()->SetSorted(true);
    }
    Integer at;
    auto add = [&](const String& key, TCSSPropRec* prop) {
      // The first entry for a key stays: a later part with the same name, or a second decode of
      // the declaration, does not replace it.
      if (Transitions()->Find(key, at)) return;
      auto* t = new TCSSTransition;
      t->Duration = duration;
      t->Timing = timing;
      t->Delay = delay;
      t->Prop = prop;
      Transitions()->AddObject(key, t);
    };
    if (name == u"inset") {
      // No property of its own here: its four sides move.
      for (const char16_t* side : {u"top", u"right", u"bottom", u"left"}) add(side, LookupPropRec(side));
    } else {
      // A shorthand's transition keeps the shorthand: the starter moves each longhand.
      add(name, LookupPropRec(name));
      // The image gets an entry of its own with a null Prop, so whoever reads Prop must allow for
      // null.
      if (name == u"background") add(u"background-image", nullptr);
    }
    if (TS.T && TS.T->CType == ctComma)
      TS.Next(1);
    else
      return;
  }
}

void TBaseElementStyle::UpdateGeneralProps() { ScanGeneralProps(FProps, this, GeneralProps, RelativeProps); }

// Sums up which kinds of box decoration the list asks for, so that callers need not search it.
// Self may be null for a list that belongs to no style yet. Then false means that the answer
// depends on the element and that both sets are incomplete and must not be used.
bool TBaseElementStyle::ScanGeneralProps(const THeldDeclarations& Held, TBaseElementStyle* Self,
                                         TCSSGeneralProperties& GeneralProps, TCSSGeneralProperties& RelativeProps) {
  GeneralProps = {};
  RelativeProps = {};
  bool borderShorthand = false;
  for (const PCSSValue v : Held) {
    const TCSSProperty id = v->PropRec->Prop;
    const TMeasure& m = v->Measure;
    switch (id) {
      case cspMarginLeft:
      case cspMarginTop:
      case cspMarginRight:
      case cspMarginBottom:
        // A calc() counts whatever FValue holds, since its result is not known here. A margin of
        // 5% enters both sets, one of 5px only GeneralProps, and a plain 0 neither.
        if (m.FValue != 0 || m.Calc) {
          GeneralProps.Include(cgMargin);
          if (m.FMUnit == muPercent) RelativeProps.Include(cgMargin);
        }
        break;
      case cspPaddingLeft:
      case cspPaddingTop:
      case cspPaddingRight:
      case cspPaddingBottom:
        if ((m.FValue != 0 || m.Calc) && !m.GetAuto()) {
          GeneralProps.Include(cgPadding);
          if (m.FMUnit == muPercent) RelativeProps.Include(cgPadding);
        }
        break;
      case cspBorderRadius:
        GeneralProps.Include(cgBorder);
        break;
      case cspBorderStyle:
      case cspBorderTopStyle:
      case cspBorderRightStyle:
      case cspBorderBottomStyle:
      case cspBorderLeftStyle:
        if (v->Code() != lsNone) GeneralProps.Include(cgBorder);
        break;
      case cspBackgroundColor: {
        const String& t = v->Tokens.empty() ? String() : v->Tokens[0].Name;
        if (t == u"none" || t == u"transparent") {
          GeneralProps.Exclude(cgBackground);
        } else if (v->IsInherit) {
          if (!Self) return false;
          // Reads the parent's finished flags, so the parent must have been updated before this
          // style.
          const TBaseElementStyle* p = Self->ParentStyle();
          if (p && p->GeneralProps.Contains(cgBackground)) GeneralProps.Include(cgBackground);
        } else {
          GeneralProps.Include(cgBackground);
        }
        break;
      }
      case cspBackgroundImage:
        GeneralProps.Include(cgBackground);
        break;
      case cspBorder:
      case cspBorderTop:
      case cspBorderRight:
      case cspBorderBottom:
      case cspBorderLeft:
        // Only noted here. The shorthand alone does not tell whether a border has a width, so the
        // style is asked once, after the loop.
        borderShorthand = true;
        break;
      default:
        break;
    }
  }
  if (borderShorthand && !Self) return false;
  // One side with a width is enough. "border: 0" adds nothing, but a mark already set by a radius
  // or a border style stays.
  if (borderShorthand && (Self->BorderTopWidth().FValue != 0 || Self->BorderRightWidth().FValue != 0 ||
                          Self->BorderBottomWidth().FValue != 0 || Self->BorderLeftWidth().FValue != 0))
    GeneralProps.Include(cgBorder);
  return true;
}
