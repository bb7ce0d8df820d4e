// Inset box shadows for the canvases that draw them through a bitmap (the GDI
// and GDI+ roles), and the Gaussian blur of a coverage plane that the default
// canvas's shape shadows share.
#pragma once

#include <memory>
#include <vector>

#include "draw/canvas.h"

class TBitmap;

// A Gaussian of Sigma over a W x H plane (rows, then columns), as three box
// blurs each way: the cost does not grow with the radius. Values beyond the
// edges repeat the edge.
void GaussianBlurPlane(std::vector<float>& A, Integer W, Integer H, double Sigma);

// The inset shadow of a box (Path nil: Props.R with its largest radius) or of a
// shape, inside it, as a premultiplied 32-bit bitmap whose top left is at
// (Origin.X, Origin.Y) in user units: the part of the box inside Visible (user
// units) and a margin the blur reaches. The shapes are filled by a scratch
// canvas of Class. Nil when nothing shows or the area is too large to blur.
std::unique_ptr<TBitmap> InsetShadowBitmap(THtCanvasClass Class, THtPath* Path, const THtShadowProps& Props,
                                           const TRectF& Visible, TPoint& Origin);
