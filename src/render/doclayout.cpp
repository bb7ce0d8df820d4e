// The document's layout passes: the full layout for a viewport, the re-flow that
// keeps boxes and styles, and their wrappers.
#include <algorithm>
#include <cmath>
#include <vector>

#include "draw/canvas.h"
#include "render/document.h"
#include "render/scriptadapter.h"

namespace {

// Halves to even, as every layout rounding does.
Integer RoundPx(double V) {
  // Infinity and NaN give 0, and the clamp keeps the cast within what an Integer can hold. So 2.5
  // gives 2 and 3.5 gives 4.
  if (!std::isfinite(V)) return 0;
  return Integer(std::nearbyint(std::clamp(V, -1e9, 1e9)));
}

// Truncation plus one for a positive fraction.
Integer CeilPx(double V) {
  if (!std::isfinite(V)) return 0;
  const double c = std::clamp(V, -1e9, 1e9);
  // 7.2 truncates to 7 and becomes 8, while -7.2 truncates to -7 and stays there, since it is not
  // above its truncation.
  const double t = std::trunc(c);
  return Integer(c > t ? t + 1 : t);
}

// Clears its flags and releases the lock on every way out.
struct TLayoutScope {
  THtDocument& D;
  bool Locked = false;
  explicit TLayoutScope(THtDocument& AD) : D(AD) {
    D.Calculating = true;
    D.FInLayout = true;
  }
  // Separate from the constructor, so that CalcSize can restyle before it takes the lock. Without
  // a lock object Locked stays false and nothing is released later.
  void Lock() {
    if (D.FLock) {
      D.FLock->Acquire();
      Locked = true;
    }
  }
  // May be called twice: CalcSize unlocks early, and the destructor's call then finds Locked
  // false.
  void Unlock() {
    if (Locked) D.FLock->Release();
    Locked = false;
  }
  ~TLayoutScope() {
    Unlock();
    D.Calculating = false;
    D.FInLayout = false;
  }
};

// -1 stands for "no fixed width": no element or style, nothing declared, auto or a percentage.
// Callers test for >= 0, so a declared 0 counts as a width.
Integer StyleWidthPx(TElement* E) {
  TElementStyle* s = E ? E->GetStyle() : nullptr;
  if (!s || !s->Declared(cspWidth)) return -1;
  TMeasure m = s->Width();
  if (m.GetAuto() || m.MUnit() == muPercent) return -1;
  return m.GetPxI();
}

Integer StyleHeightPx(TElement* E) {
  TElementStyle* s = E ? E->GetStyle() : nullptr;
  if (!s || !s->Declared(cspHeight)) return -1;
  TMeasure m = s->Height();
  if (m.GetAuto() || m.MUnit() == muPercent) return -1;
  return m.GetPxI();
}

}  // namespace

// The passes shared by CalcSize and RecalcLayout once the outer rectangle is set.
// Readied: the box pass readied every box but these (and the document's own).
static void LayoutTree(THtDocument& D, const std::vector<TElement*>* Readied = nullptr) {
  D.WritableBox().ContentWidth = 0;
  D.CalcRects();
  // Without a list the whole tree is readied from the document down. With one, the listed elements
  // are readied only if the document itself reports ready.
  if (!Readied) {
    D.BeforeCalcLayout();
  } else if (D.ReadyForLayout()) {
    for (TElement* e : *Readied) e->BeforeCalcLayout();
  }
  if (THtLineBlock* b = D.FirstRun()) {
    b->Left = 0;
    b->Top = 0;
  }
  D.CalcLayout();
  D.PlaceOutOfFlowElements();
  UpdateContentExtents(D);
}

// Grows the outer rectangle to the content and the body's own size.
static void FitOuterRect(THtDocument& D, Single Scale) {
  if (D.SelfFlow()) {
    D.WritableBox().OuterRect.Right = std::max<Single>(
        D.WritableBox().OuterRect.Right, Single(CeilPx(D.SelfFlow()->ContentWidth + D.InnerDeltaX() + D.OuterDeltaX())));
    D.WritableBox().OuterRect.Bottom = std::max<Single>(
        D.Box().OuterRect.Bottom, Single(CeilPx(D.SelfFlow()->FContentHeight + D.InnerDeltaY() + D.OuterDeltaY())));
  }
  D.WritableBox().OuterRect.Right = std::max<Single>(D.WritableBox().OuterRect.Right, D.WritableBox().ContentWidth);
  const Integer bh = StyleHeightPx(D.BodyElement), bw = StyleWidthPx(D.BodyElement);
  if (D.Box().OuterRect.Bottom - D.Box().OuterRect.Top < D.Box().ContentHeight / Scale && bh < 0)
    D.WritableBox().OuterRect.Bottom = std::max(D.WritableBox().OuterRect.Bottom, D.WritableBox().ContentHeight);
  // A fixed body size replaces what the content asked for, even when smaller: with a body height
  // of 300 and content of 900 the bottom becomes 300. Both callers then raise it to the viewport
  // height again.
  if (bh >= 0) D.WritableBox().OuterRect.Bottom = Single(bh);
  if (bw >= 0) D.WritableBox().OuterRect.Right = Single(bw);
}

void THtDocument::CalcSize(const TRect& AViewPort) {
  InvalidatePaintBounds(this);
  // A call from inside a running layout ends here. The scope below lasts to the end of the method,
  // so this also holds for calls made by the OnSizeChanged and OnLoad handlers.
  if (Calculating) return;
  TLayoutScope scope(*this);
  const Single oldHeight = Box().ContentHeight, oldWidth = Box().ContentWidth;
  // Kept as passed in, before the DPI conversion, because Recalc hands it back to this method; a
  // converted one would shrink again on every pass.
  Scene.ViewPort = AViewPort;
  FViewPort = {Single(AViewPort.Left), Single(AViewPort.Top), Single(AViewPort.Right), Single(AViewPort.Bottom)};
  // Device pixels become CSS pixels at 96 per inch: a width of 1920 at 144 DPI gives 1280.
  if (!AdaptiveZoom && DPI > 0) {
    FViewPort.Right = FViewPort.Left + (FViewPort.Right - FViewPort.Left) * 96.0f / Single(DPI);
    FViewPort.Bottom = FViewPort.Top + (FViewPort.Bottom - FViewPort.Top) * 96.0f / Single(DPI);
  }
  ClientWidth = RoundPx(FViewPort.Right - FViewPort.Left);
  ClientHeight = RoundPx(FViewPort.Bottom - FViewPort.Top);
  WritableBox().InnerHeight = Single(ClientHeight);
  ScaledClientWidth = ClientWidth;
  ScaledClientHeight = ClientHeight;
  // Needs the ClientWidth set above. A changed media match or viewport-dependent styles restyle
  // everything; otherwise only pending changes are styled.
  if (Styles) {
    const bool mediaChanged = Styles->TestMediaSets(Media, ClientWidth, DeviceWidth);
    if (mediaChanged || DependOnViewport)
      RecalcStyles();
    else if (Changed)
      CalcStyle(Styles.get());
  }
  // Cleared before the layout, so a mark the layout itself sets survives; Refresh looks for it
  // afterwards.
  NeedRecalc = false;
  FFullRecalc = false;
  NeedRepaint = true;
  // A print document laid out again keeps its page box and running margins.
  if (Surface && Surface->Paged() && !FSettingUpPages) GetPageBounds(coDefault, String(), 4.0f);
  if (FRootFlow)
    FRootFlow->Reset();
  else
    FRootFlow = std::make_unique<TFlow>(this);
  WritableBox().ContentWidth = 0;
  WritableBox().ContentHeight = 0;
  scope.Lock();
  // When paging, the page size set by BeginPaging has to stay.
  if (!Paged) {
    PageWidthPixels = Single(ClientWidth);
    PageHeightPixels = Single(ClientHeight);
  }
  const Integer sw = StyleWidthPx(this);
  const Integer w = sw >= 0 ? sw : ClientWidth;
  const Single scale = Surface && Surface->ScaleFactor() > 0 ? Surface->ScaleFactor() : 1.0f;
  CalcEdges();
  WritableBox().InnerWidth = Single(w) - InnerDeltaX() - OuterDeltaX();
  // Under adaptive zoom the box is in unscaled units: 1000 at a scale of 1.5 gives 667.
  if (AdaptiveZoom)
    WritableBox().OuterRect = {0, 0, Single(CeilPx(w / scale)), Single(CeilPx(ClientHeight / scale))};
  else
    WritableBox().OuterRect = {0, 0, Single(w), Single(ClientHeight)};
  CalcRects();
  SetContainer(this);
  std::vector<TElement*> rest;
  CalcBoxesReadying(FRootFlow.get(), rest);
  const TRectF given = Box().OuterRect;
  LayoutTree(*this, &rest);
  // The layout grew the box from its content; the viewport is the least.
  WritableBox().OuterRect.Right = std::max(WritableBox().OuterRect.Right, given.Right);
  DocumentWidth = RoundPx(Box().OuterRect.Right - Box().OuterRect.Left);
  DocumentHeight = RoundPx(Box().OuterRect.Bottom - Box().OuterRect.Top);
  if (SelfFlow()) {
    DocumentWidth = std::max(DocumentWidth, CeilPx(SelfFlow()->ContentWidth + InnerDeltaX() + OuterDeltaX()));
    DocumentHeight = std::max(DocumentHeight, CeilPx(SelfFlow()->FContentHeight + InnerDeltaY() + OuterDeltaY()));
    DocumentHeight = std::max(DocumentHeight, CeilPx(Box().ContentHeight + InnerDeltaY() + OuterDeltaY()));
    if (AdaptiveZoom) DocumentHeight = RoundPx(DocumentHeight * scale);
  }
  DocumentWidth = std::max(DocumentWidth, CeilPx(Box().ContentWidth + InnerDeltaX() + OuterDeltaX()));
  FitOuterRect(*this, 1.0f);
  // Comes after the body's fixed height was applied, so a short body still leaves the document as
  // high as the viewport.
  WritableBox().OuterRect = {0, 0, WritableBox().OuterRect.Right,
                             std::max(WritableBox().OuterRect.Bottom, Single(ClientHeight) / scale)};
  CalcRects();
  // Released before the handlers below run, so they are not called with the lock held.
  scope.Unlock();
  // The old height was read with these edges included, so they are added before the two are
  // compared.
  WritableBox().ContentHeight += InnerDeltaY() + OuterDeltaY();
  ResetCache();
  if ((std::fabs(Box().ContentHeight - oldHeight) > 1.0f || std::fabs(Box().ContentWidth - oldWidth) > 1.0f) &&
      !Painting && OnSizeChanged)
    OnSizeChanged(this);
  // The flag is set before the call, so OnLoad is raised once, after the first layout.
  if (FScriptAdapter && !FLoaded) {
    FLoaded = true;
    FScriptAdapter->OnLoad(this);
  }
}

// Works on the boxes, styles, FViewPort and ClientHeight that CalcSize left, so that has to run
// first. It takes no lock and raises no event. A changed tree needs Recalc, which builds the boxes
// again.
void THtDocument::RecalcLayout() {
  InvalidatePaintBounds(this);
  const Single sdpi = Surface && Surface->DPI() > 0 ? Single(Surface->DPI()) : 96.0f;
  ClientWidth = RoundPx((FViewPort.Right - FViewPort.Left) * 96.0f / sdpi);
  const Integer sw = StyleWidthPx(this);
  const Integer w = sw >= 0 ? sw : ClientWidth;
  const Single scale = Surface && Surface->ScaleFactor() > 0 ? Surface->ScaleFactor() : 1.0f;
  if (AdaptiveZoom)
    WritableBox().OuterRect = {0, 0, Single(CeilPx(w / scale)), Single(CeilPx(ClientHeight / scale))};
  else
    WritableBox().OuterRect = {0, 0, Single(w), Single(ClientHeight)};
  const TRectF given = Box().OuterRect;
  LayoutTree(*this);
  WritableBox().OuterRect.Right = std::max(WritableBox().OuterRect.Right, given.Right);
  FitOuterRect(*this, scale);
  WritableBox().OuterRect = {0, 0, WritableBox().OuterRect.Right,
                             std::max(WritableBox().OuterRect.Bottom, Single(ClientHeight))};
  // The outer rectangle was changed after the layout, so the rectangles are worked out from it
  // again.
  CalcRects();
}

void THtDocument::Recalc() {
  CalcSize(Scene.ViewPort);
  fCacheReady = false;
}

void THtDocument::Refresh() {
  RecalcIndexes();
  RecalcStyles();
  Recalc();
  // One more pass if the first layout marked the document again; not a loop, so it ends even when
  // every layout sets the mark.
  if (NeedRecalc) Recalc();
  Repaint();
}
