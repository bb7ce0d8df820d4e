// Rules that depend on an element's siblings (nth-child, nth-of-type, + and ~)
// against a plain walk over the siblings, on short and long child lists, after
// loading and after each change made through the node API, by the pass over what
// is stale and by a whole restyle.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render_test_util.h"

namespace {

// The nodes with a tag before E among its parent's children, nearest last.
std::vector<THtNode*> TaggedBefore(const THtNode* E) {
  std::vector<THtNode*> r;
  for (THtNode* c : E->Parent()->Children()) {
    // Stopping at E makes the size of the result E's place counted from zero: the first tagged
    // child gives an empty list, the third gives two nodes.
    if (c == E) break;
    if (!c->Tag().empty()) r.push_back(c);
  }
  return r;
}

bool IsTag(const THtNode* N, const char16_t* Tag) { return N->Tag() == Tag; }
// The blanks around the attribute make this a match of a whole word: "c k" is found as " c k ",
// while "kk" is not.
bool HasK(const THtNode* N) { return (u" " + N->GetAttribute(u"class") + u" ").find(u" k ") != String::npos; }
// CSS counts places from one, so an odd number of tagged nodes before N puts it at an even place:
// one before it makes it the second.
bool AtEvenPlace(const THtNode* N) { return TaggedBefore(N).size() % 2 == 1; }
template <class F>
bool AnyBefore(const THtNode* N, F Pred) {
  for (THtNode* c : TaggedBefore(N))
    if (Pred(c)) return true;
  return false;
}
size_t OfTagBefore(const THtNode* N) {
  size_t n = 0;
  for (THtNode* c : TaggedBefore(N)) n += c->Tag() == N->Tag();
  return n;
}
// Tests the nearest tagged node before N, as + does; for a first child the list is empty and
// back() must not be reached.
bool AfterH2(const THtNode* N) {
  const auto b = TaggedBefore(N);
  return !b.empty() && IsTag(b.back(), u"h2");
}

// Selector goes into the page's sheet as it stands, and Holds answers the same question by walking
// the nodes. The two have to be kept in step by hand.
struct TRule {
  const char16_t* Selector;
  std::function<bool(const TElement*)> Holds;
};

const TRule kRules[] = {
    {u"p:nth-child(odd)", [](const TElement* e) { return IsTag(e, u"p") && TaggedBefore(e).size() % 2 == 0; }},
    {u"p:nth-child(even)", [](const TElement* e) { return IsTag(e, u"p") && AtEvenPlace(e); }},
    {u"p:nth-child(3)", [](const TElement* e) { return IsTag(e, u"p") && TaggedBefore(e).size() == 2; }},
    {u"i:nth-of-type(2)", [](const TElement* e) { return IsTag(e, u"i") && OfTagBefore(e) == 1; }},
    {u"p:nth-of-type(3)", [](const TElement* e) { return IsTag(e, u"p") && OfTagBefore(e) == 2; }},
    {u"p + p",
     [](const TElement* e) {
       const auto b = TaggedBefore(e);
       return IsTag(e, u"p") && !b.empty() && IsTag(b.back(), u"p");
     }},
    {u"h2 ~ p",
     [](const TElement* e) { return IsTag(e, u"p") && AnyBefore(e, [](THtNode* c) { return IsTag(c, u"h2"); }); }},
    {u".k ~ p", [](const TElement* e) { return IsTag(e, u"p") && AnyBefore(e, HasK); }},
    {u"h2 + p ~ p",
     [](const TElement* e) {
       // Among h2, p, p the second p holds, because the p before it follows the h2 directly; the
       // first has no earlier p and does not.
       return IsTag(e, u"p") && AnyBefore(e, [](THtNode* c) { return IsTag(c, u"p") && AfterH2(c); });
     }},
    {u"p:nth-child(even) ~ h2",
     [](const TElement* e) {
       return IsTag(e, u"h2") && AnyBefore(e, [](THtNode* c) { return IsTag(c, u"p") && AtEvenPlace(c); });
     }},
    {u".k ~ p > i",
     [](const TElement* e) {
       // The siblings that matter here are those of the i's parent. That p needs a parent of its
       // own before AnyBefore may read the children around it.
       const THtNode* p = e->Parent();
       return IsTag(e, u"i") && p && IsTag(p, u"p") && p->Parent() && IsTag(p->Parent(), u"div") && AnyBefore(p, HasK);
     }},
};

// A list of Count children: h2 every 7th, i every 4th, otherwise p (two i in
// each p), every 11th with class k; blanks, text and comments between them.
String ListMarkup(int Count) {
  String html = u"<html><body><div id=list>";
  for (int n = 0; n < Count; ++n) {
    const String id = u" id=x" + IntToStr(n);
    const String k = n % 11 == 3 ? String(u" class=k") : String();
    if (n % 7 == 0)
      html += u"<h2" + id + k + u">h</h2>";
    else if (n % 4 == 0)
      html += u"<i" + id + k + u">i</i>";
    else
      html += u"<p" + id + k + u"><i>a</i>t<i>b</i></p>";
    html += n % 5 == 2 ? String(u"<!--c-->") : n % 3 == 0 ? String(u"text ") : String(u" ");
  }
  return html + u"</div></body></html>";
}

struct SiblingRules : RenderTest {
  TElement* List() { return E("list"); }
  // Nth counts tagged children from zero, and n moves on only at those. Past the end the result is
  // null, so a step has to ask for a place below Tagged().
  TElement* Child(Integer Nth) {
    Integer n = 0;
    for (THtNode* c : List()->Children())
      if (!c->Tag().empty() && n++ == Nth) return static_cast<TElement*>(c);
    return nullptr;
  }
  Integer Tagged() {
    Integer n = 0;
    for (THtNode* c : List()->Children()) n += !c->Tag().empty();
    return n;
  }
  TElement* Text(const String& Content) {
    auto* x = static_cast<TElement*>(Doc->GetElementClass(String(), nullptr)->Create());
    x->SetContent(Content);
    return x;
  }
  static TElement* Make(const char16_t* Tag, const String& Classes = String()) {
    auto* e = new TElement;
    e->SetTag(Tag);
    if (!Classes.empty()) e->SetAttribute(u"class", Classes);
    return e;
  }
  void ExpectRule(const TRule& R, const std::string& When) {
    int checked = 0;
    Walk(Doc.get(), [&](TElement* e) {
      // Holds reads the children of the parent, so a node without one has to be left out.
      if (e->IsText() || e->Tag().empty() || e->TagType == htComment || !e->Style() || !e->Parent()) return;
      ++checked;
      // The sheet's * rule gives each element #000001 of its own, so #000005 can't come down by
      // inheritance from a matching p to the i inside it.
      EXPECT_EQ(Color(e) == 0xFF000005u, R.Holds(e))
          << ToUTF8(R.Selector) << ", " << When << ": " << ToUTF8(e->Tag()) << " at "
          << TaggedBefore(e).size() << " (" << TRecordingDocument::Name(e) << ")";
    });
    EXPECT_GT(checked, 0) << When;
  }
};

TEST_F(SiblingRules, MatchWhatAWalkOverTheSiblingsFinds) {
  // The steps build on one another: each changes the list that the earlier ones left, so their
  // order matters. From 9 children the list grows to 12 before the cut to two, and the last step
  // makes it 42.
  const struct {
    const char* What;
    std::function<void(SiblingRules&)> Do;
  } steps[] = {
      {"loaded", [](SiblingRules&) {}},
      {"p put first", [](SiblingRules& t) { t.List()->InsertBefore(t.Child(0), Make(u"p")); }},
      {"h2 put in the middle", [](SiblingRules& t) { t.List()->InsertBefore(t.Child(t.Tagged() / 2), Make(u"h2")); }},
      {"first child removed", [](SiblingRules& t) { t.List()->DeleteChild(t.Child(0)); }},
      {"middle child removed", [](SiblingRules& t) { t.List()->DeleteChild(t.Child(t.Tagged() / 2 + 1)); }},
      {"last moved to the front", [](SiblingRules& t) { t.List()->InsertBefore(t.Child(0), t.Child(t.Tagged() - 1)); }},
      {"middle moved to the end", [](SiblingRules& t) { t.List()->Add(t.Child(t.Tagged() / 3)); }},
      {"text put second", [](SiblingRules& t) { t.List()->InsertBefore(t.Child(1), t.Text(u"more")); }},
      {"class k on the second", [](SiblingRules& t) { t.Child(1)->AddClass(u"k"); }},
      {"class k taken from every one", [](SiblingRules& t) {
         for (Integer n = 0; n < t.Tagged(); ++n) t.Child(n)->RemoveClass(u"k");
       }},
      {"appended p, h2, p", [](SiblingRules& t) {
         for (const char16_t* tag : {u"p", u"h2", u"p"}) t.List()->Add(Make(tag));
       }},
      {"third made an h2 by its markup", [](SiblingRules& t) { t.Child(2)->SetOuterHTML(u"<h2>o</h2>"); }},
      {"all but two removed", [](SiblingRules& t) {
         while (t.Tagged() > 2) t.List()->DeleteChild(t.Child(0));
       }},
      {"appended again past the short list", [](SiblingRules& t) {
         for (int n = 0; n < 40; ++n) t.List()->Add(Make(n % 6 == 0 ? u"h2" : u"p", n == 9 ? u"k" : String()));
       }},
  };
  for (int count : {9, 80}) {
    for (const TRule& r : kRules) {
      // A fresh page for each rule, since the steps use the list up; with one rule beside *, a
      // wrong colour points to that rule.
      Load(ListMarkup(count), u"* {color:#000001} " + String(r.Selector) + u" {color:#000005}");
      for (const auto& st : steps) {
        const std::string when = std::to_string(count) + " children, " + st.What;
        st.Do(*this);
        Restyle();
        ExpectRule(r, when + " (stale pass)");
        // The stale pass has to be checked before this call, which computes the styles anew and
        // would hide what the pass left. It also gives the next step a fully restyled page to
        // start from.
        Doc->RecalcStyles();
        ExpectRule(r, when + " (whole restyle)");
      }
    }
  }
}

}  // namespace
