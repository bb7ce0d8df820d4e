// Documents that try to carry script into converted HTML (tools/gen/hostile_documents.py),
// through the registry's converters. The output is read back with the engine's
// own HTML parser: no active element, no event handler, no script address in
// any attribute, no link outside the safe schemes; the text, the safe links, the
// pictures and the styles stay. tools/check/active_content_html5lib.py checks
// the same with html5lib.
#include <fstream>
#include <iterator>

#include "convert/epubdocument.h"
#include "convert/fb2document.h"
#include "core/attributes.h"
#include "core/htmlnode.h"
#include "hostiletest.h"

namespace {

TBytes FixtureBytes(const std::string& Name) {
  std::ifstream f("tests/fixtures/hostile/" + Name, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(f), {});
}

std::string Lower(std::string S) {
  for (char& c : S)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return S;
}

// The scheme of an address as browsers read it (controls and spaces before it
// dropped, tabs and line breaks inside it ignored); empty when it has none.
std::string SchemeOf(const std::string& Value) {
  std::string v;
  size_t i = 0;
  while (i < Value.size() && uint8_t(Value[i]) <= ' ') ++i;
  for (; i < Value.size(); ++i)
    if (Value[i] != '\t' && Value[i] != '\n' && Value[i] != '\r') v.push_back(Value[i]);
  const size_t colon = v.find(':');
  if (colon == std::string::npos || colon == 0 || !isalpha(uint8_t(v[0]))) return std::string();
  for (size_t k = 0; k < colon; ++k)
    if (!isalnum(uint8_t(v[k])) && v[k] != '+' && v[k] != '-' && v[k] != '.') return std::string();
  return Lower(v.substr(0, colon));
}

// What of the HTML could run script once shown, one line each.
std::vector<std::string> ActiveContentFaults(const String& Html) {
  THtmlNode root;
  root.Parse(Html);
  std::vector<std::string> faults;
  for (THtNode* n = &root; n; n = n->NextNode()) {
    const std::string tag = Lower(ToUTF8(n->Tag()));
    // What the engine's parser reads whole but a browser ends at a ">" inside,
    // reading the rest as markup.
    const std::string content = ToUTF8(n->Content());
    if (n->TagType == htCData) faults.push_back("CDATA " + content);
    if (n->TagType == htDirective && content.find('>') != std::string::npos) faults.push_back("<?" + content);
    if (n->TagType == htComment && (content.find("--!>") != std::string::npos || content.rfind(">", 0) == 0 ||
                                    content.rfind("->", 0) == 0))
      faults.push_back("<!--" + content);
    for (const char* active : {"script", "iframe", "frame", "frameset", "object", "embed", "applet", "form", "base"})
      if (tag == active) faults.push_back("<" + tag + ">");
    THtAttributes* a = n->Attributes();
    for (Integer i = 0; a && i < a->Count; ++i) {
      const std::string name = Lower(ToUTF8(a->GetName(i))), value = ToUTF8(a->GetValue(i));
      const std::string scheme = SchemeOf(value);
      if (name.rfind("on", 0) == 0) faults.push_back(name + " on <" + tag + ">");
      if (scheme == "javascript" || scheme == "vbscript") faults.push_back(name + "=" + value);
      if ((name == "href" || name == "xlink:href") && !scheme.empty() && scheme != "http" && scheme != "https" &&
          scheme != "mailto" && scheme != "ftp")
        faults.push_back(name + "=" + value);
    }
  }
  return faults;
}

std::string Joined(const std::vector<std::string>& Lines) {
  std::string r;
  for (const std::string& l : Lines) r += l + "; ";
  return r;
}

}  // namespace

TEST(ActiveContent, ConvertersCarryNoScript) {
  struct Case {
    const char* File;
    const char16_t* Key;
    std::vector<String> Kept;
  };
  const Case cases[] = {
      {"links.docx", u"DOCX", {u"Kept text", u"href=\"http://example.com/ok\"", u"href=\"#here\"", u">field 0<"}},
      {"links.rtf", u"RTF", {u"Kept text", u"href=\"http://example.com/ok\"", u"href=\"page.htm\"", u">field 0<"}},
      // Encapsulated HTML (a mail message's body) is written as markup.
      {"html.rtf", u"RTF",
       {u"<p class=\"kept\">", u"Kept text", u"<img src=\"pic.png\"/>", u"<a>link</a>", u"href=\"http://example.com/ok\""}},
      {"links.doc", u"DOC", {u"Kept text", u"href=\"mailto:someone@example.com\"", u">field 0<"}},
      {"links.md", u"MD", {u"Kept text", u"<a href=\"http://example.com/ok\">inline 5</a>", u"inline 0",
                           u"javascript:alert(14).x", u"<img src=\"pic.png\""}},
      // Markup written into the text, and a mail body of encapsulated HTML.
      {"raw.md", u"MD", {u"Kept text", u"kept block", u"color:red", u"<b>bold</b>", u">link</a>"}},
      {"../msg/hostile.msg", u"MSG", {u"Hello body", u"kept text", u"href=\"https://example.org/\""}},
      {"book.epub", u"EPUB", {u"Kept text", u"href=\"http://example.com/ok\"", u"data:image/bitmap;base64,",
                              u"color: blue", u"p { color: green }", u"<a>js</a>", u"svg link",
                              u"Before &lt;/p&gt;&lt;img src=x onerror=alert(19)&gt; after", u"kept after"}},
      {"book.fb2", u"FB2", {u"Kept text", u"data:image/jpeg;base64,", u"<em>styled</em>", u"<a>link</a>"}},
      {"links.pdf", u"PDF", {u"Kept text", u"<a href=\"http://example.com/ok\">", u"Script link", u"<a>here</a>"}},
  };
  for (const Case& c : cases) {
    const String html = ConvertBytes(c.Key, FixtureBytes(c.File));
    EXPECT_EQ(Joined(ActiveContentFaults(html)), "") << c.File;
    for (const String& kept : c.Kept) EXPECT_NE(html.find(kept), String::npos) << c.File << " lost " << ToUTF8(kept);
  }
}

// A book with its pictures off writes its chapters whole; a FictionBook with
// pictures as references writes their names into attributes.
TEST(ActiveContent, BooksWithoutEmbeddedPictures) {
  StartConverters();
  TEPUBDocument book;
  book.ImagesEnabled = false;
  book.LoadFromBytes(FixtureBytes("book.epub"));
  const String chapters = book.GetStyledHTML();
  EXPECT_EQ(Joined(ActiveContentFaults(chapters)), "");
  for (const char16_t* kept : {u"Kept text", u"p.kept { color: red }", u"src=\"pic.png\"", u"href=\"#note\""})
    EXPECT_NE(chapters.find(kept), String::npos) << ToUTF8(kept);

  const std::string fb2 =
      "<FictionBook xmlns:l=\"http://www.w3.org/1999/xlink\"><body><p>Kept text</p>"
      "<image l:href=\"#x&quot; onerror=&quot;alert(1)\"/><p/onclick=\"alert(2)\">odd</p/onclick></body></FictionBook>";
  TFB2Document d;
  d.EmbedImages = false;
  d.ImageURLPrefix = u"res/";
  d.LoadFromBytes(TBytes(fb2.begin(), fb2.end()));
  const String html = d.GetStyledHTML();
  EXPECT_EQ(Joined(ActiveContentFaults(html)), "") << ToUTF8(html);
  EXPECT_NE(html.find(u"src=\"res/x&quot; onerror=&quot;alert(1)\""), String::npos) << ToUTF8(html);
}

// The standalone page writes the style sheet in a style element too: a book's
// style sheet that would end the element stays inside it.
TEST(ActiveContent, StandalonePageKeepsTheStyleSheetInItsElement) {
  StartConverters();
  const std::string fb2 =
      "<FictionBook><body><stylesheet>p { color: green } &lt;/style&gt;&lt;script&gt;alert(1)&lt;/script&gt;"
      "</stylesheet><p>Kept text</p></body></FictionBook>";
  TFB2Document d;
  d.LoadFromBytes(TBytes(fb2.begin(), fb2.end()));
  const String page = d.GetStandaloneHTML();
  EXPECT_EQ(Joined(ActiveContentFaults(page)), "") << ToUTF8(page);
  EXPECT_NE(page.find(u"p { color: green }"), String::npos);
}
