/*
 * Applies colour, style and alignment to a prepared line's layout, and decides whether the last
 * blurred shadow can serve again. Weight, slant, strike-through and colour go into the layout,
 * while underlines collect in a list beside it. Without a layout the setters do nothing.
 */
#include "backends/textobjectdx.h"

#include <algorithm>
#include <cmath>

#include "backends/canvasdx.h"
#include "backends/d2dhelper.h"

VM_IMPLEMENT_CLASS(THtTextObjectDX)
VM_IMPLEMENT_CLASS(TDXBlurCache)

namespace {

// 1-based character ranges of the callers to the layout's ranges.
DWRITE_TEXT_RANGE Range(Integer FirstChar, Integer Length) {
  // First character 3 with length 4 becomes start 2, length 4. Negative results are held at 0, as
  // they would wrap to huge unsigned values.
  return {UINT32(std::max<Int64>(Int64(FirstChar) - 1, 0)), UINT32(std::max(Length, 0))};
}

}  // namespace

void THtTextObjectDX::SetColor(Cardinal AColor, Integer AFirstChar, Integer ALength) {
  if (!Layout) return;
  IPtr<ID2D1SolidColorBrush> b;
  // Without a target (a line prepared outside a scene) the brush stands alone.
  if (Owner && Owner->Context())
    Owner->Context()->CreateSolidColorBrush(ColorF(AColor), nullptr, b);
  else
    b = IPtr<ID2D1SolidColorBrush>(new ID2D1SolidColorBrush(ColorF(AColor), nullptr));
  Layout->SetDrawingEffect(b.get(), Range(AFirstChar, ALength));
}

void THtTextObjectDX::SetStyle(THtFontStyles Style, Integer FirstChar, Integer ALength, Cardinal AUnderlineColor,
                               TCSSTextDecorationStyle AUnderlineStyle) {
  if (!Layout) return;
  const DWRITE_TEXT_RANGE r = Range(FirstChar, ALength);
  // The first match wins, so bold together with light gives 700.
  const DWRITE_FONT_WEIGHT w = Style.Contains(hfsBold)         ? 700
                               : Style.Contains(hfsLight)      ? 300
                               : Style.Contains(hfsUltraLight) ? 200
                                                               : 400;
  Layout->SetFontWeight(w, r);
  Layout->SetFontStyle(Style.Contains(hfsItalic) ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL, r);
  Layout->SetStrikethrough(Style.Contains(hfsStrikeOut), r);
  if (!Style.Contains(hfsUnderline)) return;
  if (!Underlines.empty()) {
    THtUnderlineRec& last = Underlines.back();
    // Only the last record is compared, so runs join when styled in text order: one at 1 with
    // length 5 is continued by one starting at 6.
    if (Int64(last.ustart) + last.ulength == FirstChar && last.ucolor == AUnderlineColor) {
      last.ulength = Integer(std::clamp<Int64>(Int64(last.ulength) + ALength, 0, 0x7FFFFFFF));
      return;
    }
  }
  Underlines.push_back({FirstChar, ALength, AUnderlineColor, AUnderlineStyle});
}

void THtTextObjectDX::SetAlignment(THAlign Align) {
  if (Align == thJustify && Layout) Layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_JUSTIFIED);
}

bool TDXBlurCache::Same(Integer AMaxBorderRadius, Single ARadius, Cardinal AColor, bool ASmall, Single AW, Single AH) {
  // A match leaves the stored values alone, so small differences cannot add up: with 4 stored,
  // radius 4.5 matches but 4.6 does not. Width and height count only for small shadows.
  if (AMaxBorderRadius == MaxBorderRadius && std::fabs(ARadius - Radius) <= 0.5f && AColor == Color &&
      ASmall == Small && (Small ? bool(BA) : bool(BR)) && (!Small || (std::fabs(AW - W) <= 0.5f && std::fabs(AH - H) <= 0.5f)))
    return true;
  // The request is stored before its bitmaps exist, so the caller must replace them before asking
  // again.
  MaxBorderRadius = AMaxBorderRadius;
  Radius = ARadius;
  Color = AColor;
  Small = ASmall;
  W = AW;
  H = AH;
  return false;
}
