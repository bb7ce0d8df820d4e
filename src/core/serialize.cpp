// The HTML and text writers of THtmlNode, the class and style accessors, and
// the text escaper.
#include "core/serialize.h"

#include <algorithm>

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

// A start tag's attributes; a meta element naming the content type names the
// writer's character set instead of its myTag.
void WriteAttributes(THtmlNode* S, TFastString& FS) {
  const THtAttributes* a = S->Attributes();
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

String THtmlNode::GetInnerText() {
  const String& myTag = Tag();
  String r;
  const bool raw = IsRawKind(TagType);
  if (myTag == u"br")
    r = kCRLF;
  else if (myTag != u"a" && !raw && myTag != u"img")
    r = Content();
  if (raw || myTag == u"noscript") return r;
  for (THtNode* c : Children())
    if (THtmlNode* h = AsHtmlNode(c)) r += h->GetInnerText();
  if (!r.empty() && TextBlockTags().Has(myTag)) {
    bool leading = false;  // nothing meaningful precedes this block
    if (FParent && (TextBlockTags().Has(FParent->Tag()) || FParent->Tag() == u"body")) {
      leading = true;
      for (THtNode* sib : FParent->Children()) {
        if (sib == this) break;
        if (sib->Tag().empty() && sib->TagType != htComment && IsBlank(sib->Content())) continue;
        leading = false;
        break;
      }
    }
    r = leading ? TrimLeft(r) : String(kCRLF) + Trim(r);
  }
  if ((myTag == u"td" || myTag == u"th") && FParent && FParent->LastChildTag() != this) r.push_back('\t');
  return r;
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
  const String& myTag = Tag();
  if (IsRawKind(TagType) || myTag == u"noscript") return String();
  String r;
  for (THtNode* c : Children())
    if (THtmlNode* h = AsHtmlNode(c)) r += h->GetRawInnerText();
  return r;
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

void TInnerTextWriter::Open(StringView ATag) {
  // The tags writers tell most often are known without a lookup.
  TKind k = TKind::Open;
  if (ATag == u"div" || ATag == u"li")
    k = TKind::OpenBlock;
  else if (ATag != u"span")
    k = TextBlockTags().Has(ATag) ? TKind::OpenBlock : ATag == u"body" ? TKind::OpenBody : TKind::Open;
  FEvents.push_back({k, 0, 0});
}

void TInnerTextWriter::Close() { FEvents.push_back({TKind::Close, 0, 0}); }

void TInnerTextWriter::Text(StringView AText) {
  if (AText.empty()) return;
  FEvents.push_back({IsBlank(AText) ? TKind::Blank : TKind::Text, FTexts.size(), AText.size()});
  FTexts.append(AText);
}

void TInnerTextWriter::LineBreak() { FEvents.push_back({TKind::Break, 0, 0}); }

void TInnerTextWriter::Markup(const String& AHTML) {
  if (AHTML.empty()) return;
  // The same markup (a list bullet) comes again and again: parsed once.
  auto [it, added] = FParsed.try_emplace(AHTML);
  if (added) {
    const size_t from = FEvents.size();
    THtmlNode root;
    root.Parse(AHTML);
    for (THtNode* c : root.Children()) Replay(c, &root);
    it->second.assign(FEvents.begin() + std::ptrdiff_t(from), FEvents.end());
  } else {
    FEvents.insert(FEvents.end(), it->second.begin(), it->second.end());
  }
}

// One parsed node as GetInnerText reads it.
void TInnerTextWriter::Replay(THtNode* ANode, THtNode* AParent) {
  auto* h = AsHtmlNode(ANode);
  if (!h) return;
  const String& tag = h->Tag();
  const bool raw = IsRawKind(h->TagType);
  if (tag.empty()) {
    // Text, or a comment or directive that only stops a following block from leading.
    const bool quiet = h->TagType != htComment && IsBlank(h->Content());
    if (!raw && !h->Content().empty()) {
      FEvents.push_back({quiet ? TKind::Blank : TKind::Text, FTexts.size(), h->Content().size()});
      FTexts.append(h->Content());
    } else if (!quiet) {
      FEvents.push_back({TKind::Quiet, 0, 0});
    }
    return;
  }
  if (tag == u"br") {
    LineBreak();
    return;
  }
  if (raw || tag == u"noscript") {
    FEvents.push_back({TKind::Quiet, 0, 0});
    return;
  }
  Open(tag);
  for (THtNode* c : h->Children()) Replay(c, h);
  const bool tab = (tag == u"td" || tag == u"th") && AParent->LastChildTag() != ANode;
  FEvents.push_back({tab ? TKind::CloseTab : TKind::Close, 0, 0});
}

void TInnerTextWriter::MoveBefore(size_t AMark, size_t AFrom) {
  std::rotate(FEvents.begin() + std::ptrdiff_t(AMark), FEvents.begin() + std::ptrdiff_t(AFrom), FEvents.end());
}

String TInnerTextWriter::GetText() const {
  struct TFrame {
    bool Block, Blockish, Leading, Quiet;
    size_t Start;
  };
  String out;
  out.reserve(FTexts.size() + FTexts.size() / 4);
  // The top level reads as the body's children.
  std::vector<TFrame> stack{{false, true, false, true, 0}};
  auto blank = [](Char c) { return c <= u' '; };
  for (const TEvent& e : FEvents) {
    TFrame& top = stack.back();
    switch (e.Kind) {
      case TKind::Open:
      case TKind::OpenBlock:
      case TKind::OpenBody: {
        const bool leading = top.Blockish && top.Quiet;
        top.Quiet = false;
        const bool block = e.Kind == TKind::OpenBlock;
        stack.push_back({block, block || e.Kind == TKind::OpenBody, leading, true, out.size()});
        break;
      }
      case TKind::Close:
      case TKind::CloseTab: {
        if (stack.size() == 1) break;
        const TFrame f = top;
        stack.pop_back();
        if (f.Block && out.size() > f.Start) {
          // TrimLeft of the block's text when it leads, else a new line and Trim.
          size_t from = f.Start;
          while (from < out.size() && blank(out[from])) ++from;
          if (!f.Leading) {
            size_t to = out.size();
            while (to > from && blank(out[to - 1])) --to;
            out.resize(to);
          }
          out.erase(f.Start, from - f.Start);
          if (!f.Leading) out.insert(f.Start, kCRLF);
        }
        if (e.Kind == TKind::CloseTab) out.push_back('\t');
        break;
      }
      case TKind::Text: top.Quiet = false; [[fallthrough]];
      case TKind::Blank: out.append(FTexts, e.At, e.Length); break;
      case TKind::Quiet: top.Quiet = false; break;
      case TKind::Break:
        top.Quiet = false;
        out += kCRLF;
        break;
    }
  }
  return out;
}
