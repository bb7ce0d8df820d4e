// CFF and Type 1 programs to TrueType outlines: TOTFFont::LoadFromCFF builds the
// ten tables of a TrueType font from a parsed program, and an "OTTO" font keeps
// what it carries besides its outlines.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/lists.h"
#include "core/urlcoding.h"
#include "draw/cmap.h"
#include "fonts/cfffont.h"
#include "fonts/charstrings.h"
#include "fonts/fonttables.h"
#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_head.h"
#include "fonts/otftables_hhea.h"
#include "fonts/otftables_hmtx.h"
#include "fonts/otftables_layout.h"
#include "fonts/otftables_maxp.h"
#include "fonts/otftables_name.h"
#include "fonts/otftables_os2.h"
#include "fonts/otftables_post.h"

namespace {

// Marks a glyph whose charstring gave no width. Real widths can be 0 or, as offsets from
// nominalWidthX, negative, so neither could serve as the mark.
constexpr Integer kNoCffWidth = 2147483647;

// The base constructor adds the table to the font's list, which owns it, so the returned pointer
// is a link and must not be deleted. Loaded is set because the content is built in memory.
template <class T>
T* NewTable(TOTFFont* Font, const char (&Tag)[5]) {
  T* t = new T(Font);
  t->Tag = OTFTag(Tag);
  t->Loaded = true;
  return t;
}

// Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. Other
// values are clamped before the cast, because converting a double outside the integer's range is
// undefined.
Integer RoundHalfEven(double v) {
  if (!std::isfinite(v)) return 0;
  return Integer(std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// The index of a standard Macintosh glyph name (letter case counts), -1 for
// other names.
Integer MacGlyphIndex(const String& Name) {
  static const std::unordered_map<StringView, Integer> index = [] {
    std::unordered_map<StringView, Integer> m;
    for (Integer i = 0; i < MacGlyphNameCount; ++i) m.emplace(MacGlyphNames[i], i);
    return m;
  }();
  const auto it = index.find(StringView(Name));
  return it == index.end() ? -1 : it->second;
}

}  // namespace

std::vector<std::unique_ptr<TOTFTable>> TOTFFont::DetachTables() {
  std::vector<std::unique_ptr<TOTFTable>> out;
  out.reserve(size_t(TableCount()));
  for (Integer i = 0; i < TableCount(); ++i) out.emplace_back(Tables(i));
  // The pointers now belong to out, so the list has to give up ownership before Clear, or it would
  // free the tables just handed over. It is switched back on for the tables added next.
  FTables->SetOwnsObjects(false);
  FTables->Clear();
  FTables->SetOwnsObjects(true);
  Cmap = nullptr, Head = nullptr, Hhea = nullptr, Maxp = nullptr, Name = nullptr, Hmtx = nullptr;
  OS2 = nullptr, Post = nullptr, Loca = nullptr, Glyf = nullptr, GPOS = nullptr, GSUB = nullptr;
  Kern = nullptr, CFF = nullptr;
  return out;
}

// The steps build on each other: the cmap comes before OS/2, which reads its last character, and
// the glyphs before the metrics. With Defer the glyphs are only marked, and the caller has to set
// FPendingProgram afterwards, since this method resets it.
void TOTFFont::LoadFromCFF(TCFFFont& Program, bool Defer) {
  DetachTables();  // the source's tables are freed
  FPendingProgram.reset();
  FontName = Program.FFontName;

  OS2 = NewTable<TOTFOS2Table>(this, "OS/2");
  Glyf = NewTable<TOTFGlyphTable>(this, "glyf");
  Head = NewTable<TOTFFontHeaderTable>(this, "head");
  Hhea = NewTable<TOTFHHeaderTable>(this, "hhea");
  Hmtx = NewTable<TOTFHMetricsTable>(this, "hmtx");
  Loca = NewTable<TOTFLocaTable>(this, "loca");
  Maxp = NewTable<TOTFMaxProfileTable>(this, "maxp");
  Name = NewTable<TOTFNameTable>(this, "name");
  Post = NewTable<TOTFPostScriptTable>(this, "post");
  SetTrueType(true);
  Loca->UseShortOffsets = true;

  const size_t glyphs = Program.FCharStrings.size();
  Glyf->Glyphs.resize(glyphs);
  // A pending record has no outline, bounds or side bearing yet, so the metrics worked out from it
  // below are provisional. ConvertOTTO replaces the advances with the font's own, and ReadyGlyph
  // sets the side bearing on conversion.
  if (Defer)
    for (TOTFGlyph& g : Glyf->Glyphs) g.Pending = true;
  else
    for (size_t i = 0; i < glyphs; ++i)
      CharstringToGlyph(Glyf->Glyphs[i], Program.FCharStrings[i], Program.FGlobalSubrs,
                        Program.GetLocalSubrs(Integer(i)), Program.FIsCFF, &Program);

  BuildCMAPFromCFF(Program);

  const double m0 = Program.FFontMatrix[0];
  // The em size is the reciprocal of the matrix's horizontal scale: 0.001 gives 1000 and
  // 0.00048828125 gives 2048. An infinite reciprocal rounds to 0 and ends at 1000 through the
  // check below.
  Integer unitsPerEm = m0 != 0 ? RoundHalfEven(1.0 / m0) : 1000;
  // A matrix no font uses (negative, or a scale the 16-bit field cannot hold).
  if (unitsPerEm < 1 || unitsPerEm > 65535) unitsPerEm = 1000;
  TOTFFontHeaderTable& head = *Head;
  head.majorVersion = 1;
  head.minorVersion = 0;
  head.magicNumber = 0x5F0F3CF5;
  head.unitsPerEm = Word(unitsPerEm);
  head.flags = 11;
  head.lowestRecPPEM = 8;
  head.fontDirectionHint = 2;
  head.created = head.modified = OTFTimeNow();

  TOTFMaxProfileTable& maxp = *Maxp;
  maxp.version = 0x00010000;
  maxp.maxZones = 2;
  maxp.maxStorage = 1;
  maxp.maxFunctionDefs = 1;
  maxp.maxStackElements = 64;
  maxp.numGlyphs = Word(glyphs);

  // The sign of the program's descent does not matter: -200 and 200 both end as -200 in hhea and
  // sTypoDescender and as 200 in usWinDescent, which is a positive distance.
  const Integer ascent = Program.FAscent, descent = std::abs(Program.FDescent);
  TOTFHHeaderTable& hhea = *Hhea;
  hhea.majorVersion = 1;
  hhea.minorVersion = 0;
  hhea.ascender = SmallInt(ascent);
  hhea.descender = SmallInt(-descent);
  hhea.caretSlopeRise = 1;
  hhea.numberOfHMetrics = Word(glyphs);

  TOTFOS2Table& os2 = *OS2;
  os2.version = 4;
  // The program's widths are in thousandths of the em: an average of 500 in a 2048-unit em becomes
  // 1024.
  os2.xAvgCharWidth = SmallInt(RoundHalfEven(double(Program.AverageWidth()) * unitsPerEm / 1000));
  os2.usWeightClass = 400;
  os2.usWidthClass = 5;
  os2.ySubscriptXSize = os2.ySuperscriptXSize = os2.xAvgCharWidth;
  os2.usMaxContext = 1;
  if (Program.FCharset.size() > 1) {
    os2.usFirstCharIndex = Program.FIsCIDFont ? 1 : 32;
    os2.usLastCharIndex = std::max<Word>(Cmap->GetLastChar(), 0x2039);
  }
  os2.sTypoAscender = SmallInt(ascent);
  os2.sTypoDescender = SmallInt(-descent);
  os2.usWinAscent = Word(ascent);
  os2.usWinDescent = Word(descent);
  os2.ulUnicodeRange1 = 0x80000001;
  os2.ulCodePageRange1 = 1;
  os2.sxHeight = SmallInt(Program.FXHeight);
  os2.sCapHeight = SmallInt(Program.FCapHeight);
  os2.usBreakChar = 32;
  os2.panose[0] = 2;
  os2.panose[2] = 10;
  os2.panose[3] = 3;

  String copyright = Program.FCopyright, family = Program.FFamilyName, weight = Program.FWeight;
  String full = Program.FFullName, version = Program.FVersion;
  if (copyright.empty()) copyright = Program.FNotice;
  if (copyright.empty()) copyright = u"Copyright(c)";
  if (family.empty()) family = full;
  if (weight.empty()) weight = u"Regular";
  if (full.empty()) full = family;
  if (version.empty()) version = u"4.6";
  // The position in the array becomes the name ID, so the order is fixed: 1 is the family, 4 the
  // full name, 6 the PostScript name.
  const String names[7] = {copyright, family, weight, u"Vellumary", full, version, FontName};
  // Each name is stored twice, as single bytes for platform 1 (Macintosh) and as UTF-16BE for
  // platform 3 (Windows). This order gives records that rise by platform and then by name ID, as
  // the name table requires.
  for (Word id = 0; id < 7; ++id) Name->AddName(1, 0, 0, id, StrToBytes(names[id]));
  for (Word id = 0; id < 7; ++id) Name->AddName(3, 1, 1033, id, StrToUTF16BE(names[id]));

  // Advances: the width list's entry; else the width the charstring gave on
  // top of nominalWidthX (Type 1 widths are absolute); else defaultWidthX; both
  // from the Private DICT of the glyph's font dictionary.
  Hmtx->Metrics.resize(glyphs);
  for (size_t i = 0; i < glyphs; ++i) {
    const TOTFGlyph& g = Glyf->Glyphs[i];
    Integer defaultWidth = 0, nominalWidth = 0;
    // Type 1 programs skip this and keep both at 0, so the sum below leaves their absolute width
    // unchanged.
    if (Program.FIsCFF) Program.GetPrivateWidths(Integer(i), defaultWidth, nominalWidth);
    Integer advance;
    // An entry of 0 counts as missing. A listed width is scaled: 600 in a 2048-unit em gives
    // 1228.8, rounded to 1229. A charstring width is in font units already: -20 on a nominal 500
    // gives 480. A Type 1 glyph without a width gets its box width plus side bearing: XMin 50,
    // XMax 450 and a bearing of 50 give 450.
    if (i < Program.FWidths.size() && Program.FWidths[i] != 0)
      advance = RoundHalfEven(double(Program.FWidths[i]) * unitsPerEm / 1000);
    else if (g.Advance != kNoCffWidth)
      advance = std::max<Integer>(0, g.Advance + nominalWidth);
    else if (Program.FIsCFF)
      advance = std::max<Integer>(0, defaultWidth);
    else
      advance = std::max<Integer>(0, Integer(g.XMax) - g.XMin + g.LeftSideBearing);
    Hmtx->Metrics[i].advanceWidth = Word(std::min<Integer>(advance, 65535));
    Hmtx->Metrics[i].lsb = SmallInt(g.LeftSideBearing);
  }

  TOTFPostScriptTable& post = *Post;
  post.version = 0x00030000;
  post.underlinePosition = SmallInt(Program.FUnderlinePosition);
  post.underlineThickness = SmallInt(Program.FUnderlineThickness);
  // A signed 16.16 fixed-point number kept in an unsigned field: -12 degrees becomes -786432,
  // stored as 0xFFF40000.
  post.italicAngle = Cardinal(Integer(Program.FItalicAngle * 65536));
  post.isFixedPitch = Program.FIsFixedPitch ? 1 : 0;
  // Glyph names from the charset; CID-keyed programs have numbers, not names.
  if (!Program.FIsCIDFont) {
    const size_t named = std::min(Program.FCharset.size(), glyphs);
    post.numGlyphs = Word(Program.FCharset.size());
    post.glyphNameIndex.assign(Program.FCharset.size(), 0);
    std::unordered_map<String, Word> own;
    for (size_t i = 0; i < named; ++i) {
      const String& name = Program.FCharset[i].Name;
      if (name.empty()) continue;
      const Integer mac = MacGlyphIndex(name);
      if (mac >= 0) {
        post.glyphNameIndex[i] = Word(mac);
        continue;
      }
      // Indexes below 258 belong to the standard Macintosh names, so the first name of the font's
      // own gets 258, the next 259. emplace leaves an existing entry alone, so glyphs with the
      // same name share one stored string.
      auto [it, added] = own.emplace(name, Word(258 + post.Names.size()));
      if (added) {
        TBytes& bytes = post.Names.emplace_back();
        for (Char c : name) bytes.push_back(uint8_t(c));
      }
      post.glyphNameIndex[i] = it->second;
    }
  }
}

// Fills one format 4 subtable from the first source the program has: its charset, else its glyph
// codes, else its ToUnicode map. In an existing cmap only format 4 is replaced.
void TOTFFont::BuildCMAPFromCFF(TCFFFont& Program) {
  if (Cmap) {
    Cmap->DeleteFormat(4);
  } else {
    Cmap = NewTable<TOTFCMAPTable>(this, "cmap");
  }
  auto* sub = new TCMAPFormat4Table();
  sub->PlatformID = 0;
  sub->EncodingID = 3;
  sub->Format = 4;
  Cmap->AddSubtable(sub);
  const size_t glyphs = Program.FCharStrings.size();
  THtCMap* toUnicode = Program.FToUnicode;
  if (!Program.FCharset.empty()) {
    for (size_t i = 0; i < Program.FCharset.size() && i < glyphs; ++i) {
      Cardinal code = Program.FCharset[i].Code;
      // For a CID-keyed program the ToUnicode map turns the charset's number into a character. A
      // code that is still 0 is looked up in FGlyphCodes, and a tab is mapped as U+2002, an en
      // space.
      if (Program.FIsCIDFont && toUnicode) code = toUnicode->DecodeSingle(Word(code));
      if (code == 0 && i < Program.FGlyphCodes.size()) code = Program.FGlyphCodes[i];
      if (code == 9) code = 0x2002;
      sub->AddSegment(Word(code), Word(code), Word(i));
    }
  } else if (!Program.FGlyphCodes.empty()) {
    for (size_t i = 0; i < Program.FGlyphCodes.size() && i < glyphs; ++i) {
      Word code = Program.FGlyphCodes[i];
      if (toUnicode) code = toUnicode->DecodeSingle(code);
      sub->AddSegment(code, code, Word(i));
    }
  } else if (toUnicode) {
    // Glyph numbers are counted along the map's ranges: one from 3 to 5 with base 0x41 maps 0x41
    // to 0x43 to three glyphs in a row, and the next range starts three further on. A range that
    // SingleUnits rejects adds no segment but still uses up its numbers.
    Integer g = 0;
    for (const THtCMapRec& r : toUnicode->List()) {
      if (THtCMap::SingleUnits(r)) sub->AddSegment(Word(r.CBase), Word(r.CBase + r.CEnd - r.CStart), Word(g));
      g += Integer(r.CEnd) - Integer(r.CStart) + 1;
    }
  }
  // Format 4 requires a last segment that ends at 0xFFFF; glyph 0 is the missing glyph.
  sub->AddSegment(0xFFFF, 0xFFFF, 0);
  // Lookups search the segments by code: they are put in order now, not only
  // when the font is saved.
  sub->SortSegments();
}

// Needs FPendingProgram to be set. It writes to Into alone and leaves the Pending mark and Hmtx to
// the caller, so ReadyGlyph can pass the font's record and GlyphAsSVG a temporary one.
void TOTFFont::ConvertPendingGlyph(size_t Index, TOTFGlyph& Into) const {
  const TCFFFont& program = *FPendingProgram;
  if (Index >= program.FCharStrings.size()) return;
  try {
    CharstringToGlyph(Into, program.FCharStrings[Index], program.FGlobalSubrs, program.GetLocalSubrs(Integer(Index)),
                      program.FIsCFF, &program);
  } catch (const Exception&) {
    // A load converting every glyph would have failed; here only this glyph does.
    Into.Empty = true;
    Into.NumberOfContours = 0;
    Into.XMin = Into.YMin = Into.XMax = Into.YMax = 0;
    Into.LeftSideBearing = 0;
    Into.Data.clear();
    Into.Points.clear();
    Into.EndPoints.clear();
  }
}

// Frees the program once no glyph needs it. With UsedOnly, a skipped glyph keeps the program alive
// for a later conversion. Both saves pass false, because the written glyf must hold the outlines.
void TOTFFont::ConvertPendingGlyphs(bool UsedOnly) {
  if (!FPendingProgram) return;
  bool left = false;
  const size_t glyphs = Glyf ? Glyf->Glyphs.size() : 0;
  for (size_t i = 0; i < glyphs; ++i) {
    TOTFGlyph& g = Glyf->Glyphs[i];
    if (!g.Pending) continue;
    if (UsedOnly && !g.Used) {
      left = true;
      continue;
    }
    ReadyGlyph(Integer(i));
  }
  if (!left) FPendingProgram.reset();
}

TOTFGlyph* TOTFFont::ReadyGlyph(Integer Index) {
  if (!Glyf || !Glyf->HasRecords() || Index < 0 || Index >= Glyf->GlyphCount()) return nullptr;
  TOTFGlyph& g = Glyf->Glyphs[size_t(Index)];
  if (g.Pending && FPendingProgram) {
    // Clearing the mark first means the glyph is converted once, even if its charstring fails and
    // leaves it empty.
    g.Pending = false;
    ConvertPendingGlyph(size_t(Index), g);
    // The bearing LoadFromCFF stored came from the unconverted record. The advance stays, as it is
    // the font's own.
    if (Hmtx && size_t(Index) < Hmtx->Metrics.size()) Hmtx->Metrics[size_t(Index)].lsb = SmallInt(g.LeftSideBearing);
  }
  return &g;
}

String TOTFFont::GlyphAsSVG(Integer Index, const String& Attributes, Integer Width) {
  if (!Glyf || !Glyf->HasRecords() || Index < 0 || Index >= Glyf->GlyphCount()) return {};
  const TOTFGlyph& g = Glyf->Glyphs[size_t(Index)];
  // A pending glyph is drawn from a temporary record, so the font does not change and a second
  // call converts the glyph again.
  if (!g.Pending || !FPendingProgram) return g.AsSVG(*Glyf, Attributes, Width);
  TOTFGlyph drawn;
  ConvertPendingGlyph(size_t(Index), drawn);
  return drawn.AsSVG(*Glyf, Attributes, Width);
}

// Parsing and the glyph count check come before the tables are detached, so a program that fails
// to parse leaves the font's tables in place. What is not taken over from source is freed when the
// method ends.
void TOTFFont::ConvertOTTO() {
  auto program = std::make_unique<TCFFFont>();
  program->LoadCFF(CFF->Data);
  if (Maxp && Maxp->numGlyphs > program->FCharStrings.size())
    OTFTooFewGlyphs(CFF->Tag, Integer(program->FCharStrings.size()), Maxp->numGlyphs);
  std::vector<std::unique_ptr<TOTFTable>> source = DetachTables();
  // Deferred outlines need the font's own advances: the charstrings' widths
  // are only known once they run.
  bool defer = false;
  if (DeferOutlines)
    for (const std::unique_ptr<TOTFTable>& t : source)
      if (t->Tag == OTFTag("hmtx") && t->Is<TOTFHMetricsTable>()) {
        const auto& own = *static_cast<const TOTFHMetricsTable*>(t.get());
        defer = own.HasRecords() && !own.Metrics.empty();
      }
  LoadFromCFF(*program, defer);
  // This has to follow LoadFromCFF, which resets FPendingProgram.
  if (defer) FPendingProgram = std::move(program);
  // Glyph i stays glyph i, so what the font carries besides its outlines still
  // holds: its character map, names, OS/2 data and layout tables are kept, and
  // the built tables serve only where the font lacks them.
  auto replace = [this](TOTFTable* built, std::unique_ptr<TOTFTable>& own) {
    // Puts the font's table in the slot of the built one. release() gives it to the list and
    // leaves t empty, so callers take their raw pointer first and set the link afterwards.
    for (Integer i = 0; i < TableCount(); ++i)
      if (Tables(i) == built) {
        FTables->SetItems(i, static_cast<TObject*>(own.release()));
        return;
      }
  };
  for (std::unique_ptr<TOTFTable>& t : source) {
    switch (t->Tag) {
      case OTFTag("cmap"):
        if (t->Is<TOTFCMAPTable>() && static_cast<TOTFCMAPTable*>(t.get())->SubtableCount()) {
          TOTFCMAPTable* own = static_cast<TOTFCMAPTable*>(t.get());
          replace(Cmap, t);
          Cmap = own;
        }
        break;
      case OTFTag("name"):
        if (t->Is<TOTFNameTable>()) {
          TOTFNameTable* own = static_cast<TOTFNameTable*>(t.get());
          replace(Name, t);
          Name = own;
        }
        break;
      case OTFTag("OS/2"):
        if (t->Is<TOTFOS2Table>()) {
          TOTFOS2Table* own = static_cast<TOTFOS2Table*>(t.get());
          replace(OS2, t);
          OS2 = own;
        }
        break;
      case OTFTag("hhea"):
        // The line metrics are the font's; the CFF program has none.
        if (t->Is<TOTFHHeaderTable>()) {
          // numberOfHMetrics is not copied: it has to stay the built value, which matches the
          // rebuilt Hmtx.
          const TOTFHHeaderTable& own = *static_cast<TOTFHHeaderTable*>(t.get());
          Hhea->ascender = own.ascender;
          Hhea->descender = own.descender;
          Hhea->lineGap = own.lineGap;
          Hhea->caretSlopeRise = own.caretSlopeRise;
          Hhea->caretSlopeRun = own.caretSlopeRun;
          Hhea->caretOffset = own.caretOffset;
        }
        break;
      case OTFTag("head"):
        // The font's own header; the save recomputes what the new glyf and loca
        // define (bounds, offset format) and the checksum.
        if (t->Is<TOTFFontHeaderTable>()) {
          TOTFFontHeaderTable* own = static_cast<TOTFFontHeaderTable*>(t.get());
          own->indexToLocFormat = Head->indexToLocFormat;
          replace(Head, t);
          Head = own;
        }
        break;
      case OTFTag("post"):
        // The font's own header values, with the program's glyph names.
        if (t->Is<TOTFPostScriptTable>()) {
          const TOTFPostScriptTable& own = *static_cast<TOTFPostScriptTable*>(t.get());
          Post->italicAngle = own.italicAngle;
          Post->underlinePosition = own.underlinePosition;
          Post->underlineThickness = own.underlineThickness;
          Post->isFixedPitch = own.isFixedPitch;
          Post->minMemType42 = own.minMemType42;
          Post->maxMemType42 = own.maxMemType42;
          Post->minMemType1 = own.minMemType1;
          Post->maxMemType1 = own.maxMemType1;
        }
        break;
      case OTFTag("hmtx"):
        // The font's advances are what renderers use, also where a charstring
        // width disagrees; the side bearings follow the new outlines.
        if (t->Is<TOTFHMetricsTable>()) {
          const TOTFHMetricsTable& own = *static_cast<TOTFHMetricsTable*>(t.get());
          // A font may store fewer records than glyphs, the last advance then holding for the
          // rest: with three records, glyph 7 takes the advance of record 2.
          if (own.HasRecords() && !own.Metrics.empty())
            for (size_t i = 0; i < Hmtx->Metrics.size(); ++i)
              Hmtx->Metrics[i].advanceWidth = own.Metrics[std::min(i, own.Metrics.size() - 1)].advanceWidth;
        }
        break;
      // Outline data of the CFF flavour, and a signature the conversion breaks.
      case OTFTag("CFF "):
      case OTFTag("CFF2"):
      case OTFTag("VORG"):
      case OTFTag("DSIG"):
      case OTFTag("maxp"):
      case OTFTag("loca"):
      case OTFTag("glyf"):
        break;
      default: {
        TOTFTable* own = t.release();
        AddTable(own);
        if (own->Tag == OTFTag("GPOS") && own->Is<TOTFGPOSTable>()) GPOS = static_cast<TOTFGPOSTable*>(own);
        if (own->Tag == OTFTag("GSUB") && own->Is<TOTFGSUBTable>()) GSUB = static_cast<TOTFGSUBTable*>(own);
        if (own->Tag == OTFTag("kern") && own->Is<TOTFKerningTable>()) Kern = static_cast<TOTFKerningTable*>(own);
      }
    }
  }
}
