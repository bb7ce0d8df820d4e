// Document painting: the scene a host paint fixes, the three ways of painting
// (through the double buffer, through the surface's cache, straight onto the
// target), the painting of the tree onto another surface, and what only the
// document paints: running boxes and footnotes of pages, the blended selection,
// the touch selection handles and the size hint of an element being resized.
#include <algorithm>
#include <cmath>

#include "core/colors.h"
#include "core/rectutils.h"
#include "draw/canvas.h"
#include "draw/page.h"
#include "render/docsection.h"
#include "render/document.h"
#include "render/pixelround.h"
#include "render/textelement.h"
#include "rtl/floattext.h"
#include "vcl/controls.h"

namespace {

// A document rendered whole into a pixel cache stays within this many device
// pixels of height; a taller one renders its viewport band.
constexpr Integer kMaxCacheHeight = 16384;

// Restores the surface it was given when it goes out of scope.
struct TSurfaceSwap {
  std::unique_ptr<THtCanvas>& Slot;
  // The document's own surface, held raw while the slot lends its place to the other one; no smart
  // pointer owns it until the destructor puts it back.
  THtCanvas* Own;
  // Releasing before the reset matters: a reset alone would delete the document's own surface.
  TSurfaceSwap(std::unique_ptr<THtCanvas>& ASlot, THtCanvas* Other) : Slot(ASlot), Own(ASlot.release()) {
    Slot.reset(Other);
  }
  ~TSurfaceSwap() {
    // The borrowed surface belongs to the caller, so it is released and not deleted.
    static_cast<void>(Slot.release());
    Slot.reset(Own);
  }
};

void SetCompletelyDrawn(TElement* E, bool On) {
  ForEachElement(E, [On](TElement* e) {
    if (On)
      e->Flags.Include(efCompletelyDrawn);
    else
      e->Flags.Exclude(efCompletelyDrawn);
  });
}

// A running box or footnote laid out on its own at the origin, marked not yet
// drawn; what it changed needs no recalculation of the document.
void LayOutAtOrigin(THtDocument* D, TElement* E) {
  SetCompletelyDrawn(E, false);
  // Only the size of the earlier box is kept; its position is dropped, so a box at {40, 700, 240,
  // 730} becomes {0, 0, 200, 30} before layout runs again.
  const Single w = E->Box().OuterRect.Right - E->Box().OuterRect.Left,
               h = E->Box().OuterRect.Bottom - E->Box().OuterRect.Top;
  E->WritableBox().OuterRect = {0, 0, w, h};
  E->BeforeCalcLayout();
  E->CalcLayout();
  // A running box then takes its place in its page margin band.
  if (const TElementStyle* s = E->GetStyle(); s && s->fPosition == epRunning && s->Float() != fFootNote)
    E->UpdatePosition(nullptr);
  D->Changed = false;
  D->NeedRecalc = false;
}

}  // namespace

// ---- Entry points ------------------------------------------------------------------------------

void THtDocument::Draw(TObject* Canvas, const TRect& AViewPort, const TRect& AClipRect, Single ADocOffsetX,
                       Single ADocOffsetY, NativeUInt AWindowHandle) {
  // A call that arrives while a paint is running only leaves a request in NeedRepaint; the scene
  // fields below belong to the running paint and must not change under it.
  if (Painting) {
    NeedRepaint = true;
    return;
  }
  if (Changed) CalcStyle(Styles.get());
  Painting = true;
  // Clears the flag on each way out, including a rethrown exception; a flag left set would turn
  // each later Draw into a mere repaint request.
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } done{Painting};
  if (Surface && Surface->Paged()) DoubleBuffered = false;
  Scene.Canvas = Canvas;
  Scene.ViewPort = AViewPort;
  FDocOffsetX = ADocOffsetX;
  FDocOffsetY = ADocOffsetY;
  Scene.OffsetX = ADocOffsetX;
  Scene.OffsetY = ADocOffsetY;
  Scene.ClipRect = AClipRect;
  Scene.Window = AWindowHandle;
  Scene.Scale = Surface ? Surface->ScaleFactor() : 1.0f;
  if (CanvasClass && CanvasClass->GetFlags().Contains(hcfFullRepaint) && !Paged) Scene.ClipRect = Scene.ViewPort;
  FViewPort = RectToRectF(AViewPort);
  if (!AdaptiveZoom && DPI > 0) {
    // The viewport's size is divided by the zoom while its left top corner stays put. With scale 1
    // and DPI 192, k is 0.5 and a viewport 800 wide is laid out as 1600; with scale 2 and DPI 96
    // it is laid out as 400.
    const double k = double(Scene.Scale) * 96.0 / DPI;
    if (k > 0 && std::isfinite(k)) {
      FViewPort.Right = Single(FViewPort.Left + (FViewPort.Right - FViewPort.Left) / k);
      FViewPort.Bottom = Single(FViewPort.Top + (FViewPort.Bottom - FViewPort.Top) / k);
    }
  }
  ClientWidth = RoundI(FViewPort.Right - FViewPort.Left);
  try {
    // Layout that changes asked for waits for the paint.
    if (NeedRecalc) Recalc();
    DoPaint();
  } catch (const Exception&) {
    // An exception is swallowed only for a control in design mode; at run time, or without a
    // control, it goes on to the caller.
    if (!Control || !Control->ComponentState().Contains(csDesigning)) throw;
  }
}

// Paints without scrolling or a window handle. Negative left and top edges are cut from the clip
// only: {-10, -5, 100, 80} stays the viewport while the clip becomes {0, 0, 100, 80}.
void THtDocument::Draw(TObject* Canvas, const TRect& DrawRect) {
  TRect clip = DrawRect;
  clip.Left = std::max(clip.Left, 0);
  clip.Top = std::max(clip.Top, 0);
  Draw(Canvas, DrawRect, clip, 0, 0, 0);
}

void THtDocument::Repaint() {
  if (Painting) {
    NeedRepaint = true;
    return;
  }
  if (OnRepaint)
    OnRepaint(this);
  else
    DoPaint();
  NeedRepaint = false;
}

bool THtDocument::NeedFullRepaint() const { return HasFixedAttachment; }

// The first match wins: 0 for a transparent document, the root style's background, the default
// colour, then opaque white. A default of 0 counts as unset; 0x00F0F0F0 becomes 0xFFF0F0F0, while
// 0x80F0F0F0 keeps its alpha.
Cardinal THtDocument::PaintBackgroundColor() {
  if (Transparent) return 0;
  TElementStyle* s = GetStyle();
  if (s && s->BackgroundPresent()) return s->BackgroundColor();
  // The default colour carries no alpha of its own (0x00FFFFFF unless set), as
  // for the straight paint's Clear: the buffer gets it opaque.
  if (DefaultBackgroundColor != 0)
    return DefaultBackgroundColor >> 24 ? DefaultBackgroundColor : DefaultBackgroundColor | 0xFF000000;
  return 0xFFFFFFFF;
}

// Clears only when nothing else supplies the ground: DoPaint has already filled the double buffer,
// and a transparent or paged document, or one whose style has a background, is left alone.
void THtDocument::ClearSurfaceBackground(THtCanvas* G) {
  TElementStyle* s = GetStyle();
  if (!DoubleBuffered && !Transparent && !Paged && !(s && s->BackgroundPresent())) G->Clear(DefaultBackgroundColor);
}

void THtDocument::DoPaint() {
  ++PaintCount;
  // A working copy: the canvas, rectangles and scale are redirected below for the buffer or the
  // cache, while Scene keeps the host's values for the final copy to the target.
  THtCanvasScene s = Scene;
  Flags.Exclude(efHasAnimatedImages);
  if (BeforePaint) BeforePaint(this);
  // Only a paged document may paint without a target canvas.
  if (!s.Canvas && !Paged) return;
  THtCanvas* G = Surface.get();
  if (!G) return;
  const bool cached = !Paged && G->Cached();
  // The cache already holds this scroll position (or the whole document).
  if (cached && fCacheReady && (FCacheWholeDocument || DocOffsetY() == FCacheOffset.Y)) {
    // The tree is not painted on this path. Only the vertical offset decides whether the cache
    // fits; a horizontal scroll just moves the cached picture.
    FCacheOffset = {DocOffsetX(), DocOffsetY()};
    G->CachedDraw(s.Canvas, RectToRectF(s.ViewPort), FDocOffsetX, FDocOffsetY, PaintBackgroundColor(),
                  SurfaceScale());
    NeedRepaint = false;
    return;
  }
  if (!FRootFlow) FRootFlow = std::make_unique<TFlow>(this);
  // The clip's size in device pixels, used for the double buffer; a clip that rounds to nothing
  // ends the paint before NeedRepaint is cleared.
  const Integer W = RoundI(double(s.ClipRect.Width()) * G->ScreenScale());
  const Integer H = RoundI(double(s.ClipRect.Height()) * G->ScreenScale());
  if (W < 1 || H < 1) return;
  NeedRepaint = false;
  FSelectionRects.clear();
  const bool buffered = DoubleBuffered && !Paged;
  if (buffered) {
    if (!B)
      B.reset(CanvasClass->BitmapClass()->Create(W, H, true));
    else if (B->Width() != W || B->Height() != H)
      B->SetSize(W, H);
    // The bitmap is reused from paint to paint, so the previous picture has to be covered first.
    B->FillRect(TRect{0, 0, W, H}, PaintBackgroundColor());
    s.Canvas = B->Canvas();
  }
  if (!Paged) UpdateOverflowBars();
  const Single scale = G->ScaleFactor();
  // Kept because the cached path sets both offsets to zero while it renders; they are put back
  // before the cache is drawn or a second pass starts.
  const Single offX = FDocOffsetX, offY = FDocOffsetY;
  if (cached) {
    const double sf = scale;
    const double height = double(Box().OuterRect.Bottom - Box().OuterRect.Top);
    const Integer top = RoundI(-double(FDocOffsetY) * sf);
    // An equal offset gets here only when the cache is not ready, so the first rendering covers
    // this scroll position and a later scroll renders the whole document if it fits. At scale 1 a
    // document 20000 high exceeds 16384: with a viewport 800 high and an offset of -3000, the band
    // runs from 3000 to 3800.
    if (DocOffsetY() == FCacheOffset.Y || height * sf > kMaxCacheHeight) {
      // This scroll position only; a document too tall for one surface renders
      // the band of its viewport.
      FCacheWholeDocument = false;
      FCacheOffset = {DocOffsetX(), DocOffsetY()};
      const double band = height * sf > kMaxCacheHeight ? double(s.ViewPort.Height()) : height;
      s.ClipRect = TRect{0, top, RoundI(DocumentWidth), RoundI(-double(FDocOffsetY) * sf + band)};
    } else {
      FCacheOffset = {DocOffsetX(), DocOffsetY()};
      s.ClipRect = TRect{0, 0, RoundI(DocumentWidth * sf), RoundI(height * sf)};
      FCacheWholeDocument = true;
    }
    // The cache is rendered in document coordinates; CachedDraw gets the scroll offset afterwards.
    // Leaving it in here would apply it twice.
    FDocOffsetX = FDocOffsetY = 0;
    s.Scale = 1.0f;
  } else if (buffered) {
    // The clip's corner becomes the origin of the buffer. A clip of {100, 50, 300, 250} in a
    // viewport of {80, 40, 480, 440} gives a clip of {0, 0, 200, 200} and a viewport of {-20, -10,
    // 380, 390}.
    const Integer dx = s.ClipRect.Left, dy = s.ClipRect.Top;
    s.ViewPort = {s.ViewPort.Left - dx, s.ViewPort.Top - dy, s.ViewPort.Right - dx, s.ViewPort.Bottom - dy};
    s.ClipRect = {0, 0, s.ClipRect.Right - dx, s.ClipRect.Bottom - dy};
  }
  s.OffsetX = FDocOffsetX;
  s.OffsetY = FDocOffsetY;
  G->BeginScene(s);
  {
    // Pairs BeginScene with EndScene when painting throws. The destructor must not let a second
    // exception out during unwinding, as that would terminate the program.
    struct TEnd {
      THtCanvas* G;
      bool Done = false;
      ~TEnd() {
        if (!Done) try {
            G->EndScene();
          } catch (...) {
            // The painting error is the one reported.
          }
      }
    } end{G};
    ClearSurfaceBackground(G);
    if (Paged) {
      // Footnotes come first because they set FFootNotesHeight, which stays in force while the
      // running boxes are laid out and is reset before the tree is painted.
      PaintFootNotes();
      PaintRunningElements();
      FFootNotesHeight = 0;
    }
    TElement::Draw(FRootFlow.get(), THtDrawInfo{});
    if (!Paged && SizingElement &&
        (SizingElement->Flags.Contains(efHSizeTracking) || SizingElement->Flags.Contains(efVSizeTracking)))
      DrawResizeHint();
    // The selection and its handles follow the tree so that they lie on top of it; the outline is
    // built from the rectangles gathered in FSelectionRects.
    if (BlendedSelection) DrawBlendedSelection();
    DrawSelectionHandles();
    if (BeforeEndScene) BeforeEndScene(this);
    // Set before the call, so that an EndScene that throws is not called a second time by the
    // destructor.
    end.Done = true;
    G->EndScene();
  }
  // New marks show at once: the view is painted again unless the handler
  // changed the document or pages are being printed (then they wait for the
  // next paint).
  if (RunSpellChecks() && !FSpellRepaint) {
    if (NeedRecalc || Changed || Paged) {
      NeedRepaint = true;
    } else {
      // Limits the extra pass to one: the nested DoPaint sees the flag and does not start another.
      // The cache is marked stale first, or that pass would just show the picture without the
      // marks.
      FSpellRepaint = true;
      fCacheReady = false;
      FDocOffsetX = offX;
      FDocOffsetY = offY;
      struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
      } reset{FSpellRepaint};
      // The nested pass reads its scale from the surface and its scroll from the offsets, so both
      // must be back at their values from before the scene. It also does the copy to the target,
      // hence the return.
      G->SetScaleFactor(scale);
      DoPaint();
      return;
    }
  }
  fCacheReady = true;
  if (buffered) {
    // The target position comes from the untouched Scene; the working copy's clip was moved to the
    // buffer's origin.
    B->DrawOnCanvas(Scene.Canvas, RectToRectF(Scene.ClipRect), 255, Transparent);
  } else if (cached) {
    G->SetScaleFactor(scale);
    FDocOffsetX = offX;
    FDocOffsetY = offY;
    G->CachedDraw(Scene.Canvas, RectToRectF(Scene.ViewPort), FDocOffsetX, FDocOffsetY, PaintBackgroundColor(),
                  SurfaceScale());
  }
}

// Paints the tree onto a surface the caller provides and has already begun a scene on; neither
// BeginScene nor EndScene is called here. The surface is borrowed for the call, and the document's
// own returns on each exit.
void THtDocument::RawPaint(THtCanvas* ASurface, const THtCanvasScene& AScene) {
  if (!ASurface) return;
  Scene = AScene;
  TSurfaceSwap swap(Surface, ASurface);
  ++PaintCount;
  Flags.Exclude(efHasAnimatedImages);
  if (BeforePaint) BeforePaint(this);
  NeedRepaint = false;
  if (!FRootFlow) FRootFlow = std::make_unique<TFlow>(this);
  const Integer W = RoundI(double(AScene.ClipRect.Width()) * ASurface->ScreenScale());
  const Integer H = RoundI(double(AScene.ClipRect.Height()) * ASurface->ScreenScale());
  if (W < 1 || H < 1) return;
  FSelectionRects.clear();
  UpdateOverflowBars();
  ClearSurfaceBackground(ASurface);
  // The viewport's corner is in the scene's root matrix, which the caller's
  // BeginScene set; what painting applies starts from the initial matrix (from the
  // root one on a back end that keeps both in one).
  THtCustomMatrix m;
  m.Matrix = ASurface->RootInCurrentMatrix() ? ASurface->RootMatrix : ASurface->InitialMatrix;
  ASurface->MatrixTransform(&m, false);
  ASurface->SetClipRect(AScene.ClipRect);
  TElement::Draw(FRootFlow.get(), THtDrawInfo{});
  // New spelling marks need the tree painted once more over a cleared ground. This is skipped when
  // the check left the document changed or in need of layout, since the boxes would be out of
  // date.
  if (RunSpellChecks() && !NeedRecalc && !Changed && !Paged) {
    ClearSurfaceBackground(ASurface);
    TElement::Draw(FRootFlow.get(), THtDrawInfo{});
  }
}

// ---- Selection ---------------------------------------------------------------------------------

void THtDocument::DrawBlendedSelection() {
  // A reference, so the merging below rewrites the gathered rectangles in place.
  std::vector<TRectF>& rs = FSelectionRects;
  if (rs.empty() || !Surface) return;
  // 1. One rectangle per line.
  for (size_t i = 0; i < rs.size(); ++i) {
    TRectF cur = rs[i];
    size_t j = i + 1;
    for (; j < rs.size(); ++j) {
      const TRectF& r = rs[j];
      if (r.Left < cur.Left) break;
      const Single overlap = std::max<Single>(0, std::min(cur.Bottom, r.Bottom) - std::max(cur.Top, r.Top));
      // Two rectangles share a line when they overlap by more than half the taller one's height.
      // For 0 to 20 and 4 to 18 the overlap is 14, above 10, and they join; for 0 to 20 and 12 to
      // 32 it is 8, and a new line starts.
      if (!(overlap > std::max((r.Bottom - r.Top) / 2, (cur.Bottom - cur.Top) / 2))) break;
      cur.Right = std::max(cur.Right, r.Right);
      cur.Bottom = std::max(cur.Bottom, r.Bottom);
      cur.Top = std::min(cur.Top, r.Top);
    }
    rs[i] = cur;
    rs.erase(rs.begin() + std::ptrdiff_t(i + 1), rs.begin() + std::ptrdiff_t(j));
  }
  // 2-5. One closed outline around them.
  THtCanvas* G = Surface.get();
  std::unique_ptr<THtPath> path(G->CanvasClass()->PathClass()->Create(false));
  // The outline may circle an area twice in the same direction where lines overlap; winding fill
  // keeps such areas filled, where an even-odd fill would leave holes.
  path->SetFillModeWinding(true);
  path->StartFigure();
  TRectF p = rs[0];
  path->MoveTo(p.Left, p.Top);
  path->LineTo(p.Right, p.Top);
  path->LineTo(p.Right, p.Bottom);
  // Goes down the right edges, from the first line to the last. Lines with equal right edges need
  // no step between them.
  for (size_t i = 1; i < rs.size(); ++i) {
    const TRectF& r = rs[i];
    if (r.Right != p.Right) {
      if (p.Bottom < r.Top) path->LineTo(p.Right, r.Top);
      if (r.Top < p.Bottom) {
        // The next line starts above the bottom of this one and reaches at least as far right: the
        // path goes round the previous rectangle once more, then comes down its right edge to the
        // new top.
        if (p.Right <= r.Right) {
          path->LineTo(p.Left, p.Bottom);
          path->LineTo(p.Left, p.Top);
          path->LineTo(p.Right, p.Top);
          path->LineTo(p.Right, r.Top);
        } else {
          // The next line is shorter, so the path steps inwards. From {0, 0, 200, 20} to {0, 18,
          // 120, 40} it goes from (200, 20) to (120, 20), then (120, 18). The limit at p.Left
          // holds when the next line ends left of this one.
          path->LineTo(std::max(r.Right, p.Left), p.Bottom);
          path->LineTo(std::max(r.Right, p.Left), r.Top);
        }
      }
      path->LineTo(r.Right, r.Top);
    }
    path->LineTo(r.Right, r.Bottom);
    p = r;
  }
  path->LineTo(p.Left, p.Bottom);
  path->LineTo(p.Left, p.Top);
  // Climbs back up the left edges, starting at the line above the last; with a single rectangle
  // the loop does not run.
  for (size_t k = rs.size() - 1; k-- > 0;) {
    const TRectF& r = rs[k];
    // A rectangle that reaches lower than the one just outlined would turn the path downwards
    // again, so it is left out of the left side.
    if (r.Bottom > p.Bottom) continue;
    if (r.Left != p.Left) {
      if (r.Bottom <= p.Top) path->LineTo(p.Left, r.Bottom);
      if (p.Top < r.Bottom) {
        if (p.Left < r.Left) {
          path->LineTo(r.Left, p.Top);
        } else {
          path->LineTo(p.Left, std::max(r.Top, p.Top));
          path->LineTo(std::min(p.Left, r.Right), std::max(r.Top, p.Top));
          path->LineTo(std::min(p.Left, r.Right), r.Bottom);
        }
      }
      path->LineTo(r.Left, r.Bottom);
    }
    path->LineTo(r.Left, r.Top);
    p = r;
  }
  path->CloseFigure();
  const Cardinal h = ParseColor(u"highlight");
  G->SetSmoothingMode(false);
  // The same colour serves twice: at alpha 0x40, about a quarter, so that the text shows through,
  // and opaque for the outline.
  G->FillPath(G->GetBrush((h & 0x00FFFFFF) | 0x40000000), path.get());
  G->DrawPath(G->GetPen(h | 0xFF000000, 1.0f), path.get());
}

void THtDocument::DrawSelectionHandles() {
  if (!TouchEnabled || !Selection || Selection->Empty()) return;
  for (Integer end = 0; end < 2; ++end) {
    TElement* e = end == 0 ? Selection->RealStartElement : Selection->RealEndElement;
    auto* t = dynamic_cast<TTextElement*>(e);
    // An end that does not lie in a text element gets no handle; the other end is still handled.
    if (!t) continue;
    const TPointF p = t->CharPoint(end == 0 ? Selection->RealStartPos : Selection->RealEndPos, end != 0);
    const TElementStyle* s = t->GetStyle();
    const Single size = s ? s->IntFontSize : 0;
    THtDrawInfo di;
    di.ZIndex = s ? s->ZIndex : 0;
    di.CX = t->GetRealLeft();
    di.CY = t->GetRealTop();
    const bool magnifier = TouchMarkerTracking == (end == 0 ? tmLeft : tmRight);
    // The handle's rectangle starts at the character's point, 10 wide and as high as the font
    // size; without a style the height is 0.
    t->DrawSelectionHandle(TRectF{p.X, p.Y, p.X + 10, p.Y + size}, end == 0, magnifier, di);
  }
}

// ---- Resizing ----------------------------------------------------------------------------------

String THtDocument::ResizeHintText(TElement* E) {
  const TRectF b = E->BorderRect();
  const Single w = b.Right - b.Left, h = b.Bottom - b.Top;
  TElementStyle* s = E->GetStyle();
  if (E->Flags.Contains(efTableCell) || (s && s->fDisplay == dsTableCell)) {
    TElement* table = E->GetParent();
    // Climbs to the nearest table or inline table; an ancestor without a style also ends the climb
    // and is then measured as the table.
    while (table && table->GetStyle() && table->GetStyle()->fDisplay != dsTable &&
           table->GetStyle()->fDisplay != dsInlineTable)
      table = table->GetParent();
    const Single tw = table ? table->Box().OuterRect.Right - table->Box().OuterRect.Left : 0;
    // A cell sized in percent shows its share of the table: 200 in a table 600 wide gives 33.3%.
    // If no table width is known, the pixel width is shown instead.
    if (s && s->Width().MUnit() == muPercent && tw > 0) return FormatFloat(u"0.#", double(w) * 100 / tw) + u"%";
    return IntToStr(RoundI(w)) + u" px";
  }
  if (E->Flags.Contains(efHSizeTracking)) {
    // A width the user has set wins over the measured one; 0 means none is set.
    const Integer uw = E->GetUserWidth();
    return IntToStr(uw != 0 ? uw : RoundI(w)) + u" px";
  }
  const Integer uh = E->GetUserHeight();
  return IntToStr(uh != 0 ? uh : RoundI(h)) + u" px";
}

void THtDocument::DrawResizeHint() {
  TElement* E = SizingElement;
  if (!E || !Surface) return;
  // A handler replaces the built-in hint entirely.
  if (OnShowResizeHint) {
    OnShowResizeHint(this, E);
    return;
  }
  const TRectF b = E->BorderRect();
  TPointF a{b.Right, b.Top - 20};
  // The hint sits above the top right corner for a width and just inside the bottom left corner
  // for a height. With both flags set this position wins, though the text still gives the width.
  if (E->Flags.Contains(efVSizeTracking)) a = {b.Left + 5, b.Bottom - 20};
  a.X += E->GetSurfaceLeft();
  // Keeps the hint from leaving the top of the surface: an element at the very top would put it at
  // -20.
  a.Y = std::max<Single>(a.Y + E->GetSurfaceTop(), 0);
  const String text = ResizeHintText(E);
  THtCanvas* G = Surface.get();
  G->SetSmoothingMode(true);
  G->FillRoundRect(G->GetBrush(0xE0EEEEEE), TRectF{a.X - 5, a.Y - 5, a.X + 70, a.Y + 18}, 10, 10);
  if (!FontCollection) return;
  THtFont* f = FontCollection->GetFont(u"Arial", 13 * G->ScaleFactor(), THtFontStyles{});
  if (!f) return;
  f->SetColor(0xFF4040F0);
  const THtTextStyle ts;
  const Single tw =
      G->CanvasClass()->MeasureString(text, f, ts, 1.0f, 1, Integer(text.size()));
  // Centres the text in a width of 70: text 40 wide starts 15 to the right of a.X.
  const Single x = a.X + (70 - tw) / 2;
  G->DrawString(text, TRectF{x, a.Y, x + tw + 1, a.Y + 18}, f, ts, 1, Integer(text.size()));
}

// ---- Pages -------------------------------------------------------------------------------------

void THtDocument::PaintRunningElement(TElement* E) {
  // Forces the style to be worked out afresh for this painting before the layout that depends on
  // it.
  E->SetStyleCalculated(false);
  E->CalcStyle(Styles.get());
  LayOutAtOrigin(this, E);
  E->Draw(SelfFlow(), THtDrawInfo{});
  SetCompletelyDrawn(E, true);
}

void THtDocument::PaintRunningElements() {
  if (FRunningElements.empty()) return;
  const bool paging = FPagingFlag;
  FInLayout = true;
  // Puts the paging flag back and ends the layout state even if a running box throws.
  struct TRestore {
    THtDocument* D;
    bool Paging;
    ~TRestore() {
      D->FInLayout = false;
      D->FPagingFlag = Paging;
    }
  } restore{this, paging};
  // A section's own header and footer take precedence; the gathered list is then not walked.
  if (FSection) {
    if (TElement* e = FSection->Header()) PaintRunningElement(e);
    if (TElement* e = FSection->Footer()) PaintRunningElement(e);
    return;
  }
  bool footer = false, heading = false;
  // Walks backwards, so the last visible box of each kind wins. Of heading A, footer F and heading
  // B, in that order, B and F are painted and A is skipped. A name other than "footer" counts as a
  // heading.
  for (size_t i = FRunningElements.size(); i-- > 0;) {
    TElement* e = FRunningElements[i];
    if (!e || !e->Flags.Contains(efVisible)) continue;
    const TElementStyle* s = e->GetStyle();
    const String name = s ? s->RunningBlock() : String();
    const bool isFooter = name == u"footer";
    if (isFooter ? footer : heading) continue;
    PaintRunningElement(e);
    (isFooter ? footer : heading) = true;
  }
}

void THtDocument::PaintFootNotes() {
  if (FFootNotes.empty()) return;
  // Two passes, because the total height must be known before the first footnote is drawn.
  Integer sum = 0;
  for (TElement* e : FFootNotes) {
    LayOutAtOrigin(this, e);
    sum += RoundI(e->Box().OuterRect.Bottom - e->Box().OuterRect.Top);
  }
  FFootNotesHeight = Single(sum);
  Integer y = 0;
  for (TElement* e : FFootNotes) {
    const Single w = e->Box().OuterRect.Right - e->Box().OuterRect.Left,
                 h = e->Box().OuterRect.Bottom - e->Box().OuterRect.Top;
    const Single x = Single(PageMarginLeft());
    // Stacks the notes from 0 downwards at the left page margin. Heights are rounded as in the
    // sum, so 12.4 and 15.6 give a total of 28, with the second note at 12.
    e->WritableBox().OuterRect = {x, Single(y), x + w, Single(y) + h};
    e->Draw(SelfFlow(), THtDrawInfo{});
    y += RoundI(h);
  }
  // Emptied once drawn, so that the next page does not repeat these notes.
  FFootNotes.clear();
}

void THtDocument::SetHighlightText(const String& Value) {
  // Stored in lower case, so whatever is compared with it must be lowered too. The cache is reset
  // because a picture kept from before would still show the old highlighting.
  HighlightText = AnsiLowerCase(Value);
  ResetCache();
}
