// The PDF syntax writer through which every PDF serialiser writes: numbers,
// keywords, strings, colours and path operators, the header, and the
// cross-reference table with the trailer. Every number is followed by a space.
#pragma once

#include <vector>

#include "rtl/streams.h"

class THtPDFWriter : public TObject {
  VM_CLASS(THtPDFWriter, TObject)
 public:
  struct TXRefEntry {
    Integer ID, Gen;
    Int64 Offset;
  };

  // The stream stays the caller's.
  explicit THtPDFWriter(TStream* AStream) : FStream(AStream) {}

  TStream* Stream() const { return FStream; }

  THtPDFWriter& WriteHeader();
  THtPDFWriter& Int(Int64 Value);
  // A non-negative value left-padded with zeros to Digits digits.
  THtPDFWriter& PaddedInt(Int64 Value, Integer Digits);
  // At most five decimals, truncated; trailing zeros dropped.
  THtPDFWriter& Float(Double Value);
  THtPDFWriter& Bool(bool Value);
  // The low byte of each character, nothing added (also keywords and raw text).
  THtPDFWriter& Name(StringView Value);
  THtPDFWriter& Raw(const char* Value);
  THtPDFWriter& RawBytes(const Byte* Data, size_t Length);
  // <...> with four digits per UTF-16 unit or 16-bit value, two per byte.
  THtPDFWriter& HexString(StringView Value);
  THtPDFWriter& HexString(const std::vector<Word>& Value);
  THtPDFWriter& HexString(const TBytes& Value);
  // (...) with LF, CR, parentheses and backslash escaped; no space after.
  THtPDFWriter& LiteralString(const TBytes& Value);
  THtPDFWriter& LiteralString(StringView Value);
  // Red, green and blue of an ARGB value as fractions of 1.
  THtPDFWriter& Color(Cardinal Value);
  THtPDFWriter& Moveto(Single X, Single Y);
  THtPDFWriter& Lineto(Single X, Single Y);
  THtPDFWriter& Curveto(Single X1, Single Y1, Single X2, Single Y2, Single X3, Single Y3);
  THtPDFWriter& Ellipse(Single X, Single Y, Single W, Single H);

  // Records an entry, kept sorted by ID; an ID again replaces its entry.
  void AddXRef(Integer ID, Integer Gen, Int64 Offset);
  const std::vector<TXRefEntry>& XRef() const { return FXRef; }
  // The cross-reference table (free entry 0 first, 20-byte entries), the trailer
  // with Size and Root, startxref and the end marker.
  void WriteTrailer(Integer CatalogID);

 private:
  void Put(const void* Data, size_t Length);

  TStream* FStream;
  std::vector<TXRefEntry> FXRef;
};
