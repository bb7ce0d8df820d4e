#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "core/attributes.h"
#include "core/dictionaries.h"
#include "core/htmlnode.h"
#include "core/sharednames.h"

namespace {

TEST(SharedNames, EqualTextsShareOneRecord) {
  for (StringView text : {StringView(u"div"), StringView(u"x-not-html"), StringView(u"")}) {
    const THtNameRef a(text), b{String(text)};
    EXPECT_TRUE(a.SameAs(b));
    EXPECT_EQ(&a.Text(), &b.Text());
    EXPECT_EQ(a.Text(), text);
  }
  // Case makes another name with the same folded hash.
  const THtNameRef lower(u"my-tag"), upper(u"My-TAG");
  EXPECT_FALSE(lower.SameAs(upper));
  EXPECT_EQ(upper.Text(), u"My-TAG");
  const String folded = u"my-tag";
  EXPECT_EQ(upper.Hash(), RSHash(folded.data(), Integer(folded.size())));
  EXPECT_EQ(lower.Hash(), upper.Hash());
  EXPECT_EQ(THtNameRef().Hash(), 0);
  EXPECT_TRUE(THtNameRef().empty());

  // Nodes and attribute lists of a parsed tree hold one record per name.
  THtmlNode doc;
  doc.Parse(u"<my-tag class=a>1</my-tag><my-tag class=b>2</my-tag><MY-TAG CLASS=c>3</MY-TAG>");
  THtNode* first = doc.GetNode(0);
  THtNode* second = doc.GetNode(1);
  EXPECT_EQ(&first->Tag(), &second->Tag());
  EXPECT_EQ(&first->Tag(), &doc.GetNode(2)->Tag());  // tags are folded
  EXPECT_EQ(&first->Attributes()->GetName(0), &doc.GetNode(2)->Attributes()->GetName(0));
  EXPECT_EQ(first->TagHash(), lower.Hash());
}

TEST(SharedNames, NamesOutsideHtmlLiveWhileHeld) {
  // Nodes made and freed in any order; a name whose last holder went is made
  // afresh. (AddressSanitizer sees any read of a freed record.)
  auto root = std::make_unique<THtmlNode>(u"root");
  std::vector<THtNode*> made;
  for (int i = 0; i < 40; ++i) {
    THtNode* n = root->AddChild(NodeClassOf<THtmlNode>());
    n->SetTag(i % 2 ? u"x-odd" : u"x-even");
    n->SetAttr(u"data-kept", u"v");
    made.push_back(n);
  }
  for (int i = 0; i < 40; i += 2) root->DeleteChild(made[size_t(i)]);
  for (Integer i = 0; i < root->Count(); ++i) {
    EXPECT_EQ(root->GetNode(i)->Tag(), u"x-odd");
    EXPECT_EQ(root->GetNode(i)->Attributes()->GetName(0), u"data-kept");
  }
  const THtNameRef odd(u"x-odd");
  EXPECT_TRUE(odd.SameAs(root->GetNode(0)->TagName()));
  root.reset();
  EXPECT_EQ(odd.Text(), u"x-odd");
  EXPECT_EQ(THtNameRef(u"x-even").Text(), u"x-even");
  EXPECT_EQ(THtNameRef(u"data-kept").Text(), u"data-kept");
}

TEST(SharedNames, ThreadsShareAndReleaseNames) {
  // Several threads make, copy and drop the same names, built in and not: the
  // last holder of a name may go on one thread while another looks it up.
  const StringView names[] = {u"div", u"x-a", u"x-b", u"x-c", u"span", u"x-d"};
  auto work = [&](int seed) {
    std::vector<THtNameRef> held;
    for (int i = 0; i < 20000; ++i) {
      const StringView text = names[size_t(i * 7 + seed) % std::size(names)];
      THtNameRef r(text);
      if (r.Text() != text) ADD_FAILURE() << "wrong record";
      if (i % 3 == 0) held.push_back(r);
      if (held.size() > 4) held.erase(held.begin());
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work, t);
  for (std::thread& t : threads) t.join();
  for (StringView text : names) EXPECT_EQ(THtNameRef(text).Text(), text);
}

}  // namespace
