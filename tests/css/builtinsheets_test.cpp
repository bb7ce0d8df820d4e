/*
 * Checks the built-in style sheets, both as parsed rules and by their effect on small HTML
 * documents. The fixture parses a document, gives each element a base style and applies the
 * default sheet together with a document sheet; the tests then look elements up by id and read the
 * resulting properties. The last test covers registered style extensions and the page size table,
 * which need no document.
 */
#include "css/builtinsheets.h"

#include <gtest/gtest.h>

#include "css/css_init.h"
#include "css/elementstyle.h"
#include "css_test_util.h"

namespace {

// Style must run before S or Length, since it fills byId. The map holds plain pointers to elements
// of the tree under root.
class BuiltinSheets : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCSS(); }
  // Styles every element with the default sheet and the document sheet.
  void Style(const String& Html, TCSSStyleSheet& Doc) {
    root.Parse(Html);
    PrepareClasses(&root);
    WalkElements(&root, [&](TStyledHTMLNode* e) {
      // A later element with the same id replaces the earlier entry, so a second call to Style
      // with the same HTML makes the lookups return the newly styled elements.
      byId[ToUTF8(e->GetAttribute(u"id"))] = e;
      e->SetBaseStyle(new TBaseElementStyle);
      // The render tree keeps structural states such as first-child.
      if (e->ChildIndex() == 0) e->BaseStyle()->CurrentPC = {pcFirstChild};
      e->BaseStyle()->Reset();
      // Inheriting comes before SetProps, so that an element's own declarations override what it
      // takes from its parent. An element whose parent has no base style inherits nothing.
      if (TStyledHTMLNode* p = AsStyledNode(e->Parent()); p && p->BaseStyle()) e->BaseStyle()->Inherit(p->BaseStyle());
      TCSSWeightList wl;
      // Both sheets add to one list, and SetProps receives it once, so their rules compete as a
      // single set.
      DefaultStyleSheet()->GetElementSelectors(e, wl, *DefaultStyleSheet()->Main);
      Doc.GetElementSelectors(e, wl, *Doc.Main);
      e->BaseStyle()->SetProps(wl);
    });
  }
  // Id must occur in the HTML last styled, because the result is dereferenced without a check.
  TBaseElementStyle& S(const char* Id) { return *byId[Id]->BaseStyle(); }
  // Returns the length as declared, with relative units unresolved: the h1 top margin reads
  // "0.67em", not a pixel value.
  std::string Length(const char* Id, TCSSProperty P) {
    TMeasure m;
    S(Id).GetMeasureProp(P, m, nullptr, false, false);
    return ToUTF8(m.AsString());
  }
  TStyledHTMLNode root;
  std::map<std::string, TStyledHTMLNode*> byId;
};

// Sections are addressed by position, so adding or removing a rule in the default sheet shifts the
// numbers used here as well as the count.
TEST_F(BuiltinSheets, DefaultSheetAsWritten) {
  const TCSSStyleSheet& d = *DefaultStyleSheet();
  EXPECT_EQ(d.SectionCount(), 85);
  EXPECT_EQ(d.Section(0)->Selectors->Selector(0)->Order, 1);
  EXPECT_LT(d.Section(83)->Selectors->Selector(0)->Order, 10000);
  EXPECT_EQ(d.Section(39)->Values[2].PropRec->Prop, cspUnknown);  // apadding-bottom
  EXPECT_EQ(d.Section(15)->Selectors->Selector(0)->Tag, u"_body");
  EXPECT_EQ(QuirksStyleSheet()->SectionCount(), 4);
  EXPECT_GT(QuirksStyleSheet()->Section(0)->Selectors->Selector(0)->Order, 100);
  // The text reads back to the same rules.
  TCSSStyleSheet again;
  again.Parse(d.AsString(), 0);
  EXPECT_EQ(again.AsString(), d.AsString());
}

TEST_F(BuiltinSheets, ElementDefaults) {
  TCSSStyleSheet doc;
  doc.Parse(u"form.f input {display: inline}");  // as python3-doc's search forms have it
  Style(u"<form class=f><input id=hid2 type=hidden value=yes><input id=text></form>"
        u"<ul id=u1><li id=li>a<ul id=u2><li>b<ul id=u3></ul></li></ul></li></ul>"
        u"<h1 id=h1>x</h1><h2 id=h2>x</h2><h5 id=h5>x</h5><table><colgroup id=cg><col id=col></colgroup></table>"
        u"<pre id=pre>x</pre><b id=b>x</b><input id=hid type=hidden>",
        doc);
  EXPECT_EQ(S("li").fDisplay, dsListItem);
  EXPECT_EQ(Length("li", cspMinHeight), "1em");
  // The marker depends on nesting depth: disc, then circle, then square.
  EXPECT_EQ(S("u1").GetProp(cspListStyleType)->Code(), Cardinal(lstDisc));
  EXPECT_EQ(S("u2").GetProp(cspListStyleType)->Code(), Cardinal(lstCircle));
  EXPECT_EQ(S("u3").GetProp(cspListStyleType)->Code(), Cardinal(lstSquare));
  EXPECT_EQ(Length("h1", cspFontSize), "2em");
  EXPECT_EQ(Length("h1", cspMarginTop), "0.67em");
  EXPECT_EQ(Length("h2", cspFontSize), "1.5em");
  EXPECT_EQ(Length("h5", cspFontSize), "0.83em");
  EXPECT_FALSE(S("col").Declared(cspDisplay));  // table-column is no display keyword here
  EXPECT_FALSE(S("cg").Declared(cspDisplay));
  EXPECT_EQ(S("pre").WhiteSpace, wsPre);
  EXPECT_TRUE(S("b").TextStyle().Contains(hfsBold));
  EXPECT_EQ(S("hid").fDisplay, dsNone);
  // The document's "form.f input" rule matches this element too, yet it must stay hidden. The
  // visible input below shows that the same rule does take effect.
  EXPECT_EQ(S("hid2").fDisplay, dsNone);
  EXPECT_EQ(S("text").fDisplay, dsInline);
}

TEST_F(BuiltinSheets, QuirksRulesOnlyWhenAssigned) {
  const String html = u"<table id=t><tr><td><p id=p>a</p><p id=q>b</p></td></tr></table>";
  TCSSStyleSheet standards;
  Style(html, standards);
  EXPECT_EQ(Length("p", cspMarginTop), "1em");
  EXPECT_FALSE(S("t").Declared(cspFontSize));
  TCSSStyleSheet quirks;
  // The quirks rules are copied into a document sheet, because Style always applies the default
  // sheet and takes just one more.
  quirks.Assign(QuirksStyleSheet());
  Style(html, quirks);
  EXPECT_EQ(Length("p", cspMarginTop), "0px");
  EXPECT_EQ(Length("q", cspMarginBottom), "1em");  // no last-child state kept here
  EXPECT_EQ(Length("t", cspFontSize), "16px");
}

TEST_F(BuiltinSheets, ExtensionsAndPageSizes) {
  TCSSExtension::RegisterExtension({u"A", u"B"}, u".A {color:red} .B {margin:1px}");
  THtStringList both, neither;
  both.Add(u"A");
  both.Add(u"B");
  neither.Add(u"C");
  TCSSStyleSheet s1, s2;
  TCSSExtension::AddExtensions(both, s1);
  TCSSExtension::AddExtensions(neither, s2);
  ASSERT_NE(s1.Main->Classes, nullptr);
  // The extension was requested under both of its names, A and B, but its rules may be added only
  // once.
  EXPECT_EQ(s1.Main->Classes->ListOf(u"a")->Count(), 1);  // added once
  EXPECT_EQ(s2.Main->Classes, nullptr);
  // Registrations are shared by the whole process, so they are dropped here before another test
  // can see them.
  TCSSExtension::FreeExtensions();
  EXPECT_EQ(String(PageSizes[1].Name), u"A4");
  EXPECT_EQ(PageSizes[1].Width, 210);
  EXPECT_EQ(PageSizes[6].Height, 279);
}

}  // namespace
