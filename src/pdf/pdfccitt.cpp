/*
 * Turns CCITT fax data into packed rows of one bit per pixel. Decode sets up the bit reader and
 * the white and black code trees, then picks a row loop by the sign of K. The row decoders paint
 * runs into FCurLine through FillRun and pass a full row to EmitRow; where two-dimensional rows
 * occur, NextRow then swaps it into FRefLine, against which the next row is coded. Row decoders
 * and end-of-line checks share one input position, so the order of reads matters. Inside the
 * decoder white is a 1 bit and black a 0 bit.
 */
#include "pdf/pdfccitt.h"

#include <algorithm>
#include <cstring>

#include "convert/officedocument.h"
#include "pdf/pdfobjects.h"

VM_IMPLEMENT_CLASS(THuffmanTreeLeaf)
VM_IMPLEMENT_CLASS(THuffmanTreeBranch)
VM_IMPLEMENT_CLASS(TPDFCCITTFaxDecoder)

namespace {

// The run-length codes of T.4 (terminating 0-63, make-up 64-1728) with the
// extended make-up codes of T.6 (1792-2560) and the end-of-line code.
const THuffmanRun kWhiteRuns[105] = {
    {"00110101", 0}, {"000111", 1}, {"0111", 2}, {"1000", 3}, {"1011", 4}, {"1100", 5}, {"1110", 6},
    {"1111", 7}, {"10011", 8}, {"10100", 9}, {"00111", 10}, {"01000", 11}, {"001000", 12}, {"000011", 13},
    {"110100", 14}, {"110101", 15}, {"101010", 16}, {"101011", 17}, {"0100111", 18}, {"0001100", 19},
    {"0001000", 20}, {"0010111", 21}, {"0000011", 22}, {"0000100", 23}, {"0101000", 24}, {"0101011", 25},
    {"0010011", 26}, {"0100100", 27}, {"0011000", 28}, {"00000010", 29}, {"00000011", 30}, {"00011010", 31},
    {"00011011", 32}, {"00010010", 33}, {"00010011", 34}, {"00010100", 35}, {"00010101", 36}, {"00010110", 37},
    {"00010111", 38}, {"00101000", 39}, {"00101001", 40}, {"00101010", 41}, {"00101011", 42}, {"00101100", 43},
    {"00101101", 44}, {"00000100", 45}, {"00000101", 46}, {"00001010", 47}, {"00001011", 48}, {"01010010", 49},
    {"01010011", 50}, {"01010100", 51}, {"01010101", 52}, {"00100100", 53}, {"00100101", 54}, {"01011000", 55},
    {"01011001", 56}, {"01011010", 57}, {"01011011", 58}, {"01001010", 59}, {"01001011", 60}, {"00110010", 61},
    {"00110011", 62}, {"00110100", 63}, {"11011", 64}, {"10010", 128}, {"010111", 192}, {"0110111", 256},
    {"00110110", 320}, {"00110111", 384}, {"01100100", 448}, {"01100101", 512}, {"01101000", 576},
    {"01100111", 640}, {"011001100", 704}, {"011001101", 768}, {"011010010", 832}, {"011010011", 896},
    {"011010100", 960}, {"011010101", 1024}, {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216},
    {"011011001", 1280}, {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664}, {"010011011", 1728}, {"00000001000", 1792}, {"00000001100", 1856},
    {"00000001101", 1920}, {"000000010010", 1984}, {"000000010011", 2048}, {"000000010100", 2112},
    {"000000010101", 2176}, {"000000010110", 2240}, {"000000010111", 2304}, {"000000011100", 2368},
    {"000000011101", 2432}, {"000000011110", 2496}, {"000000011111", 2560}, {"000000000001", -1},
};

const THuffmanRun kBlackRuns[105] = {
    {"0000110111", 0}, {"010", 1}, {"11", 2}, {"10", 3}, {"011", 4}, {"0011", 5}, {"0010", 6}, {"00011", 7},
    {"000101", 8}, {"000100", 9}, {"0000100", 10}, {"0000101", 11}, {"0000111", 12}, {"00000100", 13},
    {"00000111", 14}, {"000011000", 15}, {"0000010111", 16}, {"0000011000", 17}, {"0000001000", 18},
    {"00001100111", 19}, {"00001101000", 20}, {"00001101100", 21}, {"00000110111", 22}, {"00000101000", 23},
    {"00000010111", 24}, {"00000011000", 25}, {"000011001010", 26}, {"000011001011", 27}, {"000011001100", 28},
    {"000011001101", 29}, {"000001101000", 30}, {"000001101001", 31}, {"000001101010", 32},
    {"000001101011", 33}, {"000011010010", 34}, {"000011010011", 35}, {"000011010100", 36},
    {"000011010101", 37}, {"000011010110", 38}, {"000011010111", 39}, {"000001101100", 40},
    {"000001101101", 41}, {"000011011010", 42}, {"000011011011", 43}, {"000001010100", 44},
    {"000001010101", 45}, {"000001010110", 46}, {"000001010111", 47}, {"000001100100", 48},
    {"000001100101", 49}, {"000001010010", 50}, {"000001010011", 51}, {"000000100100", 52},
    {"000000110111", 53}, {"000000111000", 54}, {"000000100111", 55}, {"000000101000", 56},
    {"000001011000", 57}, {"000001011001", 58}, {"000000101011", 59}, {"000000101100", 60},
    {"000001011010", 61}, {"000001100110", 62}, {"000001100111", 63}, {"0000001111", 64}, {"000011001000", 128},
    {"000011001001", 192}, {"000001011011", 256}, {"000000110011", 320}, {"000000110100", 384},
    {"000000110101", 448}, {"0000001101100", 512}, {"0000001101101", 576}, {"0000001001010", 640},
    {"0000001001011", 704}, {"0000001001100", 768}, {"0000001001101", 832}, {"0000001110010", 896},
    {"0000001110011", 960}, {"0000001110100", 1024}, {"0000001110101", 1088}, {"0000001110110", 1152},
    {"0000001110111", 1216}, {"0000001010010", 1280}, {"0000001010011", 1344}, {"0000001010100", 1408},
    {"0000001010101", 1472}, {"0000001011010", 1536}, {"0000001011011", 1600}, {"0000001100100", 1664},
    {"0000001100101", 1728}, {"00000001000", 1792}, {"00000001100", 1856}, {"00000001101", 1920},
    {"000000010010", 1984}, {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176},
    {"000000010110", 2240}, {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432},
    {"000000011110", 2496}, {"000000011111", 2560}, {"000000000001", -1},
};

}  // namespace

// ---- Code trees -------------------------------------------------------------------

THuffmanTreeBranch::THuffmanTreeBranch(const THuffmanRun* ATable, Integer ACount) {
  for (Integer i = 0; i < ACount; ++i) Add(ATable[i].Code, ATable[i].Run);
}

THuffmanTreeBranch::~THuffmanTreeBranch() {
  delete Left;
  delete Right;
}

// Makes missing branches on the way and hangs the leaf on the last bit: "0111" goes Left, Right,
// Right and puts its leaf at Right. ACode needs at least one character, and no code may begin with
// another, or the walk would take a leaf for a branch.
void THuffmanTreeBranch::Add(const char* ACode, Integer ARun) {
  THuffmanTreeBranch* b = this;
  for (; ACode[1]; ++ACode) {
    TObject*& child = ACode[0] == '1' ? b->Right : b->Left;
    if (!child) child = new THuffmanTreeBranch();
    b = static_cast<THuffmanTreeBranch*>(child);
  }
  TObject*& leaf = ACode[0] == '1' ? b->Right : b->Left;
  delete leaf;
  leaf = new THuffmanTreeLeaf(ARun);
}

// ---- The decoder ------------------------------------------------------------------

TPDFCCITTFaxDecoder::TPDFCCITTFaxDecoder(TPDFObject* AParms) {
  if (AParms && AParms->Is<TPDFArray>()) {
    auto* a = static_cast<TPDFArray*>(AParms);
    TPDFObject* first = nullptr;
    for (Integer i = 0; i < a->Count() && !first; ++i)
      if (TPDFObject* o = a->GetItem(i); o && o->Is<TPDFDictionary>()) first = o;
    // An array without a dictionary leaves nil here, so the members keep their initial values,
    // which equal the defaults below.
    AParms = first;
  }
  if (AParms && AParms->Is<TPDFDictionary>()) {
    auto* d = static_cast<TPDFDictionary*>(AParms);
    K = d->GetInteger(u"K", 0);
    EncodedByteAlign = d->GetBool(u"EncodedByteAlign", false);
    EndOfLine = d->GetBool(u"EndOfLine", false);
    BlackIs1 = d->GetBool(u"BlackIs1", false);
    Columns = d->GetInteger(u"Columns", 1728);
    Rows = d->GetInteger(u"Rows", 0);
  }
}

TPDFCCITTFaxDecoder::~TPDFCCITTFaxDecoder() = default;

void TPDFCCITTFaxDecoder::Fail() { throw EHtOfficeException(u"Incorrect CCITT image in PDF"); }

void TPDFCCITTFaxDecoder::Decode(TBytes& AData) {
  // Rows of 0 leaves the height open, so one row is checked here and EmitRow bounds the growing
  // output.
  if (Columns <= 0 || Rows < 0 || Int64(Columns) * std::max(Rows, 1) > CCITTMaxPixels) Fail();
  FRowBytes = (Columns + 7) / 8;
  FExpectedSize = Int64(FRowBytes) * Rows;
  FBitIndex = 7;
  FRefLine.assign(size_t(FRowBytes), 0);
  FCurLine.assign(size_t(FRowBytes), 0);
  // The reader points into AData itself, which must stay untouched until the rows replace it at
  // the end. When Fail raises, AData still holds the coded bytes.
  FIn = AData.data();
  FInPos = 0;
  FInEnd = AData.size();
  // The first row is coded against a white line, but the zero bytes of FRefLine would read as
  // black from pixel 0, so its changes are set by hand. Later searches within that row find no
  // change in a line of one colour and give Columns.
  FB1 = FB2 = Columns;
  FA0 = 0;
  Color = false;
  FOutput.clear();
  FWhiteTree = std::make_unique<THuffmanTreeBranch>(kWhiteRuns, 105);
  FBlackTree = std::make_unique<THuffmanTreeBranch>(kBlackRuns, 105);
  FAlignedEOLs = EndOfLine || NextIsEOL(true);
  if (K < 0)
    Decode2DRows();
  else if (K > 0)
    DecodeMixed();
  else
    while (Decode1DRow()) {
    }
  AData = std::move(FOutput);
  FOutput = TBytes();
}

// Past the end it returns zeros without moving, so loops over it need their own stop.
Integer TPDFCCITTFaxDecoder::ReadBit() {
  if (Exhausted()) return 0;
  const Integer bit = (FIn[FInPos] >> FBitIndex) & 1;
  if (--FBitIndex < 0) {
    FBitIndex = 7;
    ++FInPos;
  }
  return bit;
}

// Follows one branch per bit until a leaf ends the code. -1 stands for an end-of-line code and
// also for bits that match no code; callers judge it by where it occurs.
Integer TPDFCCITTFaxDecoder::ReadCode(THuffmanTreeBranch* ATree) {
  TObject* node = ATree;
  for (;;) {
    const Integer bit = ReadBit();
    TObject* next = bit ? static_cast<THuffmanTreeBranch*>(node)->Right : static_cast<THuffmanTreeBranch*>(node)->Left;
    if (next && next->Is<THuffmanTreeLeaf>()) return static_cast<THuffmanTreeLeaf*>(next)->Run;
    if (next) {
      node = next;
      continue;
    }
    // A 1 without a child matches no code. A 0 without one is the twelfth zero in a row, one more
    // than the end-of-line code has, so it can only be fill.
    if (bit) return -1;
    // Fill zeros before an end-of-line code are consumed with it.
    for (Integer i = 0; i < 10; ++i)
      if (ReadBit()) return -1;
    while (!Exhausted())
      if (ReadBit()) break;
    return -1;
  }
}

// A first code below 64, or -1, is returned as it is. After a make-up code -1 raises, since the
// run is incomplete. 2560 can be followed by further make-up codes: 2560, 128 and 5 give 2693.
Integer TPDFCCITTFaxDecoder::ReadRun(THuffmanTreeBranch* ATree) {
  Integer v = ReadCode(ATree);
  if (v < 64) return v;
  Int64 run = v;
  while (v == 2560) {
    v = ReadCode(ATree);
    // Runs summed past the row cannot be placed: stop at once.
    if (v < 0 || (run += v) > Columns) Fail();
  }
  if (v >= 64) {
    v = ReadCode(ATree);
    if (v < 0 || (run += v) > Columns) Fail();
  }
  return Integer(run);
}

// Paints from AFrom up to, not including, ATo. An empty run is accepted only at pixel 0, where a
// row that begins with black has a white run of 0. The range check also keeps the writes inside
// the line.
void TPDFCCITTFaxDecoder::FillRun(Integer AFrom, Integer ATo, bool AColor) {
  if (AFrom == 0 && ATo == 0) return;
  if (AFrom >= ATo || ATo > Columns || AFrom < 0) Fail();
  Byte* line = FCurLine.data();
  const Byte fill = AColor ? 0x00 : 0xFF;
  auto setBits = [&](Integer AByte, Byte AMask) { line[AByte] = Byte((line[AByte] & ~AMask) | (fill & AMask)); };
  const Integer first = AFrom >> 3, last = (ATo - 1) >> 3;
  // From 3 to 12, head is 0x1F (pixels 3 to 7) and tail 0xF0 (pixels 8 to 11). From 3 to 6 both
  // masks fall in one byte and their overlap is 0x1C.
  const Byte head = Byte(0xFF >> (AFrom & 7)), tail = Byte(0xFF << (7 - ((ATo - 1) & 7)));
  if (first == last) {
    setBits(first, Byte(head & tail));
    return;
  }
  setBits(first, head);
  if (last > first + 1) std::memset(line + first + 1, fill, size_t(last - first - 1));
  setBits(last, tail);
}

// Returns the first pixel at or after APos whose colour differs from AColor, or Columns when there
// is none. The pixel at APos counts too.
Integer TPDFCCITTFaxDecoder::FindChange(Integer APos, bool AColor) const {
  if (APos >= Columns) return Columns;
  const Byte* line = FRefLine.data();
  // White (false) looks for a black pixel (bit 0), black for a white one:
  // with the bits flipped for white, the answer is the first 1 bit.
  const Byte flip = AColor ? 0x00 : 0xFF;
  Integer x = std::max(APos, 0);
  Integer i = x >> 3;
  Byte b = Byte((line[i] ^ flip) & (0xFF >> (x & 7)));
  while (!b) {
    if (++i >= FRowBytes) return Columns;
    b = Byte(line[i] ^ flip);
  }
  Integer bit = 0;
  while (!(b & (0x80 >> bit))) ++bit;
  return std::min(i * 8 + bit, Columns);
}

void TPDFCCITTFaxDecoder::EmitRow() {
  // Bounds the output when Rows does not: the rows already written may take at most 2^28 / 8 =
  // 33554432 bytes.
  if (Int64(FOutput.size()) + FRowBytes > CCITTMaxPixels / 8 + FRowBytes) Fail();
  if (BlackIs1)
    for (Byte b : FCurLine) FOutput.push_back(Byte(~b));
  else
    FOutput.insert(FOutput.end(), FCurLine.begin(), FCurLine.end());
  // Aligned end-of-line codes end on a byte, so the zeros after the row are
  // their fill. In Group 4 no row starts with that many zeros: such a code is
  // never row data.
  if (EncodedByteAlign && FBitIndex != 7 && !((FAlignedEOLs || K < 0) && NextIsEOL(true))) {
    FBitIndex = 7;
    ++FInPos;
  }
}

// The old reference line is reused without clearing, as the runs of a full row cover its pixels
// from 0 to Columns. The search includes pixel 0, so a reference row that starts black gives FB1 =
// 0.
void TPDFCCITTFaxDecoder::NextRow() {
  std::swap(FRefLine, FCurLine);
  FA0 = 0;
  Color = false;
  FB1 = FindChange(0, false);
  FB2 = FB1 == Columns ? Columns : FindChange(FB1, true);
}

bool TPDFCCITTFaxDecoder::AtEnd() const {
  if (Rows > 0) return Int64(FOutput.size()) >= FExpectedSize;
  return Exhausted();
}

bool TPDFCCITTFaxDecoder::Decode1DRow() {
  do {
    Integer r = ReadRun(TreeOf(Color));
    // The first -1 is taken as the end-of-line code before a row, so the read is repeated. A
    // second one ends the picture; with the four reads below that makes the six end-of-line codes
    // of a return to control.
    if (r < 0) r = ReadRun(TreeOf(Color));
    if (r < 0) {
      for (Integer i = 0; i < 4; ++i)
        if (ReadRun(TreeOf(Color)) > 0) Fail();
      return false;
    }
    FillRun(FA0, FA0 + r, Color);
    FA0 += r;
    Color = !Color;
  } while (FA0 != Columns);
  EmitRow();
  // The loop for K = 0 does not call NextRow, so the row state is reset here.
  FA0 = 0;
  Color = false;
  return !AtEnd();
}

// Needs FA0, Color, FB1 and FB2 set for the start of a row: Decode does so for the first, NextRow
// for later ones.
bool TPDFCCITTFaxDecoder::Decode2DRow() {
  for (;;) {
    Integer z = 0;
    bool end = false;
    // The zeros before the mode's 1 bit; six or more are an end-of-line or
    // end-of-block code, read through its 1 bit.
    for (;;) {
      if (Exhausted()) {
        end = true;
        break;
      }
      if (ReadBit()) break;
      ++z;
    }
    if (end || z >= 6) {
      // At FA0 = 0 no pixel of the row is placed yet, so the data ends between rows; further on
      // the row is cut short.
      if (FA0 == 0) return false;
      Fail();
    }
    switch (z) {
      case 3:  // pass
        // Color stays, because the run continues past FB2 and the next mode extends it.
        FillRun(FA0, FB2, Color);
        FA0 = FB2;
        break;
      case 2: {  // horizontal
        // The two reads must keep this order, as they take bits from the same position. Two runs
        // bring the colour back to where it was. Empty runs are skipped below because FillRun
        // refuses them after pixel 0.
        const Integer r1 = ReadRun(TreeOf(Color));
        const Integer r2 = ReadRun(TreeOf(!Color));
        if (r1 < 0 || r2 < 0) Fail();
        FA1 = FA0 + r1;
        if (r1 > 0) FillRun(FA0, FA1, Color);
        if (r2 > 0) FillRun(FA1, FA1 + r2, !Color);
        FA0 = FA1 + r2;
        break;
      }
      default: {  // vertical
        Integer d = 0;
        // One, four or five zeros mean a distance of 1, 2 or 3, and the bit after the 1 gives the
        // side. With FB1 = 10, "011" puts the change at 11, "010" at 9, "000010" at 8 and a lone
        // "1" at 10.
        if (z == 1 || z == 4 || z == 5) {
          const Integer step = z == 1 ? 1 : z == 4 ? 2 : 3;
          d = ReadBit() ? step : -step;
        }
        FA1 = FB1 + d;
        FillRun(FA0, FA1, Color);
        FA0 = FA1;
        Color = !Color;
        break;
      }
    }
    if (FA0 == Columns) {
      EmitRow();
      return true;
    }
    // The inner search leaves the reference run of the opposite colour that FA0 may stand in, so
    // the change found lies right of FA0. With reference pixels 10 to 14 black, Color white and
    // FA0 = 12, it gives 15, and the outer search looks for black from there.
    FB1 = FindChange(FindChange(FA0, !Color), Color);
    FB2 = FB1 == Columns ? Columns : FindChange(FB1, !Color);
  }
}

void TPDFCCITTFaxDecoder::Decode2DRows() {
  for (;;) {
    // An end-of-line code may come before each row; two of them end the block.
    if (NextIsEOL()) {
      SkipEOL();
      if (NextIsEOL()) return;
    }
    // Reaching Rows does not stop the loop while input remains. Data that ends between rows stops
    // it without raising.
    if (!Decode2DRow() || (Exhausted() && AtEnd())) return;
    NextRow();
  }
}

bool TPDFCCITTFaxDecoder::NextIsEOL(bool AAligned) {
  // The position is saved and restored around the look-ahead. From a byte start, 00 01 holds 15
  // zeros and a 1 that ends its byte, so it passes with AAligned; 00 10 holds 11 zeros but its 1
  // lies mid-byte, so it passes only without.
  const size_t pos = FInPos;
  const Integer bit = FBitIndex;
  Integer zeros = 0;
  bool one = false;
  while (!Exhausted() && !(one = ReadBit() != 0)) ++zeros;
  const bool eol = one && zeros >= 11 && (!AAligned || FBitIndex == 7);
  FInPos = pos;
  FBitIndex = bit;
  return eol;
}

void TPDFCCITTFaxDecoder::SkipEOL() {
  // Stops after the first 1 bit, however few zeros came before it, so NextIsEOL must have returned
  // true first.
  while (!Exhausted() && !ReadBit()) {
  }
}

void TPDFCCITTFaxDecoder::DecodeMixed() {
  // Data that starts with an end-of-line code has one before every row, with
  // a tag bit after it (1: a one-dimensional row). Without them the rows come
  // as one one-dimensional row and K - 1 two-dimensional ones in turn.
  const bool eols = NextIsEOL();
  Integer n = 0;  // two-dimensional rows left in the group
  for (bool first = true;; first = false) {
    // The count decides only where no end-of-line code is found; a tag bit overrides it.
    bool oneD = n == 0;
    if (NextIsEOL()) {
      SkipEOL();
      if (Exhausted()) break;
      oneD = ReadBit() != 0;
      // End-of-line codes each with its tag bit (the return to control): the
      // picture is over.
      if (oneD && NextIsEOL()) break;
    } else if (eols) {
      // Only fill zeros may stand where an end-of-line code is missing.
      while (!Exhausted())
        if (ReadBit()) Fail();
      break;
    }
    if (Exhausted()) break;
    // A two-dimensional row needs a decoded row before it as its reference.
    if (first && !oneD) Fail();
    if (oneD) {
      if (!Decode1DRow()) break;
      // With K = 4, n goes 3, 2, 1, 0 over the next rows, and then a one-dimensional row is due
      // again.
      n = K - 1;
    } else {
      if (!Decode2DRow()) break;
      // Tag bits can announce more two-dimensional rows than K - 1, so the count stops at 0.
      n = std::max(n - 1, 0);
      // Decode1DRow makes this test itself, while Decode2DRow returns true for the last row too.
      if (AtEnd()) break;
    }
    NextRow();
  }
  // Data cut off inside a group of rows before the rows it announced.
  if (n > 0 && Rows > 0 && !AtEnd()) Fail();
}
