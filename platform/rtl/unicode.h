// UTF-8 and UTF-16 conversion and byte-order marks.
#pragma once

#include "rtl/types.h"

// UTF-8 bytes to UTF-16 text. Malformed input (bad lead or continuation bytes,
// overlong forms, surrogates, values above U+10FFFF, truncated sequences) becomes
// U+FFFD, one per maximal bad subsequence, and decoding resumes after it.
String UTF8ToString(std::string_view s);
String UTF8ToString(const uint8_t* p, size_t n);
// The same into `out`, which has room for n units (never more are written); the
// number of units written.
size_t UTF8ToUnits(const uint8_t* p, size_t n, Char* out);

// UTF-16 text to UTF-8 bytes; an unpaired surrogate becomes U+FFFD (EF BF BD).
UTF8String StringToUTF8(StringView s);

// Design names for the two conversions.
inline String UTF8Decode(std::string_view s) { return UTF8ToString(s); }
inline UTF8String UTF8Encode(StringView s) { return StringToUTF8(s); }

// ASCII/Latin-1 literal to text: one character per byte. For fixed English texts
// written in C++ source as plain literals.
String Latin1ToString(std::string_view s);

// One UTF-16 character (possibly a pair) to its code point; unpaired surrogates give U+FFFD.
// `i` is advanced past the character.
uint32_t NextCodePoint(StringView s, size_t& i);
// Appends a code point as UTF-16 (values above U+10FFFF and surrogates as U+FFFD).
void AppendCodePoint(String& s, uint32_t cp);

enum TBOMKind : uint8_t { bomNone, bomUTF8, bomUTF16LE, bomUTF16BE };

// Detects a byte order mark at the start of the bytes; `len` receives its size.
TBOMKind DetectBOM(const uint8_t* p, size_t n, size_t* len = nullptr);

// UTF-16 byte runs (no BOM) to text and back.
String UTF16LEToString(const uint8_t* p, size_t n);
String UTF16BEToString(const uint8_t* p, size_t n);
