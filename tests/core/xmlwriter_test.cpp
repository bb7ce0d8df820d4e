/*
 * Checks how an XML node tree is turned back into text and files, and how files are read into
 * trees. Most tests parse a short literal and compare the exact output, since the string, UTF-8
 * and formatted writers differ in line breaks, whitespace, escaping and the XML declaration. One
 * test builds a very deep chain by hand to show that the tree operations cope with depth. The file
 * tests share a temporary directory that is made before each test and removed after it, and they
 * end by reading back what was saved.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/filetext.h"
#include "core/nodelist.h"
#include "core/xmlescape.h"
#include "core/xmlnode.h"
#include "utf8out.h"

namespace {

TEST(XMLEscape, TextTable) {
  // In text, quotes, tab, LF and CR stay as they are, while the other control characters and
  // U+00A0 in the table become decimal references. A character above U+FFFF takes a hexadecimal
  // reference of six digits.
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"a<b&c>d", u"a&lt;b&amp;c&gt;d"},
      {u"\u00A0\u0001\u0008\u0009", u"&#160;&#1;&#8;\u0009"},
      {u"\"'\t\n\r", u"\"'\t\n\r"},
      {u"\U0001F600", u"&#x01F600;"},
      // An unpaired surrogate is written as U+FFFD and the next unit is kept.
      {u"a\xD83D", u"a&#x00FFFD;"},
      {u"\xD83Dx", u"&#x00FFFD;x"},
      {u"\xD83D\xD83D\xDE00", u"&#x00FFFD;&#x01F600;"},
      {u"\xDE00y", u"&#x00FFFD;y"},
      {u"plain \u00E9", u"plain \u00E9"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    const String in = c.in;
    const String out = EncodeXMLText(in);
    EXPECT_EQ(U(out), U(c.out)) << U(in);
    // XMLEscapeLength gives the growth, not the total: "a<b&c>d" has 7 units and becomes 17, so it
    // returns 3 + 4 + 3 = 10.
    EXPECT_EQ(size_t(XMLEscapeLength(in)), out.size() - in.size()) << U(in);
  }
  // The input is two characters, a backslash and a quote, and each gets a backslash in front,
  // which makes four.
  EXPECT_EQ(U(EscapeBackslash(u"\\\"")), "\\\\\\\"");
  EXPECT_EQ(U(EscapeBackslash(u"a'\tb")), "a\\'\\tb");
}

TEST(XMLWriter, FormsOfOneTree) {
  // a with the content LF, two spaces, LF and one empty child b.
  THtXMLNode a(u"<a>\n  <b/>\n</a>");
  // Code drops the whitespace-only text before the child, while the other forms below keep it.
  EXPECT_EQ(U(a.Code()), "<a><b/></a>");
  EXPECT_EQ(U(a.FormattedCode()), "<a>\n  \n\r\n  <b/>\r\n</a>");
  EXPECT_EQ(a.UTF8Code(false), "<a>\n  \n<b/></a>");
  // The UTF-8 formatter puts a line break before the root too. After a declaration that same break
  // ends the declaration's line, so no extra LF is added there.
  EXPECT_EQ(a.UTF8FormattedCode(false), "\r\n<a>\n  \n\r\n  <b/>\r\n</a>");
  EXPECT_EQ(a.UTF8Code(true), std::string(kXMLDeclaration) + "\n<a>\n  \n<b/></a>");
  EXPECT_EQ(a.UTF8FormattedCode(true), std::string(kXMLDeclaration) + "\r\n<a>\n  \n\r\n  <b/>\r\n</a>");
}

TEST(XMLWriter, Table) {
  // The formatted column shows that only child elements get a line and an indent of their own.
  // Text, comments, instructions and CDATA stay where they are, so an element without child
  // elements looks the same in both columns.
  const struct {
    const char16_t* xml;
    const char* code;
    const char* formatted;
  } cases[] = {
      {u"<a x=\"&lt;&quot;\">1 &lt; 2 &amp;</a>", "<a x=\"&lt;&quot;\">1 &lt; 2 &amp;</a>",
       "<a x=\"&lt;&quot;\">1 &lt; 2 &amp;</a>"},
      {u"<a><!--c--><?p q?><![CDATA[<&>]]>t</a>", "<a><!--c--><?p q?><![CDATA[<&>]]>t</a>",
       "<a><!--c--><?p q?><![CDATA[<&>]]>t</a>"},
      {u"<a><b><c/>x</b></a>", "<a><b><c/>x</b></a>", "<a>\r\n  <b>\r\n    <c/>x\r\n  </b>\r\n</a>"},
      {u"<a>t<b>u</b></a>", "<a>t<b>u</b></a>", "<a>t\r\n  <b>u</b>\r\n</a>"},
      {u"<?xml version=\"1.0\"?><r/>", "<?xml version=\"1.0\"?>\r\n<r/>", "<?xml version=\"1.0\"?>\r\n<r/>"},
      {u"<a>\U0001F600\u00A0</a>", "<a>&#x01F600;&#160;</a>", "<a>&#x01F600;&#160;</a>"},
  };
  for (const auto& c : cases) {
    THtXMLNode n(c.xml);
    EXPECT_EQ(U(n.Code()), c.code) << U(c.xml);
    EXPECT_EQ(U(n.FormattedCode()), c.formatted) << U(c.xml);
    EXPECT_EQ(U(n.XML()), c.code) << U(c.xml);
  }
  // The UTF-8 writers never write the instructions.
  THtXMLNode pi(u"<?xml version=\"1.0\"?><r>\u00E9</r>");
  EXPECT_EQ(pi.UTF8Code(false), "<r>\xC3\xA9</r>");
}

TEST(XMLWriter, ChildListAndTokenTypes) {
  THtXMLNode a;
  a.SetTag(u"a");
  EXPECT_EQ(U(a.Code()), "<a/>");
  // Called for its side effect: asking for the list creates it, and that alone changes the written
  // form.
  a.Nodes();  // an existing empty list gives both tags
  EXPECT_EQ(U(a.Code()), "<a></a>");
  // A tree of htUnknown elements (a clone) puts each end tag after its last child.
  THtXMLNode src(u"<r><b><c/></b></r>");
  std::unique_ptr<THtXMLNode> c(src.Clone());
  EXPECT_EQ(U(c->FormattedCode()), "<r>\r\n  <b>\r\n    <c/></b></r>");
  // A subtree is indented from its own depth.
  EXPECT_EQ(U(src.GetNode(0)->FormattedCode()), "<b>\r\n  <c/>\r\n</b>");
}

TEST(XMLWriter, InnerCode) {
  THtXMLNode a(u"<a>x&amp;y</a>");
  // Without children the result is the plain content, unescaped. With children, as in the next
  // case, it is markup and the escapes stay.
  EXPECT_EQ(U(a.InnerCode()), "x&y");
  THtXMLNode b(u"<a>t<b k=\"1\"/>u&lt;</a>");
  EXPECT_EQ(U(b.InnerCode()), "t<b k=\"1\"/>u&lt;");
  THtXMLNode none;
  none.SetContent(u"text");
  // A node with content but no tag gives nothing.
  EXPECT_EQ(U(none.InnerCode()), "");
}

TEST(XMLWriter, DeepTreeBuiltByHand) {
  // Deep enough that a walk with one call per level could exhaust the stack.
  constexpr int kDepth = 100000;
  THtXMLNode root;
  root.SetTag(u"n");
  THtXMLNode* n = &root;
  for (int i = 0; i < kDepth; ++i) n = n->Add(u"n");
  const String code = root.Code();
  // Each of the kDepth outer elements writes "<n></n>", 7 units, and the innermost writes "<n/>",
  // 4 units: 700004 in all.
  EXPECT_EQ(code.size(), size_t(kDepth) * 7 + 4);
  EXPECT_EQ(root.UTF8Code(false).size(), code.size());
  // Indented output grows with the square of the depth: a shorter chain below.
  THtXMLNode* mid = &root;
  // Walks down 97000 levels, which leaves 3000 below mid for the indented output.
  for (int i = 0; i < kDepth - 3000; ++i) mid = mid->GetNode(0);
  const String f = mid->FormattedCode();
  EXPECT_EQ(U(f.substr(0, 12)), "<n>\r\n  <n>\r\n");
  EXPECT_EQ(U(f.substr(f.size() - 14)), "\r\n  </n>\r\n</n>");
  EXPECT_EQ(mid->UTF8FormattedCode(false), "\r\n" + StringToUTF8(f));
  std::unique_ptr<THtXMLNode> c(root.Clone());
  EXPECT_EQ(c->Code(), code);
  // Nothing is compared after these two calls: the test passes if they return at this depth.
  c->RemoveNamespaces();
  c->XPathSet(u"//n/@k", u"1");
}

class XMLFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = std::filesystem::temp_directory_path() / ("vm_xml_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  String Path(const char* name) const { return UTF8ToString((dir_ / name).string()); }
  // Takes a string_view so that zero bytes in UTF-16 samples are written too, and returns the path
  // for direct use.
  String Write(const char* name, std::string_view bytes) const {
    WriteFileRaw(Path(name), bytes);
    return Path(name);
  }

  std::filesystem::path dir_;
};

TEST_F(XMLFiles, CreateFromFileEncodings) {
  const struct {
    std::string bytes;
    THtmlEncoding enc;
    const char16_t* text;
  } cases[] = {
      {"\xEF\xBB\xBF<a>\xC3\xA9</a>", heDefault, u"\u00E9"},
      {"<a>\xC3\xA9</a>", heUTF8, u"\u00E9"},  // from the first byte
      {"<a>\xC3\xA9</a>", heDefault, u"\u00C3\u00A9"},
      // Without a byte order mark the declaration names UTF-8.
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>J\xC3\xB6rg</a>", heDefault, u"J\u00F6rg"},
      {"<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n<a>\xC3\xA9</a>", heDefault, u"\u00E9"},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9</a>", heDefault, u"\u00E9"},
      {std::string("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18), heDefault, u"\u00E9"},
      {std::string("\xFE\xFF\0<\0a\0>\0\xE9\0<\0/\0a\0>", 18), heDefault, u"\u00E9"},
      // A first byte 0 means UTF-16 little-endian from the start (here U+2000,
      // text before the root).
      {std::string("\0\x20<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18), heDefault, u"\u00E9"},
      {std::string("<\0a\0>\0\xE9\0<\0/\0a\0>\0", 16), heUTF16, u"\u00E9"},
      {"<a>\xE9</a>", heANSI, u"\u00E9"},
  };
  int i = 0;
  for (const auto& c : cases) {
    const String f = Write(("f" + std::to_string(i++)).c_str(), c.bytes);
    auto n = THtXMLNode::CreateFromFile(f, c.enc);
    EXPECT_EQ(U(n->Tag()), "a") << i;
    EXPECT_EQ(U(n->Value()), U(c.text)) << i;
  }
  const String two = Write("two", "<a");
  // Caught by hand because the message must name the file, which EXPECT_THROW would not check.
  try {
    THtXMLNode::CreateFromFile(two, heUTF8);
    ADD_FAILURE();
  } catch (const EHtXML& e) {
    EXPECT_EQ(U(e.Message()), "Incorrect XML file " + U(two));
  }
  EXPECT_THROW(THtXMLNode::CreateFromFile(Path("missing"), heUTF8), EFOpenError);
}

TEST_F(XMLFiles, Savers) {
  // The instruction shows the difference between the savers: the UTF-8 ones write the standard
  // declaration in its place, the ANSI one keeps it and adds neither byte order mark nor
  // declaration.
  THtXMLNode n(u"<?p q?><r>\u00E9<b/></r>");
  n.SaveToFileUTF8(Path("u"));
  EXPECT_EQ(ReadFileRaw(Path("u")), "\xEF\xBB\xBF" + std::string(kXMLDeclaration) + "\n<r>\xC3\xA9<b/></r>");
  n.SaveToFileUTF8Format(Path("f"));
  EXPECT_EQ(ReadFileRaw(Path("f")),
            "\xEF\xBB\xBF" + std::string(kXMLDeclaration) + "\r\n<r>\xC3\xA9\r\n  <b/>\r\n</r>");
  n.SaveToFileANSI(Path("a"));
  EXPECT_EQ(ReadFileRaw(Path("a")), "<?p q?>\r\n<r>\xE9<b/></r>");
  // What was saved reads back.
  auto back = THtXMLNode::CreateFromFile(Path("u"), heDefault);
  EXPECT_EQ(back->UTF8Code(false), "<r>\xC3\xA9<b/></r>");
  // The saved declaration is read back as an instruction named xml, although UTF8Code leaves it
  // out.
  EXPECT_EQ(U(back->GetPIAttribute(u"xml", u"standalone")), "yes");
}

}  // namespace
