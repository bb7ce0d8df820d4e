// THtCanvasGDI: measuring and drawing text through the GDI fonts' device contexts.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "backends/canvasgdi.h"
#include "backends/canvasgp.h"
#include "backends/fontgdi.h"
#include "core/colormath.h"
#include "gdi/gdidraw.h"
#include "gdi/gdifonts.h"
#include "vcl/graphics.h"

// When set, MeasureString measures with the font's EmSizeFont and scales the result back, instead
// of using the font at its drawing size.
bool UseEmSizeMeasuring = false;
void THtCanvasGDIMeta::GetFonts(TStrings* List) const {
  // Returning true keeps the enumeration going. The test for an empty name comes first, so that
  // its first character can be read.
  EnumFontsW(nullptr, nullptr, [List](const LOGFONTW& F, const TEXTMETRICW&, Cardinal Type) {
    if (!F.lfFaceName.empty() && F.lfFaceName[0] != u'@' && Type != RASTER_FONTTYPE) List->Add(F.lfFaceName);
    return true;
  });
}

void THtCanvasGDIMeta::DecodeFontFamily(String& Family) const {
  if (SameText(Family, u"Font Awesome 5 Free"))
    Family = u"Font Awesome 5 Free Solid";
  else
    THtCanvasMeta::DecodeFontFamily(Family);
}

TBytes THtCanvasGDIMeta::ImageListItemtoBytes(TObject* ImageList, Integer Index) const {
  // The same icon file as the GDI+-role canvas makes.
  return THtCanvasGP::ClassInfo().ImageListItemtoBytes(ImageList, Index);
}

namespace {
// The 1-based start and the length of a run inside s; false when nothing is left.
bool GdiTextRange(const String& s, Integer& First, Integer& Length) {
  const Integer n = Integer(s.size());
  // A length of -1 means up to the end: with 10 characters and First = 4 it becomes 7.
  if (Length == -1) Length = n - First + 1;
  // A start before the string uses up length for the positions in front of it: First = -1 and
  // Length = 5 become 1 and 3.
  if (First < 1) {
    Length += First - 1;
    First = 1;
  }
  // A start past the end makes the remainder zero or negative, which the return value reports as
  // nothing left.
  Length = std::min(Length, n - First + 1);
  return Length > 0;
}
}  // namespace

// Looks in the font's width cache first and asks GDI only on a miss, then stores the result. Fonts
// of another back end are measured by the base class.
Single THtCanvasGDIMeta::MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, Single Scale,
                                       Integer AFirstChar, Integer ALength) const {
  auto* f = dynamic_cast<THtFontGDI*>(Font);
  if (!f) return THtCanvasMeta::MeasureString(s, Font, TextStyle, Scale, AFirstChar, ALength);
  if (s.empty() || ALength == 0 || !GdiTextRange(s, AFirstChar, ALength)) return 0;
  // Has to come before the cache lookup and the measurement, since both work on the font at its
  // current scale.
  f->SetScale(Scale);
  Single w;
  if (f->GetWidth(s, AFirstChar, ALength, w)) return w;
  if (UseEmSizeMeasuring) f->SelectInto(f->EmSizeFont.get());
  TSize size;
  if (GetTextExtentPoint32W(f->FFontDC, s.data() + AFirstChar - 1, ALength, size)) {
    w = Single(size.cx);
    // The bracket takes off 0.75 of a unit after scaling. With a factor of 0.01 and a measured
    // 5000, (5000 - 75) * 0.01 gives 49.25 instead of 50.
    if (UseEmSizeMeasuring) w = (w - 0.75f / f->emSquareScaleFactor) * f->emSquareScaleFactor;
  } else {
    // When GDI cannot measure, each character counts as one space: 10 characters at a space width
    // of 4 give 40. This estimate is cached like a measured width.
    w = f->SpaceWidth * Single(ALength);
  }
  // Puts the font's usual selection back, as the same context serves later measuring and the print
  // layout.
  if (UseEmSizeMeasuring) f->SelectInto();
  f->AddWidth(s, AFirstChar, ALength, w);
  return w;
}

// Draws one line of text in the rounded rectangle and adds the underline itself as a separate
// line. Fully transparent text or a font of another back end draws nothing.
void THtCanvasGDI::DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                              Integer AFirstChar, Integer ALength) {
  auto* f = dynamic_cast<THtFontGDI*>(Font);
  HDC dc = DC();
  if (!f || !dc || (TextStyle.Color >> 24) == 0 || f->Opacity() == 0) return;
  Cardinal options = 0, format = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
  if (TextStyle.RTL) {
    // The reading direction is set in both flag sets, because ExtTextOutW and the DrawText
    // functions each take their own.
    options = ETO_RTLREADING;
    format |= DT_RTLREADING;
  }
  if (TextStyle.Overflow == toEllipsis) format |= DT_END_ELLIPSIS;
  if (s.empty() || !GdiTextRange(s, AFirstChar, ALength)) return;
  RECT d{GdiClampRound(R.Left), GdiClampRound(R.Top), GdiClampRound(R.Right), GdiClampRound(R.Bottom)};
  String run = s.substr(size_t(AFirstChar - 1), size_t(ALength));
  // One character replaces one, so the run keeps its length.
  std::replace(run.begin(), run.end(), u'\u00A0', u' ');
  if (Canvas) Canvas->SetBrushStyle(bsClear);
  // GDI wants red in the low byte and no alpha: 0xFF112233 is passed as 0x332211.
  if (SetTextColor(dc, SwapRedBlue(TextStyle.Color) & 0xFFFFFF) == CLR_INVALID) RaiseLastGdiError();
  SelectFont(dc, f->Handle());  // a context that takes no font fails the output below
  // Only the DrawText functions can shorten text with an ellipsis, hence the separate screen
  // branch; plain text goes through ExtTextOutW, whose failure raises.
  if (PrintMode)
    DrawGlyphsForPrint(dc, run, d, f, options, format);
  else if (format & DT_END_ELLIPSIS)
    DrawTextExW(dc, run.data(), Integer(run.size()), d, format, nullptr);
  else if (!ExtTextOutW(dc, d.Left, d.Top, options, &d, run.data(), Cardinal(run.size()), nullptr))
    RaiseLastGdiError();
  if (f->Style().Contains(hfsUnderline)) {
    // A decoration colour of 0 means none is set, and the font's colour is used.
    const Cardinal c = f->TextDecorationColor() ? f->TextDecorationColor() : f->Color();
    // The last pixel row of the text line: Top 10, ascent 12 and descent 3 give row 24. Drawn at
    // 24.5, a pen of width 1 covers just that row.
    const Integer b = GdiClampRound(R.Top + f->Ascent + f->Descent) - 1;
    THtPen pen(0xFF000000 | (c & 0xFFFFFF), 1);
    DrawLine(&pen, Single(GdiClampRound(R.Left)), Single(b) + 0.5f, Single(GdiClampRound(R.Right)), Single(b) + 0.5f);
  }
}

void THtCanvasGDI::DrawGlyphsForPrint(HDC DC, const String& Run, RECT& D, THtFontGDI* Font, Cardinal Options,
                                      Cardinal Format) {
  // Laid out on the font's own screen context, so the printout keeps the
  // screen's line breaks; sent as text with those advances per character, so
  // that the printout keeps the text of ligatures.
  const size_t n = Run.size();
  // GDI writes the advances through r.lpDx into this vector, which must therefore live until the
  // text is sent.
  std::vector<Integer> dx(n);
  GCP_RESULTSW r;
  r.lpDx = dx.data();
  r.nGlyphs = Cardinal(n);
  SelectFont(Font->FFontDC, Font->Handle());
  // A result of zero means the layout failed; DrawTextW then spaces the text by the target's own
  // metrics.
  if (GetCharacterPlacementW(Font->FFontDC, Run.data(), Integer(n), 0, r, GCP_USEKERNING | GCP_LIGATE | GCP_JUSTIFY))
    ExtTextOutW(DC, D.Left, D.Top, Options, &D, Run.data(), Cardinal(n), dx.data());
  else
    DrawTextW(DC, Run.data(), Integer(n), D, Format);
}
