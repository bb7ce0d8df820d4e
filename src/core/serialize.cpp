// The HTML and text writers of THtmlNode, the class and style accessors, and
// the text escaper.
#include "core/serialize.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/attributes.h"
#include "core/charrefs.h"
#include "core/faststring.h"
#include "core/htmlnode.h"
#include "core/nodelist.h"
#include "core/taggroups.h"
#include "core/textutils.h"

const TTagGroup& VoidTags() {
  static const TTagGroup g{u"br", u"img", u"link", u"col", u"hr", u"frame", u"input", u"meta", u"wbr"};
  return g;
}

namespace {

const TTagGroup& IndentBlockTags() {
  static const TTagGroup g{u"html", u"address", u"blockquote", u"head", u"body", u"xbody", u"dd", u"div",
                           u"dl", u"dt", u"fieldset", u"form", u"meta", u"link", u"title", u"frame",
                           u"frameset", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"noframes", u"ol",
                           u"p", u"ul", u"center", u"dir", u"hr", u"menu", u"pre", u"datapacket", u"li",
                           u"table", u"tr", u"td", u"th", u"thead", u"tbody", u"tfoot", u"col",
                           u"colgroup", u"caption", u"foreignobject", u"xhtml"};
  return g;
}

const TTagGroup& TextLineTags() {
  static const TTagGroup g{u"p",  u"pre", u"blockquote", u"li", u"tr", u"div", u"h1",
                           u"h2", u"h3",  u"h4",         u"h5", u"td", u"th",  u"text"};
  return g;
}

const TTagGroup& TextBlockTags() {
  static const TTagGroup g{u"p", u"pre", u"blockquote", u"li", u"tr", u"div", u"h1", u"h2", u"h3", u"h4", u"h5"};
  return g;
}

inline bool IsRawKind(THTMLTokenType t) {
  return t == htScript || t == htStyle || t == htComment || t == htDirective || t == htCData;
}


// The name a tag is written with: "xbody" stands for the body.
inline StringView WrittenTag(const String& tag) { return tag == u"xbody" ? StringView(u"body") : StringView(tag); }

constexpr StringView kCRLF = u"\r\n";

void NewLine(TFastString& FS, Integer Level, Integer Spaces) {
  FS.Add(kCRLF);
  FS.AddSpaces(Level * Spaces);
}

// Units kept as characters although they have reference names.
inline bool KeptRange(Char c) {
  return (c >= 0x100 && c <= 0x24F) || (c >= 0x370 && c <= 0x4FF) || (c >= 0x530 && c <= 0x74F) ||
         (c >= 0x2000 && c <= 0x209F);
}

inline bool IsHigh(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLow(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Extra units for the units below U+0100.
struct TEscapeTable {
  uint8_t Extra[256] = {};
  TEscapeTable() {
    for (int c = 0; c <= 8; ++c) Extra[c] = 3;
    Extra['&'] = 4;
    Extra['<'] = 3;
    Extra['>'] = 3;
    Extra[0xA0] = 5;
  }
};

const TEscapeTable& EscapeTable() {
  static const TEscapeTable t;
  return t;
}

}  // namespace

String EncodeHTMLText(const String& Text, Integer Extra) {
  if (Text.empty()) return Text;
  const TEscapeTable& tab = EscapeTable();
  const THtEntityReverseDictionary& names = HtEntityReverseDictionary();
  const size_t n = Text.size();
  const Char* s = Text.data();
  const bool counted = Extra < 0;
  if (counted) {
    Integer extra = 0;
    for (size_t i = 0; i < n; ++i) {
      const Char c = s[i];
      if (c < 0x100) {
        extra += tab.Extra[c];
      } else if (KeptRange(c)) {
      } else if (IsHigh(c)) {
        // A pair is written as ten units; a lone surrogate stays as it is.
        if (i + 1 < n && IsLow(s[i + 1])) {
          extra += 8;
          ++i;
        }
      } else if (const THtmlEntity* e = names.FindEntity(c)) {
        extra += Integer(e->Name.size()) + 1;
      }
    }
    Extra = extra;
  }
  if (counted && Extra == 0) return Text;
  // A given count only sizes the buffer: a wrong one (from a script) must not leave
  // the text unescaped nor make a huge allocation; the buffer grows when short.
  String r;
  r.reserve(n + std::min(size_t(Extra), n * 10));
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < n; ++i) {
    const Char c = s[i];
    if (c < 0x100) {
      if (tab.Extra[c] == 0) {
        r.push_back(c);
      } else if (c <= 8) {
        r += u"&#";
        r.push_back(Char('0' + c));
        r.push_back(';');
      } else {
        r += c == '&' ? u"&amp;" : c == '<' ? u"&lt;" : c == '>' ? u"&gt;" : u"&nbsp;";
      }
    } else if (KeptRange(c)) {
      r.push_back(c);
    } else if (IsHigh(c)) {
      if (i + 1 < n && IsLow(s[i + 1])) {
        const Cardinal cp = (Cardinal(c - 0xD800) << 10) + Cardinal(s[i + 1] - 0xDC00) + 0x10000;
        r += u"&#x";
        for (int shift = 20; shift >= 0; shift -= 4) r.push_back(Char(kHex[(cp >> shift) & 15]));
        r.push_back(';');
        ++i;
      } else {
        r.push_back(c);
      }
    } else if (const THtmlEntity* e = names.FindEntity(c)) {
      r.push_back('&');
      r += e->Name;
      r.push_back(';');
    } else {
      r.push_back(c);
    }
  }
  return r;
}

// ---- Compact HTML ---------------------------------------------------------------

namespace {

// A start tag's attributes; a meta element naming the content type or the
// charset names the writer's character set instead of its own, so that the file
// reads back as it was written.
void WriteAttributes(THtmlNode* S, TFastString& FS) {
  const THtAttributes* a = S->Attributes();
  if (S->Tag() == u"meta" && !FS.Charset.empty() && a->Indexof(u"charset") >= 0) {
    THtAttributes written(a->CaseSensitive);
    for (Integer i = 0; i < a->Count; ++i) {
      const THtAttribute& at = a->List[size_t(i)];
      written.Add(at.Name, SameText(at.Name.Text(), u"charset") ? FS.Charset : at.Value.Text());
    }
    written.FastAsString(FS);
    return;
  }
  if (S->Tag() == u"meta" && SameText(a->GetAttribute(u"http-equiv"), u"content-type")) {
    FS.Add(u" http-equiv=\"Content-Type\" content=\"");
    if (FS.Charset.empty())
      FS.Add(u"text/html;");
    else
      FS.Add(u"text/html; charset=").Add(FS.Charset);
    FS.AddChar('"');
    return;
  }
  a->FastAsString(FS);
}

void WriteRawTagless(THtmlNode* S, TFastString& FS) {
  switch (S->TagType) {
    case htComment:
      FS.Add(u"<!--").Add(S->Content()).Add(u"-->");
      break;
    case htDirective:
      FS.Add(u"<?").Add(S->Content()).Add(u"?>");
      break;
    case htCData:
      FS.Add(u"<![CDATA[").Add(S->Content()).Add(u"]]>");
      break;
    default:
      FS.Add(EncodeHTMLText(S->Content()));
  }
}

}  // namespace

void THtmlNode::FastInnerHTML(TFastString& FS) {
  const String& myTag = Tag();
  const THtAttributes* attrs = Attributes();
  if (myTag.empty()) {
    WriteRawTagless(this, FS);
    // A parentless tagless node is the root of a fragment: its children follow.
    if (FParent) return;
  } else if (myTag == u"script" || myTag == u"style") {
    FS.AddChar('<').Add(myTag);
    if (attrs && attrs->Count > 0) FS.AddChar(' ').Add(attrs->AsString());
    FS.AddChar('>').Add(Content()).Add(u"</").Add(myTag).AddChar('>');
    return;
  }
  const StringView tag = WrittenTag(myTag);
  if (!attrs && !HasChildList()) {
    if (myTag.empty()) return;  // its myTag part is written above
    if (TagType == htComment)
      FS.Add(u"<!--").Add(Content()).Add(u"-->");
    else if (TagType == htDirective)
      FS.Add(u"<?").Add(Content()).Add(u"?>");
    else if (VoidTags().Has(myTag))
      FS.AddChar('<').Add(tag).Add2Char('/', '>');
    else
      FS.AddChar('<').Add(tag).Add(u"></").Add(tag).AddChar('>');
    return;
  }
  if (!myTag.empty()) FS.AddChar('<').Add(tag);
  if (attrs) WriteAttributes(this, FS);
  if (GetCount() == 0) {
    if (!myTag.empty()) {
      if (VoidTags().Has(myTag))
        FS.Add2Char('/', '>');
      else
        FS.Add(u"></").Add(tag).AddChar('>');
    }
    return;
  }
  if (!myTag.empty()) FS.AddChar('>');
  for (THtNode* c : Children())
    if (THtmlNode* h = AsHtmlNode(c)) h->FastInnerHTML(FS);
  if (!myTag.empty()) FS.Add(u"</").Add(tag).AddChar('>');
}

String THtmlNode::GetInnerHTML() {
  TFastString FS(65500);
  for (THtNode* c : Children())
    if (THtmlNode* h = AsHtmlNode(c)) h->FastInnerHTML(FS);
  return FS.AsString();
}

String THtmlNode::GetOuterHTML() {
  TFastString FS(65500);
  FastInnerHTML(FS);
  return FS.AsString();
}

// ---- Indented HTML ------------------------------------------------------------------

void THtmlNode::FastFormattedHTML(TFastString& FS, Integer Level, Integer Spaces, bool& AfterBlock) {
  const String& myTag = Tag();
  const THtAttributes* attrs = Attributes();
  auto writeComment = [&] {
    if (AfterBlock && !FS.EndsWith(kCRLF)) NewLine(FS, Level, Spaces);
    FS.Add(u"<!--").Add(Content()).Add(u"-->");
    if (AfterBlock) FS.Add(kCRLF);
  };
  auto writeDirective = [&] {
    FS.TrimTrailingSpaces();
    if (!FS.EndsWith(kCRLF)) FS.Add(kCRLF);
    FS.Add(u"<?").Add(Content()).Add(u"?>").Add(kCRLF);
    AfterBlock = true;
  };
  if (myTag.empty()) {
    switch (TagType) {
      case htComment:
        writeComment();
        break;
      case htDirective:
        writeDirective();
        break;
      case htCData:
        FS.Add(u"<![CDATA[").Add(Content()).Add(u"]]>");
        break;
      default:
        if (AfterBlock && IsBlank(Content())) break;
        if (!AfterBlock) {
          FS.Add(EncodeHTMLText(Content()));
        } else {
          if (!FS.EndsWith(kCRLF)) FS.Add(kCRLF);
          FS.AddSpaces(Level * Spaces);
          FS.Add(EncodeHTMLText(TrimLeft(Content())));
        }
        AfterBlock = false;
    }
    if (FParent) return;
  } else if (myTag == u"script" || myTag == u"style") {
    if (!FS.EndsWith(kCRLF)) FS.Add(kCRLF);
    FS.AddSpaces(Level * Spaces);
    FS.AddChar('<').Add(myTag);
    if (attrs && attrs->Count > 0) FS.AddChar(' ').Add(attrs->AsString());
    FS.AddChar('>').Add(kCRLF).Add(TrimLeft(Content()));
    if (!FS.EndsWith(kCRLF)) FS.Add(kCRLF);
    FS.AddSpaces(Level * Spaces);
    FS.Add(u"</").Add(myTag).AddChar('>');
    AfterBlock = true;
    return;
  }
  const StringView tag = WrittenTag(myTag);
  if (!attrs && !HasChildList()) {
    if (myTag.empty()) return;
    if (TagType == htComment) {
      writeComment();
      return;
    }
    if (TagType == htDirective) {
      writeDirective();
      return;
    }
    if (AfterBlock) NewLine(FS, Level, Spaces);
    if (VoidTags().Has(myTag))
      FS.AddChar('<').Add(tag).Add2Char('/', '>');
    else
      FS.AddChar('<').Add(tag).Add(u"></").Add(tag).AddChar('>');
    return;
  }
  const bool block = IndentBlockTags().Has(myTag);
  const Integer start = FS.TotalLength();
  if (FParent) {
    if (!myTag.empty()) {
      if (AfterBlock || block) NewLine(FS, Level, Spaces);
      FS.AddChar('<').Add(tag);
    }
    if (attrs) WriteAttributes(this, FS);
  }
  const Integer startTagEnd = FS.TotalLength();
  AfterBlock = block;
  if (GetCount() == 0) {
    if (FParent) {
      if (VoidTags().Has(myTag))
        FS.Add2Char('/', '>');
      else
        FS.Add(u"></").Add(tag).AddChar('>');
    }
  } else {
    if (FParent) FS.AddChar('>');
    bool inl = false;
    if (GetCount() == 1) {
      THtNode* only = GetNode(0);
      inl = only->Tag().empty() &&
            Integer(Trim(only->Content()).size()) + (startTagEnd - start) < 64;
    }
    if (inl) AfterBlock = false;
    for (THtNode* c : Children())
      if (THtmlNode* h = AsHtmlNode(c)) h->FastFormattedHTML(FS, Level + 1, Spaces, AfterBlock);
    if (FParent && !myTag.empty()) {
      if (block) {
        FS.TrimTrailingBlanks();
        if (!inl) NewLine(FS, Level, Spaces);
      }
      FS.Add(u"</").Add(tag).AddChar('>');
    }
  }
  AfterBlock = block;
}

String THtmlNode::FormattedHTML(Integer Spaces) {
  TFastString FS(65500);
  bool afterBlock = false;
  FastFormattedHTML(FS, 0, Spaces, afterBlock);
  return FS.AsString();
}

// ---- Text -----------------------------------------------------------------------------

void THtmlNode::FastInnerText(TFastString& FS) {
  const String& myTag = Tag();
  if (myTag == u"br") {
    FS.Add(kCRLF);
  } else if (myTag == u"a") {
    if (HasAttribute(u"href")) FS.AddChar(' ').Add(GetAttribute(u"href")).AddChar(' ');
    if (HasAttribute(u"title")) FS.AddChar(' ').Add(GetAttribute(u"title")).AddChar(' ');
  } else if (myTag == u"text") {
    FS.AddChar(' ');
  } else if (!IsRawKind(TagType) && myTag != u"img") {
    FS.Add(Content());
  }
  if (myTag != u"head")
    for (THtNode* c : Children())
      if (THtmlNode* h = AsHtmlNode(c)) h->FastInnerText(FS);
  if (TextLineTags().Has(myTag)) FS.Add(kCRLF);
}

namespace {

// Whether ATag is one of the text blocks; the tags met most often are known
// without a lookup.
bool IsTextBlock(StringView ATag) {
  if (ATag == u"p" || ATag == u"div" || ATag == u"li") return true;
  if (ATag.empty() || ATag == u"span" || ATag == u"td" || ATag == u"a" || ATag == u"b") return false;
  return TextBlockTags().Has(ATag);
}

// Whether N, a block, has nothing meaningful before it in a block or the body.
bool LeadsInParent(const THtmlNode* N) {
  const THtmlNode* p = N->Parent();
  if (!p || !(IsTextBlock(p->Tag()) || p->Tag() == u"body")) return false;
  for (const THtNode* sib : p->Children()) {
    if (sib == N) return true;
    if (TInnerTextWriter::EndsLead(sib)) return false;
  }
  return true;
}

}  // namespace

String THtmlNode::GetInnerText() {
  // Only a block looks at what precedes it.
  return TInnerTextWriter::TextOf(*this, IsTextBlock(Tag()) && LeadsInParent(this));
}

void THtmlNode::WriteInnerText(TInnerTextWriter& W) {
  const String& myTag = Tag();
  const bool raw = IsRawKind(TagType);
  auto children = [&] {
    for (THtNode* c : Children())
      if (THtmlNode* h = AsHtmlNode(c))
        h->WriteInnerText(W);
      else
        W.Hidden(c);
  };
  if (myTag.empty()) {
    if (raw) {
      W.Hidden(this);
      return;
    }
    W.Text(Content(), TInnerTextWriter::EndsLead(this));
    if (GetCount() == 0) return;
    // A fragment root's children: not in a block.
    W.Open(StringView());
    children();
    W.Close();
    return;
  }
  if (myTag == u"br" && GetCount() == 0) {
    W.LineBreak();
    return;
  }
  W.Open(myTag);
  if (myTag == u"br")
    W.Text(kCRLF, false);
  else if (!raw && myTag != u"a" && myTag != u"img")
    W.Text(Content(), false);
  if (raw || myTag == u"noscript") {
    W.Close();
    return;
  }
  children();
  W.Close((myTag == u"td" || myTag == u"th") && FParent && FParent->LastChildTag() != this);
}

void THtmlNode::SetInnerText(const String& Value) {
  THtNode* kept = nullptr;
  if (GetCount() > 0 && GetNode(0)->Tag().empty()) kept = GetNode(0);
  for (Integer i = GetCount() - 1; i >= (kept ? 1 : 0); --i) DeleteChild(GetNode(i));
  if (!kept) {
    kept = AddChild(GetElementClass(String(), nullptr));
    kept->TagType = htString;
  }
  kept->SetContent(Value);
}

String THtmlNode::GetRawInnerText() {
  String r;
  WriteRawInnerText(r);
  return r;
}

void THtmlNode::WriteRawInnerText(String& Out) {
  if (IsRawKind(TagType) || Tag() == u"noscript") return;
  for (THtNode* c : Children())
    if (THtmlNode* h = AsHtmlNode(c)) h->WriteRawInnerText(Out);
}

// ---- Classes and styles -----------------------------------------------------------------

void THtmlNode::SetStyleClass(const String& Value) {
  if (!Value.empty())
    SetAttribute(u"class", Value);
  else if (Attributes())
    Attributes()->ClearAttr(u"class");
}

void THtmlNode::SetSelfStyle(const String& Value) { SetAttribute(u"style", Value); }

void THtmlNode::CSS(const String&) {}

void THtmlNode::AddClass(const String&) {}

void THtmlNode::RemoveClass(const String&) {}

bool THtmlNode::HasClass(const String&) { return false; }

void THtmlNode::ToggleClass(const String& CSSClass) {
  if (HasClass(CSSClass))
    RemoveClass(CSSClass);
  else
    AddClass(CSSClass);
}

// ---- Inner text from events -----------------------------------------------------------------

namespace {

// The text being made, as pieces in a list: a block's start can gain a line end
// and lose blanks without moving the text after it, so deep nesting stays linear.
// A piece is a run of units that stay where they are while the list is made.
constexpr Char kLineEnd[] = u"\r\n";
constexpr Char kTab[] = u"\t";

class TPieces {
 public:
  static constexpr int kHead = 0;
  TPieces() { Clear(); }
  void Clear() {
    FList.clear();
    FList.push_back({nullptr, 0, 0, 0, true});  // the head: before the first piece
    FLength = 0;
  }
  void Reserve(size_t N) { FList.reserve(N + 1); }
  void Release() {
    std::vector<TPiece>().swap(FList);
    Clear();
  }
  size_t Capacity() const { return FList.capacity(); }
  size_t Length() const { return FLength; }
  int Last() const { return FList[kHead].Prev; }
  // A piece of N units at P after the piece Where; the new piece.
  int InsertAfter(int Where, const Char* P, size_t N) {
    const int n = int(FList.size()), next = FList[size_t(Where)].Next;
    FList.push_back({P, N, Where, next, false});
    FList[size_t(Where)].Next = n;
    FList[size_t(next)].Prev = n;
    FLength += N;
    return n;
  }
  // The last piece, kept as the place before what follows: later text is not added to it.
  int Anchor() {
    FList[size_t(Last())].Anchor = true;
    return Last();
  }
  void Append(const Char* P, size_t N) {
    // Text that follows the last piece's in memory extends it.
    TPiece& last = FList[size_t(Last())];
    if (!last.Anchor && last.P + last.N == P) {
      last.N += N;
      FLength += N;
    } else {
      InsertAfter(Last(), P, N);
    }
  }
  // Drops the blanks (or, with Count, that many units) at the start of what follows From.
  void TrimAfter(int From, size_t Count = SIZE_MAX) {
    const bool blanks = Count == SIZE_MAX;
    for (int i = FList[size_t(From)].Next; i != kHead && Count > 0;) {
      TPiece& x = FList[size_t(i)];
      size_t k = 0;
      if (blanks)
        while (k < x.N && IsBlankUnit(x.P[k])) ++k;
      else
        k = std::min(x.N, Count), Count -= k;
      x.P += k;
      x.N -= k;
      FLength -= k;
      const int next = x.Next;
      if (x.N > 0) break;
      Unlink(i);
      i = next;
    }
  }
  // Whether the text after From starts with a line end.
  bool LineEndAfter(int From) const {
    size_t k = 0;
    for (int i = FList[size_t(From)].Next; i != kHead && k < 2; i = FList[size_t(i)].Next)
      for (size_t j = 0; j < FList[size_t(i)].N && k < 2; ++j, ++k)
        if (FList[size_t(i)].P[j] != kLineEnd[k]) return false;
    return k == 2;
  }
  // Drops the blanks at the end, back to the piece Stop.
  void TrimEnd(int Stop) {
    for (int i = Last(); i != Stop && i != kHead;) {
      TPiece& x = FList[size_t(i)];
      while (x.N > 0 && IsBlankUnit(x.P[x.N - 1])) {
        --x.N;
        --FLength;
      }
      const int prev = x.Prev;
      if (x.N > 0) break;
      Unlink(i);
      i = prev;
    }
  }
  String Text() const {
    String r;
    r.reserve(FLength);
    for (int i = FList[kHead].Next; i != kHead; i = FList[size_t(i)].Next) r.append(FList[size_t(i)].P, FList[size_t(i)].N);
    return r;
  }

 private:
  struct TPiece {
    const Char* P;
    size_t N;
    int Prev, Next;
    bool Anchor;
  };
  std::vector<TPiece> FList;
  size_t FLength = 0;
  static bool IsBlankUnit(Char c) { return c <= u' '; }
  void Unlink(int At) {
    TPiece& x = FList[size_t(At)];
    FList[size_t(x.Prev)].Next = x.Next;
    FList[size_t(x.Next)].Prev = x.Prev;
  }
};

}  // namespace

// The rules, applied an event at a time.
struct TInnerTextWriter::TState {
  struct TFrame {
    bool Block, Blockish, Leading, Quiet;
    int Anchor;    // the piece before the element's text
    size_t Start;  // the text's length when it opened
  };
  struct TItem {
    int Anchor;
    size_t Start;
  };
  TPieces Out;
  std::vector<TFrame> Stack;
  std::vector<TItem> Items;  // open list items
  bool InUse = false;

  // The texts of a walk, told as they come, copied to blocks that stay where they are.
  std::vector<std::unique_ptr<Char[]>> Blocks;
  size_t Used = 0, Left = 0, Grown = 64;

  const Char* Keep(StringView T) {
    if (T.size() > Left) {
      // Small for a short text (a call per cell), growing for a long one.
      Grown = std::min<size_t>(Grown * 2, 16384);
      Left = std::max(T.size(), Grown);
      Blocks.push_back(std::make_unique_for_overwrite<Char[]>(Left));
      Used = 0;
    }
    Char* r = Blocks.back().get() + Used;
    std::copy(T.begin(), T.end(), r);
    Used += T.size();
    Left -= T.size();
    return r;
  }

  // What a large tree needed is not kept.
  void Trim() {
    if (Blocks.size() > 1 || Out.Capacity() > 1024) {
      Out.Release();
      Blocks.clear();
      Left = 0;
      Grown = 64;
    }
  }

  void Start(bool ALeads) {
    if (!Blocks.empty()) {
      // The one block kept is used again.
      Left += Used;
      Used = 0;
    }
    Out.Clear();
    Stack.clear();
    Items.clear();
    Stack.push_back({false, ALeads, false, true, TPieces::kHead, 0});
  }

  void Apply(TKind K, const Char* P, size_t N) {
    TFrame& top = Stack.back();
    switch (K) {
      case TKind::Open:
      case TKind::OpenBlock:
      case TKind::OpenBody: {
        const bool leading = top.Blockish && top.Quiet;
        top.Quiet = false;
        const bool block = K == TKind::OpenBlock;
        Stack.push_back({block, block || K == TKind::OpenBody, leading, true, Out.Anchor(), Out.Length()});
        break;
      }
      case TKind::OpenGroup: Stack.push_back({false, false, false, true, Out.Anchor(), Out.Length()}); break;
      case TKind::Close:
      case TKind::CloseTab: {
        if (Stack.size() == 1) break;
        const TFrame f = top;
        Stack.pop_back();
        if (f.Block && Out.Length() > f.Start) {
          // TrimLeft of the block's text when it leads, else a new line and Trim.
          Out.TrimAfter(f.Anchor);
          if (!f.Leading) {
            Out.TrimEnd(f.Anchor);
            Out.InsertAfter(f.Anchor, kLineEnd, 2);
          }
        }
        if (K == TKind::CloseTab) Out.Append(kTab, 1);
        break;
      }
      case TKind::Text: top.Quiet = false; [[fallthrough]];
      case TKind::Blank: Out.Append(P, N); break;
      case TKind::Quiet: top.Quiet = false; break;
      case TKind::Break:
        top.Quiet = false;
        Out.Append(kLineEnd, 2);
        break;
      case TKind::BeginItem: Items.push_back({Out.Anchor(), Out.Length()}); break;
      case TKind::EndItem: {
        if (Items.empty()) break;
        const TItem it = Items.back();
        Items.pop_back();
        if (N == 0) break;
        // The line end the item's block starts with (none when nothing precedes it
        // in a block, or when it is not a block) gives way to a line end and the marker.
        if (Out.Length() - it.Start >= 2 && Out.LineEndAfter(it.Anchor)) Out.TrimAfter(it.Anchor, 2);
        Out.InsertAfter(Out.InsertAfter(it.Anchor, kLineEnd, 2), P, N);
        break;
      }
    }
  }
};

String TInnerTextWriter::TextOf(THtmlNode& ANode, bool ALeads) {
  // Calls for small trees (a cell, a text node) come often: one state per thread
  // is kept for them, unless it is in use (a walk that asks for another's text).
  thread_local TState kept;
  std::optional<TState> fresh;
  TState& state = kept.InUse ? fresh.emplace() : kept;
  state.InUse = true;
  state.Start(ALeads);
  TInnerTextWriter w(ALeads);
  w.FState = &state;
  struct TRelease {
    TState& S;
    ~TRelease() {
      S.InUse = false;
      S.Trim();
    }
  } release{state};
  ANode.WriteInnerText(w);
  return state.Out.Text();
}

bool TInnerTextWriter::EndsLead(const THtNode* ANode) {
  return !ANode->Tag().empty() || ANode->TagType == htComment || !IsBlank(ANode->Content());
}

Integer TInnerTextWriter::TagIndex(const THtNode* ANode) {
  const THtNode* parent = ANode->Parent();
  if (!parent) return 0;
  auto [it, added] = FTagPlaces.try_emplace(parent, nullptr, 0);
  auto& [last, index] = it->second;
  Integer r = -1;
  if (last && last->Tag() == ANode->Tag()) {
    Integer n = index + 1;
    for (const THtNode* c = last->NextSibling(); c; c = c->NextSibling()) {
      if (c == ANode) {
        r = n;
        break;
      }
      if (c->Tag() == ANode->Tag()) ++n;
    }
  }
  if (r < 0) r = ANode->TagIndex();
  last = ANode;
  index = r;
  return r;
}

void TInnerTextWriter::Put(TKind AKind, StringView AText) {
  if (FState) {
    FState->Apply(AKind, AText.empty() ? nullptr : FState->Keep(AText), AText.size());
    return;
  }
  FEvents.push_back({AKind, FTexts.size(), AText.size()});
  FTexts.append(AText);
}

void TInnerTextWriter::Open(StringView ATag) {
  Put(ATag.empty()          ? TKind::OpenGroup
      : IsTextBlock(ATag)    ? TKind::OpenBlock
      : ATag == u"body"      ? TKind::OpenBody
                             : TKind::Open);
}

void TInnerTextWriter::Close(bool ATab) { Put(ATab ? TKind::CloseTab : TKind::Close); }

void TInnerTextWriter::Text(StringView AText) { Text(AText, !IsBlank(AText)); }

void TInnerTextWriter::Text(StringView AText, bool AEndsLead) {
  if (!AText.empty())
    Put(AEndsLead ? TKind::Text : TKind::Blank, AText);
  else if (AEndsLead)
    Put(TKind::Quiet);
}

void TInnerTextWriter::Hidden(const THtNode* ANode) {
  if (EndsLead(ANode)) Put(TKind::Quiet);
}

void TInnerTextWriter::LineBreak() { Put(TKind::Break); }

void TInnerTextWriter::BeginItem() { Put(TKind::BeginItem); }

void TInnerTextWriter::EndItem(StringView AMarker) { Put(TKind::EndItem, AMarker); }

void TInnerTextWriter::Markup(const String& AHTML) {
  if (AHTML.empty()) return;
  // The same markup (a list bullet) comes again and again: parsed once.
  std::vector<TEvent>* parsed = nullptr;
  if (!FState) {
    auto [it, added] = FParsed.try_emplace(AHTML);
    if (!added) {
      FEvents.insert(FEvents.end(), it->second.begin(), it->second.end());
      return;
    }
    parsed = &it->second;
  }
  const size_t from = FEvents.size();
  THtmlNode root;
  root.Parse(AHTML);
  // Parsed content reads as the body's children, here at the place it is told;
  // markup with its own document element is a tagless root, which no block leads.
  const bool group = root.Tag().empty();
  if (group) Open(StringView());
  for (THtNode* c : root.Children())
    if (THtmlNode* h = AsHtmlNode(c))
      h->WriteInnerText(*this);
    else
      Hidden(c);
  if (group) Close();
  if (parsed) parsed->assign(FEvents.begin() + std::ptrdiff_t(from), FEvents.end());
}

void TInnerTextWriter::MoveBefore(size_t AMark, size_t AFrom) {
  std::rotate(FEvents.begin() + std::ptrdiff_t(AMark), FEvents.begin() + std::ptrdiff_t(AFrom), FEvents.end());
}

String TInnerTextWriter::GetText() const {
  if (FState) return FState->Out.Text();
  TState s;
  s.Start(FLeads);
  s.Out.Reserve(FEvents.size());
  for (const TEvent& e : FEvents) s.Apply(e.Kind, FTexts.data() + e.At, e.Length);
  return s.Out.Text();
}
