/*
 * Carries a logical font picked into a context through to drawn text, metrics and font lists. Text
 * and metric calls first go through Picked, which finds the context's font, works out its pixel
 * size from the logical height and the world scale, and leaves a face of that size cached in the
 * font object. Measuring and drawing then work in device pixels, rounding there, and
 * ToLogicalUnits brings results back to the caller's units. Fonts added by the process sit in one
 * list behind a mutex; the set built from them serves fonts that have no set of their own.
 */
#include "gdi/gdifonts.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "gdi/fontinfo.h"
#include "gdi/gdistate.h"
#include "gdi/rastertext.h"
#include "rtl/streams.h"

// Only one face is cached, so alternating between contexts of different scale makes it anew each
// time. FaceSize starts at 0, below the smallest size FontAt accepts, and so never matches a real
// request.
struct HFONT__ : TGdiObject {
  LOGFONTW Log;
  IPtr<TRasterFontSet> Set;
  // The face at the last device size asked for.
  IPtr<TRasterFont> Face;
  double FaceSize = 0;
};

namespace {

// Fonts added to the process, and the set they make in front of the installed ones.
std::mutex GPrivateFontsLock;
// Each entry is held by pointer so that its address stays put while the vector grows. That address
// is both what the font set is built from and the handle given to callers.
std::vector<std::unique_ptr<const TBytes>> GPrivateFonts;
// Nil while no font is added; ProcessFontSet then answers the system set. Read and written under
// GPrivateFontsLock.
IPtr<TRasterFontSet> GPrivateFontSet;

// Takes the lock itself, and std::mutex is not recursive, so code already holding
// GPrivateFontsLock must not call this.
TRasterFontSet* ProcessFontSet() {
  std::lock_guard<std::mutex> lock(GPrivateFontsLock);
  return GPrivateFontSet ? GPrivateFontSet.get() : TRasterFontSet::System();
}

// Makes the set of the added fonts again (the installed ones alone when none is left).
void RebuildPrivateFontSet(std::vector<std::vector<String>>* Families) {
  // The caller holds GPrivateFontsLock. The order of the list is kept, which lets AddPrivateFont
  // find the newest font's families at the end.
  std::vector<const TBytes*> all;
  for (const auto& f : GPrivateFonts) all.push_back(f.get());
  GPrivateFontSet = all.empty() ? nullptr : TRasterFontSet::CreatePrivate(all, Families);
}

// The entry of the added bytes (an earlier one for the same bytes), nil when they
// are no font (nothing kept).
const TBytes* AddPrivateFont(TBytes Data) {
  std::lock_guard<std::mutex> lock(GPrivateFontsLock);
  // Equal bytes share one entry and no count is kept, so a single removal ends it for everyone who
  // added it.
  for (const auto& f : GPrivateFonts)
    if (*f == Data) return f.get();
  GPrivateFonts.push_back(std::make_unique<const TBytes>(std::move(Data)));
  std::vector<std::vector<String>> families;
  // Holding the old set here lets a failed addition put it back without building it again.
  const IPtr<TRasterFontSet> before = GPrivateFontSet;
  RebuildPrivateFontSet(&families);
  // The last family list belongs to the bytes just added. When it is missing or empty they gave no
  // usable font, and both the list and the set go back to their former state.
  if (families.empty() || families.back().empty()) {
    GPrivateFonts.pop_back();
    GPrivateFontSet = before;
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return GPrivateFonts.back().get();
}

// The device scale of a context's world transform.
double DCFontScale(const TDCPathState& S) {
  // The root of the area scale gives one factor for uneven transforms: 2 across and 8 down gives
  // 4. Rotation leaves it at 1, and the absolute value makes mirroring harmless.
  const double d = std::sqrt(std::abs(S.World.Determinant()));
  // ToLogicalUnits and the drawing code divide by this, so a collapsed or non-finite transform
  // counts as scale 1.
  return std::isfinite(d) && d > 1e-6 ? d : 1;
}

TRasterFont* FontAt(HFONT F, double DeviceEm) {
  // Clamped before the comparison, so that the size tested is the size stored; otherwise an
  // out-of-range request would miss the cache every time.
  DeviceEm = std::clamp(DeviceEm, 1.0 / 64, 16384.0);
  if (!F->Face || F->FaceSize != DeviceEm) {
    TRasterFontRequest r;
    r.Family = F->Log.lfFaceName;
    // Weight 0 means no preference and becomes 400; other values are held within 1 to 1000.
    r.Weight = std::clamp(F->Log.lfWeight ? F->Log.lfWeight : 400, 1, 1000);
    r.Italic = F->Log.lfItalic;
    r.Size = DeviceEm;
    F->Face = new TRasterFont(F->Set ? F->Set.get() : ProcessFontSet(), r);
    F->FaceSize = DeviceEm;
  }
  return F->Face.get();
}

// What one call needs to know about the picked font. Metrics are in font design units, to be
// scaled by DeviceEm / UnitsPerEm, and Scale is device pixels per logical unit. The face is not
// kept here: users read it from Font, because a nested Picked may replace it.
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
  // A face is needed before the size is final, since a cell height can only be turned into an em
  // size with the face's own metrics.
  TRasterFont* f = FontAt(P.Font, em);
  P.Metrics = f->Metrics();
  if (P.Font->Log.lfHeight > 0 && P.Metrics.Ascent + P.Metrics.Descent > 0) {
    // A positive height covers ascent plus descent. With height 20, scale 1, 1000 units per em and
    // ascent plus descent of 1250, the em becomes 20 * 1000 / 1250 = 16.
    em = em * P.Metrics.UnitsPerEm / (P.Metrics.Ascent + P.Metrics.Descent);
    // Called for its effect on the cache: Font->Face must be the face of the corrected size when
    // Picked returns.
    FontAt(P.Font, em);
  }
  // The same limits as in FontAt, so DeviceEm agrees with the size the face was really made at.
  P.DeviceEm = std::clamp(em, 1.0 / 64, 16384.0);
  return true;
}

// std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
Integer DeviceRound(double V) { return GdiClampRound(std::round(V)); }

// Device pixels back to logical units.
Integer ToLogicalUnits(const TPickedFont& P, Integer Device) { return DeviceRound(Device / P.Scale); }

// The sum of the glyph advances of Text, each rounded to device pixels.
Integer DeviceExtent(const TPickedFont& P, const Char* Text, Integer Count) {
  // Rounding happens per glyph, not on the total: two advances of 7.4 give 14, where rounding
  // their sum would give 15. DrawTextLine rounds the same way, so measured and drawn widths agree.
  // A Count of zero or less measures 0.
  if (Count <= 0) return 0;
  TRasterTextLayout layout(P.Font->Face.get(), Text, Count);
  // Summed in 64 bits and clamped at the end, so very long text cannot overflow Integer.
  Int64 sum = 0;
  layout.Runs([&](TRasterGlyphRun& Run) {
    for (double a : Run.Advances) sum += DeviceRound(a);
  });
  return Integer(std::clamp<Int64>(sum, -2147483647, 2147483647));
}

}  // namespace

// No face is looked up here; that waits until the font is used in a context and the size is known.
// The caller owns the result and ends it with DeleteObject.
HFONT CreateFontIndirectW(const LOGFONTW& Font, TRasterFontSet* Set) {
  auto* f = new HFONT__;
  f->Log = Font;
  f->Set = Set;
  return f;
}

// A nil font is refused, so a context cannot be emptied this way. Nil is also the answer for a
// first pick; only the error code tells the two apart.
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

// The answer points into the font object and is valid only as long as the font is.
const LOGFONTW* FontLogFont(HFONT Font) { return Font ? &Font->Log : nullptr; }

// The cast picks the overload for the common base; without it this function would call itself for
// ever.
bool DeleteObject(HFONT Font) { return DeleteObject(static_cast<HGDIOBJ>(Font)); }

Integer GetTextFaceW(HDC DC, Integer Count, Char* Face) {
  TPickedFont p;
  if (!Picked(DC, p) || Count <= 0 || !Face) return 0;
  const String& asked = p.Font->Log.lfFaceName;
  TRasterFontSet* set = p.Font->Set ? p.Font->Set.get() : ProcessFontSet();
  String name = !Trim(asked).empty() && set->HasFamily(asked) ? asked : p.Font->Face->FaceFamily();
  // One place is kept for the null. An eight-letter name with Count 5 gives four letters and the
  // null, and the answer is 5.
  const Integer n = std::min<Integer>(Integer(name.size()), Count - 1);
  std::copy(name.data(), name.data() + n, Face);
  Face[n] = 0;
  return n + 1;
}

bool GetTextMetricsW(HDC DC, TEXTMETRICW& M) {
  TPickedFont p;
  if (!Picked(DC, p)) return false;
  const TRasterFaceMetrics& m = p.Metrics;
  // Device pixels per design unit; the 1000 guards against dividing by an em of zero.
  const double k = p.DeviceEm / (m.UnitsPerEm > 0 ? m.UnitsPerEm : 1000);
  // Rounded in pixels first and converted afterwards. At scale 2 with height -10 the em is 20
  // pixels; an ascent of 905 in 1000 is 18.1, rounds to 18 and is reported as 9.
  const Integer asc = DeviceRound(m.Ascent * k), desc = DeviceRound(m.Descent * k);
  const Integer gap = DeviceRound(std::max(0, m.LineGap) * k);
  M = {};
  M.tmAscent = ToLogicalUnits(p, asc);
  M.tmDescent = ToLogicalUnits(p, desc);
  // Added from the rounded parts, so that height equals ascent plus descent exactly.
  M.tmHeight = M.tmAscent + M.tmDescent;
  M.tmInternalLeading = M.tmHeight - ToLogicalUnits(p, DeviceRound(p.DeviceEm));
  M.tmExternalLeading = ToLogicalUnits(p, gap);
  // Weight and style repeat what was asked for, not what the matched face has.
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
  // Checked before anything is written, so a buffer that is too small stays untouched.
  if (!M || Size < sizeof(OUTLINETEXTMETRICW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TPickedFont p;
  if (!Picked(DC, p) || !GetTextMetricsW(DC, M->otmTextMetrics)) return 0;
  M->otmSize = sizeof(OUTLINETEXTMETRICW);
  M->otmEMSquare = Cardinal(p.Metrics.UnitsPerEm);
  M->otmAscent = M->otmTextMetrics.tmAscent;
  // Measured upwards from the baseline, so the descent is negative here while tmDescent is
  // positive.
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
  // The height comes from the font alone: empty text has width 0 but still a full line height.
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

// The context's text colour.
TRasterPaint TextPaint(const TPickedFont& P) {
  const Cardinal col = P.State->TextColor;
  // Red is the lowest byte: 0x000080FF gives red 1, green 128/255 and blue 0. The top byte was
  // masked off in SetTextColor, and text is drawn opaque.
  return TRasterPaint::Solid({(col & 0xFF) / 255.0, ((col >> 8) & 0xFF) / 255.0, ((col >> 16) & 0xFF) / 255.0, 1});
}

// The lines of a font made with lfUnderline or lfStrikeOut, from Left to Right
// along the baseline, in device units, as GDI draws them with the text.
void DrawTextLines(TRasterContext& C, const TPickedFont& P, double Left, double Right, double Baseline,
                   const TRasterPaint& Paint) {
  const LOGFONTW& lf = P.Font->Log;
  if ((!lf.lfUnderline && !lf.lfStrikeOut) || !(Right > Left)) return;
  const TRasterFaceMetrics& m = P.Metrics;
  const double k = P.DeviceEm / (m.UnitsPerEm > 0 ? m.UnitsPerEm : 1000);
  const auto line = [&](Integer Position, Integer Thickness) {
    // At least one whole pixel, so that a line does not vanish at small sizes.
    const double t = std::max(1.0, double(DeviceRound(Thickness * k)));
    const double top = Baseline - DeviceRound(Position * k) - std::floor(t / 2);
    C.FillRect({Left, top, Right, top + t}, Paint);
  };
  if (lf.lfUnderline) line(m.UnderlinePosition, m.UnderlineThickness);
  if (lf.lfStrikeOut) line(m.StrikeoutPosition, m.StrikeoutThickness);
}

// The advances of a run of a line whose characters have the logical advances
// Dx (from the line's start), in device units: each cluster spans its
// characters' sum, its last glyph taking up the difference.
void FitClusters(TRasterGlyphRun& Run, const Integer* Dx, double Scale) {
  // Glyphs of a right-to-left run have falling clusters, so the next glyph does not tell where a
  // cluster ends. A sorted list of the starts does, in either direction. Clusters and Advances
  // must be of equal length, which the caller checks.
  std::vector<Integer> starts(Run.Clusters);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  for (size_t i = 0; i < Run.Advances.size();) {
    const Integer start = std::clamp(Run.Clusters[i], 0, Run.TextLength);
    const auto next = std::upper_bound(starts.begin(), starts.end(), Run.Clusters[i]);
    const Integer end = next == starts.end() ? Run.TextLength : std::clamp(*next, start, Run.TextLength);
    double width = 0;
    // Clusters count from the run's start but Dx from the line's, hence TextPosition.
    for (Integer u = start; u < end; ++u) width += double(Dx[Run.TextPosition + u]) * Scale;
    size_t last = i;
    double inner = 0;
    for (; last + 1 < Run.Advances.size() && Run.Clusters[last + 1] == Run.Clusters[i]; ++last)
      inner += Run.Advances[last];
    // With clusters {0, 0, 2}, Dx {5, 6, 7} and Scale 2, the first cluster is 22 wide. If its
    // first glyph keeps 9, the second gets 13; the third glyph gets 14.
    Run.Advances[last] = width - inner;
    i = last + 1;
  }
}

// Draws Text in device units (the context's matrix scaled back by the world's
// scale), its top left at the logical point (X, Y); Fit > 0 ends it in an
// ellipsis at that logical width.
bool DrawTextLine(HDC DC, const TPickedFont& P, double X, double Y, const Char* Text, Integer Count, bool RTL,
                  double Fit, const Integer* Dx = nullptr) {
  if (Count <= 0) return true;
  const double s = P.Scale;
  std::unique_ptr<TRasterContext> c(TRasterContext::OnCairo(CairoFromDC(DC)));
  // The face already has its device size, so the world's scale must be taken out again or it would
  // count twice. Rotation and the rest of the transform still apply.
  c->SetMatrix(TRasterMatrix::Scaling(1 / s, 1 / s));
  const TRasterPaint paint = TextPaint(P);
  const double k = P.DeviceEm / (P.Metrics.UnitsPerEm > 0 ? P.Metrics.UnitsPerEm : 1000);
  const double top = double(GdiClampRound(std::round(Y * s))), left = double(GdiClampRound(std::round(X * s)));
  TRasterTextLayout l(P.Font->Face.get(), Text, Count);
  l.SetRTL(RTL);
  const double baseline = top + DeviceRound(P.Metrics.Ascent * k);
  if (Fit > 0) {
    l.SetMaxWidth(Fit * s);
    l.SetEllipsis(true);
    // Left to right, the layout draws itself with its ellipsis. Right-to-left text goes on to the
    // run loop below, with the width limit already set on the layout.
    if (!RTL) {
      l.Draw(*c, left, top, paint);
      DrawTextLines(*c, P, left, left + std::min(l.Width(), Fit * s), baseline, paint);
      return true;
    }
  }
  double pen = left;
  l.Runs([&](TRasterGlyphRun& Run) {
    double w = 0;
    // Rounding comes before FitClusters, so the widths given in Dx have the last word and are not
    // rounded themselves.
    for (double& a : Run.Advances) a = DeviceRound(a);
    if (Dx && Run.Clusters.size() == Run.Advances.size()) FitClusters(Run, Dx, s);
    // Summed after the fitting, so that the next run starts where this one really ends.
    for (double a : Run.Advances) w += a;
    DrawGlyphRun(*c, Run, pen, baseline, paint);
    pen += w;
  });
  DrawTextLines(*c, P, left, pen, baseline, paint);
  return true;
}

// Glyph indices of the picked face with their logical advances, the first's
// left end at the logical point (X, Y) of the line's top.
bool DrawGlyphIndices(HDC DC, const TPickedFont& P, double X, double Y, const Char* Glyphs, Cardinal Count,
                      const Integer* Dx) {
  if (Count == 0) return true;
  const double s = P.Scale;
  TRasterGlyphRun run;
  run.Glyphs.assign(Glyphs, Glyphs + Count);
  if (Dx) {
    run.Advances.resize(Count);
    for (Cardinal i = 0; i < Count; ++i) run.Advances[i] = double(Dx[i]) * s;
  }
  // Done before drawing starts, so a refusal leaves the context unmarked.
  if (!P.Font->Face->UseFace(run)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::unique_ptr<TRasterContext> c(TRasterContext::OnCairo(CairoFromDC(DC)));
  c->SetMatrix(TRasterMatrix::Scaling(1 / s, 1 / s));
  const TRasterPaint paint = TextPaint(P);
  const double k = P.DeviceEm / (P.Metrics.UnitsPerEm > 0 ? P.Metrics.UnitsPerEm : 1000);
  const double top = double(GdiClampRound(std::round(Y * s))), left = double(GdiClampRound(std::round(X * s)));
  DrawGlyphRun(*c, run, left, top + DeviceRound(P.Metrics.Ascent * k), paint);
  double right = left;
  for (double a : run.Advances) right += a;
  DrawTextLines(*c, P, left, right, top + DeviceRound(P.Metrics.Ascent * k), paint);
  return true;
}

}  // namespace

bool ExtTextOutW(HDC DC, Integer X, Integer Y, Cardinal Options, const RECT*, const Char* Text, Cardinal Count,
                 const Integer* Dx) {
  TPickedFont p;
  if (!Picked(DC, p)) return false;
  if (Count && !Text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The cap of 67108864 keeps the count well inside Integer. Glyph indices are drawn in the order
  // given, whatever ETO_RTLREADING says.
  if (Options & ETO_GLYPH_INDEX) return DrawGlyphIndices(DC, p, X, Y, Text, std::min<Cardinal>(Count, 1u << 26), Dx);
  return DrawTextLine(DC, p, X, Y, Text, Integer(std::min<Cardinal>(Count, 1u << 26)), Options & ETO_RTLREADING, 0,
                      Dx);
}

Integer DrawTextExW(HDC DC, const Char* Text, Integer Count, RECT& Rect, Cardinal Format, Pointer) {
  TPickedFont p;
  if (!Picked(DC, p)) return 0;
  // A negative Count means null-terminated text. With nil text it stays negative, nothing is drawn
  // and the line height is still answered.
  if (Count < 0 && Text) Count = Integer(std::char_traits<Char>::length(Text));
  if (Count > 0 && !Text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // DrawTextLine takes a fit of 0 as no limit, so an empty or inverted rectangle is given a width
  // of 1 to keep the ellipsis in force.
  const double fit = Format & DT_END_ELLIPSIS ? std::max(1.0, double(Rect.Right) - Rect.Left) : 0;
  if (!DrawTextLine(DC, p, Rect.Left, Rect.Top, Text, std::min(Count, 1 << 26), Format & DT_RTLREADING, fit)) return 0;
  TEXTMETRICW tm;
  GetTextMetricsW(DC, tm);
  // Never 0 on success, since 0 means failure.
  return std::max(1, tm.tmHeight);
}

Integer AddFontResourceExW(const Char* FileName, Cardinal, Pointer) {
  if (!FileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TBytes data;
  try {
    TFileStream st(FileName, fmOpenRead | fmShareDenyNone);
    // No font file is larger; reading more would only fill memory.
    const Int64 size = st.Size();
    // Thrown inside the try block so that a bad size ends in the same error as a file that cannot
    // be opened or read.
    if (size <= 0 || size > (Int64(128) << 20)) throw EReadError(u"Not a font file");
    data.resize(size_t(size));
    st.ReadBuffer(data.data(), size);
  } catch (const Exception&) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  return AddPrivateFont(std::move(data)) ? 1 : 0;
}

Pointer AddFontMemResourceEx(const void* Data, Cardinal Size, Pointer, Cardinal* NumFonts) {
  // Zeroed first, so the caller reads 0 after every failure.
  if (NumFonts) *NumFonts = 0;
  if (!Data || Size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const Byte* p = static_cast<const Byte*>(Data);
  const TBytes* added = AddPrivateFont(TBytes(p, p + Size));
  if (added && NumFonts) *NumFonts = 1;
  return const_cast<TBytes*>(added);
}

bool RemoveFontMemResourceEx(Pointer Handle) {
  std::lock_guard<std::mutex> lock(GPrivateFontsLock);
  // The handle is only compared with the kept addresses and never followed, so a stale or foreign
  // pointer is simply not found.
  auto it = std::find_if(GPrivateFonts.begin(), GPrivateFonts.end(),
                         [Handle](const auto& F) { return F.get() == Handle; });
  if (!Handle || it == GPrivateFonts.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  GPrivateFonts.erase(it);
  RebuildPrivateFontSet(nullptr);
  return true;
}

Integer DrawTextW(HDC DC, const Char* Text, Integer Count, RECT& Rect, Cardinal Format) {
  return DrawTextExW(DC, Text, Count, Rect, Format, nullptr);
}

Cardinal GetCharacterPlacementW(HDC DC, const Char* Text, Integer Count, Integer, GCP_RESULTSW& R, Cardinal) {
  TPickedFont p;
  if (!Picked(DC, p)) return 0;
  if (Count < 0 || (Count && !Text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  TRasterGlyphRun run;
  p.Font->Face->ShapeInFace(Text, std::min(Count, 1 << 26), false, run);
  // Per glyph, or per character without glyphs.
  const Cardinal n = Cardinal(std::min<size_t>(R.lpGlyphs ? run.Glyphs.size() : size_t(Count), R.nGlyphs));
  // Advances are added up per cluster below, so the array has to start at zero.
  if (R.lpDx && !R.lpGlyphs) std::fill(R.lpDx, R.lpDx + n, 0);
  Int64 width = 0;
  for (Cardinal i = 0; i < run.Glyphs.size(); ++i) {
    const Integer a = ToLogicalUnits(p, DeviceRound(run.Advances[i]));
    // The width counts every glyph, including those beyond the caller's arrays.
    width += a;
    if (!R.lpGlyphs) {
      // Two characters forming one glyph with advance 12 come out as 12 and 0.
      if (R.lpDx && Cardinal(run.Clusters[i]) < n) R.lpDx[run.Clusters[i]] += a;
      continue;
    }
    if (i >= n) continue;
    R.lpGlyphs[i] = Char(run.Glyphs[i] <= 0xFFFF ? run.Glyphs[i] : 0);
    if (R.lpDx) R.lpDx[i] = a;
  }
  // Has to come before nGlyphs is overwritten, while it still holds the size of the caller's
  // arrays.
  if (R.lpClass)
    for (Integer i = 0; i < Integer(std::min<Cardinal>(R.nGlyphs, Cardinal(Count))); ++i) R.lpClass[i] = 0;
  R.nGlyphs = n;
  R.nMaxFit = Integer(n);
  TEXTMETRICW tm;
  GetTextMetricsW(DC, tm);
  // Each half is clamped instead of wrapping: a width of 70000 is answered as 65535.
  return Cardinal(std::clamp<Int64>(width, 0, 0xFFFF)) | (Cardinal(std::clamp(tm.tmHeight, 0, 0xFFFF)) << 16);
}

Integer EnumFontsW(HDC, const Char* Face, const FONTENUMPROCW& Proc) {
  Integer last = 1;
  for (const TInstalledFamily& f : InstalledFontFamilies()) {
    // The name must match exactly, including case; a nil or empty Face lists every family.
    if (f.Name.empty() || (Face && *Face && f.Name != Face)) continue;
    LOGFONTW lf;
    lf.lfFaceName = f.Name;
    last = Proc(lf, TEXTMETRICW{}, f.Outline ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE) ? 1 : 0;
    if (!last) break;
  }
  return last;
}
