#include "core/saxparser.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/charrefs.h"
#include "core/faststring.h"
#include "core/xmlnode.h"
#include "rtl/codepages.h"
#include "rtl/streams.h"

VM_IMPLEMENT_CLASS(THtSAXXMLParser)

namespace {

constexpr Integer kBufferSize = 262144;

inline bool IsBlank(uint8_t b) { return b <= 0x20; }
// Ends a tag name: white space, a double quote, "/" or ">".
inline bool EndsName(uint8_t b) { return IsBlank(b) || b == '"' || b == '/' || b == '>'; }

// True when a byte of v is 0.
inline bool HasZeroByte(uint64_t v) { return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0; }

// Well-formed UTF-8 into UTF-16 units at d (never more units than bytes): the
// number of units, or -1 at the first malformed sequence.
Integer DecodeUTF8(const uint8_t* p, Integer n, Char* d) {
  Char* o = d;
  Integer i = 0;
  auto cont = [&](Integer k) { return i + k < n && (p[i + k] & 0xC0) == 0x80; };
  while (i < n) {
#ifdef __SSE2__
    if (i + 16 <= n) {
      // Sixteen ASCII bytes widened at once.
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      if (_mm_movemask_epi8(v) == 0) {
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
        o += 16;
        i += 16;
        continue;
      }
    }
#endif
    if (i + 8 <= n) {
      // Eight bytes at once when they are ASCII or four two-byte characters
      // (Latin, Greek, Cyrillic, Hebrew, Arabic text).
      uint64_t v;
      std::memcpy(&v, p + i, 8);
      if ((v & 0x8080808080808080ull) == 0) {
        uint8_t q[8];
        std::memcpy(q, p + i, 8);
        for (int k = 0; k < 8; ++k) o[k] = Char(q[k]);
        o += 8;
        i += 8;
        continue;
      }
      if ((v & 0xC0E0C0E0C0E0C0E0ull) == 0x80C080C080C080C0ull && (v & 0x1E) && (v & 0x1E0000) &&
          (v & 0x1E00000000ull) && (v & 0x1E000000000000ull)) {
        uint8_t q[8];  // (a copy: writes to o cannot change it)
        std::memcpy(q, p + i, 8);
        for (int k = 0; k < 4; ++k) o[k] = Char(((q[2 * k] & 0x1F) << 6) | (q[2 * k + 1] & 0x3F));
        o += 4;
        i += 8;
        continue;
      }
    }
    const uint8_t b = p[i];
    if (b < 0x80) {
      *o++ = Char(b);
      ++i;
    } else if (b >= 0xC2 && b <= 0xDF && cont(1)) {
      *o++ = Char(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
      i += 2;
    } else if (b >= 0xE0 && b <= 0xEF && cont(1) && cont(2)) {
      const uint32_t cp = (uint32_t(b & 0x0F) << 12) | (uint32_t(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
      *o++ = Char(cp);
      i += 3;
    } else if (b >= 0xF0 && b <= 0xF4 && cont(1) && cont(2) && cont(3)) {
      const uint32_t cp = (uint32_t(b & 0x07) << 18) | (uint32_t(p[i + 1] & 0x3F) << 12) |
                          (uint32_t(p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
      if (cp < 0x10000 || cp > 0x10FFFF) return -1;
      *o++ = Char(0xD800 + ((cp - 0x10000) >> 10));
      *o++ = Char(0xDC00 + ((cp - 0x10000) & 0x3FF));
      i += 4;
    } else {
      return -1;
    }
  }
  return Integer(o - d);
}

}  // namespace

THtSAXXMLParser::THtSAXXMLParser(TStream* ASourceStream, THtmlEncoding AEncoding) : FStream(ASourceStream) {
  Init(AEncoding);
}

THtSAXXMLParser::THtSAXXMLParser(const String& AFileName, THtmlEncoding AEncoding)
    : FOwnStream(std::make_unique<TFileStream>(AFileName, fmOpenRead | fmShareDenyNone)) {
  FStream = FOwnStream.get();
  Init(AEncoding);
}

THtSAXXMLParser::~THtSAXXMLParser() = default;

void THtSAXXMLParser::Init(THtmlEncoding AEncoding) {
  FEncoding = AEncoding;
  FBuf.resize(kBufferSize);
  FAttributes = std::make_unique<THtAttributes>(false);
  // (A stream that hands out a few bytes per read still has its mark seen.)
  if (Ensure(6) > 5) {
    if (At(0) == 0xEF && At(1) == 0xBB && At(2) == 0xBF) {
      FEncoding = heUTF8;
      FBufStart = 3;
    } else if (At(0) == 0xFE && At(1) == 0xFF) {
      // The scanner works on bytes: the rest of the stream becomes UTF-8 first.
      FEncoding = heUTF16;
      FFromUTF16BE = true;
      FRaw.assign(FBuf.begin() + 2, FBuf.begin() + FBufEnd);
      FBufEnd = 0;
      FBufPosition = 2;
      FillBuffer();
    }
  }
}

// ---- Buffer -------------------------------------------------------------------------

Integer THtSAXXMLParser::UTF16ToUTF8(uint8_t* dest, Integer room) {
  // Each unit gives at most 3 bytes (a pair 4 for two units).
  Integer out = 0;
  size_t used = 0;
  auto put = [&](uint32_t cp) {
    if (cp < 0x80) {
      dest[out++] = uint8_t(cp);
    } else if (cp < 0x800) {
      dest[out++] = uint8_t(0xC0 | (cp >> 6));
      dest[out++] = uint8_t(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      dest[out++] = uint8_t(0xE0 | (cp >> 12));
      dest[out++] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
      dest[out++] = uint8_t(0x80 | (cp & 0x3F));
    } else {
      dest[out++] = uint8_t(0xF0 | (cp >> 18));
      dest[out++] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
      dest[out++] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
      dest[out++] = uint8_t(0x80 | (cp & 0x3F));
    }
  };
  while (out + 4 <= room) {
    if (FOddByte < 0) {
      if (used >= FRaw.size()) break;
      FOddByte = FRaw[used++];
    }
    if (used >= FRaw.size()) break;
    const uint32_t unit = (uint32_t(FOddByte) << 8) | FRaw[used++];
    FOddByte = -1;
    if (FHighUnit >= 0) {
      const uint32_t high = uint32_t(FHighUnit);
      FHighUnit = -1;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        put(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
        continue;
      }
      put(0xFFFD);
      if (out + 4 > room) {
        // No room for this unit: take it again next time.
        FOddByte = int(unit >> 8);
        --used;
        break;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDBFF)
      FHighUnit = int(unit);
    else if (unit >= 0xDC00 && unit <= 0xDFFF)
      put(0xFFFD);
    else
      put(unit);
  }
  FRaw.erase(FRaw.begin(), FRaw.begin() + Integer(used));
  return out;
}

Integer THtSAXXMLParser::FillBuffer() {
  if (FBufStart > 0) {
    const Integer unread = FBufEnd - FBufStart;
    if (unread > 0) std::memmove(FBuf.data(), FBuf.data() + FBufStart, size_t(unread));
    FBufPosition += FBufStart;
    FBufStart = 0;
    FBufEnd = unread;
  } else if (FBufEnd == Integer(FBuf.size())) {
    // One item longer than the buffer: it grows rather than cutting the item.
    FBuf.resize(FBuf.size() * 2);
  }
  const Integer room = Integer(FBuf.size()) - FBufEnd;
  Integer got;
  if (!FFromUTF16BE) {
    got = FStream->Read(FBuf.data() + FBufEnd, room);
  } else {
    got = 0;
    for (;;) {
      got = UTF16ToUTF8(FBuf.data() + FBufEnd, room);
      if (got > 0 || room < 4) break;
      // Raw bytes come through a scratch block made once (a stream may hand out a
      // few bytes per read).
      if (FRawChunk.empty()) FRawChunk.resize(size_t(kBufferSize));
      const Integer n = FStream->Read(FRawChunk.data(), kBufferSize);
      if (n > 0) FRaw.insert(FRaw.end(), FRawChunk.begin(), FRawChunk.begin() + n);
      if (n <= 0) {
        if (FHighUnit >= 0) {  // a high surrogate that the stream cut off
          FHighUnit = -1;
          static const uint8_t kReplacement[] = {0xEF, 0xBF, 0xBD};
          std::memcpy(FBuf.data() + FBufEnd, kReplacement, 3);
          got = 3;
        }
        break;
      }
    }
  }
  if (got < 0) got = 0;
  FBufEnd += got;
  return got;
}

Integer THtSAXXMLParser::Ensure(Integer n) {
  while (FBufEnd - FBufStart < n && FillBuffer() > 0) {
  }
  return FBufEnd - FBufStart;
}

void THtSAXXMLParser::AppendDecoded(String& s, Integer Count) {
  if (Count <= 0) return;
  const uint8_t* p = FBuf.data() + FBufStart;
  FBufStart += Count;
  if (FEncoding == heUTF8 || FEncoding == heUTF16) {
    const size_t at = s.size();
    s.resize(at + size_t(Count));
    const Integer units = DecodeUTF8(p, Count, s.data() + at);
    if (units >= 0) {
      s.resize(at + size_t(units));
    } else {
      // Malformed bytes: the general decoder places the replacement characters.
      s.resize(at);
      s += UTF8ToString(p, size_t(Count));
    }
    return;
  }
  s += CodePageToString(p, size_t(Count), FEncoding == heANSI ? FCodePage : CP_ACP);
}

// ---- Runs and references -------------------------------------------------------------------

template <class Stop>
void THtSAXXMLParser::ReadRun(String& s, Stop stop, bool References, uint8_t Delimiter) {
  s.clear();
  Integer k = 0;
  for (;;) {
    // The bytes in the buffer are scanned in one go; a run that reaches the end of
    // the buffer takes the next bytes behind it (FillBuffer keeps the unread ones).
    const uint8_t* base = FBuf.data() + FBufStart;
    const Integer n = FBufEnd - FBufStart;
    if (References) {
      if (Delimiter) {
        // Eight bytes at a time up to the block that holds the delimiter or "&".
        const uint64_t d = 0x0101010101010101ull * Delimiter, amp = 0x0101010101010101ull * '&';
        for (uint64_t v; k + 8 <= n; k += 8) {
          std::memcpy(&v, base + k, 8);
          if (HasZeroByte(v ^ d) || HasZeroByte(v ^ amp)) break;
        }
      }
      while (k < n && !stop(base[k]) && base[k] != '&') ++k;
    } else {
      while (k < n && !stop(base[k])) ++k;
    }
    if (k == n) {
      if (FillBuffer() == 0) break;
      continue;
    }
    if (References && base[k] == '&' && !stop('&')) {
      AppendDecoded(s, k);
      k = 0;
      ++FBufStart;
      ReadEntity(s);
      continue;
    }
    break;
  }
  AppendDecoded(s, k);
}

void THtSAXXMLParser::ReadEntity(String& s) {
  const Integer avail = Ensure(27);
  auto is = [&](Integer k, char c) { return k < avail && At(k) == uint8_t(c); };
  if (avail >= 3 && !is(0, '#')) {
    auto take = [&](Integer n, Char c) {
      FBufStart += n < avail ? n : avail;
      s.push_back(c);
    };
    if (is(0, 'l') && is(1, 't') && is(2, ';')) return take(3, '<');
    if (is(0, 'g') && is(1, 't') && is(2, ';')) return take(3, '>');
    if (is(0, 'q') && is(1, 'u') && is(2, 'o')) return take(5, '"');
    if (is(0, 'a') && is(1, 'm') && is(2, 'p')) return take(4, '&');
    if (is(0, 'n') && is(1, 'b') && is(2, 's')) return take(is(4, ';') ? 5 : 4, 0xA0);
  }
  // The reference runs up to ";" or a space, at most 25 bytes.
  Integer end = 0;
  while (end < avail && end < 25 && At(end) != ';' && At(end) != ' ') ++end;
  const bool numeric = is(0, '#');
  if (end >= avail || (!numeric && (end == 25 || At(end) != ';'))) {
    s.push_back('&');  // plain text: scanning goes on after the "&"
    return;
  }
  uint32_t cp = 0;
  if (numeric) {
    Integer k = 1;
    const bool hex = is(1, 'x') || is(1, 'X');
    if (hex) ++k;
    for (; k < end; ++k) {
      const uint8_t b = At(k);
      uint32_t d;
      if (b >= '0' && b <= '9')
        d = b - '0';
      else if (hex && b >= 'a' && b <= 'f')
        d = b - 'a' + 10;
      else if (hex && b >= 'A' && b <= 'F')
        d = b - 'A' + 10;
      else
        break;
      const uint64_t next = uint64_t(cp) * (hex ? 16 : 10) + d;
      if (next > 0xFFFFFFFFu) break;
      cp = uint32_t(next);
    }
  } else {
    Char name[25];
    for (Integer k = 0; k < end; ++k) name[k] = Char(At(k));
    cp = HtEntityDictionary().FindEntity(name, end);
    if (cp == 0) {
      s.push_back('&');
      return;
    }
  }
  FBufStart += end + (end < avail ? 1 : 0);  // with the byte that ended it
  // Past the last code point, or half of a surrogate pair: no character of its own.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp > 0xFFFF) {
    s.push_back(Char(0xD800 + ((cp - 0x10000) >> 10)));
    s.push_back(Char(0xDC00 + ((cp - 0x10000) & 0x3FF)));
  } else {
    s.push_back(Char(cp));
  }
}

void THtSAXXMLParser::SkipBlanks() {
  for (;;) {
    while (FBufStart < FBufEnd && IsBlank(FBuf[size_t(FBufStart)])) ++FBufStart;
    if (FBufStart < FBufEnd || FillBuffer() == 0) return;
  }
}

void THtSAXXMLParser::ReadName(String& s) { ReadRun(s, EndsName, false); }

void THtSAXXMLParser::ReadAttributes() {
  FPending.Clear();
  ReadAttributeList();
  if (!FPending.empty()) FPending.MergeInto(*FAttributes);
}

void THtSAXXMLParser::ReadAttributeList() {
  for (;;) {
    SkipBlanks();
    if (Ensure(1) == 0) return;
    uint8_t b = At(0);
    if (b == '/' || b == '>' || b == '?') return;
    ReadRun(AttrName, [](uint8_t c) { return IsBlank(c) || c == '"' || c == '/' || c == '=' || c == '>'; }, false);
    SkipBlanks();
    if (Ensure(1) == 0) return;
    b = At(0);
    if (b != '=' && !AttrName.empty()) continue;  // an attribute without a value is not stored
    ++FBufStart;
    SkipBlanks();
    if (Ensure(1) > 0 && At(0) == '"') {
      ++FBufStart;
      ReadRun(AttrValue, [](uint8_t c) { return c == '"'; }, true, '"');
      if (Ensure(1) > 0) ++FBufStart;
    } else {
      ReadRun(AttrValue, [](uint8_t c) { return IsBlank(c) || c == '"' || c == '>'; }, true);
    }
    if (AttrName.empty()) continue;
    // A repeated name keeps its first value.
    if (FPending.empty() && FAttributes->Count < THtAttributeBatch::kDirectMax)
      FAttributes->AddNew(AttributeName(AttrName), AttrValue);
    else
      FPending.Add(AttributeName(AttrName).Text(), AttrValue, false);
  }
}

const THtNameRef& THtSAXXMLParser::AttributeName(const String& AText) {
  TNameSlot& slot = FNames[(AText.size() * 7 + AText[0] + AText.back()) % FNames.size()];
  if (slot.Text != AText || slot.Name.empty()) {
    // Stored lower-cased, as the list would store it; template placeholders
    // ("{Name}") keep their case.
    String name = AText;
    if (name.find(u'{') == String::npos)
      for (Char& c : name)
        if (c >= 'A' && c <= 'Z') c = Char(c + 32);
    slot.Name = THtNameRef(name);
    slot.Text = AText;
  }
  return slot.Name;
}

bool THtSAXXMLParser::SkipComment(const String& AName) {
  if (!AName.starts_with(u"!--")) return false;
  // The dashes at the end of the name may begin the "-->".
  int dashes = 0;
  for (size_t i = AName.size(); i > 3 && AName[i - 1] == '-' && dashes < 2; --i) ++dashes;
  for (;;) {
    if (FBufStart >= FBufEnd && FillBuffer() == 0) return true;
    const uint8_t b = At(0);
    ++FBufStart;
    if (b == '>' && dashes >= 2) return true;
    dashes = b == '-' ? std::min(dashes + 1, 2) : 0;
  }
}

void THtSAXXMLParser::ApplyDeclaration() {
  DeclarationSeen = true;
  // Text turned from UTF-16 into UTF-8 stays UTF-8 whatever it declares.
  if (FFromUTF16BE) return;
  const Cardinal cp = THtmlParser::CharsettoCodepage(LowerCase(FAttributes->GetAttribute(u"encoding")));
  if (cp == 0) return;
  if (cp == CP_UTF8) {
    FEncoding = heUTF8;
  } else if (IsCodePageSupported(cp)) {
    FEncoding = heANSI;
    FCodePage = cp;
  }
}

void THtSAXXMLParser::IncorrectXML() { throw EHtXML(u"Incorrect XML at position %d", {Position()}); }

// ---- Events ---------------------------------------------------------------------------

bool THtSAXXMLParser::Next() {
  const Integer avail = Ensure(2);
  if (avail == 0) return false;
  const uint8_t b = At(0);
  const uint8_t b1 = avail > 1 ? At(1) : 0;
  bool checkText = true;
  if (b == '/' || b == '?') {
    if (FLastEvent == seTagStart && b1 == '>') {
      FBufStart += 2;
      FLastEvent = seTagEnd;
      --Level;
      return true;
    }
    checkText = false;
  } else if (b == '<') {
    if (b1 == '/') {
      FBufStart += 2;
      ReadName(FTag);
      SkipBlanks();
      if (Ensure(1) > 0 && At(0) == '>') ++FBufStart;
      FLastEvent = seTagEnd;
      --Level;
      return true;
    }
    ++FBufStart;
    ReadName(FTag);
    ++Level;
    FAttributes->Clear();
    FLastEvent = seTagStart;
    // A comment is one start event; nothing inside it is read as markup.
    if (SkipComment(FTag)) return true;
    ReadAttributes();
    if (Ensure(1) > 0 && At(0) == '>') ++FBufStart;
    if (!DeclarationSeen && FTag == u"?xml") ApplyDeclaration();
    return true;
  }
  if (checkText && FLastEvent == seText) IncorrectXML();
  ReadRun(FText, [](uint8_t c) { return c == '<'; }, true, '<');
  FLastEvent = seText;
  return true;
}

void THtSAXXMLParser::SkipLevel() {
  const Integer l = Level;
  while (Level >= l && Next()) {
  }
}

void THtSAXXMLParser::ExtractText(TFastString& FS, const THtTextCallback& AOnText) {
  bool head = false;
  String name, run;
  auto isBreakTag = [](const String& n) { return n == u"p" || n == u"td" || n == u"div" || n == u"li"; };
  for (;;) {
    const Integer avail = Ensure(2);
    if (avail == 0) return;
    const uint8_t b = At(0);
    const uint8_t b1 = avail > 1 ? At(1) : 0;
    bool callback = true;
    if (b == '/' || b == '?') {
      if (FLastEvent == seTagStart && b1 == '>') {
        FBufStart += 2;
        FLastEvent = seTagEnd;
        --Level;
        continue;
      }
      callback = false;
    } else if (b == '<') {
      const bool end = b1 == '/';
      FBufStart += end ? 2 : 1;
      // Names compare on their bytes: read them undecoded.
      name.clear();
      for (;;) {
        if (FBufStart >= FBufEnd && FillBuffer() == 0) break;
        const uint8_t c = At(0);
        if (EndsName(c)) break;
        name.push_back(Char(c));
        ++FBufStart;
      }
      if (isBreakTag(name) && FS.LastChar() != '\r') FS.AddChar('\r');
      if (end) {
        if (name == u"head") head = false;
        SkipBlanks();
        if (Ensure(1) > 0 && At(0) == '>') ++FBufStart;
        FLastEvent = seTagEnd;
        --Level;
        continue;
      }
      if (name == u"head") head = true;
      ++Level;
      FLastEvent = seTagStart;
      if (SkipComment(name)) continue;
      if (!DeclarationSeen && name == u"?xml") {
        FAttributes->Clear();
        ReadAttributes();
        ApplyDeclaration();
      } else {
        // Up to the "/", "?" or ">" that ends the tag; quoted values are passed over.
        bool quoted = false;
        for (;;) {
          if (FBufStart >= FBufEnd && FillBuffer() == 0) break;
          const uint8_t c = At(0);
          if (c == '"') quoted = !quoted;
          else if (!quoted && (c == '/' || c == '?' || c == '>')) break;
          ++FBufStart;
        }
      }
      if (Ensure(1) > 0 && At(0) == '>') ++FBufStart;
      continue;
    }
    if (callback && FLastEvent == seText) IncorrectXML();
    // Leading white space shrinks to its last byte, dropped after a blank.
    Integer k = 0;
    for (;;) {
      if (FBufStart + k >= FBufEnd && FillBuffer() == 0) break;
      if (!IsBlank(At(k))) break;
      ++k;
    }
    if (k > 0) {
      FBufStart += k - 1;
      const Char last = FS.LastChar();
      if (FS.TotalLength() == 0 || last <= 0x20) ++FBufStart;
    }
    ReadRun(run, [](uint8_t c) { return c == '<'; }, true, '<');
    FLastEvent = seText;
    bool blank = true;
    for (Char c : run)
      if (c > 0x20) {
        blank = false;
        break;
      }
    if (blank) {
      if (!run.empty()) FS.AddChar(' ');
    } else if (!head) {
      FS.Add(run);
    }
    if (callback && AOnText && !AOnText(this, FS)) return;
  }
}
