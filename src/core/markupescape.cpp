#include "core/markupescape.h"

namespace {

struct TEscapeLengths {
  uint8_t n[256] = {};
  constexpr TEscapeLengths() {
    for (int u = 0; u <= 9; ++u) n[u] = 3;
    n[uint8_t('\n')] = 4;
    n[uint8_t('"')] = 5;
    n[uint8_t('&')] = 4;
    n[uint8_t('<')] = 3;
    n[uint8_t('>')] = 3;
    n[0xA0] = 5;
  }
};
constexpr TEscapeLengths kAttrEscape;

String EncodeAttr(const String& S, Integer ExtraLength, bool xml) {
  if (S.empty()) return S;
  if (ExtraLength < 0) ExtraLength = AttrEscapeExtraLength(S);
  if (ExtraLength == 0) return S;
  String r;
  r.reserve(S.size() + size_t(ExtraLength));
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
  // The result has exactly the length the caller announced.
  r.resize(S.size() + size_t(ExtraLength), u' ');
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
