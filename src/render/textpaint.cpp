// Painting of a text element's line blocks: the search highlight, the selection
// background, the characters with or without a text shadow, the spelling mark,
// and the touch selection handles with their magnifier.
#include <algorithm>
#include <cmath>

#include "core/colors.h"
#include "draw/canvas.h"
#include "render/document.h"
#include "render/paintstate.h"
#include "render/textelement.h"

namespace {

TRectF TextOffset(const TRectF& R, Single X, Single Y) { return {R.Left + X, R.Top + Y, R.Right + X, R.Bottom + Y}; }

// Nothing above a space in the characters First .. First + Count - 1 (1-based).
bool BlankRange(const String& S, Integer First, Integer Count) {
  const Integer from = std::max<Integer>(First, 1) - 1;
  const Integer to = std::min<Integer>(from + std::max<Integer>(Count, 0), Integer(S.size()));
  for (Integer i = from; i < to; ++i)
    if (S[size_t(i)] > u' ') return false;
  return true;
}

bool Decorated(const TElementStyle* S) {
  return S && (S->CalculatedTextStyle.Contains(hfsUnderline) || S->CalculatedTextStyle.Contains(hfsStrikeOut));
}

// The band of the block's line across the text, in the frame its words are
// drawn in: its top relative to R's and its height (the block's own when the
// flow does not know the line). A vertical line is turned: its upright place
// is mirrored across the owner in the right-to-left modes, and the words are
// drawn with their tops to the right (to the left when the line reads upwards).
struct TLineBand {
  Single Top, Height;
};
TLineBand LineBand(TFlow* Flow, const THtLineBlock* LB, const TRectF& R) {
  if (!Flow || LB->Line < 0 || LB->Line >= Flow->LineCount()) return {R.Top, R.Bottom - R.Top};
  const TLineInfo& L = *Flow->GetLine(LB->Line);
  if (!LB->Vertical()) return {R.Top + L.Y - LB->Top, L.Height};
  const TCSSWritingMode m =
      LB->E->IsText() ? static_cast<const TTextElement*>(LB->E)->TextStyle().WritingMode : wmVerticalRL;
  const TElement* owner = Flow->Owner;
  const Single extent = owner ? owner->Box().InnerWidth : 0;
  const Single left = m == wmVerticalRL || m == wmSidewaysRL ? extent - L.Y - L.Height : L.Y;
  if (LB->Upward()) return {R.Top + left - LB->Top, L.Height};
  return {R.Top + LB->Top + LB->LogicalHeight() - left - L.Height, L.Height};
}

// Colours an animation may be changing are read from the style at each paint.
void AnimatedColors(TTextElement* T, TElementStyle* S) {
  if (!T->Document()->SubscribedtoAnimation) return;
  T->SetTextColors(S->TextColor(), S->TextDecorationColor());
}

}  // namespace

Single TTextElement::PartWidth(Integer AFirst, Integer ALength) {
  if (ALength <= 0 || !Font() || !Document() || !Document()->CanvasClass) return 0;
  const Single scale = Document()->Surface ? Document()->Surface->ScaleFactor() : 1.0f;
  const Single w = Document()->CanvasClass->MeasureString(Text(), Font(), TextStyle(), scale, AFirst, ALength);
  return std::isfinite(w) ? w : 0;
}

void TTextElement::ApplyPaintFont(TElementStyle* S) {
  Font()->SetOpacity(S->CalculatedOpacity);
  const bool def = Document() && Document()->DefaultColorOnly;
  Font()->SetColor(def ? Document()->DefaultTextColor : TextStyle().Color);
  Font()->SetTextDecorationColor(def ? Document()->DefaultTextColor : TextStyle().DecorationColor);
  Font()->SetStyle(S->CalculatedTextStyle);
}

void TTextElement::DrawInlineRun(TFlow* Flow, THtLineBlock* Block, const THtDrawInfo& DI) {
  Flags.Include(efDrawn);
  TElementStyle* s = GetStyle();
  // Text inside a box of visibility hidden keeps its room and paints nothing.
  if (!s || !Block || s->CalculatedOpacity == 0 || !Flags.Contains(efVisible)) return;
  const TRectF R = Flow ? TextOffset(Block->R(), Flow->PaintX, Flow->PaintY) : Block->R();
  const TWhiteSpace ws = GetWhiteSpace();
  const bool skipFont = (ws == wsNormal || ws == wsNowrap) && !Decorated(s) && BlankRange(Text(), 1, Integer(Text().size()));
  if (!skipFont && Font()) ApplyPaintFont(s);
  THtCanvas* G = Document() ? Document()->Surface.get() : nullptr;
  if (!Block->Vertical() || !G) {
    DT(Block, Flow, R, DI);
    return;
  }
  // A word of a vertical line is drawn upright in a frame of its own, turned a
  // quarter clockwise about the top right corner of its box (anticlockwise about
  // the bottom left one when the line reads upwards).
  G->SaveState();
  struct TRestore {
    THtCanvas* G;
    ~TRestore() { G->RestoreState(); }
  } restore{G};
  const THtCustomMatrix turn = Block->Upward() ? THtCustomMatrix(0, -1, 1, 0, R.Left, R.Bottom)
                                               : THtCustomMatrix(0, 1, -1, 0, R.Right, R.Top);
  G->MatrixTransform(&turn, true);
  DT(Block, Flow, TRectF{0, 0, R.Bottom - R.Top, R.Right - R.Left}, DI);
}

void TTextElement::DrawMergedRun(TFlow* Flow, THtLineBlock* Run, const String& Text) {
  Flags.Include(efDrawn);
  TElementStyle* s = GetStyle();
  if (!s || !Run || !Font() || !Document() || !Document()->Surface || s->CalculatedOpacity == 0 ||
      !Flags.Contains(efVisible))
    return;
  TRectF R = Flow ? TextOffset(Run->R(), Flow->PaintX, Flow->PaintY) : Run->R();
  if (!RectInView(R)) return;
  R.Right = std::ceil(R.Right);
  AnimatedColors(this, s);
  ApplyPaintFont(s);
  DrawChars(Text, Run, R);
}

void TTextElement::DT(THtLineBlock* LB, TFlow* Flow, TRectF R, const THtDrawInfo& /*DI*/) {
  TElementStyle* s = GetStyle();
  if (!s || !LB || !Document() || !Document()->Surface || s->CalculatedOpacity == 0 || !RectInView(R)) return;
  R.Right = std::ceil(R.Right);
  AnimatedColors(this, s);
  // A word and its folded blank painted in turn, each as its own block would be:
  // marks and text of the word, its spelling mark, then marks and text of the blank.
  auto part = [&](Integer Start, Integer Count, const TRectF& PR) {
    if (!Document()->HighlightText.empty()) DrawHighlight(LB, PR, Flow, Start, Count);
    const Integer end = Start + Count;
    if (TextFlags().Contains(tfInSelection) && !Document()->HideSelection &&
        ((Start >= SelStart() && Start <= SelEnd()) || (SelStart() >= Start && SelStart() <= end)))
      DrawSelection(LB, Flow, PR, Start, Count);
    DrawCharRange(Text(), LB, PR, Start, Count);
  };
  if (LB->BlankFolded()) {
    const Single word = FoldedWordWidth(LB);
    const TRectF w{R.Left, R.Top, std::ceil(R.Left + word), R.Bottom};
    part(LB->Start, LB->Count - 1, w);
    if (Document()->SpellChecking) DrawSpellMark(LB, w, R.Bottom - R.Top);
    part(LB->LastChar(), 1, TRectF{R.Left + word, R.Top, R.Right, R.Bottom});
    return;
  }
  part(LB->Start, LB->Count, R);
  if (Document()->SpellChecking) DrawSpellMark(LB, R, R.Bottom - R.Top);
}

void TTextElement::DrawChars(const String& S, THtLineBlock* LB, const TRectF& Box) {
  TElementStyle* s = GetStyle();
  if (!Font() || !s) return;
  if (LB->BlankFolded()) {
    // The word and its blank, each as its own block would be drawn.
    const Single word = FoldedWordWidth(LB);
    DrawCharRange(S, LB, TRectF{Box.Left, Box.Top, std::ceil(Box.Left + word), Box.Bottom}, LB->Start, LB->Count - 1);
    DrawCharRange(S, LB, TRectF{Box.Left + word, Box.Top, Box.Right, Box.Bottom}, LB->LastChar(), 1);
    return;
  }
  DrawCharRange(S, LB, Box, LB->Start, LB->Count);
}

void TTextElement::DrawCharRange(const String& S, THtLineBlock* LB, const TRectF& Box, Integer Start, Integer Count) {
  TElementStyle* s = GetStyle();
  if (!Decorated(s) && BlankRange(S, Start, Count)) return;
  THtCanvas* G = Document()->Surface.get();
  // The block's own direction, in a copy: the shared style stays as it is.
  const THtTextStyle* ts = &TextStyle();
  THtTextStyle turned;
  if (ts->RTL != (LB->Bidi == bdRTL)) {
    turned = *ts;
    turned.RTL = !ts->RTL;
    ts = &turned;
  }
  // The canvas puts the baseline the font's ascent below the rectangle's top;
  // layout put it the block's ascent below (whole pixels, half the leading
  // above), so the rectangle moves by the difference.
  TRectF R = Box;
  if (LB->Ascent() > 0 && std::isfinite(Font()->Ascent)) {
    const Single shift = LB->Ascent() - Font()->Ascent;
    R.Top += shift;
    R.Bottom += shift;
  }
  if (s->NoTextShadow()) {
    G->DrawString(S, R, Font(), *ts, Start, Count);
  } else {
    TElementShadow sh = s->TextShadow();
    const Integer from = std::clamp<Integer>(Start - 1, 0, Integer(S.size()));
    const String part = S.substr(size_t(from), size_t(std::clamp<Integer>(Count, 0, Integer(S.size()) - from)));
    G->DrawTextShadow(part, R, *ts, Font(), sh.X.GetPx(), sh.Y.GetPx(), sh.Blur.GetPx(), sh.Color);
  }
  // A word the line breaker hyphenated ends its line with the hyphen it made room for.
  if (LB->Flags.Contains(trfHyphen)) {
    static const String kHyphen(u"-");
    const Single w = TextWidth(kHyphen, 1, 1), text = TextWidth(S, Start, Count);
    TRectF h = R;
    h.Left = ts->RTL ? R.Left - w : R.Left + text;
    h.Right = h.Left + w;
    G->DrawString(kHyphen, h, Font(), *ts, 1, 1);
  }
}

void TTextElement::DrawHighlight(THtLineBlock* LB, const TRectF& R, TFlow* Flow, Integer Start, Integer Count) {
  const String& h = Document()->HighlightText;
  const Integer L = Integer(h.size());
  const Integer n = Integer(Text().size());
  if (L == 0 || n == 0) return;
  // A window reaching L characters past each edge of the block finds the matches
  // that cross them.
  const Integer from = std::max<Integer>(Start - L, 1);
  const Integer to = std::min<Integer>(Start + Count + L, n);
  if (to < from) return;
  const String window = AnsiLowerCase(StringView(Text()).substr(size_t(from - 1), size_t(to - from + 1)));
  const Integer blockEnd = Start + Count;  // the position after the block
  THtBrush* brush = nullptr;
  const TLineBand band = LineBand(Flow, LB, R);
  for (size_t at = window.find(h); at != String::npos; at = window.find(h, at + size_t(L))) {
    const Integer p = from + Integer(at);
    if (p > blockEnd) break;
    const Integer last = p + L - 1;
    if (p >= blockEnd || last < Start) continue;
    const Single e = p <= Start ? 0 : PartWidth(Start, p - Start);
    const Single f = last >= blockEnd - 1 ? R.Right - R.Left + 1 : PartWidth(Start, last - Start + 1);
    if (f - e <= 1) continue;
    THtCanvas* G = Document()->Surface.get();
    if (!brush) brush = G->GetBrush(Document()->HighlightTextColor);
    G->FillRectangle(brush, R.Left + e, band.Top, f - e + 1, band.Height);
  }
}

void TTextElement::DrawSelection(THtLineBlock* LB, TFlow* Flow, const TRectF& R, Integer Start, Integer Count) {
  const Integer blockEnd = Start + Count;
  if (SelStart() >= blockEnd) return;
  const Integer last = blockEnd - 1;
  const Single width = R.Right - R.Left;
  Single d, e;
  if (LB->Bidi != bdRTL) {
    d = SelStart() <= Start ? 0 : PartWidth(Start, SelStart() - Start);
    e = SelEnd() >= last ? width : PartWidth(Start, SelEnd() - Start + 1);
  } else {
    d = SelEnd() >= last ? 0 : PartWidth(SelEnd() + 1, last - SelEnd());
    e = SelStart() <= Start ? width : PartWidth(SelStart(), last - SelStart() + 1);
  }
  if (e - d <= 1) return;
  THtCanvas* G = Document()->Surface.get();
  const Cardinal c = (ParseColor(u"highlight") & 0x00FFFFFF) | 0x40000000;
  const TLineBand band = LineBand(Flow, LB, R);
  G->FillRectangle(G->GetBrush(c), R.Left + d, band.Top, e - d, band.Height);
}

void TTextElement::DrawSpellMark(THtLineBlock* LB, const TRectF& R, Single Height) {
  const TElementStyle* s = GetStyle();
  if (!LB->Flags.Contains(trfSpellIncorrect) || !Flags.Contains(efVisible) || !s || s->CalculatedOpacity == 0)
    return;
  THtCanvas* G = Document()->Surface.get();
  THtPen* pen = G->GetPen(0xFFFF0000, 0.5f);
  const Single y = Single(std::nearbyint(R.Top + Height)) - 0.5f;
  G->DrawWavyLine(R.Left, y, R.Right, y, pen);
}

// ---- Touch handles -------------------------------------------------------------------------------

void TTextElement::DrawSelectionHandle(const TRectF& R, bool Left, bool Magnifier, const THtDrawInfo& DI) {
  if (!Document() || !Document()->Surface) return;
  THtCanvas* G = Document()->Surface.get();
  if (Magnifier) {
    TStyledHTMLNode* const container = Container();
    auto* c = container && container->Is<TElement>() ? static_cast<TElement*>(container) : nullptr;
    DrawMagnifier(TRectF{R.Left - 30, R.Top - 30, R.Right + 30, R.Bottom + 30}, c ? c->SelfFlow() : nullptr, DI);
  }
  const bool ios = Document()->SelectHandleStyle == shiOS;
  const double scale = G->ScaleFactor() > 0 ? G->ScaleFactor() : 1.0;
  const Single size = Single(std::nearbyint(8 / std::sqrt(scale)));
  constexpr Cardinal kColor = 0xA09090FE;
  DrawHandle(R.Left, R.Bottom + 8, size, kColor, ios ? 1 : 0);
  G->DrawLine(G->GetPen(kColor, 2), R.Left, R.Top, R.Left, R.Bottom + 8);
  if (Document()->Selection) {
    const TPointF p{R.Left - GetSurfaceLeft() + GetRealLeft(), R.Bottom - GetSurfaceTop() + GetRealTop() + 8};
    (Left ? Document()->Selection->LeftPoint : Document()->Selection->RightPoint) = p;
  }
}

void TElement::DrawMagnifier(const TRectF& R, TFlow* Flow, const THtDrawInfo& DI) {
  if (!Document() || !Document()->Surface) return;
  THtCanvas* G = Document()->Surface.get();
  const Single h = R.Bottom - R.Top, w = R.Right - R.Left;
  const TRectF lens{R.Left - w / 2, R.Top - 2 * h - 10, R.Left - w / 2 + 2 * w, R.Top - 2 * h - 10 + 2 * h};
  const TRectF frame{lens.Left - 3, lens.Top - 3, lens.Right + 3, lens.Bottom + 3};
  std::unique_ptr<THtPath> path(G->CanvasClass()->PathClass()->Create(false));
  path->AddRoundRect(frame, 5, 5);
  G->FillPath(G->GetBrush(0xFFFFFFFF), path.get());
  G->DrawPath(G->GetPen(0xFFAAAAAA, 1), path.get());
  G->DrawShadow(path.get(), MakeShadowProps(frame, 5, true, 3, 3, 4, 0xFF808080, 255, false, true));
  TStateGuard state(G);
  state.Save();
  G->IntersectClip(path.get());
  // The line of the selection end this element holds.
  const Integer n = LineBlocks().Count();
  if (n == 0) return;
  THtLineBlock* block = LineBlocks().GetBlock(0);
  if (TDocSelection* sel = Document()->Selection.get()) {
    const bool start = sel->RealStartElement == this;
    if (start || sel->RealEndElement == this) {
      const Integer pos = start ? sel->RealStartPos : sel->RealEndPos;
      for (Integer i = 0; i < n; ++i) {
        THtLineBlock* b = LineBlocks().GetBlock(i);
        if (pos >= b->Start && pos <= b->Start + b->Count) {
          block = b;
          break;
        }
      }
    }
  }
  THtLineBlock* first = block;
  while (first->PreviousBlock && first->PreviousBlock->Line == block->Line) first = first->PreviousBlock;
  const double cx = R.Left + 30, cy = R.Top;
  const THtCustomMatrix m(1.5f, 0, 0, 1.5f, Single(-0.5 * cx), Single(-0.5 * cy - 2 * h - 5));
  G->MatrixTransform(&m, true);
  for (THtLineBlock* b = first; b && b->Line == block->Line; b = b->NextBlock)
    if (b->E) b->E->DrawInlineRun(Flow, b, DI);
}
