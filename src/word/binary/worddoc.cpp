#include "word/binary/worddoc.h"
#include "word/binary/wordsprms.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "core/faststring.h"
#include "core/htmlnode.h"
#include "rtl/codepages.h"

namespace {

// FIB offsets of the fields read here.
constexpr size_t WdFibLid = 6;
constexpr size_t WdFibFlags = 10;
constexpr size_t WdFibFcMin = 24;
constexpr size_t WdFibFcMac = 28;
[[maybe_unused]] constexpr size_t WdFibCcpText = 76;
constexpr size_t WdFibClx = 418;
constexpr size_t WdFibBteChpx = 250;
constexpr size_t WdFibBtePapx = 258;
// Where the parts of the FIB after FibBase are kept.
constexpr size_t WdFibRgW = 34;
constexpr size_t WdFibRgLw = 64;
constexpr size_t WdFibRgFcLcb = 154;


inline Integer WdLong(const uint8_t* P) { return Integer(P[0] | (P[1] << 8) | (P[2] << 16) | (Cardinal(P[3]) << 24)); }
inline Integer WdWord(const uint8_t* P) { return P[0] | (P[1] << 8); }

// Count bytes at Pos lie inside a buffer of Size bytes.
inline bool WdInside(Int64 Pos, Int64 Count, size_t Size) { return Pos >= 0 && Count >= 0 && Pos + Count <= Int64(Size); }

// Bytes of the caller's, read in place.
class TWdBytesView : public TCustomMemoryStream {
 public:
  explicit TWdBytesView(const TBytes& ABytes) { SetPointer(const_cast<uint8_t*>(ABytes.data()), Int64(ABytes.size())); }
  using TCustomMemoryStream::Write;
  Integer Write(const void*, Integer) override { return 0; }
};

}  // namespace

// Copied whole where the machine's order and the bytes' alignment allow (a
// document's text is most of its bytes).
void WordDecodeUTF16LE(String& Out, const uint8_t* P, size_t Count) {
  if constexpr (std::endian::native == std::endian::little) {
    if (reinterpret_cast<uintptr_t>(P) % alignof(Char) == 0) {
      Out.assign(reinterpret_cast<const Char*>(P), Count);
      return;
    }
  }
  Out.resize(Count);
  for (size_t k = 0; k < Count; ++k) Out[k] = Char(WdWord(P + 2 * k));
}

VM_IMPLEMENT_CLASS(TWordDocument)

// The style indexer serves the HTML only: Parse makes it when it writes that.
TWordDocument::TWordDocument() = default;

TWordDocument::~TWordDocument() {
  FTableStream.reset();
  FDataStream.reset();
  FIndexer.reset();
}

Integer TWordDocument::FibWord(size_t Offset) const { return Offset + 2 <= FFib.size() ? WdWord(&FFib[Offset]) : 0; }

Integer TWordDocument::FibLong(size_t Offset) const { return Offset + 4 <= FFib.size() ? WdLong(&FFib[Offset]) : 0; }

Integer TWordDocument::LanguageCodePage(Integer Lid) {
  switch (Lid) {
    case 1025: case 1056: case 1065: case 2049: case 3073: case 4097: case 5121: case 6145: case 7169:
    case 8193: case 9217: case 10241: case 11265: case 12289: case 12361: case 13313: case 14337: case 16385:
      return 1256;
    case 1026: case 1049: case 1058: case 1059: case 1071: case 1087: case 1088: case 1092: case 1104:
    case 2092: case 2115: case 3098:
      return 1251;
    case 1029: case 1038: case 1045: case 1048: case 1050: case 1051: case 1052: case 1060: case 2074:
      return 1250;
    case 1032:
      return 1253;
    case 1037:
      return 1255;
    case 1055: case 1068: case 1091:
      return 1254;
    case 1061: case 1062: case 1063:
      return 1257;
    case 1066:
      return 1258;
    default:
      return 1252;
  }
}

const TBytes& TWordDocument::MainBytes() const { return static_cast<TBytesStream*>(FMainStream.get())->Bytes(); }

const TBytes& TWordDocument::DataBytes() {
  if (!FDataRead) {
    FDataRead = true;
    if (FContainer && FContainer->IndexOf(u"Data") >= 0) FDataStream = FContainer->GetStream(u"Data");
  }
  static const TBytes none;
  return FDataStream ? FDataStream->Bytes() : none;
}

size_t TWordDocument::TableAt(size_t FcOffset, bool ZeroFc) const {
  const Int64 fc = Cardinal(FibLong(FcOffset)), lcb = Cardinal(FibLong(FcOffset + 4));
  if ((fc == 0 && !ZeroFc) || lcb == 0 || !FTableStream || !WdInside(fc, lcb, FTableStream->Bytes().size()))
    return SIZE_MAX;
  return size_t(fc);
}

TBytes TWordDocument::TableData(size_t FcOffset, bool ZeroFc) const {
  const std::span<const uint8_t> v = TableView(FcOffset, ZeroFc);
  return TBytes(v.begin(), v.end());
}

std::span<const uint8_t> TWordDocument::TableView(size_t FcOffset, bool ZeroFc) const {
  const size_t fc = TableAt(FcOffset, ZeroFc);
  if (fc == SIZE_MAX) return {};
  return std::span<const uint8_t>(FTableStream->Bytes()).subspan(fc, size_t(Cardinal(FibLong(FcOffset + 4))));
}

void TWordDocument::ReadFib() {
  const TBytes& m = MainBytes();
  auto copy = [&](size_t From, size_t To, size_t Count) {
    if (From >= m.size()) return;
    Count = std::min(Count, m.size() - From);
    memcpy(&FFib[To], &m[From], Count);
  };
  copy(0, 0, 32);
  FCodePage = LanguageCodePage(FibWord(WdFibLid));
  if (IsWord6()) return;
  size_t pos = 32;
  auto word = [&]() -> Integer { return pos + 2 <= m.size() ? WdWord(&m[pos]) : 0; };
  const Integer csw = word();
  copy(pos, 32, 2);
  pos += 2;
  copy(pos, WdFibRgW, size_t(std::min(csw, 14)) * 2);
  pos += size_t(csw) * 2;
  const Integer cslw = word();
  copy(pos, 62, 2);
  pos += 2;
  copy(pos, WdFibRgLw, size_t(std::min(cslw, 22)) * 4);
  pos += size_t(cslw) * 4;
  const Integer cb = word();
  copy(pos, 152, 2);
  pos += 2;
  copy(pos, WdFibRgFcLcb, size_t(std::min(cb, 93)) * 8);
}

void TWordDocument::LoadFromBytes(const TBytes& ABytes) {
  // The HTML reads pictures after the load: it keeps a copy of the file.
  if (!TextOnly) return THtOfficeBinaryDocument::LoadFromBytes(ABytes);
  TWdBytesView view(ABytes);
  // Nothing is read of the file after the load, which fails or not: the container
  // and the source go with the view.
  struct TRelease {
    TWordDocument& Doc;
    ~TRelease() {
      Doc.FContainer.reset();
      Doc.FSource = nullptr;
    }
  } release{*this};
  LoadFromStream(&view);
}

void TWordDocument::Parse() {
  THtOfficeBinaryDocument::Parse();
  FMainStream = FContainer->GetStream(u"WordDocument");
  ReadFib();
  if (FibWord(WdFibFlags) & 0x100) throw EHtOfficeFileEncrypted(u"File is encrypted");
  const Integer flags = FibWord(WdFibFlags);
  if (!IsWord6()) {
    const char16_t* name = (flags & 0x200) || FContainer->IndexOf(u"0Table") <= 0 ? u"1Table" : u"0Table";
    FTableStream = FContainer->GetStream(name);
  }
  ReadText();
  if (TextOnly) {
    // The text keeps the paragraphs' list markers and table cells; the lists (and
    // the fonts of their bullets) are read at the first list item (FillModel).
    if (!IsWord6()) {
      ReadStyleSheet();
      ReadParagraphs();
    }
    return;
  }
  FIndexer.reset(new TStyleIndexer());
  if (!IsWord6()) {
    FListsRead = true;
    ReadFonts();
    ReadStyleSheet();
    ReadFootnotes();
    ReadAnnotations();
    ReadBookmarks();
    ReadLists();
    ReadParagraphs();
    ReadRuns();
    ReadSections();
    ReadHeadersFooters();
    ReadDrawingAnchors();
    ReadDrawings();
  }
  RenderBody();
}

String TWordDocument::GetFontName(Integer Index) {
  return Index >= 0 && size_t(Index) < Fonts.size() ? Fonts[size_t(Index)].Name : String();
}

String TWordDocument::GetText(const THtTextCallback& OnText) {
  if (!IsWord6() && !Text.empty()) return PlainText(OnText);
  TFastString s;
  for (const TWordTextBlock& b : Text) {
    s.Add(b.Text).Add(u" ");
    if (OnText && !OnText(this, s)) break;
  }
  return s.AsString();
}

// ---- Text pieces ------------------------------------------------------------------

void TWordDocument::AddTextBlock(TWordTextBlock&& Block) {
  // 8-bit pieces count their bytes; 16-bit ones the characters of their byte
  // length. The end is compared inclusively, so the count is not taken from it.
  Block.CharCount = Block.CharShift ? (Block.EndPos - Block.StartPos + 1) >> 1 : Block.EndPos - Block.StartPos;
  auto at = std::find_if(Text.begin(), Text.end(), [&](const TWordTextBlock& b) { return b.EndPos >= Block.EndPos; });
  Text.insert(at, std::move(Block));
}

void TWordDocument::ReadWord6Text() {
  const TBytes& m = MainBytes();
  const Integer fcMin = FibLong(WdFibFcMin), fcMac = FibLong(WdFibFcMac);
  if (fcMin < 0 || fcMac < fcMin || size_t(fcMin) >= m.size()) return;
  const size_t count = std::min<size_t>(size_t(fcMac) - size_t(fcMin) + 1, m.size() - size_t(fcMin));
  TWordTextBlock b;
  b.StartPos = fcMin;
  b.EndPos = fcMac;
  b.Is8Bit = 1;
  b.Text = CodePageToString(&m[size_t(fcMin)], count, Cardinal(FCodePage));
  AddTextBlock(std::move(b));
}

void TWordDocument::ReadText() {
  if (IsWord6()) {
    ReadWord6Text();
  } else {
    const std::span<const uint8_t> clx = TableView(WdFibClx);
    const TBytes& m = MainBytes();
    size_t pos = 0;
    while (pos < clx.size()) {
      const Byte kind = clx[pos];
      if (kind == 1) {
        if (pos + 3 > clx.size()) break;
        pos += 3 + size_t(WdWord(&clx[pos + 1]));
      } else if (kind == 2) {
        if (pos + 5 > clx.size()) break;
        const Int64 lcb = Cardinal(WdLong(&clx[pos + 1]));
        pos += 5;
        // The piece table holds n + 1 positions and n descriptors; only what
        // lies in the CLX is read.
        const Int64 room = std::min<Int64>(lcb, Int64(clx.size() - pos));
        const Int64 n = room >= 16 ? (room - 4) / 12 : 0;
        const uint8_t* cps = &clx[pos];
        const uint8_t* pcds = cps + 4 * (n + 1);
        for (Int64 i = 0; i < n; ++i) {
          const Int64 cch = Int64(WdLong(cps + 4 * (i + 1))) - WdLong(cps + 4 * i);
          const Cardinal fcRaw = Cardinal(WdLong(pcds + 8 * i + 2));
          const Int64 fc = fcRaw & 0x3FFFFFFF;
          if (cch <= 0) continue;
          TWordTextBlock b;
          b.Prm = Word(WdWord(pcds + 8 * i + 6));
          if (fcRaw & 0x40000000) {
            if (!WdInside(fc / 2, cch, m.size())) continue;
            b.StartPos = Integer(fc / 2);
            b.EndPos = Integer(fc / 2 + cch);
            b.Is8Bit = 1;
            b.Text = CodePageToString(&m[size_t(fc / 2)], size_t(cch), Cardinal(FCodePage));
          } else {
            if (!WdInside(fc, 2 * cch, m.size()) || fc + 2 * cch > 0x7FFFFFFF) continue;
            b.StartPos = Integer(fc);
            b.EndPos = Integer(fc + 2 * cch);
            b.CharShift = 1;
            WordDecodeUTF16LE(b.Text, &m[size_t(fc)], size_t(cch));
          }
          AddTextBlock(std::move(b));
        }
        break;
      } else {
        ReadWord6Text();
        break;
      }
    }
  }
  IndexText();
}

void TWordDocument::IndexText() {
  FCharsBefore.assign(Text.size() + 1, 0);
  for (size_t i = 0; i < Text.size(); ++i) FCharsBefore[i + 1] = FCharsBefore[i] + Text[i].CharCount;
}

Integer TWordDocument::FCToCP(Integer Pos) const {
  auto it = std::lower_bound(Text.begin(), Text.end(), Pos, [](const TWordTextBlock& b, Integer p) { return b.EndPos < p; });
  const size_t i = size_t(it - Text.begin());
  Int64 r = FCharsBefore[i];
  if (it != Text.end()) r += ((Int64(Pos) - it->StartPos) >> it->CharShift) + 1;
  return Integer(std::clamp<Int64>(r, -0x7FFFFFFF, 0x7FFFFFFF));
}

namespace {

// Count characters from the 1-based Index of Text, cut at its ends.
StringView WdChars(const String& Text, Int64 Index, Int64 Count) {
  if (Index < 1) {
    Count += Index - 1;
    Index = 1;
  }
  if (Index > Int64(Text.size()) || Count <= 0) return StringView();
  Count = std::min<Int64>(Count, Int64(Text.size()) - Index + 1);
  return StringView(Text).substr(size_t(Index - 1), size_t(Count));
}

void WdCopyChars(String& Out, const String& Text, Int64 Index, Int64 Count) { Out.append(WdChars(Text, Index, Count)); }

}  // namespace

String TWordDocument::GetFCRangeText(Integer First, Integer Last) const {
  String r;
  const StringView chars = GetFCRange(First, Last, r);
  if (chars.data() != r.data()) r.assign(chars);
  return r;
}

StringView TWordDocument::GetFCRange(Integer First, Integer Last, String& Scratch) const {
  Scratch.clear();
  if (Text.empty()) return Scratch;
  First = std::max(First, Text.front().StartPos);
  if (Last < First) return Scratch;
  auto it = std::lower_bound(Text.begin(), Text.end(), First, [](const TWordTextBlock& b, Integer p) { return b.EndPos < p; });
  for (; it != Text.end(); ++it) {
    const Int64 from = std::max(First, it->StartPos);
    const StringView chars = WdChars(it->Text, ((from - it->StartPos) >> it->CharShift) + 1, ((Int64(Last) - from) >> it->CharShift) + 1);
    // A range inside one piece is that piece's text.
    if (it->EndPos >= Last && Scratch.empty()) return chars;
    Scratch.append(chars);
    if (it->EndPos >= Last) break;
  }
  return Scratch;
}

String TWordDocument::GetCPRangeText(Integer First, Integer Last) const {
  String r;
  if (Last < First || Text.empty()) return r;
  // The block holding First: the first whose running total reaches it.
  auto it = std::lower_bound(FCharsBefore.begin() + 1, FCharsBefore.end(), Int64(First));
  if (it == FCharsBefore.end()) return r;
  size_t i = size_t(it - FCharsBefore.begin()) - 1;
  WdCopyChars(r, Text[i].Text, Int64(First) - FCharsBefore[i], Int64(Last) - First + 1);
  for (++i; i < Text.size() && FCharsBefore[i] < Last; ++i)
    WdCopyChars(r, Text[i].Text, 1, Int64(Last) - FCharsBefore[i]);
  return r;
}

// ---- Paragraph and run tables -----------------------------------------------------

void TWordDocument::ReadPropertyBlock(TWordPropertyList& List, Int64 Pos, const TBytes& Stream) {
  List.Clear();
  if (!WdInside(Pos, 2, Stream.size())) return;
  const Integer len = WdWord(&Stream[size_t(Pos)]);
  if (!WdInside(Pos + 2, len, Stream.size())) return;
  List.Parse(Stream.data(), Stream.size(), size_t(Pos + 2), len, false);
}

namespace {

// Calls Page(fkp, crun) for every 512-byte FKP of the main stream that a bin table
// names; a BX entry takes EntrySize bytes after the page's crun + 1 positions.
template <class F>
void WdForEachFKP(std::span<const uint8_t> Bte, const TBytes& Main, size_t EntrySize, F&& Page) {
  if (Bte.size() < 4) return;
  const size_t n = (Bte.size() - 4) / 8;
  for (size_t k = 0; k < n; ++k) {
    const Int64 at = Int64(Cardinal(WdLong(&Bte[4 * (n + 1) + 4 * k])) & 0x3FFFFF) * 512;
    if (!WdInside(at, 512, Main.size())) continue;
    const uint8_t* fkp = &Main[size_t(at)];
    Page(fkp, std::min<size_t>(fkp[511], (511 - 4) / (4 + EntrySize)));
  }
}

// The property records of one FKP page by their offset: entries that share one are
// read once. Only the entries set are emptied for the next page.
class TWdPageRecords {
 public:
  TWordParaStyle* At(size_t Offset) const { return FAt[Offset]; }
  void Put(size_t Offset, TWordParaStyle* Style) {
    if (!FAt[Offset]) FSet[FCount++] = uint16_t(Offset);
    FAt[Offset] = Style;
  }
  void NextPage() {
    while (FCount > 0) FAt[FSet[--FCount]] = nullptr;
  }

 private:
  TWordParaStyle* FAt[512] = {};
  uint16_t FSet[512];
  size_t FCount = 0;
};

// The styles of property records by the records' bytes: a few compared in turn, more
// through a hash map.
class TWdRecordIndex {
 public:
  // The style of those bytes, null when none is set yet; valid until the next call.
  TWordParaStyle*& operator[](std::string_view Bytes) {
    if (FMap.empty()) {
      for (size_t i = 0; i < FCount; ++i)
        if (FFew[i].first == Bytes) return FFew[i].second;
      if (FCount < FFew.size()) return (FFew[FCount++] = {Bytes, nullptr}).second;
      FMap.reserve(2 * FFew.size());
      for (const auto& [bytes, style] : FFew) FMap.emplace(bytes, style);
    }
    return FMap[Bytes];
  }

 private:
  std::array<std::pair<std::string_view, TWordParaStyle*>, 16> FFew;
  size_t FCount = 0;
  std::unordered_map<std::string_view, TWordParaStyle*> FMap;
};

}  // namespace

void TWordDocument::ReadParagraphs() {
  const size_t firstStyle = ParaStyles.size();
  TWdPageRecords records;
  // The keys are views of the main stream, which outlives the index.
  TWdRecordIndex byBytes;
  // The last record read, when it parses the same wherever it lies: a paragraph
  // mostly repeats the one before.
  std::string_view lastRecord;
  TWordParaStyle* lastStyle = nullptr;
  const std::span<const uint8_t> bte = TableView(WdFibBtePapx);
  // Plain text looks records up by their bytes for the pages after the first only: a
  // document of one page shares them by their place in it. (The HTML makes a
  // paragraph format per shared record.)
  const bool pages = !TextOnly || bte.size() >= 4 + 2 * 8;
  size_t count = 0;
  WdForEachFKP(bte, MainBytes(), 13, [&](const uint8_t*, size_t crun) { count += crun; });
  Paragraphs.reserve(Paragraphs.size() + count);
  WdForEachFKP(bte, MainBytes(), 13, [&](const uint8_t* fkp, size_t crun) {
    records.NextPage();
    for (size_t i = 0; i < crun; ++i) {
      const Byte offset = fkp[4 * (crun + 1) + 13 * i];
      if (offset == 0) continue;
      size_t p = 2 * size_t(offset);
      while (p < 511 && fkp[p] == 0) ++p;
      if (p >= 511) continue;
      // A length byte cb gives 2 x cb - 1 bytes of istd and grpprl; after a 0 the
      // next byte gives 2 x cb.
      const Integer len = p == 2 * size_t(offset) ? 2 * fkp[p] - 1 : 2 * fkp[p];
      ++p;
      TWordPara para;
      para.StartPos = WdLong(fkp + 4 * i);
      para.EndPos = WordClampInt(Int64(WdLong(fkp + 4 * (i + 1))) - 1);
      para.Style = records.At(p);
      if (!para.Style) {
        // A record that would run past its page is taken as missing.
        const bool inPage = p + size_t(len) <= 511;
        // Records of the same bytes (most paragraphs repeat a few) share one style,
        // parsed and resolved once. A record ending two bytes or more before its
        // page, whose parse reads nothing past it, parses the same wherever it lies:
        // the next record of its bytes takes its style.
        const bool clear = pages && inPage && p + size_t(len) <= 509;
        const std::string_view record(reinterpret_cast<const char*>(fkp + p), clear ? size_t(len) : 0);
        if (clear && record == lastRecord) {
          para.Style = lastStyle;
        } else {
          // A record at its page's end (each page's first) is told by the bytes its
          // parse reads, found without parsing; another by its own bytes, which name
          // its parse when the parse reads nothing past them.
          TWordParaStyle** same = nullptr;
          if (clear) {
            same = &byBytes[record];
          } else if (const size_t end = pages && inPage ? TWordPropertyList::ParsedEnd(fkp, 511, p, len, true) : SIZE_MAX;
                     end != SIZE_MAX) {
            same = &byBytes[std::string_view(reinterpret_cast<const char*>(fkp + p), end - p)];
          }
          para.Style = same ? *same : nullptr;
          if (!para.Style) {
            para.Style = &ParaStyles.emplace_back();
            const size_t end = inPage ? para.Style->Own.Parse(fkp, 511, p, len, true, TextOnly) : SIZE_MAX;
            if (same && (!clear || end == p + size_t(len))) *same = para.Style;
          }
          lastRecord = clear && *same == para.Style ? record : std::string_view();
          lastStyle = para.Style;
        }
        records.Put(p, para.Style);
      }
      Paragraphs.push_back(para);
    }
  });
  for (size_t i = firstStyle; i < ParaStyles.size(); ++i) ResolveParagraphStyle(Integer(i));
}

void TWordDocument::ReadRuns() {
  TWdPageRecords shared;
  WdForEachFKP(TableView(WdFibBteChpx), MainBytes(), 1, [&](const uint8_t* fkp, size_t crun) {
    shared.NextPage();
    for (size_t i = 0; i < crun; ++i) {
      const Byte offset = fkp[4 * (crun + 1) + i];
      if (offset == 0) continue;
      const size_t p = 2 * size_t(offset);
      if (p >= 511) continue;
      TWordPara run;
      run.StartPos = WdLong(fkp + 4 * i);
      run.EndPos = WordClampInt(Int64(WdLong(fkp + 4 * (i + 1))) - 1);
      run.Style = shared.At(p);
      if (!run.Style) {
        run.Style = &ParaStyles.emplace_back();
        shared.Put(p, run.Style);
        const Integer len = fkp[p];
        if (p + 1 + size_t(len) <= 511) run.Style->Own.Parse(fkp, 511, p + 1, len, false);
      }
      Runs.push_back(run);
    }
  });
}

void TWordDocument::ResolveParagraphStyle(Integer Index) {
  if (Index < 0 || size_t(Index) >= ParaStyles.size()) return;
  TWordParaStyle* ps = &ParaStyles[size_t(Index)];
  TWordPropertyList& merged = ps->Merged;
  merged.Clear();
  merged.StyleIndex = ps->Own.StyleIndex;
  // The chain ends with the default paragraph style (istd 0), whose spacing is
  // every paragraph's unless a nearer style says otherwise; its character
  // formatting is the document's (a rule of the style sheet), not each paragraph's.
  const Integer count = Integer(std::max(StyleSheet.Styles.size(), FStyleAt.size()));
  if (count > 0 && FNormalPara.Items.empty())
    for (const TWordProperty& p : StyleAt(0).Props.Items)
      if (((p.Sprm >> 10) & 7) == 1) FNormalPara.Items.push_back(p);
  // Calls Take with each style of the chain from the paragraph's own outwards.
  auto chain = [&](auto&& Take) {
    Integer a = ps->Own.StyleIndex;
    for (Integer step = 0; step < 6; ++step) {
      if (a < 0 || a >= count) break;
      const TWordStyleItem& s = StyleAt(size_t(a));
      Take(a == 0 ? FNormalPara : s.Props);
      const Integer b = s.IstdBase();
      if (a == 0 || b == 4095 || b == a) break;
      a = b;
    }
  };
  if (TextOnly) {
    // Plain text's records and styles keep only the sprms it reads (WordTextSprm), and
    // the paragraphs of one style share its chain, made once.
    const Integer istd = ps->Own.StyleIndex;
    static const std::vector<TWordProperty> none;
    const std::vector<TWordProperty>* styles = &none;
    if (istd >= 0 && istd < count) {
      if (FTextChains.empty()) FTextChains.resize(size_t(count));
      std::optional<std::vector<TWordProperty>>& made = FTextChains[size_t(istd)];
      if (!made) {
        made.emplace();
        chain([&](const TWordPropertyList& L) { made->reserve(made->size() + L.Items.size()); });
        chain([&](const TWordPropertyList& L) {
          // A base style's properties go in front of those of the styles on it.
          size_t at = 0;
          for (const TWordProperty& p : L.Items)
            if (WordTextSprm(p.Sprm)) made->insert(made->begin() + std::ptrdiff_t(at++), p);
        });
      }
      styles = &*made;
    }
    // The record's own room mostly holds the chain's few too.
    merged.Items = std::move(ps->Own.Items);
    ps->Own.Items.clear();
    merged.Items.insert(merged.Items.begin(), styles->begin(), styles->end());
  } else {
    merged.Prepend(ps->Own);
    chain([&](const TWordPropertyList& L) { merged.Prepend(L); });
  }
  if (const TWordProperty* huge = merged.Find(sprmPHugePapx)) {
    const Int64 pos = huge->OpLong(0);
    ReadPropertyBlock(merged, pos, DataBytes());
  }
}
