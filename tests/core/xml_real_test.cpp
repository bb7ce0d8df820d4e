// XML, JSON and path queries on real files against independent parsers' golden
// tables (tools/golden/xml_real.py): the shared-mime-info database and the
// fontconfig configuration through the tree and the streaming reader, every
// iso-codes JSON file, and links on the Python documentation pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/digests.h"
#include "core/filetext.h"
#include "core/htmlnode.h"
#include "core/nodelist.h"
#include "core/saxparser.h"
#include "core/xmlnode.h"
#include "utf8out.h"

namespace {

// Collects a parsed document as lines of text, so that a whole tree can be compared with the
// golden table by line count and digest. The count tells a missing or extra line from a changed
// one.
struct TLines {
  std::string text;
  int count = 0;
  void Add(const std::string& line) {
    text += line;
    text += '\n';
    ++count;
  }
  // The digest covers the newline after each line, the last one included, and is written in
  // lower-case hex, high half of the byte first: 0xA7 gives "a7".
  std::string Md5() const {
    const TMD5Digest d = MD5Digest(TBytes(text.begin(), text.end()));
    static const char* hex = "0123456789abcdef";
    std::string r;
    for (Byte b : d) {
      r.push_back(hex[b >> 4]);
      r.push_back(hex[b & 15]);
    }
    return r;
  }
};

std::string Trim(const String& s) {
  size_t b = 0, e = s.size();
  // Just the four XML white space characters are cut, so a no-break space at either end survives
  // as text.
  auto blank = [](Char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return U(s.substr(b, e - b));
}

// Attributes sorted by name, namespace declarations left out.
void AddAttributes(TLines& out, const THtAttributes* a, bool lower) {
  // An element without attributes may have no list at all.
  if (!a) return;
  std::vector<std::pair<std::string, std::string>> v;
  for (Integer i = 0; i < a->Count; ++i) {
    const String& name = a->GetName(i);
    if (name == u"xmlns" || name.starts_with(u"xmlns:")) continue;
    v.emplace_back(U(lower ? LowerCase(name) : name), U(a->GetValue(i)));
  }
  // Sorting happens after any lowering of names and works on the UTF-8 bytes, so the order in
  // which a parser stores attributes has no effect on the digest.
  std::sort(v.begin(), v.end());
  for (const auto& [k, x] : v) out.Add("A " + k + "=" + x);
}

bool IsElement(const THtNode* n) { return !n->Tag().empty() && n->TagType == htIdent; }

// Writes an element as S, its attributes, then text and child elements in document order, then E.
// Text is gathered in a run and written trimmed when markup interrupts it, so neighbouring text
// and CDATA children form a single T line.
void TreeLines(const THtNode* e, TLines& out) {
  out.Add("S " + U(e->Tag()));
  AddAttributes(out, e->Attributes(), false);
  // The run starts with the element's own content because the parser stores the first text there
  // and not in a child.
  String run = e->Content();
  auto flush = [&] {
    const std::string t = Trim(run);
    if (!t.empty()) out.Add("T " + t);
    run.clear();
  };
  for (const THtNode* c : e->Children()) {
    if (IsElement(c)) {
      flush();
      TreeLines(c, out);
    } else if (c->TagType == htComment || c->TagType == htDirective) {
      // A comment or directive writes nothing but still splits the text: "a", a comment and "b"
      // give two T lines.
      flush();
    } else {
      run += c->Content();
    }
  }
  flush();
  out.Add("E");
}

// Array nodes are marked with "[]" so that an array and an object of the same name differ in the
// digest. Content is written untrimmed here, because blanks in a JSON string are data.
void JSONLines(const THtXMLNode* e, TLines& out) {
  out.Add("S " + U(e->Tag()) + (e->FIsArray ? "[]" : ""));
  AddAttributes(out, e->Attributes(), false);
  if (!e->Content().empty()) out.Add("C " + U(e->Content()));
  for (const THtNode* c : e->Children()) JSONLines(static_cast<const THtXMLNode*>(c), out);
  out.Add("E");
}

TLines SaxLines(const String& file) {
  TLines out;
  THtSAXXMLParser p(file, heUTF8);
  bool body = false;  // the prolog (document type, declarations) reports nothing
  while (p.Next()) {
    const String& tag = p.Tag();
    const bool markup = !tag.empty() && (tag[0] == '!' || tag[0] == '?');
    switch (p.EventType()) {
      case seTagStart:
        // This continues the outer loop, so a declaration or instruction does not set body.
        if (markup) continue;
        body = true;
        out.Add("S " + U(tag));
        AddAttributes(out, p.Attributes(), true);
        // The "xmlns" declaration is an attribute to this reader.
        if (p.Attributes()->Indexof(u"xmlns") >= 0) out.Add("A xmlns=" + U(p.GetAttr(u"xmlns")));
        break;
      case seTagEnd:
        // Unlike the tree form, the end line carries the tag name.
        if (!markup) out.Add("E " + U(tag));
        break;
      case seText: {
        const std::string s = Trim(p.Text());
        if (body && !s.empty()) out.Add("T " + s);
        break;
      }
    }
  }
  return out;
}

// The rows of the golden table of one kind.
std::vector<std::vector<std::string>> Rows(const std::string& kind) {
  // A missing table yields no rows, which the callers catch by checking the size of the result.
  std::ifstream f("tests/fixtures/markup/xml-real.tsv");
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    // Splitting this way drops an empty last column, so such a row comes back one column short.
    std::istringstream row(line);
    std::string c;
    while (std::getline(row, c, '\t')) cols.push_back(c);
    if (cols[0] == kind) rows.push_back(cols);
  }
  return rows;
}

bool Installed(const std::string& file) { return std::filesystem::exists(file); }

TEST(XMLRealFiles, TreesAfterWritingMatchLxml) {
  const auto rows = Rows("tree");
  ASSERT_EQ(rows.size(), 2u) << "golden table missing";
  for (const auto& r : rows) {
    // Skipping leaves the whole test, so rows after a file that is not installed are not checked
    // either.
    if (!Installed(r[1])) GTEST_SKIP() << r[1] << " not installed";
    auto read = THtXMLNode::CreateFromFile(UTF8ToString(r[1]), heUTF8);
    const UTF8String written = read->UTF8Code(true);
    THtXMLNode again(UTF8ToString(written));
    // Both the tree as read and the tree read from its own output must match, which separates a
    // reading error from a writing error.
    for (const THtXMLNode* n : {read.get(), &again}) {
      TLines lines;
      TreeLines(n, lines);
      EXPECT_EQ(std::to_string(lines.count), r[2]) << r[1];
      EXPECT_EQ(lines.Md5(), r[3]) << r[1];
    }
    // The indented form reads back to the same elements and text.
    THtXMLNode formatted(UTF8ToString(read->UTF8FormattedCode(true)));
    TLines lines;
    TreeLines(&formatted, lines);
    EXPECT_EQ(lines.Md5(), r[3]) << r[1] << " (formatted)";
  }
}

TEST(XMLRealFiles, StreamingEventsMatchXmlSax) {
  const auto rows = Rows("sax");
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& r : rows) {
    if (!Installed(r[1])) GTEST_SKIP() << r[1] << " not installed";
    const TLines lines = SaxLines(UTF8ToString(r[1]));
    // With VM_DUMP_SAX set to a file name, the lines themselves are appended there, since a digest
    // alone does not show where two outputs differ.
    if (const char* dump = getenv("VM_DUMP_SAX")) std::ofstream(dump, std::ios::app) << lines.text;
    EXPECT_EQ(std::to_string(lines.count), r[2]) << r[1];
    EXPECT_EQ(lines.Md5(), r[3]) << r[1];
  }
}

TEST(XMLRealFiles, IsoCodesJSONMatchesJsonLoad) {
  const auto rows = Rows("json");
  ASSERT_FALSE(rows.empty());
  for (const auto& r : rows) {
    if (!Installed(r[1])) GTEST_SKIP() << r[1] << " not installed (iso-codes)";
    // The bytes are decoded as UTF-8 directly, without the encoding detection of ReadFileText.
    auto n = THtXMLNode::CreatefromJSON(UTF8ToString(ReadFileRaw(UTF8ToString(r[1]))));
    TLines lines;
    JSONLines(n.get(), lines);
    EXPECT_EQ(std::to_string(lines.count), r[2]) << r[1];
    EXPECT_EQ(lines.Md5(), r[3]) << r[1];
  }
}

TEST(XMLRealFiles, PathsMatchLxml) {
  const auto rows = Rows("xpath");
  ASSERT_FALSE(rows.empty());
  // Several queries use the same file, so each file is parsed once and its tree kept for later
  // rows.
  std::map<std::string, std::unique_ptr<THtXMLNode>> trees;
  for (const auto& r : rows) {
    if (!Installed(r[1])) GTEST_SKIP() << r[1] << " not installed";
    auto& t = trees[r[1]];
    if (!t) t = THtXMLNode::CreateFromFile(UTF8ToString(r[1]), heUTF8);
    // Numbers the elements from 0 in the order NextNode visits them. The golden table identifies
    // matches by these numbers, which do not depend on either parser's objects.
    std::map<const THtNode*, int> index;
    int next = 0;
    for (const THtNode* n = t.get(); n; n = n->NextNode())
      if (IsElement(n)) index[n] = next++;
    std::vector<int> hits;
    const IPtr<IHtNodeList> found = t->XPath(UTF8ToString(r[2]));
    for (THtNode* n : *found)
      if (IsElement(n)) hits.push_back(index.at(n));
    std::sort(hits.begin(), hits.end());
    // Matches are compared as a set: hits 4, 2, 4 become 2, 4, so neither result order nor
    // duplicates matter.
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    TLines lines;
    for (int i : hits) lines.Add(std::to_string(i));
    EXPECT_EQ(std::to_string(lines.count), r[3]) << r[1] << " " << r[2];
    EXPECT_EQ(lines.Md5(), r[4]) << r[1] << " " << r[2];
  }
}

TEST(XMLRealFiles, LinksOnPythonDocPagesMatchLxmlHtml) {
  const std::string pages = "/usr/share/doc/python3.11/html";
  std::ifstream golden("tests/fixtures/markup/python-doc-links.tsv");
  // A missing table is a failure, while missing documentation pages merely skip the test, so the
  // table is checked first.
  ASSERT_TRUE(golden) << "golden table missing";
  if (!Installed(pages)) GTEST_SKIP() << pages << " not installed (python3-doc)";
  std::string line;
  int checked = 0;
  // Mismatches are gathered instead of reported one by one, so a single run names all pages that
  // differ with both counts.
  std::vector<std::string> differ;
  while (std::getline(golden, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    const std::string rel = line.substr(0, tab), want = line.substr(tab + 1);
    THtmlNode root;
    root.Parse(UTF8ToString(ReadFileRaw(UTF8ToString(pages + "/" + rel))));
    const int got = root.XPath(u"//a[@href]")->GetCount();
    ++checked;
    if (std::to_string(got) != want) differ.push_back(rel + ": " + std::to_string(got) + " not " + want);
  }
  EXPECT_GT(checked, 0);
  std::string list;
  for (const std::string& d : differ) list += "\n  " + d;
  EXPECT_TRUE(differ.empty()) << differ.size() << " pages differ:" << list;
}

}  // namespace
