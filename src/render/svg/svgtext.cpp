// SVG text and tspan: the text nodes make line blocks through the HTML text
// machinery in the text's own flow; the text then moves the blocks to their SVG
// places and paints them in its fill colour.
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "draw/canvas.h"
#include "draw/font.h"
#include "render/document.h"
#include "render/flow.h"
#include "render/svg/svgelements.h"
#include "render/textelement.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(TSVGTextElement)

namespace {

// A length of the text's style in pixels, percentages of Base.
Single TextLengthPx(TMeasure M, Single Base) {
  if (M.FMUnit == muNone) return M.GetAuto() ? 0 : SVGFinite(M.FValue);  // a plain number is in user units
  M.Parent = &Base;
  return SVGFinite(M.GetPx());
}

// The svg root's inner size (percentages of x and y are of it).
void RootInnerSize(TSVGBaseElement* E, Single& W, Single& H) {
  W = H = 0;
  if (TSVGElement* r = E->SVGRoot()) {
    W = SVGFinite(r->Box().InnerWidth);
    H = SVGFinite(r->Box().InnerHeight);
  }
}

// The rectangle a text block paints in: transposed for vertical writing.
TRectF TextBlockRect(const THtLineBlock* B) {
  if (B->E && B->E->Flags.Contains(efVertical))
    return {B->Top, B->Left, B->Left + B->LogicalHeight(), B->Top + B->LogicalWidth};
  return {B->Left, B->Top, B->Left + B->LogicalWidth, B->Top + B->LogicalHeight()};
}

bool PaintsText(const THtLineBlock* B) {
  return B->E && B->Flags.Contains(trfText) && !B->Flags.Contains(trfHidden);
}

}  // namespace

bool TSVGTextElement::IsTextRoot() const { return SameText(Tag(), u"text"); }

void TSVGTextElement::ForgetLayout() {
  for (THtNode* n = this; n && n->Is<TSVGTextElement>(); n = n->Parent()) static_cast<TSVGTextElement*>(n)->FLaid = false;
}

void TSVGTextElement::SetInnerText(const String& Value) {
  TSVGBaseElement::SetInnerText(Value);
  ForgetLayout();
}

void TSVGTextElement::ParseAttribute(const String& Param, const String& Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  if (Param == u"xml:space" && Value == u"preserve") AddVirtualCSS2(u"white-space", u"nowrap");
}

void TSVGTextElement::StyleChanged(bool ForceRecalc) {
  TSVGBaseElement::StyleChanged(ForceRecalc);
  ForgetLayout();
}

std::vector<Single> TSVGTextElement::LayoutKey() {
  std::vector<Single> k;
  TSVGElementStyle* s = SVGStyle();
  if (!s) return k;
  Single w, h;
  RootInnerSize(this, w, h);
  const TMeasure l = s->Left(), t = s->Top();
  k = {s->IntFontSize,
       Single(s->TextAnchor),
       l.GetAuto() ? NAN : TextLengthPx(l, w),
       t.GetAuto() ? NAN : TextLengthPx(t, h),
       s->SVGExtras().DX.GetAuto() ? NAN : TextLengthPx(s->SVGExtras().DX, w),
       s->SVGExtras().DY.GetAuto() ? NAN : TextLengthPx(s->SVGExtras().DY, h),
       Single(s->WhiteSpace),
       Single(s->CalculatedTextStyle.AsBits())};
  // The family by its characters, so a change of name changes the key.
  for (Char c : s->FontFamily()) k.push_back(Single(c));
  return k;
}

bool TSVGTextElement::CalcStyle(TCSSStyleSheet* Styles) {
  const bool result = TSVGBaseElement::CalcStyle(Styles);
  // Any change of what places the blocks (font, anchor, x, y, dx, dy), however
  // it came (attribute, rule, inheritance), lays the text out again.
  std::vector<Single> key = LayoutKey();
  const auto same = [](const std::vector<Single>& A, const std::vector<Single>& B) {
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [](Single X, Single Y) { return X == Y || (X != X && Y != Y); });
  };
  if (!same(key, FLaidKey)) {
    // A text laid out already is placed again only when boxes are built again
    // (a hover restyle alone would just repaint it where it was).
    if (THtDocument* d = Document(); d && !FLaidKey.empty()) {
      d->NeedRecalc = true;
      d->NeedRepaint = true;
      d->FFullRecalc = true;
    }
    FLaidKey = std::move(key);
    ForgetLayout();
  }
  return result;
}

void TSVGTextElement::CalcBoxes(TFlow* AFlow) {
  if (!AFlow || !SVGRoot() || !HasChildList()) return;
  const bool root = IsTextRoot();
  // A laid-out text keeps its blocks; a tspan is laid out by its text whenever
  // that one is.
  if (!root || !FLaid) {
    TFlow* target = AFlow;
    if (root) {
      EnsureSelfFlow();
      SelfFlow()->Reset();
      target = SelfFlow();
    }
    for (THtNode* c : Children())
      if (auto* e = dynamic_cast<TElement*>(c)) {
        const TBaseElementStyle* cs = e->IsText() ? nullptr : e->BaseStyle();
        if (cs && cs->fDisplay == dsNone) continue;
        e->CalcBoxes(target);
      }
    if (root) PlaceBlocks();
  }
  AddOutOfFlowBlock(AFlow);
  if (root) FLaid = true;
}

namespace {

// The text-anchor of the element that holds a block's text.
THtTextAnchor AnchorOf(const THtLineBlock* B, TSVGElementStyle* Fallback) {
  const THtNode* owner = B->E ? B->E->Parent() : nullptr;
  if (owner && owner->Is<TSVGBaseElement>())
    if (TSVGElementStyle* s = static_cast<const TSVGBaseElement*>(owner)->SVGStyle()) return s->TextAnchor;
  return Fallback->TextAnchor;
}

// Moves the blocks of a text chunk (First up to Last, both included) by its
// anchor's share of the chunk's advance: the text that a chunk paints.
void AnchorChunk(THtLineBlock* First, THtLineBlock* Last, THtTextAnchor Anchor) {
  if (!First || Anchor == taStart) return;
  Single lo = 0, hi = 0;
  bool any = false;
  for (THtLineBlock* b = First;; b = b->NextBlock) {
    if (b->Flags.Contains(trfText) && !b->Flags.Contains(trfHidden)) {
      lo = any ? std::min(lo, b->Left) : b->Left;
      hi = any ? std::max(hi, b->Left + b->LogicalWidth) : b->Left + b->LogicalWidth;
      any = true;
    }
    if (b == Last || !b->NextBlock) break;
  }
  const Single shift = SVGFinite(Anchor == taEnd ? lo - hi : (lo - hi) / 2);
  for (THtLineBlock* b = First;; b = b->NextBlock) {
    b->Left = SVGFinite(b->Left + shift);
    if (b == Last || !b->NextBlock) break;
  }
}

}  // namespace

void TSVGTextElement::PlaceBlocks() {
  TFlow* f = SelfFlow();
  TSVGElementStyle* s = SVGStyle();
  if (!f || !s) return;
  Single rootW, rootH;
  RootInnerSize(this, rootW, rootH);
  const TMeasure left = s->Left(), top = s->Top();
  const Single x0 = left.GetAuto() ? 0 : TextLengthPx(left, rootW);
  const Single y0 = top.GetAuto() ? 0 : TextLengthPx(top, rootH);
  f->StartY = Integer(std::round(y0));  // half away from zero
  // The flow places lines at whole units; the rest of y is added back, since a
  // unit of a view box may be many pixels.
  const Single yFraction = SVGFinite(y0 - Single(f->StartY));
  f->FirstNonPrintedBlock = f->FirstBlock;
  f->CalcLines();
  const TSVGStyleExtras& own = s->SVGExtras();
  const Single dx0 = own.DX.GetAuto() ? 0 : TextLengthPx(own.DX, rootW);
  const Single dy0 = own.DY.GetAuto() ? 0 : TextLengthPx(own.DY, rootH);
  const Single asc = f->LineCount() > 0 ? SVGFinite(f->FLines[0].Ascent) : 0;
  Single sx = 0, sy = 0;
  const THtNode* lastOwner = nullptr;
  // The tspans whose x, y, dx and dy are applied: each at the first block of
  // its text, its own or a nested tspan's, outer ones before inner ones.
  std::unordered_set<const THtNode*> placed;
  std::vector<TSVGBaseElement*> chain;
  // A text chunk starts at the text and at each tspan with an x of its own; each
  // is anchored by itself, after all blocks have their places.
  THtLineBlock *chunk = nullptr, *prev = nullptr;
  THtTextAnchor chunkAnchor = taStart;
  for (THtLineBlock* b = f->FirstBlock; b; b = b->NextBlock) {
    const THtNode* owner = b->E ? b->E->Parent() : nullptr;
    bool newChunk = !chunk;
    if (owner && owner != this && owner != lastOwner) {
      chain.clear();
      for (const THtNode* n = owner; n && n != this && n->Is<TSVGBaseElement>(); n = n->Parent())
        if (!placed.count(n)) chain.push_back(static_cast<TSVGBaseElement*>(const_cast<THtNode*>(n)));
      for (auto o = chain.rbegin(); o != chain.rend(); ++o) {
        placed.insert(*o);
        TSVGElementStyle* os = (*o)->SVGStyle();
        if (!os) continue;
        const TMeasure ol = os->Left(), ot = os->Top();
        if (!ol.GetAuto()) {
          sx = TextLengthPx(ol, rootW) - b->Left - x0;
          newChunk = true;
        }
        if (!ot.GetAuto()) sy = TextLengthPx(ot, rootH) - y0;
        const TSVGStyleExtras& ox = os->SVGExtras();
        if (!ox.DX.GetAuto()) sx += TextLengthPx(ox.DX, rootW);
        if (!ox.DY.GetAuto()) sy += TextLengthPx(ox.DY, rootH);
      }
    }
    if (owner) lastOwner = owner;
    if (newChunk) {
      AnchorChunk(chunk, prev, chunkAnchor);
      chunk = b;
      chunkAnchor = AnchorOf(b, s);
    }
    b->Left = SVGFinite(b->Left + x0 + sx + dx0);
    b->Top = SVGFinite(b->Top - asc + sy + dy0 + yFraction);
    prev = b;
    if (b == f->LastBlock) break;
  }
  AnchorChunk(chunk, prev, chunkAnchor);
  // The outer rectangle covers every painted block, wherever a tspan moved it.
  bool any = false;
  TRectF outer{};
  for (THtLineBlock* b = f->FirstBlock; b; b = b->NextBlock) {
    if (PaintsText(b)) {
      const TRectF r = TextBlockRect(b);
      outer = any ? TRectF{std::min(outer.Left, r.Left), std::min(outer.Top, r.Top), std::max(outer.Right, r.Right),
                           std::max(outer.Bottom, r.Bottom)}
                  : r;
      any = true;
    }
    if (b == f->LastBlock) break;
  }
  if (any) WritableBox().OuterRect = outer;
  InvalidatePaintBounds(this);
}

void TSVGTextElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  if (!InLayer(DI) || !Document()) return;
  Flags.Include(efDrawn);
  Flags.Include(efCompletelyDrawn);
  THtCanvas* g = Document()->Surface.get();
  TSVGElementStyle* s = SVGStyle();
  if (!g || !s) return;
  const bool transformed = s->HasTransform();
  if (transformed) BeginTransform(DI.CX, DI.CY);
  TSVGFinally end{[&] {
    if (transformed) EndTransform();
  }};
  if (IsTextRoot() && !RectInView(Box().OuterRect)) return;
  TSVGElementStyle* fs = PaintStyle(cspFill);
  Cardinal color = fs ? fs->Fill : 0;
  if (color == clSVGNone || color == 0) color = s->TextColor();
  TSVGElementStyle* os = PaintStyle(cspFillOpacity);
  const Single fillOpacity = os ? std::clamp(os->FillOpacity(), 0.0f, 1.0f) : 1.0f;
  const Single opacity = std::clamp(PaintOpacity(), 0.0f, 1.0f) * (fillOpacity == fillOpacity ? fillOpacity : 1.0f);
  for (THtNode* c : Children()) {
    auto* e = dynamic_cast<TElement*>(c);
    if (!e) continue;
    if (!e->IsText()) {
      const TBaseElementStyle* cs = e->BaseStyle();
      if (!cs || cs->fDisplay != dsNone) e->Draw(Flow, DI);
      continue;
    }
    auto* t = static_cast<TTextElement*>(e);
    if (t->LineBlocks().Count() == 0 || opacity <= 0) continue;
    t->SetTextColors(color, color);
    t->ApplyFont(opacity, true);
    if (!t->Font()) continue;
    t->Font()->SetOpacity(opacity);
    const String& text = t->Text();
    for (Integer i = 0; i < t->LineBlocks().Count(); ++i) {
      THtLineBlock* b = t->LineBlocks().GetBlock(i);
      if (!PaintsText(b)) continue;
      TRectF r = TextBlockRect(b);
      // The canvas sets the baseline the font's ascent below the top; layout
      // set it the block's ascent below.
      if (b->Ascent() > 0 && std::isfinite(t->Font()->Ascent)) {
        const Single shift = b->Ascent() - t->Font()->Ascent;
        r.Top += shift;
        r.Bottom += shift;
      }
      g->DrawString(text, r, t->Font(), t->TextStyle(), b->Start, b->Count);
    }
  }
}

bool TSVGTextElement::HitTestLineBlocks(Single X, Single Y, Single, Single, bool, bool) {
  TPointF p{X, Y};
  InverseTransformPoint(p);
  const TRectF& o = Box().OuterRect;
  const Single rx = std::round(p.X), ry = std::round(p.Y);
  if (IsTextRoot() && rx >= o.Left && rx < o.Right && ry >= o.Top && ry < o.Bottom) return true;
  bool hit = false;
  for (THtNode* c : Children()) {
    auto* e = dynamic_cast<TElement*>(c);
    if (!e) continue;
    if (!e->IsText()) {
      hit = e->HitTest(X, Y, false, false) || hit;
      continue;
    }
    for (Integer i = 0; i < e->LineBlocks().Count() && !hit; ++i) {
      const THtLineBlock* b = e->LineBlocks().GetBlock(i);
      const TRectF r = TextBlockRect(b);
      hit = PaintsText(b) && p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
    }
    if (hit) return true;
  }
  return hit;
}

bool TSVGTextElement::UserBounds(TRectF& R) {
  bool any = false;
  for (THtNode* c : Children()) {
    auto* e = dynamic_cast<TElement*>(c);
    if (!e) continue;
    TRectF r;
    if (!e->IsText()) {
      auto* t = dynamic_cast<TSVGTextElement*>(e);
      if (!t || !t->UserBounds(r)) continue;
    } else {
      bool own = false;
      for (Integer i = 0; i < e->LineBlocks().Count(); ++i) {
        const THtLineBlock* b = e->LineBlocks().GetBlock(i);
        if (!PaintsText(b)) continue;
        const TRectF q = TextBlockRect(b);
        r = own ? TRectF{std::min(r.Left, q.Left), std::min(r.Top, q.Top), std::max(r.Right, q.Right),
                         std::max(r.Bottom, q.Bottom)}
                : q;
        own = true;
      }
      if (!own) continue;
    }
    R = any ? TRectF{std::min(R.Left, r.Left), std::min(R.Top, r.Top), std::max(R.Right, r.Right),
                     std::max(R.Bottom, r.Bottom)}
            : r;
    any = true;
  }
  return any;
}
