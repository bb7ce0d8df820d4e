#include "gdi/gdifonts.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "gdi/fontinfo.h"
#include "gdi/gdistate.h"
#include "gdi/rastertext.h"

struct HFONT__ : TGdiObject {
  LOGFONTW Log;
  IPtr<TRasterFontSet> Set;
  // The face at the last device size asked for.
  IPtr<TRasterFont> Face;
  double FaceSize = 0;
};

namespace {

// The device scale of a context's world transform.
double DCFontScale(const TDCPathState& S) {
  const double d = std::sqrt(std::abs(S.World.Determinant()));
  return std::isfinite(d) && d > 1e-6 ? d : 1;
}

TRasterFont* FontAt(HFONT F, double DeviceEm) {
  DeviceEm = std::clamp(DeviceEm, 1.0 / 64, 16384.0);
  if (!F->Face || F->FaceSize != DeviceEm) {
    TRasterFontRequest r;
    r.Family = F->Log.lfFaceName;
    r.Weight = std::clamp(F->Log.lfWeight ? F->Log.lfWeight : 400, 1, 1000);
    r.Italic = F->Log.lfItalic;
    r.Size = DeviceEm;
    F->Face = new TRasterFont(F->Set ? F->Set.get() : TRasterFontSet::System(), r);
    F->FaceSize = DeviceEm;
  }
  return F->Face.get();
}

struct TPickedFont {
  TDCPathState* State = nullptr;
  HFONT Font = nullptr;
  double Scale = 1;
  double DeviceEm = 0;  // pixels
  TRasterFaceMetrics Metrics;
};

// The font picked into DC at its device size; false (error set) without one.
bool Picked(HDC DC, TPickedFont& P) {
  P.State = DCStateOf(DC);
  if (!P.State || !P.State->Font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  P.Font = P.State->Font;
  P.Scale = DCFontScale(*P.State);
  const double h = std::abs(double(P.Font->Log.lfHeight));
  // Height 0 asks for the default size.
  double em = (h == 0 ? 16 : h) * P.Scale;
  TRasterFont* f = FontAt(P.Font, em);
  P.Metrics = f->Metrics();
  if (P.Font->Log.lfHeight > 0 && P.Metrics.Ascent + P.Metrics.Descent > 0) {
    em = em * P.Metrics.UnitsPerEm / (P.Metrics.Ascent + P.Metrics.Descent);
    FontAt(P.Font, em);
  }
  P.DeviceEm = std::clamp(em, 1.0 / 64, 16384.0);
  return true;
}

Integer DeviceRound(double V) { return GdiClampRound(std::round(V)); }

// Device pixels back to logical units.
Integer ToLogicalUnits(const TPickedFont& P, Integer Device) { return DeviceRound(Device / P.Scale); }

// The sum of the glyph advances of Text, each rounded to device pixels.
Integer DeviceExtent(const TPickedFont& P, const Char* Text, Integer Count) {
  if (Count <= 0) return 0;
  TRasterTextLayout layout(P.Font->Face.get(), Text, Count);
  Int64 sum = 0;
  layout.Runs([&](TRasterGlyphRun& Run) {
    for (double a : Run.Advances) sum += DeviceRound(a);
  });
  return Integer(std::clamp<Int64>(sum, -2147483647, 2147483647));
}

}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW& Font, TRasterFontSet* Set) {
  auto* f = new HFONT__;
  f->Log = Font;
  f->Set = Set;
  return f;
}

HFONT SelectFont(HDC DC, HFONT Font) {
  TDCPathState* s = DCStateOf(DC);
  if (!s || !Font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HFONT old = s->Font;
  s->Font = Font;
  return old;
}

const LOGFONTW* FontLogFont(HFONT Font) { return Font ? &Font->Log : nullptr; }

bool DeleteObject(HFONT Font) { return DeleteObject(static_cast<HGDIOBJ>(Font)); }

Integer GetTextFaceW(HDC DC, Integer Count, Char* Face) {
  TPickedFont p;
  if (!Picked(DC, p) || Count <= 0 || !Face) return 0;
  const String& asked = p.Font->Log.lfFaceName;
  TRasterFontSet* set = p.Font->Set ? p.Font->Set.get() : TRasterFontSet::System();
  String name = !Trim(asked).empty() && set->HasFamily(asked) ? asked : p.Font->Face->FaceFamily();
  const Integer n = std::min<Integer>(Integer(name.size()), Count - 1);
  std::copy(name.data(), name.data() + n, Face);
  Face[n] = 0;
  return n + 1;
}

bool GetTextMetricsW(HDC DC, TEXTMETRICW& M) {
  TPickedFont p;
  if (!Picked(DC, p)) return false;
  const TRasterFaceMetrics& m = p.Metrics;
  const double k = p.DeviceEm / (m.UnitsPerEm > 0 ? m.UnitsPerEm : 1000);
  const Integer asc = DeviceRound(m.Ascent * k), desc = DeviceRound(m.Descent * k);
  const Integer gap = DeviceRound(std::max(0, m.LineGap) * k);
  M = {};
  M.tmAscent = ToLogicalUnits(p, asc);
  M.tmDescent = ToLogicalUnits(p, desc);
  M.tmHeight = M.tmAscent + M.tmDescent;
  M.tmInternalLeading = M.tmHeight - ToLogicalUnits(p, DeviceRound(p.DeviceEm));
  M.tmExternalLeading = ToLogicalUnits(p, gap);
  M.tmWeight = p.Font->Log.lfWeight ? p.Font->Log.lfWeight : 400;
  M.tmItalic = p.Font->Log.lfItalic;
  M.tmUnderlined = p.Font->Log.lfUnderline;
  M.tmStruckOut = p.Font->Log.lfStrikeOut;
  // The pitch: a narrow and a wide letter of the same advance.
  static const Char kNarrow[] = u"i", kWide[] = u"W";
  const Integer wi = DeviceExtent(p, kNarrow, 1), ww = DeviceExtent(p, kWide, 1);
  M.tmAveCharWidth = ToLogicalUnits(p, DeviceExtent(p, u"x", 1));
  M.tmMaxCharWidth = ToLogicalUnits(p, ww);
  M.tmPitchAndFamily = wi == ww ? 0 : TMPF_FIXED_PITCH;
  return true;
}

Cardinal GetOutlineTextMetricsW(HDC DC, Cardinal Size, OUTLINETEXTMETRICW* M) {
  if (!M || Size < sizeof(OUTLINETEXTMETRICW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TPickedFont p;
  if (!Picked(DC, p) || !GetTextMetricsW(DC, M->otmTextMetrics)) return 0;
  M->otmSize = sizeof(OUTLINETEXTMETRICW);
  M->otmEMSquare = Cardinal(p.Metrics.UnitsPerEm);
  M->otmAscent = M->otmTextMetrics.tmAscent;
  M->otmDescent = -M->otmTextMetrics.tmDescent;
  return M->otmSize;
}

bool GetTextExtentPoint32W(HDC DC, const Char* Text, Integer Count, TSize& Size) {
  TPickedFont p;
  if (!Picked(DC, p)) return false;
  if (Count < 0 || (Count && !Text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  TEXTMETRICW tm;
  GetTextMetricsW(DC, tm);
  Size.cx = ToLogicalUnits(p, DeviceExtent(p, Text, Count));
  Size.cy = tm.tmHeight;
  return true;
}

// ---- Text output ------------------------------------------------------------------------

Cardinal SetTextColor(HDC DC, Cardinal Color) {
  TDCPathState* s = DCStateOf(DC);
  if (!s) return CLR_INVALID;
  const Cardinal old = s->TextColor;
  s->TextColor = Color & 0xFFFFFF;
  return old;
}

namespace {

// Draws Text in device units (the context's matrix scaled back by the world's
// scale), its top left at the logical point (X, Y); Fit > 0 ends it in an
// ellipsis at that logical width.
bool DrawTextLine(HDC DC, const TPickedFont& P, double X, double Y, const Char* Text, Integer Count, bool RTL,
                  double Fit) {
  if (Count <= 0) return true;
  const double s = P.Scale;
  std::unique_ptr<TRasterContext> c(TRasterContext::OnCairo(CairoFromDC(DC)));
  c->SetMatrix(TRasterMatrix::Scaling(1 / s, 1 / s));
  const Cardinal col = P.State->TextColor;
  const TRasterPaint paint = TRasterPaint::Solid({(col & 0xFF) / 255.0, ((col >> 8) & 0xFF) / 255.0,
                                                  ((col >> 16) & 0xFF) / 255.0, 1});
  const double k = P.DeviceEm / (P.Metrics.UnitsPerEm > 0 ? P.Metrics.UnitsPerEm : 1000);
  const double top = double(GdiClampRound(std::round(Y * s))), left = double(GdiClampRound(std::round(X * s)));
  TRasterTextLayout l(P.Font->Face.get(), Text, Count);
  l.SetRTL(RTL);
  if (Fit > 0) {
    l.SetMaxWidth(Fit * s);
    l.SetEllipsis(true);
    if (!RTL) {
      l.Draw(*c, left, top, paint);
      return true;
    }
  }
  const double baseline = top + DeviceRound(P.Metrics.Ascent * k);
  double pen = left;
  l.Runs([&](TRasterGlyphRun& Run) {
    double w = 0;
    for (double& a : Run.Advances) w += (a = DeviceRound(a));
    DrawGlyphRun(*c, Run, pen, baseline, paint);
    pen += w;
  });
  return true;
}

}  // namespace

bool ExtTextOutW(HDC DC, Integer X, Integer Y, Cardinal Options, const RECT*, const Char* Text, Cardinal Count,
                 const Integer*) {
  TPickedFont p;
  if (!Picked(DC, p)) return false;
  if (Count && !Text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return DrawTextLine(DC, p, X, Y, Text, Integer(std::min<Cardinal>(Count, 1u << 26)), Options & ETO_RTLREADING, 0);
}

Integer DrawTextExW(HDC DC, const Char* Text, Integer Count, RECT& Rect, Cardinal Format, Pointer) {
  TPickedFont p;
  if (!Picked(DC, p)) return 0;
  if (Count < 0 && Text) Count = Integer(std::char_traits<Char>::length(Text));
  if (Count > 0 && !Text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const double fit = Format & DT_END_ELLIPSIS ? std::max(1.0, double(Rect.Right) - Rect.Left) : 0;
  if (!DrawTextLine(DC, p, Rect.Left, Rect.Top, Text, std::min(Count, 1 << 26), Format & DT_RTLREADING, fit)) return 0;
  TEXTMETRICW tm;
  GetTextMetricsW(DC, tm);
  return std::max(1, tm.tmHeight);
}

Integer EnumFontsW(HDC, const Char* Face, const FONTENUMPROCW& Proc) {
  std::vector<String> names;
  RasterFontFamilies(names);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  Integer last = 1;
  for (const String& n : names) {
    if (n.empty() || (Face && *Face && n != Face)) continue;
    LOGFONTW lf;
    lf.lfFaceName = n;
    last = Proc(lf, TEXTMETRICW{}, IsTrueTypeFont(n) ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE) ? 1 : 0;
    if (!last) break;
  }
  return last;
}
