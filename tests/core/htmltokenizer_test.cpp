/*
 * Feeds short HTML and XML texts to the tokenizer and compares the tokens that come out, mostly
 * flattened to one line of compact text by a shared helper. Tests that need positions, sizes,
 * error messages or the tag dictionary drive the tokenizer with their own loop. The last tests
 * cover the character reference tables in both directions and the escaping of attribute values.
 */
#include "core/htmltokenizer.h"

#include <gtest/gtest.h>

#include "core/charrefs.h"
#include "core/markupescape.h"
#include "core/svgpictureparse.h"

namespace {

// The token stream as compact text: "<" ">" "/" "=" "_" for openers, closers,
// slashes, equals and blanks, I(name), S(text), Script(..), Style(..), C(..),
// D(..), CD(..), X(..) for the rest.
std::string Tokens(const String& text, bool xml = false, bool allowString = true) {
  // Declared before the tokenizer, which is given a bare pointer to it, so that it is destroyed
  // after the tokenizer.
  THtObjectDictionary tags(16, true, THtStringRec::KeyOffset());
  THTMLTokenizer t(text, xml);
  t.XMLMode = xml;
  t.TagList = &tags;
  std::string out;
  // A false result ends the loop only together with Finished; a token that comes with false before
  // the end of the text is still printed.
  while (t.NextToken(allowString) || !t.Finished) {
    if (!out.empty()) out += ' ';
    const std::string n = ToUTF8(t.Token.Name);
    switch (t.Token.CType) {
      case htIdent: out += "I(" + n + ")"; break;
      case htSpace: out += "_"; break;
      case htString: out += "S(" + n + ")"; break;
      case htTagStart: out += "<"; break;
      case htTagEnd: out += ">"; break;
      case htTagClose: out += "/"; break;
      case htEq: out += "="; break;
      case htScript: out += "Script(" + n + ")"; break;
      case htStyle: out += "Style(" + n + ")"; break;
      case htComment: out += "C(" + n + ")"; break;
      case htDirective: out += "D(" + n + ")"; break;
      case htCData: out += "CD(" + n + ")"; break;
      case htCustom: out += "X(" + n + ")"; break;
      case htUnknown: out += "?"; break;
    }
  }
  return out;
}

// Lets the tables hold input and expected output as UTF-8 literals, while the tokenizer works on
// UTF-16 units.
String TokText(const std::string& utf8) { return UTF8ToString(utf8); }

// A quoted value comes out as S and an unquoted one as I, which may hold "/" and "?" as in
// src=a/b. A "<" that cannot open a tag starts a new text run, so "a < b" gives two strings. A tag
// cut off by another "<" gets no ">" token. The opening tag's name is folded to lower case, but
// the end tag after raw text keeps its spelling, as in I(Script).
TEST(HtmlTokenizer, TokenStreams) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<a href=\"x y\">t</a>", "< I(a) _ I(href) = S(x y) > S(t) < / I(a) >"},
      {"  <p>", "< I(p) >"},
      {"<a\n x = 1>", "< I(a) _ I(x) _ = _ I(1) >"},
      {"<a b='x\"y' c=\"p'q\">", "< I(a) _ I(b) = S(x\"y) _ I(c) = S(p'q) >"},
      {"<br/>", "< I(br) / >"},
      {"<img src=a/b>", "< I(img) _ I(src) = I(a/b) >"},
      {"<x:y-z.w/>", "< I(x:y-z.w) / >"},
      {"<a x=1?2&3>", "< I(a) _ I(x) = I(1?2&3) >"},
      {"a < b", "S(a ) S(< b)"},
      {"a <", "S(a ) S(<)"},
      {"<<p>", "S(<) < I(p) >"},
      {"<b <i>", "< I(b) _ < I(i) >"},
      {"<script>if (a<b) x();</script>", "< I(script) Script(if (a<b) x();) < / I(script) >"},
      {"<SCRIPT type=x> a </Script>", "< I(script) _ I(type) = I(x) Script(a) < / I(Script) >"},
      // The raw text ends at its end tag's name followed by a blank, "/", ">" or the end.
      {"<script> a </script >", "< I(script) Script(a) < / I(script) _ >"},
      {"<style>p{}</style\n>x", "< I(style) Style(p{}) < / I(style) _ > S(x)"},
      {"<script>a</script/>x", "< I(script) Script(a) < / I(script) / > S(x)"},
      {"<script>a</SCRIPT\tid=1>", "< I(script) Script(a) < / I(SCRIPT) _ I(id) = I(1) >"},
      {"<script>a</scriptx></script>", "< I(script) Script(a</scriptx>) < / I(script) >"},
      {"<script>a</scrip</script", "< I(script) Script(a</scrip) < / I(script)"},
      {"<script><!-- code //--></script>", "< I(script) Script( code //) < / I(script) >"},
      {"<script>never closed", "< I(script) Script(never closed)"},
      {"</script>x", "< / I(script) > S(x)"},
      {"<script/>x", "< I(script) / > S(x)"},
      {"<style>p{}</style>", "< I(style) Style(p{}) < / I(style) >"},
      {"<style><!-- a --> b <!-- c --></style>", "< I(style) Style( a  b  c ) < / I(style) >"},
      {"<style><!-- a <!-- b --> c --></style>", "< I(style) Style( a  b  c ) < / I(style) >"},
      {"<style>a <!-- b</style>", "< I(style) Style(a  b) < / I(style) >"},
      {"<!-->x", "C() S(x)"},
      {"<!--->x", "C() S(x)"},
      {"<!---->", "C()"},
      {"<!-- a -- b -->", "C( a -- b )"},
      {"<!-- open", "C( open)"},
      {"<!DOCTYPE html>", "X(DOCTYPE html)"},
      {"<!>x", "X() S(x)"},
      {"<?xml version=\"1.0\"?><a>", "D(xml version=\"1.0\") < I(a) >"},
      {"<?pi x>y", "D(pi x) S(y)"},
      {"<![CDATA[a<b]>]]>", "CD(a<b]>)"},
      {"<![CDATA[open", "CD(open)"},
      {"<p>\u00e9\u4e2d</p>", "< I(p) > S(\u00e9\u4e2d) < / I(p) >"},
      {"<\u00e9t\u00e9>", "< I(\u00e9t\u00e9) >"},
      {"<a", "< I(a)"},
      {"<a   ", "< I(a) _"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(TokText(c.in)), c.out) << c.in;
}

// A DOCTYPE's internal subset (SVG from illustration programs) belongs to the
// declaration, ">" inside it included; its general entities expand in text and
// quoted values, their values once, other references as before.
TEST(HtmlTokenizer, DoctypeInternalSubsetAndItsEntities) {
  // In the first case "&e;&amp;&e" becomes "a&b&&e": the value a&amp;b is decoded to a&b, &amp;
  // gives the next "&", and the last "&e" stays as written because it has no ";".
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\" [\n<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n"
       "<!ENTITY e \"a&amp;b\">]><svg a=\"&ns_svg;\">&e;&amp;&e</svg>",
       "X(DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\" [\n<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n"
       "<!ENTITY e \"a&amp;b\">]) < I(svg) _ I(a) = S(http://www.w3.org/2000/svg) > S(a&b&&e) < / I(svg) >"},
      // ">" and "]" in quotes and comments of the subset; parameter and external entities give nothing.
      {"<!doctype svg [<!-- ]> --><!ENTITY % p \"x\"><!ENTITY q SYSTEM \"q.xml\"><!ENTITY g '>]'>]><b>&g;&p;&q;</b>",
       "X(doctype svg [<!-- ]> --><!ENTITY % p \"x\"><!ENTITY q SYSTEM \"q.xml\"><!ENTITY g '>]'>]) < I(b) > S(>]&p;&q;) < / I(b) >"},
      // An entity cannot refer to itself into a loop: its value is not expanded again.
      {"<!DOCTYPE x [<!ENTITY a \"&a;&a;\">]>&a;", "X(DOCTYPE x [<!ENTITY a \"&a;&a;\">]) S(&a;&a;)"},
      // Cut short: the declaration ends with the text.
      {"<!DOCTYPE x [<!ENTITY a \"v", "X(DOCTYPE x [<!ENTITY a \"v)"},
      // Without a subset the first ">" still ends it.
      {"<!DOCTYPE html>]>", "X(DOCTYPE html) S(]>)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(TokText(c.in)), c.out) << c.in;
}

// Entity references past the expansion budget: an SVG document (its text is
// drawn whole) has a far smaller budget, and as a picture stops with the
// parser's error past it; elsewhere the references past a budget stay as
// written.
TEST(HtmlTokenizer, EntityExpansionBudget) {
  // Each reference is 5 units long and stands for 65536. The root name is a parameter because it
  // decides which budget applies.
  const auto text = [](const std::string& Root, int Refs) {
    std::string t = "<!DOCTYPE " + Root + " [<!ENTITY big \"" + std::string(64 * 1024, 'x') + "\">]><t>";
    for (int i = 0; i < Refs; ++i) t += "&big;";
    return UTF8ToString(t + "</t>");
  };
  // Adds up the text units produced. An expanded reference counts 65536 and one left as written
  // counts 5, so the sum tells how many were expanded.
  const auto expand = [](const String& Text) {
    THTMLTokenizer t(Text, false);
    size_t units = 0;
    while (t.NextToken(true))
      if (t.Token.CType == htString) units += t.Token.Name.size();
    return units;
  };
  // The SVG budget (1 M units and the length of the text from the subset on)
  // holds 17 of them.
  EXPECT_EQ(expand(text("svg", 16)), 16u * 64 * 1024);
  // The budget is 1048576 plus the text from the subset on, which itself holds the 65536 units of
  // the value. That is a little over 17 * 65536 = 1114112, so the 18th reference stays as its 5
  // units.
  EXPECT_EQ(expand(text("svg", 18)), 17u * 64 * 1024 + 5);
  // The root name is matched without regard to case.
  EXPECT_EQ(expand(text("SVG", 18)), 17u * 64 * 1024 + 5);
  {
    // Nothing below takes this object as an argument: its being alive is what turns the overrun
    // into an exception. The block ends its life before the html case.
    TSVGPictureParse picture;
    EXPECT_EQ(expand(text("svg", 16)), 16u * 64 * 1024);
    try {
      expand(text("svg", 18));
      ADD_FAILURE() << "no error";
    } catch (const EHtmlParserException& e) {
      // Comparing the find result with 0 demands that the message begin with this text; the
      // position number after it is left open.
      EXPECT_EQ(e.Message().find(u"Entity references expand past 1048576 characters. Line 0 position "), 0u)
          << ToUTF8(e.Message());
    }
    // Another root keeps its budget in a picture too.
    EXPECT_EQ(expand(text("svgx", 18)), 18u * 64 * 1024);
  }
  // 16 M units and the text from the subset on hold 257 expansions.
  EXPECT_EQ(expand(text("html", 300)), 257u * 64 * 1024 + 43u * 5);
}

TEST(HtmlTokenizer, StrayQuotesDroppedWithoutStrings) {
  // With strings not allowed the quotes vanish and b is read as a plain name. A lone quote at the
  // end yields no token.
  EXPECT_EQ(Tokens(u"<a \"b\">", false, false), "< I(a) _ I(b) >");
  EXPECT_EQ(Tokens(u"<a \"", false, false), "< I(a) _");
}

TEST(HtmlTokenizer, XmlModeKeepsScriptAndStyleAsMarkup) {
  // In XML mode the script element has no raw text, so the <b/> inside it comes out as tag tokens.
  EXPECT_EQ(Tokens(u"<script>a<b/></script>", true), "< I(script) > S(a) < I(b) / > < / I(script) >");
}

TEST(HtmlTokenizer, Positions) {
  THTMLTokenizer t(u"  <ab c='d'>x", false);
  std::vector<std::pair<Integer, Integer>> spans;
  while (t.NextToken(true)) spans.emplace_back(t.Token.StartPos, t.Token.EndPos);
  // Spans count from 0 and exclude their end. The two leading blanks are skipped, so the first
  // span starts at 2, and from there each span starts where the one before ended. The quoted value
  // covers 8 to 11, its quotes included.
  const std::vector<std::pair<Integer, Integer>> want = {{2, 3}, {3, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 11}, {11, 12}, {12, 13}};
  EXPECT_EQ(spans, want);
  EXPECT_TRUE(t.Finished);
}

TEST(HtmlTokenizer, CharacterReferences) {
  // Named references need their ";", numeric ones do not. In "&#65abc;d" the digits end at "a" and
  // the rest up to the ";" is dropped, giving "Ad", while a blank ends the number and is kept.
  // 4294967361 is 2^32 + 65: a value wrapped to 32 bits would pass for "A", so it must give
  // U+FFFD.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a &lt; b &amp;&amp; c", "a < b && c"},
      {"&quot;&gt;&copy;&AMP;&Aacute;&aacute;", "\">\u00a9&\u00c1\u00e1"},
      {"&nbsp;|&nbsp|", "\u00a0|\u00a0|"},
      {"&foo; & b &amp &lt &;", "&foo; & b &amp &lt &;"},
      {"&#65;&#x42;&#X43;&#x00044;", "ABCD"},
      {"&#65abc;d", "Ad"},
      {"&#65 x", "A x"},
      {"&#65", "A"},
      {"&# 65;", "A;"},
      {"&#; &#x; &#q;", "&#; &#x; &#q;"},
      {"&#x1F600;", "\U0001F600"},
      {"&#128512;", "\U0001F600"},
      {"&#1114111;", "\U0010FFFF"},
      // Out of range, surrogates and numbers too long for 32 or 64 bits.
      {"&#1114112;|&#xD800;|&#57343;|&#-65;", "\uFFFD|\uFFFD|\uFFFD|\uFFFD"},
      {"&#4294967361;|&#x10000000000000041;", "\uFFFD|\uFFFD"},
      // Names as long as the table's longest are found; unknown ones stay text.
      {"&ClockwiseContourIntegral;", "\u2232"},
      {"&CounterClockwiseContourIntegral;x", "\u2233x"},
      {"&abcdefghijklmnopqrstuvwxyz;", "&abcdefghijklmnopqrstuvwxyz;"},
      {"&CounterClockwiseContourIntegralX;", "&CounterClockwiseContourIntegralX;"},
      // Zero padding does not leave the ";" behind.
      {"&#x000000000000000000000000000000000000041;B", "AB"},
      {"&#0000000000000000000000000000000000000065;B", "AB"},
      // A reference ends with its text run.
      {"x&#65<b>;", "xA"},
  };
  for (const auto& c : cases) {
    THTMLTokenizer t(TokText(c.in), false);
    // One call is enough, because a text run with its references decoded is a single token up to
    // the next "<".
    ASSERT_TRUE(t.NextToken(true)) << c.in;
    EXPECT_EQ(t.Token.CType, htString) << c.in;
    EXPECT_EQ(ToUTF8(t.Token.Name), c.out) << c.in;
  }
}

TEST(HtmlTokenizer, ReferencesInQuotedValuesStayInsideTheirQuotes) {
  // The first value has no ";" after its digits, so decoding must stop at the closing quote and
  // not run on to the ";" in the value of u.
  EXPECT_EQ(Tokens(u"<a t=\"&#65\" u=\"&#66;\">"), "< I(a) _ I(t) = S(A) _ I(u) = S(B) >");
  EXPECT_EQ(Tokens(u"<a t='&amp;&lt'>"), "< I(a) _ I(t) = S(&&lt) >");
}

TEST(HtmlTokenizer, TagNamesAreInterned) {
  THtObjectDictionary tags(16, true, THtStringRec::KeyOffset());
  for (bool caseSensitive : {false, true}) {
    // The dictionary is shared by both rounds, so it is emptied first for the counts below to
    // start from 0.
    tags.Clear();
    THTMLTokenizer t(u"<DIV><div><Div>", caseSensitive);
    t.TagList = &tags;
    std::vector<String> names;
    while (t.NextToken(true))
      if (t.Token.CType == htIdent) names.push_back(t.Token.Name);
    if (caseSensitive) {
      EXPECT_EQ(names, (std::vector<String>{u"DIV", u"div", u"Div"}));
      // Three spellings are three entries when case counts; folded, they share the single entry
      // "div".
      EXPECT_EQ(tags.Count, 3);
    } else {
      EXPECT_EQ(names, (std::vector<String>{u"div", u"div", u"div"}));
      EXPECT_EQ(tags.Count, 1);
      TObject* rec;
      ASSERT_TRUE(tags.TryGetValue(u"div", rec));
      // The stored hash is that of the folded name, taken over its 3 units, whichever spelling was
      // met first.
      EXPECT_EQ(static_cast<THtStringRec*>(rec)->Hash, RSHash(u"div", 3));
    }
  }
}

TEST(HtmlTokenizer, XmlModeRejectsBadTagOpeners) {
  const struct {
    const char* in;
    const char* message;
  } cases[] = {
      {"<1a>", "Invalid tag name 1. Line 0 position 1"},
      {"a\nb\n <=", "Invalid tag name =. Line 2 position 6"},
      {"<a>x < y</a>", "Invalid tag name  . Line 0 position 6"},
      {"<a>\n<", "Invalid tag name . Line 1 position 5"},
  };
  for (const auto& c : cases) {
    try {
      Tokens(TokText(c.in), true);
      // Reached only when the tokenizer did not throw, so an input that is wrongly accepted fails
      // the test.
      ADD_FAILURE() << "no exception for " << c.in;
    } catch (const EHtmlParserException& e) {
      EXPECT_EQ(ToUTF8(e.Message()), c.message);
    }
  }
  // The same kind of opener is plain text in HTML mode, where nothing is thrown.
  EXPECT_EQ(Tokens(u"a < b"), "S(a ) S(< b)");
}

TEST(CharacterReferenceTable, OrderAndLookups) {
  const auto& table = HtmlEntities();
  ASSERT_EQ(table.size(), 2125u);
  for (size_t i = 1; i < table.size(); ++i) {
    // Names are ordered without case first, and names that differ only in case by their units, so
    // AMP comes before amp. The comparison is strict, so a duplicate name fails as well.
    const String a = LowerCase(table[i - 1].Name), b = LowerCase(table[i].Name);
    ASSERT_TRUE(a < b || (a == b && table[i - 1].Name < table[i].Name)) << ToUTF8(table[i].Name);
  }
  const struct {
    const char16_t* name;
    Cardinal cp;
  } names[] = {{u"AMP", '&'}, {u"amp", '&'}, {u"Aacute", 0xC1}, {u"aacute", 0xE1}, {u"NotEqualTilde", 0x2242},
               {u"Afr", 0x1D504}, {u"zwnj", 0x200C}, {u"Amp", 0}, {u"", 0}, {u"ampx", 0}};
  for (const auto& n : names) {
    const StringView s(n.name);
    // The lookup is exact in case: Amp gives 0, the result for an unknown name, although AMP and
    // amp are both there.
    EXPECT_EQ(HtEntityDictionary().FindEntity(s.data(), Integer(s.size())), n.cp) << ToUTF8(s);
  }
  const struct {
    Char c;
    const char16_t* name;  // nullptr: none
  } reverse[] = {{0x2264, u"le"}, {0x2260, u"ne"}, {0x2192, u"rarr"}, {0x221E, u"infin"},
                 {0xA9, nullptr}, {0x394, nullptr}, {0x2014, nullptr}, {0x153, nullptr}, {'x', nullptr}};
  for (const auto& r : reverse) {
    // The reverse table does not name every character that has a reference: U+00A9 gives null
    // here, though &copy; is decoded in text. Null is turned into "-" so that both sides compare
    // as strings.
    const THtmlEntity* e = HtEntityReverseDictionary().FindEntity(r.c);
    EXPECT_EQ(e ? e->Name : String(u"-"), r.name ? r.name : u"-") << int(r.c);
  }
}

TEST(CharacterReferenceTable, MalformedTableLinesRaise) {
  // The comment line and the blank line are skipped, which leaves two entries.
  EXPECT_EQ(ParseEntityTable("# c\nab 41\n\ncd 1F600\n").size(), 2u);
  // The bad lines are, in turn, two without a code, one without a name, a digit that is not
  // hexadecimal, a code of seven digits, and one just above the last code point 10FFFF.
  for (const char* bad : {"ab\n", "ab \n", " 41\n", "ab 4G\n", "ab 1234567\n", "ab 110000\n"})
    EXPECT_THROW(ParseEntityTable(bad), EConvertError) << bad;
}

TEST(AttributeEscaping, BothForms) {
  const struct {
    const char16_t* in;
    const char16_t* html;
    const char16_t* xml;
  } cases[] = {
      {u"", u"", u""},
      {u"abc", u"abc", u"abc"},
      {u"a\"b", u"a&quot;b", u"a&quot;b"},
      {u"<&>", u"&lt;&amp;&gt;", u"&lt;&amp;&gt;"},
      {u"a\u00a0b", u"a&nbsp;b", u"a&#160;b"},
      {u"\x01\n\r'\u0100", u"&#1;&#xA;\r'\u0100", u"&#1;&#xA;\r'\u0100"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeHTMLAttr(c.in), c.html);
    EXPECT_EQ(EncodeXMLAttr(c.in), c.xml);
    // Checking one form is enough, since &nbsp; and &#160; are both six units long. For a"b the
    // quote grows from 1 unit to 6, so the extra length is 5.
    EXPECT_EQ(Integer(StringView(c.html).size() - StringView(c.in).size()), AttrEscapeExtraLength(c.in));
    // A wrong added length neither cuts nor pads the result.
    const Integer extra = AttrEscapeExtraLength(c.in);
    // The given length is tried exact, too small, too large and at the Integer maximum; the text
    // must come out the same each time.
    for (const Integer given : {extra, Integer(0), Integer(2), extra + 9, Integer(2147483647)}) {
      EXPECT_EQ(EncodeHTMLAttr(c.in, given), c.html) << given;
      EXPECT_EQ(EncodeXMLAttr(c.in, given), c.xml) << given;
    }
  }
}

}  // namespace
