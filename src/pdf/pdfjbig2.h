// The JBIG2Decode filter: the segments of an embedded JBIG2 stream (and of its
// JBIG2Globals stream) decoded with arithmetic coding into one page bitmap.
// Generic, text and aggregate regions and symbol dictionaries are decoded;
// Huffman and MMR coding are refused; other segments are skipped by length.
#pragma once

#include <memory>
#include <vector>

#include "draw/bitmapdata.h"
#include "rtl/streams.h"

class THtIdObjectDictionary;
class TJBIG2Segment;

// Bitmaps (page, region or symbol) above this many pixels are refused, rows
// counted as stored (whole 32-bit words), so that a narrow tall page cannot
// take 32 times the memory the limit means.
inline constexpr Int64 JBIG2MaxPixels = Int64(1) << 28;
// Symbols of one dictionary or text region, declared or collected.
inline constexpr Int64 JBIG2MaxSymbols = Int64(1) << 20;
// Work of one decoding: decoded bits plus bitmap bytes made or combined. Keeps
// a short stream that declares huge loops from running for minutes.
inline constexpr Int64 JBIG2MaxWork = Int64(1) << 28;
// Bytes an arithmetic decoder may invent past the end of its data.
inline constexpr Integer JBIG2MaxFeedPastEnd = 4096;

// The page bytes (rows of ceil(width / 32) * 4 bytes), complemented so that 0 is
// black. Raises EHtOfficeException "Invalid JBIG2 image".
TBytes JBIG2Decode(const TBytes& AData, const TBytes* AGlobals = nullptr);

[[noreturn]] void JBIG2Fail();

// One bit per pixel, rows padded to 4 bytes, bit 7 leftmost; 1 is black.
class TJBIG2Image : public THtBitmapData {
  VM_CLASS(TJBIG2Image, THtBitmapData)
 public:
  // Always one bit per pixel, whatever ABits asks.
  TJBIG2Image(Integer AWidth, Integer AHeight, Integer ABits = 1);
  ~TJBIG2Image() override;

  // Segment number to segment, of the globals and the page stream (not owned:
  // FOwned keeps every segment, also one whose number came twice).
  std::unique_ptr<THtIdObjectDictionary> Segments;
  // Shared by every decoder of one JBIG2Decode call.
  Int64 Work = 0;
  // The page information gave no height: stripes and regions extend it.
  bool GrowsDown = false;

  void ReadSegments(const TBytes& ABytes);
  void Charge(Int64 AUnits) {
    Work += AUnits;
    if (Work > JBIG2MaxWork) JBIG2Fail();
  }
  // Sizes not above 0 or above the pixel limit raise.
  static void CheckSize(Int64 AWidth, Int64 AHeight);
  // A zeroed bitmap after the size checks, charged to this page's work.
  std::unique_ptr<TJBIG2Image> NewBitmap(Int64 AWidth, Int64 AHeight);
  // The page taller, for a striped page whose height was not given.
  void GrowTo(Int64 AHeight);
  Integer GetBit(Integer X, Integer Y) const {
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0;
    return (FData[size_t(Y) * FStride + (X >> 3)] >> (7 - (X & 7))) & 1;
  }
  Byte* Row(Integer Y) { return FData.data() + size_t(Y) * FStride; }

 private:
  std::vector<std::unique_ptr<TJBIG2Segment>> FOwned;
};

// The bytes a segment or a region is read from. Reads past the end give what
// remains; numbers read past it count the missing bytes as 0 and set Short.
class TJBig2Stream : public TBytesStream {
  VM_CLASS(TJBig2Stream, TBytesStream)
 public:
  using TBytesStream::TBytesStream;
  bool Short = false;
  Int64 Left() { return Size() - Position(); }
  Cardinal ReadNumber(Integer ABytes);
  Integer ReadSigned8() { return int8_t(Byte(ReadNumber(1))); }
  void Skip(Int64 ACount);
};

// The arithmetic decoder (MQ coder) in the software conventions: C kept
// complemented, A and C scaled by 2^16.
class TJBig2State : public TObject {
  VM_CLASS(TJBig2State, TObject)
 public:
  TJBig2State(TJBig2Stream* AStream, TJBIG2Image* APage);
  // One bit with the adaptive context AContexts[AIndex] (state * 2 + MPS).
  Integer Decode(Byte* AContexts, Integer AIndex);
  void ByteIn();

 private:
  const Byte* FData = nullptr;
  size_t FSize = 0;
  size_t FPos = 0;  // of the current byte B
  Cardinal FA = 0, FC = 0;
  Integer FCT = 0;
  Integer FPastEnd = 0;
  Integer FBudget = 0;
  Int64 FDecodedPastEnd = 0;
  TJBIG2Image* FPage;
  void Refill();
  Byte At(size_t APos) const { return APos < FSize ? FData[APos] : Byte(0xFF); }
};

// 2^n adaptive contexts.
class TJContext : public TObject {
  VM_CLASS(TJContext, TObject)
 public:
  TJContext(TJBig2State* AState, Integer ABits) : State(AState), Contexts(size_t(1) << ABits, 0) {}
  TJBig2State* State;
  std::vector<Byte> Contexts;
};

enum TJBIG2IntKind : uint8_t { iaRDW, iaRDH, iaRDX, iaRDY, iaDH, iaDW, iaEX, iaAI, iaDT, iaFS, iaDS, iaIT, iaRI };

class TJBIG2Decoder : public TObject {
  VM_CLASS(TJBIG2Decoder, TObject)
 public:
  TJBIG2Decoder(TJBig2Stream* AStream, Int64 ASymbolCount, TJBIG2Image* APage);
  std::unique_ptr<TJBig2State> State;
  std::unique_ptr<TJContext> GB, GR, IAID;
  Integer SymCodeLen = 0;
  bool OOB = false;
  std::vector<Byte> IA[13];
  // An integer of the kind (out-of-band sets OOB and gives 0).
  Integer DecodeInteger(TJBIG2IntKind AKind);
  Integer DecodeID();
};

struct TJBIG2RegionInfo {
  Integer X = 0, Y = 0;
  Int64 Width = 0, Height = 0;
  Integer CombOp = 0;
};

class TJBIG2Region : public TObject {
  VM_CLASS(TJBIG2Region, TObject)
 public:
  TJBIG2Region(TJBig2Stream* AData, Int64 ADataLength, Byte AFlags, const std::vector<Cardinal>& AReferredTo,
               TJBIG2Image* APage);
  // A region made inside a symbol dictionary: shares its decoder.
  TJBIG2Region(Byte AFlags, TJBIG2Decoder* ADecoder, TJBIG2Image* APage, TJBIG2Image* ATarget);
  ~TJBIG2Region() override;
  virtual void Decode() {}

  Byte Flags = 0;
  TJBIG2Decoder* Decoder = nullptr;
  bool OwnsDecoder = false;
  TJBIG2Image* Page;    // the page: segments and work
  TJBIG2Image* Target;  // where the result goes: the page or a symbol
  std::unique_ptr<TJBig2Stream> Data;
  std::vector<Cardinal> ReferredTo;

  static void Check(bool ACondition) {
    if (!ACondition) JBIG2Fail();
  }
  void ReadData(TJBig2Stream* AStream, Int64 ADataLength);
  static TJBIG2RegionInfo ReadRegionInfo(TJBig2Stream* AStream);
  // Appends the exported symbols of the referred symbol dictionaries.
  void CollectSymbols(std::vector<TJBIG2Image*>& AList);
  // Combines ABitmap into the target at the region's place; a page of no given
  // height grows to take it.
  void Compose(TJBIG2Image* ABitmap, const TJBIG2RegionInfo& AInfo);
  void MakeDecoder(Int64 ASymbolCount);
};

class TJBIG2Segment : public TObject {
  VM_CLASS(TJBIG2Segment, TObject)
 public:
  // Reads one header; Complete is false when the stream ended inside it.
  TJBIG2Segment(TJBig2Stream* AStream, TJBIG2Image* APage);
  ~TJBIG2Segment() override;
  std::vector<Cardinal> ReferredTo;
  Byte Flags = 0;
  Cardinal Number = 0;
  std::unique_ptr<TJBIG2Region> Region;
  bool Complete = true;
  Integer Type() const { return Flags & 0x3F; }
};

class TJBIG2GenericRegion : public TJBIG2Region {
  VM_CLASS(TJBIG2GenericRegion, TJBIG2Region)
 public:
  TJBIG2GenericRegion(TJBig2Stream* AData, Int64 ADataLength, Byte AFlags, const std::vector<Cardinal>& AReferredTo,
                      TJBIG2Image* APage);
  // A symbol of a dictionary: no typical prediction, the dictionary's decoder.
  TJBIG2GenericRegion(TJBIG2Decoder* ADecoder, TJBIG2Image* APage, Integer ATemplate, const Integer* AAT);
  void Decode() override;
  // Refuses MMR, and without typical prediction template 1 and moved template-0
  // pixels; true with typical prediction. One general procedure decodes every
  // template, with the adaptive pixels it is given.
  bool SelectProcedure() const;
  // Decodes ATarget with the template, adaptive pixels and prediction set.
  void DecodeBitmap(TJBIG2Image* ATarget);

  Byte RegionFlags = 0;
  Integer Template = 0;
  Integer AT[8] = {};
  TJBIG2RegionInfo Info;
};

class TJBIG2RefinementRegion : public TJBIG2Region {
  VM_CLASS(TJBIG2RefinementRegion, TJBIG2Region)
 public:
  TJBIG2RefinementRegion(TJBIG2Image* AReference, TJBIG2Image* ATarget, TJBIG2Decoder* ADecoder, TJBIG2Image* APage,
                         Int64 ADX, Int64 ADY, Integer ARefTemplate, const Integer* ARefAT);
  void Decode() override;
  Integer RefAT[4] = {};
  Int64 DX = 0, DY = 0;
  Integer RefTemplate = 0;
  TJBIG2Image* Reference;
};

class TJBIG2TextRegion : public TJBIG2Region {
  VM_CLASS(TJBIG2TextRegion, TJBIG2Region)
 public:
  TJBIG2TextRegion(TJBig2Stream* AData, Int64 ADataLength, Byte AFlags, const std::vector<Cardinal>& AReferredTo,
                   TJBIG2Image* APage);
  // An aggregate symbol of a dictionary, decoded into ATarget.
  TJBIG2TextRegion(TJBIG2Decoder* ADecoder, TJBIG2Image* APage, Int64 AInstances, Integer ARefTemplate,
                   const Integer* ARefAT, const std::vector<TJBIG2Image*>& ASymbols, TJBIG2Image* ATarget);
  void Decode() override;
  std::unique_ptr<TJBIG2Image> RefineSymbol(TJBIG2Image* ASymbol);

  Integer RefAT[4] = {};
  bool Refine = false;
  Integer DefPixel = 0;
  Integer RefCorner = 0;
  bool Transposed = false;
  std::vector<TJBIG2Image*> Symbols;
  Integer DsOffset = 0;
  Integer CombOp = 0;
  Integer RefTemplate = 0;
  Integer Strips = 1;
  Int64 Instances = 0;
  TJBIG2RegionInfo Info;
};

class TJBIG2SymbolDictionary : public TJBIG2Region {
  VM_CLASS(TJBIG2SymbolDictionary, TJBIG2Region)
 public:
  TJBIG2SymbolDictionary(TJBig2Stream* AData, Int64 ADataLength, Byte AFlags, const std::vector<Cardinal>& AReferredTo,
                         TJBIG2Image* APage);
  std::vector<TJBIG2Image*> Exported;
  std::vector<TJBIG2Image*> AllSymbols;

 private:
  std::vector<std::unique_ptr<TJBIG2Image>> FDecoded;
};
