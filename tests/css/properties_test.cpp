/*
 * Checks the table of CSS properties that is ready after InitializeCSS: the data of single
 * entries, lookup by name, the longhand parts of shorthands and the keywords of enumerated
 * properties. LookupPropRec gives null for a name it does not hold, while FindPropRec falls back
 * to the entry for unknown properties, so its result can be used without a check. The table is
 * reached through PropertyTable() from every test, and the one test that adds an entry removes it
 * again.
 */
#include "css/cssproperties.h"

#include <gtest/gtest.h>

#include "css/css_init.h"
#include "rtl/sysutils.h"

namespace {

class CSSProperties : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCSS(); }
};

TEST_F(CSSProperties, EntriesAsTabled) {
  struct Case {
    const char16_t* Name;
    TCSSProperty Prop;
    TCSSPropertyType Type;
    // What a percentage refers to: top takes the container's height, padding-left the container's
    // width and font-size the font size. Entries without such a base hold 0.
    uint8_t Base;
    bool Inherited, Layout;
    Single Default;
  } cases[] = {
      {u"unknown", cspUnknown, cptNumber, 0, false, false, 0},
      {u"font-size", cspFontSize, cptLength, cpbFontSize, true, true, 0},
      {u"word-spacing", cspWordSpacing, cptLength, cpbFontSize, false, true, 0},
      {u"list-style-position", cspListStylePosition, cptEnum, 0, true, true, 0},
      {u"top", cspTop, cptLength, cpbContainerHeight, false, true, 0},
      {u"padding-left", cspPaddingLeft, cptLength, cpbContainerWidth, false, true, 0},
      {u"background-position-y", cspbackgroundPositionY, cptLength, cpbElementHeight, false, false, 0},
      {u"border-top-left-radius", cspBorderTopLeftradius, cptLength, cpbElementWidth, false, false, 0},
      {u"font", cspFont, cptComplex, cpbFontSize, false, true, 0},
      {u"opacity", cspOpacity, cptNumber, 0, false, false, 1},
      {u"zoom", cspZoom, cptNumber, 0, false, true, 1},
      {u"border-left", cspBorderLeft, cptComplex, 0, false, true, 0},
      {u"font-kerning", cspFontKerning, cptEnum, 0, false, false, 0},
      {u"background-clip", cspBackgroundClip, cptEnum, 0, false, false, 0},
  };
  for (const auto& c : cases) {
    const TCSSPropRec* r = LookupPropRec(c.Name);
    // Stops the test on a missing name, since the checks below read through the pointer.
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Prop, c.Prop);
    EXPECT_EQ(r->PropType, c.Type);
    EXPECT_EQ(r->PercentBase, c.Base);
    EXPECT_EQ(r->Inherited, c.Inherited);
    EXPECT_EQ(r->AffectsLayout, c.Layout);
    EXPECT_EQ(r->DefaultValue, c.Default);
  }
  // Fixes the numeric values of three enumerators. A new enumerator placed before one of them
  // shifts it and fails here.
  EXPECT_EQ(Integer(cspFontSize), 94);
  EXPECT_EQ(Integer(cspWordSpacing), 155);
  EXPECT_EQ(Integer(cspFontKerning), 164);
  EXPECT_EQ(EnumName(cspBorderTopLeftradius), u"cspBorderTopLeftradius");
  Integer n = 0;
  // NextObject moves pos on by itself and ends the loop with null. The count has to change with
  // every entry added to or dropped from the built-in table.
  for (Integer pos = 0; PropertyTable()->NextObject(pos);) ++n;
  EXPECT_EQ(n, 150);
}

TEST_F(CSSProperties, LookupIsExactAndFallsBackToUnknown) {
  // Property names are matched with their case, unlike the keywords tested below, where
  // SPACE-BETWEEN is found.
  EXPECT_EQ(LookupPropRec(u"WIDTH"), nullptr);
  EXPECT_EQ(FindPropRec(u"WIDTH")->Prop, cspUnknown);
  EXPECT_EQ(FindPropRec(u"no-such-thing")->PropType, cptNumber);
  EXPECT_EQ(FindPropRec(u"width")->Prop, cspWidth);
}

TEST_F(CSSProperties, ShorthandParts) {
  // The name has to be in the table, because the result of the lookup is used without a null
  // check. Every part is followed by a comma, the last one too.
  auto parts = [](const char16_t* name) {
    String s;
    for (const TCSSPropRec* p : LookupPropRec(name)->Parts) s += p->Name + u",";
    return ToUTF8(s);
  };
  EXPECT_EQ(parts(u"border"), "border-color,border-style,border-width,");
  // The order of parts matters as well as their names: corners run clockwise from the top left,
  // and the sides of margin run clockwise from the top.
  EXPECT_EQ(parts(u"border-radius"),
            "border-top-left-radius,border-top-right-radius,border-bottom-right-radius,border-bottom-left-radius,");
  EXPECT_EQ(parts(u"margin"), "margin-top,margin-right,margin-bottom,margin-left,");
  EXPECT_EQ(parts(u"font"), "font-style,font-weight,font-size,font-family,");
  EXPECT_EQ(parts(u"overflow"), "overflow-x,overflow-y,");
  // The shorthand has no enumeration of its own, which agrees with the -1 that the keyword test
  // expects for hidden on overflow.
  EXPECT_EQ(LookupPropRec(u"overflow")->EnumType, nullptr);
  EXPECT_EQ(parts(u"outline"), "outline-style,outline-color,outline-width,");
  // An unknown part is skipped.
  TCSSPropRec r;
  // AddPart returns a record to chain on, even when the name is unknown and nothing was added.
  r.AddPart(u"no-such")->AddPart(u"color");
  ASSERT_EQ(r.Parts.size(), 1u);
  EXPECT_EQ(r.Parts[0]->Prop, cspColor);
}

// A keyword is sought in the enumeration of its own property, so wrap gives fwWrap for flex-wrap
// and -1 for font-weight. Neither case nor hyphens count: SPACE-BETWEEN and spacebetween both give
// jcSpaceBetween.
TEST_F(CSSProperties, KeywordsPerEnumeration) {
  struct Case {
    const char16_t* Prop;
    const char16_t* Keyword;
    Integer Ordinal;
  } cases[] = {
      {u"flex-wrap", u"wrap", fwWrap},          {u"font-weight", u"wrap", -1},
      {u"font-weight", u"bold", fwBold},        {u"flex-wrap", u"bold", -1},
      {u"font-weight", u"100", fw100},          {u"display", u"inline-block", dsInlineBlock},
      {u"justify-content", u"SPACE-BETWEEN", jcSpaceBetween}, {u"justify-content", u"spacebetween", jcSpaceBetween},
      {u"align-self", u"baseline", aiBaseLine}, {u"list-style-type", u"disc", lstDisc},
      {u"box-sizing", u"border-box", bsBorderbox}, {u"table-layout", u"fixed", tlFixed},
      {u"text-decoration-line", u"line-through", tlLineThrough}, {u"overflow", u"hidden", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LookupPropRec(c.Prop)->KeywordOrdinal(c.Keyword), c.Ordinal) << ToUTF8(c.Prop) << " " << ToUTF8(c.Keyword);
  EXPECT_EQ(LookupPropRec(u"font-weight")->TypeName(), u"enum");
}

TEST_F(CSSProperties, OtherComponentsAddEntries) {
  AddCSSProperty(new TCSSPropRec(u"fill-opacity", cspFillOpacity, cptNumber, cpbNone, true, false, 1));
  EXPECT_EQ(FindPropRec(u"fill-opacity")->Prop, cspFillOpacity);
  EXPECT_EQ(FindPropRec(u"fill-opacity")->DefaultValue, 1);
  // Takes the entry out again, so that the table holds what it held before this test and the count
  // of 150 stays true.
  PropertyTable()->Remove(u"fill-opacity");
}

}  // namespace
