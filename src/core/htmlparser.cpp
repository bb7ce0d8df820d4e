#include "core/htmlparser.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/htmlnode.h"
#include "core/lists.h"
#include "core/taggroups.h"
#include "rtl/asciirun.h"
#include "rtl/codepages.h"
#include "rtl/streams.h"

VM_IMPLEMENT_CLASS(THtmlParser)

using namespace std::string_view_literals;

namespace {

inline Char LowerTagChar(Char c) { return c >= 'A' && c <= 'Z' ? Char(c + 32) : c; }

// The text as bytes of the ANSI code page; False when it holds a character that
// code page lacks.
bool AnsiBytesOf(StringView AText, RawByteString& ABytes) {
  ABytes = StringToAnsi(AText);
  if (ABytes.size() != AText.size()) return false;  // surrogate pairs
  for (size_t i = ABytes.find('?'); i != RawByteString::npos; i = ABytes.find('?', i + 1))
    if (AText[i] != '?') return false;
  return true;
}

// Below this length attribute names are interned.
constexpr size_t kInternedAttrName = 16;

// The first unit in [p, e) beyond ASCII, or with Nul also the first NUL; e when
// there is none. Thirty-two units at a time.
inline const Char* NextWideUnit(const Char* p, const Char* e, bool Nul) {
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(int16_t(0xFF80)), zero = _mm_setzero_si128();
  auto at = [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8 * k)); };
  if (Nul) {
    for (; e - p >= 16; p += 16) {
      const __m128i a = at(0), b = at(1);
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(a, b), high), zero)) != 0xFFFF) break;
      if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero)))) break;
    }
  } else {
    for (; e - p >= 32; p += 32) {
      const __m128i any = _mm_or_si128(_mm_or_si128(at(0), at(1)), _mm_or_si128(at(2), at(3)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(any, high), zero)) != 0xFFFF) break;
    }
  }
#endif
  for (; p < e; ++p)
    if (*p >= 0x80 || (Nul && *p == 0)) return p;
  return e;
}

// Copies the ASCII units from r on down to w (w <= r), up to the first other
// unit or e; answers where it stopped, w moved on as far.
inline const Char* MoveAsciiDown(Char*& w, const Char* r, const Char* e) {
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(int16_t(0xFF80)), zero = _mm_setzero_si128();
  // The loads come before the stores: with w below r no unit is written before
  // it is read.
  for (; e - r >= 32; r += 32, w += 32) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 8 * k));
    const __m128i any = _mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(any, high), zero)) != 0xFFFF) break;
    for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8 * k), v[k]);
  }
#endif
  for (; r < e && *r < 0x80; ++r, ++w) *w = *r;
  return r;
}

// DetectUTF8's walk over bytes that may come in stretches, each ended by an
// ASCII byte or by the end (a sequence cut by either fails alike): AResult as
// DetectUTF8 answers it so far; False when the walk is done (it need not see
// the stretches after).
bool WalkUTF8(const uint8_t* p, size_t n, bool& AResult) {
  size_t i = 0;
  auto cont = [&](size_t k, uint8_t lo, uint8_t hi) { return i + k < n && p[i + k] >= lo && p[i + k] <= hi; };
  while (i < n) {
    const uint8_t b = p[i];
    if (b < 0x80) {
      i += AsciiPrefix(p + i, n - i);
    } else if (b == 0xC0 || b == 0xC1) {
      AResult = false;
      return false;
    } else if (b >= 0xC2 && b <= 0xDF) {
      if (!cont(1, 0x80, 0xBF)) {
        AResult = false;
        return false;
      }
      AResult = true;
      i += 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      const uint8_t lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
      if (!cont(1, lo, hi) || !cont(2, 0x80, 0xBF)) return false;
      AResult = true;
      i += 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      // Four-byte sequences (characters beyond the BMP, such as emoji).
      const uint8_t lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
      if (!cont(1, lo, hi) || !cont(2, 0x80, 0xBF) || !cont(3, 0x80, 0xBF)) return false;
      AResult = true;
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

THtmlParser::THtmlParser(String s, bool AXMLMode) : XMLMode(AXMLMode), FCaseSensitive(false) {
  const size_t size = s.size();
  Tokenizer = std::make_unique<THTMLTokenizer>(std::move(s), AXMLMode);
  // A UTF-8 byte order mark read as ANSI text (or as Windows-1251 text).
  const StringView rest = Tokenizer->Rest();
  if (size > 3 && (rest.starts_with(u"\u00EF\u00BB\u00BF") || rest.starts_with(u"\u043F\u00BB\u0457"))) {
    Tokenizer->Restart(String(rest.substr(3)));
    ChangeEncoding(heUTF8, 0);
  }
  if (size > 1 && !Tokenizer->Rest().empty() && Tokenizer->Rest()[0] == 0xFEFF)
    Tokenizer->Restart(String(Tokenizer->Rest().substr(1)));
  Tokenizer->XMLMode = AXMLMode;
  TagList = std::make_unique<THtObjectDictionary>(256, true, THtStringRec::KeyOffset());
  AttrList = std::make_unique<THtObjectDictionary>(512, true, THtStringRec::KeyOffset());
  if (!AXMLMode) TagList->AddObject(new THtStringRec(u"*"));
  IncorrectStack = std::make_unique<THtObjectList>(false);
  Tokenizer->TagList = TagList.get();
}

THtmlParser::~THtmlParser() = default;

void THtmlParser::SetCaseSensitive(bool Value) {
  FCaseSensitive = Value;
  Tokenizer->CaseSensitive = Value;
}

bool THtmlParser::NextItem() {
  if (RepeatCurrent) {
    RepeatCurrent = false;
    return true;
  }
  if (OnProgress && (++FItems & 127) == 0) OnProgress();
  THTMLTokenizer& tz = *Tokenizer;
  const THTMLToken& tk = tz.Token;
  // The item takes the token's text over (every token writes its text anew).
  String& tokenText = tz.Token.Name;
  if (Attributes) Attributes->Clear();
  FPending.Clear();
  Tag.clear();
  FTagRec = nullptr;
  FTagNameSet = false;
  TagClosed = false;
  IsCloseTag = false;

  // A tag read in one go, straight from its "<", and a text run, straight into
  // the item; anything else token by token.
  bool plain = tz.ScanPlainTagAt(FPlainTag, Tag);
  if (plain) {
    TakePlainTag();
  } else if (tz.ReadTextAt(Value)) {
    TagType = htString;
    TagClosed = true;
    StartPos = tk.StartPos;
    return true;
  } else {
    tz.NextToken(true);
  }
  bool haveTag = plain;
  while (!tz.Finished && !haveTag) {
    switch (tk.CType) {
      case htString:
      case htScript:
      case htStyle:
      case htComment:
      case htDirective:
      case htCData:
      case htCustom:
        TagType = tk.CType;
        Value.swap(tokenText);
        TagClosed = true;
        StartPos = tk.StartPos;
        return !tz.Finished;
      case htTagStart:
        // (An end tag opener without a name leaves the next tag an end tag.)
        if (!IsCloseTag && tz.ScanPlainTag(FPlainTag, Tag)) {
          TakePlainTag();
          plain = true;
          haveTag = true;
          break;
        }
        if (!tz.NextToken(false)) return false;
        if (tk.CType == htTagClose) {
          IsCloseTag = true;
          if (!tz.NextToken(false)) return false;
        }
        if (tk.CType == htIdent) {
          Tag.swap(tokenText);
          TakeTagName(tk.Interned);
          haveTag = true;
        }
        break;  // otherwise the token is looked at afresh
      default:
        tz.NextToken(true);
    }
  }

  bool rawElement = false;  // a whole start tag of a script or style element
  if (haveTag && !Tag.empty()) {
    if (!plain) tz.NextToken(false);
    bool done = plain;
    while (!tz.Finished && !done) {
      switch (tk.CType) {
        case htIdent:
          if (IsCloseTag) {
            tz.NextToken(false);
          } else if (!ReadAttribute()) {
            return false;
          }
          break;
        case htTagStart:
          // A "<" inside a tag ends it; the next item starts there.
          tz.StepBack();
          done = true;
          break;
        case htTagEnd:
          done = true;
          break;
        case htTagClose:
          TagClosed = true;
          tz.NextToken(false);
          break;
        case htScript:
        case htStyle:
          if (!TagClosed) {
            Value = tk.Name;
            TagType = tk.CType;
          }
          done = true;
          break;
        default:
          tz.NextToken(false);
      }
    }
    FlushPendingAttributes();
    if (!XMLMode && !IsCloseTag) {
      if (!TagClosed && (Tag == u"style"_tag || Tag == u"script"_tag)) {
        if (TagType == htIdent) Value.clear();
        rawElement = done;
        CollectRawElement(Tag);
      } else if (Tag == u"meta"_tag && !IgnoreMetaEncoding) {
        CheckMetaCharset();
      }
    }
  }
  StartPos = tk.StartPos;
  // A script or style element left open at the end of the text is kept with its
  // content, as an open comment is.
  return !tz.Finished || rawElement;
}

const THtNameRef& THtmlParser::TagName() const {
  if (!FTagNameSet) {
    FTagName = FTagRec ? FTagRec->Shared : THtNameRef(Tag);
    FTagNameSet = true;
  }
  return FTagName;
}

// The rest of a script or style element up to and including its end tag: text,
// raw content and CDATA are appended to Value.
void THtmlParser::CollectRawElement(StringView AName) {
  THTMLTokenizer& tz = *Tokenizer;
  const THTMLToken& tk = tz.Token;
  TagClosed = true;
  while (tz.NextToken(true) || !tz.Finished) {
    if (SameText(tk.Name, AName)) break;
    if (tk.CType == htString || tk.CType == htStyle || tk.CType == htScript || tk.CType == htCData) Value += tk.Name;
  }
  while (!tz.Finished && tk.CType != htTagEnd) tz.NextToken(true);
}

void THtmlParser::SetAttributeName(StringView AName) {
  if (AName.size() < kInternedAttrName) {
    // A name without capitals to fold that a recent record holds is taken from
    // the record: a page repeats a handful of names.
    bool fold = false;
    if (!FCaseSensitive)
      for (Char c : AName) fold |= c >= 'A' && c <= 'Z';
    if (const THtStringRec* r = fold ? nullptr : FRecentAttrs.Find(AName.data(), AName.size())) {
      FAttrRec = r;
      return;
    }
  }
  FAttrName.assign(AName);
  if (!FCaseSensitive && FAttrName.find(u'{') == String::npos)
    for (Char& c : FAttrName) c = LowerTagChar(c);
  FAttrRec = nullptr;
  if (FAttrName.size() < kInternedAttrName) {
    if ((FAttrRec = FRecentAttrs.Find(FAttrName.data(), FAttrName.size()))) return;
    const Integer h = AttrList->HashFunc(FAttrName.data(), Integer(FAttrName.size()));
    const Integer slot = AttrList->IndexOfKey(h, FAttrName);
    if (slot < 0) {
      auto* rec = new THtStringRec(FAttrName);
      AttrList->AddHashed(h, rec->Value, rec);
      FAttrRec = rec;
    } else {
      FAttrRec = static_cast<const THtStringRec*>(AttrList->Slots[size_t(slot)].Value);
    }
    FRecentAttrs.Note(FAttrRec);
  }
}

void THtmlParser::TakeTagName(const THtStringRec* AInterned) {
  bool folded = false;
  if (!FCaseSensitive)
    for (Char& c : Tag)
      if (c >= 'A' && c <= 'Z') {
        c = LowerTagChar(c);
        folded = true;
      }
  FTagRec = folded ? nullptr : AInterned;
  TagType = htIdent;
}

void THtmlParser::TakePlainTag() {
  THtPlainTag& t = FPlainTag;
  IsCloseTag = t.Close;
  if (t.Capitals) {
    TakeTagName(t.Interned);
  } else {
    // Nothing to fold: the name stands as read.
    FTagRec = t.Interned;
    TagType = htIdent;
  }
  // The list grows to the tag's attributes at once, not an entry at a time.
  if (t.Count > 1) {
    if (!Attributes) Attributes = std::make_unique<THtAttributes>(FCaseSensitive);
    Attributes->List.reserve(size_t(t.Count));
  }
  for (Integer i = 0; i < t.Count; ++i) {
    const THtPlainTag::TAttr& a = t.Attrs[i];
    SetAttributeName(StringView(a.Name, size_t(a.NameEnd - a.Name)));
    if (a.Value) {
      // A value without a reference is its own text: stored from the page's
      // units, not copied into attrvalue first.
      if (THTMLTokenizer::DecodesAsItself(a.Value, a.ValueEnd)) {
        StoreAttribute(StringView(a.Value, size_t(a.ValueEnd - a.Value)), false);
        continue;
      }
      Tokenizer->DecodeValue(attrvalue, a.Value, a.ValueEnd);
      StoreAttribute(false);
    } else {
      attrvalue = AttrName();
      StoreAttribute(true);
    }
  }
  TagClosed = t.SelfClosed;
}

bool THtmlParser::ReadAttribute() {
  THTMLTokenizer& tz = *Tokenizer;
  const THTMLToken& tk = tz.Token;
  SetAttributeName(tk.Name);
  auto skip = [&](bool allowString, bool directives) {
    for (;;) {
      if (!tz.NextToken(allowString)) return false;
      if (tk.CType != htSpace && tk.CType != htComment && !(directives && tk.CType == htDirective)) return true;
    }
  };
  if (!skip(false, true)) return false;
  if (tk.CType != htEq) {
    attrvalue = AttrName();
    StoreAttribute(true);
    return true;
  }
  if (!skip(true, false)) return false;
  if (XMLMode && tk.CType != htString)
    throw EHtmlParserException(u"Attribute %s value expected but %s found. Line %d position %d",
                               {AttrName(), tk.Name, tz.Line(), tz.Position() + 1});
  attrvalue.clear();
  if (tk.CType == htTagClose) {
    attrvalue.assign(1, u'/');
    tz.NextToken(false);
  } else {
    while ((tk.CType == htSpace || tk.CType == htComment || tk.CType == htDirective) && tz.NextToken(true)) {
    }
  }
  if (tk.CType != htIdent && tk.CType != htString) return true;
  attrvalue += tk.Name;
  if (tk.CType == htString) {
    tz.NextToken(false);
  } else {
    while (tz.NextToken(false)) {
      if (tk.CType == htSpace || tk.CType == htTagEnd || tk.CType == htScript || tk.CType == htStyle) break;
      attrvalue += tk.Name;
    }
  }
  StoreAttribute(false);
  return true;
}

// A valued attribute is added unless one of that name exists (the first wins); a
// valueless one replaces the value.
void THtmlParser::StoreAttribute(StringView AValue, bool AReplace) {
  if (!Attributes) Attributes = std::make_unique<THtAttributes>(FCaseSensitive);
  THtAttributes& a = *Attributes;
  if (FPending.empty() && a.Count < THtAttributeBatch::kDirectMax) {
    // The name is already in the form the list stores.
    const THtNameRef name =
        FAttrRec && a.CaseSensitive == FCaseSensitive ? FAttrRec->Shared : THtNameRef(AttrName());
    if (AReplace)
      a.SetAttribute(name, AValue);
    else
      a.AddNew(name, AValue);
    return;
  }
  FPending.Add(AttrName(), AValue, AReplace);
}

void THtmlParser::FlushPendingAttributes() {
  if (!FPending.empty()) FPending.MergeInto(*Attributes);
}

void THtmlParser::CheckMetaCharset() {
  if (FEncodingProcessed || !Attributes || Attributes->Count == 0) return;
  String cs;
  if (SameText(Attributes->GetAttribute(u"http-equiv"), u"content-type")) cs = LowerCase(Attributes->GetAttribute(u"content"));
  if (cs.empty()) cs = LowerCase(Attributes->GetAttribute(u"charset"));
  if (cs.empty()) return;
  FEncodingProcessed = true;
  if (cs.find(u"utf-8") != String::npos) {
    ChangeEncoding(heUTF8, 0);
    return;
  }
  const Cardinal cp = CharsettoCodepage(cs);
  if (cp == 0 || Encoding != heDefault) return;
  if (!IsCodePageSupported(cp)) return;
  RawByteString all;
  if (!TextAsAnsiBytes(all)) return;
  // Bytes 80..9F are control characters in the ISO code pages. A re-decoding that
  // makes more of them than the text holds, and no character the ANSI reading
  // lacked, only loses characters: the text was decoded already (from
  // ISO-8859-15, say, whose letters the ANSI code page has too) or is ANSI text
  // under a wrong label.
  auto controls = [](StringView t) {
    return std::count_if(t.begin(), t.end(), [](Char c) { return c >= 0x80 && c <= 0x9F; });
  };
  if (const String whole = CodePageToString(all, cp); controls(whole) > controls(Tokenizer->Text())) {
    String rest;
    std::copy_if(whole.begin(), whole.end(), std::back_inserter(rest), [](Char c) { return c < 0x80 || c > 0x9F; });
    RawByteString unused;
    if (AnsiBytesOf(rest, unused)) return;
  }
  const String text = CodePageToString(std::string_view(all).substr(size_t(Tokenizer->Position())), cp);
  if (!text.empty()) Tokenizer->Restart(text);
  Encoding = heANSI;
  Codepage = cp;
  RecodeBuilt(heANSI, cp);
}

void THtmlParser::ChangeEncoding(THtmlEncoding NewEncoding, Cardinal NewCodePage) {
  if (NewEncoding != heUTF8 || NewEncoding == Encoding) return;
  // As in TextAsAnsiBytes, the whole text must have come from single bytes; the
  // rest is then decoded as UTF-8 from those bytes. ASCII units are their own
  // bytes and decode to themselves: only the runs of other units are turned
  // into bytes, so that a page of megabytes is read twice at memory speed and
  // rewritten in its own buffer, with no copy of it as bytes.
  const StringView all = Tokenizer->Text();
  const Char* const start = all.data();
  const Char* const end = start + all.size();
  const Char* const rest = start + Tokenizer->Position();
  std::vector<char> bytes;
  auto asBytes = [&](const Char* From, const Char* To) {
    if (bytes.size() < size_t(To - From)) bytes.resize(size_t(To - From));
    return StringToAnsiBytes(StringView(From, size_t(To - From)), bytes.data());
  };
  auto wideRunEnd = [&](const Char* q) {
    while (q < end && *q >= 0x80) ++q;
    return q;
  };
  for (const Char* q = NextWideUnit(start, rest, false); q < rest; q = NextWideUnit(q, rest, false)) {
    const Char* e = std::min(wideRunEnd(q), rest);
    if (!asBytes(q, e)) {
      Encoding = heUTF8;
      return;
    }
    q = e;
  }
  // UTF-8 is looked for up to the first NUL; every run must still give bytes.
  bool looking = true, utf8 = false;
  for (const Char* q = NextWideUnit(rest, end, true); q < end; q = NextWideUnit(q, end, looking)) {
    if (*q == 0) {
      looking = false;
      ++q;
      continue;
    }
    const Char* e = wideRunEnd(q);
    if (!asBytes(q, e)) {
      Encoding = heUTF8;
      return;
    }
    if (looking) looking = WalkUTF8(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(e - q), utf8);
    q = e;
  }
  if (utf8) {
    // A sequence never takes in an ASCII unit, so each run decodes on its own
    // as it would in the whole; the text written never passes the text read.
    String text = Tokenizer->TakeText();
    Char* w = text.data();
    const Char* const tend = text.data() + text.size();
    for (const Char* r = text.data() + (rest - start); r < tend;) {
      const Char* q;
      if (w == r) {
        q = NextWideUnit(r, tend, false);
        w += q - r;
      } else {
        q = MoveAsciiDown(w, r, tend);
      }
      if (q >= tend) break;
      r = q;
      while (q < tend && *q >= 0x80) ++q;
      asBytes(r, q);
      w += UTF8ToUnits(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(q - r), w);
      r = q;
    }
    text.resize(size_t(w - text.data()));
    Tokenizer->Restart(std::move(text));
    RecodeBuilt(heUTF8, 0);
  }
  Encoding = heUTF8;
}

// Text that was decoded from its real encoding before it was handed in holds
// characters the ANSI code page lacks; turning it into ANSI bytes again would put
// "?" in their place. So a switch applies only when the whole text, what was
// parsed before the meta element included, can have come from single bytes.
bool THtmlParser::TextAsAnsiBytes(RawByteString& ABytes) const { return AnsiBytesOf(Tokenizer->Text(), ABytes); }

void THtmlParser::RecodeBuilt(THtmlEncoding AEncoding, Cardinal ACodePage) {
  if (Root) {
    Root->RecodeSubtree(AEncoding, ACodePage);
  } else if (BuildRoot) {
    // The node itself was not made by this parse: only what it was given.
    for (THtNode* c : BuildRoot->Children())
      if (THtmlNode* h = AsHtmlNode(c)) h->RecodeSubtree(AEncoding, ACodePage);
  }
}

bool DetectUTF8(const uint8_t* p, size_t n) {
  bool result = false;
  WalkUTF8(p, n, result);
  return result;
}

Cardinal THtmlParser::CharsettoCodepage(StringView ACharset) {
  // A label standing whole in the text comes first, so that "iso-8859-15" is not
  // taken for the "iso-8859-1" it contains.
  static constexpr struct {
    StringView label;
    Cardinal cp;
  } kLabels[] = {{u"iso-8859-15", 28605}, {u"iso-8859-1", 1252}, {u"iso-8859-2", 28592}, {u"iso-8859-5", 28595},
                 {u"iso-8859-9", 1254},   {u"iso-8859-8", 1255}};
  auto labelChar = [](Char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
  };
  for (const auto& l : kLabels)
    for (size_t at = ACharset.find(l.label); at != StringView::npos; at = ACharset.find(l.label, at + 1)) {
      const size_t end = at + l.label.size();
      if ((at == 0 || !labelChar(ACharset[at - 1])) && (end == ACharset.size() || !labelChar(ACharset[end])))
        return l.cp;
    }
  auto has = [&](StringView s) { return ACharset.find(s) != StringView::npos; };
  if (has(u"iso-8859-1")) return 1252;
  if (has(u"iso-8859-2")) return 28592;
  if (has(u"iso-8859-5")) return 28595;
  if (has(u"iso-8859-9")) return 1254;
  if (has(u"iso-8859-8")) return 1255;
  if (has(u"koi8")) return 20866;
  if (const size_t w = ACharset.find(u"windows-"); w != StringView::npos) {
    // Up to four digits after it.
    Cardinal cp = 0;
    for (size_t i = w + 8; i < ACharset.size() && i < w + 12 && ACharset[i] >= '0' && ACharset[i] <= '9'; ++i)
      cp = cp * 10 + Cardinal(ACharset[i] - '0');
    // "windows-125" or "windows-9999" names no code page: decoding with it raises.
    return IsCodePageSupported(cp) ? cp : 0;
  }
  if (has(u"gb2312")) return 936;
  if (has(u"utf-8")) return 65001;
  if (has(u"big5")) return 950;
  return 0;
}

THtmlEncoding THtmlParser::GetFileEncoding(const String& AFileName, Cardinal& ACodePage) {
  ACodePage = 0;
  uint8_t b[4096];
  size_t n;
  {
    TFileStream f(AFileName, fmOpenRead | fmShareDenyNone);
    n = size_t(f.Read(b, Integer(sizeof b)));
  }
  switch (DetectBOM(b, n)) {
    case bomUTF8: return heUTF8;
    case bomUTF16LE: return heUTF16;
    default: break;
  }
  String text = AnsiToString(b, n);
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == 0 && text[i + 1] == '<') return heUTF16;
  if (DetectUTF8(b, n)) return heUTF8;
  text = LowerCase(text);
  size_t at = text.find(u"charset");
  if (at != String::npos) at = text.find(u'=', at);
  if (at != String::npos) {
    ++at;
    while (at < text.size() && (text[at] == ' ' || text[at] == '"')) ++at;
    if (at < text.size()) {
      size_t end = at + 1;
      while (end < text.size() && text[end] != 0 && text[end] != '"' && text[end] != '>') ++end;
      ACodePage = CharsettoCodepage(StringView(text).substr(at, end - at));
    }
  }
  return heDefault;
}
