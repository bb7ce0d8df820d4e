#include "app/glyphpages.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/serialize.h"
#include "draw/paths.h"
#include "fonts/otffont.h"
#include "fonts/otflayout.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_head.h"
#include "fonts/otftables_layout.h"
#include "gdi/rastertext.h"
#include "rtl/sysutils.h"

namespace {
const char16_t* const CopyButton = u"<div class=\"button copysvg\" id=\"copysvg\">Copy as SVG</div>";

Word CharOfGlyph(TOTFFont* Font, Integer Glyph) {
  return Font->Cmap && Glyph >= 0 && Glyph <= 0xFFFF ? Font->Cmap->GlyphToChar(Word(Glyph)) : Word(0);
}

// Widths of characters in the name band's face (the panel's Tahoma at 13 px),
// measured once each: a table of 49,000 names is cut without laying out each.
// Only the numbers are kept; the face is let go after each name.
class TNameWidths {
 public:
  double Of(Char C) {
    auto [It, Added] = FWidths.try_emplace(C, 0.0);
    if (Added) {
      if (!FFont) FFont = new TRasterFont(TRasterFontSet::System(), {u"Tahoma", 400, 5, false, GlyphNameSize});
      TRasterTextLayout L(FFont.get(), &C, 1);
      It->second = L.Width();
    }
    return It->second;
  }
  double Of(StringView S) {
    double W = 0;
    for (Char C : S) W += Of(C);
    return W;
  }
  void Done() { FFont = nullptr; }

 private:
  IPtr<TRasterFont> FFont;
  std::unordered_map<Char, double> FWidths;
};
}  // namespace

String FitGlyphName(const String& Name) {
  // Short names fit whatever the face: no measuring for them.
  if (Name.size() <= 6) return Name;
  static TNameWidths Widths;
  struct TDone {
    ~TDone() { Widths.Done(); }
  } Done;
  if (Widths.Of(Name) <= GlyphCellWidth) return Name;
  const double Room = GlyphCellWidth - Widths.Of(u'\u2026');
  size_t N = 0;
  for (double W = 0; N < Name.size() && (W += Widths.Of(Name[N])) <= Room;) ++N;
  return Name.substr(0, N) + u'\u2026';
}

bool FontHasGlyphs(const TOTFFont* Font) { return Font && Font->Glyf && Font->Glyf->GlyphCount() > 0; }

TOTFGlyph* FontGlyph(TOTFFont* Font, Integer Glyph) { return FontHasGlyphs(Font) ? Font->ReadyGlyph(Glyph) : nullptr; }

Integer FontUnitsPerEm(const TOTFFont* Font) {
  return Font && Font->Head && Font->Head->unitsPerEm ? Font->Head->unitsPerEm : 1000;
}

namespace {
// Cells a run of the table's text holds: a few hundred kilobytes of a large font.
constexpr Integer kRun = 512;
}  // namespace

TGlyphTableWriter::TGlyphTableWriter(TOTFFont* Font)
    : FFont(Font), FCount(FontHasGlyphs(Font) ? Font->Glyf->GlyphCount() : 0) {}

size_t TGlyphTableWriter::Runs() const { return size_t((FCount + kRun - 1) / kRun); }

size_t TGlyphTableWriter::ExpectedSize() const {
  const size_t done = size_t((FNext + kRun - 1) / kRun);
  return done ? FWritten * Runs() / done : 0;
}

bool TGlyphTableWriter::Next(String& Out) {
  if (FNext >= FCount) return false;
  const Integer UnitsPerEm = FontUnitsPerEm(FFont);
  const StringView Open = u"<div class=\"glyph\" id=\"", NameOpen = u"\"><div class=\"glyphname\">",
                   Close = u"</div>", SymOpen = u"<div class=\"sym\">&#", SymClose = u";</div>";
  Out.clear();
  for (const Integer End = std::min(FCount, FNext + kRun); FNext < End; ++FNext) {
    const Integer I = FNext;
    Out += Open;
    Out += IntToStr(I);
    Out += NameOpen;
    Out += EncodeHTMLText(FitGlyphName(FFont->GetGlyphName(I)));
    Out += Close;
    if (const Word Code = CharOfGlyph(FFont, I)) {
      Out += SymOpen;
      Out += IntToStr(Code);
      Out += SymClose;
    }
    Out += FFont->GlyphAsSVG(I, u" width=\"50\" height=\"50\" ", UnitsPerEm);
    Out += Close;
  }
  FWritten += Out.size();
  return true;
}

String GlyphTableHTML(TOTFFont* Font) {
  // A large font's table is tens of megabytes of text. The cells are written in
  // runs, each in one string, and the runs joined once into a text sized from
  // them: no text of the whole table's size is grown and copied, and no string
  // is kept per cell.
  TGlyphTableWriter W(Font);
  std::vector<String> Runs(W.Runs());
  size_t Size = 0;
  for (String& Run : Runs) {
    W.Next(Run);
    Size += Run.size();
  }
  // Room for the line break the panel's list ends its text with, so that the
  // panel takes the text over without another copy.
  String R;
  R.reserve(Size + 2);
  for (String& P : Runs) {
    R += P;
    String().swap(P);
  }
  return R;
}

Integer EditedGlyph(TOTFFont* Font, Integer Glyph) {
  const TOTFGlyph* G = FontGlyph(Font, Glyph);
  if (!G) return Glyph;
  const Integer First = G->FirstComponent();
  return First >= 0 ? First : Glyph;
}

String GlyphEditorHTML(TOTFFont* Font, Integer Glyph, Integer EditGlyph) {
  const TOTFGlyph* G = FontGlyph(Font, EditGlyph);
  if (!G || !FontGlyph(Font, Glyph)) return {};
  return G->AsEditableSVG(*Font->Glyf, Glyph, u" preserveAspectRatio=\"meet\"  ", FontUnitsPerEm(Font)) + CopyButton;
}

String KerningHTML(TOTFFont* Font, Integer Glyph) {
  if (!Font || !Font->Kern || Glyph <= 0 || !FontHasGlyphs(Font)) return {};
  String R = u"<div class=\"kerning\">";
  const Word Left = CharOfGlyph(Font, Glyph);
  for (const TKernSubtable0Header& Sub : Font->Kern->Subtables)
    for (const TKerningPairRec& Pair : Sub.Pairs) {
      if (Integer(Pair.key >> 16) != Glyph) continue;
      String Text;
      Text += Char(Left);
      Text += Char(CharOfGlyph(Font, Integer(Pair.key & 0xFFFF)));
      THtLayout L;
      Font->Layout(Text, 26, L);
      Font->Shape(L);
      R += u"<div class=\"kernpair\">";
      R += L.AsSVG(u"", u"");
      R += u"</div>";
    }
  R += u"</div>";
  return R;
}

String SampleTextHTML(TOTFFont* Font, const String& Text) {
  if (!FontHasGlyphs(Font)) return {};
  THtLayout L;
  Font->Layout(Text, 40, L);
  Font->Shape(L);
  THtCustomPath Path;
  L.GetPath(Path);
  return u"<svg><path fill-rule=\"nonzero\" d=\"" + Path.AsString() + u"\"/></svg>";
}

String GlyphSVG(TOTFFont* Font, Integer Glyph) {
  const TOTFGlyph* G = FontGlyph(Font, Glyph);
  return G ? G->AsSVG(*Font->Glyf, u" ", FontUnitsPerEm(Font)) : String();
}

bool MoveDraggedPoint(TOTFFont* Font, Integer Glyph, Integer Point, Single DragX, Single DragY, double VXRatio) {
  if (!(VXRatio > 0) || !std::isfinite(VXRatio)) return false;
  TOTFGlyph* G = FontGlyph(Font, EditedGlyph(Font, Glyph));
  if (!G || Point < 0 || size_t(Point) >= G->Points.size()) return false;
  const Single DX = Single(DragX * (1 / VXRatio)), DY = Single(DragY * (1 / VXRatio));
  // Screen y grows downwards, font y upwards; rounding goes half to even. No
  // move goes beyond what a coordinate can hold.
  auto Units = [](Single V) { return Integer(std::clamp<double>(std::nearbyint(V), -32767, 32767)); };
  G->MovePoint(Point, Units(DX), Units(-DY));
  return true;
}
