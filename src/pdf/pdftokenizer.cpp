/*
 * Turns a PDF byte buffer into tokens, one per NextToken call, and holds the raw byte searches
 * used to find the header, the cross-reference offset and stream ends. NextToken looks up the
 * class of the byte at Cur and hands the token to the matching Read method, which fills an entry
 * of FHistory and leaves Cur on the first byte after it. The searches move the same Cur, so a
 * search and the next read work together without further setup. InitPDFCharClasses must have run
 * before the first token is read.
 */
#include "pdf/pdftokenizer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "convert/officedocument.h"
#include "pdf/pdffilters.h"

VM_IMPLEMENT_CLASS(TPDFTokenizer)

Byte PDFCharClasses[256];

// Until this runs every entry is 0, the comment class, and NextToken would take any text for a
// comment. Bytes not assigned below keep 12, so a stray ) or brace is skipped between tokens.
void InitPDFCharClasses() {
  for (int i = 0; i < 256; ++i) PDFCharClasses[i] = 12;
  PDFCharClasses[Byte('%')] = 0;
  PDFCharClasses[Byte('(')] = 1;
  PDFCharClasses[Byte('[')] = 3;
  PDFCharClasses[Byte(']')] = 4;
  PDFCharClasses[Byte('/')] = 5;
  for (int c = '0'; c <= '9'; ++c) PDFCharClasses[c] = 6;
  PDFCharClasses[Byte('+')] = 6;
  PDFCharClasses[Byte('-')] = 6;
  PDFCharClasses[Byte('.')] = 6;
  PDFCharClasses[Byte('<')] = 7;
  PDFCharClasses[Byte('>')] = 8;
  // 19 equals ptKeyword, so a quote comes out as a one-byte keyword without going through
  // ReadKeyword.
  PDFCharClasses[Byte('\'')] = 19;
  PDFCharClasses[Byte('"')] = 19;
  for (int c = 'A'; c <= 'Z'; ++c) PDFCharClasses[c] = 20;
  for (int c = 'a'; c <= 'z'; ++c) PDFCharClasses[c] = 20;
}

namespace {

// Delimiters of names and keywords; NUL is not one.
struct TDelimiters {
  bool Is[256] = {};
  constexpr TDelimiters() {
    for (char c : {'\t', '\n', '\f', '\r', ' ', '%', '(', ')', '/', '<', '>', '[', ']', '{', '}'})
      Is[Byte(c)] = true;
  }
};
constexpr TDelimiters Delimiters;

inline bool IsEol(Byte c) { return c == '\r' || c == '\n'; }

}  // namespace

String TPDFToken::GetText(const TPDFTokenizer& ALexer) const {
  if (Kind == ptName) return Text;
  // Both positions are inclusive, hence the + 1 in the length. The bounds are tested against the
  // lexer passed in, because the token stores positions and not the characters themselves.
  if (Kind == ptKeyword && EndPos >= StartPos && StartPos >= 0 && EndPos < ALexer.EndPos()) {
    String s(size_t(EndPos - StartPos + 1), u'\0');
    const Byte* p = ALexer.Data() + StartPos;
    for (size_t i = 0; i < s.size(); ++i) s[i] = Char(p[i]);
    return s;
  }
  return String();
}

TPDFTokenizer::TPDFTokenizer(const TBytes& AData) : TPDFTokenizer(AData.data(), AData.size()) {}

// The history starts with one entry so that Current() has something to return before the first
// NextToken.
TPDFTokenizer::TPDFTokenizer(const Byte* AData, size_t ALength)
    : FData(AData), FEnd(NativeInt(ALength)), FHistory(1) {}

TPDFToken& TPDFTokenizer::Token(Integer AOffset) {
  // Offset 0 is the newest counted token and -1 the one before it. The limit is the history size
  // and not FCount, so after SetCount(0) an offset of 1 still reaches the first entry.
  Int64 i = Int64(FCount) - 1 + AOffset;
  if (i < 0 || i >= Int64(FHistory.size()))
    throw EHtOfficeException(u"PDF token index is outside token history");
  return FHistory[size_t(i)];
}

void TPDFTokenizer::SetCount(Integer ACount) {
  // The history keeps its entries; a count past them would name tokens never read.
  if (ACount < 0) ACount = 0;
  if (ACount > Integer(FHistory.size())) ACount = Integer(FHistory.size());
  FCount = ACount;
}

void TPDFTokenizer::SkipComment() {
  // Cur is at '%': the text runs to the line end, which goes with it (CR or LF, and
  // one LF after it).
  while (Cur < FEnd && !IsEol(FData[Cur])) ++Cur;
  if (Cur < FEnd) {
    ++Cur;
    if (Cur < FEnd && FData[Cur] == '\n') ++Cur;
  }
}

bool TPDFTokenizer::NextToken() {
  while (Cur < FEnd && PDFCharClasses[FData[Cur]] == 12) ++Cur;
  // Only one comment is dropped here. If another follows directly, its % is still at Cur and it
  // becomes a ptComment token in the switch below.
  if (Cur < FEnd && PDFCharClasses[FData[Cur]] == 0) {
    SkipComment();
    while (Cur < FEnd && PDFCharClasses[FData[Cur]] == 12) ++Cur;
  }
  if (Cur >= FEnd) {
    Eof = true;
    return false;
  }
  ++FCount;
  // Growing the vector may move its entries, so a TPDFToken reference taken earlier must not be
  // used after this call.
  if (FCount > Integer(FHistory.size())) FHistory.emplace_back();
  FCurrent = FCount - 1;
  TPDFToken& T = FHistory[FCurrent];
  Byte cls = PDFCharClasses[FData[Cur]];
  T.Kind = TPDFTokenKind(cls);
  // Only Value and Data are reset. IntValue, FloatValue, Text and the positions may still hold
  // what an earlier token left in this reused entry, so check Kind before reading them.
  T.Value = 0;
  T.Data.clear();
  switch (cls) {
    case 0:
      ++Cur;
      T.StartPos = Cur;
      while (Cur < FEnd && !IsEol(FData[Cur])) ++Cur;
      T.EndPos = Cur - 1;
      if (Cur < FEnd) {
        ++Cur;
        if (Cur < FEnd && FData[Cur] == '\n') ++Cur;
      }
      break;
    case 1:
      ReadLiteralString(T);
      break;
    case 5:
      ReadName(T);
      break;
    case 6:
      ReadNumber(T);
      break;
    case 7:
      // One byte of lookahead separates << from a hexadecimal string; a < as the last byte of the
      // buffer goes to ReadHexString.
      if (Cur + 1 < FEnd && FData[Cur + 1] == '<') {
        T.Kind = ptDictStart;
        Cur += 2;
      } else {
        ReadHexString(T);
      }
      break;
    case 8:
      if (Cur + 1 < FEnd && FData[Cur + 1] == '>') {
        T.Kind = ptDictEnd;
        Cur += 2;
      } else {
        T.Kind = ptString;
        ++Cur;
      }
      break;
    case 20:
      ReadKeyword(T);
      break;
    default:  // [ ] ' "
      T.Value = FData[Cur];
      T.StartPos = T.EndPos = Cur;
      ++Cur;
      break;
  }
  return true;
}

void TPDFTokenizer::ReadLiteralString(TPDFToken& T) {
  // No length cap: a string of any length reads whole.
  ++Cur;
  TBytes& d = T.Data;
  int depth = 0;
  // Plain bytes are copied in blocks: run marks where the pending block starts, and it is flushed
  // at each backslash and once at the end.
  NativeInt run = Cur;  // bytes since the last escape
  while (Cur < FEnd) {
    Byte c = FData[Cur];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // Balanced inner parentheses belong to the string, so (a(b)c) gives a(b)c and only a ) at
      // depth 0 ends it.
      if (depth == 0) break;
      --depth;
    } else if (c == '\\') {
      d.insert(d.end(), FData + run, FData + Cur);
      ++Cur;
      if (Cur >= FEnd) {
        run = Cur;
        break;
      }
      c = FData[Cur];
      switch (c) {
        case 'n': d.push_back('\n'); ++Cur; break;
        case 'r': d.push_back('\r'); ++Cur; break;
        case 't': d.push_back('\t'); ++Cur; break;
        case 'b': d.push_back('\b'); ++Cur; break;
        case 'f': d.push_back('\f'); ++Cur; break;
        // A backslash before a line end joins the two lines: nothing is added to the data, and CR
        // LF counts as one line end.
        case '\r':
          ++Cur;
          if (Cur < FEnd && FData[Cur] == '\n') ++Cur;
          break;
        case '\n':
          ++Cur;
          break;
        default:
          if (c >= '0' && c <= '9') {
            // Octal, but 8 and 9 count as digits too.
            unsigned v = 0;
            for (int i = 0; i < 3 && Cur < FEnd && FData[Cur] >= '0' && FData[Cur] <= '9'; ++i, ++Cur)
              v = v * 8 + unsigned(FData[Cur] - '0');
            // Only the low eight bits are kept: \101 gives 65, and \501 gives 321, which is stored
            // as 65 too.
            d.push_back(Byte(v));
          } else {
            // ( ) \ and any other byte stand for themselves.
            d.push_back(c);
            ++Cur;
          }
      }
      run = Cur;
      continue;
    }
    ++Cur;
  }
  d.insert(d.end(), FData + run, FData + Cur);
  if (Cur < FEnd) ++Cur;  // the closing parenthesis
}

void TPDFTokenizer::ReadHexString(TPDFToken& T) {
  ++Cur;
  T.Kind = ptHexString;
  TBytes& d = T.Data;
  while (Cur < FEnd) {
    Byte c = FData[Cur];
    int hi = PDFHexValue(c);
    if (c == '>') {
      ++Cur;
      return;
    }
    ++Cur;
    if (hi < 0) {
      T.Value = 1;
      continue;
    }
    // Bytes up to 0x20 may stand between the two digits of a pair, so <4 1> gives the single byte
    // 0x41 with Value set to 1.
    while (Cur < FEnd && FData[Cur] <= 0x20) {
      T.Value = 1;
      ++Cur;
    }
    int lo = Cur < FEnd ? PDFHexValue(FData[Cur]) : -1;
    if (lo >= 0) {
      d.push_back(Byte(hi * 16 + lo));
      ++Cur;
    } else {
      // An odd final digit counts as followed by 0; whatever ended it goes too.
      d.push_back(Byte(hi * 16));
      if (Cur < FEnd) ++Cur;
      return;
    }
  }
}

void TPDFTokenizer::ReadName(TPDFToken& T) {
  ++Cur;
  String& s = T.Text;
  s.clear();
  while (Cur < FEnd && !Delimiters.Is[FData[Cur]]) {
    Byte c = FData[Cur];
    // #xx is one byte in hexadecimal, so /A#20B reads as "A B". Two following bytes that are not
    // both hexadecimal digits raise an exception.
    if (c == '#' && Cur + 2 < FEnd) {
      int hi = PDFHexValue(FData[Cur + 1]), lo = PDFHexValue(FData[Cur + 2]);
      if (hi < 0 || lo < 0) throw EHtOfficeException(u"Incorrect Hex string");
      s.push_back(Char(hi * 16 + lo));
      Cur += 3;
      continue;
    }
    // A '#' in the last two bytes of the buffer stays as it is.
    s.push_back(Char(c));
    ++Cur;
  }
}

void TPDFTokenizer::ReadNumber(TPDFToken& T) {
  bool neg = false;
  Byte c = FData[Cur];
  if (c == '+' || c == '-') {
    neg = c == '-';
    ++Cur;
  }
  constexpr UInt64 kMax = UInt64(std::numeric_limits<Int64>::max());
  UInt64 ip = 0;
  while (Cur < FEnd && FData[Cur] >= '0' && FData[Cur] <= '9') {
    unsigned dgt = FData[Cur] - '0';
    // Digits past 64 bits saturate.
    ip = ip > (kMax - dgt) / 10 ? kMax : ip * 10 + dgt;
    ++Cur;
  }
  Int64 iv = Int64(ip);
  // The integer is the part before the point, so -3.7 gives -3 here and -3.7 in FloatValue.
  // Saturating at the Int64 maximum keeps the negation from overflowing.
  T.IntValue = neg ? -iv : iv;
  if (Cur < FEnd && FData[Cur] == '.') {
    ++Cur;
    UInt64 frac = 0;
    UInt64 scale = 1;
    int counted = 0;
    while (Cur < FEnd && FData[Cur] >= '0' && FData[Cur] <= '9') {
      // Six decimals are kept and the rest are only stepped over: 0.12345678 becomes 123456 /
      // 1000000. This also keeps frac and scale far from overflow.
      if (counted < 6) {
        frac = frac * 10 + (FData[Cur] - '0');
        scale *= 10;
        ++counted;
      }
      ++Cur;
    }
    Double v = Double(ip) + Double(frac) / Double(scale);
    T.FloatValue = neg ? -v : v;
  } else {
    T.FloatValue = Double(T.IntValue);
  }
}

void TPDFTokenizer::ReadKeyword(TPDFToken& T) {
  T.StartPos = Cur;
  while (Cur < FEnd && !Delimiters.Is[FData[Cur]]) ++Cur;
  T.EndPos = Cur - 1;
  // Only the first four bytes enter the key, so longer words are told apart by their beginning:
  // "endstream" matches "ends" and "endobj" matches "endo". Shorter words leave the high bytes 0,
  // so "R" does not match "RG".
  Cardinal key = 0;
  for (NativeInt i = 0; i < 4 && T.StartPos + i < Cur; ++i) key |= Cardinal(FData[T.StartPos + i]) << (8 * i);
  T.Value = Integer(key);
  switch (key) {
    case PDFKey("R"): T.Kind = ptRef; break;
    case PDFKey("obj"): T.Kind = ptObj; break;
    case PDFKey("stre"): T.Kind = ptStream; break;
    case PDFKey("ends"): T.Kind = ptEndStream; break;
    case PDFKey("endo"): T.Kind = ptEndObj; break;
    case PDFKey("null"): T.Kind = ptNull; break;
    case PDFKey("true"): T.Kind = ptTrue; break;
    case PDFKey("fals"): T.Kind = ptFalse; break;
    default: T.Kind = ptKeyword;
  }
}

bool TPDFTokenizer::SearchForward(StringView APattern) {
  size_t n = APattern.size();
  // An empty pattern or one longer than the remaining bytes fails at once. Cur stays where it was
  // on every failure.
  if (n == 0 || Cur < 0 || Cur >= FEnd || NativeInt(n) > FEnd - Cur) return false;
  std::string pat(n, '\0');
  for (size_t i = 0; i < n; ++i) pat[i] = char(Byte(APattern[i]));
  const void* hit = memmem(FData + Cur, size_t(FEnd - Cur), pat.data(), n);
  if (!hit) return false;
  Cur = static_cast<const Byte*>(hit) - FData;
  return true;
}

bool TPDFTokenizer::SearchBackward(StringView APattern) {
  NativeInt n = NativeInt(APattern.size());
  if (n == 0 || n > FEnd) return false;
  // A match may start at Cur itself, so a caller looking for an earlier one must first move Cur
  // back.
  NativeInt p = Cur;
  if (p > FEnd - n) p = FEnd - n;
  if (p < 0) return false;
  for (; p >= 0; --p) {
    bool ok = true;
    for (NativeInt i = 0; i < n; ++i)
      if (FData[p + i] != Byte(APattern[size_t(i)])) {
        ok = false;
        break;
      }
    if (ok) {
      Cur = p;
      return true;
    }
  }
  return false;
}

void TPDFTokenizer::SkipLineBreaks() {
  while (Cur < FEnd && (FData[Cur] == '\n' || FData[Cur] == '\r' || FData[Cur] == ' ')) ++Cur;
}

NativeInt TPDFTokenizer::FindEndStream(NativeInt APos) {
  if (!FEndStreams) {
    FEndStreams = std::make_shared<std::vector<NativeInt>>();
    static const char kEnd[] = "endstream";
    NativeInt p = 0;
    while (p < FEnd) {
      const void* hit = memmem(FData + p, size_t(FEnd - p), kEnd, 9);
      if (!hit) break;
      NativeInt at = static_cast<const Byte*>(hit) - FData;
      FEndStreams->push_back(at);
      // Hits are collected in ascending order, which the binary search below relies on. With hits
      // at 100 and 500, APos 101 gives 500 and APos 501 gives -1.
      p = at + 9;
    }
  }
  if (APos < 0) APos = 0;
  auto it = std::lower_bound(FEndStreams->begin(), FEndStreams->end(), APos);
  return it == FEndStreams->end() ? -1 : *it;
}

void TPDFTokenizer::ShareEndStreams(TPDFTokenizer& AOther) {
  // The positions are offsets into one buffer, so they are shared only when both the address and
  // the length agree.
  if (AOther.FData == FData && AOther.FEnd == FEnd) {
    AOther.FindEndStream(0);
    FEndStreams = AOther.FEndStreams;
  }
}

bool TPDFTokenizer::SkipHeader() {
  Cur = 0;
  if (!SearchForward(u"%PDF-")) return false;
  // Stepping over the % keeps NextToken from dropping the header as a comment; it then reads a
  // keyword such as PDF-1.7.
  ++Cur;
  NextToken();
  return true;
}

bool TPDFTokenizer::FindStartXRef() {
  // A file under 128 bytes is searched from its start.
  Cur = FEnd > 128 ? FEnd - 128 : 0;
  if (!SearchForward(u"%%EOF")) return false;
  // The last marker of the window: a small update after a revision leaves two.
  NativeInt last = Cur;
  for (Cur = last + 1; SearchForward(u"%%EOF"); Cur = last + 1) last = Cur;
  Cur = last;
  Cur = Cur > 32 ? Cur - 32 : 0;
  if (!SearchForward(u"startxref")) return false;
  Cur += 9;
  // An earlier read may have reached the end of the buffer and set Eof, which would no longer be
  // true after moving back.
  Eof = false;
  XRefOffset = -1;
  if (NextToken() && Current().Kind == ptNumber) XRefOffset = Current().IntValue;
  if (XRefOffset >= 0 && XRefOffset < FEnd) {
    Cur = NativeInt(XRefOffset);
    return true;
  }
  // Without a usable offset, look for the table itself. The first search stops at the start of
  // "startxref", so the second cannot match the "xref" inside that word.
  Cur = FEnd;
  SearchBackward(u"startxref");
  if (SearchBackward(u"xref")) {
    XRefOffset = Cur;
    return true;
  }
  return false;
}
