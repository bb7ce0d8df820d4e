// The fax decoder of CCITTFaxDecode pictures: Modified Huffman rows, the mixed
// one- and two-dimensional coding (K > 0) and the two-dimensional Group 4
// coding (K < 0), into rows of one bit per pixel.
#pragma once

#include <memory>

#include "rtl/object.h"

class TPDFObject;

// One code of the run-length tables: its bits as "0" and "1" characters and
// the run it stands for (-1 for the end-of-line code).
struct THuffmanRun {
  const char* Code;
  Integer Run;
};

class THuffmanTreeLeaf : public TObject {
  VM_CLASS(THuffmanTreeLeaf, TObject)
 public:
  explicit THuffmanTreeLeaf(Integer ARun) : Run(ARun) {}
  Integer Run;
};

class THuffmanTreeBranch : public TObject {
  VM_CLASS(THuffmanTreeBranch, TObject)
 public:
  THuffmanTreeBranch() = default;
  // A tree of the first ACount entries of a table.
  THuffmanTreeBranch(const THuffmanRun* ATable, Integer ACount);
  ~THuffmanTreeBranch() override;
  TObject* Left = nullptr;   // bit 0: a branch, a leaf or nil; owned
  TObject* Right = nullptr;  // bit 1
  void Add(const char* ACode, Integer ARun);
};

// Pictures above this many pixels are refused.
inline constexpr Int64 CCITTMaxPixels = Int64(1) << 28;

class TPDFCCITTFaxDecoder : public TObject {
  VM_CLASS(TPDFCCITTFaxDecoder, TObject)
 public:
  // From the DecodeParms value (an array gives its first dictionary).
  explicit TPDFCCITTFaxDecoder(TPDFObject* AParms);
  ~TPDFCCITTFaxDecoder() override;

  Integer K = 0;
  bool EncodedByteAlign = false;
  // With EncodedByteAlign, an end-of-line code (not the row) ends on a byte
  // boundary, so the fill zeros after a row belong to it.
  bool EndOfLine = false;
  bool BlackIs1 = false;
  bool Color = false;  // the next run: false white, true black
  Integer Columns = 1728;
  Integer Rows = 0;

  // Replaces the coded bytes by the rows. Raises EHtOfficeException
  // "Incorrect CCITT image in PDF" on damaged data.
  void Decode(TBytes& AData);

 private:
  TBytes FRefLine, FCurLine;
  const Byte* FIn = nullptr;
  size_t FInPos = 0, FInEnd = 0;
  Integer FBitIndex = 7;
  Int64 FExpectedSize = 0;
  Integer FRowBytes = 0;
  Integer FA0 = 0, FA1 = 0, FB1 = 0, FB2 = 0;
  bool FAlignedEOLs = false;  // EndOfLine, or the data starts with a byte-ended end-of-line code
  std::unique_ptr<THuffmanTreeBranch> FWhiteTree, FBlackTree;
  TBytes FOutput;

  [[noreturn]] static void Fail();
  bool Exhausted() const { return FInPos >= FInEnd; }
  Integer ReadBit();
  Integer ReadCode(THuffmanTreeBranch* ATree);
  Integer ReadRun(THuffmanTreeBranch* ATree);
  THuffmanTreeBranch* TreeOf(bool AColor) { return AColor ? FBlackTree.get() : FWhiteTree.get(); }
  void FillRun(Integer AFrom, Integer ATo, bool AColor);
  Integer FindChange(Integer APos, bool AColor) const;
  void EmitRow();
  void NextRow();
  bool AtEnd() const;
  bool Decode1DRow();
  // One two-dimensional row; false when an end code or the end of the data
  // comes before it starts.
  bool Decode2DRow();
  void Decode2DRows();
  // Eleven or more zeros and a 1 follow (nothing is consumed); with AAligned
  // the 1 must end a byte.
  bool NextIsEOL(bool AAligned = false);
  // Reads the fill zeros and the end-of-line code NextIsEOL found.
  void SkipEOL();
  void DecodeMixed();
};
