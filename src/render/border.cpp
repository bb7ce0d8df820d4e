// Borders: one stroke for a uniform border, four side painters (mitred
// quadrilaterals, centred lines, rounded sides clipped to their band) for mixed
// ones, one piece per line of a wrapping inline element, column rules, page
// break markers and the trimming at page breaks; and the rounded-rectangle paths
// of backgrounds, shadows and clips.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/colormath.h"
#include "css/numconv.h"
#include "draw/canvas.h"
#include "render/document.h"
#include "render/element.h"
#include "render/paintstate.h"

namespace {

// Paints an element's border and builds the rounded outlines that go with it. DrawBorder first
// draws markers and column rules, then loads a TBorderPainter with a pen, a box and the side
// widths, and goes one of three ways: a piece per line, a single stroke or ring, or side by side.
// PrepareSide must run before anything is painted, because it leaves the colour, pen settings and
// corner radii that the drawing methods read. FittedCornerRadii supplies the radii to the painter
// and the path builders alike, and InsetCornerRadii derives the inner curves from them.
bool Painted(Cardinal C) { return C != 0x1FFFFFFF && (C >> 24) != 0; }

// A length that the surfaces can take: finite and below a million pixels.
Single SaneBorder(Single V) { return std::isfinite(V) ? std::clamp(V, -1e6f, 1e6f) : 0; }

bool WrapsInLines(TElement* E) {
  if (E->LineBlocks().Count() == 0) return false;
  // An element painted as a box gets one border around all its lines, so it never counts as
  // wrapping. Text skips this test.
  if (!E->IsText() && PaintsAsBox(E->GetStyle()->fDisplay)) return false;
  return E->EndLine() != E->StartLine();
}

// The painting state of one DrawBorder call.
struct TBorderPainter {
  TElement* E;
  TElementStyle* S;
  THtCanvas* G;
  // Set by DrawBorder after construction; PrepareSide and the stroke methods use it without a null
  // test.
  THtPen* Pen = nullptr;
  std::unique_ptr<THtPath> Path;
  Single L = 0, T = 0, R = 0, B = 0;  // the box
  // Widths rounded to whole pixels, which the geometry works with. DrawBorder may zero the left or
  // right one for a piece of a wrapped element.
  Integer WT = 0, WR = 0, WB = 0, WL = 0;
  // Radii of the current side's start corner (R1) and end corner (R2), with D1 and D2 as their
  // doubles, since arcs are given by the size of the full ellipse. PrepareSide refills them for
  // each side.
  Single R1X = 0, R1Y = 0, R2X = 0, R2Y = 0, D1X = 0, D1Y = 0, D2X = 0, D2Y = 0;
  Cardinal SideColor = 0;
  bool AnyRadius = false;

  TBorderPainter(TElement* AE, THtCanvas* AG) : E(AE), S(AE->GetStyle()), G(AG) {
    // A declared radius of zero sets this too. That costs only the radius lookup: PaintSide still
    // chooses straight sides by the values found.
    AnyRadius = S->Declared(cspBorderRadius) || S->Declared(cspBorderTopLeftradius) ||
                S->Declared(cspBorderTopRightRadius) || S->Declared(cspBorderBottomLeftRadius) ||
                S->Declared(cspBorderBottomRightRadius);
  }

  // Must come before PrepareSide, which fits the radii to this box's width and height.
  void SetBox(const TRectF& Box) {
    L = Box.Left;
    T = Box.Top;
    R = Box.Right;
    B = Box.Bottom;
  }
  Single W() const { return R - L; }
  Single H() const { return B - T; }

  void Widths() {
    // Reads all four widths afresh, undoing any zeroing done for the previous line piece, so it
    // has to run before that zeroing.
    WT = RoundBorderWidth(E->Box().BorderTop());
    WR = RoundBorderWidth(E->Box().BorderRight());
    WB = RoundBorderWidth(E->Box().BorderBottom());
    WL = RoundBorderWidth(E->Box().BorderLeft());
  }
  // Sides are numbered 0 top, 1 right, 2 bottom, 3 left, so (Side + 1) % 4 and (Side + 3) % 4 are
  // the two neighbours.
  Integer WidthOf(Integer Side) const { return Side == 0 ? WT : Side == 1 ? WR : Side == 2 ? WB : WL; }
  Single RawWidth(Integer Side) const {
    return Side == 0   ? E->Box().BorderTop()
           : Side == 1 ? E->Box().BorderRight()
           : Side == 2 ? E->Box().BorderBottom()
                       : E->Box().BorderLeft();
  }
  Cardinal ColorOf(Integer Side) const {
    switch (Side) {
      case 0: return S->BorderTopColor();
      case 1: return S->BorderRightColor();
      case 2: return S->BorderBottomColor();
      default: return S->BorderLeftColor();
    }
  }
  TLineStyle StyleOf(Integer Side) const {
    switch (Side) {
      case 0: return S->BorderTopStyle();
      case 1: return S->BorderRightStyle();
      case 2: return S->BorderBottomStyle();
      default: return S->BorderLeftStyle();
    }
  }
  // The radius pair of corner C: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
  void Corner(Integer C, Single& X, Single& Y) {
    TMeasure mx, my;
    switch (C) {
      case 0: S->BorderTopLeftRadius(mx, my); break;
      case 1: S->BorderTopRightRadius(mx, my); break;
      case 2: S->BorderBottomRightRadius(mx, my); break;
      default: S->BorderBottomLeftRadius(mx, my); break;
    }
    // These are the declared radii, not yet fitted to the box; DrawBorder needs them in that form
    // to ask whether all corners agree.
    X = SaneBorder(mx.GetPx());
    Y = SaneBorder(my.GetPx());
  }

  bool PrepareSide(Integer Side) {
    const Cardinal c = ColorOf(Side);
    // Leaves before touching the pen or the path, so after a false result the state still belongs
    // to an earlier side and must not be painted with.
    if (!Painted(c)) return false;
    // The path is shared by the sides. Without clearing it, the next fill would repaint the
    // previous side's shape in this side's colour.
    if (Path) Path->Clear();
    SideColor = ScaleAlpha(c, S->CalculatedOpacity);
    Pen->SetColor(SideColor);
    Pen->SetLineCap(lcSquare);
    Pen->SetWidth(SaneBorder(RawWidth(Side)));
    // A square cap runs half the pen's width past the line's end and so fills the corner shared
    // with a neighbour: a 1px top line starting at L + 0.5 reaches back to L. With no neighbour on
    // either end the cap would stick out, so it becomes flat.
    if (WidthOf((Side + 1) % 4) == 0 && WidthOf((Side + 3) % 4) == 0) Pen->SetLineCap(lcFlat);
    switch (StyleOf(Side)) {
      case lsSolid: Pen->SetStyle(hpsSolid); break;
      case lsDotted: Pen->SetStyle(hpsDot); break;
      case lsDashed: Pen->SetStyle(hpsDash); break;
      default: break;  // the other styles keep the pen's style
    }
    R1X = R1Y = R2X = R2Y = 0;
    if (AnyRadius) {
      // Sides run clockwise: the start corner is the side's own index.
      Single x[4], y[4];
      FittedCornerRadii(S, W(), H(), x, y);
      // For the right side (1) these are corners 1 and 2, top-right and bottom-right. For the left
      // side (3) the end index wraps round to corner 0, top-left.
      R1X = x[Side], R1Y = y[Side];
      R2X = x[(Side + 1) % 4], R2Y = y[(Side + 1) % 4];
    }
    D1X = 2 * R1X;
    D1Y = 2 * R1Y;
    D2X = 2 * R2X;
    D2Y = 2 * R2Y;
    return true;
  }

  // The side's path, made when a side first needs one: a one-stroke border never does.
  THtPath* SidePath() {
    if (!Path) {
      Path.reset(G->CanvasClass()->PathClass()->Create(false));
      Path->SetFillModeWinding(true);
    }
    return Path.get();
  }

  void Polygon(std::initializer_list<TPointF> P, THtPath* Into) {
    bool first = true;
    for (const TPointF& p : P) {
      if (first)
        Into->MoveTo(p.X, p.Y);
      else
        Into->LineTo(p.X, p.Y);
      first = false;
    }
    Into->CloseFigure();
  }

  void FillQuad(std::initializer_list<TPointF> P) {
    // Adds to the shared path, so it counts on PrepareSide having emptied it.
    Polygon(P, SidePath());
    G->SetSmoothingMode(true);
    G->FillPath(G->GetBrush(SideColor), Path.get());
  }

  void Line(Single X1, Single Y1, Single X2, Single Y2, bool Smooth) {
    G->SetSmoothingMode(Smooth);
    G->DrawLine(Pen, X1, Y1, X2, Y2);
  }

  void PaintSide(Integer Side) {
    // Looks only at the two corners this side touches, so a side between square corners is painted
    // straight even if the far corners are round.
    const bool straight = R1X == 0 && R1Y == 0 && R2X == 0 && R2Y == 0;
    if (straight)
      Straight(Side);
    else
      Rounded(Side);
  }

  void Straight(Integer Side) {
    const Integer own = WidthOf(Side);
    const bool neighbours = WidthOf((Side + 1) % 4) > 0 || WidthOf((Side + 3) % 4) > 0;
    // A mitred side is a quadrilateral whose slanted ends run from the outer to the inner corner:
    // with a top of 4 and a left of 2, the cut goes from (L, T) to (L + 2, T + 4). One pixel
    // leaves nothing to slant, and without neighbours there is nothing to meet, so those sides are
    // plain centred lines.
    const bool mitre = own > 1 && neighbours;
    switch (Side) {
      case 0:
        if (mitre)
          FillQuad({{L, T - 0.5f}, {R, T - 0.5f}, {R - WR, T + WT}, {L + WL, T + WT}, {L, T}});
        else
          Line(L + WL / 2.0f, T + WT / 2.0f, R - WR / 2.0f, T + WT / 2.0f, false);
        break;
      case 1:
        if (mitre)
          FillQuad({{R, T}, {R, B}, {R - WR, B - WB}, {R - WR, T + WT}, {R, T}});
        else
          Line(R - WR / 2.0f, T + WT / 2.0f, R - WR / 2.0f, B - WB / 2.0f, false);
        break;
      case 2:
        if (mitre)
          FillQuad({{L, B + 0.5f}, {L + WL, B - WB}, {R - WR, B - WB}, {R, B + 0.5f}, {L, B + 0.5f}});
        else
          Line(L + WL / 2.0f, B - WB / 2.0f, R - WR / 2.0f, B - WB / 2.0f, neighbours);
        break;
      default:
        if (mitre)
          FillQuad({{L, T - 0.5f}, {L + WL, T + WT}, {L + WL, B - WB}, {L, B + 0.5f}, {L, T - 0.5f}});
        else
          Line(L + WL / 2.0f, T + WT / 2.0f, L + WL / 2.0f, B - WB / 2.0f, false);
        break;
    }
  }

  // Where the band of the top (or bottom) side meets a neighbour of width Wn at
  // the edge X; Sign -1 at the right edge, +1 at the left. Y0 is the side's edge
  // and Dir the way into the box.
  TPointF Join(Single X, Integer Sign, Integer Wn, Integer Ws, Single Y0, Integer Dir) const {
    // Without a neighbour the band isn't slanted and its edge goes straight in to half the height.
    // This also keeps a zero Ws out of the division below.
    if (Wn == 0 || Ws == 0) return {X, Y0 + Dir * H() / 2};
    const Single e = Single(Wn) / Single(Ws);
    // The seam keeps the slope Wn to Ws and stops at the middle of the box, whichever middle it
    // reaches first. With W 100, H 40, Wn 2 and Ws 4, e is 0.5 and 100 > 20, so the point lies 10
    // across and 20 in. With W 20, H 100, Wn 4 and Ws 2, e is 2 and it lies 10 across and 5 in.
    if (W() > H() * e) return {X + Sign * H() * e / 2, Y0 + Dir * H() / 2};
    return {X + Sign * W() / 2, Y0 + Dir * W() / (2 * e)};
  }

  // The area between the box's outer curves and the inner ones (radii less the
  // widths), even-odd filled.
  std::unique_ptr<THtPath> Between() {
    Single x[4], y[4], ix[4], iy[4];
    FittedCornerRadii(S, W(), H(), x, y);
    // The order here is left, top, right, bottom, as InsetCornerRadii indexes it, not the
    // top-first order of the side numbers.
    const Single widths[4] = {Single(WL), Single(WT), Single(WR), Single(WB)};
    InsetCornerRadii(x, y, widths, ix, iy);
    std::unique_ptr<THtPath> p(G->CanvasClass()->PathClass()->Create(false));
    // Both outlines run clockwise, so a winding fill would cover the middle as well; the even-odd
    // rule leaves it open.
    p->SetFillModeWinding(false);
    AddRoundedBox(p.get(), {L, T, R, B}, x, y);
    const TRectF inner{L + WL, T + WT, R - WR, B - WB};
    // When the borders use up the whole box there is no inner outline and the entire outer shape
    // is filled. An inverted rectangle would cut a stray hole instead.
    if (inner.Right > inner.Left && inner.Bottom > inner.Top) AddRoundedBox(p.get(), inner, ix, iy);
    return p;
  }

  // A solid rounded border of one width and colour: the whole ring, where the
  // padding box's background ends.
  void Ring() {
    // Takes SideColor from the last PrepareSide; DrawBorder prepares side 0 to stand for all four.
    std::unique_ptr<THtPath> ring = Between();
    G->SetSmoothingMode(true);
    G->FillPath(G->GetBrush(SideColor), ring.get());
  }

  // A solid side of a rounded box: the band between the outer curve and the
  // inner one (radii less the widths), cut from the box by lines from each
  // outer corner through the inner corner, so every side keeps its own width
  // around the corners.
  void Band(Integer Side) {
    const Single wt = Single(WT), wr = Single(WR), wb = Single(WB), wl = Single(WL);
    // The side widths at each corner: horizontal, vertical.
    const Single cw[4][2] = {{wl, wt}, {wr, wt}, {wr, wb}, {wl, wb}};
    std::unique_ptr<THtPath> band = Between();
    // Corners: the outer point (a pixel outside, so the box edge keeps its own
    // smoothing) and where the line into the box meets its middle.
    const Single ox[4] = {L, R, R, L}, oy[4] = {T, T, B, B}, sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
    TPointF outer[4], mid[4];
    for (Integer c = 0; c < 4; ++c) {
      const Single dx = cw[c][0], dy = cw[c][1];
      // Finds how often the corner's width pair fits before the line reaches half the width or
      // half the height. With W 100, H 40 and widths 2 and 4, t is min(25, 5) = 5, which puts mid
      // 10 across and 20 down. A zero width drops out of the minimum, so the line then runs along
      // the box edge; if both are zero, t becomes 0 and mid is the corner itself.
      Single t = 1e30f;
      if (dx > 0) t = std::min(t, W() / 2 / dx);
      if (dy > 0) t = std::min(t, H() / 2 / dy);
      if (t == 1e30f) t = 0;
      outer[c] = {ox[c] - sx[c], oy[c] - sy[c]};
      mid[c] = {ox[c] + sx[c] * dx * t, oy[c] + sy[c] * dy * t};
    }
    const Integer a = Side, b = (Side + 1) % 4;  // the side's start and end corners
    std::unique_ptr<THtPath> clip(G->CanvasClass()->PathClass()->Create(true));
    clip->SetFillModeWinding(true);
    Polygon({outer[a], outer[b], mid[b], mid[a]}, clip.get());
    TStateGuard state(G);
    state.Save();
    // The fill below covers the whole ring each time; this clip is what confines it to one side.
    // The state is saved first so that the clip need not outlast the side.
    G->IntersectClip(clip.get());
    G->SetSmoothingMode(true);
    G->FillPath(G->GetBrush(SideColor), band.get());
  }

  void Rounded(Integer Side) {
    const TLineStyle style = StyleOf(Side);
    // Only dots and dashes need a pen following the curve; the other styles are filled as a band.
    if (style != lsDotted && style != lsDashed) {
      Band(Side);
      return;
    }
    // P is the pen's unrounded width, while h is half the rounded one that the geometry uses.
    const Single P = Pen->Width();
    const Single h = WidthOf(Side) / 2.0f;
    std::unique_ptr<THtPath> clip(G->CanvasClass()->PathClass()->Create(true));
    clip->SetFillModeWinding(true);
    TRectF q;
    switch (Side) {
      case 0: {
        const TPointF jr = Join(R, -1, WR, WT, T, 1), jl = Join(L, 1, WL, WT, T, 1);
        Polygon({{L, T}, {R + P / 2, T}, {jr.X + P / 2, jr.Y}, jl, {L, T}}, clip.get());
        q = {L - WL + WT / 2.0f, T, R + WR - WT / 2.0f, B - WB + WT};
        break;
      }
      case 1: {
        // The clip reaches past the curve but at most to the middle, and its ends slant by the
        // ratio of the widths. With WR 2, WT 4, R1X 8 and W 100, d is min(4 + 16, 50) = 20 and k
        // is 10, so the upper inner point lies 20 in and 40 down (plus a pixel), the same 2 to 4
        // slope.
        const Single d = std::min(2.0f * WR + 2 * R1X, W() / 2);
        const Single k = WR ? d / WR : 0;
        Polygon({{R + 1, T - 1}, {R + 1, B + 1}, WB ? TPointF{R - d, B - k * WB + 1} : TPointF{R - d, B + 1},
                 WT ? TPointF{R - d, T + k * WT + 1} : TPointF{R - d, T + 1}, {R + 1, T - 1}},
                clip.get());
        q = {L, T, R, B};
        break;
      }
      case 2: {
        const TPointF jl = Join(L, 1, WL, WB, B, -1), jr = Join(R, -1, WR, WB, B, -1);
        Polygon({{R + 1, B + 1}, {L - 1, B + 1}, jl, jr, {R + 1, B + 1}, {L - 1, B - 1}}, clip.get());
        q = {L - WL + WB / 2.0f, T + WT - WB / 2.0f, R + WR - WB, B};
        break;
      }
      default: {
        // Mirrors the right side: the same depth and slope, measured from the left edge with WL.
        const Single d = std::min(2.0f * WL + 2 * R1X, W() / 2);
        const Single k = WL ? d / WL : 0;
        Polygon({{L - 1, B + 1}, {L - 1, T - 1}, WT ? TPointF{L + d, T + k * WT - 1} : TPointF{L + d, T - 1},
                 WB ? TPointF{L + d, B - k * WB + 1} : TPointF{L + d, B + 1}, {L - 1, B + 1}},
                clip.get());
        q = {L, T, R - WR + WL / 2.0f, B - WB + WL};
        break;
      }
    }
    G->SaveState();
    // Restores in a destructor because the method leaves in two places below; otherwise this
    // side's clip would also cut the sides after it.
    struct TRestore {
      THtCanvas* G;
      ~TRestore() { G->RestoreState(); }
    } restore{G};
    G->IntersectClip(clip.get());
    G->SetSmoothingMode(true);
    // With equal horizontal radii the full rounded rectangle is stroked and the clip keeps this
    // side's part. Unequal ones need the path built below.
    if (R1X == R2X) {
      G->RoundRect(Pen, q, R1X, R1Y);
      return;
    }
    THtPath* p = SidePath();
    // Each path runs clockwise: start corner's arc, straight edge, end corner's arc. A square
    // start corner has no arc to begin from, so MoveTo sets the starting point.
    switch (Side) {
      case 0:
        if (R1X > 0)
          p->AddArc(L + h, T + h, D1X - h, D1Y - h, 180, 90, 1);
        else
          p->MoveTo(L, T + h);
        p->LineTo(R - D2X - h, T + h);
        if (R2X > 0) p->AddArc(R - D2X - h, T + h, D2X, D2Y, 270, 90, 1);
        break;
      case 1:
        if (R1X > 0)
          p->AddArc(R - D1X - h, T + h, D1X - h, D1Y - h, 270, 90, 1);
        else
          p->MoveTo(R - h, T);
        p->LineTo(R - h, B - R2Y - h / 2);
        if (R2X > 0) p->AddArc(R - D2X, B - D2Y, D2X - h, D2Y - h, 0, 90, 1);
        break;
      case 2:
        if (R1X > 0)
          p->AddArc(R - D1X - h, B - D1Y - h, D1X, D1Y, 0, 90, 1);
        else
          p->MoveTo(R, B - h);
        p->LineTo(L + R2X + WL / 2.0f, B - h);
        if (R2X > 0) p->AddArc(L + h, B - D2Y, D2X - h, D2Y - h, 90, 90, 1);
        break;
      default:
        if (R1X > 0)
          p->AddArc(L + h, B - D1Y, D1X - h, D1Y - h, 90, 90, 1);
        else
          p->MoveTo(L + h, B);
        p->LineTo(L + h, T + R2Y + h / 2);
        if (R2X > 0) p->AddArc(L + h, T + h, D2X - h, D2Y - h, 180, 90, 1);
        break;
    }
    G->DrawPath(Pen, p);
  }

  // Sides in the order top, right, bottom, left; Skip drops sides by index.
  void PaintSides(bool SkipRight, bool SkipLeft) {
    for (Integer side = 0; side < 4; ++side) {
      if ((side == 1 && SkipRight) || (side == 3 && SkipLeft)) continue;
      // The order of the tests matters: a side without width is never prepared, and PaintSide runs
      // only on state prepared for that very side.
      if (WidthOf(side) > 0 && PrepareSide(side)) PaintSide(side);
    }
  }
};

}  // namespace

// X and Y hold the radii from top-left clockwise. They must already fit the box, as
// FittedCornerRadii makes them, or the straight edges would run backwards. A square corner gets no
// arc, because its two edges already end in the same point.
void AddRoundedBox(THtPath* P, const TRectF& R, const Single X[4], const Single Y[4]) {
  P->StartFigure();
  P->AddLine(R.Left + X[0], R.Top, R.Right - X[1], R.Top);
  if (X[1] > 0) P->AddArc(R.Right - 2 * X[1], R.Top, 2 * X[1], 2 * Y[1], 270, 90, 1);
  P->AddLine(R.Right, R.Top + Y[1], R.Right, R.Bottom - Y[2]);
  if (X[2] > 0) P->AddArc(R.Right - 2 * X[2], R.Bottom - 2 * Y[2], 2 * X[2], 2 * Y[2], 0, 90, 1);
  P->AddLine(R.Right - X[2], R.Bottom, R.Left + X[3], R.Bottom);
  if (X[3] > 0) P->AddArc(R.Left, R.Bottom - 2 * Y[3], 2 * X[3], 2 * Y[3], 90, 90, 1);
  P->AddLine(R.Left, R.Bottom - Y[3], R.Left, R.Top + Y[0]);
  if (X[0] > 0) P->AddArc(R.Left, R.Top, 2 * X[0], 2 * Y[0], 180, 90, 1);
  P->CloseFigure();
}

// W is ordered left, top, right, bottom, while the corners go clockwise from top-left. An inner
// radius is the outer one less the border beside it, and once either axis is used up the corner
// turns square: a 10 by 10 radius with left 4 and top 12 gives 6 and 0, so both become 0.
void InsetCornerRadii(const Single X[4], const Single Y[4], const Single W[4], Single IX[4], Single IY[4]) {
  // Per corner: the side across its horizontal radius, then the vertical one.
  static const Integer kAcross[4][2] = {{0, 1}, {2, 1}, {2, 3}, {0, 3}};
  for (Integer c = 0; c < 4; ++c) {
    IX[c] = std::max(0.0f, X[c] - W[kAcross[c][0]]);
    IY[c] = std::max(0.0f, Y[c] - W[kAcross[c][1]]);
    if (IX[c] == 0 || IY[c] == 0) IX[c] = IY[c] = 0;
  }
}

THtPath* SetInRoundedPath(TElement* E, THtCanvas* G, const TRectF& R, const TRectF& Box, const Single W[4]) {
  // Without insets the inner outline equals the outer one. Either way the path returned is newly
  // created and not kept here.
  if (W[0] == 0 && W[1] == 0 && W[2] == 0 && W[3] == 0) return E->RoundedRectPath(R, false);
  THtPath* p = G->CanvasClass()->PathClass()->Create(false);
  p->SetFillModeWinding(true);
  // Written as negated comparisons so that a NaN size also ends in an empty path.
  if (!(Box.Width() > 0) || !(Box.Height() > 0)) return p;
  Single x[4], y[4], ix[4], iy[4];
  // The radii are fitted to the outer rectangle R and only then inset; fitting them to Box would
  // give curves that don't run along the border's inner edge.
  FittedCornerRadii(E->GetStyle(), R.Width(), R.Height(), x, y);
  InsetCornerRadii(x, y, W, ix, iy);
  AddRoundedBox(p, Box, ix, iy);
  return p;
}

// Shrinks radii that overlap on an edge, using one factor for all corners and both axes so that
// the curves keep their proportions. Four radii of 80 on a 100 by 40 box need 160 on each edge, so
// the factor is min(100 / 160, 40 / 160) = 0.25 and each radius becomes 20. A null style gives
// four square corners.
void FittedCornerRadii(TElementStyle* S, Single W, Single H, Single X[4], Single Y[4]) {
  TMeasure mx, my;
  for (Integer c = 0; c < 4; ++c) {
    X[c] = Y[c] = 0;
    if (!S) continue;
    switch (c) {
      case 0: S->BorderTopLeftRadius(mx, my); break;
      case 1: S->BorderTopRightRadius(mx, my); break;
      case 2: S->BorderBottomRightRadius(mx, my); break;
      default: S->BorderBottomLeftRadius(mx, my); break;
    }
    X[c] = std::max(0.0f, SaneBorder(mx.GetPx()));
    Y[c] = std::max(0.0f, SaneBorder(my.GetPx()));
    if (X[c] == 0 || Y[c] == 0) X[c] = Y[c] = 0;  // a square corner
  }
  W = std::max(0.0f, SaneBorder(W));
  H = std::max(0.0f, SaneBorder(H));
  Single f = 1;
  auto fit = [&f](Single Length, Single A, Single B) {
    // Length is never negative here, so the sum is above zero whenever the division runs. An edge
    // of length 0 with any radius brings the factor, and with it all radii, to 0.
    if (A + B > Length) f = std::min(f, Length / (A + B));
  };
  fit(W, X[0], X[1]);
  fit(H, Y[1], Y[2]);
  fit(W, X[3], X[2]);
  fit(H, Y[0], Y[3]);
  for (Integer c = 0; c < 4; ++c) {
    X[c] *= f;
    Y[c] *= f;
  }
}

void TElement::DrawBorder(const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  if (!s || !Document() || !Document()->Surface) return;
  THtCanvas* g = Document()->Surface.get();
  // Markers are drawn ahead of the tests for a visible border, so an element without one still
  // shows its page breaks.
  if (!Document()->Paged && Document()->ShowPageBreaks &&
      (s->PageBreakBefore() == pbAlways || s->PageBreakAfter() == pbAlways)) {
    THtPen* pen = g->GetPen(0xFF909090, 1);
    pen->SetStyle(hpsDash);
    if (s->PageBreakBefore() == pbAlways) {
      const Single y = GetSurfaceTop() + Box().OuterRect.Top;
      g->DrawLine(pen, 0.5f, y - 1, 10000, y);
    } else {
      const Single y = GetSurfaceTop() + Box().OuterRect.Bottom;
      g->DrawLine(pen, 0.5f, y + 1, 10000, y);
    }
    // Puts the style back so that the dashes don't stay on the pen.
    pen->SetStyle(hpsSolid);
  }
  // Column rules don't depend on the border either, and so come before the returns below.
  if (ColumnCount() > 1) DrawColumnRules(DI);
  const bool oneStyle = s->BorderOneStyle();
  if (!s->BorderPresent() || s->Opacity() == 0) return;
  // With one style for all sides the top speaks for the rest, so an unpainted or zero top means
  // there is nothing to draw.
  if (oneStyle && (!Painted(s->BorderTopColor()) || Box().BorderTop() == 0)) return;
  TBorderPainter p(this, g);
  // Colour and width are placeholders that PrepareSide replaces for each side.
  p.Pen = g->GetPen(0, 1.0f);
  p.Pen->SetAlignInset(true);
  p.Pen->SetLineJoin(ljMiter);
  TSmoothOn smooth{g};
  if (WrapsInLines(this)) {
    if (!p.AnyRadius) g->SetSmoothingMode(false);
    const Integer first = StartLine(), last = EndLine();
    for (Integer i = first; i <= last; ++i) {
      // Rects counts from the element's first line, so the line number has to be made relative.
      const TRectF r = Rects(i - first);
      p.SetBox({r.Left + DI.CX, r.Top + DI.CY, r.Right + DI.CX, r.Bottom + DI.CY});
      p.Widths();
      // A piece continued on the next line has no right border, one continued
      // from the line before no left border.
      if (i != last) p.WR = 0;
      // The zero also reaches the corner geometry: top and bottom then end square at the break
      // instead of slanting towards a side that isn't there.
      if (i != first) p.WL = 0;
      p.Path.reset();
      p.PaintSides(i != last, i != first);
    }
    return;
  }
  TRectF box = Rects(0);
  box = {box.Left + DI.CX, box.Top + DI.CY + BorderTopDrop(), box.Right + DI.CX, box.Bottom + DI.CY};
  // On a page, a box in normal flow is cut to the page's content area, so a box whose top is at
  // -30 starts at 20 when margin and padding come to 20. Floats, positioned boxes and fixed
  // content keep their full extent. The cut precedes SetBox because the radii are fitted to what
  // remains.
  if (Document()->Paged && s->fPosition != epAbsolute && s->fPosition != epFixed && s->fPosition != epRunning &&
      s->Float() == fNone && !InFixed()) {
    box.Top = std::max(box.Top, Single(RoundToInt(Document()->Box().MarginTop() + Document()->Box().PaddingTop)));
    box.Bottom = std::min(box.Bottom, Document()->PageBottom());
  }
  p.SetBox(box);
  p.Widths();
  g->SetSmoothingMode(!s->BorderOneRadius(0, 0));
  if (oneStyle) {
    // The result can be ignored, since the top colour was tested above. This loads pen, colour and
    // radii from the top side for the whole outline.
    p.PrepareSide(0);
    // The corners' own radius decides: one cut to half the box's smaller side
    // would never equal a larger declared one.
    Single rx = 0, ry = 0;
    if (p.AnyRadius) p.Corner(0, rx, ry);
    if (s->BorderOneRadius(RoundToInt(rx), RoundToInt(ry))) {
      // A solid rounded border is filled as a ring; other styles need a stroke to show their
      // pattern.
      if ((p.R1X != 0 || p.R1Y != 0) && p.StyleOf(0) == lsSolid) {
        p.Ring();
      } else if (p.R1X != 0 || p.R1Y != 0) {
        // Once the corner's width reaches the longer side no straight part is left: 100 by 100
        // with radius 50 is drawn as an ellipse, 100 by 60 with radius 30 as a rounded rectangle.
        if (RoundToInt(2 * rx) < RoundToInt(std::max(p.W(), p.H())))
          g->RoundRect(p.Pen, box, p.R1X, p.R1Y);
        else
          g->DrawEllipse(p.Pen, box.Left, box.Top, p.W(), p.H());
      } else {
        g->DrawRectangle(p.Pen, box);
      }
      return;
    }
  }
  // Also reached by a uniform border whose corners differ, as no single stroke above fits it.
  p.PaintSides(false, false);
}

void TElement::DrawColumnRules(const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  THtCanvas* g = Document() ? Document()->Surface.get() : nullptr;
  if (!s || !g) return;
  TCSSColumnRule rule = s->ColumnRule();
  if (rule.Style == lsNone) return;
  THtPen* pen = g->GetPen(ScaleAlpha(rule.Color, s->CalculatedOpacity), SaneBorder(rule.Width.GetPx()));
  if (rule.Style == lsDotted) pen->SetStyle(hpsDot);
  if (rule.Style == lsDashed) pen->SetStyle(hpsDash);
  TRectF box = Rects(0);
  box = {box.Left + DI.CX, box.Top + DI.CY + BorderTopDrop(), box.Right + DI.CX, box.Bottom + DI.CY};
  const Single gap = ColumnGapPx();
  // Bounds the loop for huge column counts. The division below needs at least one column;
  // DrawBorder calls this only for two or more.
  const Integer n = std::min(ColumnCount(), 1000);
  const Integer cw = RoundToInt((box.Width() - gap * (n - 1)) / n);
  for (Integer k = 1; k < n; ++k) {
    // Each rule sits in the middle of its gap, half a pixel back. With width 320, gap 20 and 3
    // columns, cw is 93 and the rules fall 102.5 and 215.5 from the left.
    const Single x = box.Left + k * cw + (k - 1) * RoundToInt(gap) + RoundToInt(gap / 2) - 0.5f;
    g->DrawLine(pen, x, box.Top, x, box.Bottom);
  }
  pen->SetStyle(hpsSolid);
}

Single TElement::ColumnGapPx() {
  TElementStyle* s = GetStyle();
  if (!s) return 0;
  if (s->Declared(cspColumnGap)) {
    TMeasure m = s->ColumnGap();
    // The measure gets the inner width as its Parent before GetPx is asked for pixels. m is a
    // local, so the pointer isn't used beyond this call.
    m.Parent = &AnchoredBox().InnerWidth;
    return SaneBorder(m.GetPx());
  }
  // IntFontSize doesn't include the zoom, so it is applied here: size 16 at zoom 1.5 gives 24.
  return Single(s->IntFontSize) * s->Zoom;  // 1em
}

// The path's class comes from the live surface, else from the document's canvas class, else from
// the default, with THtCustomPath when there is none. The result is never null, but it is empty
// for a rectangle without area.
THtPath* TElement::RoundedRectPath(const TRectF& R, bool ForClip) {
  THtCanvasClass cc = Document() && Document()->Surface ? Document()->Surface->CanvasClass()
                                                    : Document() && Document()->CanvasClass
                                                          ? static_cast<THtCanvasClass>(Document()->CanvasClass)
                                                          : HtDefaultCanvasClass;
  THtPath* path = cc ? cc->PathClass()->Create(ForClip) : new THtCustomPath(ForClip);
  path->SetFillModeWinding(true);
  const Single w = R.Right - R.Left, h = R.Bottom - R.Top;
  if (!(w > 0) || !(h > 0)) return path;
  TElementStyle* s = GetStyle();
  if (!s || s->BorderOneRadius(0, 0)) {
    path->AddRectangle(R);
    return path;
  }
  Single x[4], y[4];
  FittedCornerRadii(s, w, h, x, y);
  Single rx, ry;
  s->MaxBorderRadiusXY(rx, ry);
  // The question is put with the declared maximum, as fitted values could miss a larger declared
  // radius; the shape itself is drawn with the fitted ones.
  if (s->BorderOneRadius(RoundToInt(rx), RoundToInt(ry))) {
    path->AddRoundRect(R.Left, R.Top, w, h, x[0], y[0]);
    return path;
  }
  AddRoundedBox(path, R, x, y);
  return path;
}

THtPath* TElement::RoundedClipPath(const TRectF& R) {
  THtCanvasClass cc = Document() && Document()->Surface ? Document()->Surface->CanvasClass() : HtDefaultCanvasClass;
  THtPath* path = cc ? cc->PathClass()->Create(false) : new THtCustomPath(false);
  path->SetFillModeWinding(true);
  TElementStyle* s = GetStyle();
  if (!s || s->BorderOneRadius(0, 0)) {
    path->AddRectangle(R);
    return path;
  }
  // A rectangle turned inside out counts as size zero, which makes the fitted radii zero as well.
  const Single w = std::max(0.0f, R.Right - R.Left), h = std::max(0.0f, R.Bottom - R.Top);
  Single x[4], y[4];
  FittedCornerRadii(s, w, h, x, y);
  // Compares the fitted radii directly, so corners that come out equal share the simple shape.
  if (x[0] == x[1] && x[0] == x[2] && x[0] == x[3] && y[0] == y[1] && y[0] == y[2] && y[0] == y[3]) {
    path->AddRoundRect(R, x[0], y[0]);
    return path;
  }
  // Only this outline with differing corners stops a pixel short at the right and bottom; the two
  // simpler shapes above use R as it is.
  const Single r1 = R.Right - 1, b1 = R.Bottom - 1;
  path->AddLine(R.Left + x[0], R.Top, r1 - x[1], R.Top);
  if (x[1] > 0) path->AddArc(r1 - 2 * x[1], R.Top, 2 * x[1], 2 * y[1], 270, 90, 1);
  path->LineTo(r1, b1 - y[2]);
  // A start of 360 degrees is the same direction as 0: the arc goes from the right edge round to
  // the bottom.
  if (x[2] > 0) path->AddArc(r1 - 2 * x[2], b1 - 2 * y[2], 2 * x[2], 2 * y[2], 360, 90, 1);
  path->LineTo(R.Left + x[3], b1);
  if (x[3] > 0) path->AddArc(R.Left, b1 - 2 * y[3], 2 * x[3], 2 * y[3], 90, 90, 1);
  path->LineTo(R.Left, R.Top + y[0]);
  if (x[0] > 0) path->AddArc(R.Left, R.Top, 2 * x[0], 2 * y[0], 180, 90, 1);
  return path;
}
