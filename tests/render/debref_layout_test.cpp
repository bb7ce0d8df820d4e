// debian-reference pages, tables and all, laid out 800 px wide
// through the Cairo back end, against chromium (tests/fixtures/render/
// debref_layout.txt from tools/golden/debref_layout.py): the document height
// within 10 % of chromium's scrollHeight and the line count of every pre block
// exact. Skipped without the debian-reference-en package.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "cairo_page.h"
#include "rtl/codepages.h"

namespace {

const char* kLayoutRefDir = "/usr/share/debian-reference/";

class DebrefLayout : public CairoPageTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(kLayoutRefDir) + "ch01.en.html")) GTEST_SKIP() << "debian-reference-en missing";
    CairoPageTest::SetUp();
  }
};

TEST_F(DebrefLayout, HeightsAndPreLinesAsChromium) {
  std::map<std::string, int> height;
  std::map<std::string, std::vector<int>> pre;
  std::istringstream in(ReadFileBytes("tests/fixtures/render/debref_layout.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string kind, page;
    int a = 0, b = 0;
    f >> kind >> page >> a;
    if (kind == "height") height[page] = a;
    if (kind == "pre" && f >> b) pre[page].push_back(b);
  }
  ASSERT_EQ(height.size(), 3u);
  for (const auto& [page, theirs] : height) {
    NewDocument();
    Doc->CurrentFile = UTF8ToString(std::string(kLayoutRefDir) + page + ".html");  // the sheet beside it loads
    Doc->Parse(AnsiToString(ReadFileBytes(std::string(kLayoutRefDir) + page + ".en.html")));
    Doc->CalcSize(800, 600);
    EXPECT_NEAR(Doc->DocumentHeight, theirs, theirs * 0.1) << page;
    std::vector<int> ours;
    for (THtNode* n = Doc.get(); n; n = n->NextNode()) {
      if (!n->Is<TElement>() || !SameText(n->Tag(), u"pre")) continue;
      TFlow* f = static_cast<TElement*>(n)->SelfFlow();
      int lines = 0;
      for (Integer i = 0; f && i < f->LineCount(); ++i) lines += f->GetLine(i)->Height > 0;
      ours.push_back(lines);
    }
    EXPECT_EQ(ours, pre[page]) << page;
    RecordProperty(page, std::to_string(Doc->DocumentHeight) + " against " + std::to_string(theirs));
  }
}

}  // namespace
