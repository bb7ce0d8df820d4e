// Box shadows handed to the surface, the blur filter, and the tests that bind
// elements to printed pages.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/colormath.h"
#include "css/csstokenizer.h"
#include "css/numconv.h"
#include "draw/canvas.h"
#include "render/document.h"
#include "render/element.h"

namespace {

// Blur radii the surfaces can build a kernel for (below 1000), offsets a
// surface can place: style values beyond them are cut, never raised on.
constexpr Single kMaxBlur = 999;
constexpr Single kMaxOffset = 1e6f;

// NaN and infinities give 0, not the nearer bound, so an infinite blur means no blur.
Single Clamp(Single V, Single Lo, Single Hi) { return std::isfinite(V) ? std::clamp(V, Lo, Hi) : 0; }

// Owns a path for one scope, so that the early return after the spread band also frees it.
struct TPathFree {
  THtPath* P;
  ~TPathFree() { delete P; }
};

}  // namespace

// Draws one shadow. The rectangle starts as the border box in surface coordinates and is narrowed
// step by step; what remains goes to the surface with either a single corner radius or an explicit
// path.
void TElement::DrawBoxShadow(const THtDrawInfo& DI, TElementShadow& Shadow) {
  TElementStyle* s = GetStyle();
  if (!s || !Document() || !Document()->Surface || s->NoShadow()) return;
  TRectF r = BorderRect();
  if (Tag() == u"body")
    r = Document()->BorderRect();
  r = {r.Left + DI.CX, r.Top + DI.CY, r.Right + DI.CX, r.Bottom + DI.CY};
  if (Container() == this && !Document()->DoubleBuffered) {
    const TRectF* vp = Document()->GetViewport();
    r = {0, 0, Single(RoundToInt(vp->Right - vp->Left)), Single(RoundToInt(vp->Bottom - vp->Top))};
  }
  if (r.Width() < 2 || r.Height() < 2) return;
  // On paged output a box in normal flow has its shadow cut at the page's top offset; floats and
  // absolute, fixed or running boxes keep their full rectangle.
  if (Document()->Paged && s->fPosition != epAbsolute && s->fPosition != epFixed && s->fPosition != epRunning &&
      s->Float() == fNone) {
    const Single top = Single(RoundToInt(Document()->TopDelta()));
    if (top > r.Top) r.Top = top;
  }
  // An inset shadow falls inside the padding box, its corners the inner curves.
  Single inset = 0;
  if (Shadow.Inset) {
    r = {r.Left + Box().BorderLeft(), r.Top + Box().BorderTop(), r.Right - Box().BorderRight(),
         r.Bottom - Box().BorderBottom()};
    // The widest border is what the corner radius loses further down, and a spread adds to it.
    inset = std::max({Box().BorderLeft(), Box().BorderTop(), Box().BorderRight(), Box().BorderBottom(), 0.0f});
    if (!(r.Width() > 0) || !(r.Height() > 0)) return;
    // A spread moves the shadow's inner edge in: the band it covers is the
    // shadow's colour outright, and the offset, blurred shadow falls inside it.
    const Single spread = Shadow.Spread.GetAuto() ? 0 : Clamp(Shadow.Spread.GetPx(), 0, kMaxOffset);
    if (spread > 0) {
      const TRectF hole{r.Left + spread, r.Top + spread, r.Right - spread, r.Bottom - spread};
      const bool open = hole.Width() > 0 && hole.Height() > 0;
      TPathFree band{RoundedRectPath(r, false)};
      // With winding off, the inner rectangle cuts a hole in the outer one, leaving only the band
      // filled.
      band.P->SetFillModeWinding(false);
      if (open) band.P->AddRectangle(hole);
      const Single opacity = Shadow.Opacity * s->CalculatedOpacity;
      THtCanvas* g = Document()->Surface.get();
      g->FillPath(g->GetBrush(ScaleAlpha(Shadow.Color, std::clamp(opacity, 0.0f, 1.0f))), band.P);
      // The spread has covered the whole box, so no room is left for a blurred part.
      if (!open) return;
      r = hole;
      inset += spread;
    }
  }
  THtShadowProps p;
  p.R = r;
  p.HOffset = Clamp(Shadow.X.GetPx(), -kMaxOffset, kMaxOffset);
  p.VOffset = Clamp(Shadow.Y.GetPx(), -kMaxOffset, kMaxOffset);
  p.Blur = Clamp(Shadow.Blur.GetPx(), 0, kMaxBlur);
  const Integer m = s->MaxBorderRadius();
  p.OneBorderRadius = s->BorderOneRadius(m, m);
  // A radius of 20 with an inset of 4 gives 16, but a rectangle 24 high limits it to 12.
  p.MaxBorderRadius = std::max(0.0f, std::min({Single(m) - inset, r.Height() / 2, r.Width() / 2}));
  p.Color = Shadow.Color;
  // Clamped before the cast, as a product above 255 would wrap in a byte.
  p.Opacity = Byte(std::clamp(RoundToInt(Shadow.Opacity * s->CalculatedOpacity * 255), 0, 255));
  p.Inset = Shadow.Inset;
  // A translucent background, or an element opacity below 1, counts as no background.
  p.HasBackground = s->BackgroundPresent() && (s->BackgroundColor() >> 24) == 0xFF && s->CalculatedOpacity == 1;
  if (p.OneBorderRadius) {
    Document()->Surface->DrawShadow(nullptr, p);
    return;
  }
  TPathFree path{RoundedRectPath(r, false)};
  Document()->Surface->DrawShadow(path.P, p);
}

void TElement::ApplyFilter() {
  TElementStyle* s = GetStyle();
  if (!s || !Document() || !Document()->Surface) return;
  const PCSSValue f = s->Filter();
  // Only a filter that begins with blur is applied; the size test protects the read of the third
  // token.
  if (!f || f->Tokens.size() < 3 || f->Tokens[0].Name != u"blur") return;
  const TCSSToken& t = f->Tokens[2];
  if (t.CType != ctNumber && t.CType != ctDimension && t.CType != ctPercentage) return;
  // The number inside blur() is taken as pixels, whatever its unit.
  const Single radius = Clamp(t.AsFloat, 0, kMaxBlur);
  if (!(radius > 0)) return;
  TRectF r = InnerRect();
  const Single sl = GetSurfaceLeft(), st = GetSurfaceTop();
  r = {r.Left + sl, r.Top + st, r.Right + sl, r.Bottom + st};
  TPathFree path{RoundedClipPath(r)};
  Document()->Surface->BlurRect(r, path.P, radius);
}

// Answers whether the element belongs on the page being drawn. 0 fits every page and 1 is tested
// against FirstPage; other values compare with the forced page plus one or select a rule below.
// Without a style or document it matches.
bool TElement::MatchesPage(Integer FirstPage) {
  TElementStyle* s = GetStyle();
  if (!s || !Document()) return true;
  const Integer v = s->Page();
  const Int64 page = Document()->Page, forced = Int64(Document()->ForcedPage) + 1;
  if (v == 0) return true;
  if (v == 1) return page == FirstPage;
  if (v == forced) return true;
  switch (v) {
    case -9991: return Document()->Flags.Contains(efCompletelyDrawn);
    // Counting starts at FirstPage: if that is 3, page 3 counts as 1 and matches here, while page
    // 4 counts as 2 and matches the next case.
    case -9992: return (page - FirstPage + 1) % 2 != 0;
    case -9993: return (page - FirstPage + 1) % 2 == 0;
    case -9994: return !Document()->Flags.Contains(efCompletelyDrawn);
    // Other negative values are a lower bound: -3 matches once ForcedPage is 2 or more.
    default: return v < 0 && forced >= -Int64(v);
  }
}

// False only in paged output for an element whose known start page lies before the current one; a
// negative or later start page also answers true.
bool TElement::StartsOnCurrentPage() {
  return !(Document() && Document()->Paged && StartPage() >= 0 && StartPage() < Document()->Page);
}

// Any other value leaves the document's orientation as it was.
void TElement::ApplyPageOrientation() {
  if (!Document()) return;
  const String& o = GetAttribute(u"orientation");
  if (o == u"portrait")
    Document()->FPageOrientation = coPortrait;
  else if (o == u"landscape")
    Document()->FPageOrientation = coLandscape;
}
