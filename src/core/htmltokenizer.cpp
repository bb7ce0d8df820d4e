#include "core/htmltokenizer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/charrefs.h"
#include "core/svgpictureparse.h"

VM_IMPLEMENT_CLASS(THtStringRec)
VM_IMPLEMENT_CLASS(EHtmlParserException)
VM_IMPLEMENT_CLASS(THTMLTokenizer)

THtStringRec::THtStringRec(const String& AValue)
    : Value(AValue), Hash(RSHash(AValue.data(), Integer(AValue.size()))), Shared(AValue) {}

namespace {

constexpr uint8_t ccOther = 0, ccName = 1, ccBlank = 2, ccQuote = 3, ccOpen = 4, ccClose = 5, ccSlash = 6,
                  ccEquals = 7;

// The units of a tag name read in one go (ASCII letters and digits), capitals
// told apart.
constexpr uint8_t kPlainSmall = 1, kPlainCapital = 2;

// Character classes inside a tag (outside a tag only "<" has a class), and
// those of a name read in one go: one look-up a unit.
struct TClassTable {
  uint8_t c[256] = {};
  uint8_t plain[128] = {};
  constexpr TClassTable() {
    for (int u = '0'; u <= '9'; ++u) c[u] = ccName, plain[u] = kPlainSmall;
    for (int u = 'A'; u <= 'Z'; ++u) c[u] = ccName, plain[u] = kPlainCapital;
    for (int u = 'a'; u <= 'z'; ++u) c[u] = ccName, plain[u] = kPlainSmall;
    for (char u : {'#', '%', '-', '.', ':', '@', '_'}) c[uint8_t(u)] = ccName;
    for (char u : {'\t', '\n', '\r', ' '}) c[uint8_t(u)] = ccBlank;
    c[uint8_t('"')] = c[uint8_t('\'')] = ccQuote;
    c[uint8_t('<')] = ccOpen;
    c[uint8_t('>')] = ccClose;
    c[uint8_t('/')] = ccSlash;
    c[uint8_t('=')] = ccEquals;
  }
};
constexpr TClassTable kTagClass;

inline uint8_t TagClass(Char u) { return u < 256 ? kTagClass.c[u] : ccOther; }

// Units after "<" that open a tag (besides "!", "?" and everything from U+0080).
inline bool OpensTag(Char u) {
  return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '-' || u == '.' ||
         u == '/' || u == ':' || u == '_';
}

inline Char FoldAscii(Char c) { return c >= 'A' && c <= 'Z' ? Char(c + 32) : c; }

// The first unit in [p, e) that is A or B, or e. Texts and values run long
// between the units looked for: eight are compared at a time, and the mask of
// the eight tells the place of the first found.
inline const Char* FindEither(const Char* p, const Char* e, Char A, Char B) {
  static_assert(sizeof(Char) == 2);
#if defined(__SSE2__)
  const __m128i a = _mm_set1_epi16(int16_t(A)), b = _mm_set1_epi16(int16_t(B));
  for (; e - p >= 8; p += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, a), _mm_cmpeq_epi16(v, b))))
      return p + (__builtin_ctz(unsigned(m)) >> 1);
  }
#endif
  for (; p < e; ++p)
    if (*p == A || *p == B) return p;
  return e;
}

// The first "<" or "&" in [p, e), or e: only these interrupt a text run.
inline const Char* FindMarkupOrRef(const Char* p, const Char* e) { return FindEither(p, e, '<', '&'); }

inline const Char* FindUnit(const Char* p, const Char* e, Char c) { return FindEither(p, e, c, c); }

// True when the units at p (before e) equal the lower-case ASCII text s, the
// text's capitals folded.
inline bool MatchFolded(const Char* p, const Char* e, std::u16string_view s) {
  if (size_t(e - p) < s.size()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (FoldAscii(p[i]) != s[i]) return false;
  return true;
}

inline bool MatchExact(const Char* p, const Char* e, std::u16string_view s) {
  return size_t(e - p) >= s.size() && std::equal(s.begin(), s.end(), p);
}

inline bool IsBlank(Char c) { return c <= 32; }

// The token text of a run of the source: written into the emptied string, which
// keeps its room (assign goes through the general replace, which allows for
// overlapping texts).
inline void SetRun(String& s, const Char* From, const Char* To) {
  s.clear();
  s.append(From, size_t(To - From));
}

// The token text of one unit: written in place (assign would go through the
// general replace for each ">", "/" and "="), the append inlined (every tag
// writes two of these).
[[gnu::flatten]] inline void SetUnit(String& s, Char c) {
  s.clear();
  s.push_back(c);
}

// Decimal or hexadecimal digits of a numeric reference after blanks, one comma and
// a sign. Saturates above U+10FFFF so that a long number cannot wrap into range.
bool ReadRefNumber(const Char*& p, const Char* e, bool hex, Int64& v) {
  while (p < e && IsBlank(*p)) ++p;
  if (p < e && *p == ',') {
    ++p;
    while (p < e && IsBlank(*p)) ++p;
  }
  bool neg = false;
  if (p < e && *p == '+') ++p;
  if (p < e && *p == '-') {
    neg = true;
    ++p;
  }
  constexpr Int64 kCap = 0x110000;
  const Char* digits = p;
  v = 0;
  for (; p < e; ++p) {
    int d;
    const Char c = *p;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    v = std::min<Int64>(v * (hex ? 16 : 10) + d, kCap);
  }
  if (p == digits) return false;
  if (neg) v = -v;
  return true;
}

}  // namespace

Int64 ReadCharRef(const Char*& p, const Char* e) {
  // A name is looked for up to the length of the table's longest name and its ";";
  // the digits of a number run to their end first, so zero padding cannot push
  // the ";" out of reach. The look-ahead stops at a 0 unit or a space.
  static const size_t kLook = size_t(HtmlEntityMaxNameLength()) + 1;
  auto findSemi = [&](const Char* limit) -> const Char* {
    if (limit > e) limit = e;
    const Char* q = p;
    while (q < limit && *q != 0 && *q != ';' && *q != ' ') ++q;
    return q < limit && *q == ';' ? q : nullptr;
  };

  if (p < e && *p == '#') {
    const Char* q = p + 1;
    const bool hex = q < e && (*q == 'x' || *q == 'X');
    if (hex) ++q;
    Int64 v;
    if (!ReadRefNumber(q, e, hex, v)) return -1;
    // Whatever stands between the number and the ";" is dropped.
    const Char* semi = findSemi(std::max(size_t(e - p) > kLook ? p + kLook : e, q + 1));
    p = semi && semi >= q ? semi + 1 : q;
    if (v < 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0xFFFD;
    return v;
  }
  static constexpr struct {
    std::u16string_view name;
    Char c;
  } kCommon[] = {{u"lt;", '<'}, {u"gt;", '>'}, {u"quot;", '"'}, {u"amp;", '&'}, {u"nbsp;", 0xA0}, {u"nbsp", 0xA0}};
  for (const auto& r : kCommon)
    if (MatchExact(p, e, r.name)) {
      p += r.name.size();
      return r.c;
    }
  const Char* semi = findSemi(size_t(e - p) > kLook ? p + kLook : e);
  if (!semi) return -1;
  const Cardinal c = HtEntityDictionary().FindEntity(p, Integer(semi - p));
  if (c == 0) return -1;
  p = semi + 1;
  return c;
}

THTMLTokenizer::THTMLTokenizer(String Text, bool ACaseSensitive)
    : CaseSensitive(ACaseSensitive), FText(std::move(Text)) {
  p = FText.data();
  pend = p + FText.size();
  FReleasedTo = p;
  while (p < pend && IsBlank(*p)) ++p;
}

void THTMLTokenizer::Restart(String AText) {
  FText = std::move(AText);
  p = FText.data();
  pend = p + FText.size();
  FReleasedTo = p;
  FReleasedLines = 0;
}

Integer THTMLTokenizer::Line() const {
  return FReleasedLines + Integer(std::count(FText.data(), p, Char('\n')));
}

namespace {

// A page of tens of megabytes would otherwise stay whole beside the tree built
// from it until the parse ends: its pages behind the cursor go back to the
// system as the parse goes. The step is short enough that the pages looked at
// are still in the core's cache (the parse read them a moment ago); at a few
// megabytes each look read them from memory again. Some text stays behind the
// cursor for the steps back the parser takes.
constexpr ptrdiff_t kReleaseStep = ptrdiff_t(1) << 16;  // units
constexpr ptrdiff_t kKeepBehind = ptrdiff_t(1) << 14;

}  // namespace

void THTMLTokenizer::ReleaseConsumed() {
  const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
  // Whole pages inside the text's own buffer only: the allocator's records
  // around it stay untouched.
  uintptr_t from = (reinterpret_cast<uintptr_t>(FReleasedTo) + page - 1) & ~(page - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(p - kKeepBehind) & ~(page - 1);
  if (to <= from) return;
  FReleasedTo = reinterpret_cast<const Char*>(to);
  // Runs of pages of ASCII text; others stay, as a re-decoding reads them. One
  // pass over a page finds both its widest unit and its line breaks.
  Integer lines = 0;  // in the run from `from`
  const auto release = [&](uintptr_t end) {
    if (end > from && madvise(reinterpret_cast<void*>(from), end - from, MADV_DONTNEED) == 0) FReleasedLines += lines;
    lines = 0;
  };
  // Eight units at a time: the pages of a 60 MB text are read at memory speed.
  // A comparison gives -1 in each unit that is a break.
  static_assert(sizeof(Char) == 2);
  using TUnits = uint16_t __attribute__((vector_size(16)));
  const TUnits breakUnit = TUnits{} + uint16_t('\n');
  for (uintptr_t at = from; at < to; at += page) {
    const auto* a = reinterpret_cast<const unsigned char*>(at);
    TUnits any{}, breaks{};  // breaks: a count in each lane
    for (size_t i = 0; i < page; i += sizeof(TUnits)) {
      TUnits v;
      std::memcpy(&v, a + i, sizeof v);
      any |= v;
      breaks -= TUnits(v == breakUnit);
    }
    uint16_t wide = 0;
    Integer count = 0;
    for (size_t k = 0; k < 8; ++k) {
      wide |= any[k];
      count += breaks[k];
    }
    if (wide < 0x80) {
      lines += count;
      continue;
    }
    release(at);
    from = at + page;
  }
  release(to);
}

bool THTMLTokenizer::NextToken(bool AllowString) {
  if (p >= pend) {
    Finished = true;
    return false;
  }
  if (p - FReleasedTo >= kReleaseStep) ReleaseConsumed();
  Token.StartPos = Position();
  Token.Interned = nullptr;
  const THTMLTokenType prev = Token.CType;
  bool result = true;
  if (prev == htTagEnd && *p != '<') {
    ReadText();
  } else {
    if (!AllowString && InTag) {
      while (p < pend && (*p == '"' || *p == '\'')) ++p;
      if (p >= pend) {
        Finished = true;
        return false;
      }
    }
    const Char c = *p;
    switch (InTag ? TagClass(c) : uint8_t(c == '<' ? ccOpen : ccOther)) {
      case ccOther:
        if (InTag)
          ReadIdent();
        else
          ReadText();
        break;
      case ccName:
        if (prev == htTagStart)
          ReadTagName();
        else
          ReadIdent();
        break;
      case ccBlank:
        Token.CType = htSpace;
        Token.Name.clear();
        while (p < pend && IsBlank(*p)) ++p;
        result = p < pend;
        break;
      case ccQuote:
        ReadQuoted();
        break;
      case ccOpen:
        ReadOpener();
        break;
      case ccClose:
        Token.CType = htTagEnd;
        SetUnit(Token.Name, u'>');
        ++p;
        InTag = false;
        if (!XMLMode && FRawTag != rtNone) ReadRaw(FRawTag == rtScript);
        break;
      case ccSlash:
        Token.CType = htTagClose;
        SetUnit(Token.Name, u'/');
        ++p;
        FRawTag = rtNone;
        break;
      case ccEquals:
        Token.CType = htEq;
        SetUnit(Token.Name, u'=');
        ++p;
        break;
    }
  }
  Token.EndPos = Position();
  return result;
}

void AppendCharRefsDecoded(String& Out, const Char* From, const Char* To) {
  while (From < To) {
    const Char* amp = FindUnit(From, To, '&');
    Out.append(From, size_t(amp - From));
    if (amp >= To) break;
    const Char* q = amp + 1;
    const Int64 c = ReadCharRef(q, To);
    if (c < 0) {
      Out.push_back('&');
    } else {
      AppendCodePoint(Out, Cardinal(c));
    }
    From = q;
  }
}

String DecodeCharRefs(StringView S) {
  String r;
  r.reserve(S.size());
  AppendCharRefsDecoded(r, S.data(), S.data() + S.size());
  return r;
}

bool THTMLTokenizer::DecodesAsItself(const Char* From, const Char* To) { return FindUnit(From, To, '&') >= To; }

void THTMLTokenizer::DecodeRun(String& Out, const Char* from, const Char* to) {
  Out.clear();
  if (FEntities.empty()) {
    AppendCharRefsDecoded(Out, from, to);
    return;
  }
  // Entities the document declared come first; their values are not expanded
  // again.
  while (from < to) {
    const Char* amp = FindUnit(from, to, '&');
    AppendCharRefsDecoded(Out, from, amp);
    if (amp >= to) break;
    from = amp + 1;
    if (!ExpandEntity(Out, from, to)) {
      const Char* q = from;
      const Int64 c = ReadCharRef(q, to);
      if (c < 0)
        Out.push_back('&');
      else
        AppendCodePoint(Out, Cardinal(c));
      from = q;
    }
  }
}

void THTMLTokenizer::ReadText() {
  Token.CType = htString;
  ReadTextInto(Token.Name);
}

void THTMLTokenizer::ReadTextInto(String& Out) {
  const Char* start = p;
  const Char* q = FindMarkupOrRef(p, pend);
  if (q >= pend || *q == '<') {
    SetRun(Out, start, q);
    p = q;
    return;
  }
  const Char* e = FindUnit(q, pend, '<');
  DecodeRun(Out, start, e);
  p = e;
}

bool THTMLTokenizer::ReadTextAt(String& Out) {
  // Where NextToken would read a text run: outside a tag, or right after one.
  if (p >= pend || *p == '<' || (InTag && Token.CType != htTagEnd)) return false;
  if (p - FReleasedTo >= kReleaseStep) ReleaseConsumed();
  Token.StartPos = Position();
  Token.Interned = nullptr;
  Token.CType = htString;
  ReadTextInto(Out);
  Token.EndPos = Position();
  return true;
}

void THTMLTokenizer::ReadQuoted() {
  Token.CType = htString;
  const Char quote = *p++;
  const Char* e = FindUnit(p, pend, quote);
  DecodeRun(Token.Name, p, e);
  p = e < pend ? e + 1 : e;
}

void THTMLTokenizer::ReadIdent() {
  Token.CType = htIdent;
  const Char* start = p++;
  while (p < pend) {
    const Char c = *p;
    if (c == 0) break;
    if (c > 255 || TagClass(c) <= ccName || (c == '/' && !(p + 1 < pend && p[1] == '>'))) {
      ++p;
      continue;
    }
    break;
  }
  SetRun(Token.Name, start, p);
}

void THTMLTokenizer::ReadTagName() {
  Token.CType = htIdent;
  const Char* start = p++;
  bool capitals = start[0] >= 'A' && start[0] <= 'Z';
  while (p < pend) {
    const Char c = *p;
    if (c >= 'A' || TagClass(c) == ccName || (c == '/' && !(p + 1 < pend && p[1] == '>'))) {
      capitals |= c >= 'A' && c <= 'Z';
      ++p;
      continue;
    }
    break;
  }
  Token.Interned = SetTagName(Token.Name, start, capitals);
  const Integer len = Integer(p - start);
  auto named = [&](std::u16string_view s) { return len == Integer(s.size()) && MatchFolded(start, p, s); };
  FRawTag = named(u"script") ? rtScript : named(u"style") ? rtStyle : rtNone;
}

const THtStringRec* THTMLTokenizer::SetTagName(String& Out, const Char* start, bool Capitals) {
  const Integer len = Integer(p - start);
  const bool fold = Capitals && !CaseSensitive;
  const THtStringRec* found = nullptr;
  if (!TagList) {
    Out.assign(start, p);
    if (fold)
      for (Char& c : Out) c = FoldAscii(c);
  } else if (const THtStringRec* r = fold ? nullptr : FRecentTags.Find(start, size_t(len))) {
    found = r;
    Out = r->Value;
  } else if (!fold) {
    const Integer h = TagList->HashFunc(start, len);
    const Integer slot = TagList->IndexOfKeyBuf(h, start, len);
    if (slot >= 0) {
      found = static_cast<const THtStringRec*>(TagList->Slots[slot].Value);
      Out = found->Value;
    } else {
      Out.assign(start, p);
      auto* rec = new THtStringRec(Out);
      TagList->AddHashed(h, rec->Value, rec);
      found = rec;
    }
    FRecentTags.Note(found);
  } else {
    Out.assign(start, p);
    for (Char& c : Out) c = FoldAscii(c);
    const Integer h = TagList->HashFunc(Out.data(), len);
    const Integer slot = TagList->IndexOfKey(h, Out);
    if (slot < 0) {
      auto* rec = new THtStringRec(Out);
      TagList->AddHashed(h, rec->Value, rec);
      found = rec;
    } else {
      found = static_cast<const THtStringRec*>(TagList->Slots[slot].Value);
    }
  }
  return found;
}

bool THTMLTokenizer::ScanPlainTag(THtPlainTag& T, String& AName) {
  if (XMLMode || Token.CType != htTagStart) return false;
  return ScanTagAfterOpener(T, AName);
}

bool THTMLTokenizer::ScanPlainTagAt(THtPlainTag& T, String& AName) {
  if (XMLMode || p >= pend || *p != '<') return false;
  if (p - FReleasedTo >= kReleaseStep) ReleaseConsumed();
  // The "<" token NextToken would read first is passed over (a tag read in
  // one go leaves the tokens as reading them one by one would).
  ++p;
  if (ScanTagAfterOpener(T, AName)) return true;
  --p;
  return false;
}

bool THTMLTokenizer::ScanTagAfterOpener(THtPlainTag& T, String& AName) {
  auto letter = [](Char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto blank = [](Char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  auto skipBlanks = [&](const Char* q) {
    while (q < pend && blank(*q)) ++q;
    return q;
  };
  const Char* q = p;
  T.Close = q < pend && *q == '/';
  if (T.Close) ++q;
  const Char* name = q;
  if (q >= pend || !letter(*q)) return false;
  uint8_t kinds = 0;
  for (uint8_t k; q < pend && *q < 128 && (k = kTagClass.plain[*q]); ++q) kinds |= k;
  const Char* nameEnd = q;
  const bool capitals = kinds & kPlainCapital;
  T.Capitals = capitals;
  // Past the name the tokens would read on only at a blank, ">" or "/>".
  if (q >= pend || !(blank(*q) || *q == '>' || (*q == '/' && q + 1 < pend && q[1] == '>'))) return false;
  auto named = [&](std::u16string_view s) {
    return nameEnd - name == std::ptrdiff_t(s.size()) && MatchFolded(name, nameEnd, s);
  };
  if (!T.Close && (named(u"script") || named(u"style"))) return false;
  T.Count = 0;
  T.SelfClosed = false;
  for (;;) {
    q = skipBlanks(q);
    if (q >= pend) return false;
    if (*q == '>') break;
    if (T.Close) return false;
    if (*q == '/') {
      if (q + 1 < pend && q[1] == '>') {
        T.SelfClosed = true;
        ++q;
        break;
      }
      return false;
    }
    if (TagClass(*q) != ccName || T.Count == THtPlainTag::kMaxAttributes) return false;
    THtPlainTag::TAttr& a = T.Attrs[T.Count++];
    a.Name = q;
    while (q < pend && TagClass(*q) == ccName) ++q;
    a.NameEnd = q;
    a.Value = a.ValueEnd = nullptr;
    if (q >= pend || !(blank(*q) || *q == '=' || *q == '>' || (*q == '/' && q + 1 < pend && q[1] == '>')))
      return false;
    const Char* eq = skipBlanks(q);
    if (eq >= pend || *eq != '=') continue;
    const Char* v = skipBlanks(eq + 1);
    if (v >= pend || (*v != '"' && *v != '\'')) return false;
    const Char* e = FindUnit(v + 1, pend, *v);
    if (e >= pend) return false;
    a.Value = v + 1;
    a.ValueEnd = e;
    q = e + 1;
  }
  // q stands at the ">". The name token as ReadTagName or ReadIdent gives it.
  const Char* end = q;
  p = nameEnd;
  if (T.Close) {
    SetRun(AName, name, nameEnd);
    T.Interned = nullptr;
  } else {
    T.Interned = SetTagName(AName, name, capitals);
  }
  // And the ">" as the last token.
  FRawTag = rtNone;
  InTag = false;
  Token.CType = htTagEnd;
  // Over the "<" the tag started with: one unit written in place.
  if (Token.Name.size() == 1)
    Token.Name[0] = u'>';
  else
    SetUnit(Token.Name, u'>');
  Token.Interned = nullptr;
  p = end + 1;
  Token.StartPos = Integer(end - FText.data());
  Token.EndPos = Position();
  return true;
}

void THTMLTokenizer::ReadOpener() {
  const Char next = p + 1 < pend ? p[1] : 0;
  if (next == '!') {
    if (p + 2 < pend && p[2] == '-')
      ReadComment();
    else if (MatchExact(p + 2, pend, u"[CDA"))
      ReadCData();
    else
      ReadCustom();
  } else if (next == '?') {
    ReadDirective();
  } else if (next < 0x80 && !OpensTag(next)) {
    if (XMLMode) {
      const Integer pos = Position();
      throw EHtmlParserException(u"Invalid tag name %s. Line %d position %d",
                                 {p + 1 < pend ? String(1, next) : String(), Line(), pos + 1});
    }
    ++p;
    ReadText();
    Token.Name.insert(Token.Name.begin(), u'<');
  } else {
    Token.CType = htTagStart;
    // Mostly over the ">" of the tag before: one unit written in place.
    if (Token.Name.size() == 1)
      Token.Name[0] = u'<';
    else
      SetUnit(Token.Name, u'<');
    ++p;
    InTag = true;
  }
}

void THTMLTokenizer::ReadComment() {
  Token.CType = htComment;
  const Char* open = p;
  p = pend - p > 4 ? p + 4 : pend;
  // The content ends at the first ">" after two dashes, the opener's dashes
  // included, so "<!-->" is empty.
  for (const Char* q = p; q < pend; ++q) {
    q = FindUnit(q, pend, '>');
    if (q >= pend) break;
    if (q - open >= 4 && q[-1] == '-' && q[-2] == '-') {
      if (q - 2 > p)
        Token.Name.assign(p, q - 2);
      else
        Token.Name.clear();
      p = q + 1;
      return;
    }
  }
  Token.Name.assign(p, pend);
  p = pend;
}

void THTMLTokenizer::ReadCData() {
  Token.CType = htCData;
  p = pend - p > 9 ? p + 9 : pend;
  const Char* q = p;
  for (;; ++q) {
    q = FindUnit(q, pend, '>');
    if (q >= pend || (q - p >= 2 && q[-1] == ']' && q[-2] == ']')) break;
  }
  if (q >= pend) {
    Token.Name.assign(p, pend);
    p = pend;
  } else {
    Token.Name.assign(p, q - 2);
    p = q + 1;
  }
}

void THTMLTokenizer::ReadDirective() {
  Token.CType = htDirective;
  p += 2;  // "<?" (both units exist: the "?" was seen)
  const Char* q = p;
  while (q < pend && *q != '>' && *q != 0 && !(*q == '?' && q + 1 < pend && q[1] == '>')) ++q;
  Token.Name.assign(p, q);
  if (q < pend && *q == '>')
    p = q + 1;
  else if (q < pend && *q == '?')
    p = q + 2;
  else
    p = q;
}

void THTMLTokenizer::ReadCustom() {
  Token.CType = htCustom;
  p += 2;  // "<!"
  const Char* start = p;
  // A DOCTYPE may carry an internal subset in brackets (SVG from illustration
  // programs: "<!DOCTYPE svg ... [ <!ENTITY ns_svg "..."> ]>"): its ">"s do not
  // end the declaration. Quoted identifiers before it may hold anything.
  if (MatchFolded(p, pend, u"doctype")) {
    const Char* root = p + 7;
    while (root < pend && IsBlank(*root)) ++root;
    FSVGEntities = MatchFolded(root, pend, u"svg") &&
                   (root + 3 >= pend || IsBlank(root[3]) || root[3] == u'[' || root[3] == u'>');
    Char quote = 0;
    for (const Char* q = p; q < pend && *q != '>'; ++q) {
      if (quote) {
        if (*q == quote) quote = 0;
      } else if (*q == '"' || *q == '\'') {
        quote = *q;
      } else if (*q == '[') {
        p = q + 1;
        ReadInternalSubset();
        break;
      }
    }
  }
  const Char* q = FindUnit(p, pend, '>');
  Token.Name.assign(start, q);
  p = q < pend ? q + 1 : q;
}

void THTMLTokenizer::ReadInternalSubset() {
  const Char* subsetStart = p;
  FEntityBudget = Int64(pend - subsetStart) + (FSVGEntities ? kSVGEntityBudget : kEntityBudget);
  const auto skipBlanks = [&](const Char* q) {
    while (q < pend && IsBlank(*q)) ++q;
    return q;
  };
  while (p < pend && *p != ']') {
    if (*p == '"' || *p == '\'') {
      const Char* e = FindUnit(p + 1, pend, *p);
      p = e < pend ? e + 1 : e;
    } else if (MatchExact(p, pend, u"<!--")) {
      const Char* e = p + 4;
      while (e < pend && !MatchExact(e, pend, u"-->")) ++e;
      p = e < pend ? e + 3 : e;
    } else if (MatchExact(p, pend, u"<!ENTITY")) {
      // A general entity with a literal value; parameter entities ("%") and
      // external ones (SYSTEM, PUBLIC) give nothing to expand.
      const Char* q = skipBlanks(p + 8);
      const Char* name = q;
      while (q < pend && !IsBlank(*q) && *q != '>' && *q != '"' && *q != '\'') ++q;
      const String entity(name, q);
      q = skipBlanks(q);
      if (!entity.empty() && entity != u"%" && q < pend && (*q == '"' || *q == '\'')) {
        const Char* e = FindUnit(q + 1, pend, *q);
        String value;
        AppendCharRefsDecoded(value, q + 1, e);
        FEntities.emplace_back(entity, std::move(value));
        q = e < pend ? e + 1 : e;
      }
      // The rest of the declaration, quoted parts kept whole.
      while (q < pend && *q != '>') {
        if (*q == '"' || *q == '\'') {
          const Char* e = FindUnit(q + 1, pend, *q);
          q = e < pend ? e + 1 : e;
        } else {
          ++q;
        }
      }
      p = q < pend ? q + 1 : q;
    } else {
      ++p;
    }
  }
  if (p < pend) ++p;  // "]"
}

bool THTMLTokenizer::ExpandEntity(String& Out, const Char*& From, const Char* To) {
  const Char* semi = From;
  while (semi < To && semi - From < 256 && *semi != ';' && !IsBlank(*semi) && *semi != '&') ++semi;
  if (semi >= To || *semi != ';' || semi == From) return false;
  const StringView name(From, size_t(semi - From));
  for (const auto& [n, v] : FEntities)
    if (n == name) {
      if (FEntityBudget < Int64(v.size())) {
        if (FSVGEntities && TSVGPictureParse::Active())
          throw EHtmlParserException(u"Entity references expand past %d characters. Line %d position %d",
                                     {kSVGEntityBudget, Line(), Position() + 1});
        return false;
      }
      FEntityBudget -= Int64(v.size());
      Out += v;
      From = semi + 1;
      return true;
    }
  return false;
}

void THTMLTokenizer::ReadRaw(bool AScript) {
  // The element ends at "</script" or "</style" followed by a blank, "/", ">" or
  // the end of the text, as browsers end it: an end tag written "</script >" or
  // with its ">" on the next line must not swallow the rest of the page.
  const std::u16string_view closer = AScript ? u"script" : u"style";
  const Char* q = p;
  for (;; ++q) {
    q = FindUnit(q, pend, '<');
    if (q >= pend) break;
    if (q + 1 < pend && q[1] == '/' && MatchFolded(q + 2, pend, closer)) {
      const Char* after = q + 2 + closer.size();
      if (after >= pend || IsBlank(*after) || *after == '/' || *after == '>') break;
    }
  }
  const Char* from = p;
  p = q;
  String& s = Token.Name;
  if (AScript) {
    Token.CType = htScript;
    while (from < q && IsBlank(*from)) ++from;
    while (q > from && IsBlank(q[-1])) --q;
    if (MatchExact(from, q, u"<!--")) {
      from += 4;
      if (q - from >= 3 && q[-3] == '-' && q[-2] == '-' && q[-1] == '>') q -= 3;
    }
    s.assign(from, q);
    return;
  }
  Token.CType = htStyle;
  // Comment markers around style text are dropped pairwise: every "<!--", in
  // order, with the first "-->" that is still there after it.
  const Char* open = from;
  while (open < q && !MatchExact(open, q, u"<!--")) open = FindUnit(open + 1, q, '<');
  if (open >= q) {
    s.assign(from, q);
    return;
  }
  const size_t n = size_t(q - from);
  std::vector<bool> removed(n);
  std::vector<size_t> closes;
  for (const Char* c = FindUnit(from, q, '-'); c < q; c = FindUnit(c + 1, q, '-'))
    if (MatchExact(c, q, u"-->")) closes.push_back(size_t(c - from));
  auto isFree = [&](size_t at, size_t len) {
    for (size_t i = at; i < at + len; ++i)
      if (removed[i]) return false;
    return true;
  };
  size_t k = 0;
  for (; open < q; open = FindUnit(open + 1, q, '<')) {
    const size_t o = size_t(open - from);
    if (!MatchExact(open, q, u"<!--") || !isFree(o, 4)) continue;
    std::fill(removed.begin() + o, removed.begin() + o + 4, true);
    while (k < closes.size() && (closes[k] < o + 4 || !isFree(closes[k], 3))) ++k;
    if (k < closes.size()) {
      std::fill(removed.begin() + closes[k], removed.begin() + closes[k] + 3, true);
      ++k;
    }
  }
  s.clear();
  s.reserve(n);
  for (size_t i = 0; i < n; ++i)
    if (!removed[i]) s.push_back(from[i]);
}
