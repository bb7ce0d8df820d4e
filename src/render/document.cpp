// The document object: construction and destruction, the canvas class, the
// script adapter, scroll offsets, URL text, and the references to elements the
// document drops when an element goes.
#include "render/document.h"

#include <algorithm>
#include <cmath>

#include "css/builtinsheets.h"
#include "draw/refcanvas.h"
#include "render/docanimation.h"
#include "render/docsection.h"

VM_IMPLEMENT_CLASS(TDocSelection)
VM_IMPLEMENT_CLASS(THtDocument)

namespace {

// The class's shared collection; a class without one gets a collection of the
// document's own (freed with it).
THtFontCollection* CollectionFor(THtCanvasClass C, bool Threaded) {
  THtFontCollection* fc = Threaded ? nullptr : C->SharedFontCollection();
  return fc ? fc : C->CreateFontCollection();
}

void FreeCollection(THtFontCollection*& FC, THtCanvasClass C) {
  if (FC && FC != C->SharedFontCollection()) delete FC;
  FC = nullptr;
}

}  // namespace

THtDocument::THtDocument(THtCanvasClass ACanvasClass, bool AThreaded) {
  // 1-3.
  InitElementClasses();
  SetDocument(this);
  // 4, 5.
  CanvasClass = ACanvasClass ? ACanvasClass : HtDefaultCanvasClass;
  if (!CanvasClass) throw EHtmlParserException(u"No canvas class provided to HTML document");
  FontCollection = CollectionFor(CanvasClass, AThreaded);
  // 7, 8.
  FElementWeights.SetCapacity(16);
  Selection = std::make_unique<TDocSelection>(this);
  Event = std::make_unique<THtMouseEvent>();
  if (BaseStyle()) BaseStyle()->fDisplay = dsBlock;
  // 9, 10. The pseudo-class index starts with what the default sheet's rules use.
  Styles = std::make_shared<TCSSStyleSheet>();
  // Imported sheets are read where their @import stands, at any depth.
  Styles->OnLoadImport = [this](const String& AURL) { return GetURL(AURL, nullptr); };
  if (const auto& ds = DefaultStyleSheet(); ds && ds->Main && ds->Main->PseudoClasses && Styles->Main &&
                                            Styles->Main->PseudoClasses)
    Styles->Main->PseudoClasses->PseudoFlags = ds->Main->PseudoClasses->PseudoFlags;
  if (THtGlobal* g = HtGlobalInstance(); g && g->GetStyles()->Count() > 0) {
    TCSSStyleSheet* gs = g->StyleSheet();
    // The copy shares the global sheet's rules; the global sheet outlives documents.
    Styles->Assign(std::shared_ptr<TCSSStyleSheet>(std::shared_ptr<TCSSStyleSheet>(), gs));
  }
  // 11, 12.
  FLock = std::make_unique<TCriticalSection>();
  Surface.reset(CanvasClass->Create());
  Surface->SetFontCollection(FontCollection);
  // 13-15.
  DoubleBuffered = CanvasClass->GetFlags().Contains(hcfNeedBuffer);
  FindContainer();
}

void THtDocument::operator delete(THtDocument* P, std::destroying_delete_t, size_t Size) noexcept {
  P->LeaveThreads();
  P->~THtDocument();
  TElement::operator delete(P, Size);
}

void THtDocument::LeaveThreads() {
  if (TAnimationThread* t = AnimationThreadInstance()) t->UnregisterDoc(this);
  // Waits for a fetch of this document the loader is running.
  if (THtGlobal* g = HtGlobalInstance()) g->UnsubscribeLoads(this);
}

THtDocument::~THtDocument() {
  Destroying = true;
  // The animation thread and the loader let go of the document before anything
  // goes (already done when it was deleted).
  LeaveThreads();
  // The elements tell the document they go while its fields still exist.
  Flags.Include(efDestroying);
  FTransitionElements.clear();
  // Before the elements: each would otherwise walk the list as it goes.
  DeleteAllAnimations();
  FreeChildren();
  FAnimationLock.reset();
  B.reset();
  FRootFlow.reset();
  ResetSelfFlow();
  if (FOwnsScriptAdapter) delete FScriptAdapter;
  FScriptAdapter = nullptr;
  Surface.reset();
  if (CanvasClass) FreeCollection(FontCollection, CanvasClass);
}

void THtDocument::AddRunningElement(TElement* Element) {
  const TElementStyle* s = Element ? Element->GetStyle() : nullptr;
  if (!s || s->Float() == fFootNote) return;
  if (std::find(FRunningElements.begin(), FRunningElements.end(), Element) == FRunningElements.end())
    FRunningElements.push_back(Element);
}

void THtDocument::FindContainer() {
  SetContainer(this);
  CalcFontSize();
}

void THtDocument::SetCanvasClass(THtCanvasClass Value) {
  if (!Value || Value == CanvasClass) return;
  if (BackgroundImageLoading && FImages && FImages->Count() > 0)
    throw EHtmlParserException(u"Cannot change canvas class while loading images");
  // A recording class that measures with the other class keeps fonts and images.
  const auto refersTo = [](THtCanvasClass A, THtCanvasClass B) {
    const auto* r = dynamic_cast<const THtReferringCanvasMeta*>(A);
    return r && r->RefCanvas() == B;
  };
  const bool rebuild = !refersTo(Value, CanvasClass) && !refersTo(CanvasClass, Value);
  const THtCanvasClass old = CanvasClass;
  CanvasClass = Value;
  Surface.reset(CanvasClass->Create());
  if (rebuild) {
    FreeCollection(FontCollection, old);
    FontCollection = CollectionFor(CanvasClass, false);
    DoubleBuffered = CanvasClass->GetFlags().Contains(hcfNeedBuffer);
    FImages.reset();
    ClearMatrices();
  }
  Surface->SetFontCollection(FontCollection);
}

THtScriptAdapter* THtDocument::GetScriptAdapter() {
  if (!FScriptAdapter)
    if (THtGlobal* g = HtGlobalInstance())
      if (CHtScriptAdapter c = g->GetScriptAdapterClass()) {
        TObject* o = c->CreateObject();
        if (o && o->Is<THtScriptAdapter>()) {
          FScriptAdapter = static_cast<THtScriptAdapter*>(o);
          FOwnsScriptAdapter = true;
        } else {
          delete o;
        }
      }
  return FScriptAdapter;
}

void THtDocument::SetScriptAdapter(THtScriptAdapter* Value) {
  if (Value == FScriptAdapter) return;
  if (FOwnsScriptAdapter) delete FScriptAdapter;
  FScriptAdapter = Value;
  FOwnsScriptAdapter = false;
}

Integer THtDocument::DocOffsetX() const { return Integer(std::nearbyint(FDocOffsetX)); }
Integer THtDocument::DocOffsetY() const { return Integer(std::nearbyint(FDocOffsetY)); }

void THtDocument::SetScrollLeft(Integer Value) {
  FDocOffsetX = -Single(Value);
  Repaint();
}

void THtDocument::SetScrollTop(Integer Value) {
  FDocOffsetY = -Single(Value);
  Repaint();
}

void THtDocument::ResetCache() {
  if (Surface && Surface->Cached()) {
    fCacheReady = false;
    Surface->SetNeedCacheUpdate(true);
  }
}

String THtDocument::GetURL(const String& Url, TElement* Element) {
  if (OnGetUrl) return OnGetUrl(this, Url, Element);
  if (THtGlobal* g = HtGlobalInstance()) return g->GetURL(this, Url, Element);
  return String();
}

// ---- References to elements ------------------------------------------------------------------

void THtDocument::ElementDestroyed(TElement* E) {
  if (Flags.Contains(efDestroying)) return;
  // 1, 2.
  if (Selection && (Selection->RealStartElement == E || Selection->RealEndElement == E)) Selection->Clear();
  if (SizingElement == E) SizingElement = nullptr;
  if (DragElement == E) DragElement = nullptr;
  if (ActiveTable == E) ActiveTable = nullptr;
  if (BodyElement == E) BodyElement = nullptr;
  if (FSection == E) FSection = nullptr;
  // 3. Hover and press move to the nearest ancestor that stays.
  const auto survivor = [](TElement* X) {
    while (X && X->Flags.Contains(efDestroying)) X = X->GetParent();
    return X;
  };
  if (FHoverElement == E) FHoverElement = survivor(E);
  if (FPressedElement == E) FPressedElement = survivor(E);
  // 4.
  std::unique_lock events(FEventsLock);
  for (THtElementEvent& ev : FElementEvents) {
    if (ev.Element == E) ev.Element = nullptr;
    if (ev.Target == E) ev.Target = nullptr;
  }
  events.unlock();
  if (Event && Event->Target == E) Event->Target = nullptr;
  // The lists of elements met while styling, paging and dragging.
  std::erase(FTransitionElements, E);
  std::erase(FRunningElements, E);
  std::erase(FFootNotes, E);
  std::erase(FDragOverElements, E);
  FSpellQueued.erase(E);
  if (FSpellElement == E) FSpellElement = nullptr;
  // 5, 6.
  DeleteElementAnimations(E);
  if (OnElementDeleted) OnElementDeleted(this, E);
  NeedRecalc = true;
}

void THtDocument::StyleSheetChanged() {
  std::vector<TStyledHTMLNode*> stack{this};
  while (!stack.empty()) {
    TStyledHTMLNode* n = stack.back();
    stack.pop_back();
    if (TBaseElementStyle* s = n->BaseStyle()) {
      s->FProps.clear();
      s->FLastProps.clear();
    }
    n->Flags.Exclude(efStyleCalculated);
    n->Flags.Exclude(efSelfStyleProcessed);
    if (n->Before()) stack.push_back(n->Before());
    if (n->After()) stack.push_back(n->After());
    for (THtNode* c : n->Children())
      if (TStyledHTMLNode* e = AsStyledNode(c)) stack.push_back(e);
  }
  SetChanged(true);
}

Single THtDocument::PageBottom() {
  if (Paged) return PageHeightPixels - FFootNotesHeight - PageMarginTop() - PageMarginBottom();
  return Box().OuterRect.Bottom;
}
