// Backgrounds: the colour (or the highlight tint of a selected cell) over the
// box or each line of an inline element, linear and radial gradients, and the
// background image with its origin box, percentage bases and cross-fade.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/colormath.h"
#include "core/urlcoding.h"
#include "css/numconv.h"
#include "draw/bitmaphelpers.h"
#include "draw/canvas.h"
#include "render/document.h"
#include "render/element.h"
#include "render/paintstate.h"
#include "vcl/graphics.h"

namespace {

// Tiles and positions the surfaces can take: finite and below a million pixels.
Single Sane(Single V) { return std::isfinite(V) ? std::clamp(V, -1e6f, 1e6f) : 0; }

TRectF Offset(const TRectF& R, Single X, Single Y) { return {R.Left + X, R.Top + Y, R.Right + X, R.Bottom + Y}; }

bool BoxPainted(TElement* E, TDisplayStyle D) {
  if (E->LineBlocks().Count() == 0) return true;
  return !E->IsText() && PaintsAsBox(D);
}

}  // namespace

// The box a background-clip or background-origin keyword names.
static TRectF BackgroundBox(TElement* E, TBackgroundOrigin Box) {
  switch (Box) {
    case boBorderBox: return E->BorderRect();
    case boContentBox: return E->InnerRect();
    default: return E->PaddingRect();
  }
}

// The box Box names as R (E's border box where it is painted) set in by the
// widths between the border box and it, W (left, top, right, bottom). Whole is
// false for the canvas of the root area and for an element painted line by
// line, which have no such boxes: R itself.
static TRectF SetIn(TElement* E, const TRectF& R, TBackgroundOrigin Box, bool Whole, Single W[4]) {
  W[0] = W[1] = W[2] = W[3] = 0;
  if (!Whole || Box == boBorderBox) return R;
  const TRectF border = E->BorderRect(), b = BackgroundBox(E, Box);
  W[0] = b.Left - border.Left;
  W[1] = b.Top - border.Top;
  W[2] = border.Right - b.Right;
  W[3] = border.Bottom - b.Bottom;
  return {R.Left + W[0], R.Top + W[1], R.Right - W[2], R.Bottom - W[3]};
}

namespace {

// M's pixels with Base as its percentage base.
Single PxOn(TMeasure& M, Single* Base) {
  const Single* old = M.Parent;
  M.Parent = Base;
  const Single v = Single(M.GetPx());
  M.Parent = old;
  return std::isfinite(v) ? v : 0;
}

// Where a tile starts from its area's near edge, Free being the room the tile
// leaves (a percentage of Free puts 100 % against the far edge).
Single TileOffset(TMeasure& M, TMeasureFlag Near, TMeasureFlag Far, Single Free) {
  if (M.Flags.Contains(mfCenter)) return Free / 2;
  if (M.Flags.Contains(Far)) return Free;
  if (M.GetAuto() || M.Flags.Contains(Near)) return 0;
  return Sane(PxOn(M, &Free));
}

// The first tile's start and the number of tiles that cover Lo to Hi, or the
// one tile at Start without repeat.
void TileSpan(bool Repeat, Single Start, Single Tile, Single Lo, Single Hi, Single& First, Integer& Count) {
  First = Start;
  Count = 1;
  if (!Repeat) return;
  First = Start - std::ceil((Start - Lo) / Tile) * Tile;
  // Clamped before the conversion: a tiny tile over a huge area (or NaN) must not
  // overflow the count; the painters cap the tiles they draw.
  const double n = std::ceil((double(Hi) - First) / Tile);
  Count = n >= 1 ? Integer(std::min(n, double(std::numeric_limits<Integer>::max()))) : 1;
}

// Tiles of one gradient layer painted at most: a few pixels' tiles on a large
// box would otherwise cost a brush each without end.
constexpr Integer kMaxGradientTiles = 65536;

}  // namespace

// The document, its body and an element that is its own container paint the
// background of the whole canvas.
static bool IsRootArea(TElement* E) {
  return E->Document() && (E == E->Document()->BodyElement || E == E->Document() || E->Container() == E);
}

void TElement::FillBackground(const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  if (!s || !Document() || !Document()->Surface) return;
  THtCanvas* g = Document()->Surface.get();
  const bool selectedCell = s->fDisplay == dsTableCell && !Document()->HideSelection && Document()->Selection &&
                            Document()->Selection->FullSelected(this);
  const bool present = s->BackgroundPresent();
  if (!(present || selectedCell) || !BoxInView(DI.CX, DI.CY) || s->Opacity() == 0) return;
  TRectF r;
  if (s->fDisplay != dsInline || LineBlocks().Count() == 0) {
    r = BorderRect();
    r.Top += BorderTopDrop();
  } else {
    const THtLineBlock* b = LineBlocks().GetBlock(0);
    r = {b->X(), b->Y(), b->X() + b->XSize(), b->Y() + b->YSize()};
  }
  r = Offset(r, DI.CX, DI.CY);
  const bool root = IsRootArea(this);
  if (root) {
    const THtCanvasScene* sc = DocumentScene();
    const Single scale = std::max(1e-3f, SurfaceScale());
    const Single vw = sc ? Single(sc->ViewPort.Right - sc->ViewPort.Left) : 0;
    const Single vh = sc ? Single(sc->ViewPort.Bottom - sc->ViewPort.Top) : 0;
    r = {0, 0, std::max(Document()->CalcWidth(), std::ceil(vw / scale - Document()->FDocOffsetX)),
         std::max(Document()->CalcHeight(), std::ceil(vh / scale - Document()->FDocOffsetY))};
  }
  if (Document()->Paged && s->fPosition != epAbsolute && s->fPosition != epFixed && s->fPosition != epRunning &&
      !(s->Declared(cspFloat) && s->Float() != fNone)) {
    if (this == Document()->BodyElement || Container() == this)
      r = {Box().MarginLeft(), Box().MarginTop(), Document()->CalcWidth() - Box().MarginRight(),
           Document()->PageBottom()};
    else
      r = {r.Left, std::max(r.Top, Document()->Box().MarginTop() + Document()->Box().PaddingTop), r.Right,
           std::min(r.Bottom, Document()->PageBottom())};
  }
  const bool boxed = BoxPainted(this, s->fDisplay);
  Single clipIn[4];
  const TRectF clip = SetIn(this, r, s->BackgroundClip(), boxed && !root, clipIn);
  const bool clipped = clipIn[0] != 0 || clipIn[1] != 0 || clipIn[2] != 0 || clipIn[3] != 0;
  const bool noRadius = s->BorderOneRadius(0, 0);
  const Single opacity = s->CalculatedOpacity;
  const Cardinal c =
      selectedCell ? StyledColorToARGB(nullptr, clHighlight) & 0x30FFFFFF : s->BackgroundColor();
  std::unique_ptr<THtPath> path;
  TSmoothOn smooth{g};
  if (c != 0x1FFFFFFF && (c >> 24) != 0) {
    THtBrush* brush = g->GetBrush(ScaleAlpha(c, opacity));
    if (boxed) {
      Single rx = 0, ry = 0;
      if (!noRadius) s->MaxBorderRadiusXY(rx, ry);
      if (noRadius) {
        g->SetSmoothingMode(false);
        if (clip.Width() > 0 && clip.Height() > 0) g->FillRectangle(brush, clip);
        g->SetSmoothingMode(true);
      } else if (!clipped && s->BorderOneRadius(RoundToInt(rx), RoundToInt(ry))) {
        Single x[4], y[4];
        FittedCornerRadii(s, r.Width(), r.Height(), x, y);
        g->SetSmoothingMode(true);
        g->FillRoundRect(brush, r, x[0], y[0]);
      } else {
        path.reset(SetInRoundedPath(this, g, r, clip, clipIn));
        g->SetSmoothingMode(true);
        g->FillPath(brush, path.get());
      }
    } else {
      if (noRadius) g->SetSmoothingMode(false);
      const bool borders = s->BorderPresent();
      const Integer first = StartLine(), last = EndLine();
      for (Integer i = first; i <= last; ++i) {
        TRectF l = Offset(Rects(i - first), DI.CX, DI.CY);
        if (borders)
          l = {l.Left + Box().BorderLeft() / 2, l.Top + Box().BorderTop() / 2, l.Right - Box().BorderRight() / 2,
               l.Bottom - Box().BorderBottom() / 2};
        if (noRadius) {
          g->FillRectangle(brush, l);
        } else {
          std::unique_ptr<THtPath> lp(RoundedRectPath(l, false));
          g->FillPath(brush, lp.get());
        }
      }
      g->SetSmoothingMode(true);
    }
  }
  if (!present) return;
  // A colour alone made no background object, and painting makes none.
  TElementBackground* bg = s->FoundBackground();
  if (!bg || !s->Declared(cspBackgroundImage)) return;
  if (!bg->Image.empty()) DrawBackgroundImage(r, s, false, opacity);
  if (bg->Gradient.Stops.empty()) return;
  // A gradient has no size of its own: it fills the positioning area (the
  // origin box) unless background-size says otherwise, sits at
  // background-position in it, and repeats over the clip box.
  Single originIn[4];
  const TRectF area = SetIn(this, r, s->BackgroundOrigin(), boxed && !root, originIn);
  Single aw = std::max(0.0f, area.Width()), ah = std::max(0.0f, area.Height());
  Single w = aw, h = ah;
  if (bg->Size != bsCover && bg->Size != bsContain) {
    if (!bg->SizeX.GetAuto()) w = Sane(PxOn(bg->SizeX, &aw));
    if (!bg->SizeY.GetAuto()) h = Sane(PxOn(bg->SizeY, &ah));
  }
  if (!(h > 0) || !(w > 0) || !(clip.Width() > 0) || !(clip.Height() > 0)) return;
  const TBackgroundRepeat rep = s->BackgroundRepeat();
  Single x0, y0;
  Integer nx, ny;
  TileSpan(rep == brRepeat || rep == brRepeatX, area.Left + TileOffset(bg->PositionX, mfLeft, mfRight, aw - w), w,
           clip.Left, clip.Right, x0, nx);
  TileSpan(rep == brRepeat || rep == brRepeatY, area.Top + TileOffset(bg->PositionY, mfTop, mfBottom, ah - h), h,
           clip.Top, clip.Bottom, y0, ny);
  nx = std::min(nx, kMaxGradientTiles);
  ny = std::min(ny, kMaxGradientTiles / nx);
  if (!path) path.reset(SetInRoundedPath(this, g, r, clip, clipIn));
  TStateGuard state(g);
  state.Save();
  g->IntersectClip(path.get());
  // Tiles meet edge to edge: whole pixels, without smoothing seams between them.
  if (nx * ny > 1) g->SetSmoothingMode(false);
  for (Integer j = 0; j < ny; ++j)
    for (Integer i = 0; i < nx; ++i) {
      const TRectF tile{x0 + i * w, y0 + j * h, x0 + (i + 1) * w, y0 + (j + 1) * h};
      if (tile.Right <= clip.Left || tile.Left >= clip.Right || tile.Bottom <= clip.Top || tile.Top >= clip.Bottom)
        continue;
      std::unique_ptr<THtBrush> brush(GradientBrush(g->CanvasClass()->BrushClass(), bg->Gradient, tile, opacity));
      g->FillRectangle(brush.get(), tile);
    }
}

namespace {

// The colour of the stops at U (between the stops, channel by channel); at a
// hard stop the colour just after U when After, else the one just before.
Cardinal RepeatColorAt(const TSingleArray& Positions, const TCardinalArray& Colors, double U, bool After) {
  const size_t n = Positions.size();
  size_t i = 0;
  while (i < n && (After ? Positions[i] <= U : Positions[i] < U)) ++i;
  if (i == 0) return Colors[0];
  if (i == n) return Colors[n - 1];
  const double span = double(Positions[i]) - Positions[i - 1];
  const double t = span > 0 ? (U - Positions[i - 1]) / span : 1;
  Cardinal c = 0;
  for (int shift = 0; shift <= 24; shift += 8) {
    const double a = Colors[i - 1] >> shift & 255, b = Colors[i] >> shift & 255;
    c |= Cardinal(std::lround(a + (b - a) * t)) << shift;
  }
  return c;
}

// Stops of one period (0 to 1) moved on by Shift periods, wrapping round: a
// repeating radial gradient starts its pattern at its centre, so a first stop
// away from the centre is a phase of the repeat, which continues inward.
void ShiftRepeat(TSingleArray& Positions, TCardinalArray& Colors, double Shift) {
  const double phase = Shift - std::floor(Shift);
  if (Positions.empty() || phase < 1e-6 || phase > 1 - 1e-6) return;
  TSingleArray p{0};
  TCardinalArray c{RepeatColorAt(Positions, Colors, 1 - phase, true)};
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < Positions.size(); ++i) {
      // Stops after 1 - phase wrap round to the start (the first pass).
      const bool wraps = Positions[i] > 1 - phase;
      if (wraps != (pass == 0)) continue;
      p.push_back(Single(Positions[i] + phase - (wraps ? 1 : 0)));
      c.push_back(Colors[i]);
    }
  p.push_back(1);
  c.push_back(RepeatColorAt(Positions, Colors, 1 - phase, false));
  Positions = std::move(p);
  Colors = std::move(c);
}

}  // namespace

THtBrush* GradientBrush(THtBrushClass Brushes, TGradient& G, const TRectF& Tile, Single Opacity) {
  const size_t n = G.Stops.size();
  Single w = Tile.Width(), h = Tile.Height();
  TSingleArray positions(n, 0);
  TCardinalArray colors(n);
  for (size_t i = 0; i < n; ++i) colors[i] = ScaleAlpha(G.Stops[i].Color, Opacity);
  // The stops are lengths along the gradient line (linear) or the gradient ray
  // (radial): their percentages are of that length.
  double len, cx = 0, cy = 0, rx = 0, ry = 0;
  double angle = std::isfinite(G.Angle) ? G.Angle : 180;
  // "to top right" and the other corners: the line is square to the diagonal
  // between the two other corners, so those corners share the middle colour.
  const double corner = std::atan2(double(h), double(w)) * 180 / M_PI;
  switch (G.Direction) {
    case gsTopRight: angle = corner; break;
    case gsBottomRight: angle = 180 - corner; break;
    case gsBottomLeft: angle = 180 + corner; break;
    case gsTopLeft: angle = -corner; break;
    default: break;
  }
  const double th = angle * M_PI / 180;
  if (G.Radial) {
    cx = Sane(PxOn(G.CenterX, &w));
    cy = Sane(PxOn(G.CenterY, &h));
    // The distances to the nearer and the farther side across and down; a
    // corner's ellipse keeps the proportions of its sides.
    const double nx = std::min(std::fabs(cx), std::fabs(w - cx)), fx = std::max(std::fabs(cx), std::fabs(w - cx));
    const double ny = std::min(std::fabs(cy), std::fabs(h - cy)), fy = std::max(std::fabs(cy), std::fabs(h - cy));
    switch (G.Extent) {
      case reClosestSide:
        rx = nx, ry = ny;
        if (G.Circle) rx = ry = std::min(nx, ny);
        break;
      case reFarthestSide:
        rx = fx, ry = fy;
        if (G.Circle) rx = ry = std::max(fx, fy);
        break;
      case reClosestCorner:
        rx = nx * M_SQRT2, ry = ny * M_SQRT2;
        if (G.Circle) rx = ry = std::hypot(nx, ny);
        break;
      case reExplicit:
        rx = Sane(PxOn(G.RadiusX, &w));
        ry = G.Circle ? rx : Sane(PxOn(G.RadiusY, &h));
        break;
      default:
        rx = fx * M_SQRT2, ry = fy * M_SQRT2;
        if (G.Circle) rx = ry = std::hypot(fx, fy);
        break;
    }
    // A shape without width or height: as a very small one, which leaves the
    // last colour everywhere.
    if (!(rx > 0) || !(ry > 0)) rx = ry = 1e-3;
    len = rx;
  } else {
    len = std::fabs(w * std::sin(th)) + std::fabs(h * std::cos(th));
  }
  Single base = Single(len);
  for (size_t i = 0; i < n; ++i) {
    if (len > 0.5) positions[i] = PxOn(G.Stops[i].Position, &base) / base;
    // A stop before an earlier one moves up to it.
    if (i > 0) positions[i] = std::max(positions[i], positions[i - 1]);
  }
  // The line is stretched or cut to the stops that lie beyond its ends, or, for
  // a repeating gradient, to its first and last stop, which then repeat.
  double lo = 0, hi = 1;
  if (n > 0) {
    lo = G.Repeating ? positions[0] : G.Radial ? 0 : std::min(0.0, double(positions[0]));
    hi = G.Repeating ? positions[n - 1] : std::max(1.0, double(positions[n - 1]));
  }
  const bool remap = hi - lo > 1e-6 && len * (hi - lo) > 0.01 && (lo != 0 || hi != 1);
  if (remap)
    for (Single& p : positions) p = Single((p - lo) / (hi - lo));
  std::unique_ptr<THtBrush> brush;
  if (G.Radial) {
    // The brush's radius is one period, which runs from the centre.
    const double scale = remap ? hi - lo : 1;
    if (remap && lo != 0) ShiftRepeat(positions, colors, lo / (hi - lo));
    const Single x = Tile.Left + Single(cx), y = Tile.Top + Single(cy);
    THtCustomMatrix* m = nullptr;
    if (rx > 0 && std::fabs(ry / rx - 1) > 1e-6) {
      m = new THtCustomMatrix;
      m->Matrix.Translate(-x, -y);
      m->Matrix.Scale(1, Single(ry / rx));
      m->Matrix.Translate(x, y);
      m->Matrix.UpdateFlags();
    }
    brush.reset(Brushes->CreateRadialGradient(0, 0, x, y, x, y, Single(rx * scale), m));
  } else {
    TRectF line = Tile;
    if (remap) {
      // The same angle over a box scaled about the point of the line midway
      // between lo and hi gives the line from lo to hi.
      const double mid = (lo + hi) / 2 - 0.5, k = hi - lo;
      const double mx = (Tile.Left + Tile.Right) / 2.0 + std::sin(th) * len * mid;
      const double my = (Tile.Top + Tile.Bottom) / 2.0 - std::cos(th) * len * mid;
      line = {Single(mx - w * k / 2), Single(my - h * k / 2), Single(mx + w * k / 2), Single(my + h * k / 2)};
    }
    brush.reset(Brushes->CreateGradient(line, 0, 0, Single(angle), Tile));
  }
  if (G.Repeating && remap) brush->Spread = gsRepeat;
  for (Single& p : positions)
    if (!std::isfinite(p)) p = 0;
  brush->SetGradientColors(positions, colors);
  return brush.release();
}

void TElement::DrawBackgroundImage(const TRectF& R, TElementStyle* AStyle, bool Outgoing, Single AOpacity) {
  if (!Document() || !Document()->ShowImages || !Document()->Surface || !AStyle) return;
  THtCanvas* g = Document()->Surface.get();
  TElementBackground* bg = AStyle->GetBackground();
  if (!bg) return;
  bg->Repeat = AStyle->BackgroundRepeat();
  bg->Attachment = AStyle->BackgroundAttachment();
  if (bg->Image != bg->LoadedImageURL) bg->ImageObject = nullptr;
  if (!bg->ImageObject && !bg->Image.empty()) {
    String url = bg->Image;
    if (url.find(u':') == String::npos && !bg->BaseURL.empty()) url = CombineURL(bg->BaseURL, url);
    bg->ImageObject = Document()->GetImage(url, this, g->CanvasClass()->GetFlags().Contains(hcfSupportsImageRef));
    // A failed image is not asked for again.
    if (!bg->ImageObject) bg->Image.clear();
    bg->LoadedImageURL = bg->Image;
  }
  if (bg->Attachment == baFixed) Document()->HasFixedAttachment = true;
  Single progress = 1;
  if (AStyle->Transitions()) {
    Single v;
    if (AStyle->GetTransitionValue(cspBackgroundImage, v) && std::isfinite(v)) progress = std::clamp(v, 0.0f, 1.0f);
  }
  if (AStyle == GetStyle() && progress != 1 && !Outgoing) DrawBackgroundImage(R, AStyle, true, AOpacity);
  const Single alpha = AOpacity * AStyle->Opacity() * (Outgoing ? 1 - progress : progress);
  THtImage* img = Outgoing ? bg->PreviousImage : bg->ImageObject;
  if (!img) return;
  TRectF o;
  if (IsRootArea(this)) {
    o = R;
  } else {
    o = BackgroundBox(this, AStyle->BackgroundOrigin());
    if (AStyle->fDisplay == dsInline) o = Offset(Rects(0), Box().MarginLeft(), Box().MarginTop());
  }
  if (this == Document()->BodyElement) {
    o.Right = o.Left + Document()->CalcWidth();
    o.Bottom = o.Top + Document()->CalcHeight();
  }
  Single w = o.Width(), h = o.Height();
  Single freeX = std::max(0.0f, w - Single(img->Width)), freeY = std::max(0.0f, h - Single(img->Height));
  struct TBases {
    TElementBackground* B;
    TElement* E;
    THtCanvas* G;
    ~TBases() {
      B->PaintArea = {};
      B->SizeX.Parent = B->PositionX.Parent = &E->AnchoredBox().InnerWidth;
      B->SizeY.Parent = B->PositionY.Parent = &E->AnchoredBox().InnerHeight;
      G->RestoreState();
    }
  } restore{bg, this, g};
  bg->SizeX.Parent = &w;
  bg->SizeY.Parent = &h;
  bg->PositionX.Parent = &freeX;
  bg->PositionY.Parent = &freeY;
  g->SaveState();
  o = Offset(o, GetSurfaceLeft(), GetSurfaceTop());
  const Single dx = bg->Attachment == baFixed ? Document()->FDocOffsetX : 0;
  const Single dy = bg->Attachment == baFixed ? Document()->FDocOffsetY : 0;
  // The colour under the image is painted already (FillBackground): a second
  // coat would darken a translucent one and cover the image a transition fades out.
  // A box painted whole clips the image to its background-clip box; the root
  // area and an inline element's line to the origin box.
  const bool whole = !IsRootArea(this) && BoxPainted(this, AStyle->fDisplay);
  if (AStyle->BorderOneRadius(0, 0)) {
    Single in[4];
    const TRectF clip = whole ? SetIn(this, R, AStyle->BackgroundClip(), true, in) : o;
    g->IntersectClip(clip);
    if (whole) bg->PaintArea = clip;
    g->FillImage(o, img, dx, dy, bg, alpha, 0);
  } else {
    std::unique_ptr<THtPath> path;
    if (whole) {
      Single in[4];
      const TRectF clip = SetIn(this, R, AStyle->BackgroundClip(), true, in);
      path.reset(SetInRoundedPath(this, g, R, clip, in));
      bg->PaintArea = clip;
    } else {
      path.reset(RoundedRectPath(o, true));
    }
    g->IntersectClip(path.get());
    g->FillImage(o, img, dx, dy, bg, alpha, Single(AStyle->MaxBorderRadius()));
  }
  if (img->Animated && !Document()->Paged) Document()->Flags.Include(efHasAnimatedImages);
}
