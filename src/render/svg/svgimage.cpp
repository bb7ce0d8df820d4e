// SVG image and foreignObject: a picture of the document's image store placed
// in user units, and HTML content laid out as an absolute block of the svg
// root and painted in its user space.
#include <algorithm>
#include <cmath>

#include "core/urlcoding.h"
#include "draw/canvas.h"
#include "draw/image.h"
#include "render/document.h"
#include "render/flow.h"
#include "render/svg/svgelements.h"
#include "rtl/sysutils.h"

// Places pictures and HTML boxes inside svg drawings. An image gets its picture from the
// document's store when its boxes are calculated or, with lazy loading, when it is first painted
// in view; a changed address drops the picture so that it is fetched anew. Its box is worked out
// again from the style and the picture's natural size at each paint, with the size before the
// outer rectangle. Foreign content keeps the ordinary element layout, but is held absolute and
// contained by the nearest svg above it.
VM_IMPLEMENT_CLASS(TSVGImageElement)
VM_IMPLEMENT_CLASS(TSVGForeignObject)

namespace {

// The live surface decides; before there is one, the class set on the document stands in for it.
bool CanvasDrawsImageRefs(const THtDocument* D) {
  if (!D) return false;
  THtCanvasClass c = D->Surface ? D->Surface->CanvasClass() : static_cast<THtCanvasClass>(D->CanvasClass);
  return c && c->GetFlags().Contains(hcfSupportsImageRef);
}

// Demanding a positive width and height here keeps the aspect divisions in UpdateImageSize from
// dividing by zero.
bool PictureReady(const THtImage* I) { return I && I->GetLoaded() && I->Width > 0 && I->Height > 0; }

}  // namespace

// ---- Image ------------------------------------------------------------------------------------

void TSVGImageElement::ParseAttribute(const String& Param, const String& Value) {
  const String old = Url;
  // A src is taken as written. An xlink:href is percent-decoded unless it is a data: address,
  // whose payload must stay untouched.
  if (Param == u"src")
    Url = Value;
  else if (Param == u"xlink:href")
    Url = Value.rfind(u"data:", 0) == 0 ? Value : URLDecode(Value);
  // Setting the same address again keeps the fetched picture. Before the first fetch there is
  // nothing to drop, so no recalculation is asked for.
  if (Url != old && HI) {
    HI = nullptr;
    if (Document()) Document()->NeedRecalc = true;
  }
  TSVGBaseElement::ParseAttribute(Param, Value);
}

void TSVGImageElement::FetchImage() {
  if (Url.empty() || !Document()) return;
  HI = Document()->GetImage(Url, this, CanvasDrawsImageRefs(Document()));
  // Clearing the address after a failed lookup makes later calls return at the top instead of
  // asking the store again at each layout or paint.
  if (!HI) {
    Url.clear();
    return;
  }
  Document()->NeedRecalc = true;
  if (HI->GetLoaded() && HI->Animated) {
    Document()->SetFlag(efHasAnimatedImages, true, false, false, nullptr);
    if (HI->Playing()) {
      Document()->FAnimatedImages = true;
      Document()->SubscribetoAnimation();
    }
  }
}

void TSVGImageElement::CalcBoxes(TFlow* AFlow) {
  const TBaseElementStyle* s = BaseStyle();
  if (!s || s->fDisplay == dsNone) return;
  TSVGBaseElement::CalcBoxes(AFlow);
  // An image with display none returned above, so it is not fetched here. With lazy loading the
  // fetch is left to DrawImage.
  if (!HI && Document() && !Document()->LazyImageLoading) FetchImage();
}

void TSVGImageElement::UpdateImageSize() {
  TElementStyle* s = GetStyle();
  if (!s) return;
  const bool ready = PictureReady(HI);
  // The natural size comes first and the style's lengths then override it. With one length given,
  // the other follows the picture's aspect: a 200 by 100 picture with width 50 and automatic
  // height becomes 50 by 25.
  if (ready) {
    WritableBox().ContentWidth = SVGFinite(std::round(HI->Width * s->Zoom));
    WritableBox().ContentHeight = SVGFinite(std::round(HI->Height * s->Zoom));
  }
  TMeasure w = s->Width(), h = s->Height();
  if (!w.GetAuto()) {
    WritableBox().ContentWidth = std::max<Single>(0, SVGPx(w));
    if (h.GetAuto() && ready)
      WritableBox().ContentHeight = SVGFinite(Single(double(WritableBox().ContentWidth) * HI->Height / HI->Width));
  }
  if (!h.GetAuto()) {
    WritableBox().ContentHeight = std::max<Single>(0, SVGPx(h));
    if (w.GetAuto() && ready)
      WritableBox().ContentWidth = SVGFinite(Single(double(WritableBox().ContentHeight) * HI->Width / HI->Height));
  }
}

void TSVGImageElement::UpdateOuterRect() {
  TBaseElementStyle* s = BaseStyle();
  if (!s) return;
  const TMeasure l = s->Left(), t = s->Top();
  const Single x = l.GetAuto() ? 0 : SVGPx(l), y = t.GetAuto() ? 0 : SVGPx(t);
  // Built from the content size, so UpdateImageSize has to run first wherever the picture or style
  // may have changed.
  WritableBox().OuterRect = {x, y, SVGFinite(x + WritableBox().ContentWidth),
                             SVGFinite(y + WritableBox().ContentHeight)};
}

void TSVGImageElement::DrawInnerElements(TFlow*, const THtDrawInfo& DI) {
  UpdateImageSize();
  UpdateOuterRect();
  if (InLayer(DI)) DrawImage(InnerRect());
}

void TSVGImageElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  const bool clipped = BeginClip();
  TSVGFinally end{[&] {
    if (clipped) EndClip();
  }};
  DrawInnerElements(Flow, DI);
}

void TSVGImageElement::DrawImage(const TRectF& R) {
  THtCanvas* g = Document() ? Document()->Surface.get() : nullptr;
  if (!g || !Document()->ShowImages) return;
  UpdateImageSize();
  // Tested before the lazy fetch, so a picture outside the view is not requested until it scrolls
  // in.
  if (!RectInView(TRectF{R.Left, R.Top, R.Left + Box().ContentWidth, R.Top + Box().ContentHeight})) return;
  if (!HI && Document()->LazyImageLoading) {
    FetchImage();
    // The fetched picture may bring a natural size that was unknown a moment ago.
    UpdateImageSize();
  }
  // A picture still loading is passed on only to a canvas that can draw image references.
  if (!HI || (!HI->GetLoaded() && !CanvasDrawsImageRefs(Document()))) return;
  if (Box().ContentWidth > 0 && Box().ContentHeight > 0)
    g->DrawImage(HI, TRectF{R.Left, R.Top, R.Left + Box().ContentWidth, R.Top + Box().ContentHeight},
                 std::clamp(PaintOpacity(), 0.0f, 1.0f));
}

void TSVGImageElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  if (InLayer(DI)) TSVGBaseElement::Draw(Flow, DI);
}

void TSVGImageElement::ClearMatrices() {
  TSVGBaseElement::ClearMatrices();
  // The address stays, so the next box calculation or lazy paint fetches the picture again.
  HI = nullptr;
}

bool TSVGImageElement::HitTestLineBlocks(Single X, Single Y, Single, Single, bool, bool Outside) {
  UpdateOuterRect();
  const TBaseElementStyle* s = BaseStyle();
  if (Outside || !s || s->fDisplay == dsNone) return false;
  TPointF p{X, Y};
  InverseTransformPoint(p);
  // The left and top edges count as inside, the right and bottom ones do not.
  return p.X >= Box().OuterRect.Left && p.X < Box().OuterRect.Right && p.Y >= Box().OuterRect.Top &&
         p.Y < Box().OuterRect.Bottom;
}

bool TSVGImageElement::UserBounds(TRectF& R) {
  UpdateImageSize();
  UpdateOuterRect();
  R = Box().OuterRect;
  return true;
}

// ---- Foreign content --------------------------------------------------------------------------

void TSVGForeignObject::ParseAttribute(const String& Param, const String& Value) {
  TElement::ParseAttribute(Param, Value);
  if (ApplySVGPresentationAttribute(*this, Param, Value)) {
  } else if (Param == u"x") {
    AddVirtualCSS2(u"left", Value);
  } else if (Param == u"y") {
    AddVirtualCSS2(u"top", Value);
  }
}

bool TSVGForeignObject::CalcStyle(TCSSStyleSheet* Styles) {
  const bool result = TElement::CalcStyle(Styles);
  // Set after the cascade, so no style rule can give the element another position.
  if (TElementStyle* s = GetStyle()) s->fPosition = epAbsolute;
  return result;
}

void TSVGForeignObject::FindContainer() {
  TStyledHTMLNode* c = nullptr;
  for (THtNode* p = Parent(); p && !c; p = p->Parent())
    if (p->Is<TSVGElement>()) c = static_cast<TStyledHTMLNode*>(p);
  if (!c) c = Document();
  // The font size is worked out again only when the container really changes.
  if (c != Container()) {
    SetContainer(c);
    CalcFontSize();
  }
}

void TSVGForeignObject::GetTransformOrigin(Single& OX, Single& OY, Single, Single, TTransform& T) {
  SVGTransformOrigin(Box().OuterRect, OX, OY, T);
}

void TSVGForeignObject::DrawInnerElements(TFlow* Flow, const THtDrawInfo& DI) {
  THtDrawInfo d = DI;
  // The svg's matrix already carries the position on the page; an offset kept here would be added
  // to it.
  d.CX = d.CY = 0;
  TElement::DrawInnerElements(Flow, d);
}
