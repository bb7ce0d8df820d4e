#include "css/stylednode.h"

#include <gtest/gtest.h>

#include "core/attributes.h"
#include "core/nodelist.h"
#include "css/css_init.h"
#include "css/elementstyle.h"
#include "css/stylesheet.h"
#include "css_test_util.h"
#include "core/dictionaries.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace {

class StyledNode : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCSS(); }
  TStyledHTMLNode* Parse(const String& Html) {
    root.Parse(Html);
    WalkElements(&root, [&](TStyledHTMLNode* e) {
      byId[ToUTF8(e->GetAttribute(u"id"))] = e;
      if (e->Attributes())
        for (Integer i = 0; i < e->Attributes()->Count; ++i)
          e->ParseAttribute(e->Attributes()->GetName(i), e->Attributes()->GetValue(i));
    });
    return &root;
  }
  TStyledHTMLNode root;
  std::map<std::string, TStyledHTMLNode*> byId;
};

TEST_F(StyledNode, PresentationalAttributes) {
  Parse(u"<p id=p align=Center bgcolor=red>x</p><table id=t align=center></table>"
        u"<body id=b marginwidth=8 text=blue><font id=f size=12pt face='Times New Roman'>y</font>"
        u"<font id=g size=x>z</font><font id=h size=1pt>w</font><td id=td valign=middle nowrap wrap=soft>v</td>"
        u"<td id=td2 valign=center wrap=hard>u</td></body>");
  EXPECT_EQ(ToUTF8(byId["p"]->VirtualSelfStyle()), "text-align:xcenter;background-color:red;");
  EXPECT_EQ(byId["t"]->VirtualSelfStyle(), u"");
  EXPECT_EQ(ToUTF8(byId["f"]->VirtualSelfStyle()), "font-family:'Times New Roman';font-size:12px;");
  EXPECT_EQ(ToUTF8(byId["g"]->VirtualSelfStyle()), "font-size:10px;");
  EXPECT_EQ(byId["h"]->VirtualSelfStyle(), u"");
  EXPECT_EQ(ToUTF8(byId["td"]->VirtualSelfStyle()), "vertical-align:middle;white-space:pre-wrap;");
  EXPECT_EQ(byId["td2"]->VirtualSelfStyle(), u"");
  struct Case {
    const char16_t* Value;
    Integer Px;
  } sizes[] = {{u"3", 16}, {u"+0", 16}, {u"+2", 24}, {u"-1", 10}, {u"0", 10}, {u"20", 20}, {u"12pt", 12}, {u"xt", 10}};
  for (const auto& c : sizes) EXPECT_EQ(TStyledHTMLNode::FontSizeAttrToPx(c.Value), c.Px) << ToUTF8(c.Value);
  EXPECT_EQ(TStyledHTMLNode::AlignLetterToHAlign(u"Justify"), thJustify);
  EXPECT_EQ(TStyledHTMLNode::AlignLetterToHAlign(u""), thLeft);
  // A second bgcolor replaces the first.
  byId["p"]->SetAttribute(u"bgcolor", u"blue");
  EXPECT_EQ(ToUTF8(byId["p"]->VirtualSelfStyle()), "text-align:xcenter;background-color:blue;");
  // The id is the list's own: the first of a doubled one stays through the
  // reading of the attributes, a set one is kept as set, and neither is style.
  Parse(u"<i id=d id=e>x</i>");
  ASSERT_TRUE(byId.count("d"));
  TStyledHTMLNode* d = byId["d"];
  EXPECT_EQ(ToUTF8(d->GetAttribute(u"id")), "d");
  EXPECT_EQ(d->Attributes()->Count, 1);
  d->SetAttribute(u"id", u"f");
  EXPECT_EQ(ToUTF8(d->GetAttribute(u"id")), "f");
  EXPECT_EQ(d->VirtualSelfStyle(), u"");
}

// Each attribute name reaches its own declaration; the margins only on body,
// and names that are none of them (or differ in length by one) give nothing.
TEST_F(StyledNode, EachPresentationalAttributeByName) {
  struct Case {
    const char16_t* Tag;
    std::vector<std::pair<const char16_t*, const char16_t*>> Attrs;
    const char* Style;
  } cases[] = {
      {u"p", {{u"background", u"a.png"}, {u"bgcolor", u"red"}}, "background-image:url(\"a.png\");background-color:red;"},
      {u"body",
       {{u"bottommargin", u"1"}, {u"leftmargin", u"2"}, {u"rightmargin", u"3"}, {u"text", u"red"}, {u"topmargin", u"4"}},
       "margin-bottom:1px;margin-left:2px;margin-right:3px;color:red;margin-top:4px;"},
      {u"body", {{u"marginheight", u"5"}}, "margin-top:5px;margin-bottom:5px;"},
      {u"body", {{u"marginwidth", u"6"}}, "margin-left:6px;margin-right:6px;"},
      {u"p",
       {{u"bottommargin", u"1"}, {u"leftmargin", u"2"}, {u"marginheight", u"5"}, {u"marginwidth", u"6"},
        {u"rightmargin", u"3"}, {u"text", u"red"}, {u"topmargin", u"4"}},
       ""},
      {u"p", {{u"color", u"red"}, {u"contenteditable", u"true"}, {u"dir", u"RTL"}},
       "color:red;contenteditable:true;direction:rtl;"},
      {u"p", {{u"face", u"A"}, {u"height", u"5"}, {u"width", u"6"}}, "font-family:'A';height:5;width:6;"},
      {u"p", {{u"family", u"B"}, {u"nowrap", u"nowrap"}}, "font-family:'B';white-space:nowrap;"},
      {u"p", {{u"ids", u"1"}, {u"colors", u"red"}, {u"href", u"h"}, {u"title", u"t"}, {u"wraps", u"soft"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUTF8(c.Tag) + " " + ToUTF8(c.Attrs[0].first));
    TStyledHTMLNode e;
    e.SetTag(String(c.Tag));
    for (const auto& [name, value] : c.Attrs) e.SetAttribute(name, value);
    EXPECT_EQ(ToUTF8(e.VirtualSelfStyle()), c.Style);
  }
}

TEST_F(StyledNode, VirtualCSS) {
  Parse(u"<p id=p>x</p>");
  TStyledHTMLNode* p = byId["p"];
  p->AddVirtualCSS2(u"background-color", u"yellow");
  p->AddVirtualCSS2(u"color", u"red");  // "color" occurs inside background-color: rewritten first
  EXPECT_EQ(ToUTF8(p->VirtualSelfStyle()), "background-color:yellow;color:red;");
  p->AddVirtualCSS(u"   ");
  EXPECT_EQ(ToUTF8(p->VirtualSelfStyle()), "background-color:yellow;color:red;");
  p->AddVirtualCSS(u"width: 10px");
  EXPECT_EQ(ToUTF8(p->VirtualSelfStyle()), "background-color:yellow;color:red;width: 10px;");
  p->AddVirtualCSS(u"color: blue;");
  EXPECT_EQ(ToUTF8(p->VirtualSelfStyle()), "background-color:yellow;width:10px;color: blue;");
}

TEST_F(StyledNode, OwnSheetsSharedAndUnique) {
  Parse(u"<p id=a style='color:red'>x</p><p id=b style='color:red'>y</p>");
  TStyledHTMLNode* a = byId["a"];
  TStyledHTMLNode* b = byId["b"];
  // The render tree's cache shares one sheet between equal style attributes.
  auto shared = std::make_shared<TCSSStyleSheet>();
  shared->Parse(u"*{color:red}", Integer(0xFF000000));
  a->SetSelfStyleSheet(shared);
  b->SetSelfStyleSheet(shared);
  shared->RefCounter = 2;
  a->AddCSS(u"margin: 1px", true);
  EXPECT_NE(a->SelfStyleSheet(), shared);
  EXPECT_EQ(shared->RefCounter.load(), 1);
  EXPECT_EQ(ToUTF8(shared->AsInlineString()), "color:red;");  // the shared sheet is unchanged
  EXPECT_EQ(ToUTF8(a->GetAttribute(u"style")), "color:red;margin:1px;");
  EXPECT_TRUE(a->Flags.Contains(efSelfStyleProcessed) || a->SelfStyleSheet());
  // The other holder keeps the sheet alive after the cache lets go of it.
  shared.reset();
  EXPECT_EQ(ToUTF8(b->SelfStyleSheet()->AsInlineString()), "color:red;");
  b->ClearCSS(u"color", true);
  EXPECT_EQ(b->GetAttribute(u"style"), u"");
  b->ClearSelfStyle();
  EXPECT_EQ(b->SelfStyleSheet(), nullptr);
  // Restyling after a rebuild reads the new rules only.
  a->SetBaseStyle(new TBaseElementStyle);
  TCSSWeightList wl;
  a->SelfStyleSheet()->GetAllSelectors(wl);
  a->BaseStyle()->SetProps(wl);
  a->AddCSS(u"color: blue");
  EXPECT_TRUE(a->BaseStyle()->FProps.empty());
  TCSSWeightList wl2;
  a->SelfStyleSheet()->GetAllSelectors(wl2);
  a->BaseStyle()->SetProps(wl2);
  Cardinal c;
  EXPECT_TRUE(a->BaseStyle()->GetColorProp(cspColor, c, false, false));
  EXPECT_EQ(c, 0xFF0000FFu);
}

// Blocks are found by the node's address: a node made where a freed one was
// (the pool hands the same room back) reads its own block, never the freed one's.
TEST_F(StyledNode, ExtrasOfANodeMadeWhereAFreedOneWas) {
  auto first = std::make_shared<TCSSStyleSheet>(), second = std::make_shared<TCSSStyleSheet>(),
       third = std::make_shared<TCSSStyleSheet>();
  auto* a = new TStyledHTMLNode;
  a->SetSelfStyleSheet(first);
  EXPECT_EQ(a->SelfStyleSheet(), first);
  delete a;
  auto* b = new TStyledHTMLNode;
  EXPECT_EQ(b->SelfStyleSheet(), nullptr);
  // Another node's block takes the room the freed block left.
  auto* other = new TStyledHTMLNode;
  other->SetSelfStyleSheet(third);
  b->SetSelfStyleSheet(second);
  EXPECT_EQ(b->SelfStyleSheet(), second);
  EXPECT_EQ(other->SelfStyleSheet(), third);
  delete b;
  delete other;
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_EQ(second.use_count(), 1);
}

// The table grows while blocks are added and closes the gaps freed blocks
// leave: every node still reads its own block, through growth and through
// frees in an order unlike the one they were added in.
TEST_F(StyledNode, ExtrasOfManyNodesThroughFreesAndGrowth) {
  std::vector<TStyledHTMLNode*> nodes;
  std::vector<std::shared_ptr<TCSSStyleSheet>> sheets;
  const auto add = [&](size_t N) {
    for (size_t i = 0; i < N; ++i) {
      nodes.push_back(new TStyledHTMLNode);
      sheets.push_back(std::make_shared<TCSSStyleSheet>());
      nodes.back()->SetSelfStyleSheet(sheets.back());
    }
  };
  const auto check = [&] {
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i]) ASSERT_EQ(nodes[i]->SelfStyleSheet(), sheets[i]) << i;
  };
  add(1500);
  check();
  for (size_t i = 0; i < nodes.size(); i += (i % 7) + 1) {
    delete nodes[i];
    nodes[i] = nullptr;
    EXPECT_EQ(sheets[i].use_count(), 1) << i;
  }
  check();
  add(3000);
  check();
  for (size_t i = nodes.size(); i-- > 0;)
    if (nodes[i] && i % 3 != 0) {
      delete nodes[i];
      nodes[i] = nullptr;
    }
  check();
  for (TStyledHTMLNode* n : nodes) delete n;
  for (const auto& s : sheets) EXPECT_EQ(s.use_count(), 1);
}

TEST_F(StyledNode, Classes) {
  Parse(u"<p id=a class=Big>x</p><p id=b>y</p><p id=c class='  A  b '>z</p><p id=d class='a B'></p>"
        u"<p id=e class='a b c'></p>");
  EXPECT_FALSE(byId["a"]->HasClass(u"Big"));
  EXPECT_TRUE(byId["a"]->HasClass(u"big"));
  byId["b"]->AddClass(u"big");
  EXPECT_EQ(byId["b"]->GetAttribute(u"class"), u" big");
  byId["b"]->AddClass(u"small");
  byId["b"]->AddClass(u"big");
  EXPECT_EQ(byId["b"]->GetAttribute(u"class"), u" big small");
  byId["b"]->RemoveClass(u"BIG");
  EXPECT_EQ(byId["b"]->GetAttribute(u"class"), u"small");
  EXPECT_FALSE(byId["b"]->Flags.Contains(efMultiClass));
  const TClassesArray& c = byId["c"]->ClassHashes();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].s, u"a");
  EXPECT_EQ(c[1].s, u"b");
  // Equal lists are one object; a change gives the element another and leaves
  // the others' list as it was.
  EXPECT_EQ(&byId["d"]->ClassHashes(), &c);
  EXPECT_NE(&byId["e"]->ClassHashes(), &c);
  byId["d"]->AddClass(u"c");
  EXPECT_EQ(&byId["d"]->ClassHashes(), &byId["e"]->ClassHashes());
  EXPECT_EQ(c.size(), 2u);
  byId["d"]->RemoveClass(u"c");
  EXPECT_EQ(&byId["d"]->ClassHashes(), &c);
  EXPECT_TRUE(byId["d"]->HasClass(u"b"));
  EXPECT_FALSE(byId["d"]->HasClass(u"c"));
  // A class set as an attribute is read from the value set, not the old one.
  byId["e"]->SetAttribute(u"class", u" Q r");
  ASSERT_EQ(byId["e"]->ClassHashes().size(), 2u);
  EXPECT_TRUE(byId["e"]->HasClass(u"q"));
  EXPECT_FALSE(byId["e"]->HasClass(u"a"));
  byId["e"]->SetAttribute(u"class", String());
  EXPECT_TRUE(byId["e"]->ClassHashes().empty());
  EXPECT_FALSE(byId["e"]->HasClass(u"a"));
  // The classes live beside the attributes: content written into a classed
  // element without children, or a class given to a text, keeps both.
  byId["d"]->SetContent(u"words");
  EXPECT_EQ(byId["d"]->Content(), u"words");
  EXPECT_TRUE(byId["d"]->HasClass(u"b"));
  TStyledHTMLNode* text = AsStyledNode(byId["a"]->GetNode(0));
  ASSERT_NE(text, nullptr);
  text->SetStyleClass(u"t u");
  EXPECT_EQ(text->Content(), u"x");
  EXPECT_TRUE(text->HasClass(u"u"));
  text->SetContent(u"y");
  EXPECT_TRUE(text->HasClass(u"t"));
  // New outer markup without a class leaves none of the old ones.
  byId["a"]->SetOuterHTML(u"<p id=a>q</p>");
  EXPECT_FALSE(byId["a"]->HasClass(u"big"));
  EXPECT_TRUE(byId["a"]->ClassHashes().empty());
}

// Many class texts in turn on one element, then earlier ones again: each
// gives its own list, whatever came between.
TEST_F(StyledNode, ClassesOfManyTexts) {
  Parse(u"<p id=a>x</p>");
  TStyledHTMLNode* e = byId["a"];
  const auto text = [](int I) { return u"k" + IntToStr(I) + (I % 2 ? u" Odd" : u""); };
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 600; i += round + 1) {
      e->SetStyleClass(text(i));
      const TClassesArray& c = e->ClassHashes();
      ASSERT_EQ(c.size(), i % 2 ? 2u : 1u) << i;
      EXPECT_EQ(c[0].s, u"k" + IntToStr(i));
      EXPECT_EQ(c[0].hash, RSHash(c[0].s.data(), Integer(c[0].s.size())));
      if (i % 2) EXPECT_EQ(c[1].s, u"odd");
    }
  e->SetStyleClass(u"a\tb");  // no space: one name with the tab in it
  ASSERT_EQ(e->ClassHashes().size(), 1u);
  e->SetStyleClass(u"a b\tc");
  EXPECT_EQ(e->ClassHashes().size(), 3u);
}

TEST_F(StyledNode, CountersAndText) {
  struct Case {
    TListStyleType Style;
    Integer N;
    const char* Text;
  } cases[] = {{lstUpperRoman, 1994, "MCMXCIV"}, {lstLowerRoman, 4, "iv"}, {lstUpperRoman, 0, ""},
               {lstLowerAlpha, 3, "c"},          {lstDecimal, -2, "-2"},   {lstUpperAlpha, 1, "A"}};
  for (const auto& c : cases) EXPECT_EQ(ToUTF8(TStyledHTMLNode::FormatCounter(c.Style, c.N)), c.Text);
  Parse(u"<ol id=o start=5><li>a</li><li>b</li><li id=l3>c</li></ol>");
  TCSSStyleSheet doc;
  doc.Parse(u"li {display:list-item} ol {list-style-type: decimal}");
  WalkElements(&root, [&](TStyledHTMLNode* e) {
    e->SetBaseStyle(new TBaseElementStyle);
    TCSSWeightList wl;
    doc.GetElementSelectors(e, wl, *doc.Main);
    e->BaseStyle()->SetProps(wl);
  });
  EXPECT_EQ(byId["l3"]->GetInnerText().substr(0, 5), u"\r\n7. ");
  TStyledHTMLNode one;
  one.Parse(u"<div><p>x</p></div>");
  TStyledHTMLNode* p = AsStyledNode(one.FindNode(u"p"));
  TStyledHTMLNode* div = AsStyledNode(one.FindNode(u"div"));
  div->SetCounter(u"n", 1);
  p->IncrementCounter(u"n");
  p->IncrementCounter(u"missing");
  EXPECT_EQ(div->Counters()[0].Value, 2);
  EXPECT_TRUE(div->Flags.Contains(efHasCounters));
}

TEST_F(StyledNode, RenamesAfterParsing) {
  Parse(u"<body><div><body id=inner>x</body></div><c:red id=cr>y</c:red></body>");
  EXPECT_EQ(byId["inner"]->Tag(), u"xbody");
  EXPECT_EQ(byId["cr"]->Tag(), u"span");
  EXPECT_EQ(ToUTF8(byId["cr"]->VirtualSelfStyle()), "color:red;");
}

TEST_F(StyledNode, Queries) {
  Parse(u"<div><p id=a class=a>x</p><div><p id=b class='a c'>y</p></div><ul><li id=c>z</li></ul></div>");
  PrepareClasses(&root);
  auto ids = [](const IPtr<THtNodeList>& l) {
    std::string r;
    for (Integer i = 0; i < l->Count(); ++i)
      r += (r.empty() ? "" : " ") + ToUTF8(static_cast<THtNode*>(l->Items(i))->GetAttribute(u"id"));
    return r;
  };
  EXPECT_EQ(ids(root.JQuery(u".a")), "a b");
  EXPECT_EQ(ids(root.JQuery(u".a", true)), "a");
  EXPECT_EQ(ids(root.JQuery(u"li, .c")), "b c");
  EXPECT_EQ(ids(root.JQuery(u"")), "");
  EXPECT_EQ(ids(root.JQuery(u"}{")), "");
  int seen = 0;
  root.JQuery(u"p", [&](THtNode*, bool& more) { more = ++seen < 1; });
  EXPECT_EQ(seen, 1);
  std::unique_ptr<THtNodeList> plain(root.GetJQueryList(u"div p", false));
  EXPECT_EQ(plain->Count(), 2);
}

TEST_F(StyledNode, LookupsAndFlags) {
  Parse(u"<div id=d lang=de><p id=p lang=''><span id=s>x</span></p></div><i id=o></i>");
  EXPECT_EQ(byId["s"]->Lang(), u"de");
  EXPECT_EQ(TStyledHTMLNode().Lang(), u"en");
  TStyledHTMLNode orphan;
  EXPECT_EQ(orphan.RootElement(), &orphan);
  // Down a subtree, its pseudo-elements' too, set and cleared; not beside it.
  TStyledHTMLNode before;
  auto* inBefore = static_cast<TStyledHTMLNode*>(before.AddNode(new TStyledHTMLNode));
  byId["p"]->SetBefore(&before);
  for (const bool v : {true, false, true}) {
    byId["d"]->SetFlag(efDrawn, v, false, true, nullptr);
    for (TStyledHTMLNode* n : {byId["d"], byId["p"], byId["s"], &before, inBefore})
      EXPECT_EQ(n->Flags.Contains(efDrawn), v);
    EXPECT_FALSE(byId["o"]->Flags.Contains(efDrawn));
  }
  byId["p"]->SetBefore(nullptr);
  byId["s"]->SetFlag(efVisible, true, true, false, nullptr);
  EXPECT_TRUE(byId["d"]->Flags.Contains(efVisible));
  // GrowtoContainer stops at a fixed-width container.
  byId["s"]->SetContainer(byId["p"]);
  byId["p"]->SetContainer(byId["d"]);
  byId["d"]->SetContainer(byId["d"]);
  byId["p"]->WritableBox().SizeFlags = sfWidthFixed;
  byId["s"]->GrowtoContainer();
  EXPECT_TRUE(byId["p"]->Box().SizeFlags & sfGrowToContainer);
  EXPECT_FALSE(byId["d"]->Box().SizeFlags & sfGrowToContainer);
  // ColumnCount: a non-positive gap plus width gives one column.
  TCSSStyleSheet s;
  s.Parse(u"div {column-width: 10px; column-gap: -10px} p {column-width: 100px; column-gap: 0}");
  for (auto* e : {byId["d"], byId["p"]}) {
    e->SetBaseStyle(new TBaseElementStyle);
    TCSSWeightList wl;
    s.GetElementSelectors(e, wl, *s.Main);
    e->BaseStyle()->SetProps(wl);
  }
  byId["p"]->WritableBox().InnerWidth = 350;
  EXPECT_EQ(byId["d"]->ColumnCount(), 1);
  EXPECT_EQ(byId["p"]->ColumnCount(), 3);
  EXPECT_THROW(byId["p"]->GetPageWidth(), EAbstractError);
  TStringList out;
  byId["s"]->DebugPrint(u" ", out);
  EXPECT_EQ(ToUTF8(out[0]), "&nbsp;<b>span</b>#s<span color=\"green\"></span> [0, 0] (0, 0, 0, 0)<br>");
}

}  // namespace
