// Whole-file reading with encoding detection, and whole-file writing. A file that
// cannot be opened or created raises the run-time's file-stream errors.
#pragma once

#include "rtl/types.h"

// True when the bytes are well-formed UTF-8 holding at least one multi-byte
// sequence (pure ASCII gives false).
bool IsNonAsciiUTF8(const uint8_t* p, size_t n);
RawByteString ReadFileRaw(const String& FileName);
// FF FE: UTF-16LE; FE FF: UTF-16BE; second byte 00: UTF-16LE from the first byte;
// EF BB: UTF-8 after three bytes; well-formed UTF-8 with non-ASCII characters:
// UTF-8; anything else: the ANSI code page. An odd last
// byte of UTF-16 is dropped; a file of fewer than two bytes gives "".
String ReadFileText(const String& FileName);
// FF FE, then the text as UTF-16LE.
void WriteFileUTF16(const String& FileName, StringView Text);
// The bytes as they are (no byte-order mark is added).
void WriteFileRaw(const String& FileName, std::string_view Data);
void WriteFileBytes(const String& FileName, std::string_view UTF8Data);
