/*
 * Realises a font request as a GDI+ font and derives the metrics layout reads from the face.
 * RealizeFont asks the owning collection's private fonts for the family first and otherwise takes
 * an installed face; it runs at construction and when a style other than underline changes. Text
 * widths come from one shared TGPMeasure, and the "i" width of an installed face from a scratch
 * VCL canvas. Colour and opacity changes only recompute the brush. A private font has to be added
 * to the collection before a font is realised under its name.
 */
#include "backends/fontgp.h"

#include <algorithm>
#include <cmath>

#include "rtl/stringlist.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"

VM_IMPLEMENT_CLASS(THtFontGP)
VM_IMPLEMENT_CLASS(TGPMeasure)
VM_IMPLEMENT_CLASS(TGPPrivateFonts)
VM_IMPLEMENT_CLASS(THtGPFontCollection)

TGPMeasure* (*GPMeasureFactory)() = nullptr;

namespace {

// Owned here: callers of GetMeasure borrow the pointer, and it is dead after FreeGPMeasure.
TGPMeasure* GMeasure = nullptr;

// The run time's rounding: halves to even.
Integer RoundEvenGP(double V) { return Integer(std::nearbyint(std::clamp(V, -2.0e9, 2.0e9))); }

// A scratch bitmap whose VCL canvas measures with the installed fonts; freed
// with the measuring object.
std::unique_ptr<TBitmap> GScratchGP;
TBitmap& ScratchBitmapGP() {
  if (!GScratchGP) {
    GScratchGP = std::make_unique<TBitmap>();
    GScratchGP->SetPixelFormat(pf32bit);
    GScratchGP->SetSize(1, 1);
  }
  return *GScratchGP;
}

// The result of Measure is not looked at; when the ranges cannot be measured, the width stays 0.
Single MeasureTextGP(const String& s, const GpFont& F) {
  Single w = 0;
  GetMeasure()->Measure(s, F, w);
  return w;
}

}  // namespace

TGPMeasure* GetMeasure() {
  if (!GMeasure) GMeasure = GPMeasureFactory ? GPMeasureFactory() : new TGPMeasure;
  return GMeasure;
}

void FreeGPMeasure() {
  delete GMeasure;
  // Clearing the pointer lets the next GetMeasure build a new object.
  GMeasure = nullptr;
  GScratchGP.reset();
}

// ---- Fonts ----------------------------------------------------------------------------

THtFontGP::THtFontGP(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle)
    : THtFont(AOwner, AFamily, AHeight, AStyle) {
  RealizeFont();
}

THtFontGP::~THtFontGP() = default;

// Reads FStyle, FHeight and RealName, so these must be up to date before the call. RealName is
// overwritten with the name of the face found, and a later realisation starts from that name.
void THtFontGP::RealizeFont() {
  Integer style = 0;
  if (FStyle.Contains(hfsBold)) style |= FontStyleBold;
  if (FStyle.Contains(hfsItalic)) style |= FontStyleItalic;
  if (FStyle.Contains(hfsStrikeOut)) style |= FontStyleStrikeout;
  // Heights that are not finite or past any face count as the largest the
  // shaper takes.
  const double h = std::isfinite(FHeight) ? std::clamp(double(FHeight), -16384.0, 16384.0) : 16384.0;
  std::unique_ptr<GpFontFamily> privateFamily;
  if (auto* owner = dynamic_cast<THtGPFontCollection*>(FOwner); owner && owner->PrivateFonts())
    privateFamily = owner->PrivateFonts()->GetFont(RealName);
  std::unique_ptr<GpFont> font;
  // A private face takes its minimum character width as a third of the height and is never marked
  // fixed; an installed one has both read further down.
  if (privateFamily) {
    Custom = true;
    Fixed = false;
    font = std::make_unique<GpFont>(*privateFamily, Single(std::max(1.0, h)), style, UnitPixel);
    FSize = font->Size();
    SetMinCharWidth(Single(h / 3));
  } else {
    // The installed face at the character height in whole pixels, as a device
    // context realises it.
    TFont vcl;
    vcl.SetName(Trim(RealName));
    vcl.SetPixelsPerInch(96);
    vcl.SetHeight(-RoundEvenGP(h));
    // Rounds halves to even and keeps at least one pixel: 15.5 gives 16, 16.5 gives 16 and 0.4
    // gives 1.
    const Single em = Single(std::max(1, std::abs(RoundEvenGP(h))));
    font = std::make_unique<GpFont>(GpFontFamily(vcl.Name()), em, style, UnitPixel);
    if (font->Status() != GpOk) {
      vcl.SetName(u"Arial");
      font = std::make_unique<GpFont>(GpFontFamily(vcl.Name()), em, style, UnitPixel);
      if (font->Status() != GpOk) throw Exception(u"Invalid font parameter");
    }
    // The VCL size is in points: 16 pixels at 96 per inch are 12.
    FSize = Single(std::abs(vcl.Size()));
  }
  Font = std::move(font);
  RealName = Font->Family().Name();
  const GpFontFamily& family = Font->Family();
  // The cell ascent and descent in pixels, the line gap left to the line
  // height: layout rounds each on its own, as browsers and the default canvas
  // do. Folding the gap into the ascent and descent rounded them up and spaced
  // lines of faces with a gap a pixel further apart.
  const Integer units = family.EmHeight(style);
  // Converts design units to pixels. With 2048 units to the em and a 16 pixel font, k is 1/128, so
  // a cell ascent of 1854 becomes about 14.48.
  const double k = units > 0 ? double(Font->PixelSize()) / units : 0;
  Ascent = Single(family.CellAscent(style) * k);
  Descent = Single(family.CellDescent(style) * k);
  // The line is never lower than ascent and descent together, even if the face reports less.
  LineHeight = std::max(Font->Height(), Ascent + Descent);
  // The difference of the two widths leaves just the space; whatever the two letters add at the
  // edges cancels out.
  SpaceWidth = MeasureTextGP(u"Z Z", *Font) - MeasureTextGP(u"ZZ", *Font);
  // What follows looks the face up by name, which suits only installed fonts.
  if (privateFamily) return;
  const GpTextMetrics tm = FontTextMetrics(RealName, Font->PixelSize(), style & FontStyleBold, style & FontStyleItalic);
  Fixed = tm.FixedPitch;
  // A fixed-pitch ascent goes up to a whole pixel, so 14.48 becomes 15.
  if (Fixed) Ascent = std::ceil(Ascent);
  // Faces without a cell ascent or descent of their own take the values of the text metrics.
  if (Ascent == 0) Ascent = Single(tm.Ascent);
  if (Descent == 0) Descent = Single(tm.Descent);
  TCanvas& c = ScratchBitmapGP().Canvas();
  c.Font().SetName(RealName);
  c.Font().SetPixelsPerInch(96);
  c.Font().SetHeight(-Integer(std::lround(Font->PixelSize())));
  SetMinCharWidth(Single(c.TextWidth(u"i")));
  FixedCharWidth = SpaceWidth;
}

void THtFontGP::UpdateBrush() {
  // Opacity multiplies the alpha the colour already has: 0x80FF0000 at opacity 0.5 gives the brush
  // 0x40FF0000.
  const double a = std::clamp(double(FOpacity), 0.0, 1.0) * ((FColor >> 24) / 255.0);
  Brush.SetColor((Cardinal(std::lround(a * 255)) << 24) | (FColor & 0x00FFFFFF));
}

void THtFontGP::SetColor(Cardinal Value) {
  if (Value == FColor) return;
  THtFont::SetColor(Value);
  UpdateBrush();
}

void THtFontGP::SetOpacity(Single Value) {
  if (std::fabs(Value - FOpacity) <= 1e-6f) return;
  THtFont::SetOpacity(Value);
  UpdateBrush();
}

// The font itself is not realised again; only the cached widths depend on the scale.
void THtFontGP::SetScale(Single Value) {
  if (Value == FScale) return;
  THtFont::SetScale(Value);
  FWidths.Clear();
}

void THtFontGP::SetStyle(THtFontStyles Value) {
  THtFontStyles a = Value, b = FStyle;
  a.Exclude(hfsUnderline);
  // The old style is copied before the base setter runs, and the comparison follows it, because
  // RealizeFont reads the new FStyle.
  b.Exclude(hfsUnderline);
  THtFont::SetStyle(Value);
  if (!(a == b)) RealizeFont();
}

// Strike-out is left out of the style, as it does not select another face. Without a usable font
// vSize is not written.
bool THtFontGP::GetEmSize(Single& vSize) const {
  if (!Font || Font->Status() != GpOk) return false;
  Integer style = 0;
  if (FStyle.Contains(hfsBold)) style |= FontStyleBold;
  if (FStyle.Contains(hfsItalic)) style |= FontStyleItalic;
  vSize = Single(Font->Family().EmHeight(style));
  return vSize > 0;
}

// ---- The measuring object -------------------------------------------------------------

TGPMeasure::TGPMeasure() : B(GpImage::Create(1, 1)), G(GpGraphics::FromImage(B.get())) {
  G->SetSmoothingMode(SmoothingModeAntiAlias);
  G->SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
  // The typographic format adds no padding around the text, so measured widths can be added up.
  SF = GpStringFormat::GenericTypographic();
  SF.Trimming = StringTrimmingNone;
  SF.Alignment = StringAlignmentNear;
  SF.LineAlignment = StringAlignmentNear;
  // Trailing spaces have to count, or a text ending in a space would measure too short; no
  // wrapping keeps the text on one line.
  SF.Flags = StringFormatFlagsNoFitBlackBox | StringFormatFlagsMeasureTrailingSpaces | StringFormatFlagsNoWrap |
             StringFormatFlagsLineLimit | StringFormatFlagsNoClip;
  SF.Ranges = {CR};
}

TGPMeasure::~TGPMeasure() = default;

void TGPMeasure::SetScale(Single s) {
  // fScale starts at 0, so the first call with any other value is applied, 1 included.
  if (s == 0 || s == fScale) return;
  fScale = s;
  // ScaleTransform multiplies into the current transform: without the reset, 2 followed by 3 would
  // scale by 6.
  G->ResetTransform();
  G->ScaleTransform(s, s);
}

bool TGPMeasure::Measure(const String& Text, const GpFont& Font, Single& Width) {
  // The one range covers the whole text, so the bounds of the first region give its full width.
  CR = {0, Integer(Text.size())};
  SF.Ranges = {CR};
  if (G->MeasureCharacterRanges(Text.data(), Integer(Text.size()), Font, {0, 0, 10000, 10000}, SF, regions) != GpOk ||
      regions.empty())
    return false;
  Width = regions[0].GetBounds().Width;
  return std::isfinite(Width);
}

// ---- Private fonts --------------------------------------------------------------------

TGPPrivateFonts::TGPPrivateFonts() : FontNames(std::make_unique<TStringList>()) {}
TGPPrivateFonts::~TGPPrivateFonts() = default;

void TGPPrivateFonts::AddFont(const String& FontName, const String& FontUrl) {
  const String key = AnsiLowerCase(FontName);
  if (FontNames->IndexOf(key) >= 0) return;
  Fonts.AddFontFile(FontUrl);
  // The name is recorded without looking at the outcome of the load, so a second call for it does
  // nothing.
  FontNames->Add(key);
}

void TGPPrivateFonts::AddFontData(const String& FontName, TStream* FontData) {
  const String key = AnsiLowerCase(FontName);
  if (!FontData || FontNames->IndexOf(key) >= 0) return;
  // No font is larger than this; a stream that claims more is not read.
  constexpr Int64 kMaxFontBytes = Int64(128) << 20;
  const Int64 size = FontData->Size();
  if (size > 0 && size <= kMaxFontBytes) {
    TBytes b(size_t(size), 0);
    FontData->SetPosition(0);
    const Integer got = FontData->Read(b.data(), Integer(size));
    // Keeps just the bytes really read; a negative count leaves none, and nothing is added.
    b.resize(size_t(std::max(got, 0)));
    if (!b.empty()) Fonts.AddMemoryFont(b.data(), b.size());
  }
  // Also reached when the stream was empty or too large, so the name is not tried again.
  FontNames->Add(key);
}

// Two tests must pass: the name was registered, and a loaded family bears it, letter case ignored.
// A font added under a name other than its family's is therefore not found by that name.
std::unique_ptr<GpFontFamily> TGPPrivateFonts::GetFont(const String& FontName) const {
  if (FontNames->IndexOf(AnsiLowerCase(FontName)) < 0) return nullptr;
  for (const String& f : Fonts.Families())
    if (SameText(f, FontName)) return std::make_unique<GpFontFamily>(f, &Fonts);
  return nullptr;
}

THtGPFontCollection::~THtGPFontCollection() {
  // The fonts go before the added bytes behind them.
  Clear();
}

void THtGPFontCollection::AddFontFile(const String& AName, const String& AFileName) {
  // Made on the first addition; until then PrivateFonts is nil and RealizeFont goes straight to
  // the installed faces.
  if (!FPrivateFonts) FPrivateFonts = std::make_unique<TGPPrivateFonts>();
  FPrivateFonts->AddFont(AName, AFileName);
}

// The stream is read during the call and neither kept nor freed here, so it stays the caller's.
void THtGPFontCollection::AddFontStream(const String& AName, TStream* AStream) {
  if (!FPrivateFonts) FPrivateFonts = std::make_unique<TGPPrivateFonts>();
  FPrivateFonts->AddFontData(AName, AStream);
}
