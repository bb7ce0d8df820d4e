// Small pieces the painters share: surface state and smoothing put back on every
// way out of a scope, and the displays that paint as one box.
#pragma once

#include "draw/canvas.h"

// Restores a state saved through it when the scope ends.
class TStateGuard {
 public:
  explicit TStateGuard(THtCanvas* S) : FSurface(S) {}
  ~TStateGuard() {
    if (FSaved) FSurface->RestoreState();
  }
  TStateGuard(const TStateGuard&) = delete;
  TStateGuard& operator=(const TStateGuard&) = delete;
  // Saves once; later calls do nothing.
  void Save() {
    if (FSaved) return;
    FSurface->SaveState();
    FSaved = true;
  }

 private:
  THtCanvas* FSurface;
  bool FSaved = false;
};

// Smoothing switched on when the scope ends.
struct TSmoothOn {
  THtCanvas* G;
  ~TSmoothOn() { G->SetSmoothingMode(true); }
};

// Displays whose background and border are one box even when the element has
// line blocks (the others paint one piece per line).
inline bool PaintsAsBox(TDisplayStyle D) {
  switch (D) {
    case dsBlock:
    case dsInlineBlock:
    case dsTable:
    case dsTableRow:
    case dsTableRowGroup:
    case dsTableCell:
    case dsListItem:
    case dsFlex:
    case dsInlineTable:
      return true;
    default:
      return false;
  }
}

class TElement;
class TElementStyle;

// The four corners' radii (top-left, top-right, bottom-right, bottom-left) of a
// W x H box, shrunk as one wherever two corners along a side would overlap, so
// an elliptical corner keeps its axes' ratio (a 50 % radius on a wide box is an
// ellipse, not a capsule). Non-finite or negative radii count as 0.
void FittedCornerRadii(TElementStyle* S, Single W, Single H, Single X[4], Single Y[4]);
// Adds R with elliptical corners of radii (X, Y), top-left first, clockwise, as
// one closed figure.
void AddRoundedBox(THtPath* P, const TRectF& R, const Single X[4], const Single Y[4]);
// The corner radii of a box set in by the widths W (left, top, right, bottom)
// from one with radii (X, Y): each radius less the width across it, a corner
// square once either radius reaches 0.
void InsetCornerRadii(const Single X[4], const Single Y[4], const Single W[4], Single IX[4], Single IY[4]);
// The outline of Box, E's border box R set in by the widths W (left, top,
// right, bottom): the border's curves less the widths. The caller owns it.
THtPath* SetInRoundedPath(TElement* E, THtCanvas* G, const TRectF& R, const TRectF& Box, const Single W[4]);

struct TGradient;

// A new brush painting the CSS gradient G over Tile (the gradient box): the
// line of a linear gradient through the tile's centre at G's angle, reaching the
// corners; a radial gradient's ray to the farthest corner; stops placed along
// them, repeated for a repeating gradient. Colours are scaled by Opacity.
THtBrush* GradientBrush(THtBrushClass Brushes, TGradient& G, const TRectF& Tile, Single Opacity);
