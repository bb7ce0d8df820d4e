/*
 * Joins URLs by plain text search and converts between text, bytes, percent-coding and Base64.
 * Both percent-coding directions pass through UTF-8 bytes, so one character may take several
 * escapes. BytesToStr wraps CopyBytesToStr, and the Base64 functions hand their work to the
 * run-time library.
 */
#include "core/urlcoding.h"

#include "core/textutils.h"
#include "rtl/base64.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"

String URLWithoutQuery(StringView Url) { return String(Url.substr(0, Url.find_first_of(u"?#"))); }

String CombineURL(StringView Base, StringView Ref) {
  if (Ref.substr(0, 1) != u"/") {
    // A "/" in the base's query or fragment is no path separator.
    const size_t slash = Base.substr(0, Base.find_first_of(u"?#")).rfind(u'/');
    String r(slash == StringView::npos ? Base : Base.substr(0, slash + 1));
    r.append(Ref);
    return r;
  }
  // Tested before the host-path case below, which a leading "//" would also reach.
  if (Ref.substr(0, 2) == u"//") {
    String r(Ref.substr(2));
    if (!StrStartsWith(r, u"http")) r.insert(0, u"http://");
    return r;
  }
  size_t from = 0;
  if (StrStartsWith(Base, u"http://") || StrStartsWith(Base, u"https://")) from = Base.find(u"//") + 2;
  const size_t slash = Base.find(u'/', from);
  String r(slash == StringView::npos ? Base : Base.substr(0, slash));
  r.append(Ref);
  return r;
}

namespace {
bool KeptInURL(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '_': case '.': case '!': case '*': case '~': case '\\': case '(': case ')':
      return true;
    default:
      return false;
  }
}

}  // namespace

String URLEncode(StringView S) {
  static const char* hex = "0123456789abcdef";
  const UTF8String bytes = StringToUTF8(S);
  String r;
  r.reserve(bytes.size());
  // Unsigned bytes keep c >> 4 within 0 to 15 as an index into hex: U+00E9 is the bytes C3 A9 and
  // becomes "%c3%a9".
  for (unsigned char c : bytes) {
    if (c == ' ') {
      // A literal "+" is not in KeptInURL and becomes "%2b", so it stays distinct from a space.
      r.push_back(u'+');
    } else if (KeptInURL(c)) {
      r.push_back(Char(c));
    } else {
      r.push_back(u'%');
      r.push_back(Char(hex[c >> 4]));
      r.push_back(Char(hex[c & 15]));
    }
  }
  return r;
}

String URLDecode(StringView S) {
  std::string bytes;
  bytes.reserve(S.size());
  const size_t n = S.size();
  for (size_t i = 0; i < n; ++i) {
    const Char c = S[i];
    if (c == u'+') {
      bytes.push_back(' ');
    } else if (c == u'%' && i + 1 < n && S[i + 1] == u'%') {
      // Both signs are consumed here, so "%%41" gives "%41" and not "%A".
      bytes.push_back('%');
      ++i;
    } else if (c == u'%' && i + 2 < n && HexDigitValue(S[i + 1]) >= 0 && HexDigitValue(S[i + 2]) >= 0) {
      bytes.push_back(char(HexDigitValue(S[i + 1]) * 16 + HexDigitValue(S[i + 2])));
      i += 2;
    } else {
      bytes.push_back(char(c & 0xFF));
    }
  }
  return UTF8ToString(bytes);
}

String BytesToBase64(const TBytes& Data) { return EncodeBase64(Data); }

String StrToBase64(StringView S) { return EncodeBase64(std::string_view(StringToUTF8(S))); }

TBytes Base64ToBytes(StringView S) { return DecodeBase64(S); }

void CopyBytesToStr(const TBytes& Data, String& S, Integer Start, Integer Count) {
  const size_t size = Data.size();
  // Start is clamped to 0 through size, and k to what remains, so the iterators stay within Data:
  // of 5 bytes, Start 3 with Count 10 copies 2, and Start 9 copies none.
  const size_t from = Start < 0 ? 0 : size_t(Start) < size ? size_t(Start) : size;
  size_t k = size - from;
  if (Count >= 0 && size_t(Count) < k) k = size_t(Count);
  S.assign(Data.begin() + from, Data.begin() + from + k);
}

String BytesToStr(const TBytes& Data, Integer Start, Integer Count) {
  String s;
  CopyBytesToStr(Data, s, Start, Count);
  return s;
}

TBytes StrToBytes(StringView S) {
  TBytes b(S.size());
  for (size_t i = 0; i < S.size(); ++i) b[i] = Byte(S[i]);
  return b;
}
