// Walking line blocks across flows on laid-out text (fixed-metrics canvas: 5 px
// per character at 10 px): line starts and ends around wraps, line breaks and
// inline edges, nested flows, the block under an x, and elements moved away
// taking their blocks out of the old chain.
#include <gtest/gtest.h>

#include "render_test_util.h"

namespace {

class BlockNav : public RenderTest {
 protected:
  void Lay(const String& Body, const String& Css = String()) {
    Load(u"<!DOCTYPE html><html><body>" + Body + u"</body></html>",
         u"html,body{margin:0;padding:0;font-family:fixed;font-size:10px}p{margin:0}" + Css);
    Doc->CalcSize(400, 100);
  }
  // The first block of the document's order holding Text.
  THtLineBlock* Block(const String& Text) {
    for (THtLineBlock* b = First(); b; b = b->Next())
      if (b->IsText() && BlockWord(b) == Text) return b;
    ADD_FAILURE() << "no block " << ToUTF8(Text);
    return nullptr;
  }
  THtLineBlock* First() { return Doc->BodyElement->SelfFlow()->FirstBlock; }
  // A block named by its text; an edge or box by "<tag" or "</tag"; "-" for nil.
  static std::string Name(const THtLineBlock* b) {
    if (!b) return "-";
    if (b->IsLineBreak()) return "br";
    // A folded blank is named as the blank block it stands for.
    if (b->IsText()) return ToUTF8(BlockWord(b));
    const std::string tag = ToUTF8(b->E->Tag());
    return b->Flags.Contains(trfInlineEnd) ? "</" + tag : "<" + tag;
  }
  // The names along a walk; a blank folded into a word's block is named as the
  // blank block it stands for, after the word (before it walking Back).
  template <class Step>
  std::string Walk(THtLineBlock* From, Step step, bool Back = false) {
    std::string r;
    for (THtLineBlock* b = From; b; b = step(b)) {
      std::string name = Name(b);
      if (b->BlankFolded()) name = Back ? " |" + name : name + "| ";
      r += (r.empty() ? "" : "|") + name;
    }
    return r;
  }
};

TEST_F(BlockNav, LineStartsEndsAndTextAroundWrapsBreaksAndEdges) {
  // Width 60: "one two " fits (its trailing blank ends the line), "three" wraps;
  // the br ends the first text line.
  Lay(u"<p id=p>one <b>two</b> three<br>four five</p>", u"#p{width:60px}");
  struct Case {
    const char16_t* at;
    const char* start;
    const char* wrappedStart;
    const char* end;
    const char* full;
  } cases[] = {
      {u"one", "one", "one", " ", "one two "},
      {u"two", "one", "one", " ", "one two "},
      {u"three", "three", "one", "three", "three"},
      {u"four", "four", "four", "five", "four five"},
      {u"five", "four", "four", "five", "four five"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUTF8(c.at));
    THtLineBlock* b = Block(c.at);
    ASSERT_TRUE(b);
    EXPECT_EQ(Name(b->LineStart()), c.start);
    EXPECT_EQ(Name(b->WrappedLineStart()), c.wrappedStart);
    EXPECT_EQ(Name(b->LineEnd()), c.end);
    EXPECT_EQ(ToUTF8(b->FullLineText()), c.full);
  }
  // A line break ends its own line; an inline end edge before a break ends at it
  // (a background keeps the box's edges).
  Lay(u"<p>one <i style='background:yellow'>two</i><br>x</p>");
  THtLineBlock* br = nullptr;
  THtLineBlock* edge = nullptr;
  for (THtLineBlock* b = First(); b; b = b->Next()) {
    if (b->IsLineBreak()) br = b;
    if (b->Flags.Contains(trfInlineEnd)) edge = b;
  }
  ASSERT_TRUE(br && edge);
  EXPECT_EQ(br->LineEnd(), br);
  EXPECT_EQ(edge->LineEnd(), br);
  EXPECT_EQ(Name(Block(u"two")->LineEnd()), "two");
  EXPECT_EQ(ToUTF8(Block(u"one")->FullLineText()), "one two");
}

TEST_F(BlockNav, WalksDescendIntoNestedFlowsAndComeBack) {
  Lay(u"<p>a <span id=s style='display:inline-block'>x y</span> b<img style='width:9px;height:9px'></p>");
  THtLineBlock* a = Block(u"a");
  ASSERT_TRUE(a);
  // Next enters the inline-block after its own block; Previous climbs out past it.
  EXPECT_EQ(Walk(a, [](THtLineBlock* b) { return b->Next(); }), "a| |<span|x| |y| |b|<img");
  THtLineBlock* img = a;
  while (img->Next()) img = img->Next();
  EXPECT_EQ(Walk(img, [](THtLineBlock* b) { return b->Previous(); }, true), "<img|b| |y| |x| |a");
  // Visible walks keep text and replaced boxes only, never empty or hidden pieces.
  EXPECT_EQ(Walk(a, [](THtLineBlock* b) { return b->NextVisible(); }), "a| |x| |y| |b|<img");
  EXPECT_EQ(Walk(img, [](THtLineBlock* b) { return b->PreviousVisible(); }, true), "<img|b| |y| |x| |a");
  // The inline-block's text shares the outer line.
  EXPECT_TRUE(a->SameLine(Block(u"y")));
  EXPECT_TRUE(Block(u"y")->SameLine(a));
  EXPECT_FALSE(a->SameBlock(Block(u"y")));
  EXPECT_EQ(Name(Block(u"y")->LineStart()), "a");
  EXPECT_EQ(Name(a->LineEnd()), "<img");
}

TEST_F(BlockNav, BlockNearestToAnXAndTheFirstBlockOfALine) {
  Lay(u"<p id=p>aa bb cc dd</p>", u"#p{width:30px;margin-left:100px}");
  THtLineBlock* aa = Block(u"aa");
  ASSERT_TRUE(aa);
  TElement* t = aa->E;
  // Lines: "aa bb " then "cc dd"; the owner starts at x 100.
  struct Case {
    Single x;
    const char* block;
  } cases[] = {{50, "aa"}, {100, "aa"}, {110, "aa"}, {116, "bb"}, {124, "bb"}, {400, "dd"}};
  for (const Case& c : cases) EXPECT_EQ(Name(aa->Nearestto(c.x)), c.block) << c.x;
  EXPECT_EQ(Name(t->LineBlocks().GetLineBlock(0)), "aa");
  EXPECT_EQ(Name(t->LineBlocks().GetLineBlock(1)), "cc");
  EXPECT_EQ(t->LineBlocks().GetLineBlock(7), nullptr);
}

// A moved element's blocks leave the old chain at once: the old container, its
// neighbours and the element may then go in any order.
TEST_F(BlockNav, MovedElementsLeaveTheOldChain) {
  Lay(u"<p id=p>one <b id=b>two</b> three</p><div id=d></div>");
  TElement* p = E("p");
  TElement* b = E("b");
  E("d")->Add(b);
  std::string names;
  for (THtLineBlock* x = p->SelfFlow()->FirstBlock; x; x = x->NextBlock) {
    names += Name(x) + "|";
    if (x->BlankFolded()) names += " |";  // named as the blank's own block
    if (x->NextBlock) EXPECT_EQ(x->NextBlock->PreviousBlock, x);
  }
  EXPECT_EQ(names, "one| | |three|");
  p->GetParent()->DeleteChild(p);
  Doc->CalcSize(400, 100);
  EXPECT_EQ(Name(Block(u"two")), "two");
  E("d")->DeleteChild(b);
  Doc->CalcSize(400, 100);
}

}  // namespace
