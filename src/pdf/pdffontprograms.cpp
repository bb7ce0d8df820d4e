// The font programs a PDF font embeds (FontFile2 TrueType, FontFile3 CFF or
// OpenType, FontFile Type 1) turned into fonts of the font engine.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "fonts/cfffont.h"
#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_head.h"
#include "fonts/otftables_hmtx.h"
#include "fonts/otftables_maxp.h"
#include "fonts/standardencoding.h"
#include "pdf/pdfcmap.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdffont.h"

namespace {

Integer ProgramGlyphCount(const TOTFFont& F) {
  if (F.Glyf) return Integer(F.Glyf->Glyphs.size());
  return F.Maxp ? F.Maxp->numGlyphs : 0;
}

// "%!P" within the first bytes: a Type 1 program stored under the TrueType key.
bool LooksLikeType1(const TBytes& B) {
  const size_t last = B.size() < 3 ? 0 : std::min<size_t>(10, B.size() - 3);
  for (size_t i = 0; B.size() >= 3 && i <= last; ++i)
    if (B[i] == '%' && B[i + 1] == '!' && B[i + 2] == 'P') return true;
  return false;
}

// A symbolic TrueType program's own encoding: its (3,0) subtable (codes at
// F000 + code, or the code itself), else its (1,0) one when it has no (3,1),
// with the post table's glyph names. Nil for other programs, or when no name
// maps.
TPDFCMap* SymbolicEncodingMap(TOTFFont& F) {
  if (!F.Cmap) return nullptr;
  TCMAPFormatTable *symbol = nullptr, *mac = nullptr;
  for (Integer i = 0; i < F.Cmap->SubtableCount(); ++i) {
    TCMAPFormatTable* t = F.Cmap->Subtables(i);
    if (!t) continue;
    if (t->PlatformID == 3 && t->EncodingID == 1) return nullptr;
    if (t->PlatformID == 3 && t->EncodingID == 0 && !symbol) symbol = t;
    if (t->PlatformID == 1 && t->EncodingID == 0 && !mac) mac = t;
  }
  TCMAPFormatTable* source = symbol ? symbol : mac;
  if (!source) return nullptr;
  const Integer glyphs = ProgramGlyphCount(F);
  std::vector<String> names(256);
  for (Cardinal code = 0; code < 256; ++code) {
    Word gid = symbol ? source->CharToGlyph(0xF000 + code) : 0;
    if (gid == 0) gid = source->CharToGlyph(code);
    if (gid != 0 && gid < glyphs) names[code] = F.GetGlyphName(gid);
  }
  return TPDFCMap::FromGlyphNames(names);
}

// The glyph name of each code of a CFF program's own encoding: glyph g has
// the code FGlyphCodes[g] and its charset name (glyph 0, .notdef, no code).
std::vector<String> CFFEncodingNames(const TCFFFont& C) {
  std::vector<String> names(256);
  if (C.FStandardEncoding) {
    for (size_t c = 0; c < 256; ++c) names[c] = String(StandardEncodingNames[c]);
    return names;
  }
  const size_t n = std::min(C.FGlyphCodes.size(), C.FCharset.size());
  for (size_t g = n; g-- > 1;)
    if (C.FGlyphCodes[g] < 256) names[C.FGlyphCodes[g]] = C.FCharset[g].Name;
  for (const auto& [code, sid] : C.FEncodingSupplements) names[code] = C.GetString(sid);
  return names;
}

// The descriptor's font program stream and its key; nil when there is none.
TPDFStreamObject* ProgramStream(TPDFDictionary* D, StringView& AKey) {
  for (StringView k : {u"FontFile2", u"FontFile3", u"FontFile"})
    if (D->Has(k)) {
      TPDFObject* file = D->GetObject(k);
      AKey = k;
      return file && file->Is<TPDFStreamObject>() ? static_cast<TPDFStreamObject*>(file) : nullptr;
    }
  return nullptr;
}

}  // namespace

void TPDFDocument::LoadProgramEncoding(TPDFFont& F) {
  StringView key;
  TPDFStreamObject* stream = F.Descriptor ? ProgramStream(F.Descriptor, key) : nullptr;
  if (!stream) return;
  // Only the encoding is read: a program that fails leaves the text as it
  // would be without one.
  try {
    const TBytes& data = stream->GetData();
    TPDFCMap* map = nullptr;
    if (key == u"FontFile2") {
      if (LooksLikeType1(data)) return;
      TOTFFont program;
      program.LoadFromBytes(data);
      map = SymbolicEncodingMap(program);
    } else if (key == u"FontFile3") {
      if (stream->Dict && SameText(stream->Dict->GetString(u"Subtype"), u"OpenType")) return;
      TCFFFont cff;
      cff.LoadCFF(data);
      map = TPDFCMap::FromGlyphNames(CFFEncodingNames(cff));
    } else {
      TCFFFont cff;
      cff.LoadType1(data);
      map = TPDFCMap::FromGlyphNames(cff.FEncodingNames);
    }
    delete F.BuiltInMap;
    F.BuiltInMap = map;
  } catch (const std::exception&) {
  }
}

void TPDFDocument::FillToUnicodeGaps(TPDFFont& F, TPDFDictionary* ADescendant) {
  TPDFCMap* map = F.ToUnicodeMap;
  auto text = [](Cardinal u) { return u >= 32 && u != 0xFFFD ? String(1, Char(u)) : String(); };
  if (map->CodeBytes != 2) {
    const THtCMap* names = F.BuiltInMap;
    TEncoding* ansi = TEncoding::GetEncoding(1252);
    map->FillGaps(256, [&](Word c) {
      const Byte b = Byte(c);
      if (names) {
        const String s = names->DecodeANSIBytes(TBytes{b});
        return s.empty() || s[0] < 32 ? String() : s;
      }
      const String s = ansi->GetString(&b, 1);
      return s.empty() ? String() : text(s[0]);
    });
    return;
  }
  // CIDs are the glyph numbers of the program (no CIDToGIDMap stream).
  if (F.FontKind != 5 || !ADescendant) return;
  if (TPDFObject* m = ADescendant->GetObject(u"CIDToGIDMap"); m && m->AsString() != u"Identity") return;
  TOTFFont* program = F.EmbeddedFont;
  std::unique_ptr<TOTFFont> own;
  if (!program && F.Descriptor) {
    // Text-only mode loads no program: its character map is read for this.
    StringView key;
    TPDFStreamObject* stream = ProgramStream(F.Descriptor, key);
    if (!stream || key != u"FontFile2") return;
    try {
      const TBytes& data = stream->GetData();
      if (LooksLikeType1(data)) return;
      own = std::make_unique<TOTFFont>();
      own->LoadFromBytes(data);
      program = own.get();
    } catch (const std::exception&) {
      return;
    }
  }
  if (!program || !program->Cmap) return;
  const Integer glyphs = ProgramGlyphCount(*program);
  map->FillGaps(Cardinal(std::max(glyphs, 0)), [&](Word g) { return g == 0 ? String() : text(program->Cmap->GlyphToChar(g)); });
}

void TPDFFont::AddFallbackToUnicode(Integer ABase) {
  if (!ToUnicodeMap) ToUnicodeMap = new TPDFCMap();
  ToUnicodeMap->AddRec(1, 16000, ABase);
  ToUnicodeMap->Kind = 1;
  // The codes are the two-byte CIDs of shown strings.
  ToUnicodeMap->CodeBytes = 2;
  ToUnicodeMap->FillMap();
}

void TPDFFont::ApplyPDFWidths() {
  TOTFFont* f = EmbeddedFont;
  if (!f || !f->Cmap || !f->Cmap->Format4 || !f->Hmtx || !f->Hmtx->HasRecords()) return;
  if (Int64(Widths.size()) != Int64(LastChar) - FirstChar + 1) return;
  std::vector<TOTFHMetric>& m = f->Hmtx->Metrics;
  std::vector<SmallInt>& lsb = f->Hmtx->LeftSideBearings;
  // Without layout tables the PDF's widths are the only ones that count.
  if (!f->GPOS && !f->GSUB)
    for (TOTFHMetric& x : m) x.advanceWidth = 0;
  const Integer glyphs = ProgramGlyphCount(*f);
  const Double upem = f->Head && f->Head->unitsPerEm ? f->Head->unitsPerEm : 1000;
  for (size_t i = 0; i < Widths.size(); ++i) {
    const Word c = Word(Int64(i) + FirstChar);
    Word code = ToUnicodeMap ? ToUnicodeMap->Decode(c) : 0;
    if (!code && EncodingCMAP) code = EncodingCMAP->Decode(c);
    if (!code) code = c;
    const Integer gid = f->Cmap->CharToGlyph(code);
    if (gid >= glyphs) continue;
    if (size_t(gid) < m.size() && m[size_t(gid)].advanceWidth != 0) continue;
    if (size_t(gid) >= m.size()) {
      // The glyphs between take their side bearings along into the metrics.
      const size_t from = m.size(), add = size_t(gid) + 1 - from;
      m.resize(size_t(gid) + 1);
      for (size_t k = 0; k < add && k < lsb.size(); ++k) m[from + k].lsb = lsb[k];
      lsb.erase(lsb.begin(), lsb.begin() + std::ptrdiff_t(std::min(add, lsb.size())));
    }
    const Double w = std::nearbyint(Widths[i] * upem / 1000);
    m[size_t(gid)].advanceWidth = Word(std::clamp(w, 0.0, 65535.0));
  }
}

void TPDFDocument::DropEmbeddedFont(TPDFFont& F) {
  if (!F.EmbeddedFont) return;
  const Integer i = EmbeddedFonts.IndexOf(F.EmbeddedFont);
  if (i >= 0) EmbeddedFonts.Delete(i);  // frees it
  F.EmbeddedFont = nullptr;
}

TOTFFont* TPDFDocument::NewEmbeddedFont(TPDFFont& F) {
  auto* f = new TOTFFont();
  f->FromPDF = true;
  EmbeddedFonts.Add(f);
  F.EmbeddedFont = f;
  return f;
}

void TPDFDocument::LoadFontProgram(TPDFFont& F) {
  StringView key;
  TPDFStreamObject* stream = ProgramStream(F.Descriptor, key);
  if (!stream) return;
  bool converted = false;
  // A program that fails to load leaves the font without one: never a half
  // built font in the list, and the font stays usable for the text.
  try {
    if (key == u"FontFile2") {
      const TBytes& data = stream->GetData();
      if (LooksLikeType1(data)) return;
      if (F.IsCID && (!F.ToUnicodeMap || F.ToUnicodeMap->Count() == 0) && !F.EncodingCMAP) {
        TPDFObject* tu = F.FontDict ? F.FontDict->GetObject(u"ToUnicode") : nullptr;
        F.AddFallbackToUnicode(tu && tu->AsString() == u"Identity-H" ? 1 : 32);
      }
      NewEmbeddedFont(F)->LoadFromBytes(data);
      if (F.WantsBuiltInEncoding()) {
        delete F.BuiltInMap;
        F.BuiltInMap = SymbolicEncodingMap(*F.EmbeddedFont);
      }
      F.EmbeddedFont->RepairPDFFont(F);
      F.ApplyPDFWidths();
    } else if (key == u"FontFile3") {
      const String subtype = stream->Dict ? stream->Dict->GetString(u"Subtype") : String();
      if (SameText(subtype, u"OpenType")) {
        NewEmbeddedFont(F)->LoadFromBytes(stream->GetData());
        F.EmbeddedFont->RepairPDFFont(F);
      } else {
        LoadCFFProgram(F, stream->GetData());
        KeepProgramDates(F, true);
        if (F.EmbeddedFont) stream->StreamFont = &F;
        return;
      }
    } else {
      LoadType1Program(F, stream->GetData());
      converted = true;
    }
  } catch (const std::exception&) {
    DropEmbeddedFont(F);
    return;
  }
  KeepProgramDates(F, converted);
  stream->StreamFont = F.EmbeddedFont;
}

void TPDFDocument::KeepProgramDates(TPDFFont& F, bool Converted) {
  // The page HTML embeds the font: the dates of a TrueType or OpenType program
  // stay as it gives them, a program converted here (which has none) gets fixed
  // ones, so that one file gives the same HTML on every run.
  if (!F.EmbeddedFont || !F.EmbeddedFont->Head) return;
  TOTFFontHeaderTable& head = *F.EmbeddedFont->Head;
  head.KeepDates = true;
  if (Converted) head.created = head.modified = 0;
}

void TPDFDocument::LoadType1Program(TPDFFont& F, const TBytes& AData) {
  TCFFFont cff;
  cff.FIsCIDFont = F.IsCID;
  cff.LoadType1(AData);
  cff.FFontData = AData;
  if (TPDFDictionary* D = F.FontDict ? F.Descriptor : nullptr) {
    cff.FAscent = D->GetInteger(u"Ascent", 0);
    cff.FDescent = D->GetInteger(u"Descent", 0);
    cff.FXHeight = D->GetInteger(u"XHeight", cff.FAscent);
    cff.FCapHeight = D->GetInteger(u"CapHeight", cff.FAscent);
    cff.FFontName = D->GetString(u"FontName");
  }
  if (F.EncodingName.empty()) F.EncodingName = cff.FEncodingName;
  const bool builtIn = F.WantsBuiltInEncoding();
  if (builtIn) {
    delete F.BuiltInMap;
    F.BuiltInMap = TPDFCMap::FromGlyphNames(cff.FEncodingNames);
  }
  if (F.FontDict && F.FontDict->Has(u"Widths")) {
    // Widths were read with the font; the program's glyphs take them by the
    // code their encoding gives them (.notdef, which no code names, takes the
    // missing width).
    const size_t codes = cff.FGlyphCodes.size();
    if (codes > 0) {
      std::map<String, Integer> codeOf;
      for (size_t c = cff.FEncodingNames.size(); c-- > 0;)
        if (!cff.FEncodingNames[c].empty()) codeOf[cff.FEncodingNames[c]] = Integer(c);
      auto width = [&](Int64 c) {
        return Word(c < F.FirstChar || c > F.LastChar || size_t(c - F.FirstChar) >= F.Widths.size()
                        ? F.MissingWidth
                        : F.Widths[size_t(c - F.FirstChar)]);
      };
      cff.FWidths.assign(codes, 0);
      for (size_t g = 0; g < codes; ++g) {
        const auto it = g < cff.FCharset.size() ? codeOf.find(cff.FCharset[g].Name) : codeOf.end();
        cff.FWidths[g] = it != codeOf.end() ? width(it->second) : width(-1);
      }
    }
  }
  if (cff.FCharStrings.empty()) return;
  NewEmbeddedFont(F)->LoadFromCFF(cff);
}

void TPDFDocument::LoadCFFProgram(TPDFFont& F, const TBytes& AData) {
  if (!F.CFFFont) F.CFFFont = new TCFFFont();
  TCFFFont& cff = *F.CFFFont;
  cff.FIsCIDFont = F.IsCID;
  cff.LoadCFF(AData);
  cff.FFontData = AData;
  // A program without glyphs is no program (the reader takes damaged data
  // without complaint).
  if (cff.FCharStrings.empty()) return;
  cff.FToUnicode = F.ToUnicodeMap;
  cff.FEncodingMap = F.CharSetMap;
  cff.FAscent = F.Ascent != 0 ? F.Ascent : 900;
  cff.FDescent = F.Descent;
  const Integer half = PDFRoundToInteger(F.Ascent / 2.0);
  cff.FXHeight = F.Descriptor ? F.Descriptor->GetInteger(u"XHeight", half) : half;
  cff.FCapHeight = F.Descriptor ? F.Descriptor->GetInteger(u"CapHeight", half) : half;
  cff.FFontName = F.FontName;
  const size_t glyphs = cff.FCharStrings.size();
  if (!F.Widths.empty()) {
    cff.FWidths.assign(glyphs, 0);
    auto byCode = [&](Int64 c) {
      return c >= F.FirstChar && size_t(c - F.FirstChar) < F.Widths.size() ? F.Widths[size_t(c - F.FirstChar)]
                                                                          : F.MissingWidth;
    };
    for (size_t g = 0; g < glyphs; ++g) {
      Integer w = 0;
      if (cff.FIsCIDFont) {
        Integer cid = -1;
        if (g < cff.FCharset.size())
          cid = Integer(cff.FCharset[g].Code);
        else if (!F.CIDSet.empty() && g < F.CIDSet.size() * 8)
          cid = F.GIDtoCID(Word(g));
        if (cid >= 0 && F.HasCID(cid))
          w = size_t(cid) < F.Widths.size() ? F.Widths[size_t(cid)] : F.MissingWidth;
      } else if (F.FontKind == 1 && g < cff.FGlyphCodes.size()) {
        w = byCode(cff.FGlyphCodes[g]);
      } else if (!cff.FCharset.empty()) {
        w = g < cff.FCharset.size() ? byCode(cff.FCharset[g].Code) : F.MissingWidth;
      } else if (g < cff.FGlyphCodes.size()) {
        w = byCode(cff.FGlyphCodes[g]);
      }
      cff.FWidths[g] = Word(w);
    }
  }
  NewEmbeddedFont(F)->LoadFromCFF(cff);
  if (F.WantsBuiltInEncoding()) {
    delete F.BuiltInMap;
    F.BuiltInMap = TPDFCMap::FromGlyphNames(CFFEncodingNames(cff));
  }
  if (!F.ToUnicodeMap && F.FontKind == 1 && !cff.FGlyphCodes.empty() && !cff.FCharset.empty()) {
    auto* m = new TPDFCMap();
    const size_t n = std::min(cff.FGlyphCodes.size(), cff.FCharset.size());
    for (size_t g = 0; g < n; ++g) {
      const Cardinal u = cff.FCharset[g].Code;
      if (u != 0 && u <= 0xFFFF) m->AddRec(cff.FGlyphCodes[g], cff.FGlyphCodes[g], Integer(u));
    }
    m->FillMap();
    F.ToUnicodeMap = m;
  }
}
