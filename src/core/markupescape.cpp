/*
 * Escapes attribute values for HTML and XML in one shared routine, driven by a table that both
 * sizes the result and marks which characters to replace.
 */
#include "core/markupescape.h"

#include <algorithm>

namespace {

// Each entry is the replacement's length less the unit it replaces: a double quote becomes six
// units, so 5; zero means copied unchanged.
struct TEscapeLengths {
  uint8_t n[256] = {};
  constexpr TEscapeLengths() {
    for (int u = 0; u <= 9; ++u) n[u] = 3;
    n[uint8_t('\n')] = 4;
    n[uint8_t('"')] = 5;
    n[uint8_t('&')] = 4;
    n[uint8_t('<')] = 3;
    n[uint8_t('>')] = 3;
    // Both forms of U+00A0 take six units, so one table serves HTML and XML.
    n[0xA0] = 5;
  }
};
constexpr TEscapeLengths kAttrEscape;

String EncodeAttr(const String& S, Integer ExtraLength, bool xml) {
  if (S.empty()) return S;
  const bool counted = ExtraLength < 0;
  if (counted) ExtraLength = AttrEscapeExtraLength(S);
  // Only a computed zero proves nothing needs escaping; a caller's zero still goes through the
  // loop.
  if (counted && ExtraLength == 0) return S;
  // A given length only sizes the buffer: a wrong one (from a script) must neither
  // cut nor pad the escaped text, nor make a huge allocation.
  String r;
  // No unit adds more than 5, so 10 units reserve at most 60.
  r.reserve(S.size() + std::min(size_t(ExtraLength), S.size() * 5));
  for (const Char c : S) {
    if (c > 255 || kAttrEscape.n[c] == 0) {
      r.push_back(c);
      continue;
    }
    switch (c) {
      case '\n': r += u"&#xA;"; break;
      case '"': r += u"&quot;"; break;
      case '&': r += u"&amp;"; break;
      case '<': r += u"&lt;"; break;
      case '>': r += u"&gt;"; break;
      case 0xA0: r += xml ? u"&#160;" : u"&nbsp;"; break;
      default:  // 0..9
        r += u"&#";
        r.push_back(Char('0' + c));
        r.push_back(';');
    }
  }
  return r;
}

}  // namespace

Integer AttrEscapeExtraLength(StringView s) {
  Integer n = 0;
  for (const Char c : s)
    if (c < 256) n += kAttrEscape.n[c];
  return n;
}

String EncodeHTMLAttr(const String& S, Integer ExtraLength) { return EncodeAttr(S, ExtraLength, false); }
String EncodeXMLAttr(const String& S, Integer ExtraLength) { return EncodeAttr(S, ExtraLength, true); }
