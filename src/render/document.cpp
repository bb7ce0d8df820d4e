#include "render/document.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "css/builtinsheets.h"

VM_IMPLEMENT_CLASS(TDocSelection)
VM_IMPLEMENT_CLASS(THtMouseEvent)
VM_IMPLEMENT_CLASS(THtScriptAdapter)
VM_IMPLEMENT_CLASS(THtDocument)

THtScriptAdapterFactory& ScriptAdapterClass() {
  static THtScriptAdapterFactory f = nullptr;
  return f;
}

// ---- Own style sheet cache ---------------------------------------------------------------

namespace {

struct TSelfStyleCache {
  std::mutex Lock;
  std::map<String, std::shared_ptr<TCSSStyleSheet>> Sheets;
};

TSelfStyleCache& SelfStyleCache() {
  static TSelfStyleCache c;
  return c;
}

}  // namespace

std::shared_ptr<TCSSStyleSheet> TSelfStyles::FindSS(const String& Key) {
  TSelfStyleCache& c = SelfStyleCache();
  std::lock_guard<std::mutex> g(c.Lock);
  auto it = c.Sheets.find(Key);
  return it == c.Sheets.end() ? nullptr : it->second;
}

std::shared_ptr<TCSSStyleSheet> TSelfStyles::AddSS(const String& Key, std::shared_ptr<TCSSStyleSheet> ASheet) {
  TSelfStyleCache& c = SelfStyleCache();
  std::lock_guard<std::mutex> g(c.Lock);
  auto [it, added] = c.Sheets.emplace(Key, std::move(ASheet));
  return it->second;
}

Integer TSelfStyles::Count() {
  TSelfStyleCache& c = SelfStyleCache();
  std::lock_guard<std::mutex> g(c.Lock);
  return Integer(c.Sheets.size());
}

void TSelfStyles::Clear() {
  TSelfStyleCache& c = SelfStyleCache();
  std::lock_guard<std::mutex> g(c.Lock);
  c.Sheets.clear();
}

TElementClasses& ElementClassRegistry() {
  static TElementClasses* r = [] {
    auto* c = new TElementClasses;
    c->FDefaultClass = NodeClassOf<TElement>();
    c->FTextClass = NodeClassOf<TElement>();
    return c;
  }();
  return *r;
}

// ---- Document ------------------------------------------------------------------------------------

THtDocument::THtDocument()
    : Selection(std::make_unique<TDocSelection>()), Event(std::make_unique<THtMouseEvent>()) {
  Document = this;
  Container = this;
  Styles = std::make_shared<TCSSStyleSheet>();
  // The root's font size, which every relative size starts from: a page's medium.
  if (FStyle) FStyle->IntFontSize = 16;
}

THtDocument::~THtDocument() {
  // The elements tell the document they go while its fields still exist.
  Flags.Include(efDestroying);
  if (THtNodeList* l = ChildNodeList()) l->Clear();
  delete Before;
  Before = nullptr;
  delete After;
  After = nullptr;
}

THtNodeClass THtDocument::GetElementClass(const String& ATag, THtNode* /*ARoot*/) {
  THtNodeClass c = ElementClassRegistry().GetElementClass(ATag);
  return c ? c : NodeClassOf<TElement>();
}

void THtDocument::ElementDestroyed(TElement* E) {
  if (Flags.Contains(efDestroying)) return;
  if (Selection && (Selection->RealStartElement == E || Selection->RealEndElement == E)) Selection->Clear();
  if (SizingElement == E) SizingElement = nullptr;
  if (DragElement == E) DragElement = nullptr;
  if (ActiveTable == E) ActiveTable = nullptr;
  if (BodyElement == E) BodyElement = nullptr;
  const auto survivor = [&](TElement* X) {
    TElement* p = X->GetParent();
    while (p && p->Flags.Contains(efDestroying)) p = p->GetParent();
    return p;
  };
  if (HoverElement == E) HoverElement = survivor(E);
  if (PressedElement == E) PressedElement = survivor(E);
  std::erase_if(ElementEvents, [&](const THtElementEventRec& r) { return r.Element == E; });
  std::erase(TransitionElements, E);
  std::erase(RunningElements, E);
  DeleteElementAnimations(E);
  if (OnElementDeleted) OnElementDeleted(this, E);
  NeedRecalc = true;
}

void THtDocument::AddAnimation(const THtAnimatedElement& A) {
  for (const THtAnimatedElement& a : Animations)
    if (a.Element == A.Element) return;
  Animations.push_back(A);
}

void THtDocument::DeleteElementAnimations(TElement* E) {
  std::erase_if(Animations, [&](const THtAnimatedElement& a) { return a.Element == E; });
}

void THtDocument::AddElementEvent(TElement* Element, const String& AEvent, TShiftState Shift) {
  ElementEvents.push_back({Element, AEvent, Shift});
}

THtScriptAdapter* THtDocument::GetScriptAdapter() {
  if (!FScriptAdapter)
    if (THtScriptAdapterFactory f = ScriptAdapterClass()) FScriptAdapter.reset(f(this));
  return FScriptAdapter.get();
}

void THtDocument::StyleSheetChanged() {
  std::vector<TStyledHTMLNode*> stack{this};
  while (!stack.empty()) {
    TStyledHTMLNode* n = stack.back();
    stack.pop_back();
    if (TBaseElementStyle* s = n->BaseStyle()) {
      s->FProps.clear();
      s->FLastProps.clear();
      s->PropertySet = {};
    }
    n->Flags.Exclude(efStyleCalculated);
    n->Flags.Exclude(efSelfStyleProcessed);
    if (n->Before) stack.push_back(n->Before);
    if (n->After) stack.push_back(n->After);
    for (THtNode* c : n->Children())
      if (TStyledHTMLNode* e = AsStyledNode(c)) stack.push_back(e);
  }
  SetChanged(true);
}

TElement* THtDocument::FindBodyElement() {
  // html > body, or a body straight under the document.
  for (THtNode* c : Children()) {
    if (SameText(c->Tag(), u"body") && c->Is<TElement>()) return static_cast<TElement*>(c);
    if (SameText(c->Tag(), u"html"))
      for (THtNode* b : c->Children())
        if (SameText(b->Tag(), u"body") && b->Is<TElement>()) return static_cast<TElement*>(b);
  }
  return nullptr;
}

void THtDocument::RecalcStyles() {
  Flags.Exclude(efStyleCalculated);
  CalcDocumentStyle();
}

bool THtDocument::CalcDocumentStyle() {
  if (!BodyElement) BodyElement = FindBodyElement();
  // Another media branch applies: every element is computed again.
  if (Styles && Styles->TestMediaSets(Media, Integer(std::lround(ClientWidth)), DeviceWidth))
    Flags.Exclude(efStyleCalculated);
  if (IndexesStale) {
    FIndexCounter = 0;
    UpdateIndexes();
    IndexesStale = false;
  }
  const bool was = InFullPass;
  InFullPass = true;
  bool r = false;
  try {
    r = CalcStyle(Styles.get());
  } catch (...) {
    InFullPass = was;
    throw;
  }
  InFullPass = was;
  return r;
}

Single THtDocument::PageBottom() {
  if (Paged) return PageHeightPixels - FootnotesHeight - PageMarginTop - PageMarginBottom;
  return OuterRect.Bottom;
}
