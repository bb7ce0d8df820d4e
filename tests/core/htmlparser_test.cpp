#include "core/htmlparser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

#include "core/digests.h"

#include "rtl/codepages.h"
#include "rtl/streams.h"

namespace {

// The item stream as compact text: <tag a=v ...> (with "/>" when TagClosed),
// </tag>, T(text), Script(..), Style(..), C(..), D(..), CD(..), X(..).
std::string Items(const String& text, bool xml = false) {
  THtmlParser hp(text, xml);
  hp.SetCaseSensitive(xml);
  std::string out;
  while (hp.NextItem()) {
    if (!out.empty()) out += ' ';
    const std::string v = ToUTF8(hp.Value);
    std::string attrs;
    if (hp.Attributes)
      for (Integer i = 0; i < hp.Attributes->Count; ++i)
        attrs += " " + ToUTF8(hp.Attributes->GetName(i)) + "=" + ToUTF8(hp.Attributes->GetValue(i));
    switch (hp.TagType) {
      case htIdent:
        if (hp.IsCloseTag)
          out += "</" + ToUTF8(hp.Tag) + attrs + (hp.TagClosed ? "/>" : ">");
        else
          out += "<" + ToUTF8(hp.Tag) + attrs + (hp.TagClosed ? "/>" : ">");
        break;
      case htString: out += "T(" + v + ")"; break;
      case htScript: out += "Script(" + v + attrs + ")"; break;
      case htStyle: out += "Style(" + v + attrs + ")"; break;
      case htComment: out += "C(" + v + ")"; break;
      case htDirective: out += "D(" + v + ")"; break;
      case htCData: out += "CD(" + v + ")"; break;
      case htCustom: out += "X(" + v + ")"; break;
      default: out += "?"; break;
    }
  }
  return out;
}

String Text(const std::string& utf8) { return UTF8ToString(utf8); }

TEST(HtmlParser, HtmlItems) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<p>a &amp; b</p>", "<p> T(a & b) </p>"},
      {"<input disabled>", "<input disabled=disabled>"},
      {"<a x=1 x=2>", "<a x=1>"},
      {"<a x x=2>", "<a x=x>"},
      {"<a x=1 x>", "<a x=x>"},
      {"<a href=/>", "<a>"},
      {"<a href=/path/x>", "<a href=/path/x>"},
      {"<a href=x?a=b>", "<a href=x?a=b>"},
      {"<a href = \"q\" title='t &lt; u'>", "<a href=q title=t < u>"},
      {"<a x=<!--c--> 1>", "<a x=1>"},
      {"<P CLASS=Red>", "<p class=Red>"},
      {"<a {Name}=1 Data-X=2>", "<a data-x=2 {Name}=1>"},
      {"</p class=x>", "</p>"},
      {"</x/>", "</x/>"},
      {"<br/>", "<br/>"},
      {"<br />", "<br/>"},
      {"<b <i>", "<b> <i>"},
      {"<b x=1 <i>", "<b x=1> <i>"},
      {"<style>p{}</style>", "Style(p{})"},
      {"<STYLE media=all>p{}</STYLE>x", "Style(p{} media=all) T(x)"},
      {"<script>if (a<b) x();</script>", "Script(if (a<b) x();)"},
      {"<script><!-- code //--></script>", "Script( code //)"},
      {"<script src=x></script><p>", "Script( src=x) <p>"},
      {"<script/><p>", "<script/> <p>"},
      {"<!DOCTYPE html><!-- c --><?php x ?><![CDATA[d]]>", "X(DOCTYPE html) C( c ) D(php x ) CD(d)"},
      {"a < b", "T(a ) T(< b)"},
      {"<p>x<br", "<p> T(x)"},
      {"<p", ""},
      {"", ""},
      {"<>x", "T(<>x)"},
      {"< p>", "T(< p>)"},
      {"<a b='1' c=\"2\"d=3>", "<a b=1 c=2 d=3>"},
      {"<a \"b\" c>", "<a b=b c=c>"},
      {"<td nowrap align=center>", "<td align=center nowrap=nowrap>"},
      // Tags of plain names and quoted values are read in one go: the same items.
      {"<A HREF = \"x\" Title='&lt;&#65;'>", "<a href=x title=<A>"},
      {"<a b=\"1\" id=\"i j\" b=\"&amp;\" t=\"x&lt;\" u=\"&\" v=\"\">", "<a b=1 id=i j t=x< u=& v=>"},
      {"<!DOCTYPE x [<!ENTITY e \"v\">]><a t=\"&e;&e;\">", "X(DOCTYPE x [<!ENTITY e \"v\">]) <a t=vv>"},
      {"<input checked >x", "<input checked=checked> T(x)"},
      // A name met again (as the parser last read it, or in capitals) values a
      // bare attribute with its own lower-case name.
      {"<input disabled><INPUT checked DISABLED><i checked>",
       "<input disabled=disabled> <input checked=checked disabled=disabled> <i checked=checked>"},
      {"<h2 id=\"x\"/>", "<h2 id=x/>"},
      {"<a b=\"1\"/c>", "<a b=1 c=c/>"},
      {"<a\nhref=\"x\"\n>", "<a href=x>"},
      {"</P  >", "</p>"},
      {"<a href=\"x", ""},
      {"<x a b c d e f g h i j k l m n o p q=\"1\">",
       "<x a=a b=b c=c d=d e=e f=f g=g h=h i=i j=j k=k l=l m=m n=n o=o p=p q=1>"},
      // An end tag opener without a name makes the next tag an end tag.
      {"</ p><br/>", "</br/>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Items(Text(c.in)), c.out) << c.in;
}

TEST(HtmlParser, XmlItems) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<?xml version=\"1.0\"?><A b=\"1\" B='2'><c/></A>", "D(xml version=\"1.0\") <A B=2 b=1> <c/> </A>"},
      {"<a x y>", "<a x=x y=y>"},
      {"<script>a&lt;b</script>", "<script> T(a<b) </script>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Items(Text(c.in), true), c.out) << c.in;
}

TEST(HtmlParser, XmlErrors) {
  const struct {
    const char* in;
    const char* message;
  } cases[] = {
      {"<a x=y>", "Attribute x value expected but y found. Line 0 position 7"},
      {"<a\n x=\n/>", "Attribute x value expected but / found. Line 2 position 9"},
      {"<r>\n<a x= >", "Attribute x value expected but > found. Line 1 position 12"},
      {"<r>\n\n  <2/>", "Invalid tag name 2. Line 2 position 8"},
  };
  for (const auto& c : cases) {
    try {
      Items(Text(c.in), true);
      ADD_FAILURE() << "no exception for " << c.in;
    } catch (const EHtmlParserException& e) {
      EXPECT_EQ(ToUTF8(e.Message()), c.message) << c.in;
    }
  }
}

TEST(HtmlParser, RepeatCurrentAndStartPos) {
  THtmlParser hp(u"<p>ab<i x=1>", false);
  ASSERT_TRUE(hp.NextItem());
  EXPECT_EQ(hp.StartPos, 2);  // the ">" of the tag
  ASSERT_TRUE(hp.NextItem());
  EXPECT_EQ(hp.Value, u"ab");
  EXPECT_EQ(hp.StartPos, 3);
  hp.RepeatCurrent = true;
  ASSERT_TRUE(hp.NextItem());
  EXPECT_EQ(hp.Value, u"ab");
  EXPECT_FALSE(hp.RepeatCurrent);
  ASSERT_TRUE(hp.NextItem());
  EXPECT_EQ(hp.Tag, u"i");
  EXPECT_EQ(hp.Attributes->GetAttribute(u"x"), u"1");
  // A node may take the attribute list; the parser makes a new one when needed.
  std::unique_ptr<THtAttributes> taken = std::move(hp.Attributes);
  EXPECT_FALSE(hp.NextItem());
  EXPECT_EQ(taken->Count, 1);
}

// Tags read in one go and text runs read straight into the item, and what the
// tokens read (an unquoted value, a comment, a tag a "<" ends) leave the
// stream at the same places: each tag item stands at its ">" (one a "<" ends
// at that "<"), each text at its first unit, a comment at its "<".
TEST(HtmlParser, ItemPlacesWhetherTagsAreReadInOneGoOrNot) {
  const String in = u"<p>ab<i x=\"1\">c<b y=2>d<!--k--></b><a\nt='2'>e&amp;f<u z=3 <s>g";
  const std::pair<String, Integer> want[] = {{u"p", 2},  {u"", 3},  {u"i", 13}, {u"", 14}, {u"b", 21},
                                             {u"", 22}, {u"", 23}, {u"b", 34}, {u"a", 43}, {u"", 44},
                                             {u"u", 58}, {u"s", 60}, {u"", 61}};
  THtmlParser hp(in, false);
  for (const auto& [tag, at] : want) {
    ASSERT_TRUE(hp.NextItem()) << at;
    EXPECT_EQ(hp.Tag, tag) << at;
    EXPECT_EQ(hp.StartPos, at) << ToUTF8(tag);
  }
  EXPECT_EQ(hp.Value, u"g");
  EXPECT_FALSE(hp.NextItem());
}

// Many attributes in one tag: the first value of a name stands unless a valueless
// attribute of that name follows, whatever the number of attributes.
TEST(HtmlParser, ManyAttributesKeepTheRulesOfOne) {
  std::mt19937 rng(7);
  for (int n : {5, 40, 20000}) {
    String tag = u"<x";
    std::map<String, String> want;
    for (int i = 0; i < n; ++i) {
      const String name = u"A" + IntToStr(Int64(rng() % Cardinal(n / 2 + 1)));
      const String lower = LowerCase(name);
      if (rng() % 4 == 0) {
        tag += u" " + name;
        want[lower] = lower;
      } else {
        const String value = IntToStr(i);
        tag += u" " + name + u"=" + value;
        want.emplace(lower, value);
      }
    }
    tag += u">";
    THtmlParser hp(tag, false);
    ASSERT_TRUE(hp.NextItem());
    ASSERT_EQ(size_t(hp.Attributes->Count), want.size()) << n;
    for (Integer i = 0; i < hp.Attributes->Count; ++i) {
      EXPECT_EQ(hp.Attributes->GetValue(i), want[hp.Attributes->GetName(i)]) << n;
      if (i > 0) {
        EXPECT_LT(hp.Attributes->CompareNames(hp.Attributes->GetName(i - 1), hp.Attributes->GetName(i)), 0);
      }
    }
  }
}

// A quoted value is stored from the page's own units when it holds no
// reference: it is still one copy with equal values assigned elsewhere, and a
// value with references is stored decoded.
TEST(HtmlParser, QuotedValuesAreSharedAsAssignedOnes) {
  THtAttributes assigned;
  assigned.Add(u"title", String(u"api-note"));
  THtmlParser hp(u"<p class=\"api-note\" title=\"api&#45;note\">", false);
  ASSERT_TRUE(hp.NextItem());
  EXPECT_EQ(&hp.Attributes->GetAttribute(u"class"), &assigned.GetValue(0));
  EXPECT_EQ(hp.Attributes->GetAttribute(u"title"), u"api-note");
}

TEST(HtmlParser, NamesAreInternedPerParser) {
  THtmlParser hp(u"<DIV ID=1><div id=2 title=x>", false);
  while (hp.NextItem()) {
  }
  TObject* rec;
  EXPECT_TRUE(hp.TagList->TryGetValue(u"div", rec));
  EXPECT_TRUE(hp.TagList->TryGetValue(u"*", rec));
  EXPECT_EQ(hp.TagList->Count, 2);
  EXPECT_TRUE(hp.AttrList->TryGetValue(u"id", rec));
  EXPECT_TRUE(hp.AttrList->TryGetValue(u"title", rec));
  EXPECT_EQ(hp.AttrList->Count, 2);
}

TEST(HtmlParser, CharsetNames) {
  const struct {
    const char16_t* name;
    Cardinal cp;
  } cases[] = {{u"iso-8859-1", 1252}, {u"iso-8859-15", 28605}, {u"text/html; charset=iso-8859-15", 28605},
               {u"iso-8859-1x", 1252}, {u"iso-8859-2", 28592}, {u"iso-8859-5", 28595},
               {u"iso-8859-9", 1254}, {u"iso-8859-8", 1255}, {u"koi8-r", 20866}, {u"koi8-u", 20866},
               {u"windows-1251", 1251}, {u"text/html; charset=windows-1251", 1251}, {u"windows-874", 874},
               {u"windows-x", 0}, {u"windows-125", 0}, {u"windows-9999", 0}, {u"gb2312", 936}, {u"utf-8", 65001}, {u"big5", 950}, {u"shift_jis", 0},
               {u"", 0}, {u"WINDOWS-1251", 0}};
  for (const auto& c : cases) EXPECT_EQ(THtmlParser::CharsettoCodepage(c.name), c.cp) << ToUTF8(c.name);
}

TEST(HtmlParser, DetectUTF8) {
  const struct {
    const char* bytes;
    bool utf8;
  } cases[] = {
      {"", false},
      {"plain ascii", false},
      {"caf\xc3\xa9", true},
      {"\xe2\x82\xac", true},
      {"\xf0\x9f\x98\x80", true},  // four bytes (an emoji)
      {"\xf4\x8f\xbf\xbf", true},
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xf0\x8f\xbf\xbf", false},  // overlong
      {"\xf5\x80\x80\x80", false},
      {"\xf0\x9f\x98", false},  // cut off
      {"\xc0\xaf", false},
      {"caf\xc3\xa9 \xc0", false},  // C0 anywhere gives False at once
      {"caf\xc3", false},
      {"caf\xc3\xa9 \xe9t\xe9", true},  // a doubtful byte ends the scan with the result so far
      {"\xe9t\xe9 caf\xc3\xa9", false},
      {"\xed\xa0\x80", false},  // a surrogate
      {"\xe0\x80\x80", false},  // overlong
      // Long ASCII runs (read eight bytes at a time) up to the first other byte.
      {"0123456789abcdefg\xc3\xa9", true},
      {"0123456789abcdefg\xc0\xaf" "0123456789abcdefg\xc3\xa9", false},
      {"01234567\xc3\xa9", true},
      {"0123456\xc3", false},
      {"0123456789abcdef0123456789abcdef", false},
  };
  for (const auto& c : cases) {
    const std::string b = c.bytes;
    EXPECT_EQ(DetectUTF8(reinterpret_cast<const uint8_t*>(b.data()), b.size()), c.utf8) << b;
  }
}

}  // namespace

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  EXPECT_TRUE(f.good()) << path;
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Parses bytes the way a document is read (decoded with the ANSI code page first)
// and joins the text items.
struct TParsed {
  String text;
  String title;  // the title attribute of the p element
  THtmlEncoding encoding;
  Cardinal codepage;
};

TParsed ParseBytes(const std::string& bytes, bool ignoreMeta = false) {
  THtmlParser hp(AnsiToString(bytes), false);
  hp.IgnoreMetaEncoding = ignoreMeta;
  TParsed r;
  while (hp.NextItem()) {
    if (hp.TagType == htString) r.text += hp.Value;
    if (hp.Tag == u"p" && !hp.IsCloseTag && hp.Attributes) r.title = hp.Attributes->GetAttribute(u"title");
  }
  r.encoding = hp.Encoding;
  r.codepage = hp.Codepage;
  return r;
}

TEST(HtmlParserEncoding, CyrillicPagesReadBackInEveryCodePage) {
  const String want = Text(
      "\n\u041f\u0440\u043e\u0432\u0435\u0440\u043a\u0430 \u043a\u043e\u0434\u0438\u0440\u043e\u0432\u043a\u0438\n"
      "\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 \u044d\u0442\u0438\u0445 "
      "\u043c\u044f\u0433\u043a\u0438\u0445 \u0444\u0440\u0430\u043d\u0446\u0443\u0437\u0441\u043a\u0438\u0445 "
      "\u0431\u0443\u043b\u043e\u043a\n\u0434\u0430 \u0432\u044b\u043f\u0435\u0439 \u0447\u0430\u044e. "
      "\u0401\u0416\u0418\u041a & \u0451\u0436\u0438\u043a - \"\u043a\u0430\u0432\u044b\u0447\u043a\u0438\", 5.\n");
  const struct {
    const char* file;
    THtmlEncoding encoding;
    Cardinal codepage;
  } pages[] = {{"cyrillic-utf8.html", heUTF8, 0},
               {"cyrillic-cp1251.html", heANSI, 1251},
               {"cyrillic-koi8r.html", heANSI, 20866}};
  for (const auto& p : pages) {
    const TParsed r = ParseBytes(ReadFile(std::string("tests/fixtures/markup/") + p.file));
    EXPECT_EQ(ToUTF8(r.text), ToUTF8(want)) << p.file;
    EXPECT_EQ(r.title, u"\u0401\u043b\u043a\u0430") << p.file;
    EXPECT_EQ(r.encoding, p.encoding) << p.file;
    EXPECT_EQ(r.codepage, p.codepage) << p.file;
  }
  // Without the switch the text stays as the ANSI code page read it.
  const TParsed raw = ParseBytes(ReadFile("tests/fixtures/markup/cyrillic-koi8r.html"), true);
  EXPECT_EQ(raw.encoding, heDefault);
  EXPECT_NE(raw.text.find(AnsiToString(StringToCodePage(u"\u0401\u0416\u0418\u041a", 20866))), String::npos);
}

// Every byte from 80 to FF, the five that Windows-1252 leaves undefined among
// them, survives the turn from ANSI text back into bytes.
TEST(HtmlParserEncoding, SwitchIsLosslessForEveryByte) {
  const TParsed koi8 = ParseBytes(ReadFile("tests/fixtures/markup/koi8r-all-bytes.html"));
  EXPECT_EQ(ToUTF8(koi8.text), ReadFile("tests/fixtures/markup/koi8r-all-bytes.txt") + "\n");

  String cyr;
  for (Char c = 0x400; c < 0x500; ++c) cyr.push_back(c);
  const TParsed utf8 = ParseBytes("<meta charset=\"UTF-8\"><p>" + ToUTF8(cyr) + "</p>");
  EXPECT_EQ(utf8.text, cyr);
}

TEST(HtmlParserEncoding, ByteOrderMarksAndMetaElements) {
  const struct {
    std::string bytes;
    const char* text;
    THtmlEncoding encoding;
    Cardinal codepage;
  } cases[] = {
      {"\xef\xbb\xbf<p>caf\xc3\xa9</p>", "caf\u00e9", heUTF8, 0},
      {"<meta charset=utf-8><p>\xf0\x9f\x98\x80</p>", "\U0001F600", heUTF8, 0},  // four-byte sequences only
      {"<meta charset=utf-8><p>caf\xe9</p>", "caf\u00e9", heUTF8, 0},  // not UTF-8: left as it is
      {"<meta http-equiv=content-type content='text/html; charset=UTF-8'><p>\xc3\xa9</p>", "\u00e9", heUTF8, 0},
      {"<meta charset=windows-1251><meta charset=koi8-r><p>\xc0</p>", "\u0410", heANSI, 1251},  // the first wins
      {"<meta charset=windows-9999><p>\xc0</p>", "\u00c0", heDefault, 0},  // unknown code page
      {"<meta name=x content=y><p>\xc0</p>", "\u00c0", heDefault, 0},
      {"<p>\xc0</p><meta charset=iso-8859-5><p>\xc0</p>", "\u00c0\u0420", heANSI, 28595},
      // Windows punctuation under an ISO label: letters the ANSI reading lacks win
      // over the quote lost to a control; with none, the ANSI reading stays.
      {"<meta charset=iso-8859-2><p>\x93\xb1</p>", "\u0093\u0105", heANSI, 28592},
      {"<meta charset=iso-8859-15><p>\x93\xa4</p>", "\u201c\u00a4", heDefault, 0},
      // UTF-8 is looked for only up to a NUL byte.
      {std::string("<meta charset=utf-8><!--") + '\0' + "--><p>\xc3\xa9</p>", "\u00c3\u00a9", heUTF8, 0},
  };
  for (const auto& c : cases) {
    const TParsed r = ParseBytes(c.bytes);
    EXPECT_EQ(ToUTF8(r.text), c.text) << c.bytes;
    EXPECT_EQ(r.encoding, c.encoding) << c.bytes;
    EXPECT_EQ(r.codepage, c.codepage) << c.bytes;
  }
  const TParsed ignored = ParseBytes("<meta charset=windows-1251><p>\xc0</p>", true);
  EXPECT_EQ(ignored.text, u"\u00c0");
  // Text handed in decoded already holds characters no byte of the ANSI code page
  // gives: it is not decoded again.
  THtmlParser decoded(u"<meta charset=utf-8><p>\u00c3\u00a9\u2192</p>", false);
  String text;
  while (decoded.NextItem())
    if (decoded.TagType == htString) text += decoded.Value;
  EXPECT_EQ(text, u"\u00c3\u00a9\u2192");

  THtmlParser hp(u"\uFEFF<p>x", false);
  ASSERT_TRUE(hp.NextItem());
  EXPECT_EQ(hp.Tag, u"p");
}

// A long page hands its text behind the cursor back as the parse goes: a meta
// charset after megabytes of text still decides as it does on a short page, and
// error lines still count the lines behind.
TEST(HtmlParserEncoding, LongPagesAfterTheirTextWasHandedBack) {
  std::string filler;
  for (int i = 0; i < 120000; ++i) filler += "<div class=\"c\" id=\"" + std::to_string(i) + "\">x</div>\n";
  const struct {
    std::string bytes;
    const char* text;  // the last p's text
    THtmlEncoding encoding;
    Cardinal codepage;
  } cases[] = {
      {filler + "<meta charset=windows-1251><p>\xc0</p>", "\u0410", heANSI, 1251},
      {filler + "<meta charset=utf-8><p>\xc3\xa9</p>", "\u00e9", heUTF8, 0},
      // A control read early (then far behind the cursor) keeps the ANSI reading.
      {"<p>\x93</p>" + filler + "<meta charset=iso-8859-15><p>\xa4</p>", "\u00a4", heDefault, 0},
  };
  for (const auto& c : cases) {
    THtmlParser hp(AnsiToString(c.bytes), false);
    String last;
    while (hp.NextItem())
      if (hp.TagType == htString) last = hp.Value;
    EXPECT_EQ(ToUTF8(last), c.text) << c.bytes.substr(c.bytes.size() - 40);
    EXPECT_EQ(hp.Encoding, c.encoding);
    EXPECT_EQ(hp.Codepage, c.codepage);
  }
  // The page's start went back (it reads as NUL now); text beyond ASCII stays.
  THtmlParser hp(u"<p>\u00e9</p>" + AnsiToString(filler) + u"<p>x</p>", false);
  while (hp.NextItem()) {
  }
  EXPECT_EQ(hp.Tokenizer->Text()[3], u'\u00e9');
  EXPECT_EQ(hp.Tokenizer->Text()[3000000], u'\0');
  EXPECT_EQ(hp.Tokenizer->Text().substr(hp.Tokenizer->Text().size() - 8), u"<p>x</p>");

  THtmlParser xml(AnsiToString(filler) + u"<p a=<b>", true);
  try {
    while (xml.NextItem()) {
    }
    ADD_FAILURE() << "no error";
  } catch (const EHtmlParserException& e) {
    EXPECT_NE(e.Message().find(u"Line 120000 "), String::npos) << ToUTF8(e.Message());
  }
}

// After a meta charset of UTF-8 the rest of the text is what its ANSI bytes
// give as UTF-8, when the bytes up to the first NUL hold UTF-8 and every unit
// of the text came from a byte; else the text stays as it is.
TEST(HtmlParserEncoding, SwitchDecodesTheRestAsItsBytesWould) {
  const std::string pieces[] = {"a",        "x y",      "<p>",          "&amp;",    "0123456789abcdefgh",
                                "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xc3",     "\xe2\x82",
                                "\xc0\xaf", "\xe9",     "\x80",         "\xed\xa0\x80", "\xf5",
                                std::string(1, '\0')};
  const String head = u"<meta charset=utf-8>";
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    std::string body;
    for (int n = int(rng() % 14); n > 0; --n) body += pieces[rng() % std::size(pieces)];
    String page = head + AnsiToString(body);
    // Now and then a character no byte gives (text decoded before it came),
    // before the meta element or after it.
    if (rng() % 6 == 0) {
      const size_t k = rng() % (page.size() - head.size() + 2);
      page.insert(page.begin() + std::ptrdiff_t(k == 0 ? 0 : k + head.size() - 1), u'\u2192');
    }
    String want = page;
    const size_t at = page.find(head) + head.size();
    std::string bytes(page.size(), '\0');
    if (StringToAnsiBytes(page, bytes.data())) {
      const std::string rest = bytes.substr(at);
      const size_t nul = rest.find('\0');
      if (DetectUTF8(reinterpret_cast<const uint8_t*>(rest.data()), nul == std::string::npos ? rest.size() : nul))
        want = UTF8ToString(rest);
    }
    THtmlParser hp(page, false);
    while (hp.NextItem()) {
    }
    EXPECT_EQ(hp.Tokenizer->Text(), want) << round;
  }
}

TEST(HtmlParserEncoding, FileEncoding) {
  const std::string path = (std::filesystem::temp_directory_path() / "vm_htmlparser_fileenc.html").string();
  const struct {
    std::string bytes;
    THtmlEncoding encoding;
    Cardinal codepage;
  } cases[] = {
      {"\xef\xbb\xbf<p>x</p>", heUTF8, 0},
      {std::string("\xff\xfe<\0p\0", 6), heUTF16, 0},
      {std::string("<\0p\0>\0x\0<\0/\0p\0>\0", 16), heUTF16, 0},
      {"<p>caf\xc3\xa9</p>", heUTF8, 0},
      {"<p>\xf0\x9f\x98\x80</p>", heUTF8, 0},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><p>\xc0</p>", heDefault, 1251},
      {"<meta charset=\"KOI8-R\">", heDefault, 20866},
      {"<meta charset = \"iso-8859-2\">", heDefault, 28592},
      {"<p>\xe9t\xe9</p>", heDefault, 0},
      {"", heDefault, 0},
  };
  for (const auto& c : cases) {
    std::ofstream(path, std::ios::binary) << c.bytes;
    Cardinal cp = 99;
    EXPECT_EQ(THtmlParser::GetFileEncoding(Text(path), cp), c.encoding) << c.bytes;
    EXPECT_EQ(cp, c.codepage) << c.bytes;
  }
  std::filesystem::remove(path);
  Cardinal cp;
  EXPECT_THROW(THtmlParser::GetFileEncoding(Text(path), cp), EFOpenError);
}

}  // namespace

namespace {

// The text items of real pages, joined, against an independent HTML parser's text
// (tools/golden/html5lib_text.py made the table).
TEST(HtmlParserRealPages, TextMatchesAnIndependentParser) {
  const std::string root = "/usr/share/doc/python3.11/html/";
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "python3-doc is not installed";
  std::istringstream table(ReadFile("tests/fixtures/markup/html5lib-text.tsv"));
  std::string line;
  int pages = 0;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string rel, md5;
    size_t units = 0;
    fields >> rel >> md5 >> units;
    const TParsed r = ParseBytes(ReadFile(root + rel));
    const String text = TrimLeft(r.text);
    const std::string utf8 = ToUTF8(text);
    const TMD5Digest d = MD5Digest(TBytes(utf8.begin(), utf8.end()));
    std::string hex;
    for (Byte b : d) hex += ToUTF8(LowerCase(IntToHex(b, 2)));
    EXPECT_EQ(text.size(), units) << rel;
    EXPECT_EQ(hex, md5) << rel;
    ++pages;
  }
  EXPECT_GT(pages, 0);
}

}  // namespace
