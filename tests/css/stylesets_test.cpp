/*
 * Checks the sorted name and value list of TCSSStyleSet and the class table of TStyleIndexer. The
 * set tests fill a list with Add, SetValue or Parse, change it, and often compare the whole
 * content through Dump, which also shows the empty entries that AsString leaves out. The escaping
 * tests write a style attribute and compare it with what an HTML parser reads back, once live and
 * once from a fixture table. The indexer tests depend on call order within each body, because
 * generated names such as f0 and f2 follow the number of styles the indexer already holds.
 */
#include "css/stylesets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/htmlnode.h"
#include "css/css_init.h"
#include "rtl/sysutils.h"

namespace {

// Lists entries in stored order, blank ones included, so an entry that was emptied shows as
// "color=|" and a deleted one not at all.
std::string Dump(const TCSSStyleSet& S) {
  std::string r;
  for (const TCSSStyleSetRec& e : S.Items) r += ToUTF8(e.Name) + "=" + ToUTF8(e.Value) + "|";
  return r;
}

TEST(StyleSet, SetValueKeepsOrdinalOrderAndEmptyRules) {
  TCSSStyleSet s;
  s.SetValue(u"color", u"");
  EXPECT_EQ(s.Count(), 0);  // an empty value adds nothing
  s.SetValue(u"color", u"red");
  s.Add(u"Zoom", u"2");
  s.Add(u"azimuth", u"x");
  s.Add(u"_x", u"1");
  EXPECT_EQ(Dump(s), "Zoom=2|_x=1|azimuth=x|color=red|");  // code-unit order: capitals first
  s.SetValue(u"color", u"");
  EXPECT_EQ(s.Count(), 4);  // the entry stays, empty
  EXPECT_TRUE(s.HasValue(u"color", u""));
  // An absent name does not count as holding the empty value, and names are case-sensitive, so the
  // emptied color entry does not answer for Color.
  EXPECT_FALSE(s.HasValue(u"Color", u""));
  EXPECT_EQ(s.AsString(), u"Zoom:2;_x:1;azimuth:x;");
  s.SetValue(u"azimuth", u" \t");  // blank values are not written either
  EXPECT_EQ(s.AsString(), u"Zoom:2;_x:1;");
  Integer i;
  // On a miss Find returns the insertion index: b sorts after Zoom, _x and azimuth and before
  // color, which gives 3.
  EXPECT_FALSE(s.Find(u"b", i));
  EXPECT_EQ(i, 3);
  // An index past the end is ignored; only the following Delete(0) removes an entry, Zoom.
  s.Delete(10);
  s.Delete(0);
  EXPECT_EQ(Dump(s), "_x=1|azimuth= \t|color=|");
}

TEST(StyleSet, MergeAddMissingRemoveEqual) {
  TCSSStyleSet a, b;
  a.Add(u"color", u"red");
  a.Add(u"margin", u"1px");
  b.Add(u"color", u"blue");
  b.Add(u"width", u"3px");
  b.Add(u"margin", u"x");
  // The entry needs a value first, because SetValue with an empty text creates nothing for a new
  // name.
  b.SetValue(u"margin", u"");  // an empty entry of the other set
  TCSSStyleSet m;
  m.Assign(a);
  // In Merge the other set wins even with an empty value, so margin 1px is blanked. AddMissing
  // below keeps what is already there and only takes width.
  m.Merge(b);
  EXPECT_EQ(Dump(m), "color=blue|margin=|width=3px|");
  m.Assign(a);
  m.AddMissing(b);
  EXPECT_EQ(Dump(m), "color=red|margin=1px|width=3px|");
  TCSSStyleSet c;
  c.AddMissing(b);
  EXPECT_EQ(Dump(c), "color=blue|margin=|width=3px|");  // empty values are taken too
  EXPECT_EQ(Dump(a), "color=red|margin=1px|");          // Assign copied

  struct Case {
    const char16_t *name, *value, *parentName, *parentValue;
    bool kept;
  } cases[] = {
      {u"color", u"red", u"color", u"red", false},
      {u"color", u"red", u"color", u"blue", true},
      {u"color", u"red", u"width", u"1px", true},
      {u"color", u"", u"width", u"1px", false},  // empty and absent in the parent
      {u"color", u"", u"color", u"red", true},
  };
  for (const Case& k : cases) {
    TCSSStyleSet s, p;
    // Adding x first makes sure the entry exists, so that an empty k.value leaves a blank entry
    // for RemoveEqual to judge instead of an empty set.
    s.Add(k.name, u"x");
    s.SetValue(k.name, k.value);
    p.Add(k.parentName, k.parentValue);
    s.RemoveEqual(p);
    EXPECT_EQ(s.Count() == 1, k.kept) << ToUTF8(k.value) << " / " << ToUTF8(k.parentValue);
  }
}

TEST(StyleSet, AddDeclarationTakesTextAsWritten) {
  TCSSStyleSet s;
  // Text without a colon becomes a value under the empty name, which sorts first. The split is at
  // the first colon, blanks after it stay, and one closing semicolon is dropped: "font:a:b;;"
  // gives the value "a:b;".
  s.AddDeclaration(u"margin");
  s.AddDeclaration(u"color: red;");
  s.AddDeclaration(u"font:a:b;;");
  EXPECT_EQ(Dump(s), "=margin|color= red|font=a:b;|");
}

class StyleSetCSS : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCSS(); }
};

TEST_F(StyleSetCSS, ParseKeepsDeclarationsAsWritten) {
  TCSSStyleSet s;
  s.Add(u"old", u"1");
  // Parse replaces the old content, trims the values and closes the gap before !important.
  s.Parse(u"Color:red; margin: 1px 2px ; font-weight:bold !important; bad");
  EXPECT_EQ(s.GetValue(u"old"), u"");
  EXPECT_EQ(s.GetValue(u"Color"), u"red");
  EXPECT_EQ(s.GetValue(u"margin"), u"1px 2px");  // shorthands stay shorthands
  EXPECT_EQ(s.GetValue(u"font-weight"), u"bold!important");
  // Text that yields no declaration still empties the set.
  s.Parse(u"}}}");
  EXPECT_EQ(s.Count(), 0);
  s.Parse(u"");
  EXPECT_EQ(s.Count(), 0);
}

// Absolute units convert at 96 pixels per inch: 12pt is 12 * 96 / 72 = 16, and 2.54cm is one inch.
// A bare 7 counts as pixels, while relative units and words read as 0.
TEST_F(StyleSetCSS, GetPx) {
  struct Case {
    const char16_t* value;
    Single px;
  } cases[] = {{u"12pt", 16}, {u"1in", 96}, {u"50%", 0},  {u"2em", 0},   {u"3rem", 0}, {u"1vw", 0},
               {u"7", 7},     {u"auto", 0}, {u"zz", 0},   {u"2.54cm", 96}, {u"", 0}};
  for (const Case& c : cases) {
    TCSSStyleSet s;
    s.Add(u"width", c.value);
    EXPECT_FLOAT_EQ(s.GetPx(u"width"), c.px) << ToUTF8(c.value);
  }
  EXPECT_EQ(TCSSStyleSet().GetPx(u"width"), 0);
}

// Attribute values written unescaped would end at a quote and inject markup.
TEST_F(StyleSetCSS, StyleAttributeIsEscapedAndReadsBack) {
  TCSSStyleSet s;
  EXPECT_EQ(s.AsStyleAttribute(), u"");
  s.Add(u"font-size", u"12pt");
  EXPECT_EQ(s.AsStyleAttribute(), u" style=\"font-size:12pt;\"");
  s.Add(u"font-family", u"\"A&B\" onclick=\"x\"");
  s.Add(u"content", u"'<b>'");
  const String attr = s.AsStyleAttribute();
  EXPECT_EQ(attr, u" style=\"content:'&lt;b&gt;';font-family:&quot;A&amp;B&quot; onclick=&quot;x&quot;;font-size:12pt;\"");
  THtmlNode root;
  // The attribute text brings its own leading blank, so it can follow the tag name directly; an
  // empty set adds nothing at all.
  root.Parse(u"<p" + attr + u">t</p>");
  THtNode* p = root.FirstChildTag();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Tag(), u"p");
  EXPECT_EQ(p->GetAttribute(u"style"), s.AsString());
  // The quotes inside font-family were escaped, so the onclick text stays part of the style value
  // and creates no attribute.
  EXPECT_EQ(p->GetAttribute(u"onclick"), u"");
}

// The JSON string literals of a text, in order (the golden table's escapes only).
std::vector<String> JSONStrings(const std::string& s) {
  std::vector<String> r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '"') continue;
    std::string u8;
    String out;
    for (++i; i < s.size() && s[i] != '"'; ++i) {
      if (s[i] != '\\') {
        u8 += s[i];
        continue;
      }
      // Pending bytes are converted as a whole run before the escape is appended. That keeps the
      // order and never splits a multi-byte UTF-8 character.
      out += UTF8ToString(u8);
      u8.clear();
      const char e = s[++i];
      if (e == 'u') {
        // Four hex digits make one UTF-16 unit, so a character beyond U+FFFF arrives as two
        // escapes in a row. Afterwards i rests on the last digit and the loop steps past it.
        out += Char(std::stoi(s.substr(i + 1, 4), nullptr, 16));
        i += 4;
      } else
        out += Char(e == 't' ? '\t' : e == 'n' ? '\n' : e);
    }
    r.push_back(out + UTF8ToString(u8));
  }
  return r;
}

// python3-html5lib reads the written attributes back as the set's text
// (tools/golden/styleset_attrs.py).
TEST_F(StyleSetCSS, StyleAttributesReadBackByHtml5lib) {
  std::ifstream f("tests/fixtures/css/styleset_attrs.txt");
  std::string line;
  int n = 0;
  while (std::getline(f, line)) {
    // Each line has three tab-separated columns: the names and values in turn, the expected
    // attribute, and the text the other parser read back.
    const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
    const std::vector<String> entries = JSONStrings(line.substr(0, t1));
    const std::vector<String> attr = JSONStrings(line.substr(t1 + 1, t2 - t1 - 1));
    const std::vector<String> parsed = JSONStrings(line.substr(t2 + 1));
    ASSERT_EQ(attr.size(), 1u);
    ASSERT_EQ(parsed.size(), 1u);
    TCSSStyleSet s;
    for (size_t i = 0; i + 1 < entries.size(); i += 2) s.Add(entries[i], entries[i + 1]);
    EXPECT_EQ(ToUTF8(s.AsStyleAttribute()), ToUTF8(attr[0])) << line;
    EXPECT_EQ(ToUTF8(s.AsString()), ToUTF8(parsed[0])) << line;
    ++n;
  }
  // An unopened file would skip the loop and pass without a single check; the fixed count catches
  // that and a shortened table.
  EXPECT_EQ(n, 8);
}

TEST(StyleIndexer, AddStyleAndAliases) {
  TStyleIndexer x;
  EXPECT_EQ(x.AsString(), u"");
  EXPECT_EQ(x.AddStyle(u"color:red;", u""), u"f0");
  EXPECT_EQ(x.AddStyle(u"color:red;", u""), u"f0");
  EXPECT_EQ(x.ResolveClass(u"red"), u"red");
  // The declarations already own class f0, so the given name only becomes an alias of it. Before
  // this call ResolveClass returned the unknown name unchanged.
  EXPECT_EQ(x.AddStyle(u"color:red;", u"red"), u"f0");
  EXPECT_EQ(x.ResolveClass(u"red"), u"f0");
  EXPECT_EQ(x.ResolveClass(u""), u"");
  EXPECT_EQ(x.AddStyle(u"color:blue;", u"blue"), u"blue");
  EXPECT_EQ(x.Count, 2);  // counted also when the name was given
  EXPECT_EQ(x.AddStyle(u"margin:0", u""), u"f2");
  // A second alias of the same name replaces the first.
  x.AddStyle(u"color:blue;", u"red");
  EXPECT_EQ(x.ResolveClass(u"red"), u"blue");
}

TEST(StyleIndexer, TextStylesShareClasses) {
  TStyleIndexer x;
  TCSSStyleSet a;
  a.Add(u"font-family", u"Arial");
  a.Add(u"color", u"red");
  a.Add(u"margin", u"0");
  String cls = u"keep";
  // The text properties move into the class and are blanked in the set, margin stays, and the
  // previous content of cls is overwritten.
  x.AddTextStyle(a, cls);
  EXPECT_EQ(cls, u"f0");
  EXPECT_EQ(Dump(a), "color=|font-family=|margin=0|");
  EXPECT_EQ(a.AsString(), u"margin:0;");
  TCSSStyleSet b;
  b.Add(u"color", u"red");
  b.Add(u"font-family", u"Arial");
  // The entries were added in the other order, yet they give the same class.
  x.AddTextStyle(b, cls);
  EXPECT_EQ(cls, u"f0");
  EXPECT_EQ(x.AsString(), u".f0{font-family: Arial;color:red;}\r\n");

  TCSSStyleSet none;
  none.Add(u"margin", u"0");
  cls = u"x";
  // Without text properties no class is made: cls is cleared and the set stays as it was.
  x.AddTextStyle(none, cls);
  EXPECT_EQ(cls, u"");
  EXPECT_EQ(Dump(none), "margin=0|");

  // The SVG key with the same five values joined is the same key: one class.
  TCSSStyleSet svg;
  svg.Add(u"font-family", u"Arial");
  svg.Add(u"fill", u"red");
  x.AddSVGTextStyle(svg, cls);
  EXPECT_EQ(cls, u"f0");
  // The f1 rule below has no colour, because the first call emptied fill and only font entries are
  // set again.
  svg.Add(u"font-weight", u"bold");
  svg.Add(u"font-family", u"Arial");
  svg.Add(u"font-size", u"9pt");
  x.AddSVGTextStyle(svg, cls);
  EXPECT_EQ(cls, u"f1");
  String all = x.AsString();
  EXPECT_NE(all.find(u".f1{font-family: Arial;font-size:9pt;font-weight:bold;}\r\n"), String::npos);
}

// The sheet lists classes in the dictionary's slot order, not creation order.
TEST(StyleIndexer, AsStringFollowsSlotOrder) {
  TStyleIndexer x;
  for (int i = 0; i < 40; ++i) x.AddStyle(u"a:" + IntToStr(i), u"");
  String expect;
  // NextObject advances pos itself and returns null after the last item, so the cursor must start
  // at 0 and not be changed in the loop.
  Integer pos = 0;
  while (TObject* o = x.Styles.NextObject(pos)) {
    auto* it = static_cast<TCSSStyleIndexerItem*>(o);
    expect += u"." + it->ClassName + u"{" + it->Declarations + u"}\r\n";
  }
  EXPECT_EQ(x.AsString(), expect);
  EXPECT_NE(x.AsString().substr(0, 5), u".f0{a");  // hashing reorders
}

}  // namespace
