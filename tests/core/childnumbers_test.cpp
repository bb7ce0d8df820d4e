#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/childnumbers.h"
#include "core/htmlnode.h"
#include "core/nodelist.h"

namespace {

THtmlNode* Make(const char16_t* Tag) { return new THtmlNode(Tag); }

// The places of every child (and of a node that names the parent without being
// listed) equal those the sibling walks give, after each change of a short and
// of a numbered list; each check leaves the numbering made for the next change.
TEST(ChildNumbers, PlacesFollowEveryChangeOfTheList) {
  for (int count : {6, 70}) {
    THtmlNode parent(u"div");
    THtNodeList* l = parent.Nodes();
    const char16_t* const tags[] = {u"p", u"", u"h2", u"p", u"!", u"i", u""};
    for (int n = 0; n < count; ++n) parent.AddNode(Make(tags[n % 7]));
    const auto Of = [&](THtNode* N) {
      N->SetParent(&parent);
      return N;
    };
    THtmlNode outside(u"p");
    outside.SetParent(&parent);
    const auto check = [&](const char* What) {
      const std::string when = std::to_string(count) + ": " + What;
      THtNode* lastTagged = nullptr;
      for (Integer i = 0; i <= l->Count(); ++i) {
        THtNode* c = i < l->Count() ? l->GetNode(i) : &outside;
        const THtChildPlace p = ChildPlace(c);
        EXPECT_EQ(p.Listed, c != &outside) << when << " at " << i;
        EXPECT_EQ(p.End, i) << when;
        EXPECT_EQ(p.Tagged, c->ChildIndex()) << when << " at " << i;
        EXPECT_EQ(p.OfTag, c->TagIndex()) << when << " at " << i;
        EXPECT_EQ(p.Numbers != nullptr, count >= kNumberedChildren) << when;
        Integer others = 0;
        for (THtNode* x : parent.Children()) others += x != c && x->Tag() == c->Tag();
        EXPECT_EQ(OtherChildrenOfTag(c), others) << when << " at " << i;
        Integer pos = -1;
        EXPECT_EQ(PreviousTagged(&parent, i, &pos), lastTagged) << when << " at " << i;
        if (lastTagged) EXPECT_EQ(l->GetNode(pos), lastTagged) << when;
        if (i < l->Count() && !c->Tag().empty()) lastTagged = c;
      }
    };
    const struct {
      const char* What;
      std::function<void()> Do;
    } steps[] = {
        {"made", [] {}},
        {"inserted in the middle", [&] { l->Insert(l->Count() / 2, Of(Make(u"h2"))); }},
        {"inserted at the end", [&] { l->Insert(l->Count(), Of(Make(u"p"))); }},
        {"appended", [&] { parent.AddNode(Make(u"i")); }},
        {"first deleted", [&] { l->Delete(0); }},
        {"one removed", [&] { delete l->Extract(l->GetNode(2)); }},
        {"exchanged", [&] { l->Exchange(1, l->Count() - 2); }},
        {"moved forward", [&] { l->Move(0, l->Count() / 2); }},
        {"an early one retagged", [&] { l->GetNode(1)->SetTag(u"p"); }},
        {"an early one untagged", [&] { l->GetNode(0)->SetTag(u""); }},
        {"sorted", [&] { l->Sort([](THtNode* A, THtNode* B) { return A->Tag().compare(B->Tag()); }); }},
        {"cleared and filled", [&] {
           l->Clear();
           for (int n = 0; n < count; ++n) parent.AddNode(Make(tags[(n + 3) % 7]));
         }},
    };
    for (const auto& s : steps) {
      s.Do();
      check(s.What);
    }
  }
}

// A numbered list asked about its children in any order (forwards in steps,
// backwards, scattered, enough of it to give up walking for an index) answers
// the places a sibling walk gives.
TEST(ChildNumbers, PlacesInAnyOrderOfQuestions) {
  constexpr Integer kCount = 150;
  const struct {
    const char* Order;
    std::function<Integer(Integer)> At;
  } orders[] = {
      {"every third", [](Integer k) { return (k * 3) % kCount; }},
      {"backwards", [](Integer k) { return kCount - 1 - k % kCount; }},
      {"scattered", [](Integer k) { return (k * 61 + 7) % kCount; }},
  };
  for (const auto& o : orders) {
    THtmlNode parent(u"div");
    const char16_t* const tags[] = {u"p", u"", u"h2", u"p", u"i"};
    for (Integer n = 0; n < kCount; ++n) parent.AddNode(Make(tags[n % 5]));
    for (Integer k = 0; k < 12 * kCount; ++k) {
      const Integer i = o.At(k);
      THtNode* c = parent.GetNode(i);
      const THtChildPlace p = ChildPlace(c);
      ASSERT_TRUE(p.Listed) << o.Order << " at " << i;
      ASSERT_EQ(p.End, i) << o.Order;
      ASSERT_EQ(p.Tagged, c->ChildIndex()) << o.Order << " at " << i;
      ASSERT_EQ(p.OfTag, c->TagIndex()) << o.Order << " at " << i;
    }
  }
}

}  // namespace
