// FictionBook books into HTML or their text.
#include "convert/fb2document.h"

#include <vector>

#include "convert/activecontent.h"
#include "convert/officeutils.h"
#include "core/faststring.h"
#include "core/htmlparser.h"
#include "core/markupescape.h"
#include "core/saxparser.h"
#include "core/serialize.h"
#include "core/taggroups.h"
#include "core/urlcoding.h"

// Turns a FictionBook XML file into HTML, or into plain text when TextOnly is set. Parse chooses
// between two paths that share the FHTML buffer: the text path streams FSource through a SAX
// reader, and the HTML path builds a node tree in FMainPart and has WriteNode walk its body. The
// tree outlives Parse because pictures are looked up in it, both while the body is written and
// later by GetResource. Parse therefore has to run before GetText and GetResource give anything
// useful.
VM_IMPLEMENT_CLASS(TFB2Document)

namespace {

struct TFB2Tag {
  const char16_t* From;
  const char16_t* To;
  const char16_t* Attrs;
};

// An element not listed keeps its own name, so "p" stays "p". The class names here must match the
// selectors in the FCSS that Parse sets.
const TFB2Tag kFB2Tags[] = {
    {u"body", u"div", u"class=\"docbody part\""},
    {u"empty-line", u"br", u""},
    {u"emphasis", u"em", u""},
    {u"cite", u"blockquote", u"type=\"cite\""},
    {u"epigraph", u"blockquote", u""},
    {u"text-author", u"p", u"style=\"font-style:italic\""},
    {u"title", u"div", u"class=\"title\""},
    {u"image", u"img", u""},
    {u"stanza", u"p", u""},
};

// Letters, digits, "-", "_", "." and ":", starting with a letter: a name that
// reads back as the one element it names.
bool FB2IsTagName(const String& Name) {
  // The loop below would let an empty name through, since it has no character to test.
  if (Name.empty()) return false;
  for (size_t i = 0; i < Name.size(); ++i) {
    const Char c = Name[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    // "text-author" passes; "-x" fails at i = 0 and "a b" fails at the blank.
    if (!letter && (i == 0 || !((c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.' || c == u':')))
      return false;
  }
  return true;
}

}  // namespace

void TFB2Document::Parse() {
  if (TextOnly) {
    ExtractPlainText();
    return;
  }
  // These rules come first, so a book's stylesheet text appended by WriteNode can override them.
  FCSS = u".docbody {font-family:Garamond;font-size:12pt;max-width:210mm;padding:16px}"
         u".docbody img {display:block; margin:10px}div.title {font-size:18pt;}";
  TBytes bytes;
  if (auto* b = dynamic_cast<TBytesStream*>(FSource)) {
    bytes.assign(b->Bytes().begin(), b->Bytes().begin() + b->Size());
  } else {
    // The lower bound of 0 keeps a position beyond the end from turning into a huge size_t.
    bytes.resize(size_t(std::max<Int64>(FSource->Size() - FSource->Position(), 0)));
    FSource->ReadBuffer(bytes, Int64(bytes.size()));
  }
  // The encoding declaration counts only within the first 100 bytes.
  String ascii;
  for (size_t i = 0; i < std::min<size_t>(bytes.size(), 100); ++i) ascii.push_back(Char(bytes[i]));
  Cardinal codePage = 65001;
  const size_t at = ascii.find(u"encoding=\"");
  if (at != String::npos) {
    const size_t from = at + 10;
    const size_t end = ascii.find(u'"', from);
    // A missing closing quote takes the rest of the sample. With encoding="KOI8-R" the name looked
    // up is "koi8-r"; without a declaration the code page stays 65001, UTF-8.
    codePage = THtmlParser::CharsettoCodepage(LowerCase(ascii.substr(from, end == String::npos ? String::npos : end - from)));
  }
  FMainPart = std::make_unique<THtXMLNode>(CodePageBytesToString(bytes, Integer(codePage), 0));
  if (THtXMLNode* body = FMainPart->NodebyName(u"body")) WriteNode(body);
}

void TFB2Document::WriteNode(THtXMLNode* Node) {
  // Iterative: a book nested 100,000 deep must not use up the stack.
  struct TFrame {
    THtXMLNode* Node;
    const char16_t* Tag;
    // Index of the next child to open; the element's end tag is due once it reaches Count().
    Integer Next;
    bool Bare;  // written without its tags
  };
  std::vector<TFrame> stack;
  auto open = [&](THtXMLNode* n) {
    if (n->Tag().empty()) {
      FHTML->Add(EncodeHTMLText(n->Content()));
      return;
    }
    if (n->Tag() == u"stylesheet") {
      FCSS += n->Content();
      return;
    }
    // Returning without a push also drops the children, as a node's children are reached through
    // its frame alone.
    const String& from = n->Tag();
    // Elements that would run or embed code go with their content; a name that
    // is no HTML tag name keeps only its content.
    if (IsActiveElement(from)) return;
    if (!FB2IsTagName(from)) {
      FHTML->Add(EncodeHTMLText(n->Content()));
      stack.push_back({n, nullptr, 0, true});
      return;
    }
    const char16_t* tag = nullptr;
    String attrs;
    for (const TFB2Tag& t : kFB2Tags)
      if (from == t.From) {
        tag = t.To;
        attrs = t.Attrs;
        break;
      }
    if (tag && from == u"image" && GetImagesEnabled()) {
      String ref = n->Attr(u"xlink:href");
      // Removes the "#" of a local reference: "#cover.jpg" becomes "cover.jpg", the form in which
      // the binary's id is written.
      if (!ref.empty()) ref.erase(0, 1);
      if (ref.empty()) {
        ref = n->Attr(u"l:href");
        if (!ref.empty()) ref.erase(0, 1);
      }
      if (!EmbedImages) {
        // The page will ask for the picture by this name, and GetResource finds it by the same id.
        attrs = u"src=\"" + EncodeHTMLAttr(ImageURLPrefix + ref) + u"\"";
      } else if (THtXMLNode* bin = FMainPart->NodebyAttr(u"id", ref)) {
        attrs = u"src=\"data:image/jpeg;base64," + EncodeHTMLAttr(bin->Content()) + u"\"";
      }
    }
    FHTML->AddChar(u'<');
    if (tag) FHTML->Add(tag);
    else FHTML->Add(from);
    if (!attrs.empty()) FHTML->AddChar(u' ').Add(attrs);
    if (n->Count() == 0 && n->Content().empty()) {
      // Only a void element may close itself: an HTML reader would leave an empty
      // paragraph open over the rest of the book.
      const StringView name = tag ? StringView(tag) : StringView(from);
      if (VoidTags().Has(name))
        FHTML->Add(u"/>");
      else
        FHTML->Add(u"></").Add(name).AddChar(u'>');
      return;
    }
    FHTML->AddChar(u'>');
    FHTML->Add(EncodeHTMLText(n->Content()));
    stack.push_back({n, tag, 0, false});
  };
  open(Node);
  while (!stack.empty()) {
    TFrame& f = stack.back();
    if (f.Next < f.Node->Count()) {
      // Next is advanced before open runs, because a push there may move the stack's storage and
      // leave f dangling. Nothing may use f after this call.
      open(f.Node->Nodes(f.Next++));
      continue;
    }
    if (!f.Bare) {
      FHTML->Add(u"</");
      if (f.Tag) FHTML->Add(f.Tag);
      else FHTML->Add(f.Node->Tag());
      FHTML->AddChar(u'>');
    }
    stack.pop_back();
  }
}

void TFB2Document::ExtractPlainText() {
  THtSAXXMLParser p(FSource, heUTF8);
  while (p.Next()) {
    const String& tag = p.Tag();
    switch (p.EventType()) {
      case seText:
        FHTML->Add(p.Text());
        break;
      case seTagStart:
        // Reading ends at the first picture, so no Base64 data reaches the text and nothing after
        // it is read.
        if (tag == u"binary") return;
        if (tag == u"stylesheet") {
          p.SkipLevel();
          break;
        }
        // The blank keeps words of neighbouring elements apart. The three inline styles are left
        // out since they can begin inside a word: <p>Wo<strong>rd</strong></p> gives " Word" and a
        // line break.
        if (tag != u"emphasis" && tag != u"strikethrough" && tag != u"strong") FHTML->AddChar(u' ');
        break;
      case seTagEnd:
        if (tag == u"p" || tag == u"section") FHTML->Add2Char(u'\r', u'\n');
        else if (tag != u"emphasis" && tag != u"strikethrough" && tag != u"strong") FHTML->AddChar(u' ');
        break;
      default:
        break;
    }
  }
}

// Returns whatever Parse left in the buffer: plain text after a TextOnly run, HTML otherwise. The
// callback is not used.
String TFB2Document::GetText(const THtTextCallback&) { return FHTML->AsString(); }

TBytes TFB2Document::GetResource(const String& Id) {
  // A TextOnly Parse builds no tree, so there is nothing to search.
  if (!FMainPart) return TBytes();
  for (Integer i = 0; i < FMainPart->Count(); ++i) {
    THtXMLNode* c = FMainPart->Nodes(i);
    if (c->HasAttribute(u"id") && c->Attr(u"id") == Id) return Base64ToBytes(c->Content());
  }
  return TBytes();
}
