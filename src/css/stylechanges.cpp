// Style change tracking: the declarations remembered when a restyle begins, their
// comparison with the new ones (relayout or repaint), the values transitions start
// from, and the switching of pseudo-classes.
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "css/elementstyle.h"
#include "css/stylednode.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"

namespace {

// The tolerance is a ten-thousandth of the smaller magnitude, but at least 0.0001. So 1000 and
// 1000.05 are the same (tolerance 0.1), while 0 and 0.001 differ. A NaN on either side compares as
// different.
bool SameFloat(Single a, Single b) {
  const Single tol = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-4f, 1e-4f);
  return std::fabs(a - b) <= tol;
}

// A missing record reads as cspUnknown, so callers skip null and unknown entries with one test.
TCSSProperty IdOf(const TCSSPropRec* P) { return P ? P->Prop : cspUnknown; }

// With duplicates the first record in list order answers. The pointer leads into the list itself
// and holds only until that list changes.
const TCSSPropValueRec* FindLast(const TBaseElementStyle* S, TCSSProperty PropID) {
  for (const TCSSPropValueRec& r : S->FLastProps)
    if (IdOf(r.PropRec) == PropID) return &r;
  return nullptr;
}

// The remembered record of PropID on the element, or with AInherit on the nearest
// ancestor that has one.
const TCSSPropValueRec* FindLastUp(const TBaseElementStyle* S, TCSSProperty PropID, bool AInherit) {
  if (const TCSSPropValueRec* r = FindLast(S, PropID)) return r;
  if (!AInherit) return nullptr;
  for (THtNode* n = S->Element() ? S->Element()->Parent() : nullptr; n; n = n->Parent()) {
    const TStyledHTMLNode* e = AsStyledNode(n);
    // An ancestor that is not a styled node or has no style is stepped over; the walk goes on to
    // the root.
    if (!e || !e->BaseStyle()) continue;
    if (const TCSSPropValueRec* r = FindLast(e->BaseStyle(), PropID)) return r;
  }
  return nullptr;
}

// Order counts, and positions must agree exactly in number and unit, without the tolerance of
// SameFloat.
bool SameStops(const std::vector<TGradientStop>& a, const std::vector<TGradientStop>& b) {
  if (&a == &b) return true;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Color != b[i].Color || a[i].Position.FValue != b[i].Position.FValue ||
        a[i].Position.FMUnit != b[i].Position.FMUnit)
      return false;
  return true;
}

}  // namespace

// ---- The table of remembered lists ----------------------------------------------------------

namespace {

// Styles of documents on several threads restyle at once: the table is split
// into parts with a lock each, chosen by the address.
struct TLastPropsPart {
  std::mutex Lock;
  std::unordered_map<const TLastProps*, TLastProps::TList> Lists;
};

TLastPropsPart& PartOf(const TLastProps* P) {
  static TLastPropsPart parts[64];
  // The shift drops the low address bits, which alignment makes alike: objects 64 bytes apart land
  // 4 parts apart.
  return parts[(reinterpret_cast<uintptr_t>(P) >> 4) % 64];
}

}  // namespace

// The entry must exist, since the result of the search is used untested; operator= asks FHeld
// first.
const TLastProps::TList& TLastProps::List() const {
  TLastPropsPart& part = PartOf(this);
  std::lock_guard lock(part.Lock);
  // Entries do not move when others come and go: the reference outlives the lock.
  return part.Lists.find(this)->second;
}

// Makes an empty list on first use. FHeld then records that the table has an entry, so an object
// without one can be cleared without taking a lock.
TLastProps::TList& TLastProps::Own() {
  TLastPropsPart& part = PartOf(this);
  std::lock_guard lock(part.Lock);
  FHeld = true;
  return part.Lists[this];
}

void TLastProps::clear() {
  if (!FHeld) return;
  TLastPropsPart& part = PartOf(this);
  std::lock_guard lock(part.Lock);
  // References handed out by List or Own end here.
  part.Lists.erase(this);
  FHeld = false;
}

void TLastProps::pop_back() {
  if (!FHeld) return;
  TList& l = Own();
  l.pop_back();
  // The entry goes with its last record. Own has released the part's lock by now, which matters
  // because clear takes the same lock again and the mutex is not recursive.
  if (l.empty()) clear();
}

TLastProps& TLastProps::operator=(const TLastProps& Other) {
  if (this == &Other) return *this;
  if (!Other.FHeld) {
    clear();
    return *this;
  }
  // The copy is finished before Own runs, so the locks of the two objects' parts are taken one
  // after the other, never together. Two threads assigning in opposite directions cannot block
  // each other.
  TList copy = Other.List();
  Own() = std::move(copy);
  return *this;
}

// Hands back the list so that the caller can fill the records without a locked look-up for each;
// null when Count is 0.
TLastProps::TList* TLastProps::assign(size_t Count, const TCSSPropValueRec& Value) {
  if (Count == 0) {
    clear();
    return nullptr;
  }
  TList& l = Own();
  l.assign(Count, Value);
  return &l;
}

// ---- Change tracking ---------------------------------------------------------------------------

void TBaseElementStyle::SaveLastProps() {
  // One record per declaration, at the same index, null declarations included: SameStyle compares
  // the two counts. With no declarations the pointer is null, and the loop below does not run.
  TLastProps::TList* last = FLastProps.assign(FProps.size(), TCSSPropValueRec());
  for (size_t i = 0; i < FProps.size(); ++i) {
    TCSSPropValueRec& r = (*last)[i];
    const PCSSValue d = FProps[i];
    r.Value = d;
    r.PropRec = d ? d->PropRec : nullptr;
    if (!d || IdOf(r.PropRec) == cspUnknown) continue;
    switch (r.PropRec->PropType) {
      case cptLength: {
        TMeasure m;
        m.Init(this);
        // The parent measure is set before decoding, so that the tokens are resolved with it in
        // place.
        m.Parent = GetPropParent(*r.PropRec);
        if (!d->Tokens.empty()) {
          TCSSTokenSequence ts;
          ts.Init(&d->Tokens);
          m.Decode(ts);
        }
        // A length is kept twice: Data holds the pixels as float bits, Raw the decoded number that
        // StyleChanged compares.
        r.Data = std::bit_cast<Cardinal>(m.GetPx());
        r.Raw = m.FValue;
        break;
      }
      case cptNumber:
      case cptColor:
      case cptEnum:
        if (!d->Tokens.empty()) r.Data = d->Code();
        break;
      case cptComplex: r.Data = d->Hash(); break;
      default: break;
    }
  }
}

// Numbers are kept as float bits, as SaveLastProps keeps them: stored as an
// integer, 0.5 would read back as 0 and 1 as a denormal.
void TBaseElementStyle::SetLastPropValue(const String& PropName, const Variant& Value) {
  TCSSPropRec* p = LookupPropRec(LowerCase(PropName));
  if (!p) return;
  const auto Store = [&](TCSSPropValueRec& r) {
    try {
      if (p->PropType == cptLength || p->PropType == cptNumber) {
        // The conversion comes before any assignment, so a value that throws leaves the record
        // untouched.
        const Single f = Single(Value.AsDouble());
        r.Data = std::bit_cast<Cardinal>(f);
        if (p->PropType == cptLength) r.Raw = f;
      } else
        r.Data = Cardinal(Value.AsInteger());
    } catch (const Exception&) {
      // A value that is no number changes nothing.
    }
  };
  // Only the first matching record is set, the one that FindLast finds for this entry.
  if (TLastProps::TList* last = FLastProps.Writable())
    for (TCSSPropValueRec& r : *last)
      if (r.PropRec == p) {
        Store(r);
        return;
      }
  // Nothing remembered yet: a record is made from the current declaration. A property that is not
  // declared either is left alone.
  for (const PCSSValue d : FProps)
    if (d && d->PropRec == p) {
      TCSSPropValueRec r;
      r.Value = d;
      r.PropRec = p;
      Store(r);
      FLastProps.push_back(r);
      return;
    }
}

// The element's default text colour stands in only for an inherited cspColor; otherwise a missing
// record gives 0, which a caller cannot tell from a remembered 0.
Cardinal TBaseElementStyle::GetLastColorProp(TCSSProperty PropID, bool AInherit) const {
  if (const TCSSPropValueRec* r = FindLastUp(this, PropID, AInherit)) return r->Data;
  if (AInherit && PropID == cspColor && FElement) return FElement->GetDefaultTextColor();
  return 0;
}

bool TBaseElementStyle::GetLastNumberProp(TCSSProperty PropID, Single& Res, bool AInherit) const {
  const TCSSPropValueRec* r = FindLastUp(this, PropID, AInherit);
  // Res keeps its old value when nothing is remembered.
  if (!r) return false;
  Res = r->DataAsFloat();
  return true;
}

// The two flags are only raised here, never lowered, so the caller sets their starting values. The
// first change that affects layout ends the search, since both flags are up by then.
bool TBaseElementStyle::StyleChanged(bool& NeedRecalc, bool& NeedRepaint) {
  if (FProps.empty()) {
    if (FLastProps.empty()) return false;
    NeedRepaint = true;
    for (const TCSSPropValueRec& r : FLastProps)
      if (r.PropRec && r.PropRec->AffectsLayout) {
        NeedRecalc = true;
        return true;
      }
    return false;
  }
  // The first remembered record of each id, found without a search per declaration.
  std::vector<const TCSSPropValueRec*> last;
  for (const TCSSPropValueRec& r : FLastProps) {
    const size_t id = size_t(IdOf(r.PropRec));
    // The table is indexed by id and grows to the highest one met: ids 3 and 7 give 8 slots, the
    // unused ones null.
    if (id >= last.size()) last.resize(id + 1, nullptr);
    if (!last[id]) last[id] = &r;
  }
  TCSSproperties seen;
  bool result = false;
  for (const PCSSValue d : FProps) {
    const TCSSProperty id = d ? IdOf(d->PropRec) : cspUnknown;
    // The first declaration of an id decides; later ones of the same id are not compared.
    if (id == cspUnknown || seen.Contains(id)) continue;
    seen.Include(id);
    const TCSSPropValueRec* r = size_t(id) < last.size() ? last[size_t(id)] : nullptr;
    // Matched by the entry itself: another entry of the same id is not it.
    if (r && r->PropRec != d->PropRec) {
      r = nullptr;
      for (const TCSSPropValueRec& x : FLastProps)
        if (x.PropRec == d->PropRec) {
          r = &x;
          break;
        }
    }
    // A declaration with no remembered record is new and counts as changed. Where a record exists,
    // types without a case below count as unchanged.
    bool changed = !r;
    if (r) switch (d->PropRec->PropType) {
        case cptLength: changed = !d->Measure.Calc && !SameFloat(d->Measure.FValue, r->Raw); break;
        case cptNumber:
          changed = !SameFloat(d->Tokens.empty() ? 0 : d->Tokens[0].AsFloat, r->DataAsFloat());
          break;
        case cptColor:
        case cptEnum: changed = d->Code() != r->Data; break;
        // Another value object counts as a change even with an equal hash; the hash also catches
        // the same object with altered content.
        case cptComplex: changed = r->Value != d || d->Hash() != r->Data; break;
        default: break;
      }
    if (!changed) continue;
    NeedRepaint = true;
    result = true;
    if (d->PropRec->AffectsLayout) {
      NeedRecalc = true;
      return true;
    }
  }
  // By now seen holds the id of every current declaration, so a remembered id outside it was
  // removed. Skipping cspUnknown also skips null records, which lets PropRec be read below.
  for (const TCSSPropValueRec& r : FLastProps) {
    const TCSSProperty id = IdOf(r.PropRec);
    if (id == cspUnknown || seen.Contains(id)) continue;
    seen.Include(id);  // removed
    NeedRepaint = true;
    result = true;
    if (r.PropRec->AffectsLayout) {
      NeedRecalc = true;
      return true;
    }
  }
  return result;
}

// The count check sets this style against its own remembered list; only the backgrounds are
// compared with Other.
bool TBaseElementStyle::SameStyle(TBaseElementStyle* Other, bool Force) {
  if (Force) return true;
  if (FProps.size() != FLastProps.size()) return false;
  const bool mine = FoundBackground() != nullptr, theirs = Other && Other->FoundBackground();
  if (!mine && !theirs) return true;
  // Reached with a null Other only when this style has a background, so that is a difference;
  // without one, null already counted as the same above.
  if (!Other) return false;
  const TElementBackground* a = GetBackground();
  const TElementBackground* b = Other->GetBackground();
  const bool sa = !a->Gradient.Stops.empty(), sb = !b->Gradient.Stops.empty();
  if (sa && sb) return SameStops(a->Gradient.Stops, b->Gradient.Stops);
  // A gradient on one side only is a difference; with none on either side the images decide.
  if (sa != sb) return false;
  return a->Image == b->Image;
}

bool TBaseElementStyle::ApplyPseudoClass(TCSSPseudoClass PClass, bool Add) {
  // Already in the wanted state: the element is not told, which spares a needless restyle.
  if (CurrentPC.Contains(PClass) == Add) return false;
  if (Add)
    CurrentPC.Include(PClass);
  else
    CurrentPC.Exclude(PClass);
  // Told after the set has changed, so the element sees the new state; TStyledHTMLNode marks its
  // styled parent's style and its own stale.
  if (FElement) FElement->PseudoClassChanged(PClass);
  return true;
}
