// The XML writers of THtXMLNode (compact and indented, UTF-16 and UTF-8) and its
// files.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "core/attributes.h"
#include "core/faststring.h"
#include "core/filetext.h"
#include "core/nodelist.h"
#include "core/xmlescape.h"
#include "core/xmlnode.h"
#include "rtl/codepages.h"
#include "rtl/stringlist.h"
#include "rtl/streams.h"

namespace {

// The styles differ in more than line breaks: xsPlain alone drops blank content before the
// children of an element, and xsUTF8Formatted alone indents the root.
enum TXMLStyle : uint8_t {
  xsPlain,          // Code, InnerCode
  xsFormatted,      // FormattedCode
  xsUTF8,           // UTF8Code
  xsUTF8Formatted,  // UTF8FormattedCode
};

bool IsBlankXmlText(StringView s) {
  for (Char c : s)
    if (c >= 33) return false;
  return true;
}

// The builder calls of each text form.
struct TUTF16Out {
  TFastString& FS;
  // Each byte is widened to one unit, so the literals have to be ASCII.
  void Lit(std::string_view s) {
    for (char c : s) FS.AddChar(Char(uint8_t(c)));
  }
  void Text(StringView s) { FS.Add(s); }
  void Char1(char c) { FS.AddChar(Char(c)); }
  void Attrs(const THtAttributes& a) { a.FastAsString(FS); }
  void Indent(Integer depth) {
    FS.Add2Char('\r', '\n');
    FS.AddSpaces(depth * 2);
  }
};

// Offers the same calls as TUTF16Out, so that one WriteTree serves both; Text converts to UTF-8 on
// the way.
struct TUTF8Out {
  TFastRawString& FS;
  void Lit(std::string_view s) { FS.Add(s); }
  void Text(StringView s) { FS.AddUTF8(s); }
  void Char1(char c) { FS.AddChar(c); }
  void Attrs(const THtAttributes& a) { a.FastAsUTF8String(FS); }
  void Indent(Integer depth) {
    FS.Add2Char('\r', '\n');
    FS.AddSpaces(depth * 2);
  }
};

template <class Out>
void Escaped(Out& out, const String& s) {
  // The count is made once and handed on; text that needs no escaping is written without building
  // a second string.
  const Integer extra = XMLEscapeLength(s);
  if (extra == 0)
    out.Text(s);
  else
    out.Text(EncodeXMLText(s, extra));
}

// Writes n and its subtree. The walk keeps its own stack: a tree built by hand
// may be deeper than the call stack.
template <class Out>
void WriteTree(Out& out, const THtNode* root, TXMLStyle style) {
  const bool formatted = style == xsFormatted || style == xsUTF8Formatted;
  // True when the node's children and end tag follow.
  auto enter = [&](const THtNode* n, Integer depth) {
    const String& content = n->Content();
    // Comments, instructions and CDATA are written as they stand, without escaping; returning
    // false means that their children are not visited.
    switch (n->TagType) {
      case htComment:
        out.Lit("<!--");
        out.Text(content);
        out.Lit("-->");
        return false;
      case htDirective:
        out.Lit("<?");
        out.Text(content);
        out.Lit("?>");
        return false;
      case htCData:
        out.Lit("<![CDATA[");
        out.Text(content);
        out.Lit("]]>");
        return false;
      default:
        break;
    }
    if (n->Tag().empty()) {
      // A node without a tag writes its text and nothing below it. The unformatted styles drop
      // blank text if the node has a child list.
      if (formatted ? !content.empty() : (!n->HasChildList() || !IsBlankXmlText(content))) Escaped(out, content);
      return false;
    }
    if (style == xsUTF8Formatted || (style == xsFormatted && depth > 0)) out.Indent(depth);
    out.Char1('<');
    out.Text(n->Tag());
    if (const THtAttributes* a = n->Attributes()) out.Attrs(*a);
    if (!n->HasChildList() && content.empty()) {
      out.Lit("/>");
      return false;
    }
    out.Char1('>');
    // Parse gathers the blanks between child elements into the content; xsPlain leaves them out,
    // so "<a> <b/></a>" comes back as "<a><b/></a>". The other styles write any content that is
    // not empty.
    if (style == xsPlain ? !n->HasChildList() || !IsBlankXmlText(content) : !content.empty()) Escaped(out, content);
    return true;
  };
  auto leave = [&](const THtNode* n, Integer depth) {
    // The end tag gets its own line only if some child is an element; an element holding just text
    // stays on one line, as "<a>x</a>".
    if (formatted)
      for (const THtNode* c : n->Children())
        if (c->TagType == htIdent) {
          out.Indent(depth);
          break;
        }
    out.Lit("</");
    out.Text(n->Tag());
    out.Char1('>');
  };
  if (!enter(root, 0)) return;
  std::vector<std::pair<const THtNode*, Integer>> stack{{root, 0}};
  while (!stack.empty()) {
    // The reference is invalid after emplace_back, so the index is advanced while the child is
    // fetched.
    auto& [n, i] = stack.back();
    if (i < n->Count()) {
      const THtNode* c = n->GetNode(i++);
      // The stack size is the child's depth: with only the root on it, the size is 1 and the child
      // is indented by two spaces. The end tag takes the size less one, the depth of the node
      // itself.
      if (enter(c, Integer(stack.size()))) stack.emplace_back(c, 0);
    } else {
      leave(n, Integer(stack.size()) - 1);
      stack.pop_back();
    }
  }
}

void WriteInstructions(TFastString& fs, const TStringList* pis) {
  if (!pis) return;
  // Instructions are stored without their delimiters, which are added back here.
  for (Integer i = 0; i < pis->Count(); ++i) fs.Add2Char('<', '?').Add(pis->Strings(i)).Add(u"?>\r\n");
}

}  // namespace

String THtXMLNode::Code() {
  TFastString fs(65531);
  WriteInstructions(fs, ProcessingInstructins());
  TUTF16Out out{fs};
  WriteTree(out, this, xsPlain);
  return fs.AsString();
}

String THtXMLNode::FormattedCode() {
  TFastString fs(65535);
  WriteInstructions(fs, ProcessingInstructins());
  TUTF16Out out{fs};
  WriteTree(out, this, xsFormatted);
  return fs.AsString();
}

UTF8String THtXMLNode::UTF8Code(bool AddHeader) {
  TFastRawString fs(65530);
  if (AddHeader) fs.Add(kXMLDeclaration).AddChar('\n');
  TUTF8Out out{fs};
  WriteTree(out, this, xsUTF8);
  return fs.AsString();
}

UTF8String THtXMLNode::UTF8FormattedCode(bool AddHeader) {
  TFastRawString fs(65535);
  // No line break is needed after the declaration: a root element begins with CR LF from its own
  // indent. UTF8Code has no indents and adds LF itself.
  if (AddHeader) fs.Add(kXMLDeclaration);
  TUTF8Out out{fs};
  WriteTree(out, this, xsUTF8Formatted);
  return fs.AsString();
}

String THtXMLNode::InnerCode() {
  if (Tag().empty()) return String();
  // Content is returned here, and put before the children below, without escaping, while the
  // children pass through WriteTree and are escaped.
  if (!HasChildList()) return Content();
  TFastString fs(65535);
  fs.Add(Content());
  TUTF16Out out{fs};
  for (THtNode* c : Children()) WriteTree(out, c, xsPlain);
  return fs.AsString();
}

// ---- Files ---------------------------------------------------------------------------

void THtXMLNode::SaveToFileANSI(const String& FileName) { WriteFileRaw(FileName, StringToAnsi(Code())); }

void THtXMLNode::SaveToFileUTF8(const String& FileName) {
  // The byte order mark goes before the declaration, and ReadXMLFile drops it again when it reads
  // the file.
  WriteFileRaw(FileName, "\xEF\xBB\xBF" + UTF8Code(true));
}

void THtXMLNode::SaveToFileUTF8Format(const String& FileName) {
  WriteFileRaw(FileName, "\xEF\xBB\xBF" + UTF8FormattedCode(true));
}

namespace {

// Whether the text starts with an XML declaration whose encoding is UTF-8: a
// file without a byte order mark says so only there.
bool DeclaresUTF8(const uint8_t* B, size_t N) {
  // The search is limited to the first 256 bytes; a declaration whose encoding name is not closed
  // within them does not count.
  const std::string_view head(reinterpret_cast<const char*>(B), std::min<size_t>(N, 256));
  if (!head.starts_with("<?xml")) return false;
  const size_t end = head.find("?>");
  const size_t at = head.find("encoding");
  // The word found after "?>" belongs to the document, not to the declaration.
  if (at == std::string_view::npos || (end != std::string_view::npos && at > end)) return false;
  // Skips the eight letters of "encoding"; either kind of quote may follow, and the same kind must
  // close the name.
  size_t i = at + 8;
  while (i < head.size() && (head[i] == ' ' || head[i] == '=' || head[i] == '\t')) ++i;
  if (i >= head.size() || (head[i] != '"' && head[i] != '\'')) return false;
  const size_t close = head.find(head[i], i + 1);
  if (close == std::string_view::npos) return false;
  std::string name(head.substr(i + 1, close - i - 1));
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name == "utf-8" || name == "utf8";
}

}  // namespace

String THtXMLNode::ReadXMLFile(const String& FileName, THtmlEncoding Encoding) {
  RawByteString bytes;
  {
    TFileStream f(FileName, fmOpenRead | fmShareDenyNone);
    const Int64 size = f.Size();
    // The test has to come before the byte order mark check, which reads three bytes.
    if (size < 3) throw EHtXML(u"Incorrect XML file %s", {FileName});
    bytes.resize(size_t(size));
    f.ReadBuffer(bytes.data(), size);
  }
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  const bool utf8BOM = b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
  // The order decides: a UTF-8 mark outranks the Encoding argument, and heUTF8 outranks a UTF-16
  // mark. The declaration is consulted only for heDefault.
  if (Encoding == heUTF8 || utf8BOM || (Encoding == heDefault && DeclaresUTF8(b, n)))
    return UTF8ToString(b + (utf8BOM ? 3 : 0), n - (utf8BOM ? 3 : 0));
  if (b[0] == 0xFF && b[1] == 0xFE) return UTF16LEToString(b + 2, n - 2);
  if (b[0] == 0xFE && b[1] == 0xFF) return UTF16BEToString(b + 2, n - 2);
  if (Encoding == heUTF16 || b[0] == 0) return UTF16LEToString(b, n);
  return AnsiToString(b, n);
}
