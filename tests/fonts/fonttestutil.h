// Helpers of the font engine tests: font files built from table bytes, a few
// real fonts of the machine, and byte access to saved files.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fonts/otffont.h"
#include "rtl/streams.h"

struct TTestTable {
  const char* Tag;
  TBytes Data;
};

// An sfnt file with the tables in the given order (directory in that order too).
TBytes BuildSfnt(Cardinal Version, const std::vector<TTestTable>& Tables);
// Big-endian byte builder for table contents.
TBytes BE(std::initializer_list<std::pair<int, Int64>> Fields);  // {width in bytes, value}

// Minimal valid head, hhea and maxp (version 1.0) tables.
TBytes TestHead(int IndexToLocFormat = 0, int UnitsPerEm = 1000);
TBytes TestHhea(int NumberOfHMetrics);
TBytes TestMaxp(int NumGlyphs, Cardinal Version = 0x00010000);

// The whole file a font saves as sfnt or WOFF.
TBytes SaveSfnt(TOTFFont& Font);
TBytes SaveWOFF(TOTFFont& Font);

struct TSfntTable {
  Cardinal Tag, CheckSum, Offset, Length;
};
// The directory of an sfnt file, in file order.
std::vector<TSfntTable> ReadDirectory(const TBytes& File);
// The bytes of one table of an sfnt file (empty when absent).
TBytes TableBytes(const TBytes& File, const char* Tag);

// What is wrong with an sfnt file's checksums: a directory checkSum that is not
// the sum of its table's padded words (head's taken with checkSumAdjustment 0),
// or a whole file that does not sum to 0xB1B0AFBA. Empty when they are right.
std::string ChecksumFault(const TBytes& File);
// The sfnt a WOFF file decodes to: tables in stored order, each padded to 4,
// the directory sorted by tag with the origChecksum values.
TBytes WOFFToSfnt(const TBytes& File);

// A font file from /usr/share/fonts; the test is skipped when it is missing.
String FontPath(const char* Relative);
#define REQUIRE_FONT(var, rel)                                      \
  const String var = FontPath(rel);                                 \
  if (var.empty()) GTEST_SKIP() << "font not installed: " << (rel)

// Starts the core library (the compression the WOFF code needs).
void InitFontTests();

// Reads a committed reference table of "key values..." lines: Fn gets each line's
// key and the stream of the rest. A missing file reads as empty.
template <class F>
void ReadKeyedLines(const char* Path, F&& Fn) {
  std::ifstream in(Path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    Fn(key, s);
  }
}
