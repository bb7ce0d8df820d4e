// Loading one PDF font resource into a TPDFFont: dictionaries, widths, maps,
// metrics, style and the CSS family name.
#include <algorithm>
#include <memory>

#include "fonts/fonttables.h"
#include "fonts/glyphnames.h"
#include "fonts/standardencoding.h"
#include "fonts/otffont.h"
#include "pdf/pdfcmap.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdffont.h"
#include "pdf/pdfprocessor.h"

namespace {

TPDFDictionary* FontAsDict(TPDFObject* o) { return o && o->Is<TPDFDictionary>() ? static_cast<TPDFDictionary*>(o) : nullptr; }

bool Contains(StringView s, StringView part) { return s.find(part) != StringView::npos; }
bool StartsWith(StringView s, StringView part) { return s.substr(0, part.size()) == part; }

// The descendant of a composite font: the first element of DescendantFonts.
// Without one (the entry missing or null, an empty array, anything else than an
// array, or an element that is no dictionary) the font shows nothing: loading
// fails and the text keeps the font it had.
TPDFDictionary* Descendant(TPDFDictionary* AFont) {
  TPDFObject* o = AFont->GetObject(u"DescendantFonts");
  auto* a = o && o->Is<TPDFArray>() ? static_cast<TPDFArray*>(o) : nullptr;
  TPDFObject* d = a && a->Count() > 0 ? a->GetItem(0) : nullptr;
  if (!d || !d->Is<TPDFDictionary>())
    throw EHtOfficeException(u"PDF composite font without a descendant font");
  return static_cast<TPDFDictionary*>(d);
}

void ReadDescendant(TPDFFont& F, TPDFDictionary* D, bool AWithCIDSet) {
  F.ReadCIDWidths(D->GetObject(u"W"), D->GetInteger(u"DW", 0));
  if (!D->Has(u"W")) F.FirstCID = 0;
  if (!AWithCIDSet || !F.Descriptor) return;
  if (TPDFObject* s = F.Descriptor->GetObject(u"CIDSet"); s && s->Is<TPDFStreamObject>())
    F.CIDSet = static_cast<TPDFStreamObject*>(s)->GetData();
}

// The family name a font without a program is shown in.
String NormalisedName(String N, TPDFFont& F) {
  for (Char& c : N)
    if (c == u'-') c = u' ';
  const size_t n = N.size();
  if ((n >= 5 && N.compare(n - 5, 5, u" Bold") == 0) || (n >= 7 && N.compare(n - 7, 7, u" BoldMT") == 0)) {
    F.Style.Include(hfsBold);
    N.resize(N.find(u" Bold"));
  }
  if (N.empty() || StartsWith(N, u"Helvetica") || N == u"ArialMT") return u"Arial";
  if (StartsWith(N, u"Times")) return u"Times New Roman";
  if (Contains(N, u"Verdana")) return u"Verdana";
  if (Contains(N, u"Cambria")) return u"Cambria";
  if (Contains(N, u"Wingdings")) return u"Wingdings";
  if (Contains(N, u"TrebuchetMS")) return u"Trebuchet MS";
  if (Contains(N, u"LucidaConsole")) return u"Lucida Console";
  if (Contains(N, u"OpenSans")) return u"Lucida Sans";
  if (StartsWith(N, u"Courier")) return u"Courier New";
  return N;
}

// A font that draws symbols rather than letters: its own encoding is no
// Standard one.
bool IsSymbolic(const TPDFFont& F) {
  const String& n = F.BaseFontName;
  if (StartsWith(n, u"Symbol") || Contains(n, u"Dingbats")) return true;
  // Flags: 4 symbolic, 32 nonsymbolic.
  const Integer flags = F.Descriptor ? F.Descriptor->GetInteger(u"Flags", 0) : 0;
  return (flags & 4) != 0 && (flags & 32) == 0;
}

bool HasProgram(TPDFDictionary* D) { return D && (D->Has(u"FontFile") || D->Has(u"FontFile2") || D->Has(u"FontFile3")); }

}  // namespace

void TPDFDocument::FillBaseEncoding(TPDFFont& F) {
  auto& map = *static_cast<TPDFCMap*>(F.EncodingCMAP);
  if (const THtCMap* own = F.BuiltInMap) {
    map.FillBase([own](Byte c) { return Cardinal(own->Decode(c)); });
    return;
  }
  // A font the file does not embed is one of the reader's own, whose letters
  // sit at the Standard encoding's codes.
  if (HasProgram(F.Descriptor) || IsSymbolic(F) || !AdobeGlyphList) return;
  map.FillBase([](Byte c) { return Cardinal(AdobeGlyphList->GetUnicode(StandardEncodingNames[c])); });
}

void TPDFDocument::NameCodesByNumber(TPDFFont& F) {
  // Bitmap fonts of TeX name each glyph by a letter and its own code ("a101"
  // at 101): such a name stands for the ASCII character of the code.
  TPDFDictionary* enc = FontAsDict(F.FontDict->GetObject(u"Encoding"));
  TPDFObject* d = enc ? enc->GetObject(u"Differences") : nullptr;
  if (!d || !d->Is<TPDFArray>()) return;
  std::vector<Cardinal>& map = F.EncodingCMAP->FMap;
  WalkDifferences(static_cast<TPDFArray*>(d), [&map](Int64 code, const String& name) {
    if (code < 33 || code > 126 || size_t(code) >= map.size() || map[size_t(code)] != 0) return;
    size_t digits = 0;
    while (digits < name.size() && name[name.size() - 1 - digits] >= u'0' && name[name.size() - 1 - digits] <= u'9')
      ++digits;
    const size_t letters = name.size() - digits;
    if (letters < 1 || letters > 2 || digits < 2 || digits > 3) return;
    for (size_t k = 0; k < letters; ++k)
      if (!((name[k] >= u'a' && name[k] <= u'z') || (name[k] >= u'A' && name[k] <= u'Z'))) return;
    if (StrToInt(name.substr(letters)) == code) map[size_t(code)] = Cardinal(code);
  });
}

TPDFFont* TPDFDocument::GetFont(Integer ANumber) {
  TObject* o = nullptr;
  return FontDictionary.TryGetValue(ANumber, o) ? static_cast<TPDFFont*>(o) : nullptr;
}

TPDFFont* TPDFDocument::LoadFont(Integer ANumber, TPDFObject* AFontObject) {
  // One font per number: a loaded one is answered, a failed one is not tried again.
  if (TPDFFont* present = GetFont(ANumber)) return present;
  if (FFailedFonts.count(ANumber)) return nullptr;
  auto F = std::make_unique<TPDFFont>();
  try {
    ReadFont(*F, ANumber, AFontObject);
  } catch (...) {
    FFailedFonts.insert(ANumber);
    throw;
  }
  TPDFFont* f = F.release();
  FontDictionary.Add(ANumber, f);
  return f;
}

void TPDFDocument::ReadFont(TPDFFont& F, Integer ANumber, TPDFObject* AFontObject) {
  F.ObjectNumber = ANumber;
  TPDFDictionary* descendant = nullptr;
  if (AFontObject) {
    if (!AFontObject->Is<TPDFDictionary>()) throw EInvalidCast(u"Invalid class typecast");
    TPDFDictionary* FD = static_cast<TPDFDictionary*>(AFontObject);
    F.FontDict = FD;
    F.Descriptor = FontAsDict(FD->GetObject(u"FontDescriptor"));
    F.FirstChar = FD->GetInteger(u"FirstChar", 0);
    F.LastChar = FD->GetInteger(u"LastChar", 0);
    String subtype = FD->GetString(u"Subtype");
    F.EncodingName = FD->GetString(u"Encoding");
    // Checked first, whatever else the font has: a composite font is read
    // through its descendant.
    if (subtype == u"Type0" || FD->Has(u"DescendantFonts")) descendant = Descendant(FD);
    if (!F.Descriptor && descendant) {
      TPDFDictionary* D = descendant;
      subtype = D->GetString(u"Subtype");
      F.Descriptor = FontAsDict(D->GetObject(u"FontDescriptor"));
      ReadDescendant(F, D, true);
    }
    static const struct {
      const Char* Text;
      Byte Kind;
    } kKinds[] = {{u"CIDFontType0", 4}, {u"CIDFontType2", 5}, {u"Type3", 2},
                  {u"Type1", 1},        {u"Type0", 0},        {u"TrueType", 3}};
    for (const auto& k : kKinds)
      if (Contains(subtype, k.Text)) {
        F.FontKind = k.Kind;
        break;
      }
    F.IsCID = F.FontKind == 4 || F.FontKind == 5;
    F.BaseFontName = FD->GetString(u"BaseFont");
    F.FontName = SanitizeFontName(F.BaseFontName.empty() ? FD->GetString(u"Name") : F.BaseFontName);

    if (TPDFObject* w = FD->GetObject(u"Widths"); w && w->Is<TPDFArray>()) {
      auto* a = static_cast<TPDFArray*>(w);
      F.Widths.resize(size_t(a->Count()));
      for (Integer i = 0; i < a->Count(); ++i) {
        TPDFObject* e = a->GetItem(i);
        F.Widths[size_t(i)] = e ? PDFRoundToInteger(e->GetNumber()) : 0;
      }
    } else if (F.Widths.empty()) {
      if (TPDFDictionary* D = descendant) {
        if (!F.Descriptor) F.Descriptor = FontAsDict(D->GetObject(u"FontDescriptor"));
        ReadDescendant(F, D, false);
      }
      if (F.Widths.empty())
        if (const int16_t* table = StandardFontWidths(F.BaseFontName)) {
          F.FirstChar = 30;
          F.LastChar = 255;
          F.Widths.assign(table, table + 226);
        }
    }

    if (TPDFObject* tu = FD->GetObject(u"ToUnicode")) {
      if (tu->Is<TPDFStreamObject>()) {
        F.ToUnicodeMap = static_cast<TPDFStreamObject*>(tu)->ReadToUnicodeMap();
        if (F.ToUnicodeMap && (Contains(F.EncodingName, u"Identity") || F.EncodingName == u"H"))
          F.ToUnicodeMap->Kind = 1;
      } else {
        F.EncodingKind = 1;
      }
    }
    if (Contains(F.EncodingName, u"Differences")) F.EncodingCMAP = new TPDFCMap(FontAsDict(FD->GetObject(u"Encoding")));

    if (TPDFDictionary* D = F.Descriptor) {
      if (F.FontName.empty()) F.FontName = SanitizeFontName(D->GetString(u"FontName"));
      if (F.FontName.empty()) F.FontName = SanitizeFontName(D->GetString(u"FontFamily"));
      F.Ascent = PDFRoundToInteger(D->GetFloat(u"Ascent", 0));
      F.Descent = PDFRoundToInteger(D->GetFloat(u"Descent", 0));
      F.ItalicAngle = PDFRoundToInteger(D->GetFloat(u"ItalicAngle", 0));
      if (F.ItalicAngle > 0) F.Style.Include(hfsItalic);
      F.UnderlinePosition = PDFRoundToInteger(D->GetFloat(u"UnderlinePosition", 0));
      F.UnderlineThickness = PDFRoundToInteger(D->GetFloat(u"UnderlineThickness", 50));
      if (D->Has(u"CharSet")) F.LoadCharSet(D->GetObject(u"CharSet"));
      if (FontLoading)
        LoadFontProgram(F);
      else if (F.WantsBuiltInEncoding())
        LoadProgramEncoding(F);
      if (D->GetInteger(u"FontWeight", 0) > 400) F.Style.Include(hfsBold);
      F.MissingWidth = D->GetInteger(u"MissingWidth", 600);
    }
  }

  if (F.DifferencesOnly() && F.FontKind != 2 && !F.IsCID) FillBaseEncoding(F);
  if (F.FontKind == 2 && F.EncodingCMAP && F.FontDict) NameCodesByNumber(F);

  // Style from a ", Bold" style suffix of the name.
  if (const size_t comma = F.FontName.find(u','); comma != String::npos) {
    const String suffix = Trim(F.FontName.substr(comma + 1));
    if (suffix == u"Bold" || suffix == u"BoldMT") F.Style.Include(hfsBold);
    if (suffix == u"Italic") F.Style.Include(hfsItalic);
    if (suffix == u"BoldItalic") F.Style = THtFontStyles{hfsBold, hfsItalic};
    if (!F.EmbeddedFont) F.FontName.resize(comma);
  }
  if (F.EmbeddedFont) {
    if (const size_t dash = F.FontName.find(u'-'); dash != String::npos) F.FontName.resize(dash);
    F.FontName += IntToStr(ANumber);
    F.EmbeddedFont->SetProgramName(F.FontName);
  } else {
    F.FontName = NormalisedName(F.FontName, F);
  }

  // Without a ToUnicode map the space is code 32 itself.
  F.SpaceWidth = F.ToUnicodeMap ? F.GetWidths(F.UnicodetoGID(32)) : F.GetWidths(32 - F.FirstChar);
  if (F.EncodingName == u"Identity-H" || F.EncodingName == u"H")
    F.EncodingKind = 1;
  else if (F.EncodingName == u"WinAnsiEncoding")
    F.EncodingKind = 2;
  else if (F.EncodingName == u"MacRomanEncoding")
    F.EncodingKind = 3;

  F.FontMatrix = IdentityMatrix();
  if (F.FontKind == 2 && F.FontDict) {
    F.CharProcs = FontAsDict(F.FontDict->GetObject(u"CharProcs"));
    if (TPDFObject* m = F.FontDict->GetObject(u"FontMatrix"); m && m->Is<TPDFArray>() && static_cast<TPDFArray*>(m)->Count() > 5) {
      F.FontMatrix = static_cast<TPDFArray*>(m)->AsMatrix();
      PDFSanitizeMatrix(F.FontMatrix);
    }
  }
  if (F.FontName == u"ZapfDingbats" && !F.EncodingCMAP && DingbatsCMap) {
    auto* m = new TPDFCMap();
    m->Assign(DingbatsCMap);
    F.EncodingCMAP = m;
  }
  const Int64 h = Int64(F.Ascent) + std::abs(Int64(F.Descent));
  F.FontHeight = h == 0 ? 1000 : Integer(std::min<Int64>(h, 2147483647));

  if (F.EncodingName.empty() || ((F.ToUnicodeMap || F.EncodingCMAP) && Contains(F.EncodingName, u"Differences")))
    F.DecodeMap = F.EncodingCMAP ? F.EncodingCMAP : F.ToUnicodeMap;
  if (!F.DecodeMap && F.EncodingKind == 1) F.DecodeMap = F.ToUnicodeMap;
  // Without an Encoding or ToUnicode entry the codes are those of the embedded
  // program's own encoding (TeX's math fonts put the period at 58), not
  // Windows-1252 ones.
  if (F.ToUnicodeMap && F.DecodeMap == F.ToUnicodeMap && F.FontDict && F.FontDict->Has(u"ToUnicode"))
    FillToUnicodeGaps(F, descendant);
  if (F.BuiltInMap && !F.DecodeMap) F.DecodeMap = F.BuiltInMap;
}
