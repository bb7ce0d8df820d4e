/*
 * Turns raw document bytes and units into text and CSS pixels. Code-page bytes go through one
 * decoder with clamped bounds, twips and EMU are divided down to pixels, and text bound for a
 * quoted CSS string is escaped. The functions keep no state between calls.
 */
#include "convert/officeutils.h"

#include <algorithm>
#include <cmath>

#include "rtl/codepages.h"

String ReadCodePageString(TStream* AStream, Integer ACount, Integer ACodePage) {
  TBytes b(size_t(std::max<Integer>(ACount, 0)), 0);
  if (!b.empty()) AStream->Read(b.data(), Integer(b.size()));
  return CodePageBytesToString(b, ACodePage, 0, -1);
}

String ASCIIBytesToString(const TBytes& ABytes, Integer AIndex, Integer ACount) {
  String s;
  Int64 end = std::min<Int64>(Int64(ABytes.size()), Int64(AIndex) + std::max<Integer>(ACount, 0));
  // The start is clamped to 0, but the end comes from the index as given: index -2 with count 5
  // yields bytes 0 to 2.
  for (Int64 i = std::max<Integer>(AIndex, 0); i < end; ++i) s.push_back(ABytes[size_t(i)] < 0x80 ? Char(ABytes[size_t(i)]) : u'?');
  return s;
}

String CodePageBytesToString(const TBytes& ABytes, Integer ACodePage, Integer AStart, Integer ACount) {
  if (ABytes.empty()) return String();
  AStart = std::clamp<Integer>(AStart, 0, Integer(ABytes.size()));
  Integer left = Integer(ABytes.size()) - AStart;
  if (ACount < 0 || ACount > left) ACount = left;
  Cardinal cp = ACodePage == 0 ? GetACP() : Cardinal(ACodePage);
  return CodePageToString(ABytes.data() + AStart, size_t(ACount), cp);
}

Integer TwipsToPixels(Integer AValue) { return Integer(std::nearbyint(AValue / 15.0)); }
Double TwipsToPixelsF(Integer AValue) { return AValue / 15.0; }
Integer EMUToPixels(Integer AValue) { return Integer(std::nearbyint(AValue / 9525.0)); }
Single EMUToPixelsF(Single AValue) { return Single(Double(AValue) / 9525.0); }

String ExtractPartName(StringView APath) {
  size_t p = APath.rfind(u'/');
  return String(p == StringView::npos ? APath : APath.substr(p + 1));
}

String CSSStringText(const String& Text) {
  String s;
  s.reserve(Text.size());
  for (Char c : Text) {
    // An apostrophe, 0x27, comes out as a backslash, 27 and a blank; without the blank, a
    // following hex digit would join the escape.
    if (c == u'\'' || c == u'"' || c == u'\\' || c == u'<' || c < 0x20 || c == 0x7F) {
      // A hexadecimal escape ends at the blank after it.
      s += u'\\';
      s += IntToHex(Integer(c), 1);
      s += u' ';
    } else {
      s += c;
    }
  }
  return s;
}


