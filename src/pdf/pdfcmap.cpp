#include "pdf/pdfcmap.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "fonts/glyphnames.h"
#include "pdf/pdfobjects.h"
#include "pdf/pdftokenizer.h"
#include "pdf/pdfwriter.h"
#include "rtl/codepages.h"
#include "rtl/unicode.h"

VM_IMPLEMENT_CLASS(TPDFCMap)

TPDFCMap* AfiiCMap = nullptr;

namespace {

int HexDigit(Char c) {
  // Glyph names carry upper-case digits only; "uni20ac" is not a Unicode name.
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The value of ADigits upper-case hexadecimal digits, -1 when any is not one.
Int64 HexValue(StringView S) {
  Int64 v = 0;
  for (Char c : S) {
    const int d = HexDigit(c);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

bool IsSurrogate(Int64 v) { return v >= 0xD800 && v <= 0xDFFF; }

// "uni" followed by one or two groups of four digits, each outside the
// surrogates; "u" followed by four to six digits up to 10FFFF, a value above FFFF
// given as its surrogate pair.
bool UnicodeNameValue(StringView N, Integer& U, Integer& U2) {
  if (N.size() >= 3 && N.substr(0, 3) == u"uni" && (N.size() == 7 || N.size() == 11)) {
    const Int64 a = HexValue(N.substr(3, 4));
    const Int64 b = N.size() == 11 ? HexValue(N.substr(7, 4)) : 0;
    if (a >= 0 && b >= 0 && !IsSurrogate(a) && !IsSurrogate(b)) {
      U = Integer(a);
      U2 = Integer(b);
      return true;
    }
  }
  if (N.size() >= 5 && N.size() <= 7 && N[0] == u'u') {
    const Int64 v = HexValue(N.substr(1));
    if (v < 0 || v > 0x10FFFF || IsSurrogate(v)) return false;
    if (v > 0xFFFF) {
      U = Integer(0xD800 + ((v - 0x10000) >> 10));
      U2 = Integer(0xDC00 + ((v - 0x10000) & 0x3FF));
    } else {
      U = Integer(v);
      U2 = 0;
    }
    return true;
  }
  return false;
}

}  // namespace

void PDFGlyphNameToUnicode(const String& AName, Integer& U, Integer& U2, bool AFirstLetter) {
  U = 0;
  U2 = 0;
  if (AName.empty()) return;
  if (AName.size() == 1) {
    U = AName[0];
    return;
  }
  StringView n = AName;
  const size_t dot = n.find(u'.', 1);
  if (dot != StringView::npos) n = n.substr(0, dot);
  if (AdobeGlyphList) {
    Word a = 0, b = 0;
    AdobeGlyphList->GetUnicodePair(n, a, b);
    U = a;
    U2 = b;
  }
  if (U != 0) return;
  U2 = 0;
  const Char first = n.empty() ? Char(0) : n[0];
  if (n.empty() || first == u'.' || first == u'g') return;
  if (first == u'u') {
    if (!UnicodeNameValue(n, U, U2)) U = U2 = 0;
    return;
  }
  if (n.size() >= 4 && n.substr(0, 4) == u"afii") {
    // Not a number raises, as a font with such a name is broken.
    const Integer k = StrToInt(n.substr(4));
    if (AfiiCMap && k >= 0 && k <= 0xFFFF) U = AfiiCMap->Decode(Word(k));
    return;
  }
  if (first != u'a' && AFirstLetter) U = first;
}

TPDFCMap::TPDFCMap(TPDFDictionary* D) {
  const String b = D ? D->GetString(u"BaseEncoding") : String();
  FHasBase = D && D->Has(u"BaseEncoding");
  if (b == u"WinAnsiEncoding") {
    CodePage = 1252;
    Kind = 2;
  } else if (b == u"MacRomanEncoding") {
    CodePage = 10000;
    Kind = 3;
  } else if (b == u"Unicode" || b == u"Identity-H" || b == u"H") {
    CodePage = 1200;
    Kind = 1;
  } else {
    CodePage = 0;
    Kind = 4;
  }
  if (Kind == 1)
    Encoding = TEncoding::Unicode();
  else if (CodePage != 0)
    Encoding = TEncoding::GetEncoding(CodePage);

  FMap.assign(256, 0);
  if (Kind == 2 || Kind == 3) {
    Byte all[256];
    for (int i = 0; i < 256; ++i) all[i] = Byte(i);
    const String s = Encoding->GetString(all, 256);
    for (size_t i = 0; i < 256 && i < s.size(); ++i) FMap[i] = s[i];
  } else if (Kind == 1) {
    // Names of composite fonts: the two-byte identity, whose first 256 codes
    // are themselves.
    for (Cardinal i = 0; i < 256; ++i) FMap[i] = i;
  }

  TPDFArray* diffs = nullptr;
  if (D)
    if (TPDFObject* o = D->GetObject(u"Differences"); o && o->Is<TPDFArray>()) diffs = static_cast<TPDFArray*>(o);
  FNamed.assign(256, false);
  WalkDifferences(diffs, [this](Int64 j, const String& name) {
    if (j >= 0 && j < 256) FNamed[size_t(j)] = true;
    Integer u = 0, u2 = 0;
    PDFGlyphNameToUnicode(name, u, u2);
    // Codes are 16 bits; a position outside them names no code.
    if (u == 0 || j < 0 || j > 0xFFFF) return;
    AddRec(Word(j), Word(j), u, 0, name, u2);
    if (j < 256) {
      FMap[size_t(j)] = Cardinal(u);
      // The second unit of a pair decodes after the first.
      if (u2 != 0) {
        if (HMap.size() <= size_t(j)) HMap.resize(size_t(j) + 1, 0);
        HMap[size_t(j)] = Word(u2);
      }
    }
  });
}

TPDFCMap* TPDFCMap::FromGlyphNames(const std::vector<String>& ANames) {
  auto m = std::make_unique<TPDFCMap>();
  m->CodePage = 1252;
  m->Kind = 2;
  m->Encoding = TEncoding::GetEncoding(1252);
  m->FMap.assign(256, 0);
  Byte all[256];
  for (int i = 0; i < 256; ++i) all[i] = Byte(i);
  const String base = m->Encoding->GetString(all, 256);
  for (size_t i = 0; i < 256 && i < base.size(); ++i) m->FMap[i] = base[i];
  bool mapped = false;
  for (size_t j = 0; j < ANames.size() && j < 256; ++j) {
    Integer u = 0, u2 = 0;
    try {
      PDFGlyphNameToUnicode(ANames[j], u, u2, false);
    } catch (const EConvertError&) {
      continue;  // an "afii" name that is no number
    }
    if (u == 0 || u > 0xFFFF) continue;
    mapped = true;
    m->AddRec(Word(j), Word(j), u, 0, ANames[j], u2);
    m->FMap[j] = Cardinal(u);
    if (u2 != 0) {
      if (m->HMap.size() <= j) m->HMap.resize(j + 1, 0);
      m->HMap[j] = Word(u2);
    }
  }
  return mapped ? m.release() : nullptr;
}

void WalkDifferences(TPDFArray* ADiffs, const std::function<void(Int64 ACode, const String& AName)>& AVisit) {
  if (!ADiffs) return;
  Int64 j = -1;
  for (Integer i = 0; i < ADiffs->Count(); ++i) {
    ++j;
    TPDFObject* e = ADiffs->GetItem(i);
    if (!e) continue;
    if (e->IsExactly<TPDFNumberObject>()) {
      j = Int64(PDFRoundToInteger(e->GetNumber())) - 1;
      continue;
    }
    const String name = e->AsString();
    if (!name.empty()) AVisit(j, name);
  }
}

void TPDFCMap::FillBase(const std::function<Cardinal(Byte ACode)>& ABase) {
  if (FMap.size() < 256) FMap.resize(256, 0);
  for (size_t c = 0; c < 256; ++c)
    if (!(c < FNamed.size() && FNamed[c])) FMap[c] = ABase(Byte(c));
}

String TPDFCMap::DecodeText(const TBytes& B) const { return CodeBytes == 2 ? DecodeBytes(B) : DecodeANSIBytes(B); }

void TPDFCMap::FillGaps(Cardinal ACodes, const std::function<String(Word ACode)>& AText) {
  ACodes = std::min<Cardinal>(ACodes, 0x10000);
  std::vector<bool> held(ACodes, false);
  for (const THtCMapRec& r : FList)
    for (Cardinal c = r.CStart; c <= r.CEnd && c < ACodes; ++c) held[c] = true;
  // After the map's own ranges, which they do not overlap: a search of the
  // ranges by Unicode meets the map's own first.
  THtCMAPRecs gaps;
  for (Cardinal c = 0; c < ACodes; ++c) {
    if (held[c]) continue;
    const String t = AText(Word(c));
    if (t.empty()) continue;
    gaps.push_back(THtCMapRec{Word(c), Word(c), Integer(t[0]), t.size() > 1 ? Integer(t[1]) : 0, 0, String(),
                              t.size() > 2 ? t.substr(2) : String()});
  }
  FList.insert(FList.end(), gaps.begin(), gaps.end());
  FillMap();
}

void BuildAfiiCMap() {
  if (AfiiCMap) return;
  auto* m = new TPDFCMap();
  static const struct {
    Word First, Last;
    Integer Base;
  } ranges[] = {{10017, 10022, 0x0410}, {10023, 10023, 0x0401}, {10024, 10049, 0x0416},
                {10065, 10070, 0x0430}, {10071, 10071, 0x0451}, {10072, 10097, 0x0436},
                {10052, 10061, 0x0403}, {10099, 10109, 0x0452}, {61352, 61352, 0x2116}};
  for (const auto& r : ranges) m->AddRec(r.First, r.Last, r.Base);
  m->FillMap();
  AfiiCMap = m;
}

void FreeAfiiCMap() { FreeAndNil(AfiiCMap); }

// ---- Writer ------------------------------------------------------------------------

namespace {
String Hex4(Cardinal v) {
  static const char digits[] = "0123456789ABCDEF";
  String s;
  do {
    s.insert(s.begin(), Char(digits[v & 15]));
    v >>= 4;
  } while (v != 0);
  while (s.size() < 4) s.insert(s.begin(), u'0');
  return s;
}
}  // namespace

void WriteToUnicodeCMap(const THtCMap* M, THtPDFWriter& W) {
  static const THtCMAPRecs none;
  const THtCMAPRecs& list = M ? M->List() : none;
  Integer r = 0;
  for (const THtCMapRec& x : list) r += x.CStart != x.CEnd;
  W.Name(
      u"/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) /Ordering "
      u"(UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def 1 begincodespacerange <0000> "
      u"<FFFF> endcodespacerange ");
  W.Int(r);
  W.Name(u"beginbfrange ");
  String line;
  for (const THtCMapRec& x : list) {
    if (x.CStart == x.CEnd) continue;
    line = u"<" + Hex4(x.CStart) + u"><" + Hex4(x.CEnd) + u"><" + Hex4(Cardinal(x.CBase)) + u">";
    W.Name(line);
  }
  W.Name(u"endbfrange ");
  W.Int(Integer(list.size()) - r);
  W.Name(u"beginbfchar ");
  for (const THtCMapRec& x : list) {
    if (x.CStart != x.CEnd) continue;
    line = u"<" + Hex4(x.CStart) + u"><" + Hex4(Cardinal(x.CBase)) + u">";
    W.Name(line);
  }
  W.Name(u"endbfchar endcmap CMapName currentdict /CMap defineresource pop end end");
}

// ---- Reader --------------------------------------------------------------------------

namespace {

class TMapReader {
 public:
  explicit TMapReader(const TBytes& AData) : FData(AData), L(AData) {}

  TPDFCMap* Read() {
    auto m = std::make_unique<TPDFCMap>();
    FMap = m.get();
    try {
      while (!L.Eof) {
        L.SetCount(0);
        if (!Next()) break;
        if (Is("begincodespacerange")) {
          if (!Next()) break;
          CodeSpace();
          if (!Next()) break;
        }
        if (Is("beginbfchar") && !BfChar()) break;
        if (Is("beginbfrange") && !BfRange()) break;
      }
    } catch (const Exception&) {
      // A token the lexer refuses (a bad name escape) ends the map where it stands.
    }
    FMap->FillMap();
    return m.release();
  }

 private:
  const TBytes& FData;
  TPDFTokenizer L;
  TPDFCMap* FMap = nullptr;
  // Positions from which a search for "<" or ">" already failed: a later search
  // from there on fails too, so a map without them is not rescanned per keyword.
  NativeInt FNoOpen = -1, FNoClose = -1;

  bool Next() { return L.NextToken(); }
  TPDFToken& Tok() { return L.Current(); }

  bool Is(const char* AText) {
    const TPDFToken& t = Tok();
    const size_t n = std::strlen(AText);
    if (t.Kind == ptKeyword) {
      if (t.StartPos < 0 || t.EndPos - t.StartPos + 1 != NativeInt(n) || t.EndPos >= L.EndPos()) return false;
      return std::memcmp(L.Data() + t.StartPos, AText, n) == 0;
    }
    if (t.Kind == ptName) {
      if (t.Text.size() != n) return false;
      for (size_t i = 0; i < n; ++i)
        if (t.Text[i] != Char(Byte(AText[i]))) return false;
      return true;
    }
    return false;
  }

  // The token's bytes as a big-endian number when it has 1 to 4 of them.
  Cardinal Number() {
    const TBytes& d = Tok().Data;
    if (Tok().Kind != ptString && Tok().Kind != ptHexString) return 0;
    if (d.empty() || d.size() > 4) return 0;
    Cardinal v = 0;
    for (Byte b : d) v = v << 8 | b;
    return v;
  }

  NativeInt Find(Byte AChar, NativeInt AFrom, NativeInt& ANoMore) {
    if (ANoMore >= 0 && AFrom >= ANoMore) return -1;
    const NativeInt n = NativeInt(FData.size());
    for (NativeInt i = AFrom; i < n; ++i)
      if (FData[size_t(i)] == AChar) return i;
    ANoMore = ANoMore < 0 ? AFrom : std::min(ANoMore, AFrom);
    return -1;
  }

  void CodeSpace() {
    const NativeInt open = Find('<', L.Cur, FNoOpen);
    if (open < 0) return;
    const NativeInt close = Find('>', open + 1, FNoClose);
    if (close < 0) return;
    FMap->CodeBytes = close - open < 4 ? 1 : 2;
  }

  // Adds the destination of one code: its UTF-16 units in reading order, as
  // many as it has (ligatures give several letters, names more); a lone byte is
  // a unit of its own, an odd last byte is dropped. U+FFFD alone maps nothing.
  void AddDestination(Word ACode, const TBytes& D) {
    if (D.size() == 1) {
      FMap->AddRec(ACode, ACode, D[0]);
      return;
    }
    const size_t units = D.size() / 2;
    auto unit = [&D](size_t i) { return Char(D[2 * i] << 8 | D[2 * i + 1]); };
    const Integer first = units > 0 ? unit(0) : 0, second = units > 1 ? unit(1) : 0;
    if (first == 0xFFFD && units == 1) return;
    String tail;
    for (size_t i = 2; i < units; ++i) tail += unit(i);
    // The first unit decodes first and the others are appended after it.
    FMap->AddRec(ACode, ACode, first, second, String(), 0, tail);
  }

  bool BfChar() {
    if (!Next()) return false;
    while (!Is("endbfchar")) {
      L.SetCount(0);
      const Word code = Word(Number());
      if (!Next()) return false;
      const TBytes dest = Tok().Kind == ptString || Tok().Kind == ptHexString ? Tok().Data : TBytes();
      if (!Next()) {
        AddDestination(code, dest);
        return false;
      }
      AddDestination(code, dest);
    }
    return true;
  }

  bool BfRange() {
    if (!Next()) return false;
    while (!Is("endbfrange")) {
      L.SetCount(0);
      Cardinal first = Number();
      if (!Next()) return false;
      const Cardinal last = Number();
      if (!Next()) return false;
      if (Tok().Kind == ptArrayStart) {
        if (!Next()) return false;
        while (Tok().Kind != ptArrayEnd) {
          L.SetCount(0);
          // Each element is the destination of one code, as a bfchar's is.
          const TBytes dest = Tok().Kind == ptString || Tok().Kind == ptHexString ? Tok().Data : TBytes();
          if (dest.size() >= 4)
            AddDestination(Word(first), dest);
          else
            FMap->AddRec(Word(first), Word(first), Integer(Number()));
          ++first;
          if (!Next()) return false;
        }
        if (!Next()) return false;
      } else {
        const TBytes base = Tok().Kind == ptString || Tok().Kind == ptHexString ? Tok().Data : TBytes();
        const Cardinal b = Number();
        const bool more = Next();
        AddRange(Word(first), Word(last), b, base);
        if (!more) return false;
      }
    }
    return true;
  }

  void AddRange(Word AFirst, Word ALast, Cardinal ABase, const TBytes& ABaseBytes) {
    // A base of two or more UTF-16 units counts up in its last unit; the range
    // model keeps the units after the first fixed, so such a range is one entry
    // per code, as many as a bound lets a map of any size make (past it the
    // range keeps its first unit).
    const size_t n = ABaseBytes.size();
    if (n >= 4 && (n > 4 || (ABase >> 16) != 0) && ALast >= AFirst &&
        FExpanded + (Cardinal(ALast) - AFirst + 1) <= kMaxExpanded) {
      FExpanded += Cardinal(ALast) - AFirst + 1;
      TBytes dest(ABaseBytes.begin(), ABaseBytes.begin() + std::ptrdiff_t(n & ~size_t(1)));
      for (Cardinal c = AFirst; c <= ALast; ++c) {
        AddDestination(Word(c), dest);
        if (++dest.back() == 0) ++dest[dest.size() - 2];  // the last unit, counted up
      }
      return;
    }
    if (n > 4) ABase = Cardinal(ABaseBytes[0]) << 8 | ABaseBytes[1];
    FMap->AddRec(AFirst, ALast, Integer(ABase));
  }

  // Codes of ranges written out one by one, and their bound.
  static constexpr Cardinal kMaxExpanded = 1 << 18;
  Cardinal FExpanded = 0;
};

}  // namespace

TPDFCMap* ReadToUnicodeMapData(const TBytes& AData) { return TMapReader(AData).Read(); }

TPDFCMap* TPDFStreamObject::ReadToUnicodeMap() { return ReadToUnicodeMapData(GetData()); }

String UTF16BEToString(const TBytes& ABytes) { return UTF16BEToString(ABytes.data(), ABytes.size() & ~size_t(1)); }
