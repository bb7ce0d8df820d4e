// Code pages and text encodings.
//
// The system's ANSI code page is Windows-1252, with the five bytes that code page
// leaves undefined (81, 8D, 8F, 90, 9D) mapped to the control characters of the
// same number, so bytes -> text -> bytes gives the bytes back. Other code pages are
// named by their Windows numbers; single-byte ones are table-driven (the Mac pages
// 10004-10081 from tables of their own), multi-byte ones (932, 936, 949, 950, 1361,
// 20936, and the Far East Mac pages 10001-10003 and 10008 through the matching
// Windows page) go through the C library's converter.
// Decoding turns bytes a code page does not define into U+FFFD; encoding turns
// characters a code page lacks into "?". An unknown code page raises EEncodingError.
#pragma once

#include "rtl/sysutils.h"

inline constexpr Cardinal CP_ACP = 0;  // the system's ANSI code page
inline constexpr Cardinal CP_UTF8 = 65001;
inline constexpr Cardinal CP_UTF16LE = 1200;
inline constexpr Cardinal CP_UTF16BE = 1201;

// The number of the system's ANSI code page (1252).
Cardinal GetACP();
// True for the code pages that CodePageToString and StringToCodePage accept.
bool IsCodePageSupported(Cardinal CodePage);

// Bytes in the system's ANSI code page to text and back.
String AnsiToString(std::string_view Bytes);
String AnsiToString(const uint8_t* P, size_t N);
AnsiString StringToAnsi(StringView S);
// The text's bytes in the ANSI code page, one per unit, into Out (room for
// S.size() bytes); false, with Out partly written, at the first character that
// code page lacks.
bool StringToAnsiBytes(StringView S, char* Out);

// Bytes in a code page to text and back (CP_ACP is the ANSI code page).
String CodePageToString(std::string_view Bytes, Cardinal CodePage);
String CodePageToString(const uint8_t* P, size_t N, Cardinal CodePage);
RawByteString StringToCodePage(StringView S, Cardinal CodePage);

// A text encoding. The standard instances and those of GetEncoding live as long as
// the program: never free them.
class TEncoding : public TObject {
  VM_CLASS(TEncoding, TObject)
 public:
  explicit TEncoding(Cardinal ACodePage) : FCodePage(ACodePage) {}

  virtual String GetString(const uint8_t* P, size_t N) const;
  String GetString(const TBytes& Bytes) const { return GetString(Bytes.data(), Bytes.size()); }
  // Count bytes from Index; raises EEncodingError when the range leaves the array.
  String GetString(const TBytes& Bytes, Integer Index, Integer Count) const;
  virtual TBytes GetBytes(StringView S) const;
  // The byte order mark written before text in this encoding (empty when none).
  virtual TBytes GetPreamble() const;
  Cardinal CodePage() const { return FCodePage; }
  bool IsSingleByte() const;

  // The system's ANSI code page (Default and ANSI are the same encoding).
  static TEncoding* Default();
  static TEncoding* ANSI();
  static TEncoding* UTF8();
  static TEncoding* Unicode();  // UTF-16 little-endian
  static TEncoding* BigEndianUnicode();
  // The encoding of a code page number; raises EEncodingError when unknown.
  static TEncoding* GetEncoding(Cardinal CodePage);
  static bool IsStandardEncoding(const TEncoding* AEncoding);
  // With AEncoding nil: picks UTF-8 or UTF-16 from a byte order mark at the start of
  // the buffer, or ADefaultEncoding when there is none. With AEncoding set: keeps it.
  // Returns the length of the encoding's mark when the buffer starts with it, else 0.
  static Integer GetBufferEncoding(const uint8_t* P, size_t N, TEncoding*& AEncoding,
                                   TEncoding* ADefaultEncoding);
  static Integer GetBufferEncoding(const TBytes& Buffer, TEncoding*& AEncoding) {
    return GetBufferEncoding(Buffer.data(), Buffer.size(), AEncoding, Default());
  }
  static Integer GetBufferEncoding(const TBytes& Buffer, TEncoding*& AEncoding,
                                   TEncoding* ADefaultEncoding) {
    return GetBufferEncoding(Buffer.data(), Buffer.size(), AEncoding, ADefaultEncoding);
  }

 private:
  Cardinal FCodePage;
};
