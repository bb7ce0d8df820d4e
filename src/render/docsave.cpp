// The document written back as HTML (compact and indented), saved to files and
// streams in UTF-8, UTF-16, a code page or ASCII with references, saved with its
// sheets and pictures beside it, its pictures embedded as data URLs, and pages
// loaded from files and streams.
#include <map>

#include "core/faststring.h"
#include "core/filetext.h"
#include "core/nodelist.h"
#include "core/urlcoding.h"
#include "draw/image.h"
#include "render/document.h"
#include "render/imageelement.h"
#include "rtl/codepages.h"
#include "rtl/fileutils.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/unicode.h"

namespace {

// Encoding and Codepage as they were, back when the writer ends, raised or not.
struct TDocEncodingScope {
  THtDocument& D;
  THtmlEncoding Encoding;
  Integer Codepage;
  explicit TDocEncodingScope(THtDocument& ADoc) : D(ADoc), Encoding(ADoc.Encoding), Codepage(ADoc.Codepage) {}
  ~TDocEncodingScope() {
    D.Encoding = Encoding;
    D.Codepage = Codepage;
  }
};

bool HasHtmlChild(THtDocument& D) {
  for (THtNode* c : D.Children())
    if (SameText(c->Tag(), u"html")) return true;
  return false;
}

// Files hold a whole page: markup that is not an html element goes inside one.
String WrappedForFile(THtDocument& D, String H) {
  if (SameText(D.Tag(), u"html") || HasHtmlChild(D)) return H;
  String r;
  r.reserve(H.size() + 13);
  r += u"<html>";
  r += H;
  r += u"</html>";
  return r;
}

Cardinal AnsiCodePageOf(Integer CodePage) { return CodePage == 0 ? GetACP() : Cardinal(CodePage); }

void WriteNewFile(const String& FileName, std::string_view Mark, std::string_view Bytes) {
  TFileStream f(FileName, fmCreate);
  if (!Mark.empty()) f.WriteBuffer(Mark.data(), Int64(Mark.size()));
  if (!Bytes.empty()) f.WriteBuffer(Bytes.data(), Int64(Bytes.size()));
}

constexpr std::string_view kUTF8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUTF16Mark = "\xFF\xFE";

// ASCII, every other character as "&#" decimal ";" (a surrogate pair as one).
RawByteString ASCIIWithReferences(StringView H) {
  RawByteString r;
  r.reserve(H.size() + H.size() / 8);
  char num[16];
  for (size_t i = 0; i < H.size();) {
    if (H[i] < 128) {
      r.push_back(char(H[i++]));
      continue;
    }
    uint32_t cp = H[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < H.size() && H[i + 1] >= 0xDC00 && H[i + 1] <= 0xDFFF) {
      cp = ((cp - 0xD800) << 10) + (H[i + 1] - 0xDC00) + 0x10000;
      i += 2;
    } else {
      ++i;
    }
    const int n = snprintf(num, sizeof num, "&#%u;", cp);
    r.append(num, size_t(n));
  }
  return r;
}

}  // namespace

// ---- Markup ---------------------------------------------------------------------------------

namespace {

// Steps shared by the compact and the indented markup: declarations, the wrap in
// the document's own tag, the children.
template <class WriteChildren>
String DocumentMarkup(THtDocument& D, bool Indented, WriteChildren Children) {
  const bool wrap = !HasHtmlChild(D) && D.GetCount() >= 2 && !D.Tag().empty();
  TFastString FS(65535);
  switch (D.Encoding) {
    case heUTF8: FS.Charset = u"utf-8"; break;
    case heUTF16: FS.Charset = u"utf-16"; break;
    case heANSI: FS.Charset = u"windows-" + IntToStr(AnsiCodePageOf(D.Codepage)); break;
    default: break;
  }
  if (D.ProcessingInstructins) {
    for (Integer i = 0; i < D.ProcessingInstructins->Count(); ++i)
      FS.Add(D.ProcessingInstructins->Strings(i)).Add(u"\r\n");
  }
  // The body standing for itself while the page builds its own is still a body.
  const StringView tag = D.Tag() == u"xbody" ? StringView(u"body") : StringView(D.Tag());
  if (wrap) {
    FS.AddChar('<').Add(tag);
    if (const THtAttributes* a = D.Attributes(); a && a->Count > 0) FS.AddChar(' ').Add(a->AsString());
    FS.AddChar('>');
  }
  Children(FS);
  if (wrap) {
    if (Indented) FS.Add(u"\r\n");
    FS.Add(u"</").Add(tag).AddChar('>');
  }
  return FS.AsString();
}

}  // namespace

String THtDocument::GetOuterHTML() {
  if (Changed) RecalcStyles();
  return DocumentMarkup(*this, false, [&](TFastString& FS) {
    for (THtNode* c : Children())
      if (THtmlNode* h = AsHtmlNode(c)) h->FastInnerHTML(FS);
  });
}

String THtDocument::FormattedHTML(Integer Spaces) {
  return DocumentMarkup(*this, true, [&](TFastString& FS) {
    bool afterBlock = true;
    for (THtNode* c : Children())
      if (THtmlNode* h = AsHtmlNode(c)) h->FastFormattedHTML(FS, 1, Spaces, afterBlock);
  });
}

// ---- Writers --------------------------------------------------------------------------------

void THtDocument::SaveToFileANSI(const String& FileName, Cardinal ACodePage) {
  TDocEncodingScope keep(*this);
  Encoding = heANSI;
  Codepage = Integer(ACodePage);
  const String h = WrappedForFile(*this, GetOuterHTML());
  WriteNewFile(FileName, {}, StringToCodePage(h, AnsiCodePageOf(Codepage)));
}

void THtDocument::SaveToFileANSIEncoded(const String& FileName) {
  TDocEncodingScope keep(*this);
  Encoding = heANSI;
  if (Codepage == 0) Codepage = Integer(GetACP());
  WriteNewFile(FileName, {}, ASCIIWithReferences(WrappedForFile(*this, GetOuterHTML())));
}

void THtDocument::SaveToStreamANSIEncoded(TStream* AStream) {
  TDocEncodingScope keep(*this);
  Encoding = heANSI;
  if (Codepage == 0) Codepage = Integer(GetACP());
  const RawByteString b = ASCIIWithReferences(GetOuterHTML());
  AStream->WriteBuffer(b.data(), Int64(b.size()));
}

void THtDocument::SaveToFileUTF8(const String& FileName) {
  TDocEncodingScope keep(*this);
  Encoding = heUTF8;
  WriteNewFile(FileName, kUTF8Mark, StringToUTF8(WrappedForFile(*this, GetOuterHTML())));
}

void THtDocument::SavetoFileUnicode(const String& FileName) {
  TDocEncodingScope keep(*this);
  Encoding = heUTF16;
  WriteNewFile(FileName, kUTF16Mark, StringToCodePage(WrappedForFile(*this, GetOuterHTML()), CP_UTF16LE));
}

void THtDocument::SavetoFile(const String& FileName, THtmlEncoding AEncoding) {
  switch (AEncoding) {
    case heANSI: SaveToFileANSI(FileName, 0); break;
    case heUTF16: SavetoFileUnicode(FileName); break;
    default: SaveToFileUTF8(FileName); break;
  }
}

void THtDocument::SavetoStream(TStream* AStream, THtmlEncoding AEncoding) {
  TDocEncodingScope keep(*this);
  Encoding = AEncoding;
  const String h = WrappedForFile(*this, GetOuterHTML());
  RawByteString b;
  switch (AEncoding) {
    case heUTF16:
      b = kUTF16Mark;
      b += StringToCodePage(h, CP_UTF16LE);
      break;
    case heANSI:
      // In the code page the markup declares, so that reading it back agrees.
      b = StringToCodePage(h, AnsiCodePageOf(Codepage));
      break;
    default:
      b = kUTF8Mark;
      b += StringToUTF8(h);
  }
  AStream->WriteBuffer(b.data(), Int64(b.size()));
}

// ---- The page with its resources ---------------------------------------------------------------

String THtDocument::MakeSafeFileName(const String& Name) {
  String r = Name;
  for (Char& c : r)
    if (c == '*' || c == '/' || c == '\\' || c == '?' || c == '#' || c == '%' || c == '$' || c == 0) c = '_';
  return r;
}

namespace {

// The file name of a resource: the URL without leading slashes, cut one
// character after its first "?", made safe; the index when nothing (or only a
// name of the folder itself or its parent) is left.
String ResourceFileName(const String& Url, Integer Index) {
  size_t start = 0;
  while (start < Url.size() && Url[start] == '/') ++start;
  String name = Url.substr(start);
  if (const size_t q = name.find(u'?'); q != String::npos) name.resize(std::min(name.size(), q + 2));
  name = THtDocument::MakeSafeFileName(name);
  if (name.empty() || name == u"." || name == u"..") name = IntToStr(Index);
  return name;
}

// The names written in one save and what each holds: a second resource that
// derives a taken name gets another one rather than overwriting the first.
class TSavedResources {
 public:
  // The name to write Content under; Fresh is false when the same content is
  // already there.
  String NameFor(const String& Derived, Integer Index, const RawByteString& Content, bool& Fresh) {
    String name = Derived;
    for (Integer k = 0;; ++k) {
      auto it = FNames.find(name);
      if (it == FNames.end()) {
        Fresh = true;
        return name;
      }
      if (it->second == Content) {
        Fresh = false;
        return name;
      }
      name = WithSuffix(Derived, k == 0 ? IntToStr(Index) : IntToStr(Index) + u"_" + IntToStr(k));
    }
  }
  void Written(const String& Name, RawByteString Content) { FNames[Name] = std::move(Content); }

 private:
  // "_" and the suffix before the extension, so that the file keeps its type.
  static String WithSuffix(const String& Name, const String& Suffix) {
    const size_t dot = Name.rfind(u'.');
    if (dot == String::npos || dot == 0) return Name + u"_" + Suffix;
    return Name.substr(0, dot) + u"_" + Suffix + Name.substr(dot);
  }
  std::map<String, RawByteString> FNames;
};

}  // namespace

void THtDocument::SavetoLocalFile(const String& FileName, THtmlEncoding AEncoding) {
  const String folder = FileName + u".files";
  const String ref = ExtractFileName(FileName) + u".files/";
  TSavedResources saved;
  // Writes one resource and points the node's attribute at it.
  auto store = [&](THtNode* Node, const String& Attr, const String& Url, Integer Index, RawByteString Content) {
    bool fresh = false;
    const String name = saved.NameFor(ResourceFileName(Url, Index), Index, Content, fresh);
    if (fresh) {
      ForceDirectories(folder);
      WriteNewFile(folder + u"/" + name, {}, Content);
      saved.Written(name, std::move(Content));
    }
    Node->SetAttribute(Attr, ref + name);
  };
  {
    IPtr<IHtNodeList> links = XPath(u"//link");
    for (Integer i = 0; i < links->GetCount(); ++i) {
      THtNode* n = links->GetNode(i);
      const String href = n->GetAttribute(u"href");
      if (href.empty() || LowerCase(n->GetAttribute(u"rel")).starts_with(u"alternate")) continue;
      try {
        const String content = GetURL(href, n->Is<TElement>() ? static_cast<TElement*>(n) : nullptr);
        if (content.empty()) continue;
        store(n, u"href", href, i, RawByteString(kUTF8Mark) + StringToUTF8(content));
      } catch (const std::exception&) {
        // One sheet that cannot be had or written keeps its link.
      }
    }
  }
  if (OnGetImage) {
    IPtr<IHtNodeList> images = XPath(u"//img");
    for (Integer i = 0; i < images->GetCount(); ++i) {
      THtNode* n = images->GetNode(i);
      const String src = n->GetAttribute(u"src");
      if (src.empty() || LowerCase(src).starts_with(u"data")) continue;
      try {
        TBytes bytes;
        if (!OnGetImage(this, src, n->Is<TElement>() ? static_cast<TElement*>(n) : nullptr, bytes) || bytes.empty())
          continue;
        store(n, u"src", src, i, RawByteString(bytes.begin(), bytes.end()));
      } catch (const std::exception&) {
        // Likewise for a picture.
      }
    }
  }
  SavetoFile(FileName, AEncoding);
}

void THtDocument::EmbedAllImages() {
  IPtr<IHtNodeList> images = XPath(u"//img");
  for (Integer i = 0; i < images->GetCount(); ++i) {
    auto* img = dynamic_cast<TImageElement*>(images->GetNode(i));
    if (!img || !img->InlinePrefix.empty() || !img->HI || !img->HI->Loaded()) continue;
    // A picture that kept no bytes keeps its source: an empty data URL would
    // lose it.
    const TBytes bytes = img->HI->GetBytes();
    if (bytes.empty()) continue;
    img->InlinePrefix = String(u"data:") + ImageFormatMimeType(img->HI->ImageFormat) + u";base64,";
    // Straight into the list: parsing the attribute would drop the picture.
    img->THtNode::SetAttribute(u"src", img->InlinePrefix + BytesToBase64(bytes));
  }
}

// ---- Loading --------------------------------------------------------------------------------

namespace {

// Every line break as CR LF, the last line ended too (the string list's text).
String WithCRLFLines(String Text) {
  TStringList lines;
  lines.SetText(std::move(Text));
  return lines.Text();
}

// The text of a file and the encoding it was read in. The bytes go when it
// returns: a parse of a big page then holds only the decoded text.
String DecodeFile(const String& FileName, THtmlEncoding& Enc) {
  const RawByteString raw = ReadFileRaw(FileName);
  const auto* p = reinterpret_cast<const uint8_t*>(raw.data());
  size_t mark = 0;
  String text;
  switch (DetectBOM(p, raw.size(), &mark)) {
    case bomUTF8:
      Enc = heUTF8;
      text = UTF8ToString(p + mark, raw.size() - mark);
      break;
    case bomUTF16LE:
      Enc = heUTF16;
      text = UTF16LEToString(p + mark, raw.size() - mark);
      break;
    case bomUTF16BE: text = UTF16BEToString(p + mark, raw.size() - mark); break;
    case bomNone:
      // Unmarked UTF-8 is what pages mostly are; bytes of a code page with
      // letters above 7F hardly ever form well-formed UTF-8.
      if (IsNonAsciiUTF8(p, raw.size())) {
        Enc = heUTF8;
        text = UTF8ToString(p, raw.size());
      } else {
        text = AnsiToString(p, raw.size());
      }
      break;
  }
  return text;
}

}  // namespace

void THtDocument::LoadfromFile(const String& FileName) {
  THtmlEncoding enc = heDefault;
  String text = WithCRLFLines(DecodeFile(FileName, enc));
  CurrentFile = FileName;
  Parse(std::move(text), enc, 0);
}

void THtDocument::LoadfromStream(TStream* AStream, THtmlEncoding AEncoding, Integer ACodePage) {
  const Int64 size = std::max<Int64>(0, AStream->Size() - AStream->Position());
  TBytes buffer(static_cast<size_t>(size));
  size_t got = 0;
  while (got < buffer.size()) {
    const Integer n = AStream->Read(buffer.data() + got, Integer(std::min<size_t>(buffer.size() - got, 1u << 30)));
    if (n <= 0) break;
    got += size_t(n);
  }
  buffer.resize(got);
  const uint8_t* p = buffer.data();
  size_t mark = 0;
  // The encoding handed to the parse is the one that decoded the text, so that a
  // meta element naming another charset does not decode it a second time; only
  // text read in the ANSI code page stays open to that.
  THtmlEncoding enc = heDefault;
  String text;
  switch (DetectBOM(p, got, &mark)) {
    case bomUTF8:
      enc = heUTF8;
      text = UTF8ToString(p + mark, got - mark);
      break;
    case bomUTF16LE:
      enc = heUTF16;
      text = UTF16LEToString(p + mark, got - mark);
      break;
    case bomUTF16BE:
      enc = heUTF16;
      text = UTF16BEToString(p + mark, got - mark);
      break;
    case bomNone:
      if (AEncoding == heUTF16) {
        enc = heUTF16;
        text = UTF16LEToString(p, got);
      } else if (AEncoding == heANSI) {
        if (ACodePage != 0) enc = heANSI;
        text = CodePageToString(p, got, AnsiCodePageOf(ACodePage));
      } else if (AEncoding == heUTF8 || IsNonAsciiUTF8(p, got)) {
        enc = heUTF8;
        text = UTF8ToString(p, got);
      } else {
        text = AnsiToString(p, got);
      }
      break;
  }
  Parse(text, enc, ACodePage);
}
