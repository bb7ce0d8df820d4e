// Inline content painting: the walk over an element's own flow, its culling, the
// paint origin of the flow, the z-index layers of stacking contexts and the
// progress of paged printing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "draw/canvas.h"
#include "render/document.h"
#include "render/element.h"
#include "render/textelement.h"

namespace {

TRectF ShiftedRect(const TRectF& R, Single X, Single Y) { return {R.Left + X, R.Top + Y, R.Right + X, R.Bottom + Y}; }

bool TextBlock(const THtLineBlock* B) { return B->E && B->E->IsText(); }

// Plain text whose words can be drawn as one string: no per-character marks
// (selection, search highlight; a word marked misspelt is drawn alone), no shadow, no stretched or spaced
// blanks, left to right and horizontal.
bool MergesWords(TTextElement* T, const THtLineBlock* First) {
  TElementStyle* s = T->GetStyle();
  THtDocument* d = T->Document();
  return s && d && T->Font() && s->NoTextShadow() && !T->TextFlags().Contains(tfInSelection) &&
         d->HighlightText.empty() && !First->Flags.Contains(trfSpellIncorrect) && First->Bidi != bdRTL && !First->Vertical() &&
         !First->Flags.Contains(trfTab) && s->TextAlign() != thJustify && !s->Declared(cspWordSpacing) &&
         !s->Declared(cspLetterSpacing);
}

// Text of B can be painted with A's font, colours and decorations: one font
// object (family, size and style), the same colours, decoration, opacity and
// layer. Animated colours may part, so animated documents keep elements apart.
bool SameLook(TTextElement* A, TTextElement* B, const THtLineBlock* BFirst) {
  if (A->Font() != B->Font() || A->Document()->SubscribedtoAnimation || !MergesWords(B, BFirst) ||
      A->Flags.Contains(efVisible) != B->Flags.Contains(efVisible))
    return false;
  const TElementStyle *a = A->GetStyle(), *b = B->GetStyle();
  if (a == b) return true;
  const THtTextStyle &x = A->TextStyle(), &y = B->TextStyle();
  return a->CalculatedOpacity == b->CalculatedOpacity && a->CalculatedTextStyle == b->CalculatedTextStyle &&
         a->ZIndex == b->ZIndex && x.Color == y.Color && x.DecorationColor == y.DecorationColor &&
         x.FontFeatures == y.FontFeatures && x.WritingMode == y.WritingMode;
}

// A box laid out without edges is drawn (for what drawing it does besides
// painting: hooks, link targets, opacity) where its start edge would be.
void DrawEdgelessStart(TFlow* F, THtLineBlock* B, const THtDrawInfo& D) {
  if (TElement* e = StartsEdgelessBox(B); e && e->Flags.Contains(efVisible)) e->Draw(F, D);
}

bool InlineEdge(const THtLineBlock* B) {
  return !B->IsText() && (B->Flags.Contains(trfInlineStart) || B->Flags.Contains(trfInlineEnd));
}

// Paints the text block B and the words that follow it on its line in the same
// look, in its element and across inline box edges of no width into other text
// elements, as one string (one shaping and one draw call instead of one per
// word); the start edges passed are painted first, so that their boxes lie under
// the text. Answers the last block painted.
THtLineBlock* PaintTextRun(TFlow* F, THtLineBlock* B, const THtDrawInfo& D) {
  auto* t = static_cast<TTextElement*>(B->E);
  if (!MergesWords(t, B)) {
    t->DrawInlineRun(F, B, D);
    return B;
  }
  THtLineBlock* last = B;  // the last word taken
  size_t edges = 0;        // start edges passed since it
  std::vector<THtLineBlock*> run{B};
  for (THtLineBlock* n = B->NextBlock; n && n->Line == B->Line && n->VAlign == B->VAlign; n = n->NextBlock) {
    if (InlineEdge(n)) {
      if (n->LogicalWidth != 0) break;
      if (n->Flags.Contains(trfInlineStart) && n->E) run.push_back(n), ++edges;
      continue;
    }
    if (!TextBlock(n)) break;
    auto* e = static_cast<TTextElement*>(n->E);
    if (e != last->E && !SameLook(t, e, n)) break;
    if (n->Flags.Contains(trfHidden)) {
      if (n->LogicalWidth != 0) break;
      continue;
    }
    // A word starts where the last ended and stands on the same baseline.
    if (n->LogicalWidth < 0 || n->Bidi == bdRTL || n->Flags.Contains(trfTab) || n->Flags.Contains(trfLineBreak) ||
        n->Flags.Contains(trfSpellIncorrect) ||
        (e == last->E && n->Start != last->Start + last->Count) ||
        std::abs(n->Left - (last->Left + last->LogicalWidth)) > 0.01f || n->Top != B->Top || n->Ascent() != B->Ascent())
      break;
    run.push_back(n);
    last = n;
    edges = 0;
  }
  run.resize(run.size() - edges);  // edges after the last word stay for the walk
  // A word with its folded blank is two blocks' run already.
  if (last == B && !B->BlankFolded()) {
    t->DrawInlineRun(F, B, D);
    return B;
  }
  String text;
  THtBoxLineBlock merged;  // its height and ascent its own, not the owner's
  merged.E = t;
  merged.Start = 1;
  merged.Line = B->Line;
  merged.Flags = B->Flags;
  merged.Flags.Exclude(trfHyphen);  // the hyphen follows the run's last word only
  merged.Flags.Exclude(trfSpaceAfter);  // its text holds the blanks
  if (last->Flags.Contains(trfHyphen)) merged.Flags.Include(trfHyphen);
  merged.Bidi = B->Bidi;
  merged.VAlign = B->VAlign;
  merged.Left = B->Left;
  merged.Top = B->Top;
  merged.SetAscent(B->Ascent());
  merged.LogicalWidth = last->R().Right - B->Left;  // a folded blank's end as its own block's
  for (THtLineBlock* b : run) {
    if (InlineEdge(b)) {
      if (b->E->Flags.Contains(efVisible)) b->E->DrawInlineRun(F, b, D);
      continue;
    }
    // Where a box laid out without edges would have had its start edge drawn.
    if (b != B) DrawEdgelessStart(F, b, D);
    const String& s = static_cast<TTextElement*>(b->E)->Text();
    const Integer from = std::clamp<Integer>(b->Start - 1, 0, Integer(s.size()));
    const size_t count = size_t(std::clamp<Integer>(b->Count, 0, Integer(s.size()) - from));
    // A blank laid out as a space is drawn as one, and one laid out as nothing
    // not at all: its character may be a newline or a tab of the source, which
    // the canvas would break or tab at.
    if (b->Flags.Contains(trfBlank)) {
      if (b->LogicalWidth > 0) text.append(count, u' ');
    } else if (b->BlankFolded() && count > 0) {
      text.append(s, size_t(from), count - 1);
      if (FoldedBlankWidth(b) > 0) text += u' ';
    } else {
      text.append(s, size_t(from), count);
    }
    merged.SetLogicalHeight(std::max(merged.LogicalHeight(), b->LogicalHeight()));
    b->E->Flags.Include(efDrawn);
  }
  merged.Count = Integer(text.size());
  t->DrawMergedRun(F, &merged, text);
  return last;
}

}  // namespace

void TElement::DrawInnerElements(TFlow* /*Flow*/, const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  TFlow* f = SelfFlow();
  if (!s || !f || !f->FirstBlock || !Document() || !Document()->Surface) return;
  const bool paged = Document()->Paged;
  if (s->fDisplay == dsListItem && DI.ZIndex == s->ZIndex) DrawListMarker(DI);
  const TRectF in = InnerRect();
  f->PaintX = DI.CX + in.Left;
  f->PaintY = DI.CY + in.Top + Box().VDelta();
  if (OverflowData()) {
    f->PaintX -= Single(OverflowData()->HOffset);
    f->PaintY -= Single(OverflowData()->VOffset);
  }
  // The content lies at the content origin, wherever the margins put the box
  // (a negative margin moves the border box left of the margin box).
  if (!paged && !Flags.Contains(efHasOutOfFlowElements) && s->fDisplay != dsTableRow &&
      s->fDisplay != dsTableRowGroup && !RectInView(ShiftedRect(f->ContentRect, f->PaintX, f->PaintY))) {
    return;
  }
  if (!Flags.Contains(efSpellChecked)) Document()->QueueSpellCheck(this);
  THtDrawInfo d = DI;
  ContentToContainer(d.CX, d.CY, d.ACX, d.ACY);
  if (paged) {
    if (f->FirstBlocktoPrint == f->LastBlocktoPrint) return;
    const bool link = s->CurrentPC.Contains(pcLink);
    if (link) DrawLinkRegions();
    bool incomplete = false;
    for (THtLineBlock* b = f->FirstBlocktoPrint; b && b != f->LastBlocktoPrint; b = b->NextBlock) {
      if (b->Flags.Contains(trfHidden)) continue;
      TElement* e = b->E;
      if (!e) continue;
      const TElementStyle* es = e->GetStyle();
      if (es && es->fPosition == epRunning && !TextBlock(b)) continue;
      if (TElement* o = StartsEdgelessBox(b)) o->Draw(f, d);
      e->DrawInlineRun(f, b, d);
      // The next page resumes at the first block with content left; every block
      // before it is done with.
      if (!incomplete) {
        if (!e->Flags.Contains(efCompletelyDrawn) && e->SelfFlow() && es && es->fPosition != epAbsolute &&
            es->fPosition != epRunning)
          incomplete = true;
        else
          f->FirstNonPrintedBlock = b->NextBlock;
      }
    }
    if (link) Document()->Surface->EndLink();
    if (!incomplete) f->FirstNonPrintedBlock = f->LastBlocktoPrint;
    return;
  }
  if (Flags.Contains(efStackingContext) && !ZIndexList().empty()) {
    for (Integer z : ZIndexList()) DrawLayer(d, z);
  } else {
    DrawLayer(d, DI.ZIndex);
  }
}

void TElement::DrawLayer(const THtDrawInfo& DI, Integer Z) {
  TFlow* f = SelfFlow();
  THtDrawInfo d = DI;
  d.ZIndex = Z;
  const bool context = Flags.Contains(efStackingContext);
  // Paints block b; answers the last block painted with it. Edges: whether the
  // start edge of a box laid out without them would have been painted here.
  const auto paint = [&](THtLineBlock* b, bool Edges) {
    if (b->Flags.Contains(trfHidden) || b->Flags.Contains(trfInlineEnd)) return b;
    TElement* e = b->E;
    if (!e) return b;
    if (TextBlock(b)) {
      if (Edges) DrawEdgelessStart(f, b, d);
      const TElementStyle* es = e->GetStyle();
      const Integer layer = context && e->Container() == this ? 0 : es ? es->ZIndex : 0;
      return layer == Z ? PaintTextRun(f, b, d) : b;
    }
    if (e->Flags.Contains(efVisible)) e->DrawInlineRun(f, b, d);
    return b;
  };
  std::vector<std::pair<size_t, size_t>> ranges;
  const std::vector<THtLineBlock*>* blocks = PaintedBlocks(f, d.CY, ranges);
  if (!blocks) {
    for (THtLineBlock* b = f->FirstBlock; b; b = b->NextBlock) b = paint(b, true);
    return;
  }
  const std::vector<THtLineBlock*>& all = *blocks;
  size_t next = 0;
  for (const auto& [lo, hi] : ranges)
    for (size_t i = std::max(lo, next); i < hi; i = next) {
      // A start edge (which paints nowhere) would have been in the range only
      // behind a block before it there.
      const THtLineBlock* last = paint(all[i], i > lo);
      // A merged run may reach past the range: those blocks are painted.
      for (next = i + 1; next < all.size() && all[next - 1] != last;) ++next;
    }
}
