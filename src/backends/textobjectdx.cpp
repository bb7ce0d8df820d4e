#include "backends/textobjectdx.h"

#include <cmath>

VM_IMPLEMENT_CLASS(TDXBlurCache)

bool TDXBlurCache::Same(Integer AMaxBorderRadius, Single ARadius, Cardinal AColor, bool ASmall, Single AW, Single AH) {
  if (AMaxBorderRadius == MaxBorderRadius && std::fabs(ARadius - Radius) <= 0.5f && AColor == Color &&
      ASmall == Small && BR && (!Small || (std::fabs(AW - W) <= 0.5f && std::fabs(AH - H) <= 0.5f)))
    return true;
  MaxBorderRadius = AMaxBorderRadius;
  Radius = ARadius;
  Color = AColor;
  Small = ASmall;
  W = AW;
  H = AH;
  return false;
}
