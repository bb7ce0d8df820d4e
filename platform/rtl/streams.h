// Streams: the abstract byte stream and its file, memory and byte-array kinds.
#pragma once

#include "rtl/sysutils.h"

class TEncoding;

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };
// The older names of the origins.
inline constexpr TSeekOrigin soFromBeginning = soBeginning;
inline constexpr TSeekOrigin soFromCurrent = soCurrent;
inline constexpr TSeekOrigin soFromEnd = soEnd;

// File modes: one access mode, or fmCreate, combined with share flags. Linux has no
// share modes; the share flags are accepted, and others can always read the file.
inline constexpr Word fmOpenRead = 0x0000;
inline constexpr Word fmOpenWrite = 0x0001;
inline constexpr Word fmOpenReadWrite = 0x0002;
inline constexpr Word fmExclusive = 0x0004;  // with fmCreate: fail when the file exists
inline constexpr Word fmShareCompat = 0x0000;
inline constexpr Word fmShareExclusive = 0x0010;
inline constexpr Word fmShareDenyWrite = 0x0020;
inline constexpr Word fmShareDenyRead = 0x0030;
inline constexpr Word fmShareDenyNone = 0x0040;
inline constexpr Word fmCreate = 0xFF00;

// Classes that override Read or Write bring the overloads back with
// `using TStream::Read; using TStream::Write;`.
class TStream : public TObject {
  VM_CLASS(TStream, TObject)
 public:
  // Reads up to Count bytes; returns how many were read (0 at the end).
  virtual Integer Read(void* Buffer, Integer Count) = 0;
  // Writes up to Count bytes; returns how many were written.
  virtual Integer Write(const void* Buffer, Integer Count) = 0;
  // Moves the position; returns the new position.
  virtual Int64 Seek(Int64 Offset, TSeekOrigin Origin) = 0;

  Int64 Position() { return Seek(0, soCurrent); }
  void SetPosition(Int64 Pos) { Seek(Pos, soBeginning); }
  virtual Int64 Size();
  virtual void SetSize(Int64 NewSize);

  // Read or write exactly Count bytes, raising EReadError "Stream read error" or
  // EWriteError "Stream write error" when the stream falls short.
  void ReadBuffer(void* Buffer, Int64 Count);
  void WriteBuffer(const void* Buffer, Int64 Count);
  void ReadBuffer(TBytes& Buffer, Int64 Count);  // into Buffer[0..Count)
  void WriteBuffer(const TBytes& Buffer, Int64 Count);
  void WriteBuffer(const TBytes& Buffer) { WriteBuffer(Buffer, Int64(Buffer.size())); }
  // Reads up to Count bytes into Buffer[Offset..]; the buffer must be large enough.
  Integer Read(TBytes& Buffer, Integer Offset, Integer Count);
  Integer Write(const TBytes& Buffer, Integer Offset, Integer Count);

  // Copies Count bytes from Source's position (Count 0: all of Source, from its
  // start). Returns the bytes copied; raises when Source runs short.
  Int64 CopyFrom(TStream* Source, Int64 Count);

  // One scalar as it lies in memory; returns the bytes read or written (a short
  // read leaves the rest of the value as it was).
  template <class T>
  Integer ReadData(T& Value) {
    static_assert(std::is_trivially_copyable_v<T>, "ReadData moves plain values");
    return Read(&Value, Integer(sizeof(T)));
  }
  template <class T>
  Integer WriteData(const T& Value) {
    static_assert(std::is_trivially_copyable_v<T>, "WriteData moves plain values");
    return Write(&Value, Integer(sizeof(T)));
  }
};

// A stream over an open file descriptor (which it does not close).
class THandleStream : public TStream {
  VM_CLASS(THandleStream, TStream)
 public:
  explicit THandleStream(int AHandle) : FHandle(AHandle) {}
  using TStream::Read;
  using TStream::Write;
  Integer Read(void* Buffer, Integer Count) override;
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  void SetSize(Int64 NewSize) override;
  int Handle() const { return FHandle; }

 protected:
  int FHandle;
};

// A file opened or created by name. Open failures raise EFOpenError
// "Cannot open file "%s". %s", create failures EFCreateError
// "Cannot create file "%s". %s", with the system's error text.
class TFileStream : public THandleStream {
  VM_CLASS(TFileStream, THandleStream)
 public:
  TFileStream(const String& AFileName, Word Mode);
  // Rights are the permission bits of a created file (0666 before the umask when 0).
  TFileStream(const String& AFileName, Word Mode, Cardinal Rights);
  ~TFileStream() override;
  const String& FileName() const { return FFileName; }

 private:
  String FFileName;
};

// A stream over a block of memory that it reads from and seeks in.
class TCustomMemoryStream : public TStream {
  VM_CLASS(TCustomMemoryStream, TStream)
 public:
  using TStream::Read;
  using TStream::Write;
  Integer Read(void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 Size() override { return FSize; }
  // Writes the whole content to a stream or a file (created or truncated).
  void SaveToStream(TStream* Stream);
  void SaveToFile(const String& FileName);
  Pointer Memory() const { return FMemory; }

 protected:
  void SetPointer(Pointer Ptr, Int64 ASize);

  uint8_t* FMemory = nullptr;
  Int64 FSize = 0;
  Int64 FPosition = 0;
};

// A growable stream in memory.
class TMemoryStream : public TCustomMemoryStream {
  VM_CLASS(TMemoryStream, TCustomMemoryStream)
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  using TCustomMemoryStream::Write;
  Integer Write(const void* Buffer, Integer Count) override;
  void SetSize(Int64 NewSize) override;
  // Empties the stream and releases its memory.
  void Clear();
  // Replaces the content with the whole of a stream (from its start) or a file;
  // the position becomes 0.
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const String& FileName);
  Int64 Capacity() const { return FCapacity; }
  void SetCapacity(Int64 NewCapacity);

 protected:
  // Gives a block of at least NewCapacity bytes holding the current content
  // (NewCapacity may be raised); 0 releases the block.
  virtual Pointer Realloc(Int64& NewCapacity);

  Int64 FCapacity = 0;
};

// A memory stream whose content lives in a byte array.
class TBytesStream : public TMemoryStream {
  VM_CLASS(TBytesStream, TMemoryStream)
 public:
  TBytesStream() = default;
  explicit TBytesStream(const TBytes& ABytes);
  explicit TBytesStream(TBytes&& ABytes);
  ~TBytesStream() override;
  // The content: exactly Size bytes. Readers ask often: a content written to its
  // end is handed out as it is.
  const TBytes& Bytes() { return FBytes.size() == size_t(FSize) ? FBytes : Trimmed(); }

 protected:
  Pointer Realloc(Int64& NewCapacity) override;

 private:
  TBytes FBytes;
  const TBytes& Trimmed();
};

// A byte stream holding text in an encoding (the ANSI code page unless given).
// The text is written without a byte order mark.
class TStringStream : public TBytesStream {
  VM_CLASS(TStringStream, TBytesStream)
 public:
  TStringStream();
  explicit TStringStream(StringView AString);
  TStringStream(StringView AString, TEncoding* AEncoding);
  // Raises EEncodingError for an unknown code page.
  TStringStream(StringView AString, Cardinal ACodePage);
  explicit TStringStream(const TBytes& ABytes);
  // The whole content as text.
  String DataString();
  // Up to Count bytes from the position, as text.
  String ReadString(Integer Count);
  // Writes the text's bytes at the position.
  void WriteString(StringView AString);
  TEncoding* Encoding() const { return FEncoding; }

 private:
  TEncoding* FEncoding;
};
