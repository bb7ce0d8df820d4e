// The style sheet, the font table, list definitions and overrides, and the list
// elements that numbered paragraphs join.
#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "convert/officeutils.h"
#include "convert/symbolchars.h"
#include "convert/wordmodel/wordnumbering.h"
#include "core/nodelist.h"
#include "core/stringparser.h"
#include "core/textutils.h"
#include "word/binary/worddoc.h"
#include "word/binary/wordsprms.h"

namespace {

constexpr size_t WsFibStshf = 162;
constexpr size_t WsFibSttbfFfn = 274;
constexpr size_t WsFibPlcfLst = 738;
constexpr size_t WsFibPlfLfo = 746;

// Bytes of the table stream, read in place.
using TWsBytes = std::span<const uint8_t>;

inline Byte WsByte(TWsBytes D, size_t Pos) { return Pos < D.size() ? D[Pos] : 0; }

// Count bytes from Pos into Out, as far as the data reaches.
void WsCopy(const uint8_t* D, size_t Size, size_t Pos, Byte* Out, size_t Count) {
  if (Pos < Size) std::memcpy(Out, D + Pos, std::min(Count, Size - Pos));
}
void WsCopy(TWsBytes D, size_t Pos, Byte* Out, size_t Count) { WsCopy(D.data(), D.size(), Pos, Out, Count); }

// Count UTF-16 characters at Pos, cut at End.
String WsChars(const TBytes& D, size_t Pos, size_t Count, size_t End) {
  String s;
  End = std::min(End, D.size());
  if (Pos < End) WordDecodeUTF16LE(s, D.data() + Pos, std::min(Count, (End - Pos) / 2));
  return s;
}

// Where the null-terminated UTF-16 text at Pos ends; the end of the data ends it too.
size_t WsZEnd(TWsBytes D, size_t Pos) {
  size_t end = Pos;
  while (end + 2 <= D.size() && (D[end] | D[end + 1]) != 0) end += 2;
  return end;
}

String WsUTF16(TWsBytes D, size_t Pos, size_t End) {
  String s;
  if (End > Pos) WordDecodeUTF16LE(s, D.data() + Pos, (End - Pos) / 2);
  return s;
}

// The font record (FFN) at Pos.
void WsFont(TWsBytes D, size_t Pos, TWordFont& AFont) {
  const size_t nameEnd = WsZEnd(D, Pos + 40), altEnd = WsByte(D, Pos + 5) ? WsZEnd(D, nameEnd + 2) : 0;
  TWordFont& f = AFont;
  WsCopy(D, Pos, f.Ffn, 39);
  f.Name = WsUTF16(D, Pos + 40, nameEnd);
  if ((f.Name.size() > 1 && f.Name[0] == 0x6977 && f.Name[1] == 0x4F53) || f.Name.rfind(u"KaiTi", 0) == 0) f.Name = u"KaiTi";
  if (altEnd) {
    f.AltName = WsUTF16(D, nameEnd + 2, altEnd);
    if (HasCJKChars(f.Name) && !f.AltName.empty() && !HasCJKChars(f.AltName)) f.Name = f.AltName;
  }
}

// Where the next font record starts: the table gives each record's length in its
// first byte.
size_t WsFontEnd(TWsBytes D, size_t Pos) { return Pos + 1 + WsByte(D, Pos); }

// Reads one LVL at Pos and moves Pos past it; false when its fixed part is missing.
// Plain text (ATextOnly) needs no paragraph properties of the level, and its
// character properties for a bullet's font only.
bool WsReadListLevel(const TBytes& D, size_t& Pos, TLVLF& Level, bool ATextOnly) {
  if (Pos + 28 > D.size()) return false;
  WsCopy(D, Pos, Level.Lvlf, 28);
  Pos += 28;
  const size_t papx = Level.Lvlf[25], chpx = Level.Lvlf[24];
  if (!ATextOnly) Level.Props.Parse(D.data(), D.size(), Pos, Integer(papx), false);
  Pos += papx;
  if (!ATextOnly || Level.Nfc() == wnfBullet) Level.Props.Parse(D.data(), D.size(), Pos, Integer(chpx), false);
  Pos += chpx;
  const size_t count = size_t(WordLE16(D, Pos));
  Pos += 2;
  Level.NumberText = WsChars(D, Pos, count, D.size());
  Pos += 2 * count;
  return true;
}

}  // namespace

void TWordDocument::ReadStyleSheet() {
  // The style sheet usually opens the table stream: its fc may be 0.
  const size_t at = TableAt(WsFibStshf, true);
  if (at == SIZE_MAX) return;
  const TBytes& t = FTableStream->Bytes();
  const uint8_t* const d = t.data() + at;
  const size_t size = size_t(Cardinal(FibLong(WsFibStshf + 4)));
  const size_t cbStshi = size >= 2 ? size_t(d[0] | (d[1] << 8)) : 0;
  WsCopy(d, size, 2, StyleSheet.Stshi, 18);
  DefaultFont = StyleSheet.Stshi[12] | (StyleSheet.Stshi[13] << 8);
  DefaultFontFE = StyleSheet.Stshi[14] | (StyleSheet.Stshi[15] << 8);
  size_t pos = cbStshi + 2;
  // The count the header gives (each style takes two bytes at least), so that the
  // styles are not moved as they are added.
  const size_t room = std::min<size_t>(StyleSheet.Stshi[0] | (StyleSheet.Stshi[1] << 8), size / 2);
  // Plain text reads a style when a paragraph's chain first reaches it (a document
  // uses few of the styles it defines): until then only where its bytes lie.
  if (TextOnly)
    FStyleAt.reserve(room);
  else
    StyleSheet.Styles.reserve(room);
  while (size > 1 && pos < size - 1) {
    const size_t cbStd = size_t(d[pos] | (d[pos + 1] << 8));
    pos += 2;
    // The style's bytes: nothing read past their end.
    const size_t end = std::min(pos + cbStd, size);
    if (TextOnly)
      FStyleAt.push_back({cbStd ? at + pos : SIZE_MAX, at + end});
    else if (TWordStyleItem& s = StyleSheet.Styles.emplace_back(); cbStd)
      ReadStyle(d + pos, end - pos, s);
    pos += cbStd + (cbStd & 1);
  }
  // Room for every style read, taken once: none moves.
  FTextStyles.reserve(FStyleAt.size());
}

void TWordDocument::ReadStyle(const uint8_t* Bytes, size_t Size, TWordStyleItem& Style) {
  TWordStyleItem& s = Style;
  s.Empty = false;
  auto word = [&](size_t q) { return q + 2 <= Size ? size_t(Bytes[q] | (Bytes[q + 1] << 8)) : 0; };
  WsCopy(Bytes, Size, 0, s.Stdf, 10);
  size_t q = 10;
  if ((StyleSheet.Stshi[2] | (StyleSheet.Stshi[3] << 8)) == 18) {
    WsCopy(Bytes, Size, 10, s.StdfPost2000, 8);
    q = 18;
  }
  const size_t nameLen = word(q);
  // Plain text needs no names and no character formatting: the paragraph
  // properties it reads of a paragraph style.
  if (!TextOnly && q + 2 < Size) WordDecodeUTF16LE(s.Name, Bytes + q + 2, std::min(nameLen, (Size - q - 2) / 2));
  q += 2 + 2 * nameLen + 2;
  const Integer stk = s.Stk();
  if (stk != 3 && stk != 4)
    for (Integer u = 0; u < s.Cupx() && q + 2 <= Size; ++u) {
      const size_t len = word(q);
      q += 2;
      if (!TextOnly || (stk == 1 && u == 0))
        s.Props.Parse(Bytes, Size, q, Integer(len), stk != 2 && u == 0, TextOnly);
      q += len + (len & 1);
    }
}

const TWordStyleItem& TWordDocument::StyleAt(size_t Istd) {
  if (FStyleAt.empty()) return StyleSheet.Styles[Istd];
  // An empty style reads as a style of nothing.
  static const TWordStyleItem none;
  TWordStylePlace& at = FStyleAt[Istd];
  if (at.Read < 0) {
    if (at.From == SIZE_MAX) return none;
    at.Read = Integer(FTextStyles.size());
    ReadStyle(FTableStream->Bytes().data() + at.From, at.To - at.From, FTextStyles.emplace_back());
  }
  return FTextStyles[size_t(at.Read)];
}

void TWordDocument::ReadFonts() {
  const TWsBytes d = TableView(WsFibSttbfFfn);
  if (d.empty()) return;
  const Integer count = WsByte(d, 0) | (WsByte(d, 1) << 8);
  Fonts.reserve(std::min<size_t>(size_t(count), d.size() / 42));
  for (size_t i = 0, pos = 4; i < size_t(count) && pos < d.size(); ++i, pos = WsFontEnd(d, pos))
    WsFont(d, pos, Fonts.emplace_back());
}

String TWordDocument::FontNameAt(size_t Index) {
  if (!Fonts.empty()) return Index < Fonts.size() ? Fonts[Index].Name : String();
  // Plain text needs the fonts of bullets only: the table (read in place) is walked
  // once and a font read when asked for.
  if (!FFontsWalked) {
    FFontsWalked = true;
    FFontData = TableView(WsFibSttbfFfn);
    const size_t count = size_t(WsByte(FFontData, 0) | (WsByte(FFontData, 1) << 8));
    // A font record takes 42 bytes at least.
    FFontAt.reserve(std::min(count, FFontData.size() / 42));
    for (size_t i = 0, pos = 4; i < count && pos < FFontData.size(); ++i) {
      FFontAt.push_back(pos);
      pos = WsFontEnd(FFontData, pos);
    }
    FFontNames.resize(FFontAt.size());
  }
  if (Index >= FFontAt.size()) return String();
  if (!FFontNames[Index]) {
    TWordFont f;
    WsFont(FFontData, FFontAt[Index], f);
    FFontNames[Index] = std::move(f.Name);
  }
  return *FFontNames[Index];
}

void TWordDocument::ReadLists() {
  // The levels follow the list table, past its lcb, and the override levels the
  // override records: both are read in the table stream up to its end.
  const size_t lst = TableAt(WsFibPlcfLst), lfo = TableAt(WsFibPlfLfo);
  if (lst == SIZE_MAX && lfo == SIZE_MAX) return;
  const TBytes& t = FTableStream->Bytes();
  if (lst != SIZE_MAX) {
    const Integer cLst = WordLE16(t, lst);
    size_t pos = lst + 2, levels = 0;
    Lists.reserve(std::min<size_t>(size_t(cLst), (t.size() - lst) / 28));
    for (Integer i = 0; i < cLst && pos + 28 <= t.size(); ++i, pos += 28) {
      Lists.emplace_back();
      WsCopy(t, pos, Lists.back().Lstf, 28);
      levels += Lists.back().SimpleList() ? 1 : 9;
    }
    // Where each level starts: a level is read when a paragraph's list asks for it
    // (FindListLevel), as documents define many more lists than they use. A level
    // takes 30 bytes at least.
    FListLevelAt.reserve(std::min(levels, (t.size() - lst) / 30));
    for (size_t j = 0; j < levels && pos + 28 <= t.size(); ++j) {
      FListLevelAt.push_back(pos);
      pos += 28 + size_t(t[pos + 25]) + size_t(t[pos + 24]);
      pos += 2 + 2 * size_t(WordLE16(t, pos));
    }
    // Made as far as a level is asked for, never moved.
    ListLevels.reserve(FListLevelAt.size());
  }
  if (lfo == SIZE_MAX) return;
  // The lists by lsid, the first of an lsid found first.
  std::vector<std::pair<Integer, Integer>> byLsid(Lists.size());
  for (size_t i = 0; i < Lists.size(); ++i) byLsid[i] = {Lists[i].Lsid(), Integer(i)};
  std::sort(byLsid.begin(), byLsid.end());
  const Int64 lfoMac = Cardinal(WordLE32(t, lfo));
  size_t pos = lfo + 4;
  Overrides.reserve(size_t(std::min<Int64>(lfoMac, Int64((t.size() - lfo) / 16))));
  for (Int64 i = 0; i < lfoMac && pos + 16 <= t.size(); ++i, pos += 16) {
    TWordListOverrideData& o = Overrides.emplace_back();
    o.Lsid = WordLE32(t, pos);
    o.Byte13 = WsByte(t, pos + 13);
    if (auto it = std::lower_bound(byLsid.begin(), byLsid.end(), std::pair<Integer, Integer>{o.Lsid, INT32_MIN});
        it != byLsid.end() && it->first == o.Lsid)
      o.ListIndex = it->second;
    o.LevelCount = WsByte(t, pos + 12);
  }
  for (size_t i = 0; i < Overrides.size() && pos < t.size(); ++i) {
    pos += 4;
    for (Integer k = 0; k < Overrides[i].LevelCount && pos + 8 <= t.size(); ++k) {
      TWordOverrideLevel l;
      l.StartAt = WordLE32(t, pos);
      l.Flags = Cardinal(WordLE32(t, pos + 4));
      l.Level = l.Flags & 0x0F;
      l.Formatting = l.Flags & 0x20;
      pos += 8;
      if (l.Formatting && !WsReadListLevel(t, pos, l.Format, TextOnly)) l.Formatting = false;
      Overrides[i].Levels.push_back(std::move(l));
    }
  }
}

const TLVLF* TWordDocument::FindListLevel(Integer Override, Integer Level) {
  if (Override < 1 || size_t(Override) > Overrides.size() || Level < 0) return nullptr;
  const TWordListOverrideData& o = Overrides[size_t(Override - 1)];
  for (const TWordOverrideLevel& l : o.Levels)
    if (l.Level == Level && l.Formatting) return &l.Format;
  if (o.ListIndex < 0) return nullptr;
  size_t index = size_t(Level);
  for (Integer i = 0; i < o.ListIndex; ++i) index += Lists[size_t(i)].SimpleList() ? 1 : 9;
  if (index >= std::max(ListLevels.size(), FListLevelAt.size())) return nullptr;
  if (index < FListLevelAt.size() && FListLevelAt[index] != SIZE_MAX) {
    if (ListLevels.size() <= index) ListLevels.resize(index + 1);
    size_t pos = std::exchange(FListLevelAt[index], SIZE_MAX);
    WsReadListLevel(FTableStream->Bytes(), pos, ListLevels[index], TextOnly);
  }
  return &ListLevels[index];
}

bool TWordDocument::ListItemOf(const TWordPropertyList& Props, Integer& Override, Integer& Level) const {
  const Integer istd = Props.StyleIndex;
  if (istd >= 1 && istd <= 9) return false;
  if (const TWordProperty* o = Props.Find(sprmPOutLvl); o && o->OpByte(0) <= 5) return false;
  const TWordProperty* ilfo = Props.Find(sprmPIlfo);
  if (!ilfo) return false;
  const Integer v = ilfo->OpWord(0);
  if (v == 0 || v == 0xF801) return false;
  Override = v < 0xF802 ? v : 65536 - v;
  if (Override < 1 || size_t(Override) > Overrides.size()) return false;
  if (Overrides[size_t(Override - 1)].ListIndex < 0) return false;
  const TWordProperty* ilvl = Props.Find(sprmPIlvl);
  if (!ilvl || ilvl->OpByte(0) > 11) return false;
  Level = ilvl->OpByte(0);
  return true;
}

void TWordDocument::ListLevelsOf(Integer Override, TWordListLevel* Levels, Integer Count) {
  for (Integer j = 0; j < std::min(Count, kWordListLevels); ++j) {
    TWordListLevel& l = Levels[j];
    const TLVLF* f = FindListLevel(Override, j);
    if (!f) continue;
    l.Format = f->Nfc();
    l.Text = f->NumberText;
    l.StartAt = f->StartAt();
    // fNoRestart: the level starts again after ilvlRestartLim's level only.
    if (f->Lvlf[5] & 8) l.RestartAfter = f->Lvlf[26] ? f->Lvlf[26] - 1 : -2;
    // The font maps a bullet's character only.
    if (l.Format == wnfBullet) {
      const TWordProperty* font = f->Props.Find(sprmCSymbol);
      l.FontName = FontNameAt(font ? font->OpByte(0) : size_t(f->Props.ValueOr(sprmCRgFtc0, -1)));
    }
    // Plain text writes no item's formatting.
    if (!TextOnly) ReadWordParaProps(f->Props, l.Para);
  }
}
