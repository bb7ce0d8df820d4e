#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "css/builtinsheets.h"
#include "css/numconv.h"
#include "render/htglobal.h"
#include "render_test_util.h"

namespace {

// A named change made to the page between checks.
struct TStep {
  const char* What;
  std::function<void()> Do;
};

struct StyleCalc : RenderTest {
  // Every element's held declarations, pseudo-class bits (less Ignored) and
  // generated text.
  using TShot = std::vector<std::tuple<std::vector<PCSSValue>, uint64_t, String>>;
  TShot Shot(TCSSPseudo Ignored) {
    TShot r;
    Walk(Doc.get(), [&](TElement* e) {
      if (TElementStyle* s = e->IsText() ? nullptr : e->Style())
        r.push_back({s->FProps, (s->CurrentPC - Ignored).AsBits(), e->Before() ? e->Before()->GetInnerText() : String()});
    });
    return r;
  }
  // What the last pass left equals what a restyle of the whole document gives.
  void ExpectWhole(const std::string& When, TCSSPseudo Ignored = {}) {
    const TShot now = Shot(Ignored);
    Doc->RecalcStyles();
    const TShot whole = Shot(Ignored);
    ASSERT_EQ(now.size(), whole.size()) << When;
    for (size_t k = 0; k < now.size(); ++k)
      EXPECT_TRUE(now[k] == whole[k]) << When << ": element " << k << ", pseudo-classes " << std::get<1>(now[k])
                                      << " (whole: " << std::get<1>(whole[k]) << ")";
  }
};

TEST_F(StyleCalc, NodesThatNeverRenderAndNestedBodies) {
  Load(u"<html><body id=main><!--c--><script>x()</script><div id=d><body id=inner></body></div>"
       u"<svg><foreignobject id=fo><body id=fb></body></foreignobject></svg></body></html>");
  Walk(Doc.get(), [&](TElement* e) {
    if (e->TagType == htComment || e->TagType == htScript) EXPECT_EQ(e->Style()->fDisplay, dsNone);
  });
  EXPECT_EQ(Doc->BodyElement, E("main"));
  EXPECT_EQ(E("main")->Tag(), u"body");
  EXPECT_EQ(E("inner")->Tag(), u"xbody");
  EXPECT_EQ(E("fb")->Tag(), u"body");
}

// Siblings of one tag, attributes and state are matched once, unless a rule
// tested for them reads their place among the siblings: each still takes what
// its own place and attributes give (colour, ::before text), however many
// siblings before it were alike. (nth-of-type takes a position only, and an
// element without attributes is tested by no attribute rule, [a!=v] included.)
TEST_F(StyleCalc, SiblingsAlikeShareMatchesButNotPlaces) {
  const String css =
      u"p{color:#000001} p+p{color:#000002} p:nth-child(4){color:#000003} i{color:#000009}"
      u"i:not(:nth-of-type(odd)){color:#000004} b[data-y!='2']{color:#000006} b[data-x='1']{color:#000005}"
      u"u::before{content:'A'} u:nth-child(2)::before{content:'B'} s{color:#000007} s~s.k{color:#000008}"
      u"dfn:nth-child(3)::before{content:'N'} q{color:#00000a} q:empty{color:#00000b} q:last-child{color:#00000c}";
  Load(u"<div id=ps><p class=a>x</p><p class=a>x</p><p class=a>x</p><p class=a>x</p><p class=a>x</p></div>"
       u"<div id=is><i>x</i><i>x</i><i>x</i><i>x</i></div>"
       u"<div id=bs><b>x</b><b data-x=1>x</b><b>x</b><b data-x=1>x</b><b data-y=2>x</b><b>x</b></div>"
       u"<div id=us><u>x</u><u>x</u><u>x</u><u>x</u></div>"
       u"<div id=ss><s class=k>x</s><s class=k>x</s><s class=k>x</s></div>"
       u"<div id=ds><dfn>x</dfn><dfn>x</dfn><dfn>x</dfn><dfn>x</dfn><dfn>x</dfn></div>"
       u"<div id=qs><q>x</q><q></q><q>x</q><q></q><q>x</q></div>",
       css);
  const struct {
    const char* Id;
    std::vector<Cardinal> Colors;  // 0: the parent's
    std::vector<String> Before;
  } rows[] = {
      {"ps", {1, 2, 2, 3, 2}, {}},
      {"is", {4, 4, 4, 4}, {}},
      {"bs", {0, 5, 0, 5, 0, 0}, {}},
      {"us", {}, {u"A", u"B", u"A", u"A"}},
      {"ss", {7, 8, 8}, {}},
      {"ds", {}, {u"", u"", u"N", u"", u""}},
      {"qs", {10, 11, 10, 11, 12}, {}},
  };
  for (const auto& r : rows) {
    std::vector<TElement*> kids;
    for (THtNode* c : E(r.Id)->Children())
      if (auto* e = dynamic_cast<TElement*>(c); e && !e->IsText()) kids.push_back(e);
    for (size_t k = 0; k < r.Colors.size() && k < kids.size(); ++k)
      EXPECT_EQ(Color(kids[k]), r.Colors[k] ? 0xFF000000u | r.Colors[k] : Color(E(r.Id))) << r.Id << " " << k;
    for (size_t k = 0; k < r.Before.size() && k < kids.size(); ++k)
      EXPECT_EQ(kids[k]->BeforeBox() ? kids[k]->BeforeBox()->Content() : String(), r.Before[k]) << r.Id << " " << k;
    EXPECT_EQ(kids.size(), std::max(r.Colors.size(), r.Before.size())) << r.Id;
  }
  ExpectWhole("siblings alike");
}

// Elements whose ancestors are alike (tag, classes, state) are matched once
// across parents, but what a rule reads of an ancestor beyond that tells them
// apart: its place (nth-child, a sibling combinator), the value or presence of
// an attribute a condition names, an id a rule names. A style attribute still
// adds its own declarations, and inherit takes each element's parent's.
TEST_F(StyleCalc, CousinsShareMatchesButNotWhatTellsTheirAncestorsApart) {
  // A tag per row, so that no row's rules keep another's from being shared.
  const String css =
      u"code,kbd,var,samp,em,i{color:#000009} b{color:inherit} p:nth-child(2) code{color:#000001} h3+p kbd{color:#000002}"
      u"div[data-k=a] var{color:#000003} #named samp{color:#000004} [title] em{color:#000006}";
  Load(u"<div><p><code id=a1>x</code></p><p><code id=a2>x</code></p><p><code id=a3>x</code></p>"
       u"<p><code id=a4>x</code></p></div>"
       u"<div><p><kbd id=b1>x</kbd></p><h3>h</h3><p><kbd id=b2>x</kbd></p><p><kbd id=b3>x</kbd></p>"
       u"<p><kbd id=b4>x</kbd></p></div>"
       u"<div data-k=a><p><var id=c1>x</var></p></div><div data-k=b><p><var id=c2>x</var></p></div>"
       u"<div data-k=a><p><var id=c3>x</var></p></div>"
       u"<div id=named><p><samp id=d1>x</samp></p></div><div id=other><p><samp id=d2>x</samp></p></div>"
       u"<div title=t><p><em id=e1>x</em></p></div><div title=u><p><em id=e2>x</em></p></div>"
       u"<div><p><em id=e3>x</em></p></div>"
       u"<div><p><i id=f1>x</i></p><p><i id=f2 style='color:#000005'>x</i></p><p><i id=f3>x</i></p>"
       u"<p><i id=f4 style='color:#000007'>x</i></p><p><i id=f5>x</i></p></div>"
       u"<div><p><b id=g1>x</b></p><p style='color:#000005'><b id=g2>x</b></p>"
       u"<p style='color:#000007'><b id=g3>x</b></p><p><b id=g4>x</b></p></div>",
       css);
  const std::pair<const char*, Cardinal> rows[] = {{"a1", 9}, {"a2", 1}, {"a3", 9}, {"a4", 9}, {"b1", 9},
                                                   {"b2", 2}, {"b3", 9}, {"b4", 9}, {"c1", 3}, {"c2", 9},
                                                   {"c3", 3}, {"d1", 4}, {"d2", 9}, {"e1", 6}, {"e2", 6},
                                                   {"e3", 9}, {"f1", 9}, {"f2", 5}, {"f3", 9},
                                                   {"f4", 7}, {"f5", 9}, {"g1", 0}, {"g2", 5},
                                                   {"g3", 7}, {"g4", 0}};
  for (const auto& [id, color] : rows) EXPECT_EQ(Color(E(id)), 0xFF000000u | color) << id;
}

// A page of more alike-contexts than the pass's first room holds (a class per
// element, each met under two alike parents, some with the tested attribute
// under one and another attribute under the other): every element takes its
// own class's rule, and what the tested one gives, before and after the room
// grew, and the pass ends as a whole restyle does.
TEST_F(StyleCalc, ManyContextsEachTakeTheirOwnRules) {
  constexpr int kClasses = 1500;
  String css = u"[data-t] em{color:#000001}", html;
  for (int half : {0, 1}) {
    html += u"<div>";
    for (int i = 0; i < kClasses; ++i) {
      const String n = IntToStr(i);
      if (half == 0) css += u".c" + n + u"{color:#" + IntToHex(i + 16, 6) + u"}";
      const String attr = i % 5 != 0 ? u"" : half == 0 ? u" data-t" : u" data-u";
      html += u"<p id=p" + n + u"_" + IntToStr(half) + u" class=c" + n + attr +
              u"><em id=e" + n + u"_" + IntToStr(half) + u">x</em></p>";
    }
    html += u"</div>";
  }
  Load(html, css);
  std::map<String, TElement*> byId;
  Walk(Doc.get(), [&](TElement* e) { byId[e->GetAttribute(u"id")] = e; });
  for (int half : {0, 1})
    for (int i = 0; i < kClasses; ++i) {
      const String suffix = IntToStr(i) + u"_" + IntToStr(half);
      ASSERT_EQ(Color(byId.at(u"p" + suffix)), 0xFF000000u | Cardinal(i + 16)) << i << " " << half;
      const Cardinal em = i % 5 == 0 && half == 0 ? 1 : i + 16;
      ASSERT_EQ(Color(byId.at(u"e" + suffix)), 0xFF000000u | em) << i << " " << half;
    }
  ExpectWhole("many contexts");
}

// The children of a first, a middle and a last child share their matches where
// no rule can read their parent's place, and are told apart where one can: a
// compound left of the rightmost that tests the place, itself or in a
// negation, and fits the parent by tag, classes, id and ancestors.
TEST_F(StyleCalc, ChildrenOfFirstAndLastChildrenApartWhereARuleReadsTheirPlace) {
  const String css =
      u"a,kbd,var,samp,code{color:#000009} #nav > :first-child > a{color:#000001}"
      u".menu li:last-child kbd{color:#000002} li:not(:last-child) > var{color:#000003}"
      u"ol.menu > li:first-child samp{color:#000004}";
  const String three = u"<li><a>x</a><kbd>x</kbd><var>x</var><samp>x</samp><code>x</code></li>";
  Load(u"<div id=nav>" + three + three + three + u"</div><div id=other>" + three + three + three + u"</div>" +
           u"<ul class=menu>" + three + three + three + u"</ul><ol class=menu>" + three + three + three + u"</ol>",
       css);
  const struct {
    const char* Parent;
    std::vector<Cardinal> A, Kbd, Var, Samp;  // by the place of the li: first, middle, last
  } rows[] = {
      {"nav", {1, 9, 9}, {9, 9, 9}, {3, 3, 9}, {9, 9, 9}},
      {"other", {9, 9, 9}, {9, 9, 9}, {3, 3, 9}, {9, 9, 9}},
      {"ul", {9, 9, 9}, {9, 9, 2}, {3, 3, 9}, {9, 9, 9}},
      {"ol", {9, 9, 9}, {9, 9, 2}, {3, 3, 9}, {4, 9, 9}},
  };
  std::vector<TElement*> parents;
  for (THtNode* c : Doc->BodyElement->Children())
    if (auto* e = dynamic_cast<TElement*>(c); e && !e->IsText()) parents.push_back(e);
  ASSERT_EQ(parents.size(), std::size(rows));
  for (size_t r = 0; r < std::size(rows); ++r) {
    std::vector<TElement*> items;
    for (THtNode* c : parents[r]->Children())
      if (auto* e = dynamic_cast<TElement*>(c); e && !e->IsText()) items.push_back(e);
    ASSERT_EQ(items.size(), 3u) << rows[r].Parent;
    for (size_t k = 0; k < 3; ++k) {
      const std::vector<Cardinal>* want[] = {&rows[r].A, &rows[r].Kbd, &rows[r].Var, &rows[r].Samp, nullptr};
      size_t j = 0;
      for (THtNode* c : items[k]->Children())
        if (auto* e = dynamic_cast<TElement*>(c); e && !e->IsText()) {
          const Cardinal color = want[j] ? (*want[j])[k] : 9;
          EXPECT_EQ(Color(e), 0xFF000000u | color) << rows[r].Parent << " li " << k << " child " << j;
          ++j;
        }
    }
  }
}

// What a parent's place can mean to its children's rules is worked out once
// for elements matched alike, and again for one whose classes the pass
// changed: a footnote takes the class "footnote", which a rule reads.
TEST_F(StyleCalc, ChildrenOfAFootnoteFollowItsNewClass) {
  Load(u"<div><span data-x=1>x<b id=b1>b</b></span></div>"
       u"<div><span style='float:footnote'>x<b id=b2>b</b></span></div>"
       u"<div><i>i</i><span style='float:footnote'>x<b id=b3>b</b></span></div>",
       u"b{color:#000009} .footnote:first-child > b{color:#000001}");
  const std::pair<const char*, Cardinal> rows[] = {{"b1", 9}, {"b2", 1}, {"b3", 9}};
  for (const auto& [id, color] : rows) EXPECT_EQ(Color(E(id)), 0xFF000000u | color) << id;
}

// One colour per structural rule; checked after loading and again after inserts
// and a removal, which must take the pseudo-classes away as well as add them.
TEST_F(StyleCalc, StructuralPseudoClassesFollowInserts) {
  const String css =
      u"p {color:#000001} p:first-child {color:#000002} p:last-child {color:#000003}"
      u"p:only-child {color:#000004} i:first-of-type {color:#000005} i:only-of-type {color:#000006}"
      u"div:empty {color:#000007}";
  Load(u"<div id=one><p id=only>x</p></div><div id=three><p id=p1>a</p><p id=p2>b</p><p id=p3>c</p></div>"
       u"<div id=types><p id=t0>x</p><i id=i1>y</i><b>z</b></div><div id=e></div>",
       css);
  struct Row {
    const char* Id;
    Cardinal Color;
  };
  auto expect = [&](std::initializer_list<Row> rows, const char* when) {
    for (const Row& r : rows) EXPECT_EQ(Color(E(r.Id)), 0xFF000000u | r.Color) << r.Id << " " << when;
  };
  expect({{"only", 4}, {"p1", 2}, {"p2", 1}, {"p3", 3}, {"i1", 6}, {"e", 7}}, "loaded");
  // Inserts: the old first/only children lose their bits.
  auto* p0 = new TElement;
  p0->SetTag(u"p");
  E("three")->AppendChild(p0);
  auto* q = new TElement;
  q->SetTag(u"p");
  E("one")->Add(q);
  auto* i2 = new TElement;
  i2->SetTag(u"i");
  i2->SetAttribute(u"id", u"i2");
  E("types")->InsertBefore(E("i1"), i2);
  E("e")->Add(new TElement);
  Doc->RecalcStyles();
  EXPECT_EQ(Color(p0), 0xFF000002u);
  EXPECT_EQ(Color(q), 0xFF000003u);
  expect({{"only", 2}, {"p1", 1}, {"p2", 1}, {"p3", 3}, {"i2", 5}, {"i1", 0}}, "after inserts");
  EXPECT_NE(Color(E("e")), 0xFF000007u);
  // Removal: p3 goes, p2 becomes the last child.
  E("three")->DeleteChild(E("p3"));
  Doc->RecalcStyles();
  expect({{"p2", 3}}, "after removal");
}

TEST_F(StyleCalc, DisplayFixUps) {
  Load(u"<div id=flex style=\"display:flex\"><span id=inflex>x</span></div>"
       u"<span id=abs style=\"position:absolute\">a</span>"
       u"<div id=absflex style=\"position:absolute;display:flex\">b</div>"
       u"<div id=abstable style=\"position:absolute;display:table\">c</div>"
       u"<li id=floatli style=\"float:left\">d</li>"
       u"<div id=cell style=\"display:table-cell\">e</div>"
       u"<div id=rg style=\"display:table-row-group\">f</div>"
       u"<span id=fixedib style=\"position:fixed;display:inline-block\">g</span>");
  const struct {
    const char* Id;
    TDisplayStyle Display;
  } rows[] = {{"inflex", dsInlineBlock}, {"abs", dsBlock},     {"absflex", dsBlock}, {"abstable", dsTable},
              {"floatli", dsBlock},      {"cell", dsInlineBlock}, {"rg", dsBlock},   {"fixedib", dsBlock}};
  for (const auto& r : rows) EXPECT_EQ(E(r.Id)->Style()->fDisplay, r.Display) << r.Id;
  EXPECT_TRUE(E("cell")->Flags.Contains(efTableCell));
  EXPECT_TRUE(E("abs")->Flags.Contains(efStackingContext));
  EXPECT_TRUE(E("abs")->GetParent()->Flags.Contains(efHasOutOfFlowElements));
  EXPECT_TRUE(E("floatli")->GetParent()->Flags.Contains(efHasFloatElements));
}

TEST_F(StyleCalc, ZIndexLayers) {
  Load(u"<div id=rel style=\"position:relative\"><div id=z5 style=\"position:relative;z-index:5\"></div>"
       u"<div id=big style=\"position:relative;z-index:200000000\"></div>"
       u"<div id=neg style=\"position:relative;z-index:-2000000000\"></div></div>"
       u"<div id=ctx style=\"opacity:.5\"><p id=in style=\"position:relative;z-index:2\"></p></div>"
       u"<div id=flat style=\"opacity:.5\"><p></p></div>");
  EXPECT_EQ(E("rel")->Style()->ZIndex, 1);
  EXPECT_FALSE(E("rel")->Flags.Contains(efStackingContext));
  EXPECT_EQ(E("z5")->Style()->ZIndex, 16);
  EXPECT_EQ(E("big")->Style()->ZIndex, 300000001);
  // Clamped before tripling: no 32-bit overflow.
  EXPECT_EQ(E("neg")->Style()->ZIndex, -300000000 + 1);
  EXPECT_TRUE(E("ctx")->Flags.Contains(efStackingContext));
  EXPECT_EQ(E("in")->Style()->ZIndex, 6);
  EXPECT_EQ(E("ctx")->ZIndexList(), (std::vector<Integer>{0, 6}));
  // A context without raised children paints its one layer; other elements have none.
  EXPECT_EQ(E("flat")->ZIndexList(), (std::vector<Integer>{0}));
  EXPECT_TRUE(E("rel")->ZIndexList().empty());
  // A restyle starts the layers again from what the children ask for.
  E("in")->SetSelfStyle(u"position:relative;z-index:4");
  E("ctx")->SetSelfStyle(u"opacity:.5;color:red");
  Doc->RecalcStyles();
  EXPECT_EQ(E("ctx")->ZIndexList(), (std::vector<Integer>{0, 12}));
  EXPECT_FLOAT_EQ(E("in")->Style()->CalculatedOpacity, 0.5f);
  EXPECT_EQ(Doc->Style()->ZIndex, 0);  // the root
}

// A stacking context lists the layer of every element whose container walk
// meets it first (most elements under a raised one take its layer, listed
// once by that one). Through restyles of a single element, of raised
// containers and of the context itself, each raised element's layer is listed
// by its context, and a context restyled lists no other.
TEST_F(StyleCalc, ZIndexLayersOfWhatAContextHolds) {
  Load(u"<div id=ctx style='opacity:.5'>"
       u"<div id=rel style='position:relative'><p id=a>a<span>s</span></p><p id=b>b</p>"
       u"<div id=up style='position:relative;z-index:3'><p>c<i>i</i></p><p id=d>d</p></div>"
       u"<div id=inner style='opacity:.5'><p>e</p><p style='position:relative;z-index:2'>f</p></div></div>"
       u"<p id=g>g</p><div id=abs style='position:absolute'><p>h</p></div></div>");
  // The layers each context's elements ask for, by a walk from each element.
  const auto asked = [&] {
    std::map<const TStyledHTMLNode*, std::vector<Integer>> r;
    Walk(Doc.get(), [&](TElement* e) {
      if (e->IsText() || !e->Style() || e->Style()->ZIndex == 0 || e->Container() == e) return;
      for (TStyledHTMLNode* c = e->Container(); c; c = c->Container()) {
        if (c->Flags.Contains(efStackingContext) && c->Is<TElement>()) {
          std::vector<Integer>& l = r[c];
          if (l.empty()) l.push_back(0);
          if (std::find(l.begin(), l.end(), e->Style()->ZIndex) == l.end()) l.push_back(e->Style()->ZIndex);
          break;
        }
        if (c->Container() == c) break;
      }
    });
    for (auto& [c, l] : r) std::sort(l.begin(), l.end());
    return r;
  };
  const auto expectListed = [&](const std::string& When, bool Exactly) {
    const auto want = asked();
    EXPECT_FALSE(want.empty()) << When;
    for (const auto& [c, l] : want) {
      const std::vector<Integer>& listed = static_cast<const TElement*>(c)->ZIndexList();
      if (Exactly)
        EXPECT_EQ(listed, l) << When;
      else
        EXPECT_TRUE(std::includes(listed.begin(), listed.end(), l.begin(), l.end())) << When;
    }
  };
  expectListed("loaded", true);
  EXPECT_EQ(E("b")->Style()->ZIndex, 1);  // its container's
  const TStep steps[] = {
      {"one element under a raised one", [&] { E("b")->SetSelfStyle(u"color:red"); }},
      {"one element raised", [&] { E("d")->SetSelfStyle(u"position:relative;z-index:5"); }},
      {"a raised container raised further", [&] { E("up")->SetSelfStyle(u"position:relative;z-index:7"); }},
      {"a container no longer raised", [&] { E("rel")->SetSelfStyle(u"color:blue"); }},
      {"an element under none raised", [&] { E("g")->SetSelfStyle(u"position:relative;z-index:1"); }},
  };
  for (const auto& st : steps) {
    st.Do();
    Restyle();
    expectListed(st.What, false);
  }
  Doc->RecalcStyles();
  expectListed("a whole restyle", true);
}

TEST_F(StyleCalc, FootnotesAndRunningElements) {
  Load(u"<p id=p>text<span id=fn style=\"float:footnote\">note</span></p>");
  EXPECT_TRUE(E("fn")->HasClass(u"footnote"));
  EXPECT_EQ(E("fn")->Style()->fPosition, epRunning);
  EXPECT_FALSE(E("fn")->Flags.Contains(efVisible));  // not paged
  EXPECT_TRUE(E("p")->Flags.Contains(efVisible));
  // Paged: the running heading is listed once however often it is restyled, and
  // the footnote (running too) is not a heading.
  Load(u"<p id=p>text<span id=fn style=\"float:footnote\">note</span></p><div id=h>head</div>",
       u"#h{position:running(heading)}");
  Doc->Paged = true;
  Doc->RecalcStyles();
  for (int i = 0; i < 3; ++i) {
    E("h")->SetStyleCalculated(false);
    E("fn")->SetStyleCalculated(false);
    Doc->CalcStyle(Doc->Styles.get());
  }
  EXPECT_EQ(Doc->FRunningElements, std::vector<TElement*>{E("h")});
}

TEST_F(StyleCalc, PseudoElementBoxes) {
  Load(u"<p id=p>x</p><p id=n>y</p>",
       u"#p::before {content:'A' 'B'} #p::after {content:none} #n::before {content:url(data:image/png;base64,AA)}");
  TElement* p = E("p");
  ASSERT_NE(p->BeforeBox(), nullptr);
  EXPECT_EQ(p->BeforeBox()->Content(), u"AB");
  ASSERT_EQ(p->BeforeBox()->GetCount(), 1);
  EXPECT_EQ(p->BeforeBox()->GetChild(0)->Content(), u"AB");
  EXPECT_EQ(p->BeforeBox()->GetParent(), p);
  EXPECT_EQ(p->GetNodes()->IndexOf(p->BeforeBox()), -1);  // not in the child list
  // content:none keeps the box without a child.
  ASSERT_NE(p->AfterBox(), nullptr);
  EXPECT_EQ(p->AfterBox()->GetCount(), 0);
  TElement* n = E("n");
  ASSERT_NE(n->BeforeBox(), nullptr);
  ASSERT_EQ(n->BeforeBox()->GetCount(), 1);
  EXPECT_EQ(n->BeforeBox()->GetChild(0)->Tag(), u"img");
  // A text in place of the image: the child changes in place.
  Doc->Styles->Parse(u"#n::before {content:'T'}");
  Doc->StyleSheetChanged();
  Doc->NeedRecalc = false;
  Doc->RecalcStyles();
  ASSERT_EQ(n->BeforeBox()->GetCount(), 1);
  EXPECT_EQ(n->BeforeBox()->GetChild(0)->Content(), u"T");
  EXPECT_EQ(n->BeforeBox()->GetChild(0)->Tag(), u"");
  // Removing the rules frees the boxes and asks for layout.
  Doc->Styles->Clear();
  Doc->StyleSheetChanged();
  Doc->NeedRecalc = Doc->NeedRepaint = false;
  Doc->RecalcStyles();
  EXPECT_EQ(p->BeforeBox(), nullptr);
  EXPECT_EQ(p->AfterBox(), nullptr);
  EXPECT_EQ(n->BeforeBox(), nullptr);
  EXPECT_TRUE(Doc->NeedRecalc && Doc->NeedRepaint);
}

TEST_F(StyleCalc, OwnSheetsSharedByStyleText) {
  Load(u"<div id=a style=\"color:red\"></div><div id=b style=\"color:red\"></div><div id=c style=\"color:blue\">"
       u"</div><div id=bad style=\"color:green; width: ; {{ height:3px\"></div>");
  EXPECT_EQ(E("a")->SelfStyleSheet(), E("b")->SelfStyleSheet());
  EXPECT_NE(E("a")->SelfStyleSheet(), E("c")->SelfStyleSheet());
  EXPECT_GE(E("a")->SelfStyleSheet()->RefCounter.load(), 2);
  EXPECT_EQ(Color(E("b")), 0xFFFF0000u);
  EXPECT_EQ(Color(E("bad")), 0xFF008000u);  // what parsed is kept
  // A change to one makes it private; the other keeps the shared sheet.
  E("a")->AddCSS(u"color:blue");
  Doc->RecalcStyles();
  EXPECT_NE(E("a")->SelfStyleSheet(), E("b")->SelfStyleSheet());
  EXPECT_EQ(Color(E("a")), 0xFF0000FFu);
  EXPECT_EQ(Color(E("b")), 0xFFFF0000u);
  // Without shared styles every element builds its own.
  TRecordingDocument d;
  d.SharedStyles = false;
  d.AddHTML(u"<div id=x style=\"color:red\"></div><div id=y style=\"color:red\"></div>");
  TElement* x = nullptr;
  TElement* y = nullptr;
  Walk(&d, [&](TElement* e) {
    if (e->Id() == u"x") x = e;
    if (e->Id() == u"y") y = e;
  });
  EXPECT_NE(x->SelfStyleSheet(), y->SelfStyleSheet());
}

TEST_F(StyleCalc, OwnSheetsSharedByPresentationalText) {
  Load(u"<div id=p></div><div id=q></div><div id=r style=\"color:red\"></div><div id=s></div>");
  for (const char16_t* id : {u"p", u"q", u"r"}) E(ToUTF8(id).c_str())->AddVirtualCSS2(u"color", u"green");
  E("s")->AddVirtualCSS2(u"color", u"blue");
  Doc->RecalcStyles();
  EXPECT_EQ(E("p")->SelfStyleSheet(), E("q")->SelfStyleSheet());
  EXPECT_NE(E("p")->SelfStyleSheet(), E("r")->SelfStyleSheet());
  EXPECT_NE(E("p")->SelfStyleSheet(), E("s")->SelfStyleSheet());
  EXPECT_EQ(Color(E("q")), 0xFF008000u);
  EXPECT_EQ(Color(E("s")), 0xFF0000FFu);
  // A later presentational change makes the sheet private.
  E("q")->AddVirtualCSS2(u"color", u"navy");
  Doc->RecalcStyles();
  EXPECT_NE(E("p")->SelfStyleSheet(), E("q")->SelfStyleSheet());
  EXPECT_EQ(Color(E("p")), 0xFF008000u);
  EXPECT_EQ(Color(E("q")), 0xFF000080u);
}

TEST(SelfStyles, CacheStartsOverPastItsBound) {
  TSelfStyles cache;
  auto held = cache.AddSS(u"held", std::make_shared<TCSSStyleSheet>());
  for (size_t i = 0; i < TSelfStyles::kMaxSelfStyles + 10; ++i)
    cache.AddSS(IntToStr(Integer(i)), std::make_shared<TCSSStyleSheet>());
  EXPECT_LE(size_t(cache.Count()), TSelfStyles::kMaxSelfStyles);
  EXPECT_EQ(held->Key, u"held");  // still whole for its holder
  EXPECT_EQ(cache.FindSS(u"held"), nullptr);
}

TEST_F(StyleCalc, DisplayChangeAsksForFullRecalculation) {
  Load(u"<div id=a>x</div><div id=v>y</div>");
  Doc->NeedRecalc = Doc->NeedRepaint = Doc->FFullRecalc = false;
  E("a")->SetSelfStyle(u"display:none");
  E("a")->StyleChanged(true);
  EXPECT_TRUE(Restyle());
  EXPECT_TRUE(Doc->NeedRecalc && Doc->NeedRepaint && Doc->FFullRecalc);
  EXPECT_FALSE(E("a")->Flags.Contains(efVisible));
  Doc->NeedRecalc = Doc->NeedRepaint = Doc->FFullRecalc = false;
  E("v")->SetSelfStyle(u"visibility:hidden");
  E("v")->StyleChanged(true);
  EXPECT_TRUE(Restyle());
  EXPECT_TRUE(Doc->NeedRepaint);
  EXPECT_FALSE(Doc->FFullRecalc);
  // Nothing stale: nothing recomputed, nothing changed.
  EXPECT_FALSE(Restyle());
}

// The comparison with the remembered declarations decides between painting and
// layout.
TEST_F(StyleCalc, ChangedPropertiesRaiseRepaintOrRecalc) {
  Load(u"<div id=a style=\"color:red;width:10px\">x</div>");
  const struct {
    const char16_t* Style;
    bool Recalc, Repaint;
  } rows[] = {{u"color:blue;width:10px", false, true}, {u"color:blue;width:20px", true, true},
              {u"color:blue;width:20px", false, false}};
  for (const auto& r : rows) {
    Doc->NeedRecalc = Doc->NeedRepaint = false;
    E("a")->SetAttribute(u"style", r.Style);
    E("a")->SetSelfStyle(r.Style);
    E("a")->StyleChanged(true);
    EXPECT_EQ(Restyle(), r.Repaint) << ToUTF8(r.Style);
    EXPECT_EQ(Doc->NeedRecalc, r.Recalc) << ToUTF8(r.Style);
    EXPECT_EQ(Doc->NeedRepaint, r.Repaint) << ToUTF8(r.Style);
    EXPECT_TRUE(E("a")->Style()->FLastProps.empty());
    EXPECT_EQ(E("a")->Style()->FLastProps.capacity(), 0u);  // given back, not kept as room
  }
}

// A pseudo-class change restyles the element with its subtree and the siblings
// the sheets reach through + and ~; the parent and the rest stay as they are.
TEST_F(StyleCalc, HoverRestylesTheElementAndTheSiblingsSelectorsReach) {
  Load(u"<ul id=u><li id=a>1</li><li id=b>2</li><li id=c>3</li></ul>",
       u"li:hover {color:red} li:hover + li {color:blue}");
  E("a")->SetPseudoClass(pcHover, true, false);
  EXPECT_TRUE(E("u")->GetStyleCalculated());
  EXPECT_FALSE(E("b")->GetStyleCalculated());
  EXPECT_TRUE(E("c")->GetStyleCalculated());
  Restyle();
  EXPECT_EQ(Color(E("a")), 0xFFFF0000u);
  EXPECT_EQ(Color(E("b")), 0xFF0000FFu);
  E("a")->SetPseudoClass(pcHover, false, false);
  Restyle();
  EXPECT_EQ(Color(E("b")), 0xFF000000u);
  // Recursive: the whole subtree.
  E("u")->SetPseudoClass(pcActive, true, true);
  EXPECT_TRUE(E("b")->Style()->CurrentPC.Contains(pcActive));
}

// After any sequence of pseudo-class changes (set by hand, or by the pointer's
// moves with the paint's restyle after them) every element holds exactly the
// declarations and generated text a fresh restyle of the whole document gives
// it: under rules that test the state through descendant, child, adjacent and
// general sibling combinators and negations, and under a counter that only a
// hovered cell increments.
TEST_F(StyleCalc, PseudoClassChangesEndAsAWholeRestyleWould) {
  const String base = u"html,body{margin:0;padding:0;font-family:fixed;font-size:10px}"
                      u".c{display:block;height:20px;margin:0}";
  const String sheets[] = {
      u".c:hover{color:#000001} .c:hover b{color:#000002} .c:hover>i{color:#000003}"
      u".c:hover+.c{color:#000004} .c:hover+.c+.c b{color:#000005} .k:hover~.c{background-color:#000006}"
      u".c:not(:hover) i{text-decoration:underline} #g:hover .c:last-child{color:#000007}"
      u".c i:hover+b{color:#000008} .c:active~.c i{color:#000009} .c:active+.c+.c+.c{color:#00000a}",
      u"#g{counter-reset:n} .c:hover{counter-increment:n} .c b::before{content:counter(n)}"};
  String html = u"<body><div id=g>";
  for (int i = 0; i < 8; ++i) {
    const String n = IntToStr(i);
    html += u"<p id=c" + n + (i == 1 || i == 4 ? u" class='c k'>" : u" class=c>") + u"<i id=i" + n + u">i</i>x<b id=b" +
            n + u">b</b></p> ";
  }
  html += u"</div><p id=after class=c>z</p></body>";
  const struct {
    const char* Id;
    TCSSPseudoClass PC;
    bool On;
  } steps[] = {{"c1", pcHover, true},  {"c2", pcHover, true},  {"c1", pcHover, false}, {"g", pcHover, true},
               {"i3", pcHover, true},  {"c3", pcHover, true},  {"c4", pcHover, true},  {"c2", pcActive, true},
               {"c3", pcHover, false}, {"i3", pcHover, false}, {"c5", pcActive, true}, {"c2", pcActive, false},
               {"g", pcHover, false},  {"c4", pcHover, false}, {"c5", pcActive, false}, {"c2", pcHover, false}};
  const TPoint moves[] = {{3, 25}, {3, 45}, {60, 45}, {3, 85}, {3, 105}, {60, 5}, {3, 165}, {3, 300}, {3, 65}, {3, 25}};
  for (const String& sheet : sheets) {
    SCOPED_TRACE(ToUTF8(sheet.substr(0, 30)));
    Load(html, base + sheet);
    for (const auto& st : steps) {
      E(st.Id)->SetPseudoClass(st.PC, st.On, false);
      Restyle();
      ExpectWhole(std::string(st.Id) + (st.On ? " on" : " off"));
    }
    // The pointer: cell n is at 20 n (its i at the left); each paint restyles
    // what a move left stale.
    Doc->CalcSize(400, 400);
    TObject target;
    Doc->DoubleBuffered = false;
    Doc->Draw(&target, TRect{0, 0, 400, 400});
    for (const TPoint& m : moves) {
      Doc->OnMouseMove(m.X, m.Y, {});
      if (Doc->Changed) Restyle();
      ExpectWhole("move to " + std::to_string(m.X) + "," + std::to_string(m.Y));
    }
    EXPECT_TRUE(E("c1")->Style()->CurrentPC.Contains(pcHover)) << "the pointer ends over the second cell";
  }
  const auto before = [&](const char* Id) { return E(Id)->Before() ? E(Id)->Before()->GetInnerText() : String(); };
  EXPECT_NE(before("b0"), before("b5")) << "cells after the hovered one count it";
}

// A pseudo-class that no rule tests on an element like this one (by its tag,
// id and classes, negations included) restyles nothing when it changes there.
TEST_F(StyleCalc, PseudoClassChangesNoRuleCanSeeRestyleNothing) {
  const struct {
    const char16_t* Css;
    const char* Id;
    bool Restyled;
  } rows[] = {
      {u".glyph:hover .name{color:red}", "body", false},
      {u".glyph:hover .name{color:red}", "cell", true},
      {u".glyph:hover .name{color:red}", "name", false},
      {u"div.glyph.wide:hover{color:red}", "cell", false},
      {u"div.glyph.wide:hover{color:red}", "wide", true},
      {u"#cell:hover{color:red}", "cell", true},
      {u"#cell:hover{color:red}", "wide", false},
      {u"span:hover{color:red}", "name", true},
      {u":hover>span{color:red}", "body", true},
      {u".glyph:not(:hover) span{color:red}", "cell", true},
      {u".glyph:active{color:red}", "cell", false},
      {u"p:first-child{color:red}", "cell", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(ToUTF8(r.Css) + " on " + r.Id);
    Load(u"<body id=body><div id=cell class=glyph><span id=name class=name>a</span></div>"
         u"<div id=wide class='glyph wide'>b</div></body>",
         r.Css);
    Doc->Changed = false;
    E(r.Id)->SetPseudoClass(pcHover, true, false);
    EXPECT_EQ(!E(r.Id)->GetStyleCalculated(), r.Restyled);
    EXPECT_EQ(Doc->Changed, r.Restyled);
    Restyle();
    ExpectWhole("hovered");
  }
}

// A pass over what is stale (it goes down only where a style below was marked
// stale) ends as a whole restyle would after class and attribute changes, hover,
// inserts, removals, moves between parents, an element freed while stale, new
// markup and text, under descendant, child, + and ~ chains, under structural
// rules (first/last/only child, nth-child and :empty; first and only of type;
// nth of type), and under all.
TEST_F(StyleCalc, PassesOverWhatIsStaleEndAsAWholeRestyleWould) {
  const String base = u"html,body{margin:0;padding:0;font-size:10px} .c{display:block;height:20px;margin:0}";
  const String chains =
      u".k b{color:#000001} .k>i{color:#000002} .k+.c{color:#000003} .k~.c i{color:#000004}"
      u"[data-x] i{color:#000005} [data-x=on]+.c b{color:#000006} .c:hover b{color:#000007}"
      u".c:hover~.c{border-top:1px solid red} .box .c{background-color:#000008}"
      u".box>.c>i{text-decoration:underline} #h>.c:hover{height:30px}";
  const String positions =
      u".c:first-child i{color:#000011} .c:last-child b{color:#000012} .c:only-child{padding-left:1px}"
      u".c:nth-child(2){padding-top:1px} .c:nth-child(odd) b{padding-right:1px} div:empty{height:3px}"
      u"div:empty+.c{padding-bottom:3px}"
      u"p:not(:first-child) i{font-size:12px}";
  const String types = u"i:first-of-type{color:#000013} b:only-of-type{color:#000014}";
  const String nthTypes = u"p:nth-of-type(3){margin-left:1px} i:nth-of-type(2){color:#000015}";
  String html = u"<body>";
  for (int i = 0; i < 10; ++i) {
    const String n = IntToStr(i);
    if (i == 0) html += u"<div id=g class=box>";
    if (i == 6) html += u"</div><div id=h>";
    html += u"<p id=c" + n + u" class=c><i id=i" + n + u">i</i>x<b id=b" + n + u">b</b></p> ";
  }
  html += u"</div><div id=e></div><p id=after class=c>z</p></body>";
  const auto cell = [](const String& Classes) {
    auto* p = new TElement;
    p->SetTag(u"p");
    p->SetAttribute(u"class", Classes);
    for (const char16_t* tag : {u"i", u"b"}) {
      auto* c = new TElement;
      c->SetTag(tag);
      p->AppendChild(c);
    }
    return p;
  };
  const auto tagged = [](const char16_t* Tag) {
    auto* x = new TElement;
    x->SetTag(Tag);
    return x;
  };
  const auto text = [&](const String& Content) {
    auto* t = static_cast<TElement*>(Doc->GetElementClass(String(), nullptr)->Create());
    t->SetContent(Content);
    return t;
  };
  // The first and last element child of the element with that id, and one between.
  const auto first = [&](const char* Id) { return static_cast<TElement*>(E(Id)->FirstChildTag()); };
  const auto last = [&](const char* Id) { return static_cast<TElement*>(E(Id)->LastChildTag()); };
  const auto firstOf = [&](const char* Id, const char16_t* Tag) {
    for (THtNode* c : E(Id)->Children())
      if (c->Tag() == Tag) return static_cast<TElement*>(c);
    return static_cast<TElement*>(nullptr);
  };
  const auto middle = [&](const char* Id) {
    std::vector<TElement*> l;
    for (THtNode* c : E(Id)->Children())
      if (!c->Tag().empty()) l.push_back(static_cast<TElement*>(c));
    return l[l.size() / 2];
  };
  const TStep steps[] = {
      {"class added", [&] { E("c1")->AddClass(u"k"); }},
      {"class added further on", [&] { E("c7")->AddClass(u"k"); }},
      {"attribute set", [&] { E("c3")->SetAttribute(u"data-x", u"on"); }},
      {"attribute changed", [&] { E("c3")->SetAttribute(u"data-x", u"off"); }},
      {"hover", [&] { E("c2")->SetPseudoClass(pcHover, true, false); }},
      {"class removed", [&] { E("c1")->RemoveClass(u"k"); }},
      {"inserted", [&] { E("g")->InsertBefore(E("c4"), cell(u"c k")); }},
      {"removed after a .k", [&] { E("g")->DeleteChild(E("c4")); }},
      {"moved to another parent", [&] { E("h")->InsertBefore(E("c8"), E("c2")); }},
      {"nested box moved into a cell", [&] { E("c6")->AppendChild(E("g")); }},
      {"freed while stale", [&] {
         E("c7")->SetAttribute(u"data-x", u"on");
         E("h")->DeleteChild(E("c7"));
       }},
      {"inner markup", [&] { E("c0")->SetInnerHTML(u"<i id=n1>n</i><b>m</b>"); }},
      {"child made in place", [&] { E("c3")->CreateChild(nullptr)->SetTag(u"i"); }},
      {"appended to the body", [&] { E("after")->GetParent()->AppendChild(cell(u"c k")); }},
      {"hover left", [&] { E("c2")->SetPseudoClass(pcHover, false, false); }},
      {"appended", [&] { E("h")->Add(cell(u"c")); }},
      {"inserted at the front", [&] { E("h")->InsertBefore(first("h"), cell(u"c")); }},
      {"first child removed", [&] { E("h")->DeleteChild(first("h")); }},
      {"last child removed", [&] { E("h")->DeleteChild(last("h")); }},
      {"middle child removed", [&] { E("h")->DeleteChild(middle("h")); }},
      {"moved to the front of another parent", [&] { E("g")->InsertBefore(first("g"), last("h")); }},
      {"moved to the end of another parent", [&] { E("h")->Add(first("g")); }},
      {"moved within its parent", [&] { E("h")->InsertBefore(first("h"), last("h")); }},
      {"text into an empty element", [&] { E("e")->Add(text(u"t")); }},
      {"text taken out", [&] { E("e")->DeleteChild(E("e")->GetNode(0)); }},
      {"untagged child made in place", [&] { E("e")->CreateChild(nullptr); }},
      {"element into an empty element", [&] { E("e")->Add(tagged(u"p")); }},
      {"inner markup emptied", [&] { E("e")->SetInnerHTML(String()); }},
      {"inner markup into an empty element", [&] { E("e")->SetInnerHTML(u"<b>x</b>"); }},
      {"another type put first", [&] { E("c5")->InsertBefore(first("c5"), tagged(u"b")); }},
      {"the same type put second", [&] { E("c5")->InsertBefore(firstOf("c5", u"i"), tagged(u"i")); }},
      {"a third of the type put before the others", [&] { E("c5")->InsertBefore(firstOf("c5", u"i"), tagged(u"i")); }},
      {"first of a type removed", [&] { E("c5")->DeleteChild(firstOf("c5", u"i")); }},
      {"a lone one of its type removed", [&] { E("c5")->DeleteChild(E("c5")->LastChildTag()); }},
      {"first child removed, the next of another type", [&] { E("c5")->DeleteChild(first("c5")); }},
      {"a div put between the cells", [&] { E("h")->InsertBefore(middle("h"), tagged(u"div")); }},
      {"outer markup with another tag", [&] { middle("h")->SetOuterHTML(u"<div class=c><b>o</b></div>"); }},
      {"markup appended", [&] { E("h")->AddHTML(u"<p class=c><i>a</i></p><div></div>"); }},
      {"markup put first", [&] { E("h")->InsertHTML(u"<p class=c><i>f</i></p>"); }},
      {"markup with rules of its own", [&] { E("h")->AddHTML(u"<style>.c b{color:#000021}</style><p class=c>s</p>"); }},
  };
  // Apart first, since rules for positions also restyle what those for types would.
  const String sheets[] = {base + chains, base + positions, base + types, base + nthTypes,
                           base + chains + positions + types + nthTypes};
  for (int k = 0; k < 5; ++k) {
    Load(html, sheets[k]);
    // The bits of pseudo-classes no rule tests are not kept up to date.
    const TCSSPseudo unseen =
        StructuralPseudoClasses - DefaultStyleSheet()->StructuralTested - Doc->Styles->StructuralTested;
    for (const auto& st : steps) {
      st.Do();
      Restyle();
      ExpectWhole("sheet " + std::to_string(k) + ": " + st.What, unseen);
    }
  }
}

TEST_F(StyleCalc, KeyframeAnimationsRegisterWithTheDocument) {
  Load(u"<div id=a style=\"animation: spin 2s\"></div>",
       u"@keyframes spin {from {color:red} to {color:blue}}");
  EXPECT_NE(std::find(Doc->Calls.begin(), Doc->Calls.end(), "animation a"), Doc->Calls.end());
  EXPECT_EQ(Color(E("a")), 0xFFFF0000u);  // the current (first) frame
}

TEST_F(StyleCalc, MediaBranchesFollowTheClientWidth) {
  Doc->ClientWidth = 1200;
  Load(u"<p id=p>x</p>", u"p {color:red} @media (max-width: 900px) { p {color:blue} }");
  EXPECT_EQ(Color(E("p")), 0xFFFF0000u);
  Doc->ClientWidth = 800;
  Doc->RecalcStyles();
  Doc->Flags.Exclude(efStyleCalculated);
  Restyle();
  EXPECT_EQ(Color(E("p")), 0xFF0000FFu);
}


// A text's font sits in its shared look: texts of one look and font hold one
// object, a bold text its own font; a style pass keeps each text's font until
// the next layout applies one, a colour change keeps it, and dropping one
// text's font leaves the others'.
TEST_F(StyleCalc, TextsKeepTheirOwnFontInASharedLook) {
  Load(u"<body><p>a1<b>b1</b>a2<span>s1</span></p></body>", u"p{font-size:13px} b{font-weight:bold}");
  Doc->CalcSize(400, 400);
  std::vector<TTextElement*> t;
  Walk(Doc.get(), [&](TElement* e) {
    if (e->IsText() && !e->Content().empty()) t.push_back(static_cast<TTextElement*>(e));
  });
  ASSERT_EQ(t.size(), 4u);
  TTextElement *a1 = t[0], *b1 = t[1], *a2 = t[2], *s1 = t[3];
  ASSERT_TRUE(a1->Font() && b1->Font());
  EXPECT_EQ(a1->Font(), a2->Font());
  EXPECT_EQ(&a1->TextStyle(), &a2->TextStyle());
  EXPECT_NE(a1->Font(), b1->Font());
  EXPECT_EQ(a1->Font(), s1->Font());
  const std::vector<THtFont*> before = {a1->Font(), b1->Font(), a2->Font(), s1->Font()};
  Doc->RecalcStyles();
  EXPECT_EQ((std::vector<THtFont*>{a1->Font(), b1->Font(), a2->Font(), s1->Font()}), before);
  a1->SetTextColors(0xFF112233, 0xFF445566);
  EXPECT_EQ(a1->Font(), before[0]);
  EXPECT_EQ(a1->TextStyle().Color, 0xFF112233u);
  EXPECT_NE(a2->TextStyle().Color, 0xFF112233u);
  a1->ClearMatrices();
  EXPECT_EQ(a1->Font(), nullptr);
  EXPECT_EQ(a1->TextStyle().Color, 0xFF112233u);
  EXPECT_EQ(a2->Font(), before[2]);
  EXPECT_EQ(b1->Font(), before[1]);
}

// Texts whose families take turns (a text font, a code font, a third) each
// measure in their own parent's family, also after one family's declaration
// is replaced.
TEST_F(StyleCalc, TextsOfFamiliesInTurnsMeasureInTheirOwn) {
  Load(u"<body><p id=p>a<code>c</code>a<i>s</i>a<code>c</code><i>s</i><code>c</code>a</p></body>",
       u"p{font-family:serif} code{font-family:monospace} i{font-family:sans-serif}");
  // The family each text's font has, by the text's letter.
  const auto families = [&] {
    Doc->CalcSize(400, 400);
    std::map<String, std::vector<String>> r;
    Walk(Doc.get(), [&](TElement* e) {
      if (!e->IsText() || e->Content().empty()) return;
      auto* t = static_cast<TTextElement*>(e);
      r[t->Content()].push_back(t->Font() ? t->Font()->Family() : String());
    });
    return r;
  };
  const auto one = [](const std::vector<String>& F) {
    return !F.empty() && !F[0].empty() && std::count(F.begin(), F.end(), F[0]) == std::ptrdiff_t(F.size());
  };
  auto f = families();
  ASSERT_TRUE(one(f[u"a"]) && one(f[u"c"]) && one(f[u"s"]));
  EXPECT_NE(f[u"a"][0], f[u"c"][0]);
  EXPECT_NE(f[u"a"][0], f[u"s"][0]);
  EXPECT_NE(f[u"c"][0], f[u"s"][0]);
  const String code = f[u"c"][0], sans = f[u"s"][0];
  E("p")->SetAttribute(u"style", u"font-family:monospace");
  Restyle();
  f = families();
  ASSERT_TRUE(one(f[u"a"]) && one(f[u"c"]) && one(f[u"s"]));
  EXPECT_EQ(f[u"a"][0], code);
  EXPECT_EQ(f[u"c"][0], code);
  EXPECT_EQ(f[u"s"][0], sans);
}
}  // namespace

// Text nodes take colours, spacing, overflow, direction and writing mode from
// their parent's style, worked out once per parent in a pass and, for what an
// element declares not itself, from its parent's answers: every text node must
// still hold what its parent's style answers itself, through class changes, a
// text node moved to another parent and a pseudo box's text.
TEST_F(StyleCalc, TextNodesTakeTheirParentsTextStyle) {
  const String css =
      u"body{color:#000010} .red{color:#000020;text-decoration-color:#000030} .inh{color:inherit}"
      u".cur{text-decoration-color:currentColor} .rtl{direction:rtl} .vert{writing-mode:vertical-rl}"
      u".ell{text-overflow:ellipsis;letter-spacing:0.5em;word-spacing:3px;font-size:10px}"
      u".k .sw{color:#000040} #s::after{content:'z'}";
  Load(u"<body><div id=a class=red>a1<b id=b>b1<i id=i class=inh>i1</i>b2</b>a2<span id=s class=cur>s1</span>a3"
       u"</div><div id=r class='rtl vert'>r1<p id=e class=ell>e1<em>m1</em>e2"
       u"<span style='letter-spacing:2px;direction:ltr'>l1<u>u1</u></span></p>r2</div>"
       u"<div id=k><span class=sw>w1</span><div style='transition:color 1s'>t1<i>t2</i></div></div></body>",
       css);
  const auto text = [&](const char16_t* Content) -> TTextElement* {
    TTextElement* r = nullptr;
    Walk(Doc.get(), [&](TElement* e) {
      if (!r && e->IsText() && e->Content() == Content) r = static_cast<TTextElement*>(e);
    });
    return r;
  };
  // The parent style's own answers.
  const auto expectAsParent = [&](const std::string& When) {
    std::vector<TElement*> texts;
    Walk(Doc.get(), [&](TElement* e) {
      if (e->IsText() && e->GetStyle()) texts.push_back(e);
      if (e->After())
        for (THtNode* c : e->After()->Children()) texts.push_back(static_cast<TElement*>(c));
    });
    ASSERT_TRUE(E("s")->After() && E("s")->After()->GetCount() == 1) << When;  // the pseudo box's text
    for (TElement* e : texts) {
      auto* t = static_cast<TTextElement*>(e);
      TElementStyle* S = t->GetStyle();
      const std::string what = When + ": " + ToUTF8(t->Content());
      EXPECT_EQ(t->TextStyle().Color, S->TextColor()) << what;
      EXPECT_EQ(t->TextStyle().DecorationColor, S->TextDecorationColor()) << what;
      EXPECT_EQ(t->TextStyle().Overflow, S->TextOverflow()) << what;
      EXPECT_EQ(t->TextStyle().RTL, S->Direction() == cdRTL) << what;
      EXPECT_EQ(t->TextStyle().WritingMode, S->WritingMode()) << what;
      EXPECT_EQ(t->TextStyle().LetterSpacing, S->LetterSpacing().GetPx()) << what;
      EXPECT_EQ(t->TextStyle().WordSpacing, S->WordSpacing().GetPx()) << what;
    }
    // Texts that look alike, of one parent or of several, hold one style object.
    for (TElement* a : texts)
      for (TElement* b : texts) {
        const THtTextStyle &x = static_cast<TTextElement*>(a)->TextStyle(),
                           &y = static_cast<TTextElement*>(b)->TextStyle();
        EXPECT_EQ(x == y, &x == &y) << When << ": " << ToUTF8(a->Content()) << ", " << ToUTF8(b->Content());
      }
  };
  struct Row {
    const char16_t* Text;
    Cardinal Color, Decoration;
    bool RTL;
    TCSSWritingMode Mode;
    TCSSTextOverflow Overflow;
    Single Letter;
  };
  const auto expectRows = [&](std::initializer_list<Row> Rows, const std::string& When) {
    for (const Row& r : Rows) {
      TTextElement* t = text(r.Text);
      ASSERT_TRUE(t) << ToUTF8(r.Text);
      const std::string what = When + ": " + ToUTF8(r.Text);
      EXPECT_EQ(t->TextStyle().Color, 0xFF000000u | r.Color) << what;
      EXPECT_EQ(t->TextStyle().DecorationColor, 0xFF000000u | r.Decoration) << what;
      EXPECT_EQ(t->TextStyle().RTL, r.RTL) << what;
      EXPECT_EQ(t->TextStyle().WritingMode, r.Mode) << what;
      EXPECT_EQ(t->TextStyle().Overflow, r.Overflow) << what;
      EXPECT_EQ(t->TextStyle().LetterSpacing, r.Letter) << what;
    }
  };
  expectAsParent("loaded");
  // Inherited colour and an inherit keyword reach the text below; decoration
  // colour and overflow are the parent's own.
  expectRows({{u"a1", 0x20, 0x30, false, wmHorizontalTB, toClip, 0},
              {u"b1", 0x20, 0x20, false, wmHorizontalTB, toClip, 0},
              {u"i1", 0x20, 0x20, false, wmHorizontalTB, toClip, 0},
              {u"a3", 0x20, 0x30, false, wmHorizontalTB, toClip, 0},
              {u"r1", 0x10, 0x10, true, wmVerticalRL, toClip, 0},
              {u"e2", 0x10, 0x10, true, wmVerticalRL, toEllipsis, 5},
              {u"m1", 0x10, 0x10, true, wmVerticalRL, toClip, 5},
              {u"l1", 0x10, 0x10, false, wmVerticalRL, toClip, 2},
              {u"u1", 0x10, 0x10, false, wmVerticalRL, toClip, 2},
              {u"w1", 0x10, 0x10, false, wmHorizontalTB, toClip, 0},
              {u"t2", 0x10, 0x10, false, wmHorizontalTB, toClip, 0}},
             "loaded");
  const TStep steps[] = {
      {"class removed", [&] { E("a")->RemoveClass(u"red"); }},
      {"ancestor's class added", [&] { E("k")->AddClass(u"k"); }},
      {"text moved to another parent", [&] { E("e")->InsertBefore(text(u"e2"), text(u"a2")); }},
      {"direction taken away", [&] { E("r")->RemoveClass(u"rtl"); }},
  };
  for (const auto& st : steps) {
    st.Do();
    Restyle();
    expectAsParent(st.What);
  }
  expectRows({{u"a1", 0x10, 0x10, false, wmHorizontalTB, toClip, 0},
              {u"i1", 0x10, 0x10, false, wmHorizontalTB, toClip, 0},
              {u"a2", 0x10, 0x10, false, wmVerticalRL, toEllipsis, 5},
              {u"r1", 0x10, 0x10, false, wmVerticalRL, toClip, 0},
              {u"w1", 0x40, 0x40, false, wmHorizontalTB, toClip, 0},
              {u"u1", 0x10, 0x10, false, wmVerticalRL, toClip, 2}},
             "after the changes");
}

// Parents whose looks for their texts differ in one field each, in turns: the
// texts of alike parents hold one look, those of parents that differ never
// share one (the pass compares the looks it gave last before asking the
// thread's table).
TEST_F(StyleCalc, TextsOfParentsThatLookApartHoldLooksApart) {
  const char16_t* kinds[] = {u"", u"color:#123", u"text-decoration-color:#456", u"letter-spacing:1px",
                             u"word-spacing:1px", u"direction:rtl", u"writing-mode:vertical-rl",
                             u"text-overflow:ellipsis", u"text-align:justify", u"text-transform:uppercase",
                             u"line-height:2", u"line-height:3", u"line-height:20px", u"font-family:serif"};
  const size_t n = std::size(kinds);
  String html = u"<body>";
  for (int round = 0; round < 3; ++round)
    for (size_t k = 0; k < n; ++k) html += u"<p style='" + String(kinds[k]) + u"'>t</p>";
  Load(html, u"body{font:10px fixed}");
  std::vector<const THtTextLook*> looks;
  Walk(Doc.get(), [&](TElement* e) {
    // (A text's style is the text part of its look.)
    if (e->IsText() && e->Content() == u"t")
      looks.push_back(&static_cast<const THtTextLook&>(static_cast<TTextElement*>(e)->TextStyle()));
  });
  ASSERT_EQ(looks.size(), 3 * n);
  for (size_t i = 0; i < looks.size(); ++i)
    for (size_t j = 0; j < looks.size(); ++j) {
      EXPECT_EQ(looks[i] == looks[j], i % n == j % n) << ToUTF8(kinds[i % n]) << " / " << ToUTF8(kinds[j % n]);
      EXPECT_EQ(*looks[i] == *looks[j], i % n == j % n) << ToUTF8(kinds[i % n]) << " / " << ToUTF8(kinds[j % n]);
    }
}

// A text keeps its parent's line-height as the style pass read it, mostly
// taken from the enclosing element's answer: it must equal what the parent's
// style answers itself where an inline box and a block tell a number apart
// (an inline box floors one below 1.2), for numbers on both sides of 1.2, and
// after the declarations change.
TEST_F(StyleCalc, TextsTakeTheirParentsLineHeight) {
  const String css =
      u".n1{line-height:1} .n12{line-height:1.2} .n15{line-height:1.5} .px{line-height:20px}"
      u".em{line-height:2em;font-size:10px} .nm{line-height:normal} .f{font:12px/1.1 serif} i{display:block}";
  String body;
  for (const char16_t* c : {u"n1", u"n12", u"n15", u"px", u"em", u"nm", u"f"})
    body += String(u"<div class=") + c + u">d<span>s<i>i<b>b</b>i</i>s</span>d</div>" + u"<span class=" + c +
            u">s<i>i<span>t<i>j</i></span></i>s</span>";
  Load(u"<!DOCTYPE html><body>" + body + u"</body>", css);
  const auto expectAsParent = [&](const std::string& When) {
    Integer texts = 0;
    Walk(Doc.get(), [&](TElement* e) {
      if (!e->IsText() || !e->GetStyle()) return;
      auto* t = static_cast<TTextElement*>(e);
      TMeasure lh = t->GetStyle()->LineHeight();
      THtTextLook::TLineHeightKind kind, want = THtTextLook::lhLength;
      Single factor = 0, wantFactor = 0;
      if (lh.GetAuto() || lh.Flags.Contains(mfInitial)) {
        want = THtTextLook::lhNormal;
      } else if (lh.FMUnit == muNone) {
        want = THtTextLook::lhNumber;
        wantFactor = lh.FValue;
      } else {
        want = THtTextLook::lhPixels;
        wantFactor = lh.GetPx();
      }
      const std::string what = When + ": text " + ToUTF8(t->Content()) + " of " + ToUTF8(t->GetParent()->Tag()) +
                               " " + std::to_string(texts);
      ASSERT_TRUE(t->StyleLineHeight(kind, factor)) << what;
      EXPECT_EQ(kind, want) << what;
      EXPECT_EQ(factor, wantFactor) << what;
      ++texts;
    });
    EXPECT_EQ(texts, 7 * 12) << When;
  };
  expectAsParent("loaded");
  Walk(Doc.get(), [&](TElement* e) {
    if (e->Tag() == u"div" && e->HasClass(u"n1")) e->RemoveClass(u"n1");
    if (e->Tag() == u"span" && e->HasClass(u"n15")) e->AddClass(u"n1");
  });
  Restyle();
  expectAsParent("classes changed");
}

// Layout gives a text's blocks the line box of its font under its parent's
// line-height, texts of one look and font the answer given last: each must
// hold what the font and the style give it, also after the line-heights and a
// font's own metrics change.
TEST_F(StyleCalc, TextBlocksTakeTheirFontsLineBox) {
  Load(u"<!DOCTYPE html><body><p class=a>a1<code>c1</code>a2<code>c2</code>a3</p><p class=b>b1<em>e1</em>b2</p>"
       u"<div class=c>d1<span>s1</span>d2</div><p class=a>a4<code>c3</code></p></body>",
       u".a{line-height:1.5} .b{line-height:20px;font-size:14px} .c{font-size:11px} code{font-size:0.9em}"
       u" .x{line-height:normal} .y{line-height:30px}");
  std::vector<TTextElement*> texts;
  Walk(Doc.get(), [&](TElement* e) {
    if (e->IsText() && !e->Content().empty()) texts.push_back(static_cast<TTextElement*>(e));
  });
  ASSERT_EQ(texts.size(), 13u);
  const auto expectAsFont = [&](const std::string& When) {
    for (TTextElement* t : texts) {
      ASSERT_TRUE(t->Font()) << When;
      Single h, a;
      FontLineMetrics(t->Font(), t->GetStyle(), true, h, a);
      EXPECT_EQ(t->BlockHeight(), h) << When << ": " << ToUTF8(t->Content());
      EXPECT_EQ(t->BlockAscent(), a) << When << ": " << ToUTF8(t->Content());
    }
  };
  Doc->CalcSize(600, 400);
  expectAsFont("laid out");
  Walk(Doc.get(), [&](TElement* e) {
    if (e->HasClass(u"a")) e->AddClass(u"x");
    if (e->HasClass(u"b")) e->AddClass(u"y");
  });
  Restyle();
  Doc->CalcSize(600, 400);
  expectAsFont("line-heights changed");
  Doc->CalcSize(550, 400);
  expectAsFont("laid out again");
  // A font whose metrics change (as a scale change may) gives its texts new boxes.
  THtFont* f = texts[0]->Font();
  const Single ascent = f->Ascent;
  f->Ascent += 3;
  Doc->CalcSize(500, 400);
  expectAsFont("a font's ascent changed");
  f->Ascent = ascent;
  Doc->CalcSize(600, 400);
  expectAsFont("and back");
}

// An element is vertical when its writing mode is, declared or inherited, also
// after an ancestor's changes.
TEST_F(StyleCalc, VerticalFlagFollowsTheWritingMode) {
  Load(u"<body><div id=a><p id=p><span id=s>x<b id=b>y</b></span><i id=h class=h>z<u id=u>w</u></i></p></div>"
       u"</body>",
       u".v{writing-mode:vertical-rl} .h{writing-mode:horizontal-tb} .l{writing-mode:vertical-lr}");
  const auto expectFlags = [&](const char* When, std::initializer_list<const char*> Vertical) {
    Walk(Doc.get(), [&](TElement* e) {
      if (e->IsText() || !e->Style()) return;
      const std::string id = ToUTF8(e->GetAttribute(u"id"));
      const bool want = std::find_if(Vertical.begin(), Vertical.end(), [&](const char* v) { return id == v; }) !=
                        Vertical.end();
      EXPECT_EQ(e->Flags.Contains(efVertical), want) << When << ": " << (id.empty() ? ToUTF8(e->Tag()) : id);
      EXPECT_EQ(e->Flags.Contains(efVertical), e->Style()->WritingMode() != wmHorizontalTB) << When << ": " << id;
    });
  };
  expectFlags("loaded", {});
  E("a")->AddClass(u"v");
  Restyle();
  expectFlags("vertical above", {"a", "p", "s", "b"});
  E("s")->AddClass(u"l");
  E("h")->RemoveClass(u"h");
  Restyle();
  expectFlags("changed below", {"a", "p", "s", "b", "h", "u"});
  E("a")->RemoveClass(u"v");
  Restyle();
  expectFlags("vertical taken away", {"s", "b"});
}

// Attributes are applied from a copy (a few on the stack, more on the heap):
// every one counts, the last of a long list as much as the first.
TEST_F(StyleCalc, EveryAttributeOfALongListApplies) {
  for (int n : {1, 8, 9, 20}) {
    String attrs;
    for (int i = 0; i < n - 1; ++i) attrs += u" data-a" + IntToStr(i) + u"=v" + IntToStr(i);
    Load(u"<body><div id=x" + attrs + u" class=k bgcolor=#000003>t</div></body>", u".k{color:#000002}");
    TElement* x = E("x");
    ASSERT_TRUE(x) << n;
    EXPECT_EQ(Color(x), 0xFF000002u) << n;
    EXPECT_EQ(x->Style()->BackgroundColor(), 0xFF000003u) << n;
  }
}

// The font sizes a pass leaves, where a zoom, a keyframe frame or a transition
// sizes the font, and where an element whose container changed (its first
// pass) asks for its size again; a whole restyle finds the container unchanged
// (a zoomed size is kept before zoom then) and the animation's first frame over.
TEST_F(StyleCalc, FontSizesOfAPassStay) {
  Load(u"<body><div id=z class=z><span id=zs class=em>a</span></div><div id=a class=a><b id=ab class=em>b</b></div>"
       u"<p id=t class=t><i id=ti class=em>c</i></p><p id=p><u id=pu>d</u></p></body>",
       u"html{font-size:20px} .z{zoom:2;font-size:12px} .em{font-size:1.5em} .a{animation:grow 2s}"
       u"@keyframes grow{from{font-size:30px} to{font-size:40px}} .t{font-size:10px;transition:font-size 1s}");
  const struct {
    const char* Id;
    Single First, Restyled;
  } cases[] = {{"z", 12, 6},   {"zs", 36, 9},  {"a", 30, 20}, {"ab", 45, 30},
               {"t", 10, 10},  {"ti", 15, 15}, {"p", 20, 20}, {"pu", 20, 20}};
  for (const auto& c : cases) EXPECT_EQ(E(c.Id)->Style()->IntFontSize, c.First) << c.Id;
  E("p")->AddClass(u"em");
  E("t")->SetAttribute(u"style", u"font-size:16px");
  Doc->RecalcStyles();
  for (const auto& c : cases)
    if (c.Id[0] != 'p' && c.Id[0] != 't') EXPECT_EQ(E(c.Id)->Style()->IntFontSize, c.Restyled) << c.Id;
  EXPECT_EQ(E("p")->Style()->IntFontSize, 30);
  EXPECT_EQ(E("pu")->Style()->IntFontSize, 30);
  EXPECT_EQ(E("ti")->Style()->IntFontSize, 24);
}

// One rem is the root element's font size, the nearest html element above
// (RootElement): a pass keeps it on each style, and after changes to the root's
// size, to where an element sits and to nested roots it answers as that walk
// does, for the lengths of each element (1rem margins) as for the kept byte.
TEST_F(StyleCalc, RemFollowsTheRootElementAfterChanges) {
  Load(u"<html id=root><body id=body><div id=n><p id=p>a<b id=b>b</b></p></div></body></html>",
       u"*{margin-left:1rem} html{font-size:20px} .big{font-size:30px} .huge{font-size:300px}");
  auto* inner = new TElement;
  inner->SetTag(u"html");
  inner->SetAttribute(u"id", u"inner");
  inner->SetAttribute(u"style", u"font-size:10px");
  E("n")->AppendChild(inner);
  auto* q = new TElement;
  q->SetTag(u"q");
  q->SetAttribute(u"id", u"q");
  inner->AppendChild(q);
  Restyle();
  const auto expectWalk = [&](const std::string& When) {
    Walk(Doc.get(), [&](TElement* e) {
      TElementStyle* s = e->IsText() || e->StyleShared() ? nullptr : e->Style();
      if (!s || !e->Parent()) return;
      const TBaseElementStyle* rs = e->RootElement()->BaseStyle();
      const Single rem = rs ? Single(RoundAwayToInt(double(rs->IntFontSize) * rs->Zoom)) : 13;
      const std::string id = ToUTF8(e->GetAttribute(u"id"));
      EXPECT_EQ(s->GetMeasurePx(cspMarginLeft), rem) << When << ": " << id;
      if (s->RemPx != TBaseElementStyle::kRemUnknown) EXPECT_EQ(s->RemPx, rem) << When << ": " << id;
    });
  };
  expectWalk("loaded");
  EXPECT_EQ(E("b")->Style()->GetMeasurePx(cspMarginLeft), 20);
  EXPECT_EQ(E("q")->Style()->GetMeasurePx(cspMarginLeft), 10);
  const TStep steps[] = {
      {"root made bigger", [&] { E("root")->AddClass(u"big"); }},
      {"nested root resized", [&] { E("inner")->SetAttribute(u"style", u"font-size:12px"); }},
      {"moved out of the nested root", [&] { E("body")->AppendChild(E("q")); }},
      {"moved into the nested root", [&] { E("inner")->AppendChild(E("p")); }},
      {"root past a byte", [&] { E("root")->AddClass(u"huge"); }},
      {"a root by its new tag", [&] {
         E("root")->RemoveClass(u"huge");
         E("n")->SetTag(u"html");
         E("n")->SetAttribute(u"style", u"font-size:14px");
       }},
      {"nested root taken out", [&] { E("n")->DeleteChild(E("inner")); }},
  };
  for (const auto& st : steps) {
    st.Do();
    Restyle();
    expectWalk(std::string(st.What) + ", restyled");
    Doc->RecalcStyles();
    expectWalk(std::string(st.What) + ", whole");
  }
}

// Elements of one context take their cascade's border, background, margin and
// padding sets; each equals what the element's own declarations give
// (UpdateGeneralProps), also where the sets read the parent or the border
// widths, and after restyles that take the declarations away.
TEST_F(StyleCalc, GeneralPropertiesOfASharedCascade) {
  Load(u"<body><div id=d class=bg><p class=i id=p1>a</p><p class=i id=p2>b</p></div><div id=e>"
       u"<p class=i id=p3>c</p><p class=b id=p4>d</p><p class=b0 id=p5>e</p><p class=m id=p6>f</p>"
       u"<p class=pad id=p7>g</p><p id=p8>h</p><span class=b id=s1>i</span></div></body>",
       u".bg{background-color:#eee} .i{background-color:inherit} .b{border:1px solid red}"
       u".b0{border-top:0 solid red;border-style:none} .m{margin:5%} .pad{padding:2px 10%} .none{background:none}");
  const auto expectOwn = [&](const std::string& When) {
    Walk(Doc.get(), [&](TElement* e) {
      TElementStyle* s = e->IsText() || e->StyleShared() ? nullptr : e->Style();
      if (!s) return;
      const auto general = s->GeneralProps, relative = s->RelativeProps;
      s->UpdateGeneralProps();
      const std::string id = ToUTF8(e->GetAttribute(u"id"));
      EXPECT_EQ(general, s->GeneralProps) << When << ": " << id;
      EXPECT_EQ(relative, s->RelativeProps) << When << ": " << id;
    });
  };
  expectOwn("loaded");
  EXPECT_TRUE(E("p1")->Style()->GeneralProps.Contains(cgBackground));
  EXPECT_FALSE(E("p3")->Style()->GeneralProps.Contains(cgBackground));
  EXPECT_TRUE(E("p4")->Style()->GeneralProps.Contains(cgBorder));
  EXPECT_TRUE(E("p7")->Style()->RelativeProps.Contains(cgPadding));
  E("e")->AddClass(u"bg");
  E("p4")->SetAttribute(u"class", String());
  E("p8")->SetAttribute(u"class", u"m pad");
  E("s1")->SetAttribute(u"class", String());  // no rule left
  Restyle();
  expectOwn("restyled");
  EXPECT_TRUE(E("p3")->Style()->GeneralProps.Contains(cgBackground));
  EXPECT_FALSE(E("p4")->Style()->GeneralProps.Contains(cgBorder));
  EXPECT_FALSE(E("s1")->Style()->GeneralProps.Contains(cgBorder));
  E("d")->AddClass(u"none");
  Doc->RecalcStyles();
  expectOwn("whole");
  EXPECT_FALSE(E("p1")->Style()->GeneralProps.Contains(cgBackground));
}

// A pass keeps each element's direction and word break, where a walk up the
// ancestors to the nearest declaration ends: after changes to declarations
// above and below and to where elements sit, what it kept answers as the walk
// alone does.
TEST_F(StyleCalc, KeptKeywordsAnswerAsTheWalk) {
  Load(u"<body><div id=a><p id=p><span id=s>x<b id=b>y</b></span><i id=i class=in>z</i></p></div>"
       u"<div id=c class=l><u id=u>w</u></div></body>",
       u".r{direction:rtl;word-break:break-all} .l{direction:ltr;word-break:keep-all}"
       u" .in{direction:inherit;word-break:inherit} .bad{direction:sideways}");
  using TAnswer = std::tuple<std::string, TCSSDirection, TCSSWordBreak>;
  const auto answers = [&] {
    std::vector<TAnswer> r;
    Walk(Doc.get(), [&](TElement* e) {
      if (e->Style()) r.push_back({ToUTF8(e->GetAttribute(u"id")), e->Style()->Direction(), e->Style()->WordBreak()});
    });
    return r;
  };
  const auto expectWalk = [&](const std::string& When, std::initializer_list<const char*> Rtl) {
    const auto kept = answers();
    Walk(Doc.get(), [&](TElement* e) { e->KeptDirection = e->KeptWordBreak = 0; });
    const auto walked = answers();
    ASSERT_EQ(kept.size(), walked.size());
    for (size_t k = 0; k < kept.size(); ++k) {
      const std::string& id = std::get<0>(kept[k]);
      EXPECT_TRUE(kept[k] == walked[k]) << When << ": " << id;
      const bool rtl = std::any_of(Rtl.begin(), Rtl.end(), [&](const char* r) { return id == r; });
      if (!id.empty()) EXPECT_EQ(std::get<1>(kept[k]) == cdRTL, rtl) << When << ": " << id;
      if (!id.empty()) EXPECT_EQ(std::get<2>(kept[k]) == wbBreakAll, rtl) << When << ": " << id;
    }
    Doc->RecalcStyles();
  };
  expectWalk("loaded", {});
  E("a")->AddClass(u"r");
  Restyle();
  expectWalk("right to left above", {"a", "p", "s", "b", "i"});
  E("s")->AddClass(u"l");
  E("c")->SetAttribute(u"class", u"r");
  Restyle();
  expectWalk("changed below", {"a", "p", "i", "c", "u"});
  E("a")->AppendChild(E("u"));
  E("c")->AppendChild(E("i"));
  Restyle();
  expectWalk("moved", {"a", "p", "u", "c", "i"});
  E("p")->AddClass(u"bad");
  E("c")->RemoveClass(u"r");
  Restyle();
  expectWalk("not a direction (dropped), and taken away", {"a", "p", "u"});
}

// A pass keeps each element's text-align where the walk up the ancestors ends,
// but not past a centring align attribute, which tables stop: after changes to
// declarations above, to a table's display and to where elements sit, what it
// kept answers as the walk alone does, and the flows align their lines by it.
TEST_F(StyleCalc, KeptTextAlignAnswersAsTheWalk) {
  Load(u"<body><div id=a><p id=p>xy<span id=s>z</span></p><div id=t><p id=q>q</p></div></div>"
       u"<div id=c align=center><div id=tb class=tab><p id=r>r</p></div><p id=o>o</p></div></body>",
       u"body{margin:0;width:200px;font-family:fixed;font-size:10px} p{margin:0} .r{text-align:right}"
       u" .e{text-align:end} .m{text-align:center} .in{text-align:inherit} .bad{text-align:sideways}"
       u" .tab{display:table}");
  const auto answers = [&] {
    std::vector<std::pair<std::string, THAlign>> r;
    Walk(Doc.get(), [&](TElement* e) {
      if (e->Style()) r.push_back({ToUTF8(e->GetAttribute(u"id")), e->Style()->TextAlign()});
    });
    return r;
  };
  const struct {
    const char* When;
    std::function<void()> Change;
    // id:align of the elements not aligned left (r right, m centre, x the
    // attribute's centre), and where p's line starts.
    const char* Aligns;
    Integer POffset;
  } steps[] = {
      {"loaded", [] {}, "c:x o:x", 0},
      {"right above", [&] { E("a")->AddClass(u"r"); }, "a:r p:r s:r t:r q:r c:x o:x", 185},
      {"end and centre below, inherit and not a keyword between",
       [&] {
         E("s")->AddClass(u"e");
         E("q")->AddClass(u"m");
         E("t")->AddClass(u"in");
         E("p")->AddClass(u"bad");
       },
       "a:r p:r s:r t:r q:m c:x o:x", 185},
      // As an element's own code may change it after its pass.
      {"the table's display set apart", [&] { E("tb")->Style()->fDisplay = dsBlock; },
       "a:r p:r s:r t:r q:m c:x tb:x r:x o:x", 185},
      {"the table a block", [&] { E("tb")->RemoveClass(u"tab"); }, "a:r p:r s:r t:r q:m c:x tb:x r:x o:x", 185},
      {"moved",
       [&] {
         E("c")->AppendChild(E("p"));
         E("a")->AppendChild(E("o"));
       },
       "a:r t:r q:m o:r c:x tb:x r:x p:x s:r", 92},
      {"taken away",
       [&] {
         E("c")->SetAttribute(u"align", u"left");
         E("a")->RemoveClass(u"r");
       },
       "q:m s:r", 0},
  };
  for (const auto& step : steps) {
    step.Change();
    Restyle();
    Doc->CalcSize(200, 100);
    const auto kept = answers();
    Walk(Doc.get(), [&](TElement* e) {
      if (e->Style() && !e->StyleShared()) e->Style()->KeptTextAlign = 0;
    });
    const auto walked = answers();
    ASSERT_EQ(kept.size(), walked.size()) << step.When;
    const std::string aligns = " " + std::string(step.Aligns) + " ";
    for (size_t k = 0; k < kept.size(); ++k) {
      const auto& [id, align] = kept[k];
      EXPECT_EQ(int(align), int(walked[k].second)) << step.When << ": " << id;
      if (id.empty()) continue;
      const size_t at = aligns.find(" " + id + ":");
      const char a = at == std::string::npos ? 'l' : aligns[at + id.size() + 2];
      const THAlign want = a == 'r' ? thRight : a == 'm' ? thCenter : a == 'x' ? thXCenter : thLeft;
      EXPECT_EQ(int(align), int(want)) << step.When << ": " << id;
    }
    EXPECT_EQ(E("p")->SelfFlow()->GetLine(0)->LeftOffset, step.POffset) << step.When;
    Doc->RecalcStyles();
  }
}
