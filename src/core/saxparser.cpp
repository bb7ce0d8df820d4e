#include "core/saxparser.h"

#include <algorithm>
#include <cstring>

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
    bool ascii = true;
    for (Integer i = 0; i < Count && ascii; ++i) ascii = p[i] < 0x80;
    if (ascii) {
      const size_t at = s.size();
      s.resize(at + size_t(Count));
      for (Integer i = 0; i < Count; ++i) s[at + size_t(i)] = Char(p[i]);
    } else {
      s += UTF8ToString(p, size_t(Count));
    }
    return;
  }
  s += CodePageToString(p, size_t(Count), FEncoding == heANSI ? FCodePage : CP_ACP);
}

// ---- Runs and references -------------------------------------------------------------------

template <class Stop>
void THtSAXXMLParser::ReadRun(String& s, Stop stop, bool References) {
  s.clear();
  Integer k = 0;
  for (;;) {
    if (FBufStart + k >= FBufEnd && FillBuffer() == 0) break;
    const uint8_t b = At(k);
    if (stop(b)) break;
    if (References && b == '&') {
      AppendDecoded(s, k);
      k = 0;
      ++FBufStart;
      ReadEntity(s);
      continue;
    }
    ++k;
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
      ReadRun(AttrValue, [](uint8_t c) { return c == '"'; }, true);
      if (Ensure(1) > 0) ++FBufStart;
    } else {
      ReadRun(AttrValue, [](uint8_t c) { return IsBlank(c) || c == '"' || c == '>'; }, true);
    }
    if (!AttrName.empty()) FAttributes->Add(StringView(AttrName), AttrValue);
  }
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
  ReadRun(FText, [](uint8_t c) { return c == '<'; }, true);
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
    ReadRun(run, [](uint8_t c) { return c == '<'; }, true);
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
