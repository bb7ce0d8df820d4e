/*
 * Turns an image source into a picture, sizes the element's box from it and paints it. Parsing
 * stores the source and drops a picture that no longer matches; layout or the first paint in view
 * then fetches it through LoadImage into HI. ApplySizeLimits combines the picture's size with the
 * style before painting. For embedded data the src attribute is emptied after loading, with
 * InlinePrefix keeping the header, and the two HTML writers rebuild the full source just while
 * they write.
 */
#include "render/imageelement.h"

#include <cmath>
#include <memory>

#include "core/faststring.h"
#include "core/urlcoding.h"
#include "draw/bitmaphelpers.h"
#include "draw/canvas.h"
#include "draw/image.h"
#include "draw/paths.h"
#include "draw/pen.h"
#include "render/document.h"
#include "vcl/graphics.h"

VM_IMPLEMENT_CLASS(TImageElement)

namespace {

// A text shorter than five characters simply compares unequal, as substr stops at its end. Leading
// blanks defeat the match, so callers trim first.
bool IsDataUrl(StringView S) { return S.substr(0, 5) == u"data:"; }

// Declared corner radii, any of them.
bool HasRadius(const TElementStyle* S) {
  for (TCSSProperty p : {cspBorderRadius, cspBorderTopLeftradius, cspBorderTopRightRadius, cspBorderBottomLeftRadius,
                         cspBorderBottomRightRadius})
    if (S->Declared(p)) return true;
  return false;
}

}  // namespace

void TImageElement::SetUrl(const String& Value) {
  FUrl = Value;
  THtNode::SetAttribute(u"src", Value);
}

// InlinePrefix is set once a data URL has been loaded; before that, the URL text itself has to be
// examined.
bool TImageElement::Embedded() const { return !InlinePrefix.empty() || IsDataUrl(TrimLeft(FUrl)); }

bool TImageElement::Loaded() { return HI && HI->GetLoaded(); }

TObject* TImageElement::InternalObject() { return HI; }

void TImageElement::ParseAttribute(const String& Name, const String& Value) {
  const String before = FUrl;
  const String name = LowerCase(Name);
  if (name == u"src" || name == u"xlink:href") {
    FUrl = TrimLeft(Value);
    // Percent escapes are resolved for ordinary URLs, so "a%20b.png" becomes "a b.png". A data URL
    // is left as written, because its payload is decoded later as a whole.
    if (!IsDataUrl(FUrl)) FUrl = URLDecode(FUrl);
    // A short source is kept as the node's text, to try again after a failure.
    if (name == u"src" && FUrl.size() < 1000) SetContent(FUrl);
  } else if (name == u"hspace") {
    // An hspace of 5 becomes "margin-left: 5px;" and "margin-right: 5px;", so the margins reach
    // layout through the style like any others.
    AddVirtualCSS(u"margin-left: " + Value + u"px;");
    AddVirtualCSS(u"margin-right: " + Value + u"px;");
  } else if (name == u"vspace") {
    AddVirtualCSS(u"margin-top: " + Value + u"px;");
    AddVirtualCSS(u"margin-bottom: " + Value + u"px;");
  }
  // Only a source that really changed drops the picture. Layout must run again because the new one
  // may have another size, and the old data header must go or it would be joined to the new
  // picture's bytes when writing HTML.
  if (FUrl != before && HI) {
    HI = nullptr;
    if (Document()) Document()->NeedRecalc = true;
    InlinePrefix.clear();
  }
  TElement::ParseAttribute(Name, Value);
}

bool TImageElement::CalcStyle(TCSSStyleSheet* Styles) {
  const bool r = TElement::CalcStyle(Styles);
  // Done after the base cascade, which sets the display value. As an inline-block the picture
  // counts as one box; HitTestLineBlocks, for example, then tests its rectangle instead of line
  // pieces.
  if (TElementStyle* s = GetStyle(); s && s->fDisplay == dsInline) s->fDisplay = dsInlineBlock;
  return r;
}

void TImageElement::ClearMatrices() {
  TElement::ClearMatrices();
  // FUrl is kept, so the next layout or paint that needs the picture can fetch it again.
  HI = nullptr;
}

void TImageElement::LoadImage() {
  if (FUrl.empty() && !Content().empty()) FUrl = TrimLeft(Content());
  if (FUrl.empty() || !Document()) return;
  const bool byRef = Document()->Surface && Document()->Surface->CanvasClass()->GetFlags().Contains(hcfSupportsImageRef);
  HI = Document()->GetImage(FUrl, this, byRef);
  // A failed fetch empties FUrl, which makes the next call start again from the node's text.
  // ParseAttribute stores a src there only below 1000 characters.
  if (!HI) {
    FUrl.clear();
  } else if (Embedded()) {
    // The picture's bytes stay in the image only.
    if (const size_t comma = FUrl.find(u','); comma != String::npos) InlinePrefix = FUrl.substr(0, comma + 1);
    THtNode::SetAttribute(u"src", String());
  }
}

// True means Width and Height were filled in; on false they are left untouched. Under lazy loading
// a picture not yet fetched with an auto width reports 16 by 16, and the paint that fetches it
// asks for a new layout if the box is in the flow.
bool TImageElement::GetIntrinsicSize(Single& Width, Single& Height) {
  TElementStyle* s = GetStyle();
  if (!s || s->fDisplay == dsNone || !Document()) return false;
  if (!HI && !Document()->LazyImageLoading) LoadImage();
  // Paged documents fetch early despite lazy loading when both sizes are relative.
  if (!HI && Document()->Paged && Document()->LazyImageLoading && s->Width().Relative() && s->Height().Relative())
    LoadImage();
  if (Loaded()) {
    Width = Single(HI->Width);
    Height = Single(HI->Height);
    return true;
  }
  if (s->Width().GetAuto() && (!HI || HI->LoadState == 3)) {
    Width = Height = 16;
    WritableBox().ContentWidth = WritableBox().ContentHeight = 16;
    return true;
  }
  return false;
}

void TImageElement::ApplySizeLimits() {
  TElementStyle* s = GetStyle();
  if (!s || !Document()) return;
  TMeasure w = s->Width(), h = s->Height();
  const bool wSet = !w.GetAuto(), hSet = !h.GetAuto();
  const bool loaded = Loaded();
  // The maximum sizes are applied only when there is a real size to cap: a loaded picture's, or a
  // width and height both given by the style.
  const bool limited = loaded || (wSet && hSet);
  double ratio = 1.0;
  if (loaded) {
    WritableBox().ContentWidth = Single(double(HI->Width) * s->Zoom * Document()->FFitScale);
    WritableBox().ContentHeight = Single(double(HI->Height) * s->Zoom * Document()->FFitScale);
    // A picture with almost no height keeps the ratio 1, which avoids dividing by zero.
    if (Box().ContentHeight > 0.01f) ratio = double(Box().ContentWidth) / double(Box().ContentHeight);
  }
  if (wSet) {
    WritableBox().ContentWidth = w.GetPx();
    if (!hSet && loaded) WritableBox().ContentHeight = Single(double(WritableBox().ContentWidth) / ratio);
  }
  if (hSet) {
    WritableBox().ContentHeight = Single(h.GetPxI());
    if (!wSet && loaded) WritableBox().ContentWidth = Single(double(WritableBox().ContentHeight) * ratio);
  }
  // The height cap comes first and the width cap works on its result. A 400 by 200 picture at
  // scale 1 with no size set, max-height 100 and max-width 150 goes to 200 by 100, then to 150 by
  // 75. A side the style sets is not adjusted to follow the other.
  if (TMeasure mh = s->MaxHeight(); !mh.GetAuto() && limited) {
    WritableBox().ContentHeight = std::min(WritableBox().ContentHeight, Single(mh.GetPxI()));
    if (!wSet) WritableBox().ContentWidth = Single(double(WritableBox().ContentHeight) * ratio);
  }
  if (TMeasure mw = s->MaxWidth(); !mw.GetAuto() && limited) {
    WritableBox().ContentWidth = std::min(WritableBox().ContentWidth, Single(mw.GetPxI()));
    if (ratio != 0 && !hSet) WritableBox().ContentHeight = Single(double(WritableBox().ContentWidth) / ratio);
  }
  if (WritableBox().ContentWidth == 0 && (!HI || HI->LoadState == 3))
    WritableBox().ContentWidth = WritableBox().ContentHeight = 16;
}

// ---- Painting -------------------------------------------------------------------------------------

void TImageElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  // While FBorderPass is false, DrawBorder does nothing, so calls from the base class's painting
  // are swallowed. The border is then drawn once, on top of what that pass painted.
  FBorderPass = false;
  TElement::DrawInline(Flow, DI);
  FBorderPass = true;
  if (Flags.Contains(efHasBorder) && BoxInView(DI.CX, DI.CY)) DrawBorder(DI);
}

void TImageElement::DrawBlock(TFlow* Flow, const THtDrawInfo& DI) {
  if (Document() && Document()->Paged) {
    ApplySizeLimits();
    // Both rectangles are taken before OuterRect changes, since the old edges give the margins,
    // borders and paddings. With an outer box from 0 to 120, border box 5 to 115 and content 10 to
    // 110, a new content width of 50 gives a right edge of 10 + 50 + 5 + 5 = 70.
    const TRectF b = BorderRect(), c = InnerRect();
    // The content box takes the picture's size; borders and paddings stay around it.
    WritableBox().OuterRect.Right = WritableBox().OuterRect.Left + (c.Left - WritableBox().OuterRect.Left) +
                                    WritableBox().ContentWidth + (WritableBox().OuterRect.Right - b.Right) +
                                    (b.Right - c.Right);
    WritableBox().OuterRect.Bottom = WritableBox().OuterRect.Top + (c.Top - WritableBox().OuterRect.Top) +
                                     WritableBox().ContentHeight + (WritableBox().OuterRect.Bottom - b.Bottom) +
                                     (b.Bottom - c.Bottom);
    CalcRects();
  }
  FBorderPass = false;
  TElement::DrawBlock(Flow, DI);
  FBorderPass = true;
  if (Flags.Contains(efHasBorder)) DrawBorder(DI);
}

void TImageElement::DrawBorder(const THtDrawInfo& DI) {
  if (FBorderPass) TElement::DrawBorder(DI);
}

void TImageElement::DrawInnerElements(TFlow* /*Flow*/, const THtDrawInfo& DI) {
  // The picture is painted only in the pass for its own z-index; other passes skip it.
  if (TElementStyle* s = GetStyle(); s && s->ZIndex == DI.ZIndex) DrawImage(InnerRect(), DI);
}

void TImageElement::DrawImage(TRectF R, const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  // 1.
  if (!s || !Document() || !Document()->ShowImages || !Document()->Surface) return;
  THtCanvas* g = Document()->Surface.get();
  // 2.
  ApplySizeLimits();
  Single w = Box().ContentWidth, h = Box().ContentHeight;
  R = {R.Left + DI.CX, R.Top + DI.CY, R.Right + DI.CX, R.Bottom + DI.CY};
  // Leaving before the fetch below means that painting does not load pictures outside the view.
  if (!RectInView(RectFFromBounds(R.Left, R.Top, w, h))) return;
  // 3. Layout skips the intrinsic size of a box whose width and height are both
  // given, so such a picture is fetched here even when not loading lazily.
  if (!HI) {
    LoadImage();
    if (HI && Document()->LazyImageLoading) {
      // A picture arriving during paint can change the box's size and move its neighbours, so
      // layout is repeated. Absolute and fixed boxes stand outside the flow and just need the
      // repaint.
      if (s->Position() != epAbsolute && s->Position() != epFixed) Document()->NeedRecalc = true;
      Document()->NeedRepaint = true;
    }
  }
  const bool byRef = g->CanvasClass()->GetFlags().Contains(hcfSupportsImageRef);
  // 4. Nothing shows for a picture still loading in the background.
  if (!HI || (!HI->GetLoaded() && !byRef)) {
    // The placeholder appears for a missing or failed picture, and for one still unloaded when the
    // document is neither paged nor loading in the background.
    if (w > 0 && h > 0 && s->Opacity() > 0 &&
        ((!Document()->BackgroundImageLoading && !Document()->Paged) || !HI || HI->LoadState == 3))
      DrawPlaceholder({R.Left, R.Top, R.Left + w, R.Top + h});
  } else {
    // 5.
    if (HI->Animated) {
      Document()->SetFlag(efHasAnimatedImages, true, false, false, nullptr);
      if (HI->Playing()) {
        Document()->FAnimatedImages = true;
        Document()->SubscribetoAnimation();
      }
    }
    // 6.
    ApplySizeLimits();
    // Read again because the earlier values may date from before the picture was fetched above.
    w = Box().ContentWidth, h = Box().ContentHeight;
    // 7.
    const bool clip = s->BorderPresent() || HasRadius(s);
    // The picture is clipped to the rounded border box so that its corners do not stick out. The
    // state is saved and restored under the same flag even when no path was made, which keeps the
    // two calls paired.
    if (clip) {
      g->SaveState();
      TRectF b = BorderRect();
      b = {b.Left + DI.CX, b.Top + DI.CY, b.Right + DI.CX, b.Bottom + DI.CY};
      std::unique_ptr<THtPath> path(RoundedRectPath(b, true));
      if (path) g->IntersectClip(path.get());
    }
    // 8.
    const Single opacity = Flags.Contains(efDragMoved) ? 0.2f : s->CalculatedOpacity;
    if (w > 0 && h > 0) g->DrawImage(HI, RectFFromBounds(R.Left, R.Top, w, h), opacity);
    if (clip) g->RestoreState();
    // 9.
    TDocSelection* sel = Document()->Selection.get();
    if (sel && !sel->Empty() && !Document()->HideSelection &&
        (sel->FullSelected(this) || sel->PartiallyInSelection(this))) {
      if (Document()->BlendedSelection) {
        Document()->AddSelectionRect(R);
      } else {
        // The highlight colour's own alpha is replaced by 0x30, 48 of 255 or about 19%, so the
        // picture stays visible beneath it.
        const Cardinal c = (StyledColorToARGB(nullptr, clHighlight) & 0x00FFFFFF) | 0x30000000;
        g->FillRectangle(g->GetBrush(c), RectFFromBounds(R.Left, R.Top, w, h));
      }
    }
  }
  // 10.
  if (Document()->SizingElement == this) DrawSizingPreview();
}

void TImageElement::DrawPlaceholder(const TRectF& R) {
  if (!Document() || !Document()->Surface) return;
  THtCanvas* g = Document()->Surface.get();
  THtPen* pen = g->GetPen(0xFFDDDDDD, 1.0f);
  if (R.Width() > 20 || R.Height() > 20) pen->SetStyle(hpsDash);
  const THtMatrixData* m = g->CurrentMatrix();
  // The sum of the two scale factors picks the look: unscaled it is 1 + 1 = 2 and an outline is
  // drawn, while at five times magnification it reaches 10 and a translucent fill is used.
  if (m->m11 + m->m22 < 10)
    g->DrawRectangle(pen, R);
  else
    g->FillRectangle(g->GetBrush(0x50505050), R);
  // The pen is the surface's, shared.
  pen->SetStyle(hpsSolid);
}

void TImageElement::DrawSizingPreview() {
  if (!Loaded() || !Document() || !Document()->Surface) return;
  TRectF r = SizingRect();
  const Single l = GetSurfaceLeft(), t = GetSurfaceTop();
  r = {r.Left + l, r.Top + t, r.Right + l, r.Bottom + t};
  Document()->Surface->DrawImage(HI, r, 0.5f);
}

// ---- User sizing and serialisation ---------------------------------------------------------------

void TImageElement::ApplyUserSize() {
  TElementStyle* s = GetStyle();
  // A user size wins; otherwise an auto side is fixed at its laid-out size, and 0 means leave it
  // alone. Dragging the width to 300 while an auto height measures 149.6 writes 300 and 150.
  const auto pick = [](Integer User, bool Auto, Single Content) -> Integer {
    if (User > 0) return User;
    if (Auto && Content != 0) return Integer(std::lround(Content));
    return 0;
  };
  const Integer w = pick(GetUserWidth(), !s || s->Width().GetAuto(), Box().ContentWidth);
  const Integer h = pick(GetUserHeight(), !s || s->Height().GetAuto(), Box().ContentHeight);
  if (w > 0) {
    AddCSS(u"width:" + IntToStr(w) + u"px;", true, 0);
    SetAttr(u"width", IntToStr(w));
  }
  if (h > 0) {
    AddCSS(u"height:" + IntToStr(h) + u"px;", true, 0);
    SetAttr(u"height", IntToStr(h));
  }
  // Cleared so that a later call does not apply the same drag again.
  SetUserWidth(0);
  SetUserHeight(0);
}

template <class F>
void TImageElement::WithEmbeddedSource(F Write) {
  // The source is rebuilt as the header up to and including the comma plus the picture's bytes in
  // base64, for example "data:image/png;base64," and the encoded data. It must be in place before
  // Write runs, and is emptied afterwards so the long text is not kept beside the image.
  const bool embedded = !InlinePrefix.empty();
  if (embedded && HI && HI->GetStream()) THtNode::SetAttribute(u"src", InlinePrefix + BytesToBase64(HI->GetBytes()));
  Write();
  if (embedded) THtNode::SetAttribute(u"src", String());
}

void TImageElement::FastInnerHTML(TFastString& FS) {
  WithEmbeddedSource([&] { TElement::FastInnerHTML(FS); });
}

void TImageElement::FastFormattedHTML(TFastString& FS, Integer Level, Integer Spaces, bool& AfterBlock) {
  WithEmbeddedSource([&] { TElement::FastFormattedHTML(FS, Level, Spaces, AfterBlock); });
}
