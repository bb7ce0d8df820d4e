// TrueType programs embedded in PDF files often lack a usable cmap, post, OS/2,
// name or maxp table: the repair completes them from the PDF font's own
// description. Every glyph id it maps is below the font's glyph count.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/urlcoding.h"
#include "draw/basefont.h"
#include "draw/cmap.h"
#include "fonts/glyphnames.h"
#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_hhea.h"
#include "fonts/otftables_maxp.h"
#include "fonts/otftables_name.h"
#include "fonts/otftables_os2.h"
#include "fonts/otftables_post.h"
#include "rtl/streams.h"

namespace {

// Tag and Loaded are set by hand because a table made here has no directory entry or bytes to read
// them from.
template <class T>
T* NewRepairTable(TOTFFont* Font, const char (&Tag)[5]) {
  T* t = new T(Font);
  t->Tag = OTFTag(Tag);
  t->Loaded = true;
  return t;
}

// Platform 0 with encoding 3 marks the subtable as Unicode, basic plane only, so its segments must
// hold real characters and not font codes.
TCMAPFormat4Table* NewUnicodeSubtable() {
  auto* sub = new TCMAPFormat4Table();
  sub->PlatformID = 0;
  sub->EncodingID = 3;
  sub->Format = 4;
  return sub;
}

// The glyf list wins over maxp because it is what was really loaded. With neither table the count
// is 0, and then no glyph passes the range checks and no character is mapped.
Integer GlyphCount(const TOTFFont& Font) {
  if (Font.Glyf) return Integer(Font.Glyf->Glyphs.size());
  return Font.Maxp ? Font.Maxp->numGlyphs : 0;
}

void SetPanose(TOTFOS2Table& OS2) {
  std::fill(std::begin(OS2.panose), std::end(OS2.panose), 0);
  OS2.panose[0] = 2;
  OS2.panose[2] = 10;
  OS2.panose[3] = 3;
}

}  // namespace

// Replaces any format 4 subtable with a new one, filled from exactly one source: glyph names when
// post covers every glyph, otherwise the ToUnicode ranges.
void TOTFFont::BuildCMAPFromToUnicode(THtCMap& ToUnicode, Integer FirstChar) {
  if (Cmap)
    Cmap->DeleteFormat(4);
  else
    Cmap = NewRepairTable<TOTFCMAPTable>(this, "cmap");
  TCMAPFormat4Table* sub = NewUnicodeSubtable();
  Cmap->AddSubtable(sub);
  const Integer glyphs = GlyphCount(*this);
  if (Post && Post->numGlyphs >= glyphs) {
    for (Integer i = 0; i < Post->numGlyphs && i < glyphs; ++i) {
      const Word u = AdobeGlyphList ? AdobeGlyphList->GetUnicode(GetGlyphName(i)) : 0;
      if (u) sub->AddSegment(u, u, Word(i));
    }
  } else {
    for (const THtCMapRec& r : ToUnicode.List()) {
      // A code's glyph stands for a character only when the code is that
      // character alone (a ligature's glyph is no "f").
      if (r.CBase >= 0xFFFF || r.CBase < 0 || r.CEnd < r.CStart || !THtCMap::SingleUnits(r)) continue;
      // The font's first code stands for glyph 0: with FirstChar 32, code 65 gives 33.
      Integer g = Integer(r.CStart) - FirstChar;
      if (g < 0) continue;  // a code below the font's first one has no glyph
      if (Cmap->Format0 && g <= 255)
        g = Cmap->Format0->CharToGlyph(Cardinal(g));
      else if (Cmap->Format6)
        g = Cmap->Format6->CharToGlyph(Cardinal(g));
      Integer length = Integer(r.CEnd) - Integer(r.CStart);
      // length is the distance to the last character, not a count. It is cut so that neither the
      // glyphs nor the characters run out of range, 0xFFFF being kept for the terminator. With 50
      // glyphs, codes 65 to 90 and g = 33, 25 becomes 16 and the last glyph is 49.
      length = std::min({length, glyphs - 1 - g, 0xFFFE - r.CBase});
      if (length >= 0 && g < glyphs) sub->AddSegment(Word(r.CBase), Word(r.CBase + length), Word(g));
    }
  }
  sub->SortSegments();
  // Format 4 must end with a segment for 0xFFFF. Every real segment ends lower, so adding it after
  // the sort keeps the order.
  sub->AddSegment(0xFFFF, 0xFFFF, 0);
}

// Works in dependency order: the cmap is settled first, since the OS/2 step reads its last
// character. Missing post, OS/2, name and maxp tables are then created, while existing post, name
// and maxp tables are left alone.
void TOTFFont::RepairPDFFont(THtBaseFont& PDFFont) {
  // A digital signature covers the original bytes and would no longer match once tables change.
  DeleteTable(OTFTag("DSIG"));
  THtCMap* toUnicode = PDFFont.ToUnicode();
  const Integer glyphs = GlyphCount(*this);
  // Drops pairs that must not become segments: character 0 (no mapping), 0xFFFF (the terminator),
  // glyph 0 (the missing glyph) and ids past the last glyph.
  auto add = [glyphs](TCMAPFormat4Table* Sub, Cardinal Unicode, Integer Glyph) {
    if (Unicode > 0 && Unicode < 0xFFFF && Glyph > 0 && Glyph < glyphs) Sub->AddSegment(Word(Unicode), Word(Unicode), Word(Glyph));
  };
  if (Cmap) {
    TCMAPFormat4Table* s = Cmap->Format4;
    // Platform 3 with encoding 0 is the Windows symbol encoding, whose codes are not Unicode.
    // Without a ToUnicode map they cannot be translated, so the next branch keeps the subtable.
    if (s && s->PlatformID == 3 && s->EncodingID == 0 && toUnicode) {
      // A symbol map: codes to glyphs through it, glyphs to Unicode through the
      // ToUnicode map; a code that several ranges hold counts once.
      TCMAPFormat4Table* n = NewUnicodeSubtable();
      std::vector<bool> seen(65536, false);
      for (const THtCMapRec& r : toUnicode->List()) {
        if (!THtCMap::SingleUnits(r)) continue;
        // c is an Integer so that the loop still ends when CEnd is 65535.
        for (Integer c = r.CStart; c <= Integer(r.CEnd); ++c) {
          if (seen[size_t(c)]) continue;
          seen[size_t(c)] = true;
          Integer glyph = c;
          // With FirstChar 0 the code itself is taken as the glyph id. Otherwise the symbol map is
          // asked, then format 6 if that finds nothing.
          if (PDFFont.FirstChar != 0) {
            glyph = s->CharToGlyph(Cardinal(c));
            if (glyph == 0 && Cmap->Format6) glyph = Cmap->Format6->CharToGlyph(Cardinal(c));
          }
          // A range starting at code 0x20 with CBase 0x41 sends code 0x22 to U+0043.
          add(n, Cardinal(r.CBase + c - r.CStart), glyph);
        }
      }
      n->AddSegment(0xFFFF, 0xFFFF, 0);
      // s is the subtable deleted here, so this must follow the loop that reads it, and come
      // before AddSubtable because n is format 4 too.
      Cmap->DeleteFormat(4);
      Cmap->AddSubtable(n);
      n->SortSegments();
    } else if (s) {
      if (Cmap->Format0 && PDFFont.EncodingCMAP) {
        for (Cardinal code = 0; code < 256; ++code) {
          const Word glyph = Cmap->Format0->CharToGlyph(code);
          const Word u = PDFFont.EncodingCMAP->DecodeSingle(Word(code));
          // Only gaps are filled: a character that s already maps keeps its glyph.
          if (glyph && u && !s->CharToGlyph(u)) add(s, u, glyph);
        }
        s->SortSegments();
      }
      Cmap->DeleteFormat(0);
    } else if (TCMAPFormatTable* source = Cmap->Format6 ? static_cast<TCMAPFormatTable*>(Cmap->Format6)
                                                          : static_cast<TCMAPFormatTable*>(Cmap->Format0)) {
      TCMAPFormat4Table* n = NewUnicodeSubtable();
      Cardinal first = 0, count = 256;
      if (source == Cmap->Format6) first = Cmap->Format6->firstCode, count = Cmap->Format6->entryCount;
      for (Cardinal code = first; code < first + count && code < 0xFFFF; ++code) {
        const Word glyph = source->CharToGlyph(code);
        // Without a ToUnicode map the code is taken to be the character itself.
        const Cardinal u = toUnicode ? toUnicode->DecodeSingle(Word(code)) : code;
        add(n, u, glyph);
      }
      n->AddSegment(0xFFFF, 0xFFFF, 0);
      Cmap->AddSubtable(n);
      n->SortSegments();
    } else if (toUnicode) {
      BuildCMAPFromToUnicode(*toUnicode, PDFFont.FirstChar);
    }
    // Format 6 may be read in the branches above, so it can only go now.
    Cmap->DeleteFormat(12);
    Cmap->DeleteFormat(6);
  } else if (toUnicode) {
    BuildCMAPFromToUnicode(*toUnicode, PDFFont.FirstChar);
  } else {
    // An empty cmap still has to exist, because GetLastChar is called on it below.
    Cmap = NewRepairTable<TOTFCMAPTable>(this, "cmap");
  }

  if (!Post) {
    Post = NewRepairTable<TOTFPostScriptTable>(this, "post");
    // Version 3 is the post format that stores no glyph names.
    Post->version = 0x00030000;
    Post->underlinePosition = SmallInt(PDFFont.UnderlinePosition);
    Post->underlineThickness = SmallInt(PDFFont.UnderlineThickness);
    // The angle is 16.16 fixed point. Going through Integer keeps negative angles defined: -12
    // gives -786432, stored as 0xFFF40000.
    Post->italicAngle = Cardinal(Integer(PDFFont.ItalicAngle * 65536));
  }
  if (!OS2) {
    OS2 = NewRepairTable<TOTFOS2Table>(this, "OS/2");
    TOTFOS2Table& os2 = *OS2;
    os2.version = 4;
    os2.xAvgCharWidth = SmallInt(Hhea ? Hhea->advanceWidthMax / 2 : 0);
    os2.usWeightClass = 400;
    os2.usWidthClass = 5;
    os2.ySubscriptXSize = os2.ySuperscriptXSize = os2.xAvgCharWidth;
    const Integer ascent = Hhea ? Hhea->ascender : PDFFont.Ascent;
    // The sign is removed first because the two fields differ: a descender of -200 is stored as
    // -200 in sTypoDescender but as 200 in usWinDescent.
    const Integer descent = std::abs(Hhea ? Integer(Hhea->descender) : PDFFont.Descent);
    os2.sTypoAscender = SmallInt(ascent);
    os2.usWinAscent = Word(ascent);
    os2.sTypoDescender = SmallInt(-descent);
    os2.usWinDescent = Word(descent);
    // Bit 0 declares Latin 1, bit 31 the symbol character set.
    os2.ulCodePageRange1 = IsTrueType() ? 1 : 0x80000000;
    os2.sxHeight = SmallInt(PDFFont.Ascent);
    os2.sCapHeight = SmallInt(os2.usWinAscent + os2.usWinDescent);
    os2.usBreakChar = 32;
    SetPanose(os2);
  }
  // Goes through the table list, so an OS/2 table that came with the font has its ranges rewritten
  // too.
  for (Integer i = 0; i < TableCount(); ++i) {
    if (!Tables(i)->Is<TOTFOS2Table>()) continue;
    TOTFOS2Table& os2 = *static_cast<TOTFOS2Table*>(Tables(i));
    os2.ulUnicodeRange1 = 0x80000001;
    os2.ulUnicodeRange2 = os2.ulUnicodeRange3 = os2.ulUnicodeRange4 = 0;
    os2.usFirstCharIndex = 0;
    os2.usLastCharIndex = Cmap->GetLastChar();
    // Version 1 ends before the x-height, cap height and break character fields, so raising the
    // version means they must be filled here.
    if (os2.version == 1) {
      os2.version = 4;
      os2.sxHeight = SmallInt(PDFFont.Ascent);
      os2.sCapHeight = SmallInt(os2.usWinAscent + os2.usWinDescent);
      os2.usBreakChar = 32;
      SetPanose(os2);
      os2.ulCodePageRange1 = 1;
      os2.ulCodePageRange2 = 0;
    }
  }
  if (!Name) {
    Name = NewRepairTable<TOTFNameTable>(this, "name");
    const String names[7] = {u"Copyright(c)", PDFFont.FontName, String(), u"Vellumary",
                             PDFFont.FontName, u"Version 1.0", PDFFont.FontName};
    // Each name is stored twice: as single bytes for the Macintosh platform, then as UTF-16BE for
    // Windows in US English (1033).
    for (Word id = 0; id < 7; ++id) Name->AddName(1, 0, 0, id, StrToBytes(names[id]));
    for (Word id = 0; id < 7; ++id) Name->AddName(3, 1, 1033, id, StrToUTF16BE(names[id]));
  }
  if (!Maxp) {
    Maxp = NewRepairTable<TOTFMaxProfileTable>(this, "maxp");
    Maxp->version = 0x00010000;
  }
}

// Repair has to run between load and save, since it decides what to add by which tables the load
// produced.
TBytes TOTFFont::PDFFonttoWOFF(const TBytes& Bytes, THtBaseFont& PDFFont) {
  TOTFFont font;  // freed on every path
  font.ConversionOnly = true;
  TBytesStream in(Bytes);
  font.LoadFromStream(in);
  font.RepairPDFFont(PDFFont);
  TBytesStream out;
  font.SaveToWOFFStream(out);
  return out.Bytes();
}
