// Deeply nested inline markup: the hostile page of 40,000 "<b><i>" pairs
// (tools/gen/hostile_documents.py) builds a tree no deeper than the tree
// builder's limit, keeps every element and lays its text out bold and italic;
// and a run of thousands of empty inline edges lays out as a short run does
// (the run's start is remembered, not walked back to for every edge). The time
// is bench/render/deepnesting_bench.cpp's.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "draw/font.h"
#include "render_test_util.h"

namespace {

class DeepNesting : public RenderTest {
 protected:
  static String Repeat(const String& S, Integer N) {
    String r;
    for (Integer i = 0; i < N; ++i) r += S;
    return r;
  }
};

TEST_F(DeepNesting, HostilePageStaysShallowAndLaysOutItsText) {
  std::ifstream f("tests/fixtures/hostile/deep_inline.html", std::ios::binary);
  ASSERT_TRUE(f) << "run tools/gen/hostile_documents.py";
  const std::string bytes((std::istreambuf_iterator<char>(f)), {});
  Load(UTF8ToString(bytes), u"body{font-family:fixed;font-size:10px}");
  Doc->CalcSize(800, 600);
  Integer bold = 0, italic = 0, deepest = 0;
  TTextElement* text = nullptr;
  for (THtNode* n = Doc.get(); n; n = n->NextNode()) {
    bold += n->Tag() == u"b";
    italic += n->Tag() == u"i";
    Integer depth = 0;
    for (THtNode* a = n; a; a = a->Parent()) ++depth;
    deepest = std::max(deepest, depth);
    if (auto* e = dynamic_cast<TTextElement*>(n); e && e->Text() == u"deep text") text = e;
  }
  EXPECT_EQ(bold, 40000);
  EXPECT_EQ(italic, 40000);
  EXPECT_LE(deepest, 262);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(text->Font(), nullptr);
  EXPECT_TRUE(text->Font()->Style().Contains(hfsBold));
  EXPECT_TRUE(text->Font()->Style().Contains(hfsItalic));
  ASSERT_GT(text->LineBlocks().Count(), 0);
  TFlow* flow = Doc->BodyElement->SelfFlow();
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->LineCount(), 1);
  EXPECT_NEAR(Doc->BodyElement->MaxContentWidth(), 45, 0.01);  // "deep text": 9 characters
}

// Each markup with a run of N inline edges (open or closed elements, floats
// among them) between words, collapsible blanks, a block, or a break: the widths,
// lines and height at N = 2 and N = 300 (past the run length that is
// remembered) are the same.
TEST_F(DeepNesting, LongRunsOfEdgesLayOutAsShortOnes) {
  struct TCase {
    const char* Name;
    String (*Make)(Integer N);
  };
  const TCase cases[] = {
      {"open elements between words", [](Integer N) { return u"one" + Repeat(u"<b>", N) + u" two three"; }},
      {"closed elements between blanks",
       [](Integer N) { return u"one " + Repeat(u"<i></i>", N) + u" two " + Repeat(u"<b> </b>", N) + u"three"; }},
      {"trailing blank before a block",
       [](Integer N) { return u"one two " + Repeat(u"<span>", N) + u"<div>three</div>four"; }},
      {"floats in the run",
       [](Integer N) {
         return u"one " + Repeat(u"<b></b>", N) + u"<span style='float:left'>x</span>" + Repeat(u"<i>", N) +
                u" two<br> " + Repeat(u"<b>", N) + u" three";
       }},
  };
  for (const TCase& c : cases) {
    std::vector<double> seen[2];
    for (Integer k = 0; k < 2; ++k) {
      Load(u"<!DOCTYPE html><html><body><p id=p>" + c.Make(k ? 300 : 2) + u"</p></body></html>",
           u"html,body,p{margin:0;font-family:fixed;font-size:10px}");
      Doc->CalcSize(40, 400);
      TElement* p = E("p");
      ASSERT_NE(p, nullptr) << c.Name;
      seen[k] = {p->MinContentWidth(), p->MaxContentWidth(), double(Doc->DocumentHeight)};
      for (Integer i = 0; i < p->SelfFlow()->LineCount(); ++i) seen[k].push_back(p->SelfFlow()->GetLine(i)->Width);
    }
    EXPECT_EQ(seen[0], seen[1]) << c.Name;
  }
}

}  // namespace
