/*
 * Checks how an element style remembers its declarations and detects what a restyle changed. The
 * usual path is to style the tree, call SaveLastProps, style again from another sheet, then ask
 * StyleChanged whether layout or painting is affected. Other tests read and overwrite the
 * remembered values, compare two styles with SameStyle, and follow the notifications sent when a
 * pseudo-class is switched. The container behind the remembered records is tested by itself,
 * including reuse of one address and use from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <list>
#include <thread>

#include "css/css_init.h"
#include "css/elementstyle.h"
#include "css/stylednode.h"
#include "css/stylesheet.h"
#include "css_test_util.h"
#include "rtl/variant.h"

namespace {

// Parse the root before calling Restyle, and call Restyle before S: the id map is filled during
// the walk, and its pointers belong to the tree parsed last.
class StyleChanges : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCSS(); }
  // Styles every element with a new sheet (older sheets stay alive: remembered
  // records point into them).
  void Restyle(const String& Css) {
    // A std::list keeps its elements in place when it grows, so records pointing into earlier
    // sheets stay valid; a vector could move them.
    sheets.emplace_back();
    TCSSStyleSheet& sheet = sheets.back();
    sheet.Parse(Css);
    WalkElements(&root, [&](TStyledHTMLNode* e) {
      byId[ToUTF8(e->GetAttribute(u"id"))] = e;
      // The style object is created once and kept, because its remembered records must survive
      // into the next Restyle. Reset drops the current declarations, not the remembered ones.
      if (!e->BaseStyle()) e->SetBaseStyle(new TBaseElementStyle);
      TBaseElementStyle* s = e->BaseStyle();
      s->Reset();
      TCSSWeightList wl;
      sheet.GetElementSelectors(e, wl, *sheet.Main);
      s->SetProps(wl);
    });
  }
  TBaseElementStyle& S(const char* Id) { return *byId[Id]->BaseStyle(); }
  TStyledHTMLNode root;
  std::list<TCSSStyleSheet> sheets;
  std::map<std::string, TStyledHTMLNode*> byId;
};

// recalc means layout is affected, repaint that the element must be redrawn. The result is not
// simply either flag: when color:red is the sole declaration and goes away, repaint is set but the
// result is false.
TEST_F(StyleChanges, RelayoutOrRepaint) {
  struct Case {
    const char16_t *before, *after;
    bool result, recalc, repaint;
  } cases[] = {
      {u"color:red", u"color:blue", true, false, true},
      {u"color:red; width:10px", u"color:blue; width:20px", true, true, true},
      {u"width:10px", u"width:10.0001px", false, false, false},  // within the float tolerance
      {u"width:10px", u"width:11px", true, true, true},
      {u"width:1em", u"width:1px", false, false, false},  // the number is compared, not the unit
      {u"width:calc(10px + 1px)", u"width:calc(30px)", false, false, false},
      {u"opacity:0.5", u"opacity:0.50001", false, false, false},
      {u"opacity:0.5", u"opacity:0.7", true, false, true},
      {u"display:block", u"display:inline", true, true, true},
      {u"color:red", u"color:red; opacity:0.5", true, false, true},  // new
      {u"color:red; margin-left:3px", u"color:red", true, true, true},  // removed, affects layout
      {u"color:red; opacity:1", u"color:red", true, false, true},  // removed
      {u"color:red", u"", false, false, true},  // all removed: repaint only, result False
      {u"width:5px", u"", true, true, true},
      {u"", u"", false, false, false},
      {u"transition: color 1s", u"transition: color 1s", true, false, true},  // another declaration object
  };
  for (const Case& c : cases) {
    // Parsing anew gives each case a fresh element, with nothing remembered from the case before.
    root.Parse(u"<div id=a>x</div>");
    Restyle(String(u"div {") + c.before + u"}");
    S("a").SaveLastProps();
    Restyle(String(u"div {") + c.after + u"}");
    // Both must start false, since StyleChanged does not clear them.
    bool recalc = false, repaint = false;
    EXPECT_EQ(S("a").StyleChanged(recalc, repaint), c.result) << ToUTF8(c.before) << " -> " << ToUTF8(c.after);
    EXPECT_EQ(recalc, c.recalc) << ToUTF8(c.before) << " -> " << ToUTF8(c.after);
    EXPECT_EQ(repaint, c.repaint) << ToUTF8(c.before) << " -> " << ToUTF8(c.after);
    // The flags are only ever set.
    recalc = repaint = true;
    S("a").StyleChanged(recalc, repaint);
    EXPECT_TRUE(recalc && repaint);
  }
}

// Counterpart to the last row above, where an equal transition from a second sheet counts as
// changed. Here the same weight list is applied twice, so the declaration objects are identical.
// Restyle would not do, as it parses a new sheet each time.
TEST_F(StyleChanges, SameDeclarationsAreUnchanged) {
  root.Parse(u"<div id=a>x</div>");
  sheets.emplace_back();
  sheets.back().Parse(u"div {transition: color 1s; color:red; width:3px; display:block}");
  TCSSWeightList wl;
  sheets.back().GetElementSelectors(byId["a"] = static_cast<TStyledHTMLNode*>(root.FirstChildTag()), wl,
                                    *sheets.back().Main);
  byId["a"]->SetBaseStyle(new TBaseElementStyle);
  S("a").SetProps(wl);
  S("a").SaveLastProps();
  S("a").Reset();
  S("a").SetProps(wl);
  bool recalc = false, repaint = false;
  EXPECT_FALSE(S("a").StyleChanged(recalc, repaint));
  EXPECT_FALSE(recalc || repaint);
  // With null, the current declarations are compared with the element's own remembered ones. After
  // one record is removed the counts differ, which fails unless the second argument is true.
  EXPECT_TRUE(S("a").SameStyle(nullptr, false));
  S("a").FLastProps.pop_back();
  EXPECT_FALSE(S("a").SameStyle(nullptr, false));  // counts differ
  EXPECT_TRUE(S("a").SameStyle(nullptr, true));
}

TEST_F(StyleChanges, RememberedValues) {
  root.Parse(u"<div id=p><p id=a>x</p></div>");
  Restyle(u"div {color:#00ff00; opacity:0.25} p {left:10px; top:2em; width:50%; opacity:0.5; display:block}");
  EXPECT_EQ(S("a").GetLastColorProp(cspColor, true), 0xFF000000u);  // nothing remembered: default text colour
  EXPECT_EQ(S("a").GetLastColorProp(cspColor, false), 0u);
  Single f = -1;
  EXPECT_FALSE(S("a").GetLastNumberProp(cspOpacity, f, true));
  // Gives em values a base: top:2em is read back below as 2 * 10 = 20 pixels.
  S("a").IntFontSize = 10;
  // The parent has to be saved as well, because a declares no colour and the inheriting lookup
  // goes to the parent's records.
  S("p").SaveLastProps();
  S("a").SaveLastProps();
  EXPECT_EQ(S("a").GetLastColorProp(cspColor, true), 0xFF00FF00u);  // from the parent's records
  EXPECT_EQ(S("a").GetLastColorProp(cspColor, false), 0u);
  EXPECT_TRUE(S("a").GetLastNumberProp(cspOpacity, f, false));
  EXPECT_EQ(f, 0.5f);
  EXPECT_TRUE(S("a").GetLastNumberProp(cspLeft, f, false));
  EXPECT_EQ(f, 10);
  EXPECT_TRUE(S("a").GetLastNumberProp(cspTop, f, false));
  EXPECT_EQ(f, 20);  // in pixels
  // The same getter serves keyword properties, returning the enum value as a number.
  EXPECT_EQ(S("a").GetLastColorProp(cspDisplay, false), Cardinal(dsBlock));

  S("a").SetLastPropValue(u"left", Variant(100));
  EXPECT_TRUE(S("a").GetLastNumberProp(cspLeft, f, false));
  EXPECT_EQ(f, 100);
  // Looks at the record itself, so that the stored raw number and the getter are known to agree.
  for (const TCSSPropValueRec& r : S("a").FLastProps)
    if (r.PropRec->Prop == cspLeft) EXPECT_EQ(r.Raw, 100);
  S("a").SetLastPropValue(u"opacity", Variant(0.75));
  EXPECT_TRUE(S("a").GetLastNumberProp(cspOpacity, f, false));
  EXPECT_EQ(f, 0.75f);  // numbers stay floats
  // Text that is no number leaves the remembered value alone, hence 0.75 again.
  S("a").SetLastPropValue(u"opacity", Variant(String(u"abc")));
  EXPECT_TRUE(S("a").GetLastNumberProp(cspOpacity, f, false));
  EXPECT_EQ(f, 0.75f);
  const size_t n = S("a").FLastProps.size();
  S("a").SetLastPropValue(u"no-such-thing", Variant(1));
  S("a").SetLastPropValue(u"height", Variant(1));  // neither remembered nor declared
  EXPECT_EQ(S("a").FLastProps.size(), n);
  // Declared but not remembered: appended.
  S("a").FLastProps.clear();
  // The name is matched without regard to case, and the appended record points at the element's
  // existing declaration while carrying the new number.
  S("a").SetLastPropValue(u"Left", Variant(7.5));
  ASSERT_EQ(S("a").FLastProps.size(), 1u);
  EXPECT_EQ(S("a").FLastProps[0].Raw, 7.5f);
  EXPECT_EQ(S("a").FLastProps[0].Value, S("a").GetProp(cspLeft));
}

// The remembered lists live beside their holders: a copy holds its own, a
// holder gone takes its list with it (a new one in the same place starts
// empty), and holders on several threads keep theirs apart.
TEST(LastProps, ListsBelongToTheirHolder) {
  TCSSPropValueRec r;
  r.Data = 7;
  TLastProps a;
  // Assigning zero records yields null and an empty list, so the result must not be used unchecked
  // for a count of 0.
  EXPECT_EQ(a.assign(0, r), nullptr);
  EXPECT_TRUE(a.empty());
  a.assign(2, r);
  {
    TLastProps b(a);
    b.push_back(r);
    EXPECT_EQ(b.size(), 3u);
    TLastProps c;
    // Copy assignment must give c records of its own: shortening c to two leaves b at three, and a
    // keeps its two after both are gone.
    c = b;
    c.pop_back();
    EXPECT_EQ(c.size(), 2u);
    EXPECT_EQ(b.size(), 3u);
  }
  EXPECT_EQ(a.size(), 2u);
  EXPECT_EQ(a[1].Data, 7u);
  // Raw aligned storage lets two holders be built one after the other at exactly the same address.
  // Placement new means the destructors have to be called by hand.
  alignas(TLastProps) unsigned char room[sizeof(TLastProps)];
  auto* p = new (room) TLastProps;
  p->assign(5, r);
  p->~TLastProps();
  p = new (room) TLastProps;
  EXPECT_TRUE(p->empty());
  p->push_back(r);
  EXPECT_EQ(p->size(), 1u);
  p->~TLastProps();
  a.clear();
  // Unlike a std::vector, clear also gives up the capacity.
  EXPECT_EQ(a.capacity(), 0u);

  std::vector<std::thread> threads;
  // Atomic because all four threads add to it; the single check comes after they have joined.
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      std::vector<TLastProps> held(64);
      for (int round = 0; round < 50; ++round)
        for (size_t i = 0; i < held.size(); ++i) {
          TCSSPropValueRec mine;
          // Indexes stay below 64, so thread 2 uses 2000 to 2063 and no value occurs in two
          // threads. A record from another thread's list would show at once.
          mine.Data = Cardinal(t * 1000 + int(i));
          held[i].assign(i % 3 + 1, mine);
          if (held[i].size() != i % 3 + 1 || held[i][0].Data != mine.Data) ++wrong;
          // Odd rounds empty the lists and even rounds leave them, so assign is tried both on
          // empty holders and over old records.
          if (round % 2) held[i].clear();
        }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

class TCountingNode : public TStyledHTMLNode {
 public:
  int Changes = 0;
  // Counts the call, then forwards it so the normal handling still happens.
  void StyleChanged(bool ForceRecalc) override {
    ++Changes;
    TStyledHTMLNode::StyleChanged(ForceRecalc);
  }
};

// Each real switch of a state notifies the parent and the element once. Setting a state that is
// already set returns false and notifies nobody, which keeps the counts unchanged.
TEST_F(StyleChanges, PseudoClassesNotifyParentThenElement) {
  TCountingNode parent;
  auto* child = new TCountingNode;
  parent.AddNode(child);
  child->SetBaseStyle(new TBaseElementStyle);
  TBaseElementStyle& s = *child->BaseStyle();
  EXPECT_TRUE(s.ApplyPseudoClass(pcHover, true));
  EXPECT_TRUE(s.CurrentPC.Contains(pcHover));
  EXPECT_EQ(parent.Changes, 1);
  EXPECT_EQ(child->Changes, 1);
  EXPECT_FALSE(s.ApplyPseudoClass(pcHover, true));  // nothing to do
  EXPECT_EQ(child->Changes, 1);
  EXPECT_TRUE(s.ApplyPseudoClass(pcHover, false));
  EXPECT_FALSE(s.CurrentPC.Contains(pcHover));
  EXPECT_EQ(parent.Changes, 2);
  TBaseElementStyle lone;
  EXPECT_TRUE(lone.ApplyPseudoClass(pcActive, true));  // no element: still True
}

TEST_F(StyleChanges, SameStyleComparesBackgrounds) {
  root.Parse(u"<div id=a>x</div><div id=b>y</div><div id=c>z</div><div id=d>w</div><p id=e>v</p>");
  // a and b share one rule, c has another image, d has gradient stops and e no background, so each
  // way of differing has its pair.
  Restyle(u"#a, #b {background-image:url(x.png)} #c {background-image:url(y.png)}"
          u"#d {background: linear-gradient(red, blue)}");
  for (const char* id : {"a", "b", "c", "d", "e"}) S(id).SaveLastProps();
  EXPECT_TRUE(S("e").SameStyle(&S("e"), false));  // neither has a background
  EXPECT_TRUE(S("a").SameStyle(&S("b"), false));
  EXPECT_FALSE(S("a").SameStyle(&S("c"), false));
  EXPECT_FALSE(S("a").SameStyle(&S("d"), false));  // stops on one side only
  // Comparing d with itself covers the case where both sides have stops.
  EXPECT_TRUE(S("d").SameStyle(&S("d"), false));
}

}  // namespace
