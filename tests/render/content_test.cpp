#include <gtest/gtest.h>

#include "core/faststring.h"
#include "render_test_util.h"

namespace {

using Content = RenderTest;

// The text of the ::before box of #t for a content value, with counters set up by
// hand on the tree.
TEST_F(Content, ContentValues) {
  Load(u"<div id=g><div id=p><ol id=ol start=5><li>a</li><li>b</li><li id=t title=T>c</li></ol></div></div>"
       u"<ol id=ol2 start=99999999999999999999><li id=huge>x</li></ol><ol id=ol3 start=x1><li id=badstart>y</li></ol>");
  E("g")->SetCounter(u"item", 1);
  E("p")->SetCounter(u"item", 2);
  E("t")->SetCounter(u"item", 3);
  E("p")->SetCounter(u"chapter", 4);
  Doc->Page = 6;
  const struct {
    const char16_t* Id;
    const char16_t* Css;
    const char16_t* Text;
  } rows[] = {
      {u"t", u"'Chapter ' counter(chapter) '.'", u"Chapter 4."},
      {u"t", u"counter(chapter, upper-roman)", u"IV"},
      {u"t", u"counter(chapter, lower-alpha)", u"d"},
      {u"t", u"counter(chapter, no-such-style)", u"4"},
      {u"t", u"counter(list-item)", u"7"},
      {u"t", u"counters(item, '.')", u"1.2.3"},
      {u"t", u"counters(item)", u"123"},
      {u"t", u"attr(title) '|' attr(missing) '|'", u"T||"},
      {u"t", u"counter(page) '/' counter(pagecount)", u"7/$$|$#"},
      {u"t", u"open-quote 'x'", u"open-quotex"},
      {u"t", u"'a' none 'b'", u"b"},
      {u"t", u"counter(nothing) 'z'", u"z"},
      {u"t", u"unknown(1) 'k'", u"k"},
      {u"t", u"'u' counter(chapter", u"u4"},  // an unclosed function still reads
      {u"t", u"attr(", u""},
      {u"huge", u"counter(list-item)", u"2147483647"},
      {u"badstart", u"counter(list-item)", u"1"},
  };
  for (const auto& r : rows) {
    Doc->Styles->Clear();
    Doc->StyleSheetChanged();
    Doc->Styles->Parse(u"#" + String(r.Id) + u"::before {content:" + r.Css + u"}");
    Doc->RecalcStyles();
    TElement* x = E(ToUTF8(r.Id).c_str());
    ASSERT_NE(x->BeforeBox(), nullptr) << ToUTF8(r.Css);
    EXPECT_EQ(x->BeforeBox()->Content(), r.Text) << ToUTF8(r.Css);
  }
}

TEST_F(Content, MarkerText) {
  Load(u"<ol start=3><li id=a>x</li><li id=b>y</li></ol>",
       u"li {display:list-item} li::marker {content: counter(list-item, upper-roman) '. '}");
  EXPECT_EQ(E("a")->Content(), u"III. ");
  EXPECT_EQ(E("b")->Content(), u"IV. ");
}

TEST_F(Content, EvaluateContentText) {
  Load(u"<div id=g title=G><div id=p><p id=t>x</p></div></div>");
  E("g")->SetCounter(u"item", 1);
  E("p")->SetCounter(u"item", 2);
  E("t")->SetCounter(u"item", 3);
  E("p")->SetCounter(u"sec", 9);
  Doc->Page = 1;
  const struct {
    const char16_t* Id;
    const char16_t* Value;
    const char16_t* Text;
  } rows[] = {
      {u"t", u"none", u"none"},
      {u"p", u"attr(title) rest", u"G"},
      {u"t", u"attr(missing)", u""},
      {u"t", u"counter(sec, upper-roman) tail", u"IX tail"},
      {u"t", u"counter(sec)", u"9"},
      {u"t", u"counters(item,.)", u"1.2.3."},
      {u"t", u"page counter(page) of counter(pagecount)", u"page 2 of $$|$#"},
      {u"t", u"counter(unclosed", u""},
      {u"t", u"counter(none-such)x", u"x"},
  };
  for (const auto& r : rows) EXPECT_EQ(E(ToUTF8(r.Id).c_str())->EvaluateContent(r.Value), r.Text) << ToUTF8(r.Value);
}

// A selection made by hand: the elements between two marks are fully selected,
// the marks' ancestors partly.
class THandSelection : public TDocSelection {
 public:
  std::vector<TElement*> Full, Partial;
  bool PartiallyInSelection(TElement* E) override {
    return std::find(Partial.begin(), Partial.end(), E) != Partial.end() || FullSelected(E);
  }
  bool FullSelected(TElement* E) override { return std::find(Full.begin(), Full.end(), E) != Full.end(); }
};

TEST_F(Content, SelectionKeepRules) {
  Load(u"<div id=d><p id=p1>one <b id=b>bold</b> two</p><p id=p2>three</p><p id=p3>four</p></div>");
  auto* sel = new THandSelection;
  sel->RealEndPos = 3;  // past the very beginning of the end element
  Doc->Selection.reset(sel);
  Doc->EnableSelection = true;  // texts take their selected range from the selection
  auto html = [&](TElement* From) {
    TFastString fs;
    Doc->FSelectionOutput = true;
    From->FastInnerHTML(fs);
    Doc->FSelectionOutput = false;
    return ToUTF8(fs.AsString());
  };
  TElement* p1 = E("p1");
  TElement* p2 = E("p2");
  TElement* p3 = E("p3");
  // Half of one paragraph: its text without the paragraph's tag.
  sel->RealStartElement = p1->GetChild(0);
  sel->RealEndElement = p1->GetChild(0);
  sel->Partial = {E("d"), p1};
  sel->Full = {p1->GetChild(0)};
  EXPECT_EQ(html(E("d")), "one ");
  // Two whole paragraphs keep their tags.
  sel->RealStartElement = p2->GetChild(0);
  sel->RealEndElement = p3->GetChild(0);
  sel->Partial = {E("d")};
  sel->Full = {p2, p2->GetChild(0), p3, p3->GetChild(0)};
  EXPECT_EQ(html(E("d")), "<p id=\"p2\">three</p><p id=\"p3\">four</p>");
  // A selection starting inside a b element writes the b tag.
  sel->RealStartElement = E("b")->GetChild(0);
  sel->RealEndElement = p1->GetChild(2);
  sel->Partial = {E("d"), p1, E("b")};
  sel->Full = {E("b")->GetChild(0), p1->GetChild(2)};
  EXPECT_EQ(html(E("d")), "<b id=\"b\">bold</b> two");
  // A selection that ends at the very beginning of a paragraph takes nothing of it
  // (the texts laid out: a line element has a line block).
  Walk(Doc.get(), [](TElement* e) {
    if (!e->IsText()) return;
    e->WritableLineBlocks().CreateBlock(e);
    static_cast<TTextElement*>(e)->SetEmpty(false);
  });
  sel->RealStartElement = p2->GetChild(0);
  sel->RealEndElement = p3->GetChild(0);
  sel->RealEndPos = 0;
  sel->Partial = {E("d"), p3};
  sel->Full = {p2, p2->GetChild(0)};
  EXPECT_EQ(html(E("d")), "<p id=\"p2\">three</p>");
  // Not exporting: the whole markup.
  TFastString fs;
  p2->FastInnerHTML(fs);
  EXPECT_EQ(ToUTF8(fs.AsString()), "<p id=\"p2\">three</p>");
}

}  // namespace

namespace {

TEST_F(Content, CountersFromTheCascade) {
  Load(u"<div class=a><h2 id=h1>x</h2><h2 id=h2>y</h2></div>",
       u".a {counter-reset: sec 2} h2 {counter-increment: sec} h2::before {content: counter(sec) '. '}");
  EXPECT_EQ(E("h1")->BeforeBox()->Content(), u"3. ");
  EXPECT_EQ(E("h2")->BeforeBox()->Content(), u"4. ");
  // An element with counters restyles its subtree: a new heading counts on.
  auto* h = new TElement;
  h->SetTag(u"h2");
  h->SetAttribute(u"id", u"h0");
  E("h1")->GetParent()->AppendChild(h);
  Doc->RecalcStyles();
  EXPECT_EQ(E("h0")->BeforeBox()->Content(), u"3. ");
  EXPECT_EQ(E("h2")->BeforeBox()->Content(), u"5. ");
}

}  // namespace
