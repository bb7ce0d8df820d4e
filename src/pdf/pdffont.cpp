/*
 * Answers questions about a font that ReadFont has filled in: how wide its codes are, which
 * character, glyph index or CID belongs to which, and what text a shown string holds. Widths is
 * the shared table, indexed by code less FirstChar, or filled by CID from a W array. The tables of
 * present CIDs and of Type 3 glyph names are built at the first question and not refreshed, so
 * CIDSet and FontDict must be set before that. The two string decoders at the end try DecodeMap
 * first and fall back on the font's named encoding.
 */
#include "pdf/pdffont.h"

#include <algorithm>

#include "convert/officeutils.h"
#include "fonts/cfffont.h"
#include "fonts/glyphnames.h"
#include "pdf/pdfcmap.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfprocessor.h"

VM_IMPLEMENT_CLASS(TPDFFont)

namespace {
// The largest CID a W array may name.
constexpr Integer kMaxCID = 65535;
}  // namespace

TPDFFont::~TPDFFont() {
  delete EncodingCMAP;
  // This member is inherited, so it is cleared before the base class destructor runs. DecodeMap
  // only points to one of the maps freed here and is not deleted itself.
  EncodingCMAP = nullptr;
  delete ToUnicodeMap;
  delete BuiltInMap;
  delete CharSetMap;
  delete CFFFont;
}

THtCMap* TPDFFont::ToUnicode() { return ToUnicodeMap; }

bool TPDFFont::WantsBuiltInEncoding() const {
  if (IsCID || FontKind == 2 || FontKind == 0 || !FontDict) return false;
  // Also with a ToUnicode map: the codes it leaves out decode by the program.
  if (!FontDict->Has(u"Encoding")) return !EncodingCMAP;
  // Differences without a base encoding are differences from the program's.
  return DifferencesOnly();
}

// ReadFont asks this before FillBaseEncoding, which casts EncodingCMAP to TPDFCMap without a test
// of its own.
bool TPDFFont::DifferencesOnly() const {
  return EncodingCMAP && EncodingCMAP->Is<TPDFCMap>() && !static_cast<const TPDFCMap*>(EncodingCMAP)->HasBase();
}

// GID is an index into Widths, so a caller holding a code subtracts FirstChar first. A stored
// width of 0 is returned as it is, unlike in Width.
Double TPDFFont::GetWidths(Integer GID) {
  return GID >= 0 && size_t(GID) < Widths.size() ? Widths[size_t(GID)] : MissingWidth;
}

// Searches the ranges backwards, from value to code, and the first match wins. With a range of
// codes 65 to 90 based at 97, the value 99 is code 67, which is index 35 when FirstChar is 32. A
// result of 0 can mean the first index as well as no match.
Word TPDFFont::UnicodetoGID(Word Code) {
  if (!ToUnicodeMap) return 0;
  Integer c = 0;
  for (const THtCMapRec& r : ToUnicodeMap->List()) {
    const Integer off = Integer(Code) - r.CBase;
    if (off >= 0 && off <= Integer(r.CEnd) - Integer(r.CStart)) {
      c = r.CStart + off;
      break;
    }
  }
  const Integer g = c - FirstChar;
  return g < 0 ? 0 : Word(g);
}

Word TPDFFont::GIDtoUnicode(Word Code) {
  return ToUnicodeMap ? ToUnicodeMap->Decode(Word(Code + FirstChar)) : 0;
}

// One bit per CID, the highest bit of a byte first: CID 10 is the bit 0x20 of byte 1. Without a
// set, or beyond its end, a CID counts as present.
bool TPDFFont::HasCID(Integer C) const {
  if (CIDSet.empty() || C < 0 || size_t(C) / 8 >= CIDSet.size()) return true;
  return (CIDSet[size_t(C) / 8] >> (7 - C % 8)) & 1;
}

Word TPDFFont::GIDtoCID(Word GID) {
  if (CIDSet.empty()) return Word(FirstCID + GID);
  if (!FPresentCIDsBuilt) {
    // Built once: a scan per glyph would be quadratic on large CID fonts.
    FPresentCIDsBuilt = true;
    // HasCID says yes to anything past the end of the set, so the scan must stop there; CIDs also
    // have to fit a Word.
    const size_t bits = std::min<size_t>(CIDSet.size() * 8, size_t(kMaxCID) + 1);
    for (size_t c = 0; c < bits; ++c)
      if (HasCID(Integer(c))) FPresentCIDs.push_back(Word(c));
  }
  Integer g = GID;
  // Glyph 0 stays CID 0 even if the set leaves it out, and the others then move down one place. In
  // a set of 3 and 7, glyph 1 is CID 3 and glyph 2 is CID 7.
  if (!HasCID(0)) {
    if (g == 0) return 0;
    --g;
  }
  return size_t(g) < FPresentCIDs.size() ? FPresentCIDs[size_t(g)] : Word(CIDSet.size() * 8);
}

// Adds up thousandths before scaling: widths of 500 and 0 with a MissingWidth of 600 make 1100,
// which is 11 at size 10. The string's Adjust is not included.
Double TPDFFont::Width(const TPDFString& S, Double ASize) const {
  Int64 sum = 0;
  for (Word c : S.Codes) {
    const Integer i = Integer(c) - FirstChar;
    const Integer w = i >= 0 && size_t(i) < Widths.size() ? Widths[size_t(i)] : 0;
    sum += w != 0 ? w : MissingWidth;
  }
  return Double(sum) * ASize / 1000;
}

Double TPDFFont::CharWidthPx(Integer ACode, const TPDFState& AState) const {
  const Integer i = ACode - FirstChar;
  const Double w = i >= 0 && size_t(i) < Widths.size() ? Widths[size_t(i)] : MissingWidth;
  // In upright text m12 is 0 and m11 is the scale. The factor 1.333333 below turns points into
  // pixels, 96 / 72, so a width of 500 at size 12 and scale 1 is 8 pixels.
  const Single scale = AState.TextMatrix.m11 + AState.TextMatrix.m12;
  return w * AState.FontSize * scale * 1.333333 / 1000;
}

void TPDFFont::SetCIDWidth(Integer CID, Integer AWidth) {
  if (CID < 0 || CID > kMaxCID) return;
  // -1 means that no CID has been seen yet. This keeps the first one named, which need not be the
  // lowest.
  if (FirstCID == -1) FirstCID = CID;
  if (size_t(CID) >= Widths.size()) Widths.resize(size_t(CID) + 1, DefaultWidth);
  Widths[size_t(CID)] = AWidth;
}

// Reads both forms of entry: 1 [500 600] 10 12 250 gives CID 1 the width 500, CID 2 600 and CIDs
// 10 to 12 250, while the gaps get ADefault. DefaultWidth has to be set first, because SetCIDWidth
// fills gaps with it. Without a W array FirstCID stays -1, which ReadDescendant then turns into 0.
void TPDFFont::ReadCIDWidths(TPDFObject* W, Integer ADefault) {
  DefaultWidth = ADefault;
  FirstCID = -1;
  if (!W || !W->Is<TPDFArray>()) return;
  auto* a = static_cast<TPDFArray*>(W);
  const Integer n = a->Count();
  auto number = [&](Integer i) {
    TPDFObject* o = a->GetItem(i);
    return o ? PDFRoundToInteger(o->GetNumber()) : 0;
  };
  // A legal array names each CID once; overlapping ranges beyond a few times
  // that many end the reading instead of rewriting the same widths.
  Int64 budget = Int64(kMaxCID + 1) * 16;
  for (Integer i = 0; i < n && budget > 0;) {
    const Integer c = number(i++);
    if (i >= n) break;
    TPDFObject* next = a->GetItem(i);
    if (next && next->Is<TPDFArray>()) {
      auto* list = static_cast<TPDFArray*>(next);
      // The sum is taken in 64 bits because c may lie near the Integer limit. Negative CIDs get
      // through here and are dropped by SetCIDWidth.
      for (Integer k = 0; k < list->Count() && Int64(c) + k <= kMaxCID && budget > 0; ++k, --budget) {
        TPDFObject* e = list->GetItem(k);
        SetCIDWidth(c + k, e ? PDFRoundToInteger(e->GetNumber()) : 0);
      }
      ++i;
      continue;
    }
    // A range: its last CID, then one width for all of it.
    if (i + 1 >= n) break;
    const Integer lastCID = std::min(number(i), kMaxCID);
    const Integer w = number(i + 1);
    for (Integer cid = std::max(c, 0); cid <= lastCID && budget > 0; ++cid, --budget) SetCIDWidth(cid, w);
    i += 2;
  }
}

void TPDFFont::LoadCharSet(TPDFObject* Value) {
  if (!Value || !(Value->Is<TPDFStringObject>() || Value->Is<TPDFHexString>())) return;
  const TBytes b = Value->AsBytes();
  delete CharSetMap;
  CharSetMap = new THtCMap();
  Integer n = 0;
  String name;
  auto flush = [&] {
    // Names without a known character still use up a position, so the later ones keep their
    // numbers.
    ++n;
    const Word u = AdobeGlyphList ? AdobeGlyphList->GetUnicode(name) : 0;
    if (u != 0) CharSetMap->AddRec(u, u, n);
    name.clear();
  };
  // The first character (the slash before the first name) is skipped.
  for (size_t i = 1; i < b.size(); ++i) {
    if (b[i] == '/') {
      flush();
      continue;
    }
    name.push_back(Char(b[i]));
  }
  // No slash follows the last name, so it is added here.
  if (b.size() > 1) flush();
  CharSetMap->FillMap();
}

String TPDFFont::Type3GlyphName(Word ACode) {
  if (!FType3NamesBuilt) {
    // A flag of its own is needed, since a font without Differences leaves the table empty and
    // would be searched again for each code.
    FType3NamesBuilt = true;
    TPDFObject* e = FontDict ? FontDict->GetObject(u"Encoding") : nullptr;
    TPDFObject* diffs = e && e->Is<TPDFDictionary>() ? static_cast<TPDFDictionary*>(e)->GetObject(u"Differences") : nullptr;
    WalkDifferences(diffs && diffs->Is<TPDFArray>() ? static_cast<TPDFArray*>(diffs) : nullptr,
                    [this](Int64 j, const String& name) {
                      // ACode is a Word, so larger codes could never be asked for and would only
                      // swell the table.
                      if (j < 0 || j > 0xFFFF) return;
                      if (size_t(j) >= FType3Names.size()) FType3Names.resize(size_t(j) + 1);
                      FType3Names[size_t(j)] = name;
                    });
  }
  return ACode < FType3Names.size() ? FType3Names[ACode] : String();
}

String SanitizeFontName(const String& AName) {
  String s = AName;
  for (Char& c : s)
    if (c < 32 || c == u'"' || c == u'\'' || c == u'\\' || c == u'<' || c == u'>' || c == u';' || c == u'{' ||
        c == u'}')
      c = u'_';
  return s;
}

// ---- Shown strings -------------------------------------------------------------

String TPDFDocument::DecodeStringText(const TBytes& ABytes, TPDFFont* AFont) {
  if (!AFont) return String(ABytes.begin(), ABytes.end());
  if (const THtCMap* m = AFont->DecodeMap) {
    if (m->Is<TPDFCMap>()) return static_cast<const TPDFCMap*>(m)->DecodeText(ABytes);
    return m->DecodeANSIBytes(ABytes);
  }
  // With no map, the encoding's name decides: a missing name is read as WinAnsi, and one other
  // than the two handled here gives no text.
  const String& e = AFont->EncodingName;
  if (e.empty() || e == u"WinAnsiEncoding") return CodePageBytesToString(ABytes, 1252, 0);
  if (e == u"MacRomanEncoding") return CodePageBytesToString(ABytes, 10000, 0);
  return String();
}

String TPDFDocument::DecodeHexText(const TBytes& ABytes, TPDFFont* AFont) {
  if (!AFont) return String();
  if (const THtCMap* m = AFont->DecodeMap) {
    if (m->Is<TPDFCMap>() && static_cast<const TPDFCMap*>(m)->CodeBytes == 2) return m->DecodeBytes(ABytes);
    return m->DecodeANSIBytes(ABytes);
  }
  // Kind 1 reads the two-byte codes as UTF-16 characters. Kind 0 gives no text, although
  // DecodeStringText reads a font without an encoding name as Windows-1252.
  switch (AFont->EncodingKind) {
    case 1: return UTF16BEToString(ABytes);
    case 2: return CodePageBytesToString(ABytes, 1252, 0);
    case 3: return CodePageBytesToString(ABytes, 10000, 0);
    default: return String();
  }
}
