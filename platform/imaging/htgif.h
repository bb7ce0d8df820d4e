// The GIF codec: a GIF87a/GIF89a file held as a tree of blocks (header, frames,
// the extensions before each frame), read and written block by block, with the
// LZW coder, the codec's own pixel buffer and the composition of animation frames.
#pragma once

#include <memory>
#include <vector>

#include "rtl/lists.h"
#include "rtl/persistent.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"

class THtGifImage;
class THtGIFFrame;
class TGIFExtension;
class TGIFGraphicControlExtension;

enum THtGIFVersion : uint8_t { gvUnknown, gv87a, gv89a };

VM_EXCEPTION(EHtGIFException, Exception)

// The codec's messages.
inline constexpr StringView sGIFPrematureEnd = u"Premature end of data";
inline constexpr StringView sGIFTooManyColors = u"Too many colors";
inline constexpr StringView sGIFBadColorIndex = u"Bad color index";
inline constexpr StringView sGIFEmptyColorMap = u"Color table is empty";
inline constexpr StringView sGIFEmptyImage = u"Cannot save empty GIF";
inline constexpr StringView sGIFBadSignature = u"Bad GIF signature";
inline constexpr StringView sGIFInvalidData = u"Invalid GIF data";
inline constexpr StringView sGIFColorNotInTable = u"Color not in color table";
inline constexpr StringView sGIFUnknownExtension = u"Unknown extension type";
inline constexpr StringView sGIFInvalidSize = u"Invalid image size";
inline constexpr StringView sGIFPixelOutOfRange = u"Invalid pixel coordinates";
inline constexpr StringView sGIFImageIsEmpty = u"Image is empty";
inline constexpr StringView sGIFUnsupportedPixelFormat = u"Unsupported PixelFormat";
inline constexpr StringView sGIFInvalidDimensions = u"Invalid image dimensions";
inline constexpr StringView sGIFBadExtensionIntroducer = u"Bad extension introducer";
inline constexpr StringView sGIFExtensionMismatch = u"Internal error: Extension Instance does not match Extension Label";
inline constexpr StringView sGIFUnsupportedAppBlockSize = u"Unsupported Application Extension block size";
inline constexpr StringView sGIFUnsupportedClass = u"Object type not supported for operation";
inline constexpr StringView sGIFNoColorTable = u"No global or local color table defined";
inline constexpr StringView sGIFInvalidBitsPerPixel = u"Invalid Bits Per Pixel value";
inline constexpr StringView sGIFIncompatibleTypes = u"Incompatible types";

// Default cap on the pixels of one frame and of the composition canvas: a few bytes
// may declare 65535 x 65535, so nothing is allocated past it (callers may lower or
// raise it per image).
constexpr Int64 kGifMaxPixels = Int64(1) << 24;
// Default cap on the pixels of all frames of one image together.
constexpr Int64 kGifMaxTotalPixels = Int64(1) << 28;

// ---- Colours ---------------------------------------------------------------------

struct TGIFColor {
  Byte Red, Green, Blue;
  bool operator==(const TGIFColor&) const = default;
};
// A palette is shared between its holders, never changed once made; nil is empty.
using TGIFPalette = std::shared_ptr<const std::vector<TGIFColor>>;

inline Integer PaletteCount(const TGIFPalette& P) { return P ? Integer(P->size()) : 0; }
// Colour value: red in the lowest byte, then green, then blue.
inline TGIFColor ColorToGIFColor(Cardinal C) { return {Byte(C), Byte(C >> 8), Byte(C >> 16)}; }
inline Cardinal GIFColorToColor(const TGIFColor& C) {
  return Cardinal(C.Red) | Cardinal(C.Green) << 8 | Cardinal(C.Blue) << 16;
}

// ---- Block model -----------------------------------------------------------------

class THtGIFPartList;

class THtGIFPart : public TPersistent {
  VM_CLASS(THtGIFPart, TPersistent)
  friend class THtGIFPartList;

 public:
  explicit THtGIFPart(THtGifImage* AImage) : FImage(AImage) {}
  THtGifImage* Image() const { return FImage; }
  THtGIFVersion Version() const { return GetVersion(); }
  virtual THtGIFVersion GetVersion() const { return gv87a; }
  virtual void SaveToStream(TStream* Stream) = 0;
  virtual void LoadFromStream(TStream* Stream) = 0;

 protected:
  THtGifImage* FImage;

 private:
  // The list the part is in, so that joining and leaving it needs no search.
  THtGIFPartList* FList = nullptr;
};

// An ordered list that owns its parts: Delete and Clear free them, Remove unlinks.
class THtGIFPartList : public TObject {
  VM_CLASS(THtGIFPartList, TObject)
 public:
  THtGIFPartList() = default;
  ~THtGIFPartList() override;
  Integer Add(THtGIFPart* Item);
  void Insert(Integer Index, THtGIFPart* Item);
  Integer IndexOf(THtGIFPart* Item) const;
  THtGIFPart* Items(Integer Index) const { return static_cast<THtGIFPart*>(FItems.Items(Index)); }
  void SetItems(Integer Index, THtGIFPart* Item);
  Integer Count() const { return FItems.Count(); }
  void Delete(Integer Index);
  Integer Remove(THtGIFPart* Item);
  void Clear();
  THtGifImage* Image() const { return GetImage(); }
  virtual THtGifImage* GetImage() const = 0;
  virtual void SaveToStream(TStream* Stream);
  virtual void LoadFromStream(TStream* Stream) = 0;

 protected:
  TList FItems;
};

// ---- Stream routines ---------------------------------------------------------------

[[noreturn]] void RaiseGIFError(StringView Msg);
void StreamReadExact(TStream* Stream, void* Buffer, Integer Count);
// One byte; 0 when the stream has none left.
Byte StreamReadByte(TStream* Stream);
void StreamWriteByte(TStream* Stream, Byte Value);
void WriteTextBlocks(TStream* Stream, const TStrings* Strings);
void ReadTextBlocks(TStream* Stream, TStrings* Strings);

class TGIFStream : public TStream {
  VM_CLASS(TGIFStream, TStream)
 public:
  explicit TGIFStream(TStream* AStream) : FStream(AStream) {}
  TStream* Stream() const { return FStream; }
  using TStream::Read;
  using TStream::Write;
  Int64 Seek(Int64, TSeekOrigin) override { return 0; }

 protected:
  TStream* FStream;
};

// A chain of data sub-blocks read as one byte stream; whole sub-blocks enter the
// buffer. A chain cut short simply ends.
class TGIFReader : public TGIFStream {
  VM_CLASS(TGIFReader, TGIFStream)
 public:
  TGIFReader(TStream* AStream, Integer ABufferSize);
  using TGIFStream::Read;
  using TGIFStream::Write;
  Integer Read(void* Buffer, Integer Count) override;
  Integer Write(const void*, Integer) override { return 0; }
  void SkipData();
  bool Eof() const { return FEOF && FBufferCount == 0; }

 private:
  void RefillBuffer();
  std::vector<Byte> FBuffer;
  Integer FData = 0;  // offset of the next unread byte
  Integer FBufferSize;
  Integer FBufferCount = 0;
  bool FEOF = false;
};

// Cuts what is written into data sub-blocks of up to 255 bytes; the terminator is
// its user's to write.
class TGIFWriter : public TGIFStream {
  VM_CLASS(TGIFWriter, TGIFStream)
 public:
  explicit TGIFWriter(TStream* AStream) : TGIFStream(AStream) {}
  ~TGIFWriter() override;
  using TGIFStream::Read;
  using TGIFStream::Write;
  Integer Read(void*, Integer) override { return 0; }
  Integer Write(const void* Buffer, Integer Count) override;
  void WriteByte(Byte Value) {
    FBuffer[FBufferCount++] = Value;
    if (FBufferCount == 256) FlushBlock();
  }
  void FlushBlock();

 private:
  Byte FBuffer[256];
  Integer FBufferCount = 1;
};

// ---- Colour tables and header -------------------------------------------------------

class TGIFColorTable : public TPersistent {
  VM_CLASS(TGIFColorTable, TPersistent)
 public:
  void Clear();
  void LoadFromStream(TStream* Stream, Integer ACount);
  void SaveToStream(TStream* Stream) const;
  Integer IndexOf(Cardinal Color) const;
  Integer Add(Cardinal Color);
  Integer AddUnique(Cardinal Color);
  void Delete(Integer Index);
  Cardinal GetColor(Integer Index) const;
  void SetColor(Integer Index, Cardinal Value);
  void ImportPalette(const TGIFPalette& Palette);
  void Assign(TPersistent* Source) override;
  // The colours in use, as a palette of their own.
  TGIFPalette ExportPalette() const;
  const TGIFColor* Data() const { return FPalette.data(); }
  Integer Count() const { return FCount; }
  bool Optimized() const { return FOptimized; }
  void SetOptimized(bool V) { FOptimized = V; }
  Integer BitsPerPixel() const;

  virtual void CountUsage(std::vector<Integer>& Usage) = 0;
  virtual void RemapPixels(const Byte* Map) = 0;
  virtual bool Optimize() = 0;
  virtual void Changed() = 0;

 protected:
  bool OptimizeByUsage();
  std::vector<TGIFColor> FPalette;
  Integer FCount = 0;
  bool FOptimized = false;
};

class TGIFHeader;

class TGIFGlobalColorTable : public TGIFColorTable {
  VM_CLASS(TGIFGlobalColorTable, TGIFColorTable)
 public:
  explicit TGIFGlobalColorTable(TGIFHeader* AHeader) : FHeader(AHeader) {}
  void CountUsage(std::vector<Integer>& Usage) override;
  void RemapPixels(const Byte* Map) override;
  bool Optimize() override;
  void Changed() override;

 private:
  TGIFHeader* FHeader;
};

class TGIFLocalColorTable : public TGIFColorTable {
  VM_CLASS(TGIFLocalColorTable, TGIFColorTable)
 public:
  explicit TGIFLocalColorTable(THtGIFFrame* AFrame) : FFrame(AFrame) {}
  THtGIFFrame* Frame() const { return FFrame; }
  void CountUsage(std::vector<Integer>& Usage) override;
  void RemapPixels(const Byte* Map) override;
  bool Optimize() override;
  void Changed() override;

 private:
  THtGIFFrame* FFrame;
};

#pragma pack(push, 1)
struct TGIFScreenDescriptor {
  Word ScreenWidth;
  Word ScreenHeight;
  Byte PackedFields;
  Byte BackgroundColorIndex;
  Byte AspectRatio;
};
struct TGIFImageDescriptor {
  Byte Separator;
  Word Left, Top, Width, Height;
  Byte PackedFields;
};
#pragma pack(pop)
static_assert(sizeof(TGIFScreenDescriptor) == 7 && sizeof(TGIFImageDescriptor) == 10);

class TGIFHeader : public THtGIFPart {
  VM_CLASS(TGIFHeader, THtGIFPart)
 public:
  explicit TGIFHeader(THtGifImage* AImage);
  ~TGIFHeader() override;
  void Clear();
  void Assign(TPersistent* Source) override;
  void Prepare();
  THtGIFVersion GetVersion() const override;
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;

  Word Width() const { return FScreenDescriptor.ScreenWidth; }
  void SetWidth(Word V) { FScreenDescriptor.ScreenWidth = V; }
  Word Height() const { return FScreenDescriptor.ScreenHeight; }
  void SetHeight(Word V) { FScreenDescriptor.ScreenHeight = V; }
  Byte BackgroundColorIndex() const { return FScreenDescriptor.BackgroundColorIndex; }
  void SetBackgroundColorIndex(Byte V);
  Cardinal BackgroundColor() const { return FColorTable->GetColor(BackgroundColorIndex()); }
  void SetBackgroundColor(Cardinal V) { FScreenDescriptor.BackgroundColorIndex = Byte(FColorTable->AddUnique(V)); }
  Byte AspectRatio() const { return FScreenDescriptor.AspectRatio; }
  void SetAspectRatio(Byte V) { FScreenDescriptor.AspectRatio = V; }
  Byte PackedFields() const { return FScreenDescriptor.PackedFields; }
  TGIFGlobalColorTable* ColorTable() const { return FColorTable.get(); }
  Integer BitsPerPixel() const { return FColorTable->BitsPerPixel(); }

 private:
  TGIFScreenDescriptor FScreenDescriptor{};
  std::unique_ptr<TGIFGlobalColorTable> FColorTable;
};

// ---- LZW ---------------------------------------------------------------------------

class TGIFEncoder : public TObject {
  VM_CLASS(TGIFEncoder, TObject)
 public:
  // Writes the code size byte, the data sub-blocks and the terminator.
  void Compress(TStream* AStream, Integer ABitsPerPixel, Integer AWidth, Integer AHeight, const Byte* AData,
                Integer AMaxColor);

 protected:
  virtual void EmitCode(Integer Code);
  virtual void EmitClear();
  virtual void EncodePixels() = 0;
  // The next pixel in row order (or in four-pass order for an interlaced frame).
  Byte NextPixel();

  Integer MaxColor = 0;
  Byte BitsPerPixel = 0;
  TStream* Stream = nullptr;
  Integer Width = 0, Height = 0;
  const Byte* Data = nullptr;
  TGIFWriter* GIFStream = nullptr;
  Cardinal OutputBucket = 0;
  Integer OutputBits = 0;
  bool ClearFlag = false;
  Integer BitsPerCode = 0, InitialBitsPerCode = 0;
  Word MaxCode = 0, ClearCode = 0, EOFCode = 0;
  Int64 cX = 0;  // pixels still to read

 public:
  bool Interlaced = false;

 private:
  const Byte* FRow = nullptr;
  Integer FCol = 0, FRowIndex = 0, FPass = 0;
};

class TLZWEncoder : public TGIFEncoder {
  VM_CLASS(TLZWEncoder, TGIFEncoder)
 protected:
  void EmitCode(Integer Code) override;
  void EmitClear() override;
  void EncodePixels() override;

 private:
  Word FreeEntry = 0;
  // Open addressing over 2^14 slots: key (prefix << 8 | pixel) + 1, 0 when free.
  std::vector<Cardinal> FKeys;
  std::vector<Word> FCodes;
};

// ---- Pixel buffer --------------------------------------------------------------------

enum THtGIFPixelFormat : uint8_t { gpfDevice, gpf1bit, gpf4bit, gpf8bit, gpf15bit, gpf16bit, gpf24bit, gpf32bit, gpfCustom };

// Unpadded rows, top to bottom. The pixel bytes and the palette are shared by the
// bitmaps that Assign links; a size change gives this bitmap bytes of its own.
class TGifBitmap : public TPersistent {
  VM_CLASS(TGifBitmap, TPersistent)
 public:
  TGifBitmap() : FData(std::make_shared<TBytes>()) {}
  virtual Byte* GetScanLine(Integer Row) { return FData->data() + size_t(Row) * size_t(FWidth) * PixelSize(); }
  Byte* ScanLine(Integer Row) { return GetScanLine(Row); }
  virtual Integer GetHeight() const { return FHeight; }
  virtual Integer GetWidth() const { return FWidth; }
  virtual void SetHeight(Integer Value);
  virtual void SetWidth(Integer Value);
  virtual void SetPixelFormat(THtGIFPixelFormat Value);
  virtual void SetPalette(const TGIFPalette& Value) { FPalette = Value; }
  virtual bool GetTransparent() const { return FTransparent; }
  virtual void SetTransparent(bool Value) { FTransparent = Value; }
  virtual bool Empty() const { return false; }

  Integer Width() const { return GetWidth(); }
  Integer Height() const { return GetHeight(); }
  THtGIFPixelFormat PixelFormat() const { return FPixelFormat; }
  const TGIFPalette& Palette() const { return FPalette; }
  bool Transparent() const { return GetTransparent(); }
  Integer TransparentIndex() const { return FTransparentIndex; }
  void SetTransparentIndex(Integer V) { FTransparentIndex = V; }
  Cardinal TransparentColor() const { return GetTransparentColor(); }
  void SetTransparentColor(Cardinal V) { FTransparentColor = V; }
  Cardinal GetTransparentColor() const;

  Cardinal GetPixel(Integer Col, Integer Row);
  Integer PixelSize() const;
  void Fill(Cardinal AColor);
  void FillRect(const TRect& R, Cardinal AColor);
  const TBytes& Data() const { return *FData; }
  void Assign(TPersistent* Source) override;
  // Unpacks the rows of a device-independent bitmap; width and height are set.
  void SetBits(const TBytes& AData, Integer ABitsPerPixel, bool Flip);

 private:
  void Resize();
  TGIFPalette FPalette;
  std::shared_ptr<TBytes> FData;
  Integer FWidth = 0, FHeight = 0;
  THtGIFPixelFormat FPixelFormat = gpf24bit;
  bool FTransparent = false;
  Integer FTransparentIndex = 0;
  Cardinal FTransparentColor = 0;
};

// ---- Extensions ----------------------------------------------------------------------

class TGIFExtensionMeta : public TClass {
 public:
  using TClass::TClass;
  virtual TGIFExtension* Create(THtGIFFrame* AFrame) const;
  // Refines the class by looking further into the stream; the base answers itself.
  virtual const TGIFExtensionMeta* FindSubExtension(TStream* Stream) const { return this; }
  template <class T>
  struct Impl;
};
using TGIFExtensionClass = const TGIFExtensionMeta*;

class TGIFExtensionList : public THtGIFPartList {
  VM_CLASS(TGIFExtensionList, THtGIFPartList)
 public:
  explicit TGIFExtensionList(THtGIFFrame* AFrame) : FFrame(AFrame) {}
  THtGIFFrame* Frame() const { return FFrame; }
  TGIFExtension* Extensions(Integer Index) const;
  void SetExtension(Integer Index, TGIFExtension* Extension);
  THtGifImage* GetImage() const override;
  void LoadFromStream(TStream* Stream) override;
  // Rebuilds every extension of Source from its bytes, after those already here.
  void Assign(const TGIFExtensionList* Source);

 private:
  THtGIFFrame* FFrame;
};

class TGIFExtension : public THtGIFPart {
  VM_CLASS(TGIFExtension, THtGIFPart, TGIFExtensionMeta)
 public:
  explicit TGIFExtension(THtGIFFrame* AFrame);
  ~TGIFExtension() override;
  THtGIFFrame* Frame() const { return FFrame; }
  Byte ExtensionType() const { return GetExtensionType(); }
  virtual Byte GetExtensionType() const = 0;
  THtGIFVersion GetVersion() const override { return gv89a; }
  void Assign(TPersistent* Source) override;
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  // Label registry: a later registration of the same label wins.
  static void RegisterExtension(Byte ELabel, TGIFExtensionClass EClass);
  // The class for the label next in Stream, or nil; the position is kept.
  static TGIFExtensionClass FindExtension(TStream* Stream);

 protected:
  THtGIFFrame* FFrame;
};

template <class T>
struct TGIFExtensionMeta::Impl : TClassImpl<T, TGIFExtensionMeta> {
  using TClassImpl<T, TGIFExtensionMeta>::TClassImpl;
  TGIFExtension* Create(THtGIFFrame* AFrame) const override {
    if constexpr (!std::is_abstract_v<T>)
      return new T(AFrame);
    else
      return TGIFExtensionMeta::Create(AFrame);
  }
};

enum TFrameDisposalMethod : uint8_t { fdmUnspecified, fdmNoDisposal, fdmBackground, fdmPreviousFrame };

#pragma pack(push, 1)
struct TGIFGCERec {
  Byte BlockSize;
  Byte PackedFields;
  Word DelayTime;
  Byte TransparentColorIndex;
  Byte Terminator;
};
struct TGIFPlainTextExtensionRec {
  Byte BlockSize;
  Word Left, Top, Width, Height;
  Byte CellWidth, CellHeight, TextFGColorIndex, TextBGColorIndex;
};
struct TGIFApplicationRec {
  Byte Identifier[8];
  Byte Authentication[3];
};
#pragma pack(pop)

class TGIFGraphicControlExtension : public TGIFExtension {
  VM_CLASS(TGIFGraphicControlExtension, TGIFExtension)
 public:
  explicit TGIFGraphicControlExtension(THtGIFFrame* AFrame);
  ~TGIFGraphicControlExtension() override;
  Byte GetExtensionType() const override { return 0xF9; }
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  Word Delay() const { return FGCExtension.DelayTime; }
  void SetDelay(Word V) { FGCExtension.DelayTime = V; }
  bool Transparent() const { return FGCExtension.PackedFields & 1; }
  void SetTransparent(bool V);
  bool UserInput() const { return FGCExtension.PackedFields & 2; }
  void SetUserInput(bool V) { FGCExtension.PackedFields = V ? FGCExtension.PackedFields | 2 : FGCExtension.PackedFields & ~2; }
  // 0 to 3 are the named methods; a file may carry 4 to 7, kept as they are.
  TFrameDisposalMethod Disposal() const { return TFrameDisposalMethod((FGCExtension.PackedFields >> 2) & 7); }
  void SetDisposal(TFrameDisposalMethod D) { FGCExtension.PackedFields = (FGCExtension.PackedFields & ~0x1C) | ((D << 2) & 0x1C); }
  Byte TransparentColorIndex() const { return FGCExtension.TransparentColorIndex; }
  void SetTransparentColorIndex(Integer V);
  Cardinal TransparentColor() const;
  void SetTransparentColor(Cardinal C);

 private:
  TGIFGCERec FGCExtension{};
};

class TGIFTextExtension : public TGIFExtension {
  VM_CLASS(TGIFTextExtension, TGIFExtension)
 public:
  explicit TGIFTextExtension(THtGIFFrame* AFrame);
  Byte GetExtensionType() const override { return 0x01; }
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  TStringList* Text() const { return FText.get(); }
  void SetText(const TStrings* V) { FText->Assign(V); }
  Word Left() const { return FPlainTextExtension.Left; }
  Word Top() const { return FPlainTextExtension.Top; }
  Word GridWidth() const { return FPlainTextExtension.Width; }
  Word GridHeight() const { return FPlainTextExtension.Height; }
  Byte CharWidth() const { return FPlainTextExtension.CellWidth; }
  Byte CharHeight() const { return FPlainTextExtension.CellHeight; }
  Byte ForegroundColorIndex() const { return FPlainTextExtension.TextFGColorIndex; }
  Byte BackgroundColorIndex() const { return FPlainTextExtension.TextBGColorIndex; }
  Cardinal ForegroundColor() const;
  Cardinal BackgroundColor() const;
  TGIFPlainTextExtensionRec& Record() { return FPlainTextExtension; }

 private:
  std::unique_ptr<TStringList> FText;
  TGIFPlainTextExtensionRec FPlainTextExtension{};
};

class TGIFCommentExtension : public TGIFExtension {
  VM_CLASS(TGIFCommentExtension, TGIFExtension)
 public:
  explicit TGIFCommentExtension(THtGIFFrame* AFrame);
  Byte GetExtensionType() const override { return 0xFE; }
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  TStringList* Text() const { return FText.get(); }
  void SetText(const TStrings* V) { FText->Assign(V); }

 private:
  std::unique_ptr<TStringList> FText;
};

class TGIFApplicationExtension : public TGIFExtension {
  VM_CLASS(TGIFApplicationExtension, TGIFExtension)
 public:
  explicit TGIFApplicationExtension(THtGIFFrame* AFrame) : TGIFExtension(AFrame) {}
  TGIFApplicationExtension(THtGIFFrame* AFrame, const TGIFApplicationRec& Ident);
  Byte GetExtensionType() const override { return 0xFF; }
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;
  // The application data sub-blocks.
  virtual void SaveData(TStream* Stream);
  virtual void LoadData(TStream* Stream);
  String Identifier() const;
  void SetIdentifier(StringView V);
  String Authentication() const;
  void SetAuthentication(StringView V);
  const TGIFApplicationRec& Ident() const { return FIdent; }
  // Application registry: a later registration of the same 11 bytes wins.
  static void RegisterExtension(const TGIFApplicationRec& EIdent, TGIFExtensionClass EClass);

 protected:
  TGIFApplicationRec FIdent{};
};

class TGIFBlock : public TObject {
  VM_CLASS(TGIFBlock, TObject)
 public:
  explicit TGIFBlock(Integer ASize) : FSize(Byte(ASize)), FData(FSize, 0) {}
  Byte Size() const { return FSize; }
  const Byte* Data() const { return FData.data(); }
  void SaveToStream(TStream* Stream) const;
  void LoadFromStream(TStream* Stream);

 private:
  Byte FSize;
  TBytes FData;
};

class TGIFUnknownAppExtension : public TGIFApplicationExtension {
  VM_CLASS(TGIFUnknownAppExtension, TGIFApplicationExtension)
 public:
  using TGIFApplicationExtension::TGIFApplicationExtension;
  void SaveData(TStream* Stream) override;
  void LoadData(TStream* Stream) override;
  const std::vector<std::unique_ptr<TGIFBlock>>& Blocks() const { return FBlocks; }

 private:
  std::vector<std::unique_ptr<TGIFBlock>> FBlocks;
};

class TGIFAppExtNSLoop : public TGIFApplicationExtension {
  VM_CLASS(TGIFAppExtNSLoop, TGIFApplicationExtension)
 public:
  explicit TGIFAppExtNSLoop(THtGIFFrame* AFrame);
  void SaveData(TStream* Stream) override;
  void LoadData(TStream* Stream) override;
  Word Loops() const { return FLoops; }
  void SetLoops(Word V) { FLoops = V; }
  Cardinal BufferSize() const { return FBufferSize; }
  void SetBufferSize(Cardinal V) { FBufferSize = V; }

 private:
  Word FLoops = 0;
  Cardinal FBufferSize = 0;
};

// ---- Frames --------------------------------------------------------------------------

class THtGIFFrame : public THtGIFPart {
  VM_CLASS(THtGIFFrame, THtGIFPart)
  friend class TGIFGraphicControlExtension;

 public:
  explicit THtGIFFrame(THtGifImage* AImage);
  ~THtGIFFrame() override;
  void Clear();
  void Assign(TPersistent* Source) override;
  THtGIFVersion GetVersion() const override;
  void SaveToStream(TStream* Stream) override;
  void LoadFromStream(TStream* Stream) override;

  Integer Left() const { return FImageDescriptor.Left; }
  Integer Top() const { return FImageDescriptor.Top; }
  Integer Width() const { return FImageDescriptor.Width; }
  Integer Height() const { return FImageDescriptor.Height; }
  void SetLeft(Integer V) { SetBounds(V, Top(), Width(), Height()); }
  void SetTop(Integer V) { SetBounds(Left(), V, Width(), Height()); }
  void SetWidth(Integer V) { SetBounds(Left(), Top(), V, Height()); }
  void SetHeight(Integer V) { SetBounds(Left(), Top(), Width(), V); }
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  TRect BoundsRect() const { return TRect{Left(), Top(), Left() + Width(), Top() + Height()}; }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
  TRect ClientRect() const { return TRect{0, 0, Width(), Height()}; }
  bool Interlaced() const { return FImageDescriptor.PackedFields & 0x40; }
  void SetInterlaced(bool V);
  const TGIFImageDescriptor& ImageDescriptor() const { return FImageDescriptor; }

  TGIFLocalColorTable* ColorTable() const { return FColorTable.get(); }
  TGIFColorTable* ActiveColorTable() const;
  const Byte* Data() const { return FData.data(); }
  Integer DataSize() const { return Integer(FData.size()); }
  TGIFExtensionList* Extensions() const { return FExtensions.get(); }
  Integer ColorResolution() const { return BitsPerPixel() - 1; }
  Integer BitsPerPixel() const { return FColorTable->BitsPerPixel(); }
  bool Empty() const { return FData.empty() || Width() == 0 || Height() == 0; }

  Byte* GetScanline(Integer Y);
  Byte GetPixel(Integer X, Integer Y);
  void SetPixel(Integer X, Integer Y, Byte Value);

  TGIFPalette Palette();
  void SetPalette(const TGIFPalette& Value);
  // The cached 8-bit bitmap, built on demand; nil for an empty frame.
  TGifBitmap* Bitmap();
  void SetBitmap(TGifBitmap* Value);
  bool HasBitmap() const { return FBitmap != nullptr; }
  void SetHasBitmap(bool V);

  bool Transparent() const;
  void MakeTransparent(Integer ColorIndex);
  // Hundredths of a second; 10 without a graphic control extension or with 0.
  Integer Delay() const;
  void SetDelay(Integer V);
  TGIFGraphicControlExtension* GraphicControlExtension() const { return FGCE; }

  // Drops the borders that are transparent all over.
  void Crop();
  // Makes the pixels that show the same colour as Previous beneath them transparent.
  void Merge(THtGIFFrame* Previous);

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  void AssignBitmap(TGifBitmap* Source);
  void ReadImageData(TStream* Stream);
  void WriteImageData(TStream* Stream);
  void NeedData();
  void AllocateData();
  Byte FillValue() const;
  std::unique_ptr<TGifBitmap> BuildBitmap();

  std::unique_ptr<TGifBitmap> FBitmap;
  TGIFPalette FLocalPalette;
  TBytes FData;
  std::unique_ptr<TGIFLocalColorTable> FColorTable;
  TGIFImageDescriptor FImageDescriptor{};
  std::unique_ptr<TGIFExtensionList> FExtensions;
  TGIFGraphicControlExtension* FGCE = nullptr;
};

class TGIFImageList : public THtGIFPartList {
  VM_CLASS(TGIFImageList, THtGIFPartList)
 public:
  explicit TGIFImageList(THtGifImage* AImage) : FImage(AImage) {}
  THtGifImage* GetImage() const override { return FImage; }
  void LoadFromStream(TStream* Stream) override;
  THtGIFFrame* Frames(Integer Index) const { return static_cast<THtGIFFrame*>(Items(Index)); }
  void SetFrame(Integer Index, THtGIFFrame* AFrame) { SetItems(Index, AFrame); }

 private:
  THtGifImage* FImage;
};

// ---- Image ---------------------------------------------------------------------------

enum TColorReduction : uint8_t { rmNone, rmQuantize, rmPalette };
enum TDitherMode : uint8_t { dmNearest, dmFloydSteinberg };

inline constexpr Cardinal kGifNoColor = 0x1FFFFFFF;

enum TGIFOptimizeOption : uint8_t { ooCrop, ooMerge, ooCleanup, ooColorTable };
using TGIFOptimizeOptions = TSet<TGIFOptimizeOption, 8>;

class THtGifImage : public TPersistent {
  VM_CLASS(THtGifImage, TPersistent)
  friend class THtGIFFrame;

 public:
  THtGifImage();
  ~THtGifImage() override;
  void Clear();
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const String& FileName);
  void SaveToStream(TStream* Stream);
  virtual void SaveToFile(const String& FileName);
  void Assign(TPersistent* Source) override;
  // One new frame per frame of a GIF image, or one from a frame.
  THtGIFFrame* Add(TPersistent* Source);

  TGIFImageList* Frames() const { return FFrames.get(); }
  TGIFHeader* Header() const { return FHeader.get(); }
  TGIFGlobalColorTable* GlobalColorTable() const { return FHeader->ColorTable(); }
  THtGIFVersion Version() const;
  Integer ColorResolution() const;
  Integer BitsPerPixel() const;
  Byte BackgroundColorIndex() const { return FHeader->BackgroundColorIndex(); }
  void SetBackgroundColorIndex(Byte V);
  Cardinal BackgroundColor() const { return FHeader->BackgroundColor(); }
  void SetBackgroundColor(Cardinal V);
  Byte AspectRatio() const { return FHeader->AspectRatio(); }
  void SetAspectRatio(Byte V);
  bool IsTransparent() const;
  bool Transparent() const { return IsTransparent(); }
  Cardinal DrawBackgroundColor() const { return FDrawBackgroundColor; }
  void SetDrawBackgroundColor(Cardinal V) { FDrawBackgroundColor = V; }
  TColorReduction ColorReduction() const { return FColorReduction; }
  void SetColorReduction(TColorReduction V) { FColorReduction = V; }
  Integer ReductionBits() const { return FReductionBits; }
  void SetReductionBits(Integer V);
  TDitherMode DitherMode() const { return FDitherMode; }
  void SetDitherMode(TDitherMode V) { FDitherMode = V; }
  Integer Width() const { return FHeader->Width(); }
  Integer Height() const { return FHeader->Height(); }
  void SetWidth(Integer V);
  void SetHeight(Integer V);
  bool Empty() const { return FFrames->Count() == 0; }
  TGIFPalette Palette();
  void SetPalette(const TGIFPalette& P) { FGlobalPalette = P; }
  Integer LoopCount() const;
  Cardinal EffectiveBackgroundColor() const;
  void Pack();
  // The composition canvas: 32 bits (red, green, blue, alpha) for an animation,
  // the frame's own 8-bit bitmap for a single frame.
  TGifBitmap* Bitmap();
  Integer FrameIndex() const { return FFrameIndex; }
  void SetFrameIndex(Integer V);

  // Whether a viewer can show the screen's background colour: a frame is restored
  // to the background or to what was shown before it, or the frames leave part of
  // the screen uncovered. Colour table optimisations keep that colour then.
  bool ShowsBackground() const;
  // One global table of 256 entries from the colours the frames use, most used first.
  void OptimizeColorTable();
  // Shrinks an animation in place; only Options is used.
  void Optimize(TGIFOptimizeOptions Options, TColorReduction ColorReduction = rmQuantize,
                TDitherMode DitherMode = dmFloydSteinberg, Integer ReductionBits = 8);
  // Reads one device-independent bitmap (header, palette, rows) from ST's position
  // and replaces Data by the bytes of a one-frame GIF holding it. Data may hold the
  // rows already; they are used when the header gives no image size.
  static void ConvertDIB(TStream* ST, TBytes& Data, bool Flip, bool Transparent);

  // Caps on the pixels of one frame or the canvas, and of all frames together;
  // past them "Invalid image size" is raised before anything is allocated.
  Int64 MaxPixels() const { return FMaxPixels; }
  void SetMaxPixels(Int64 V) { FMaxPixels = V; }
  Int64 MaxTotalPixels() const { return FMaxTotalPixels; }
  void SetMaxTotalPixels(Int64 V) { FMaxTotalPixels = V; }

 private:
  void FreeCanvas() { FBitmap.reset(); }
  // Reserves the pixels of a frame buffer about to be allocated.
  void ReservePixels(Int64 N);

  bool IsInsideGetPalette = false;
  std::unique_ptr<TGIFImageList> FFrames;
  std::unique_ptr<TGIFHeader> FHeader;
  TGIFPalette FGlobalPalette;
  TColorReduction FColorReduction = rmQuantize;
  Integer FReductionBits = 8;
  std::unique_ptr<TGifBitmap> FBitmap;
  Cardinal FDrawBackgroundColor = kGifNoColor;
  TDitherMode FDitherMode = dmFloydSteinberg;
  Integer FFrameIndex = -1;
  Int64 FMaxPixels = kGifMaxPixels;
  Int64 FMaxTotalPixels = kGifMaxTotalPixels;
  Int64 FPixelsAllocated = 0;
};

// Reads bytes of another owner in place, for loading a GIF held in memory.
class TGIFBytesStream : public TCustomMemoryStream {
  VM_CLASS(TGIFBytesStream, TCustomMemoryStream)
 public:
  TGIFBytesStream(const Byte* P, size_t N) { SetPointer(const_cast<Byte*>(P), Int64(N)); }
  using TCustomMemoryStream::Write;
  Integer Write(const void*, Integer) override { return 0; }
};

// Whether the bytes start as a GIF87a or GIF89a file.
bool IsGIFData(const Byte* P, size_t N);

// Draws a frame through its palette as blue, green, red, alpha pixels at X, Y of a
// destination of the given size, clipped to it; the transparent index gives 0.
void DrawGifFrameBGRA(THtGIFFrame* Frame, Byte* Dest, Integer DestWidth, Integer DestHeight, size_t Stride,
                      Integer X, Integer Y);

// ---- Colour reduction ------------------------------------------------------------------
// RGB values handed between these classes hold red in bits 16 to 23, green in 8 to
// 15 and blue in 0 to 7: a 24-bit pixel's blue, green, red bytes read as a number.

struct TRGBTriple {
  Byte rgbtBlue, rgbtGreen, rgbtRed;
};

// Row access to a bitmap in one pixel format.
class TDIB : public TObject {
  VM_CLASS(TDIB, TObject)
 public:
  TGifBitmap* Bitmap() const { return FBitmap; }
  THtGIFPixelFormat PixelFormat() const { return FPixelFormat; }
  Byte* ScanLine(Integer Row) const { return FBitmap->ScanLine(Row); }

 protected:
  TDIB(TGifBitmap* ABitmap, THtGIFPixelFormat APixelFormat) : FBitmap(ABitmap), FPixelFormat(APixelFormat) {}
  TGifBitmap* FBitmap;
  THtGIFPixelFormat FPixelFormat;
};

// Puts the bitmap into the given format. For 24 bits the pixels are converted:
// 32-bit pixels lose their fourth byte, 16-bit ones widen their 5-bit fields and
// indexed ones take their palette colours.
class TDIBReader : public TDIB {
  VM_CLASS(TDIBReader, TDIB)
 public:
  TDIBReader(TGifBitmap* ABitmap, THtGIFPixelFormat APixelFormat);
};

class TDIBWriter : public TDIB {
  VM_CLASS(TDIBWriter, TDIB)
 public:
  TDIBWriter(TGifBitmap* ABitmap, THtGIFPixelFormat APixelFormat, Integer AWidth, Integer AHeight,
             const TGIFPalette& APalette);

 private:
  TGIFPalette FPalette;
  Integer FHeight, FWidth;
};

// Nearest palette colour, searched once per 5-6-5 colour key and cached.
class TFastColorLookup : public TObject {
  VM_CLASS(TFastColorLookup, TObject)
 public:
  explicit TFastColorLookup(const TGIFPalette& Palette);
  Integer Colors() const { return FColors; }
  Integer Lookup(Cardinal RGB, TRGBTriple& Res) {
    const Cardinal key = ((RGB >> 19) & 0x1F) | ((RGB >> 10) & 0x3F) << 5 | ((RGB >> 3) & 0x1F) << 11;
    Integer i = FInverseLookup[key];
    if (i < 0) i = Search(RGB, key);
    const TGIFColor& c = FPaletteEntries[size_t(i)];
    Res.rgbtRed = c.Red;
    Res.rgbtGreen = c.Green;
    Res.rgbtBlue = c.Blue;
    return i;
  }

 private:
  Integer Search(Cardinal RGB, Cardinal Key);
  Integer FColors = 0;
  std::vector<TGIFColor> FPaletteEntries;
  std::vector<int16_t> FInverseLookup;
};

// Copies up to Count entries of the palette from Start to Dest; answers how many.
Integer CopyPaletteEntries(const TGIFPalette& Palette, Integer Start, Integer Count, TGIFColor* Dest);

// Nearest-colour mapping walked in serpentine order: every row reverses direction.
class TDitherEngine : public TObject {
  VM_CLASS(TDitherEngine, TObject)
 public:
  TDitherEngine(Integer AWidth, TFastColorLookup* Lookup);
  virtual void Reset();
  virtual Integer Dither(Cardinal RGB, TRGBTriple& Res);
  virtual void NextLine();
  Integer Direction() const { return FDirection; }
  Integer Column() const { return FColumn; }
  Integer Width() const { return FWidth; }
  // Damps a diffused correction: as it is up to 15, halved growth to 31, then 32.
  static Integer ErrorLimit(Integer E);

 protected:
  Integer FDirection = 1;
  Integer FColumn = 0;
  TFastColorLookup* FLookup;
  Integer FWidth;
};

// Floyd-Steinberg error diffusion in sixteenths over the serpentine walk.
class TFloydSteinbergDitherer : public TDitherEngine {
  VM_CLASS(TFloydSteinbergDitherer, TDitherEngine)
 public:
  TFloydSteinbergDitherer(Integer AWidth, TFastColorLookup* Lookup);
  void Reset() override;
  Integer Dither(Cardinal RGB, TRGBTriple& Res) override;
  void NextLine() override;

 private:
  // Per channel: the next row's sums, one entry per column and one spare at each end.
  std::vector<Integer> FErrors[3];
  Integer FCurrent[3] = {}, FBelow[3] = {}, FBelowPrev[3] = {};
};

class TOctreeNode : public TObject {
  VM_CLASS(TOctreeNode, TObject)
 public:
  TOctreeNode(Integer Level, Integer ColorBits, Integer& LeafCount, TOctreeNode** ReducibleNodes);
  ~TOctreeNode() override;
  bool IsLeaf = false;
  Integer PixelCount = 0;
  Int64 RedSum = 0, GreenSum = 0, BlueSum = 0;
  TOctreeNode* Next = nullptr;
  TOctreeNode* Child[8] = {};
};

// Octree colour quantizer: at most MaxColors leaves at depth ColorBits.
class TColorQuantizer : public TObject {
  VM_CLASS(TColorQuantizer, TObject)
 public:
  TColorQuantizer(Integer MaxColors, Integer ColorBits);
  ~TColorQuantizer() override;
  Integer ColorCount() const { return FLeafCount; }
  // The leaf colours in tree order.
  void GetColorTable(std::vector<TGIFColor>& Colors) const;

 protected:
  void AddColor(Byte R, Byte G, Byte B);
  TOctreeNode* FTree = nullptr;
  Integer FLeafCount = 0;
  TOctreeNode* FReducibleNodes[9] = {};
  Integer FMaxColors;
  Integer FColorBits;

 private:
  void MergeDeepestNode();
};

class TDIBQuantizer : public TColorQuantizer {
  VM_CLASS(TDIBQuantizer, TColorQuantizer)
 public:
  using TColorQuantizer::TColorQuantizer;
  // Feeds every pixel of a 24-bit reader into the tree.
  bool ProcessImage(TDIBReader* DIB);
};

// A palette of MaxColors entries: the leaf colours in tree order, then black.
TGIFPalette QuantizeToPalette(TDIBReader* Reader, Integer MaxColors, Integer ColorBits);

// An 8-bit bitmap of the source's colours reduced to a palette (24 bits under
// rmNone); empty when the target palette has no colour. The source is not changed.
std::unique_ptr<TGifBitmap> ConvertToIndexed(TGifBitmap* Source, TColorReduction Reduction, TDitherMode Dither,
                                             Integer ReductionBits, const TGIFPalette& Palette);
