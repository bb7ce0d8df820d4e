#include "tests/fonts/fonttestutil.h"

#include <unistd.h>

#include "core/core_init.h"
#include "fonts/otfbytes.h"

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
  size_t offset = 12 + 16 * Tables.size();
  for (const TTestTable& t : Tables) {
    W.Bytes(t.Tag, 4);
    W.U32(0);
    W.U32(Cardinal(offset));
    W.U32(Cardinal(t.Data.size()));
    offset += (t.Data.size() + 3) / 4 * 4;
  }
  for (const TTestTable& t : Tables) {
    W.Bytes(t.Data);
    W.Align4();
  }
  return W.Data();
}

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
  const Cardinal tag = (Cardinal(uint8_t(Tag[0])) << 24) | (Cardinal(uint8_t(Tag[1])) << 16) |
                       (Cardinal(uint8_t(Tag[2])) << 8) | uint8_t(Tag[3]);
  for (const TSfntTable& t : ReadDirectory(File))
    if (t.Tag == tag) {
      TOTFReader R(File);
      return R.Sub(t.Offset, t.Length).Bytes(t.Length);
    }
  return {};
}

String FontPath(const char* Relative) {
  const std::string path = std::string("/usr/share/fonts/") + Relative;
  return access(path.c_str(), R_OK) == 0 ? UTF8ToString(path) : String();
}

void InitFontTests() { InitializeCore(); }
