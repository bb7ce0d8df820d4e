#include <gtest/gtest.h>

#include "css/css_init.h"
#include "css/elementstyle.h"
#include "css/stylednode.h"
#include "css/stylesheet.h"
#include "css_test_util.h"

namespace {

// Adds a transition of the property under Key (unsorted, so order is as added).
TCSSTransition* AddTransition(TBaseElementStyle& S, const String& Key, const String& Prop, bool Active,
                              Single FloatValue = 0, Cardinal Color = 0) {
  if (!S.Transitions()) S.SetTransitions(std::make_unique<TFastStringList>(true));
  auto* t = new TCSSTransition;
  t->Prop = LookupPropRec(Prop);
  t->Active = Active;
  t->FloatValue = FloatValue;
  t->ColorValue = Color;
  S.Transitions()->AddObject(Key, t);
  return t;
}

class TransitionValues : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCSS();
    root.Parse(u"<div id=a><p id=b>x</p></div>");
    sheet.Parse(u"div {color:red; width:10px; opacity:0.5} p {width:20px}");
    WalkElements(&root, [&](TStyledHTMLNode* e) {
      byId[ToUTF8(e->GetAttribute(u"id"))] = e;
      e->SetBaseStyle(new TBaseElementStyle);
      TCSSWeightList wl;
      sheet.GetElementSelectors(e, wl, *sheet.Main);
      e->BaseStyle()->SetProps(wl);
    });
  }
  TBaseElementStyle& S(const char* Id) { return *byId[Id]->BaseStyle(); }
  TStyledHTMLNode root;
  TCSSStyleSheet sheet;
  std::map<std::string, TStyledHTMLNode*> byId;
};

TEST_F(TransitionValues, OnlyTheFirstTransitionOfAPropertyCounts) {
  TBaseElementStyle& a = S("a");
  Cardinal c = 1;
  Single v = 1;
  EXPECT_FALSE(a.GetTransitionColor(cspColor, c));  // no list at all
  AddTransition(a, u"all", u"all", true, 5);        // "all" has no property entry
  AddTransition(a, u"color", u"color", false, 0, 0xFF00FF00);
  AddTransition(a, u"color2", u"color", true, 0, 0xFF0000FF);
  AddTransition(a, u"opacity", u"opacity", true, 0.25f);
  EXPECT_FALSE(a.GetTransitionColor(cspColor, c));  // the first one is not running
  EXPECT_EQ(c, 1u);
  EXPECT_TRUE(a.GetTransitionValue(cspOpacity, v));
  EXPECT_EQ(v, 0.25f);
  EXPECT_FALSE(a.GetTransitionValue(cspWidth, v));
  static_cast<TCSSTransition*>(a.Transitions()->Objects(1))->Active = true;
  EXPECT_TRUE(a.GetTransitionColor(cspColor, c));
  EXPECT_EQ(c, 0xFF00FF00u);
}

TEST_F(TransitionValues, GenericGettersHonourRunningTransitionsWhenAsked) {
  TBaseElementStyle& a = S("a");
  AddTransition(a, u"width", u"width", true, 30);
  AddTransition(a, u"color", u"color", true, 0, 0xFF0000FF);
  AddTransition(a, u"opacity", u"opacity", true, 0.75f);
  a.Zoom = 2;  // device pixels back to CSS pixels before zoom
  TMeasure m;
  a.GetMeasureProp(cspWidth, m, nullptr, false, true);
  EXPECT_EQ(m.FValue, 15);
  EXPECT_EQ(m.FMUnit, muPX);
  EXPECT_TRUE(m.Flags.Contains(mfNotAuto));
  a.GetMeasureProp(cspWidth, m, nullptr, false, false);
  EXPECT_EQ(m.FValue, 10);
  EXPECT_EQ(a.GetMeasurePx(cspWidth), 30);  // already in pixels

  Single v = 0;
  EXPECT_TRUE(a.GetNumberProp(cspOpacity, v, false, true));
  EXPECT_EQ(v, 0.75f);
  EXPECT_TRUE(a.GetNumberProp(cspOpacity, v, false, false));
  EXPECT_EQ(v, 0.5f);

  // The child inherits the colour and meets the parent's running transition.
  Cardinal c = 0;
  EXPECT_TRUE(S("b").GetColorProp(cspColor, c, true, true));
  EXPECT_EQ(c, 0xFF0000FFu);
  EXPECT_TRUE(S("b").GetColorProp(cspColor, c, true, false));
  EXPECT_EQ(c, 0xFFFF0000u);
  // Not declared: the own lookup ends before any transition is consulted.
  EXPECT_FALSE(S("b").GetNumberProp(cspOpacity, v, false, true));
}

}  // namespace
