/*
 * Rounds each edge separately, so 0.5 to 1.5 becomes 0 to 2.
 */
#include "core/rectutils.h"

#include "rtl/floattext.h"

TRect RectFToRect(const TRectF& R) {
  return TRect{Integer(Round(R.Left)), Integer(Round(R.Top)), Integer(Round(R.Right)), Integer(Round(R.Bottom))};
}
