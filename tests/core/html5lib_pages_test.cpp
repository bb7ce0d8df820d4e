// The tree builder on real pages: the element sequence and the text of the Python
// documentation pages against an independent parser's golden table, and
// serialisation that is stable under a second parse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/digests.h"
#include "core/htmlnode.h"
#include "core/nodelist.h"

namespace {

const char* kPages = "/usr/share/doc/python3.11/html";

String ReadPage(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return UTF8ToString(ss.str());
}

std::string Md5Hex(const std::string& s) {
  const TMD5Digest d = MD5Digest(TBytes(s.begin(), s.end()));
  static const char* hex = "0123456789abcdef";
  std::string r;
  for (Byte b : d) {
    r.push_back(hex[b >> 4]);
    r.push_back(hex[b & 15]);
  }
  return r;
}

bool Implied(const String& tag) { return tag == u"html" || tag == u"head" || tag == u"body" || tag == u"tbody"; }

// Element names in document order (implied structure left out) and the text of
// the text nodes with every run of blanks as one space.
void TagsAndText(THtmlNode& root, std::string& tags, std::string& text) {
  String t, x;
  for (THtNode* n = root.NextNode(); n; n = n->NextNode()) {
    const String& tag = n->Tag();
    if (tag.empty()) {
      if (n->TagType == htString) x += n->Content();
    } else if (tag != u"!" && tag != u"?" && !Implied(tag)) {
      if (!t.empty()) t.push_back(' ');
      t += tag;
    }
  }
  String norm;
  bool blank = false;
  for (Char c : x) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      blank = true;
      continue;
    }
    if (blank && !norm.empty()) norm.push_back(' ');
    blank = false;
    norm.push_back(c);
  }
  tags = StringToUTF8(t);
  text = StringToUTF8(norm);
}

TEST(HtmlPages, TagsAndTextMatchAnIndependentParser) {
  std::ifstream golden("tests/fixtures/markup/html5lib-tree.tsv");
  ASSERT_TRUE(golden) << "golden table missing";
  if (!std::filesystem::exists(kPages)) GTEST_SKIP() << kPages << " not installed (python3-doc)";
  std::string line;
  int pages = 0;
  std::vector<std::string> differ;
  while (std::getline(golden, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    std::string rel, tagsMd5, textMd5;
    std::getline(row, rel, '\t');
    std::getline(row, tagsMd5, '\t');
    std::getline(row, textMd5, '\t');
    THtmlNode root;
    root.Parse(ReadPage(std::string(kPages) + "/" + rel));
    std::string tags, text;
    TagsAndText(root, tags, text);
    ++pages;
    if (Md5Hex(tags) != tagsMd5) differ.push_back(rel + " (tags)");
    if (Md5Hex(text) != textMd5) differ.push_back(rel + " (text)");
  }
  EXPECT_GT(pages, 0);
  std::string list;
  for (const std::string& d : differ) list += "\n  " + d;
  EXPECT_TRUE(differ.empty()) << differ.size() << " differences:" << list;
}

// End tags written with their ">" on the next line, or with a "/" or blanks before
// it, close script and style as they close every other element.
TEST(HtmlPages, SplitEndTagsMatchAnIndependentParser) {
  const std::string base = "tests/fixtures/markup/split-end-tags";
  std::ifstream golden(base + ".expected");
  ASSERT_TRUE(golden) << "golden file missing";
  std::string wantTags, wantText;
  std::getline(golden, wantTags);
  std::getline(golden, wantText);
  THtmlNode root;
  root.Parse(ReadPage(base + ".html"));
  std::string tags, text;
  TagsAndText(root, tags, text);
  EXPECT_EQ(tags, wantTags);
  EXPECT_EQ(text, wantText);
}

TEST(HtmlPages, SerialisationIsStableUnderReparsing) {
  if (!std::filesystem::exists(kPages)) GTEST_SKIP() << kPages << " not installed (python3-doc)";
  std::vector<std::string> files;
  for (auto& e : std::filesystem::recursive_directory_iterator(kPages))
    if (e.path().extension() == ".html") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  std::vector<std::string> differ;
  for (const std::string& f : files) {
    THtmlNode first;
    first.Parse(ReadPage(f));
    const String once = first.GetOuterHTML();
    THtmlNode second;
    second.Parse(once);
    if (second.GetOuterHTML() != once) differ.push_back(f);
  }
  std::string list;
  for (const std::string& d : differ) list += "\n  " + d;
  EXPECT_TRUE(differ.empty()) << differ.size() << " pages change:" << list;
}

}  // namespace
