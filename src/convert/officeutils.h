// Small conversions the document readers share: code-page text, twips and EMU
// to CSS pixels, RGB packing and the file-name part of a package path.
#pragma once

#include "rtl/streams.h"

// Count bytes of the stream (missing ones are 0) in a code page; 0 is the ANSI page.
String ReadCodePageString(TStream* AStream, Integer ACount, Integer ACodePage);
String ASCIIBytesToString(const TBytes& ABytes, Integer AIndex, Integer ACount);
// Count -1 means to the end. Start and Count are kept inside the bytes.
String CodePageBytesToString(const TBytes& ABytes, Integer ACodePage, Integer AStart, Integer ACount = -1);
// 15 twips and 9525 EMU to a pixel; the whole forms round halves to even.
Integer TwipsToPixels(Integer AValue);
Double TwipsToPixelsF(Integer AValue);
Integer EMUToPixels(Integer AValue);
Single EMUToPixelsF(Single AValue);
// R x 65536 + G x 256 + B of the low bytes.
inline Integer PackRGB(Integer R, Integer G, Integer B) { return ((R & 0xFF) << 16) | ((G & 0xFF) << 8) | (B & 0xFF); }
// The text after the last "/".
String ExtractPartName(StringView APath);
// Text for a CSS string in quotes: quotes, backslashes, "<" and control
// characters become escapes, so the text cannot end its string, rule or style
// block.
String CSSStringText(const String& Text);
// Whether a document's link target may become an href: a target without a scheme
// (a bookmark, a relative name) or one with http, https, mailto or ftp; others
// ("javascript:", "data:", "file:") are written as text. Spaces and control
// characters, which browsers drop from a scheme, do not hide one.
bool IsSafeLinkTarget(StringView ATarget);
