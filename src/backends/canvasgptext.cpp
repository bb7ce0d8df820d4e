// THtCanvasGP: drawing and measuring text.
#include <algorithm>
#include <cmath>

#include "backends/canvasgp.h"
#include "backends/fontgp.h"

namespace {

// The range of 1-based AFirstChar and ALength that lies in s (false when none).
bool GPTextRange(const String& s, Integer& AFirstChar, Integer& ALength) {
  if (AFirstChar < 1 || Int64(AFirstChar) > Int64(s.size())) return false;
  ALength = Integer(std::min<Int64>(ALength, Int64(s.size()) - AFirstChar + 1));
  return ALength >= 1;
}

String GPWithSpaces(const String& s, Integer AFirstChar, Integer ALength) {
  String t = AFirstChar == 1 && size_t(ALength) == s.size() ? s : s.substr(size_t(AFirstChar) - 1, size_t(ALength));
  std::replace(t.begin(), t.end(), char16_t(0x00A0), char16_t(0x20));
  return t;
}

// The run time's rounding: halves to even.
double RoundEvenText(double V) { return std::nearbyint(V); }

}  // namespace

Single THtCanvasGPMetaclass::MeasureString(const String& s, THtFont* Font, const THtTextStyle&, Single Scale,
                                      Integer AFirstChar, Integer ALength) const {
  auto* font = dynamic_cast<THtFontGP*>(Font);
  if (!font || !font->Font) return 0;
  if (ALength == -1) ALength = Integer(Int64(s.size()) - AFirstChar + 1);
  if (s.empty() || ALength < 1 || !GPTextRange(s, AFirstChar, ALength)) return 0;
  font->SetScale(Scale);
  Single w;
  if (font->GetWidth(s, AFirstChar, ALength, w)) return w;
  const String text = GPWithSpaces(s, AFirstChar, ALength);
  TGPMeasure* m = GetMeasure();
  m->SetScale(Scale);
  // A failed measurement answers 0 and is not cached: the shared region would
  // still hold the width of the text measured before.
  if (!m->Measure(text, *font->Font, w)) return 0;
  font->AddWidth(s, AFirstChar, ALength, w);
  return w;
}

void THtCanvasGP::DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                             Integer AFirstChar, Integer ALength) {
  auto* font = dynamic_cast<THtFontGP*>(Font);
  if (!G || !SF || !font || !font->Font) return;
  if (TextStyle.RTL != LastRTL) {
    if (TextStyle.RTL)
      SF->Flags |= StringFormatFlagsDirectionRightToLeft;
    else
      SF->Flags &= ~StringFormatFlagsDirectionRightToLeft;
    LastRTL = TextStyle.RTL;
  }
  if (ALength < 1) ALength = Integer(Int64(s.size()) - AFirstChar + 1);
  const double h = font->Height();
  if (ALength < 1 || h == 0 || !std::isfinite(h) || !GPTextRange(s, AFirstChar, ALength)) return;
  const bool ellipsis = TextStyle.Overflow == toEllipsis;
  if (ellipsis) SF->Trimming = StringTrimmingEllipsisCharacter;
  // The graphics pads the text by a sixth of the em; this offset takes it back,
  // so the text starts at R.Left as on the other canvases.
  GpRectF layout;
  layout.X = SnapHalf(Single(R.Left - RoundEvenText(h / 6)), true);
  layout.Y = SnapCoord(R.Top + font->Ascent) - font->Ascent;
  layout.Width = R.Right - R.Left + 1 + (ellipsis ? 3 : 0);
  layout.Height = R.Bottom - R.Top;
  font->SetColor(TextStyle.Color);
  const String text = GPWithSpaces(s, AFirstChar, ALength);
  G->DrawString(text.data(), Integer(text.size()), *font->Font, layout, *SF, font->Brush);
  if (ellipsis) SF->Trimming = StringTrimmingNone;
  if (font->Style().Contains(hfsUnderline)) {
    const double ah = std::fabs(h);
    G->SetSmoothingMode(SmoothingModeNone);
    const double v = std::min(font->Ascent + font->Descent / 2 - std::trunc(ah / 18) / 2, h + std::ceil(ah / 13));
    G->FillRectangle(font->Brush, R.Left, SnapCoord(Single(layout.Y + v)), R.Right - R.Left, Single(std::ceil(ah / 18)));
    G->SetSmoothingMode(SmoothingModeAntiAlias);
  }
}
