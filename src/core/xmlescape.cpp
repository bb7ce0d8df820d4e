/*
 * Escapes text for XML and for backslash escapes. XMLEscapeLength counts the units escaping adds;
 * EncodeXMLText uses that count to return unchanged text early or to reserve the result once. Both
 * rely on the same table and surrogate tests, so a new escape form must be reflected in both.
 */
#include "core/xmlescape.h"

namespace {

struct TXMLEscapeTable {
  // Units added by escaping a character, 0 meaning it is copied as is: "&" becomes the 5 units of
  // "&amp;", hence 4.
  uint8_t Extra[256] = {};
  constexpr TXMLEscapeTable() {
    for (int c = 0; c <= 8; ++c) Extra[c] = 3;
    Extra[uint8_t('&')] = 4;
    Extra[uint8_t('<')] = 3;
    Extra[uint8_t('>')] = 3;
    Extra[0xA0] = 5;
  }
};
constexpr TXMLEscapeTable kXMLEscape;

inline bool IsHighHalf(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowHalf(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }

// "&#x" and six digits and ";" stand for a pair (8 more units than its two) or
// for U+FFFD in place of one unpaired surrogate (9 more).
constexpr Integer kPairExtra = 8, kLoneExtra = 9;

void PutHexRef(String& r, uint32_t cp) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  r += u"&#x";
  // Leading zeros are kept, because kPairExtra and kLoneExtra count on exactly six digits.
  for (int shift = 20; shift >= 0; shift -= 4) r.push_back(Char(kHex[(cp >> shift) & 15]));
  r.push_back(';');
}

}  // namespace

Integer XMLEscapeLength(StringView Text) {
  Integer extra = 0;
  const size_t n = Text.size();
  for (size_t i = 0; i < n; ++i) {
    const Char c = Text[i];
    if (c < 256) {
      extra += kXMLEscape.Extra[c];
    } else if (IsHighHalf(c) && i + 1 < n && IsLowHalf(Text[i + 1])) {
      extra += kPairExtra;
      ++i;
    } else if (IsHighHalf(c) || IsLowHalf(c)) {
      extra += kLoneExtra;
    }
  }
  return extra;
}

String EncodeXMLText(const String& Text, Integer Extra) {
  if (Text.empty()) return Text;
  // A negative Extra asks for the count here; other values only size the reserve, so text passed
  // with 0 is still escaped.
  if (Extra < 0) {
    Extra = XMLEscapeLength(Text);
    if (Extra == 0) return Text;
  }
  String r;
  r.reserve(Text.size() + size_t(Extra));
  const size_t n = Text.size();
  for (size_t i = 0; i < n; ++i) {
    const Char c = Text[i];
    if (c < 256) {
      if (kXMLEscape.Extra[c] == 0) {
        r.push_back(c);
      } else if (c <= 8) {
        r += u"&#";
        r.push_back(Char('0' + c));
        r.push_back(';');
      } else {
        switch (c) {
          case '&': r += u"&amp;"; break;
          case '<': r += u"&lt;"; break;
          case '>': r += u"&gt;"; break;
          default: r += u"&#160;"; break;
        }
      }
    } else if (IsHighHalf(c) && i + 1 < n && IsLowHalf(Text[i + 1])) {
      // In hexadecimal, the pair D83D DE00 gives 10000 + F400 + 200 = 1F600, written as
      // "&#x01F600;".
      PutHexRef(r, 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(Text[i + 1]) - 0xDC00));
      ++i;
    } else if (IsHighHalf(c) || IsLowHalf(c)) {
      PutHexRef(r, 0xFFFD);
    } else {
      r.push_back(c);
    }
  }
  return r;
}

String EscapeBackslash(StringView Text) {
  String r;
  r.reserve(Text.size());
  for (Char c : Text) {
    switch (c) {
      // Backslashes are doubled so that one already in Text cannot be read as the start of an
      // escape.
      case '\\': r += u"\\\\"; break;
      case '\'': r += u"\\'"; break;
      case '"': r += u"\\\""; break;
      case '\t': r += u"\\t"; break;
      default: r.push_back(c);
    }
  }
  return r;
}
