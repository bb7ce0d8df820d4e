// Rectangle and point tests for integer and single-precision rectangles. Touching
// edges do not overlap; a point on the right or bottom edge is outside.
#pragma once

#include "rtl/types.h"

inline bool RectIntersects(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}
inline bool RectFIntersects(const TRectF& A, const TRectF& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}
inline bool RectFIntersectsRect(const TRectF& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}
// May be empty or inverted.
inline TRect IntersectRects(const TRect& A, const TRect& B) {
  return TRect{A.Left > B.Left ? A.Left : B.Left, A.Top > B.Top ? A.Top : B.Top,
               A.Right < B.Right ? A.Right : B.Right, A.Bottom < B.Bottom ? A.Bottom : B.Bottom};
}
inline bool PtInRectF(const TRectF& R, const TPoint& P) {
  return R.Left <= P.X && P.X < R.Right && R.Top <= P.Y && P.Y < R.Bottom;
}
inline bool PointFInRectF(const TRectF& R, const TPointF& P) {
  return R.Left <= P.X && P.X < R.Right && R.Top <= P.Y && P.Y < R.Bottom;
}
inline bool RectsEqual(const TRect& A, const TRect& B) { return A == B; }
// Each edge to the nearest integer, halves to even.
TRect RectFToRect(const TRectF& R);
inline TRectF RectToRectF(const TRect& R) {
  return TRectF{Single(R.Left), Single(R.Top), Single(R.Right), Single(R.Bottom)};
}
