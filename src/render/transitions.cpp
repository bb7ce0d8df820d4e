// CSS transitions started by a restyle: every property whose value changed moves
// from its old value to the new one on the animation thread. A colour runs as a
// TAnimatedColor, lengths, numbers and transform components as TAnimatedFloat;
// each writes into its TCSSTransition, where the style getters read it.
#include <algorithm>
#include <cmath>
#include <memory>

#include "css/animations.h"
#include "css/background.h"
#include "render/document.h"
#include "render/element.h"

namespace {

// The running animation of T leaves the document's list: the caller reads its
// last value and frees it. Nil when it ended meanwhile.
std::unique_ptr<TAbstractAnimation> TakeRunning(THtDocument* D, TCSSTransition* T) {
  std::unique_ptr<TAbstractAnimation> r;
  if (!D->FAnimationLock) return r;
  D->FAnimationLock->Enter();
  auto& list = D->FAnimations;
  // By the transition, never by a remembered address: the animation thread may
  // have freed the one that ran and a new one may sit at its place.
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a->Transition == T; });
  if (it != list.end()) {
    r = std::move(*it);
    list.erase(it);
  }
  D->FAnimationLock->Leave();
  return r;
}

// The longhands a transition of the shorthand P moves: the parts the property
// table gives, and for background and the border sides, which the parser splits
// by hand, these.
// Empty for a longhand.
std::vector<TCSSPropRec*> TransitionLonghands(const TCSSPropRec* P) {
  static const struct {
    const char16_t* Shorthand;
    std::initializer_list<const char16_t*> Longhands;
  } extra[] = {
      {u"background", {u"background-color", u"background-position-x", u"background-position-y"}},
      {u"border-top", {u"border-top-color", u"border-top-width"}},
      {u"border-right", {u"border-right-color", u"border-right-width"}},
      {u"border-bottom", {u"border-bottom-color", u"border-bottom-width"}},
      {u"border-left", {u"border-left-color", u"border-left-width"}},
  };
  std::vector<TCSSPropRec*> r;
  for (TCSSPropRec* part : P->Parts)
    if (part && part != P) r.push_back(part);
  for (const auto& e : extra)
    if (P->Name == e.Shorthand)
      for (const char16_t* n : e.Longhands)
        if (TCSSPropRec* part = LookupPropRec(n)) r.push_back(part);
  return r;
}

class TTransitionStarter {
 public:
  TTransitionStarter(TElementStyle* S, TElement* E, THtDocument* D) : S(S), E(E), D(D) {}

  // One property under one transition.
  void Property(TCSSPropRec* P, TCSSTransition* T) {
    if (!P) return;
    // A shorthand moves each of its longhands (margin, padding, background…),
    // unless the rules keep its value under its own name (border-color given by
    // border): then it moves as one, and the getters read it so.
    if (const std::vector<TCSSPropRec*> parts = TransitionLonghands(P);
        !parts.empty() && !S->FindProp(P->Prop, false) && !LastValueOf(P)) {
      for (TCSSPropRec* part : parts) Property(part, T);
      return;
    }
    const TCSSProperty id = P->Prop;
    if (id == cspUnknown || Done.Contains(id)) return;
    Done.Include(id);
    if (id == cspTransform) {
      Transform(T);
      return;
    }
    switch (P->PropType) {
      case cptLength: {
        TMeasure m;
        S->GetMeasureProp(id, m, S->GetPropParent(*P), false, false);
        const Single now = m.GetPx();
        Single was = 0;
        S->GetLastNumberProp(id, was, false);
        if (now != was) Number(P->Name, was, now, T, P);
        break;
      }
      case cptNumber: {
        if (id == cspTransitionDelay) break;
        Single now = P->DefaultValue, was = P->DefaultValue;
        S->GetNumberProp(id, now, false, false);
        S->GetLastNumberProp(id, was, false);
        if (now != was) Number(P->Name, was, now, T, P);
        break;
      }
      case cptColor: Color(P, T); break;
      default: break;
    }
  }

  // The transition of the property named Name: T itself when it names that very
  // property, else the element's own one, made as a copy of T when missing.
  TCSSTransition* TransitionFor(const String& Name, TCSSTransition* T, TCSSPropRec* P) {
    if (T->Prop && T->Prop->Name == Name) return T;
    Integer i;
    if (S->Transitions()->Find(Name, i)) {
      // Only one that runs this very property: getters find running values by it.
      auto* own = static_cast<TCSSTransition*>(S->Transitions()->Objects(i));
      if (own && own->Prop == P) return own;
    }
    auto* t = new TCSSTransition;
    t->Assign(*T);
    t->Prop = P;
    S->Transitions()->AddObject(Name, t);
    return t;
  }

 private:
  const TCSSPropValueRec* LastValueOf(const TCSSPropRec* P) const {
    for (const TCSSPropValueRec& r : S->FLastProps)
      if (r.PropRec == P && r.Value) return &r;
    return nullptr;
  }

  // The shorthand's delay when it gave one, else the transition-delay property.
  Integer DelayOf(const TCSSTransition* T) const { return T->Delay >= 0 ? T->Delay : S->TransitionDelay(); }

  TCSSAnimation* RunningAnimation() const {
    TCSSAnimation* a = S->Animation();
    return a && a->Declared && a->Steps.size() >= 2 ? a : nullptr;
  }

  void Number(const String& Name, Single From, Single To, TCSSTransition* T, TCSSPropRec* P) {
    TCSSTransition* t = TransitionFor(Name, T, P);
    if (t->Active)
      if (std::unique_ptr<TAbstractAnimation> run = TakeRunning(D, t)) From = t->FloatValue;
    auto* a = new TAnimatedFloat;
    a->Transition = t;
    a->Element = E;
    a->Timing = t->Timing;
    a->NeedRecalc = P && P->AffectsLayout;
    Integer duration = t->Duration;
    if (TCSSAnimation* anim = RunningAnimation()) {
      duration = anim->Duration;
      a->Animation = anim;
    }
    const Integer delay = DelayOf(t);
    t->Delay = delay;
    a->Start(From, To, duration, delay, &t->FloatValue);
    Start(t, a);
  }

  void Color(TCSSPropRec* P, TCSSTransition* T) {
    Cardinal now = 0;
    S->GetColorProp(P->Prop, now, false, false);
    const Cardinal was = S->GetLastColorProp(P->Prop, false);
    if (now == was) return;
    Cardinal from = now == 0 || was == 0 ? 0x00FFFFFFu : was;
    TCSSTransition* t = TransitionFor(P->Name, T, P);
    if (t->Active) {
      std::unique_ptr<TAbstractAnimation> run = TakeRunning(D, t);
      if (auto* c = dynamic_cast<TAnimatedColor*>(run.get())) {
        if (c->EndValue == now) {
          // Already on its way there: it goes on as it was.
          D->FAnimationLock->Enter();
          D->FAnimations.push_back(std::move(run));
          D->FAnimationLock->Leave();
          return;
        }
        from = c->LastValue;
      }
    }
    auto* a = new TAnimatedColor;
    a->Transition = t;
    a->Element = E;
    a->Timing = T->Timing;
    Integer duration = t->Duration;
    if (TCSSAnimation* anim = RunningAnimation())
      duration = Integer(std::lround(double(anim->Duration) * anim->StepDuration / 100));
    a->Start(from, now, duration, DelayOf(t), &t->ColorValue);
    Start(t, a);
  }

  void Start(TCSSTransition* T, TAbstractAnimation* A) {
    T->Animation = A;
    T->Active = true;
    D->AddAnimation(A);
  }

  // Each component of the transform that moved runs on its own.
  void Transform(TCSSTransition* T) {
    TTransform now, was;
    S->GetTransform(now, false);
    was.Style = S;
    was.Clear();
    for (const TCSSPropValueRec& r : S->FLastProps)
      if (r.PropRec && r.PropRec->Prop == cspTransform && r.Value) {
        TCSSTokenSequence ts;
        ts.Init(&r.Value->Tokens);
        was.Decode(ts);
        break;
      }
    struct TPart {
      const char16_t* Name;
      Single (*Get)(TTransform&);
    };
    static const TPart parts[] = {
        {u"transform.x", [](TTransform& t) { return t.TranslateX(false) ? t.TranslateX(false)->GetPx() : 0.0f; }},
        {u"transform.y", [](TTransform& t) { return t.TranslateY(false) ? t.TranslateY(false)->GetPx() : 0.0f; }},
        {u"transform.sx", [](TTransform& t) { return t.ScaleX(false) ? t.ScaleX(false)->FValue : 1.0f; }},
        {u"transform.sy", [](TTransform& t) { return t.ScaleY(false) ? t.ScaleY(false)->FValue : 1.0f; }},
        {u"transform.r", [](TTransform& t) { return t.Rotate(false) ? t.Rotate(false)->FValue : 0.0f; }},
        {u"transform.rx", [](TTransform& t) { return t.RotateX(false) ? t.RotateX(false)->FValue : 0.0f; }},
    };
    TCSSPropRec* P = LookupPropRec(u"transform");
    for (const TPart& p : parts) {
      const Single a = p.Get(was), b = p.Get(now);
      if (a != b) Number(p.Name, a, b, T, P);
    }
  }

  TElementStyle* S;
  TElement* E;
  THtDocument* D;
  TCSSproperties Done;
};

}  // namespace

Integer TElementStyle::ApplyTransitions() {
  auto* E = dynamic_cast<TElement*>(Element());
  THtDocument* D = E ? E->Document() : nullptr;
  // 1.
  if (!D || D->Paged || !D->EnableAnimations || !Transitions() || Transitions()->Count() == 0 || FLastProps.empty())
    return 0;
  TTransitionStarter starter(this, E, D);
  // 2. "all" covers every declared property, then those that were set and are not now.
  TCSSTransition* all = nullptr;
  for (Integer i = 0; i < Transitions()->Count() && !all; ++i) {
    auto* t = static_cast<TCSSTransition*>(Transitions()->Objects(i));
    if (t && !t->Prop && Transitions()->Strings(i) == u"all") all = t;
  }
  if (all) {
    const std::vector<PCSSValue> props = FProps;
    for (const PCSSValue d : props)
      if (d && d->PropRec && d->PropRec->Prop != cspUnknown) starter.Property(d->PropRec, all);
    const std::vector<TCSSPropValueRec> last = FLastProps;
    for (const TCSSPropValueRec& r : last)
      if (r.PropRec && r.PropRec->Prop != cspUnknown && !Declared(r.PropRec->Prop))
        starter.Property(r.PropRec, all);
    return 0;
  }
  // Transitions made for single properties of "all" are in the list too; a copy
  // of the list keeps the walk safe while transform parts add entries.
  std::vector<TCSSTransition*> named;
  for (Integer i = 0; i < Transitions()->Count(); ++i)
    if (auto* t = static_cast<TCSSTransition*>(Transitions()->Objects(i)); t && t->Prop) named.push_back(t);
  for (TCSSTransition* t : named) starter.Property(t->Prop, t);
  return 0;
}
