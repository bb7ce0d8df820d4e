// The zip archive reader and writer: central directory, local headers, stored and
// deflated entries (raw deflate over zlib). The reader takes the 64-bit extension
// (sizes, offsets and counts past 32 bits); the writer does not write it. Any
// offset, size or count that does not fit the archive it was read from is refused,
// and so is an entry that would inflate past the archive's limits.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "rtl/enumnames.h"
#include "rtl/streams.h"

VM_EXCEPTION(EZipException, Exception)

VM_ENUM(TZipMode, uint8_t, zmClosed, zmRead, zmReadWrite, zmWrite)

// The format's method numbers; only zcStored and zcDeflate are read and written.
VM_ENUM(TZipCompression, uint8_t, zcStored, zcShrunk, zcReduce1, zcReduce2, zcReduce3, zcReduce4, zcImplode,
        zcTokenize, zcDeflate)

// One central directory record, as stored: a size or offset past 32 bits holds
// 0xFFFFFFFF here and its value in the 64-bit extension's extra field.
struct TZipHeader {
  Word MadeByVersion = 0;
  Word RequiredVersion = 0;
  Word Flag = 0;
  Word CompressionMethod = 0;
  Cardinal ModifiedDateTime = 0;  // DOS time in the low word, DOS date in the high one
  Cardinal CRC32 = 0;
  Cardinal CompressedSize = 0;
  Cardinal UncompressedSize = 0;
  Word FileNameLength = 0;
  Word ExtraFieldLength = 0;
  Word FileCommentLength = 0;
  Word DiskNumberStart = 0;
  Word InternalAttributes = 0;
  Cardinal ExternalAttributes = 0;
  Cardinal LocalHeaderOffset = 0;
  RawByteString FileName;
  RawByteString ExtraField;
  RawByteString FileComment;
};

using TZipNameArray = std::vector<String>;

class TZipFile : public TObject {
  VM_CLASS(TZipFile, TObject)
 public:
  TZipFile() = default;
  ~TZipFile() override;

  // Whether the file or stream holds a readable central directory (the stream's
  // position is restored). Never raises.
  static bool IsValid(const String& ZipFileName);
  static bool IsValid(TStream* Stream);

  // Opens an archive. Over a stream, the stream stays the caller's and the
  // archive starts at its beginning (zmWrite empties it). zmReadWrite appends
  // entries to an existing archive.
  void Open(const String& ZipFileName, TZipMode OpenMode);
  void Open(TStream* ZipFileStream, TZipMode OpenMode);
  // Writes the central directory when writing; a closed archive may be opened again.
  void Close();

  void Add(const String& FileName, const String& ArchiveFileName = String(),
           TZipCompression Compression = zcDeflate);
  void Add(const TBytes& Data, const String& ArchiveFileName, TZipCompression Compression = zcDeflate);
  // The rest of Data from its position.
  void Add(TStream* Data, const String& ArchiveFileName, TZipCompression Compression = zcDeflate);

  // Writes an entry below Path (the current folder when empty), in its folders
  // when CreateSubdirs, else by its bare name. Names that would leave Path
  // ("..", absolute names) and links raise.
  void Extract(const String& FileName, const String& Path = String(), bool CreateSubdirs = true);
  void Extract(Integer Index, const String& Path = String(), bool CreateSubdirs = true);
  // Every entry in its folders below Path; unsafe names and links are skipped.
  void ExtractAll(const String& Path = String());

  // An entry's uncompressed bytes, checked against its size and CRC. A missing
  // name raises.
  void Read(const String& FileName, TBytes& Bytes);
  void Read(Integer Index, TBytes& Bytes);
  // Appends the bytes to Dest at its position.
  void Read(Integer Index, TStream* Dest);
  void Read(const String& FileName, TStream* Dest);

  // The first entry of that name, letters compared without ASCII case; -1 when none.
  // The entry as a stream that inflates it as it is read; the archive must stay
  // open meanwhile. The size and CRC are checked when the end is reached, and
  // damage raises as Read does, from the read that meets it.
  std::unique_ptr<TStream> OpenEntry(Integer Index);
  std::unique_ptr<TStream> OpenEntry(const String& FileName);
  Integer IndexOf(const String& FileName) const;
  Integer FileCount() const { return Integer(FFiles.size()); }
  TZipNameArray FileNames() const;
  String FileName(Integer Index) const;
  String FileComment(Integer Index) const;
  const TZipHeader& FileInfo(Integer Index) const;
  String Comment() const { return FComment; }
  void SetComment(const String& Value) { FComment = Value; }
  TZipMode Mode() const { return FMode; }

  // An entry's sizes, from the 64-bit extension where the header holds its marker.
  Int64 CompressedSize(Integer Index) const;
  Int64 UncompressedSize(Integer Index) const;

  // What reads may inflate to, checked against the entry's declared size before
  // any of it is inflated (inflating past the declared size is damage). A read
  // or OpenEntry that passes a limit raises EZipException "... is too large".
  // Bytes that all reads of one opened archive may inflate to together (an
  // archive of repeated bomb entries).
  Int64 MaxOutput() const { return FMaxOutput; }
  void SetMaxOutput(Int64 Value) { FMaxOutput = Value; }
  // Bytes one entry may inflate to.
  Int64 MaxEntrySize() const { return FMaxEntrySize; }
  void SetMaxEntrySize(Int64 Value) { FMaxEntrySize = Value; }
  // Bytes an entry opened as a stream (OpenEntry) may inflate to: a reader that
  // keeps only what it makes of the entry may take more than one that holds it
  // whole. Below 0 (the default) MaxEntrySize serves.
  Int64 MaxStreamedEntrySize() const { return FMaxStreamedEntrySize; }
  void SetMaxStreamedEntrySize(Int64 Value) { FMaxStreamedEntrySize = Value; }
  // An entry of more than From bytes may inflate to at most Ratio times its
  // packed size; Ratio 0 sets no bound.
  void SetMaxRatio(Int64 Ratio, Int64 From) {
    FMaxRatio = Ratio;
    FRatioFrom = From;
  }

 private:
  void ReadCentralDirectory();
  // Checks the entry for reading, whole or as a stream; returns where its data
  // starts.
  Int64 EntryData(Integer Index, bool Streamed = false);
  void CheckIndex(Integer Index) const;
  // Raises when reading the entry would pass a limit.
  void CheckLimits(Integer Index, bool Streamed) const;
  void RequireReading() const;
  void RequireWriting() const;
  void AddEntry(const uint8_t* Data, size_t Size, const String& ArchiveFileName, TZipCompression Compression,
                Cardinal DosTime, Cardinal Mode);
  String SafeTarget(Integer Index, const String& Path, bool CreateSubdirs) const;
  void WriteCentralDirectory();

  TStream* FStream = nullptr;
  std::unique_ptr<TStream> FOwnedStream;
  TZipMode FMode = zmClosed;
  std::vector<TZipHeader> FFiles;
  // Per entry, the values that the 64-bit extension may widen.
  struct TZipPlace {
    uint64_t Packed = 0, Size = 0, Local = 0;
  };
  std::vector<TZipPlace> FPlaces;
  // The header's values, widened from its 64-bit extra field where it holds the marker.
  static TZipPlace PlaceOf(const TZipHeader& H);
  std::vector<String> FNames;
  // ASCII lower-cased name -> first index.
  std::unordered_map<String, Integer> FNameIndex;
  String FComment;
  Int64 FStartOffset = 0;      // bytes before the archive's first record
  Int64 FDirectoryStart = 0;   // where the central directory begins (the end of entry data)
  Int64 FOutput = 0;
  Int64 FMaxOutput = Int64(4) << 30;
  Int64 FMaxEntrySize = Int64(4) << 30;
  Int64 FMaxStreamedEntrySize = -1;
  Int64 FMaxRatio = 0;
  Int64 FRatioFrom = 0;
};
