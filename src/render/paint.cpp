// Element painting: the paint entry of every element, the block and inline
// painters with their order of steps (layers, opacity, transforms, overflow
// clips), and the decorations painted here: outline, designer frame with its
// handles, list marker, and the link targets and regions of paged output.
#include <algorithm>
#include <cmath>

#include "core/colormath.h"
#include "css/numconv.h"
#include "draw/bitmaphelpers.h"
#include "draw/canvas.h"
#include "render/document.h"
#include "render/element.h"
#include "render/paintstate.h"
#include "vcl/graphics.h"

namespace {

// Scroll and auto clip just as hidden does; with other values the content may run past the box on
// that axis.
bool Clips(TElementOverflow O) { return O == eoHidden || O == eoScroll || O == eoAuto; }

}  // namespace

Cardinal TElement::GetDefaultTextColor() { return Document() ? Document()->DefaultTextColor : 0xFF000000; }

// ---- Draw ------------------------------------------------------------------------------------

void TElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  if (!s || !Document()) return;
  if (Document()->BeforeElementDraw) Document()->BeforeElementDraw(Document(), this);
  THtDrawInfo d = DI;
  // Works on a copy so the caller's DI stays as it was; the inline case below still compares its
  // ZIndex with the caller's.
  UpdateDrawInfo(d);
  const bool paged = Document()->Paged;
  // Must come before efDrawn is set, because the clear flag is what marks a first draw; later
  // draws add no second target for the same id.
  if (paged && !Flags.Contains(efDrawn)) DrawLinkTargets();
  Flags.Include(efDrawn);
  // Leaves before BeginTransform, so there is nothing to undo. A running element is skipped only
  // when unpaged; in paged output it goes on and paints.
  if (s->Visibility == cvHidden || (s->fPosition == epRunning && !paged)) {
    if (SelfFlow()) SelfFlow()->FirstNonPrintedBlock = SelfFlow()->LastBlocktoPrint;
    HideBoxes();
    return;
  }
  bool transformed = false;
  if (s->fDisplay != dsInline || IsReplacedElement() || s->HasTransform()) {
    // When this fails the element and its content are not painted, and no EndTransform is owed. A
    // plain inline without a transform skips the pair altogether.
    if (!BeginTransform(d.CX, d.CY)) return;
    transformed = true;
  }
  // Ends the transform on every later way out, an exception from a painter included, so that it
  // cannot leak into the next element.
  struct TEnd {
    TElement* E;
    bool On;
    ~TEnd() {
      if (On) E->EndTransform();
    }
  } end{this, transformed};
  // -1 stands for no page yet, so the first page the element is drawn on is kept when it continues
  // on later ones.
  if (paged && StartPage() == -1) SetStartPage(Document()->Page);
  TElement* p = GetParent();
  // Opacity multiplies down the tree: a parent at 0.5 with a child at 0.5 gives 0.25. It reads the
  // parent's computed value, so a parent has to be drawn before its children; without a styled
  // parent the document's own opacity is the start.
  s->CalculatedOpacity = s->Opacity() * (p && p->GetStyle() ? p->GetStyle()->CalculatedOpacity : Document()->Opacity);
  // The root (its own container) holds the page's blocks whatever its display.
  const TDisplayStyle disp = Container() == this && s->fDisplay == dsInline ? dsBlock : s->fDisplay;
  switch (disp) {
    case dsInline:
      if (DI.ZIndex == s->ZIndex) DrawInline(Flow, d);
      break;
    case dsTable:
    case dsInlineTable:
      DrawTable(Flow, d);
      break;
    default:
      DrawBlock(Flow, d);
  }
}

// Runs once for each z layer that reaches the box. Shadow, background, border and outline are
// painted only in the layer equal to the box's own ZIndex, while the inner elements are walked in
// other layers too, since a descendant may belong there. A stacking context is the exception: it
// does nothing outside its own layer. Zero opacity skips the whole subtree.
void TElement::DrawBlock(TFlow* Flow, const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  if (!s || !Document() || !Document()->Surface) return;
  const Single opacity = s->CalculatedOpacity;
  if ((Flags.Contains(efStackingContext) && s->ZIndex != DI.ZIndex) || opacity == 0) return;
  const bool layer = s->ZIndex == DI.ZIndex;
  const TDisplayStyle disp = s->fDisplay;
  const bool outlined = s->Declared(cspOutline) || s->Declared(cspOutlineStyle);
  // An outline reaches past the box (and its shadow): a box just outside the view
  // can still paint its outline into it.
  const auto outlineInView = [&] {
    const Single g = OutlineReach();
    const TRectF b = BorderRect();
    return RectInView(TRectF{b.Left + DI.CX - g, b.Top + DI.CY - g, b.Right + DI.CX + g, b.Bottom + DI.CY + g});
  };
  // Rows and selected boxes are decorated without a view test. The outline test comes last, so its
  // larger rectangle is worked out only when the box itself is out of view.
  const bool decorate = layer && (Flags.Contains(efDesignerSelected) || disp == dsTableRow ||
                                  BoxInView(DI.CX, DI.CY) || (outlined && outlineInView()));
  TElementOverflow ox = s->OverflowX(), oy = s->OverflowY();
  if (ox == eoVisible && oy == eoVisible && CutsOffContent()) ox = oy = eoHidden;
  const bool clips = Clips(ox) || Clips(oy);
  // A clipping box of no height shows nothing at all (unpaged).
  const bool collapsed = !Document()->Paged && clips && BorderRect().Height() == 0;
  const bool rowOrCell = disp == dsTableRow || disp == dsTableCell;
  if (layer && !collapsed && decorate) {
    bool shadowed = false, inset = false;
    TElementShadow shadow;
    if (s->Declared(cspBoxShadow) && !rowOrCell) {
      shadow = s->BoxShadow();
      shadowed = !shadow.IsEmpty();
      inset = shadow.Inset;
    }
    const bool background = Flags.Contains(efHasBackground) && !rowOrCell;
    // Paint order matters here: an outer shadow lies under the background, an inset one over it,
    // and the border covers both. Rows and cells get neither shadow nor background from this
    // method.
    if (shadowed && !inset) DrawBoxShadow(DI, shadow);
    if (background) FillBackground(DI);
    if (shadowed && inset) DrawBoxShadow(DI, shadow);
    DrawBorder(DI);
    if (outlined) DrawOutline(DI);
  }
  {
    // The extra scope ends the guard before the filter, selection frame and reflection below, so
    // the content clip does not outlast the content.
    TStateGuard state(Document()->Surface.get());
    // A static box does not clip in layers above its own: with ZIndex 0 it clips in pass 0 but not
    // in pass 1. A positioned box clips in each pass it takes part in.
    if (clips && !collapsed && (s->fPosition != epStatic || s->ZIndex >= DI.ZIndex)) {
      TRectF r = PaddingRect();
      r = {r.Left + DI.CX, r.Top + DI.CY, r.Right + DI.CX, r.Bottom + DI.CY};
      // The clip is one rectangle, so an axis that does not clip is opened very wide instead of
      // being left out.
      if (!Clips(ox)) r.Left = -1000000, r.Right = 1000000;
      if (!Clips(oy)) r.Top = -1000000, r.Bottom = 1000000;
      state.Save();
      // On a page after the one the box began on, the clip starts at the page's top. This must
      // follow the widening above, which would otherwise overwrite it.
      if (Document()->Paged && !StartsOnCurrentPage()) r.Top = 0;
      if (ox == eoHidden && oy == eoHidden && s->Declared(cspBorderTopLeftradius)) {
        // The padding box's corners: the border's curves less the widths.
        const TRectF pad = PaddingRect(), border = BorderRect();
        // Order is left, top, right, bottom. With the border edge at 10 and the padding edge at
        // 13, the left width is 3, and outer grows the clip rectangle back by that much so the
        // inner curve can be derived from the border's.
        const Single w[4] = {pad.Left - border.Left, pad.Top - border.Top, border.Right - pad.Right,
                             border.Bottom - pad.Bottom};
        const TRectF outer{r.Left - w[0], r.Top - w[1], r.Right + w[2], r.Bottom + w[3]};
        std::unique_ptr<THtPath> path(SetInRoundedPath(this, Document()->Surface.get(), outer, r, w));
        Document()->Surface->IntersectClip(path.get());
      } else {
        Document()->Surface->IntersectClip(r);
      }
    }
    if (!collapsed) DrawInnerElements(Flow, DI);
  }
  // Everything after this goes over the finished content, and once only, in the box's own layer.
  // The selection frame follows the filter, so it is drawn on top of the filtered result.
  if (!decorate || !layer) return;
  if (s->Declared(cspFilter)) ApplyFilter();
  if (Flags.Contains(efDesignerSelected)) DrawDesignerSelection(DI);
  // The designer marks of table cells belong to the table classes.
  if (s->Declared(cspBoxReflect)) DrawBoxReflect(DI);
}

void TElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  if (!s || !Document() || !Document()->Surface) return;
  if (Flags.Contains(efHasBackground)) FillBackground(DI);
  if (Flags.Contains(efHasBorder)) DrawBorder(DI);
  if (s->Declared(cspOutline) || s->Declared(cspOutlineStyle)) DrawOutline(DI);
  // Only replaced elements paint content here; the text of an ordinary inline stands in the flow
  // as blocks of its own.
  if (IsReplacedElement()) DrawInnerElements(Flow, DI);
  if (Flags.Contains(efDesignerSelected)) DrawDesignerSelection(DI);
  if (s->CurrentPC.Contains(pcLink)) DrawLinkRegions();
}

void TElement::DrawInlineRun(TFlow* Flow, THtLineBlock* Block, const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  if (!s) return;
  // An inline broken over three lines has three runs but is drawn whole at the first, which keeps
  // its background and border from being painted three times. Other display types are drawn at
  // whichever block holds them.
  if (s->fDisplay != dsInline || Block == FirstRun()) {
    Draw(Flow, DI);
    return;
  }
  // A later run of a link closes the region its first run opened.
  if (Document() && Document()->Paged && Document()->Surface && s->CurrentPC.Contains(pcLink))
    Document()->Surface->EndLink();
}

// ---- Outline and designer frame ------------------------------------------------------------

Single TElement::OutlineReach() {
  TElementStyle* s = GetStyle();
  if (!s || !(s->Declared(cspOutline) || s->Declared(cspOutlineStyle))) return 0;
  const Single width = s->OutlineWidthPx();
  const Single offset = s->Declared(cspOutlineOffset) ? s->GetMeasurePx(cspOutlineOffset) : 0;
  // Non-finite values count as 0 and a negative offset adds nothing: width 3 with offset 5 gives
  // 8, with offset -5 gives 3. Both the view test in DrawBlock and the paint culling rely on this
  // being finite.
  const Single w = std::isfinite(width) ? std::clamp(width, 0.0f, 1e6f) : 0;
  return w + (std::isfinite(offset) ? std::clamp(offset, 0.0f, 1e6f) : 0);
}

void TElement::DrawOutline(const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  if (!s || !Document() || !Document()->Surface) return;
  THtCanvas* g = Document()->Surface.get();
  const Single width = s->OutlineWidthPx();
  // Written as a negated comparison so that NaN is rejected as well as zero and negative widths.
  if (!(width > 0) || !std::isfinite(width)) return;
  THtPen* pen = g->GetPen(ScaleAlpha(s->OutlineColor(), s->CalculatedOpacity), width);
  pen->SetAlignInset(true);
  pen->SetLineJoin(ljMiter);
  const Single offset = s->Declared(cspOutlineOffset) ? s->GetMeasurePx(cspOutlineOffset) : 0;
  // Unlike in OutlineReach, a negative offset counts here and pulls the outline inward: edges at
  // 10 and 110 become 6 and 114 with offset 4, but 14 and 106 with offset -4.
  const Single o = std::isfinite(offset) ? std::clamp(offset, -1e6f, 1e6f) : 0;
  TRectF r = BorderRect();
  r = {r.Left + DI.CX - o, r.Top + DI.CY - o, r.Right + DI.CX + o, r.Bottom + DI.CY + o};
  switch (s->OutlineStyle()) {
    case lsSolid:
      pen->SetStyle(hpsSolid);
      break;
    case lsDotted:
      pen->SetStyle(hpsDot);
      break;
    case lsDashed:
      pen->SetStyle(hpsDash);
      break;
    default:
      break;
  }
  Single rx = 0, ry = 0;
  if (s->Declared(cspBorderRadius) || s->Declared(cspBorderTopLeftradius)) {
    TMeasure mx, my;
    s->BorderRadius(mx, my);
    rx = mx.GetPx();
    ry = my.GetPx();
  }
  if (rx > 0 || ry > 0)
    g->RoundRect(pen, r, rx, ry);
  else
    g->DrawRectangle(pen, r);
  // The pen comes from the canvas and is not freed here, so a dotted or dashed style is taken off
  // again.
  pen->SetStyle(hpsSolid);
}

// The rectangle the selection frame follows during a resize. Without an active handle (0) it is
// the laid-out box, or the first line's rectangle for an inline.
TRectF TElement::SizingRect() {
  const TElementStyle* s = GetStyle();
  TRectF r = s && s->fDisplay == dsInline ? Rects(0) : Box().OuterRect;
  if (!s || !Document() || s->Resize() == erNone || Document()->FSizingHandle == 0) return r;
  const Integer h = Document()->FSizingHandle;
  const Single uw = Single(GetUserWidth()), uh = Single(GetUserHeight());
  if (uw != 0) {
    // The edge opposite the dragged handle stays fixed. For a box from 100 to 300 and a user width
    // of 150, handle 4 moves the left edge to 150 and handle 5 moves the right edge to 250. Corner
    // handles 1, 3, 6 and 8 appear in both the width and the height tests; a user size of 0 leaves
    // that direction alone.
    if (h == 1 || h == 4 || h == 6) r.Left = r.Right - uw;
    if (h == 3 || h == 5 || h == 8) r.Right = r.Left + uw;
  }
  if (uh != 0) {
    if (h == 1 || h == 2 || h == 3) r.Top = r.Bottom - uh;
    if (h == 6 || h == 7 || h == 8) r.Bottom = r.Top + uh;
  }
  return r;
}

// X and Y are the centre and Size is half the side, so 5 gives a mark 10 across. Shape 1 is a disc
// with a lighter spot; other values give a square with a translucent fill and an outline in the
// full colour.
void TElement::DrawHandle(Single X, Single Y, Single Size, Cardinal Color, Integer Shape) {
  if (!Document() || !Document()->Surface) return;
  THtCanvas* g = Document()->Surface.get();
  if (Shape == 1) {
    g->FillEllipse(g->GetBrush(Color), X - Size, Y - Size, 2 * Size, 2 * Size);
    g->FillEllipse(g->GetBrush(LightenColor(Color, 60)), X - 1 - Size / 2, Y - 1 - Size / 2, Size / 2 + 1,
                   Size / 2 + 1);
    return;
  }
  g->FillRectangle(g->GetBrush(Color & 0x50FFFFFF), X - Size, Y - Size, 2 * Size, 2 * Size);
  g->DrawRectangle(g->GetPen(Color, 1.0f), X - Size, Y - Size, 2 * Size, 2 * Size);
}

void TElement::DrawDesignerSelection(const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  if (!s || !Document() || !Document()->Surface) return;
  const Cardinal c = Document()->DesignerSelectionColor;
  // A fully transparent selection colour turns off the handles as well as the frame.
  if ((c >> 24) == 0) return;
  THtCanvas* g = Document()->Surface.get();
  const TRectF sr = SizingRect();
  const TRectF r{DI.CX + sr.Left, DI.CY + sr.Top, DI.CX + sr.Right, DI.CY + sr.Bottom};
  const bool cell = IsTableCellClass();
  const TElementResize resize = s->Resize();
  // Smoothing is switched off below for a crisp frame; this puts it back on at every exit,
  // including the early return before the handles.
  struct TSmooth {
    THtCanvas* G;
    ~TSmooth() { G->SetSmoothingMode(true); }
  } smooth{g};
  if (Document()->HighlightCurrentBlock && (!Document()->Selection || Document()->Selection->Empty())) {
    // The tint lies one unit inside the frame, and the size test keeps its width and height above
    // zero after 2 is taken off.
    if ((resize == erNone || cell) && r.Width() > 2 && r.Height() > 2)
      g->FillRectangle(g->GetBrush((c & 0x00FFFFFF) | 0x10000000), r.Left + 1, r.Top + 1, r.Width() - 2,
                       r.Height() - 2);
    THtPen* pen = g->GetPen(c & 0x80FFFFFF, 1.0f);
    g->SetSmoothingMode(false);
    if (!cell) g->DrawRectangle(pen, r);
  }
  if (resize == erNone || cell || !Document()->EnableResize) return;
  const Cardinal h = StyledColorToARGB(nullptr, clHighlight);
  // Handles grow as the view shrinks, but by the square root only: 5 at scale 1, 10 at scale 0.25.
  // The lower bound prevents a division by zero.
  const Single size = Single(RoundToInt(5 / std::sqrt(std::max(1e-6f, SurfaceScale()))));
  const Single midX = r.Left + r.Width() / 2, midY = r.Top + r.Height() / 2;
  // A side handle would change one dimension alone, so proportional images get corner handles
  // only, and those need resizing in both directions.
  const bool proportional = IsReplacedElement() && Document()->ProportionalImageResize;
  if (!proportional) {
    if (resize == erBoth || resize == erHorizontal) {
      DrawHandle(r.Left, midY, size, h, 2);
      DrawHandle(r.Right, midY, size, h, 2);
    }
    if (resize == erBoth || resize == erVertical) {
      DrawHandle(midX, r.Top, size, h, 2);
      DrawHandle(midX, r.Bottom, size, h, 2);
    }
  }
  if (resize == erBoth) {
    g->DrawRectangle(g->GetPen(h, 1.0f), r);
    DrawHandle(r.Left + 1, r.Top + 1, size, h, 2);
    DrawHandle(r.Right - 1, r.Top + 1, size, h, 2);
    DrawHandle(r.Left + 1, r.Bottom - 1, size, h, 2);
    DrawHandle(r.Right - 1, r.Bottom - 1, size, h, 2);
  }
}

void TElement::DrawCellGridFrame(const THtDrawInfo& DI) {
  if (!Document() || !Document()->Surface) return;
  const TRectF b = BorderRect();
  const TRectF r{b.Left + DI.CX - 0.5f, b.Top + DI.CY - 0.5f, b.Right + DI.CX + 0.5f, b.Bottom + DI.CY + 0.5f};
  Document()->Surface->DrawRectangle(Document()->Surface->GetPen(0xA0E0E0FF, 1.0f), r);
}

// ---- Links -----------------------------------------------------------------------------------

void TElement::DrawLinkTargets() {
  if (!Document() || !Document()->Surface) return;
  const String& id = GetAttribute(u"id");
  if (id.empty()) return;
  const Single sl = GetSurfaceLeft(), st = GetSurfaceTop();
  const Integer first = StartLine(), last = EndLine();
  for (Integer i = first; i <= last; ++i) {
    const TRectF r = Rects(i - first);
    Document()->Surface->DrawLink({r.Left + sl, r.Top + st, r.Right + sl, r.Bottom + st}, id, true);
  }
}

void TElement::DrawLinkRegions() {
  if (!Document() || !Document()->Paged || !Document()->Surface) return;
  const String& href = GetAttribute(u"href");
  Document()->Surface->BeginLink(href, GetAttribute(u"title"));
  const Single sl = GetSurfaceLeft(), st = GetSurfaceTop();
  const Integer first = StartLine(), last = EndLine();
  // One rectangle per line, so a wrapped link covers its own text and not the whole block between
  // its first and last line. The final false sets these apart from the targets above.
  for (Integer i = first; i <= last; ++i) {
    const TRectF r = Rects(i - first);
    Document()->Surface->DrawLink({r.Left + sl, r.Top + st, r.Right + sl, r.Bottom + st}, href, false);
  }
}
