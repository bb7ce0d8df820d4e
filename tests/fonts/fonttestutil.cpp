/*
 * Builds font files from table bytes and takes saved ones apart again. BE makes the contents of
 * single tables and BuildSfnt joins them into a file a test can load; SaveSfnt and SaveWOFF turn a
 * font back into bytes. TableBytes and ChecksumFault both go through ReadDirectory, which expects
 * an sfnt, so a WOFF file has to pass through WOFFToSfnt first. InitFontTests has to run before
 * WOFF data is written or unpacked.
 */
#include "tests/fonts/fonttestutil.h"

#include <unistd.h>

#include <algorithm>

#include "core/core_init.h"
#include "core/htzip.h"
#include "fonts/otfbytes.h"

// Negative values come out in two's complement, so {2, -200} writes FF 38. A value too large for
// its width silently loses its high bytes.
TBytes BE(std::initializer_list<std::pair<int, Int64>> Fields) {
  TBytes b;
  for (auto [width, value] : Fields)
    for (int i = width - 1; i >= 0; --i) b.push_back(uint8_t(UInt64(value) >> (8 * i)));
  return b;
}

TBytes BuildSfnt(Cardinal Version, const std::vector<TTestTable>& Tables) {
  TOTFWriter W;
  W.U32(Version);
  W.U16(Word(Tables.size()));
  const TOTFSearchFields sf = OTFSearchFields(Cardinal(Tables.size()), 16);
  W.U16(sf.SearchRange);
  W.U16(sf.EntrySelector);
  W.U16(sf.RangeShift);
  // Table data begins after the 12-byte header and 16 bytes per directory entry: 44 for two
  // tables.
  size_t offset = 12 + 16 * Tables.size();
  for (const TTestTable& t : Tables) {
    W.Bytes(t.Tag, 4);
    // The checkSum is left at 0, so ChecksumFault is meant for saved files and would report most
    // files built here.
    W.U32(0);
    W.U32(Cardinal(offset));
    W.U32(Cardinal(t.Data.size()));
    // Rounds up as Align4 does in the next loop, 54 to 56 for a head table; if the two differed,
    // later offsets would miss their tables.
    offset += (t.Data.size() + 3) / 4 * 4;
  }
  for (const TTestTable& t : Tables) {
    W.Bytes(t.Data);
    W.Align4();
  }
  return W.Data();
}

// Gives 54 bytes, with UnitsPerEm at offset 18 and IndexToLocFormat at 50.
TBytes TestHead(int IndexToLocFormat, int UnitsPerEm) {
  return BE({{2, 1}, {2, 0}, {4, 0x10000}, {4, 0}, {4, 0x5F0F3CF5}, {2, 0}, {2, UnitsPerEm}, {8, 0}, {8, 0},
             {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 8}, {2, 2}, {2, IndexToLocFormat}, {2, 0}});
}

TBytes TestHhea(int NumberOfHMetrics) {
  return BE({{2, 1}, {2, 0}, {2, 800}, {2, -200}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 1}, {2, 0},
             {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, NumberOfHMetrics}});
}

TBytes TestMaxp(int NumGlyphs, Cardinal Version) {
  TBytes b = BE({{4, Version}, {2, NumGlyphs}});
  // Version 1.0 is 32 bytes long, its limits all zero here; any other version stays at the 6 bytes
  // of version and glyph count.
  if (Version == 0x00010000) b.resize(32, 0);
  return b;
}

TBytes SaveSfnt(TOTFFont& Font) {
  TBytesStream S;
  Font.SaveToStream(S);
  return S.Bytes();
}

TBytes SaveWOFF(TOTFFont& Font) {
  TBytesStream S;
  Font.SaveToWOFFStream(S);
  return S.Bytes();
}

std::vector<TSfntTable> ReadDirectory(const TBytes& File) {
  TOTFReader R(File);
  R.Seek(4);
  const Word n = R.U16();
  R.Seek(12);
  std::vector<TSfntTable> dir(n);
  for (TSfntTable& t : dir) {
    t.Tag = R.U32();
    t.CheckSum = R.U32();
    t.Offset = R.U32();
    t.Length = R.U32();
  }
  return dir;
}

TBytes TableBytes(const TBytes& File, const char* Tag) {
  // The casts through uint8_t keep a character above 0x7F from being sign-extended over the other
  // bytes.
  const Cardinal tag = (Cardinal(uint8_t(Tag[0])) << 24) | (Cardinal(uint8_t(Tag[1])) << 16) |
                       (Cardinal(uint8_t(Tag[2])) << 8) | uint8_t(Tag[3]);
  for (const TSfntTable& t : ReadDirectory(File))
    if (t.Tag == tag) {
      TOTFReader R(File);
      return R.Sub(t.Offset, t.Length).Bytes(t.Length);
    }
  return {};
}

namespace {
uint32_t WordSum(const TBytes& B, size_t From, size_t Count) {
  uint32_t sum = 0;
  for (size_t i = 0; i < Count; i += 4) {
    uint32_t w = 0;
    // Bytes past Count read as zero even if the file goes on, so 00 00 00 01 02 sums to
    // 0x02000001.
    for (size_t k = 0; k < 4; ++k) w = w << 8 | (From + i + k < B.size() && i + k < Count ? B[From + i + k] : 0);
    sum += w;
  }
  return sum;
}
}  // namespace

std::string ChecksumFault(const TBytes& File) {
  std::string fault;
  for (const TSfntTable& t : ReadDirectory(File)) {
    uint32_t sum = WordSum(File, t.Offset, t.Length);
    // Bytes 8 to 11 of head hold the adjustment and form one whole word of the sum, so subtracting
    // that word equals summing with it at 0.
    if (t.Tag == OTFTag("head")) sum -= WordSum(File, t.Offset + 8, 4);
    if (sum != t.CheckSum) fault += "checkSum of " + ToUTF8(OTFTagToStr(t.Tag)) + "; ";
  }
  if (WordSum(File, 0, File.size()) != 0xB1B0AFBA) fault += "file sum";
  return fault;
}

TBytes WOFFToSfnt(const TBytes& File) {
  TOTFReader R(File);
  R.Seek(4);
  const Cardinal flavor = R.U32();
  R.Seek(12);
  const Word n = R.U16();
  struct Entry {
    Cardinal tag, offset, comp, orig, sum;
  };
  std::vector<Entry> entries(n);
  R.Seek(44);
  // Braces guarantee left-to-right evaluation, so the five reads follow the file's field order.
  for (Entry& e : entries) e = {R.U32(), R.U32(), R.U32(), R.U32(), R.U32()};
  std::vector<Entry> stored = entries;
  // Data goes out by offset while entries keeps the directory order.
  std::sort(stored.begin(), stored.end(), [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
  TOTFWriter body;
  std::vector<std::pair<Cardinal, Cardinal>> offsets;  // tag, offset in the sfnt
  const size_t dataStart = 12 + 16 * size_t(n);
  for (const Entry& e : stored) {
    TBytes table = TOTFReader(File).Sub(e.offset, e.comp).Bytes(e.comp);
    // Equal lengths mean the table is stored uncompressed.
    if (e.comp != e.orig) {
      TBytes out;
      THtZIP::ZDecompress(table, out, e.orig);
      table = out;
    }
    // Recorded before the table is appended, while the body's size is still its start.
    offsets.push_back({e.tag, Cardinal(dataStart + body.Size())});
    body.Bytes(table);
    body.Align4();
  }
  TOTFWriter W;
  const TOTFSearchFields sf = OTFSearchFields(n, 16);
  W.U32(flavor);
  W.U16(n);
  W.U16(sf.SearchRange);
  W.U16(sf.EntrySelector);
  W.U16(sf.RangeShift);
  for (const Entry& e : entries) {  // the WOFF directory is sorted by tag already
    W.U32(e.tag);
    W.U32(e.sum);
    W.U32(std::find_if(offsets.begin(), offsets.end(), [&](auto& o) { return o.first == e.tag; })->second);
    W.U32(e.orig);
  }
  // The body still ends with the last table's padding, which is cut off next: 2 bytes for a length
  // of 54.
  W.Bytes(body.Data());
  // The last table is not padded in an sfnt.
  if (!stored.empty()) W.Data().resize(W.Size() - (4 - stored.back().orig % 4) % 4);
  return W.Data();
}

String FontPath(const char* Relative) {
  const std::string path = std::string("/usr/share/fonts/") + Relative;
  // An unreadable file gives an empty string, on which REQUIRE_FONT skips the test.
  return access(path.c_str(), R_OK) == 0 ? UTF8ToString(path) : String();
}

void InitFontTests() { InitializeCore(); }
