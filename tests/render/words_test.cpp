// The line block chain and words on laid-out text (fixed-metrics canvas): the
// links kept both ways, blocks leaving the chain with their element, letters of
// every script, words across inline edges, display text after text-transform,
// and the style's background brush.
#include <memory>

#include <gtest/gtest.h>

#include "draw/pen.h"
#include "logcanvas.h"
#include "render_test_util.h"
#include "rtl/letters.h"

namespace {

class Words : public RenderTest {
 protected:
  void Lay(const String& Body, const String& Css = String()) {
    Load(u"<!DOCTYPE html><html><body>" + Body + u"</body></html>",
         u"html,body{margin:0;padding:0;font-family:fixed;font-size:10px}" + Css);
    Doc->CalcSize(400, 100);
  }
  // The first text block of an element holding Text at its start.
  THtLineBlock* BlockOf(const char* Id, const String& Text) {
    TElement* e = E(Id);
    for (THtLineBlock* b = e->SelfFlow()->FirstBlock; b; b = b->NextBlock)
      if (b->IsText() && BlockWord(b) == Text) return b;
    ADD_FAILURE() << "no block " << ToUTF8(Text);
    return nullptr;
  }
};

TEST(Letters, EveryLetterClassAndNothingElse) {
  struct Case {
    uint32_t c;
    bool letter;
  } cases[] = {{'a', true},     {'Z', true},     {'0', false},    {' ', false},    {'_', false},
               {0xE9, true},    {0x3A9, true},   {0x1C5, true},   {0x2B0, true},   {0x4E2D, true},
               {0x10400, true}, {0x1F600, false}, {0x300, false}, {0xD800, false}, {0x110000, false}};
  for (const Case& c : cases) EXPECT_EQ(IsLetterCodePoint(c.c), c.letter) << std::hex << c.c;
}

TEST_F(Words, ChainLinksBothWaysAndRefusesASelfLink) {
  // From the pool, as every linked block is.
  const auto pa = std::make_unique<THtLineBlock>(), pb = std::make_unique<THtLineBlock>(),
             pc = std::make_unique<THtLineBlock>();
  THtLineBlock &a = *pa, &b = *pb, &c = *pc;
  a.SetNextBlock(&b);
  EXPECT_EQ(b.PreviousBlock, &a);
  c.SetPreviousBlock(&b);
  EXPECT_EQ(b.NextBlock, &c);
  EXPECT_THROW(b.SetNextBlock(&b), EAssertionFailed);
  EXPECT_EQ(b.NextBlock, &c);
  b.RemoveFromFlow();
  EXPECT_EQ(a.NextBlock, &c);
  EXPECT_EQ(c.PreviousBlock, &a);
  EXPECT_EQ(b.NextBlock, nullptr);
  EXPECT_EQ(b.PreviousBlock, nullptr);
  a.SetNextBlock(nullptr);
  EXPECT_EQ(c.PreviousBlock, nullptr);
}

// Removing an element takes its blocks out of the container's chain, so no
// neighbour keeps a link to freed blocks.
TEST_F(Words, RemovedElementsLeaveTheChain) {
  Lay(u"<p id=p>one <b id=b>two three</b> four</p>");
  THtLineBlock* one = BlockOf("p", u"one");
  THtLineBlock* four = BlockOf("p", u"four");
  TElement* b = E("b");
  THtNodeList* l = b->GetParent()->ChildNodeList();
  l->Delete(l->IndexOf(b));
  for (THtLineBlock* x = one; x; x = x->NextBlock) {
    EXPECT_NE(x->E, b);
    if (x->NextBlock) {
      EXPECT_EQ(x->NextBlock->PreviousBlock, x);
    }
  }
  Doc->Refresh();
  EXPECT_EQ(ToUTF8(E("p")->GetInnerText()), "one four");
  static_cast<void>(four);
}

TEST_F(Words, WordsCrossInlineEdgesBackOverLettersForwardOverDigitsToo) {
  Lay(u"<p id=p>x ab<b>c1</b>23 z <i>45</i>67</p><p id=q>y  z</p>");
  THtWord w;
  ASSERT_TRUE(BlockOf("p", u"ab")->GetWord(w));
  EXPECT_EQ(ToUTF8(w.Text()), "abc123");
  THtWord w2;
  ASSERT_TRUE(BlockOf("p", u"23")->GetWord(w2));
  EXPECT_EQ(w2.StartBlock, w.StartBlock);
  EXPECT_EQ(w2.EndBlock, w.EndBlock);
  // Back over digits never: the word starts at the edge before them.
  THtWord w3;
  ASSERT_TRUE(BlockOf("p", u"67")->GetWord(w3));
  EXPECT_EQ(ToUTF8(w3.Text()), "67");
  // Spaces are no words and leave the record alone (two blanks keep a block).
  THtWord w4;
  THtLineBlock* space = BlockOf("q", u"y")->NextBlock;
  ASSERT_TRUE(space && space->Flags.Contains(trfSpace));
  EXPECT_FALSE(space->GetWord(w4));
  EXPECT_EQ(w4.StartBlock, nullptr);
  EXPECT_EQ(w.AbsoluteEnd() - w.AbsoluteStart(), 5 - 2 + 2) << "ab, c1 and 23 span three elements";
}

TEST_F(Words, LettersAndDigitsOfBlocks) {
  Lay(u"<p id=p>Ωmega 42 中文</p>");
  EXPECT_TRUE(BlockOf("p", u"Ωmega")->IsLetters());
  EXPECT_TRUE(BlockOf("p", u"中")->IsLetters());
  EXPECT_FALSE(BlockOf("p", u"42")->IsLetters());
  EXPECT_TRUE(BlockOf("p", u"42")->IsNumbers());
}

TEST_F(Words, DisplayTextFollowsTextTransform) {
  Lay(u"<p id=p style='text-transform:uppercase'>abc def</p>");
  THtLineBlock* b = BlockOf("p", u"abc");
  EXPECT_EQ(ToUTF8(b->DisplayText()), b->BlankFolded() ? "ABC " : "ABC");
  Lay(u"<p id=p>abc</p>");
  EXPECT_EQ(ToUTF8(BlockOf("p", u"abc")->DisplayText()), "abc");
}

TEST_F(Words, BackgroundBrushTakesTheOpacity) {
  Lay(u"<p id=p>a</p>");
  TElementStyle* s = E("p")->GetStyle();
  TLogCanvas canvas(10, 10);
  std::unique_ptr<THtCanvas> keep = std::move(Doc->Surface);
  Doc->Surface.reset(&canvas);
  THtBrush* full = s->CreateBGColorBrush(0x80112233, 1);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->Color(), 0x80112233u);
  EXPECT_EQ(s->CreateBGColorBrush(0x80112233, 0.5f)->Color(), 0x40112233u);
  EXPECT_EQ(s->CreateBGColorBrush(0xFF112233, 7)->Color(), 0xFF112233u) << "no wrap past 255";
  static_cast<void>(Doc->Surface.release());
  Doc->Surface = std::move(keep);
}

}  // namespace

// Words offered to the spell-check handler: letters only, one word across inline
// edges (all its blocks marked alike), marks taken back when a later check
// accepts the word; with checking off nothing is offered but the element counts
// as checked.
TEST_F(Words, SpellCheckingMarksTheBlocksOfRejectedWords) {
  Lay(u"<p id=p>good bad wo<b>rr</b>d 42 x7 again</p><p id=e></p>");
  TElement* p = E("p");
  std::vector<String> offered;
  bool acceptAll = false;
  Doc->OnSpellCheck = [&](TElement* Sender, const String& Word) {
    EXPECT_TRUE(Sender && Sender->IsText());
    offered.push_back(Word);
    return acceptAll || (Word != u"bad" && Word != u"worrd");
  };
  auto marked = [&] {
    String r;
    for (THtLineBlock* b = p->SelfFlow()->FirstBlock; b; b = b->NextBlock)
      if (b->Flags.Contains(trfSpellIncorrect)) r += BlockWord(b) + u"|";
    return r;
  };
  Doc->SpellChecking = false;
  p->CheckSpelling();
  EXPECT_TRUE(offered.empty());
  EXPECT_TRUE(p->Flags.Contains(efSpellChecked));
  Doc->SpellChecking = true;
  p->CheckSpelling();
  EXPECT_EQ(offered, (std::vector<String>{u"good", u"bad", u"worrd", u"x7", u"again"}));
  EXPECT_EQ(marked(), u"bad|wo|rr|d|");
  acceptAll = true;
  p->CheckSpelling();
  EXPECT_EQ(marked(), u"");
  THtWord w;
  EXPECT_FALSE(E("e")->GetFirstWord(w));
}
