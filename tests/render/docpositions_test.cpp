// Document lookups by tag count and absolute position, the head element, and the
// document's words, on fixed-metrics pages.
#include <gtest/gtest.h>

#include "render/flow.h"
#include "render_test_util.h"

namespace {

class DocPositions : public SelectionPageTest {};

TEST_F(DocPositions, ElementsByTagIndexAndHead) {
  Page(u"<p id=a>x<b id=b>y</b></p>");
  EXPECT_EQ(Doc->ElementbyAbsoluteTagIndex(0), Doc.get());
  ASSERT_NE(Doc->ElementbyAbsoluteTagIndex(1), nullptr);
  // Text has no tag: the b follows the p directly.
  Integer pi = E("a")->AbsoluteTagIndex();
  EXPECT_EQ(Doc->ElementbyAbsoluteTagIndex(pi), E("a"));
  EXPECT_EQ(Doc->ElementbyAbsoluteTagIndex(pi + 1), E("b"));
  EXPECT_EQ(Doc->ElementbyAbsoluteTagIndex(100000), nullptr);
  TElement* head = Doc->Head();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->Tag(), u"head");
  EXPECT_EQ(Doc->Head(), head);  // made once
}

TEST_F(DocPositions, ElementsAndBlocksByAbsolutePosition) {
  Page(u"<p id=a>abc   def</p><p id=b>ghi</p>");
  TTextElement* a = Text("a");
  TTextElement* b = Text("b");
  const Integer pa = a->AbsoluteLinePosition();
  EXPECT_EQ(Doc->GetElementbyAbsolutePosition(-1, false), nullptr);
  EXPECT_EQ(Doc->GetElementbyAbsolutePosition(pa + 2, false), a);
  EXPECT_EQ(Doc->GetElementbyAbsolutePosition(pa + 7, false), a);  // its end
  EXPECT_EQ(Doc->GetElementbyAbsolutePosition(pa + 7, true), b);   // the next line element
  EXPECT_EQ(Doc->GetElementbyAbsolutePosition(pa + 8, false), b);
  // Before the d: the fifth visible character, the seventh of the text.
  Integer pos = pa + 4;
  THtLineBlock* lb = Doc->GetLineBlockbyAbsoluteCharPosition(pos);
  ASSERT_NE(lb, nullptr);
  EXPECT_EQ(lb->E, a);
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(ToUTF8(BlockWord(lb)), "def");
  pos = 1 << 30;  // past the end: the end of the last text
  lb = Doc->GetLineBlockbyAbsoluteCharPosition(pos);
  ASSERT_NE(lb, nullptr);
  EXPECT_EQ(pos, static_cast<TTextElement*>(lb->E)->LastVisibleChar() + 1);
}

TEST_F(DocPositions, WordsCrossInlineEdgesButNeverEndOnOne) {
  Page(u"<p>one t<b>w</b>o, <i>three</i></p><div>4th five</div>");
  std::vector<std::string> words;
  THtWord w;
  for (bool more = Doc->GetFirstWord(w); more; more = Doc->GetNextWord(w, false)) {
    words.push_back(ToUTF8(w.Text()));
    EXPECT_FALSE(w.EndBlock->Flags.Contains(trfInlineEnd));
  }
  EXPECT_EQ(words, (std::vector<std::string>{"one", "two,", "three", "4th", "five"}));
  words.clear();
  for (bool more = Doc->GetFirstWord(w) && (w.StartBlock->IsLetters() || Doc->GetNextWord(w, true)); more;
       more = Doc->GetNextWord(w, true))
    words.push_back(ToUTF8(w.Text()));
  EXPECT_EQ(words, (std::vector<std::string>{"one", "two", "three", "five"}));
}

TEST_F(DocPositions, ReplacingWords) {
  Page(u"<p id=a>one two three</p><p>four</p>");
  THtWord w;
  ASSERT_TRUE(Doc->GetFirstWord(w));
  ASSERT_TRUE(Doc->GetNextWord(w, false));
  EXPECT_EQ(ToUTF8(w.Text()), "two");
  ASSERT_TRUE(Doc->ReplaceWord(w, u"2"));
  EXPECT_EQ(ToUTF8(Text("a")->Content()), "one 2 three");
  EXPECT_EQ(ToUTF8(w.Text()), "2");
  ASSERT_TRUE(Doc->GetNextWord(w, false));
  EXPECT_EQ(ToUTF8(w.Text()), "three");
}

}  // namespace
