/*
 * Renders short templates over a fixed set of XML variables and compares the text. A table covers
 * the placeholder and section forms; the other tests cover script elements, the two handlers, the
 * errors, file inclusion and rendering again with other data. The templates receive pointers to
 * nodes the tests keep, so the nodes are declared before the template that uses them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "core/xmlnode.h"
#include "reports/httemplate.h"
#include "rtl/fileutils.h"

namespace {

struct TplCase {
  const char16_t* Template;
  const char16_t* Expected;
};

// Variables: "items" (three children), "orders" (a datapacket of two rows), "v"
// (values), "." the context node.
String RenderOver(const String& text, bool processScript = false) {
  THtXMLNode items(u"<items><i n=\"1\"/><i n=\"2\"/><i n=\"3\"/></items>");
  THtXMLNode orders(
      u"<DATAPACKET><METADATA/><ROWDATA><R ID=\"7\" NAME=\"a&lt;b\"/><R ID=\"8\" NAME=\"c\"/></ROWDATA></DATAPACKET>");
  THtXMLNode ctx(
      u"<C lt=\"a&lt;b\" f=\"False\" t=\"true\" pi=\"3.14159\" day=\"2024-05-17\" name=\"nm\" who=\"pi\">"
      u"<sub x=\"1\"><deep y=\"2\"/></sub><txt>hello</txt></C>");
  THtTemplate t(text, processScript);
  t.SetVariable(u"items", &items);
  t.SetVariable(u"orders", &orders);
  // The dot is the outermost context: a plain name such as name or lt is looked up among its
  // attributes.
  t.SetVariable(u".", &ctx);
  return t.Render();
}

// A section runs once per child or packet row, so items gives three rounds and -index counts from
// 1. The text "False" counts as false. A path starting with ./ that matches nothing still runs its
// section once, in the surrounding context, and its inverted form stays empty. Each pair of
// leading dots in ..name looks one context further out, so orders around items prints 7 three
// times, then 8 three times.
TEST(TemplateTest, RendersPlaceholderAndSectionForms) {
  // Further rules in the table: spaces inside the braces belong to the name, so " name " finds
  // nothing, though they are skipped after an ampersand. @who reads who, gets "pi" and then looks
  // up pi. %total writes the placeholder itself for a later pass. A format without its closing
  // parenthesis gives nothing. padleft takes the width before the space: "5 ab" gives three spaces
  // and ab, while "1 abc" isn't cut.
  const TplCase cases[] = {
      {u"no braces <b>", u"no braces <b>"},
      {u"{{#items}}{{-index}};{{/items}}", u"1;2;3;"},
      {u"{{#orders}}{{ID}},{{/orders}}", u"7,8,"},
      {u"{{lt}}|{{{lt}}}|{{&lt}}|{{& lt}}", u"a&lt;b|a<b|a<b|a<b"},
      {u"{{#f}}x{{/f}}{{^f}}y{{/f}}", u"y"},
      {u"{{#t}}[{{name}}]{{/t}}", u"[nm]"},
      {u"{{^nothing}}none{{/nothing}}", u"none"},
      {u"{{#nothing}}some{{/nothing}}", u""},
      {u"{{#./nomatch}}once {{name}}{{/./nomatch}}", u"once nm"},
      {u"{{^./nomatch}}never{{/./nomatch}}", u""},
      {u"{{#./sub/deep}}{{y}}{{/./sub/deep}}", u"2"},
      {u"{{#items}}{{#-first}}F{{/-first}}{{n}}{{#-last}}L{{/-last}}{{/items}}", u"F123L"},
      {u"{{#items}}{{^-first}},{{/-first}}{{n}}{{/items}}", u"1,2,3"},
      {u"{{pi(0.00)}}", u"3.14"},
      {u"{{day(yyyy)}}", u"2024"},
      {u"{{day(yyyy}}", u""},
      {u"{{%total}}", u"{{total}}"},
      {u"{{ name }}", u""},
      {u"{{!comment}}{{}}x", u"x"},
      {u"{{@who}}", u"3.14159"},
      {u"{{sub.x}}/{{sub.deep.y}}/{{txt}}", u"1/2/hello"},
      {u"{{#items}}{{..name}}{{/items}}", u"nmnmnm"},
      {u"{{#orders}}{{#items}}{{..ID}}{{/items}}{{/orders}}", u"777888"},
      {u"{{#?C}}ctx{{/?C}}{{#?D}}no{{/?D}}", u"ctx"},
      {u"{{#charstorects}}ab{{/charstorects}}", u"<div class=\"charrect\">a</div><div class=\"charrect\">b</div>"},
      {u"{{#eq}}1=1:yes{{/eq}}|{{#eq}}1=2:yes{{/eq}}|{{#eq}}=x{{/eq}}", u"yes||=x"},
      {u"{{#UPPER}}ab{{name}}{{/UPPER}}{{#lower}}XY{{/lower}}{{#trim}}  z \t{{/trim}}", u"ABNMxyz"},
      {u"{{#padleft}}5 ab{{/padleft}}|{{#padleft}}1 abc{{/padleft}}", u"   ab|abc"},
      {u"{{#formatdate}}2024-05-17|dd.mm.yyyy{{/formatdate}}", u"17.05.2024"},
      {u"{{#formatdate}}junk yyyy{{/formatdate}}", u"junk yyyy"},
      {u"{{#formatmoney}}1234567.5{{/formatmoney}}|{{#formatmoney}}x{{/formatmoney}}", u" 1 234 567.5|   0"},
      {u"<script>{{name}}</script>{{name}}", u"<script>{{name}}</script>nm"},
      {u"<SCRIPT>{{name}}</SCRIPT>{{name}}", u"<SCRIPT>{{name}}</SCRIPT>{{name}}"},
      {u"<template-x a>{{name}}</template-x>{{name}}", u"<template-x a>{{name}}</template-x>nm"},
      {u"{{#items}}unterminated {{n}}", u"unterminated 1unterminated 2unterminated 3"},
      {u"{{#./sub}}{{{.}}}|{{.}}{{/./sub}}", u"<sub x=\"1\"><deep y=\"2\"/></sub>|&lt;sub x=&quot;1&quot;&gt;&lt;deep y=&quot;2&quot;/&gt;&lt;/sub&gt;"},
      {u"{{#./txt}}{{.}}{{/./txt}}", u"hello"},
  };
  for (const TplCase& c : cases) EXPECT_EQ(RenderOver(c.Template), String(c.Expected)) << StringToUTF8(c.Template);
}

// By default the content of a script element is copied as it stands, as the table above shows; the
// flag makes it a template like the rest.
TEST(TemplateTest, ScriptElementsFilledOnlyWhenAsked) {
  EXPECT_EQ(RenderOver(u"<script>{{name}}</script>", true), u"<script>nm</script>");
}

TEST(TemplateTest, VariableHandlerAndUpdateHandlerAreAsked) {
  THtXMLNode fetched(u"<x><r v=\"1\"/><r v=\"2\"/></x>");
  THtTemplate t(u"{{#q(a)}}{{v}}{{/q(a)}}{{hook}}");
  String asked;
  // Called with the section's full name, argument included, before the data is looked up. It
  // stores the rows under the bare name q, and the section then runs over both of them.
  t.OnUpdateSection = [&](THtTemplate* s, const String& n) {
    asked = n;
    s->SetVariable(u"q", &fetched);
  };
  t.OnGetVariable = [](THtTemplate*, const String& n, String& r) {
    // Returning false leaves a name to the normal lookup, so v still comes from the fetched rows.
    if (n != u"hook") return false;
    r = u"H";
    return true;
  };
  EXPECT_EQ(t.Render(), u"12H");
  EXPECT_EQ(asked, u"q(a)");
}

TEST(TemplateTest, BadInputRaisesTheTemplateErrors) {
  String deep;
  // Goes past the nesting limit without closing anything. The constructor itself must throw, which
  // shows that the depth is checked while parsing, not while rendering.
  for (int i = 0; i < kMaxTemplateNesting + 10; ++i) deep += u"{{#a}}";
  EXPECT_THROW(THtTemplate t(deep), EHtTemplate);
  // The dots climb past the outermost context; that is an error, unlike an unknown name, which
  // gives empty text.
  EXPECT_THROW(RenderOver(u"{{#items}}{{.....name}}{{/items}}"), EListError);
  // padleft needs a number before the first space, and "nowidth" isn't one.
  EXPECT_THROW(RenderOver(u"{{#padleft}}nowidth{{/padleft}}"), EConvertError);
  EXPECT_THROW(RenderOver(u"{{#include}}/nonexistent/file{{/include}}"), EFOpenError);
  // A device never blocks a render.
  EXPECT_THROW(RenderOver(u"{{#include}}/dev/zero{{/include}}"), EFOpenError);
  THtContextStack s;
  std::unique_ptr<THtContext> c = std::make_unique<THtContext>();
  // Nothing was pushed, so taking a context off must raise instead of reading below the bottom of
  // the stack.
  EXPECT_THROW(s.Pop(c), EHtTemplate);
}

TEST(TemplateTest, IncludeReadsARegularFile) {
  String name = GetTempDirectory() + u"tpl_include_test.txt";
  {
    // The inner block closes the stream, so the bytes are in the file before the template reads
    // it.
    std::ofstream f(StringToUTF8(name), std::ios::binary);
    f << "inc";
  }
  EXPECT_EQ(RenderOver(u"[{{#include}}" + name + u"{{/include}}]"), u"[inc]");
  DeleteFile(name);
}

// The text is parsed once and rendered with whatever nodes are set at that moment, so replacing
// the context node changes the next result.
TEST(TemplateTest, RendersRepeatedlyWithChangedData) {
  THtXMLNode a(u"<a v=\"1\"/>"), b(u"<a v=\"2\"/>");
  THtTemplate t(u"{{v}}");
  t.SetVariable(u".", &a);
  EXPECT_EQ(t.Render(), u"1");
  t.SetVariable(u".", &b);
  EXPECT_EQ(t.Render(), u"2");
  // Each render must remove the contexts it pushed; one left over would still refer to the earlier
  // node.
  EXPECT_EQ(t.Stack.Count(), 0);
}

}  // namespace
