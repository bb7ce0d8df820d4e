/*
 * Keeps a VCL font, a GDI font handle and a memory device context in step, so that text is
 * measured as it will be realised. Construction and a scale change set up Font and the context
 * first and then call UpdateMetrics, which picks the font through SelectInto before it asks the
 * context anything. A colour change leaves the handle as it is.
 */
#include "backends/fontgdi.h"

#include <cmath>

#include "core/colormath.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtFontGDI)

namespace {

// round(V) as a 32-bit integer, or the run time's range error.
Integer RangeCheckedRound(double V) {
  const double r = std::nearbyint(V);
  // Written as a negated range test so that NaN, which fails both comparisons, raises the error
  // too.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw ERangeError(u"Range check error");
  return Integer(r);
}

// The tolerance is 0.0001 of the smaller magnitude, but at least 0.0001: 1 and 1.00005 count as
// the same scale, 2 and 2.0003 do not.
Single SameScaleTest(Single A, Single B) {
  return std::abs(A - B) <= std::max(std::min(std::abs(A), std::abs(B)) * 0.0001f, 0.0001f);
}

}  // namespace

TFontStyles THtFontGDI::ToFontStyles(THtFontStyles Style) {
  TFontStyles s;
  if (Style.Contains(hfsBold)) s.Include(fsBold);
  if (Style.Contains(hfsItalic)) s.Include(fsItalic);
  if (Style.Contains(hfsStrikeOut)) s.Include(fsStrikeOut);
  return s;
}

THtFontGDI::THtFontGDI(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle)
    : THtFont(AOwner, AFamily, AHeight, AStyle) {
  Font = std::make_unique<TFont>();
  Font->SetName(RealName);
  Font->SetPixelsPerInch(96);
  Font->SetStyle(ToFontStyles(AStyle));
  Font->SetHeight(-RangeCheckedRound(std::isfinite(AHeight) ? AHeight : 0));
  FFontDC = CreateCompatibleDC(nullptr);
  // SetWorldTransform, which SetScale relies on, works only in advanced mode.
  SetGraphicsMode(FFontDC, GM_ADVANCED);
  EmSizeFont = std::make_unique<TFont>();
  EmSizeFont->Assign(*Font);
  EmSizeFont->SetPixelsPerInch(Font->PixelsPerInch());
  UpdateMetrics();
}

THtFontGDI::~THtFontGDI() {
  // The context goes first, because GDI does not delete a font that is still selected into one.
  DeleteDC(FFontDC);
  if (FHandle) DeleteObject(FHandle);
}

void THtFontGDI::SelectInto(const TFont* F) {
  if (!F) F = Font.get();
  LOGFONTW lf;
  lf.lfHeight = F->Height();
  lf.lfWeight = F->Style().Contains(fsBold) ? 700 : 400;
  lf.lfItalic = F->Style().Contains(fsItalic);
  lf.lfStrikeOut = F->Style().Contains(fsStrikeOut);
  lf.lfFaceName = F->Name();
  HFONT h = CreateFontIndirectW(lf, FontSet());
  // The new font must take the old one's place in the context before the old one can be deleted.
  SelectFont(FFontDC, h);
  if (FHandle) DeleteObject(FHandle);
  FHandle = h;
}

void THtFontGDI::UpdateMetrics() {
  SelectInto();
  Char face[256];
  const Integer n = GetTextFaceW(FFontDC, 255, face);
  // The count returned includes the terminating null, which is left out of the name.
  if (n > 0) RealName = String(face, size_t(n - 1));
  const double H = std::abs(double(Font->Height()));
  TEXTMETRICW tm;
  if (GetTextMetricsW(FFontDC, tm)) {
    // GDI sets this bit for variable pitch, so a clear bit means a fixed one.
    Fixed = (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
    Ascent = Single(tm.tmAscent);
    Descent = Single(tm.tmDescent);
    LineHeight = Single(tm.tmHeight + tm.tmExternalLeading);
    TSize s;
    GetTextExtentPoint32W(FFontDC, u"iiii", 4, s);
    SetMinCharWidth(Single(s.cx / 4.0));
    GetTextExtentPoint32W(FFontDC, u"i            ", 13, s);
    // Twelve spaces are averaged after taking off the "i": an extent of 52 with an "i" of 4 gives
    // 4.
    SpaceWidth = Single((s.cx - FMinCharWidth) / 12.0);
    if (Fixed) FixedCharWidth = SpaceWidth;
    // With H 10, an ascent of 30, descent of 10 and height of 40 become 7.5 and 2.5.
    if (Ascent + Descent > 2 * H && tm.tmHeight > 0) {
      // Metrics no face should have: shared out in the proportions they give.
      Ascent = Single(H * Ascent / tm.tmHeight);
      Descent = Single(H - Ascent);
      LineHeight = Ascent + Descent;
    }
  } else {
    Ascent = Single(H * 0.8);
    Descent = Single(H * 0.2);
    LineHeight = Single(H * 1.1);
    SetMinCharWidth(Single(H));
    SpaceWidth = Single(H);
  }
  OUTLINETEXTMETRICW otm;
  if (GetOutlineTextMetricsW(FFontDC, sizeof otm, &otm))
    EmSizeFont->SetHeight(-MulDiv(Integer(otm.otmEMSquare), EmSizeFont->PixelsPerInch(), 72));
  else
    EmSizeFont->SetHeight(Font->Height());
  // An em square of 2048 at 96 pixels per inch gives a height of 2731, so a 16 pixel font has the
  // factor 16 / 2731.
  emSquareScaleFactor = EmSizeFont->Height() ? Single(std::abs(double(Font->Height()) / EmSizeFont->Height())) : 1;
}

void THtFontGDI::SetColor(Cardinal Value) {
  if (Value != FColor) Font->SetColor(TColor(SwapRedBlue(Value)));
  THtFont::SetColor(Value);
}

void THtFontGDI::SetStyle(THtFontStyles Value) {
  THtFont::SetStyle(Value);
  const TFontStyles s = ToFontStyles(Value);
  const bool changed = !(s == Font->Style());
  Font->SetStyle(s);
  EmSizeFont->SetStyle(s);
  // The collection shares one font between struck-out and plain text: the
  // handle drawn with follows the style it is asked for now.
  if (changed && FHandle) SelectInto();
}

void THtFontGDI::SetScale(Single x) {
  if (SameScaleTest(x, FScale)) return;
  FScale = x;
  const Integer ppi = RangeCheckedRound(double(x) * 96);
  Font->SetPixelsPerInch(ppi);
  EmSizeFont->SetPixelsPerInch(ppi);
  XFORM xf;
  xf.eM11 = x;
  xf.eM22 = x;
  SetWorldTransform(FFontDC, xf);
  // The height stays unscaled, since the world transform already applies the scale.
  Font->SetHeight(-RangeCheckedRound(FHeight));
  UpdateMetrics();
  FWidths.Clear();
}
