// Every page of debian-reference-en parsed as a document: the tags below the body
// against the page's XML parse and html5lib's, the title against html5lib's, and
// standards mode with the UTF-8 the page declares (tests/fixtures/render/
// debref_trees.txt, made by tools/golden/debref_trees.py).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "core/digests.h"
#include "render_test_util.h"
#include "rtl/codepages.h"

namespace {

const char* kDir = "/usr/share/debian-reference/";

struct TDigest {
  int Count = 0;
  std::string MD5;
};

std::string Hex(const TMD5Digest& D) {
  std::string r;
  char b[3];
  for (Byte x : D) {
    snprintf(b, sizeof b, "%02x", x);
    r += b;
  }
  return r;
}

// Our tags below the body in document order, tbody (not made here) and the
// names in Skip left out.
TDigest Ours(TElement* Body, std::initializer_list<const char*> Skip) {
  std::string joined;
  int n = 0;
  for (THtNode* x = Body->NextNode(); x && x->HasAsParent(Body); x = x->NextNode()) {
    if (x->Tag().empty() || x->Tag() == u"!" || x->Tag() == u"?") continue;
    std::string t = ToUTF8(LowerCase(x->Tag()));
    bool skip = t == "tbody";
    for (const char* s : Skip) skip = skip || t == s;
    if (skip) continue;
    if (n++) joined += ' ';
    joined += t;
  }
  return {n, Hex(MD5Digest(TBytes(joined.begin(), joined.end())))};
}

// Where html5lib's tree differs from the XHTML one with a left out, by page:
// html5lib keeps a self-closed <a id=…/> open and re-creates it (and the
// formatting elements open with it) in later blocks.
const struct {
  const char* Page;
  int Html5libExtra;  // elements html5lib has beside ours (a left out)
  const char* Why;
} kHtml5lib[] = {
    {"ch07.en.html", 1, "a strong re-created after a block that closed it"},
};

TEST(DebianReference, PagesParseLikeTheirXmlAndHtml5lib) {
  InitializeCore();
  InitializeCSS();
  InitializeRender();
  std::map<std::string, std::map<std::string, std::string>> golden;
  std::ifstream g("tests/fixtures/render/debref_trees.txt");
  std::string line;
  while (std::getline(g, line)) {
    std::istringstream s(line);
    std::string page, kind, rest;
    std::getline(s, page, '\t');
    std::getline(s, kind, '\t');
    std::getline(s, rest);
    golden[page][kind] = rest;
  }
  ASSERT_GE(golden.size(), 14u);
  for (const auto& [page, rows] : golden) {
    std::ifstream f(std::string(kDir) + page, std::ios::binary);
    ASSERT_TRUE(f) << "debian-reference-en is not installed";
    std::stringstream ss;
    ss << f.rdbuf();
    TRecordingDocument doc;
    // The bytes as they come from the file: the page's own declarations decide.
    doc.Parse(AnsiToString(ss.str()));
    ASSERT_NE(doc.BodyElement, nullptr) << page;
    EXPECT_FALSE(doc.FQuirksMode) << page;
    EXPECT_EQ(doc.Encoding, heUTF8) << page;
    EXPECT_EQ(ToUTF8(doc.Title), rows.at("title")) << page;
    const TDigest xml = Ours(doc.BodyElement, {});
    EXPECT_EQ(std::to_string(xml.Count) + "\t" + xml.MD5, rows.at("xml")) << page;
    const TDigest h5 = Ours(doc.BodyElement, {"a"});
    const std::string want = rows.at("html5lib");
    const int h5count = std::stoi(want.substr(0, want.find('\t')));
    int extra = 0;
    for (const auto& k : kHtml5lib)
      if (page == k.Page) extra = k.Html5libExtra;
    if (extra)
      EXPECT_EQ(h5.Count + extra, h5count) << page;
    else
      EXPECT_EQ(std::to_string(h5.Count) + "\t" + h5.MD5, want) << page;
  }
}

}  // namespace
