/*
 * Checks the Markdown parser from three sides: whole documents rendered to exact HTML, the line
 * records it builds on construction, and inline markup passed straight to Escape. TMDParser
 * classifies its lines and collects link definitions in the constructor, so Lines can be read
 * without rendering, while Render writes the result to OutStream. A table of samples read from a
 * fixture compares plain text through TMarkDownDocument. The last cases cover a highlighter
 * callback, a registered extension and very long input.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "convert/mdparser.h"
#include "convert/textdocuments.h"

namespace {

// A fresh parser for each call keeps open spans and link definitions of one document out of the
// next.
String RenderMarkdown(const String& text) {
  TMDParser p(text);
  p.Render();
  return p.OutStream->AsString();
}

// Shared by two tables: for whole documents Html is the rendered output, for inline cases it is
// what Escape returns.
struct TMarkdownCase {
  const char16_t* Source;
  const char16_t* Html;
};

// Whole documents and the exact HTML they render to.
const TMarkdownCase kMarkdownCases[] = {
    {u"", u""},
    {u"hello", u"\r\n<p>hello\r\n</p>\r\n"},
    {u"a\nb\r\nc", u"\r\n<p>a b c\r\n</p>\r\n"},
    {u"Title\n===", u"<h1>Title</h1>\r\n"},
    {u"===", u"<h1>===</h1>\r\n"},
    {u"---", u"<hr/>\r\n"},
    {u"x\n\n---", u"\r\n<p>x\r\n\r\n<hr/>\r\n</p>\r\n"},
    {u"a\n---", u"<h2>a</h2>\r\n"},
    {u"* a\n* b", u"<ul>\r\n<li> a</li>\r\n<li> b</li>\r\n</ul>\r\n"},
    {u"1. a\n2. b", u"<ol>\r\n<li> a</li>\r\n<li> b</li>\r\n</ol>\r\n"},
    {u"* a\nb", u"<ul>\r\n<li> a b</li>\r\n</ul>\r\n"},
    {u"1. a\nb", u"<ol>\r\n<li> a</li>\r\n</ol>\r\n\r\n<p>b\r\n</p>\r\n"},
    {u"* a\n    * b\n* c",
     u"<ul>\r\n<li> a<ul>\r\n<li> b</ul>\r\n</li>\r\n<li> c</li>\r\n</ul>\r\n"},
    {u"    code", u"\r\n<p><pre><code>\r\ncode\r\n</p>\r\n"},
    {u"\tint x;\n\t  y<", u"\r\n<p><pre><code>\r\nint x;\r\n  y&lt;\r\n</p>\r\n"},
    {u"    a\nb", u"\r\n<p><pre><code>\r\na\r\n</code></pre>\r\nb\r\n</p>\r\n"},
    {u"> quote", u"<blockquote>\r\nquote\r\n</blockquote>\r\n"},
    {u">> deep\nlazy", u"<blockquote>\r\n<blockquote>\r\ndeep lazy\r\n</blockquote>\r\n</blockquote>\r\n"},
    {u"|a|b|\n|---|--:|\n|1|2|",
     u"<table><tr><th>a</th><th>b</th></tr><tr><td>1</td><td align=\"right\">2</td></tr>"},
    {u"|a|b|\n|:---:|---|\n|1|2|\nx",
     u"<table><tr><th>a</th><th>b</th></tr><tr><td align=\"center\">1</td><td>2</td></tr></table>\r\n"
     u"<p>x\r\n</p>\r\n"},
    {u"|a|\n|:-:|", u"<table><tr><td>a</td></tr><tr><td>:-:</td></tr>"},
    {u"|a||b| |\n|x||", u"<table><tr><td>a</td><td>b</td><td></td></tr><tr><td>x</td><td></td></tr>"},
    {u"```c\na<b\n```", u"<pre><code>a&lt;b\r\n</code></pre>"},
    {u"```\n# c\nx\\\n\n[x]: y\n===\n> q\n```",
     u"<pre><code># c\r\nx\\\r\n\r\n[x]: y\r\n===\r\n&gt; q\r\n</code></pre>"},
    {u"> ```\n> # c\n> ```", u"<blockquote>\r\n<pre><code># c\r\n</code></pre></blockquote>\r\n"},
    {u"> ```\n> > x\n> ```", u"<blockquote>\r\n<pre><code>&gt; x\r\n</code></pre></blockquote>\r\n"},
    {u"a  \nb", u"\r\n<p>a  \r\n<br/>b\r\n</p>\r\n"},
    {u"a\\\nb", u"\r\n<p>a\r\n<br/>b\r\n</p>\r\n"},
    {u"  ", u"\r\n<br/>"},
    {u"[x]: http://a\n[X]: http://b\n[x]", u"\r\n<p><a href=\"http://a\">x</a>\r\n</p>\r\n"},
    {u"####### t", u"<h7> t</h7>\r\n"},
    {u"## t ##", u"<h2> t </h2>\r\n"},
    {u"\n<div>\n*x*\n</div>\n\n*y*",
     u"\r\n<div>\r\n*x*\r\n</div>\r\n\r\n<p><em>y</em>\r\n</p>\r\n"},
    {u"\n<http://a.b>", u"\r\n<p><a href=\"http://a.b\">http://a.b</a>\r\n</p>\r\n"},
    // Lists close before a quote opens or closes, so the elements nest.
    {u"* a\n\n> q", u"<ul>\r\n<li> a\r\n</li>\r\n</ul>\r\n<blockquote>\r\nq\r\n</blockquote>\r\n"},
    {u"> * a\n\nb",
     u"<blockquote>\r\n<ul>\r\n<li> a\r\n</li>\r\n</ul>\r\n</blockquote>\r\n\r\n<p>b\r\n</p>\r\n"},
};

TEST(Markdown, DocumentsRenderToTheirHTML) {
  for (const TMarkdownCase& c : kMarkdownCases) EXPECT_EQ(RenderMarkdown(c.Source), c.Html) << ToUTF8(c.Source);
}

// Turns the two-character codes \n and \t into the real characters; a backslash before anything
// else is dropped and the next character kept. A pair is consumed together, so two backslashes
// followed by n give one backslash and the letter n, not a line break. A lone backslash at the end
// of the field stays.
std::string UnescapeGoldenField(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      r += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      r += s[i];
    }
  }
  return r;
}

// The text of samples as pandoc reads them (tools/golden/markdown_pandoc.py), white
// space aside, except where the dialect differs on purpose.
TEST(Markdown, TextAsPandocReadsIt) {
  // The path is relative, so the test has to run from the directory that holds tests/.
  std::ifstream golden("tests/fixtures/convert/markdown-pandoc.tsv");
  ASSERT_TRUE(golden);
  std::string line;
  Integer rows = 0;
  while (std::getline(golden, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    // Splits at tabs and keeps empty pieces: "a, tab, tab, b" gives three fields with an empty
    // middle one. The last piece is pushed before the loop ends, so a row ending in a tab still
    // yields its empty fourth field.
    for (size_t start = 0;;) {
      const size_t tab = line.find('\t', start);
      f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    // The fields are a label, the escaped source, the expected text and a note. A row with a note
    // is one where the dialect differs, and it is not compared.
    ASSERT_EQ(f.size(), 4u) << line;
    ++rows;
    if (!f[3].empty()) continue;
    const std::string src = UnescapeGoldenField(f[1]);
    TMarkDownDocument d;
    d.LoadFromBytes(TBytes(src.begin(), src.end()));
    String text;
    // Drops control characters, blanks and no-break spaces, since the expected column is stored
    // without white space.
    for (Char c : d.GetText(nullptr))
      if (c > ' ' && c != 0xA0) text += c;
    EXPECT_EQ(ToUTF8(text), UnescapeGoldenField(f[2])) << f[0];
  }
  // Guards against a table of nothing but blank and comment lines, which would otherwise pass
  // without a comparison.
  EXPECT_GT(rows, 0);
}

TEST(Markdown, ClassifiesLinesAsTheyAreRead) {
  TMDParser p(u"> > a\n#  h #\n```py \n|x|\n|---|\n|y|\n```\n[k]: u\n    * z\n\n");
  // The source has ten lines, but the definition [k]: u goes to the link table and takes no entry.
  // The nested list item therefore follows the closing fence directly, at index 7. The final line
  // break adds no further line.
  ASSERT_EQ(p.Count(), 9);
  EXPECT_EQ(p.Lines[0].QuoteLevel, 2);
  EXPECT_EQ(p.Lines[0].s, u"a");
  // The quote level carries to the next line until a blank line without a marker.
  EXPECT_EQ(p.Lines[1].QuoteLevel, 2);
  EXPECT_EQ(p.Lines[1].LType, mlHeader);
  EXPECT_EQ(p.Lines[1].Param, 1);
  // The hashes are cut off at both ends and counted in Param, while the blanks between them and
  // the text remain.
  EXPECT_EQ(p.Lines[1].s, u"  h ");
  EXPECT_EQ(p.Lines[2].LType, mlCodeblock);
  // The blank after the language name is trimmed.
  EXPECT_EQ(p.Lines[2].Lang, u"py");
  // Inside the fence nothing is a table.
  EXPECT_EQ(p.Lines[3].LType, mlNone);
  EXPECT_EQ(p.Lines[4].LType, mlNone);
  EXPECT_EQ(p.Lines[6].LType, mlCodeblock);
  EXPECT_EQ(p.Lines[7].LType, mlList);
  // Four leading blanks make one level of indentation.
  EXPECT_EQ(p.Lines[7].Ident, 1);
  EXPECT_EQ(p.Lines[8].LType, mlBlankLine);

  // A separator row marks the rows above it as headers, however many there are, but not itself.
  // After the blank line a new table starts, and without a separator its row is plain. The array
  // needs one entry for each of the six lines.
  TMDParser table(u"|h1|\n|h2|\n|---|\n|d|\n\n|e|");
  const bool header[] = {true, true, false, false, false, false};
  for (Integer i = 0; i < table.Count(); ++i) EXPECT_EQ(table.Lines[size_t(i)].IsTableHeader, header[i]) << i;
}

TEST(Markdown, InlineMarkup) {
  TMDParser p(
      u"[r]: http://x \"Title\"\n[u]: <http://u>\n[R]: http://later\n[a=b]: http://eq\n[js]: javascript:go\n"
      u"[quote]: http://q\"onclick=\"go");
  const TMarkdownCase cases[] = {
      {u"plain text", u"plain text"},
      {u"&nbsp; & x &amp", u"&nbsp; &amp; x &amp;amp"},
      {u"a < b", u"a &lt; b"},
      {u"<span>x", u"<span>x"},
      {u"<b", u"<b>"},
      {u"< www.x.org >", u"&lt; www.x.org &gt;"},
      {u"<www.x.org>", u"<a href=\"www.x.org\">www.x.org</a>"},
      {u"a > b, a>b", u"a &gt; b, a>b"},
      {u"snake_case_name ÿ_x", u"snake_case_name ÿ_x"},
      {u"**b** and _i_", u"<strong>b</strong> and <em>i</em>"},
      {u"* x", u"* x"},
      {u"2^10^", u"2<sup>10</sup>"},
      {u"~~del~~ H~2~O", u"<s>del</s> H<sub>2</sub>O"},
      {u"\\*a\\* \\<", u"*a* &lt;"},
      {u"`a<b` ``a`b``", u"<code>a&lt;b</code> <code>ab</code>"},
      {u"`open", u"<code>open</code>"},
      {u"[t](http://a \"T\")", u"<a href=\"http://a \" title=\"T\">t</a>"},
      {u"![alt](i.png \"T\")", u"<img src=\"i.png \" alt=\"T\" title=\"alt\"/>"},
      {u"[go][r]", u"<a href=\"http://x\" title=\"Title\">go</a>"},
      {u"[R][]", u"<a href=\"http://x\" title=\"Title\">R</a>"},
      {u"![pic][r]", u"<img src=\"http://x\" title=\"Title\" alt=\"pic\"/>"},
      {u"[u] now", u"<a href=\"http://u\">u</a> now"},
      {u"[A=B]", u"<a href=\"http://eq\">A=B</a>"},
      {u"[![r]](http://a)", u"<a href=\"http://a\"><img src=\"http://x\" title=\"Title\"/></a>"},
      {u"note[^n] here", u"note<a href=\"#\" title=\"n\">[n]</a> here"},
      {u"[a\\]b](x)", u"<a href=\"x\">a\\]b</a>"},
      // Brackets without a definition stay as written.
      {u"see [1] and [ ] or [x][missing] & ![i][none].", u"see [1] and [ ] or [x][missing] &amp; ![i][none]."},
      {u"[a<b]", u"[a&lt;b]"},
      {u"trailing \\", u"trailing \\"},
      // Targets that could run script are no links, and attribute texts stay
      // inside their quotes.
      {u"[x](javascript:go()) [y](&#106;avascript:go) <vbscript:go.x>", u"x) y vbscript:go.x"},
      {u"[t](http://a \"x&quot; onclick=&quot;go\")", u"<a href=\"http://a \" title=\"x&quot; onclick=&quot;go\">t</a>"},
      {u"![x\" onerror=\"go()](p.png)", u"<img src=\"p.png\" title=\"x&quot; onerror=&quot;go()\"/>"},
      {u"![p](javascript:go)", u"p"},
      {u"[s][js] [q][quote]", u"s <a href=\"http://q&quot;onclick=&quot;go\">q</a>"},
  };
  // One parser serves all cases, and emphasis left open would carry into the next call, so a new
  // case has to close what it opens.
  for (const TMarkdownCase& c : cases) {
    EXPECT_EQ(p.Escape(c.Source), c.Html) << ToUTF8(c.Source);
  }
}

TEST(Markdown, SpansStayOpenAcrossCalls) {
  TMDParser p(u"");
  // The closing star arrives in a separate call, which shows that the state lives in the parser
  // and not in the call.
  EXPECT_EQ(p.Escape(u"*a"), u"<em>a");
  EXPECT_EQ(p.Escape(u"b* ~~c"), u"b</em> <s>c");
  EXPECT_EQ(p.Escape(u"d~~ ^x"), u"d</s> <sup>x");
  // Superscript and subscript toggles start off in every call.
  EXPECT_EQ(p.Escape(u"^y"), u"<sup>y");
  // Through Render the same state crosses block borders: the heading opens the emphasis and the
  // paragraph closes it.
  EXPECT_EQ(RenderMarkdown(u"# *a\n\nb*"), u"<h1> <em>a</h1>\r\n\r\n<p>b</em>\r\n</p>\r\n");
}

TEST(Markdown, HighlighterAndExtensions) {
  TMDParser p(u"```pas\nx := 1;\n```\n```\ny<\n```");
  String lang;
  // Returning true means that Code has been replaced with finished HTML, which is written as it
  // stands. The second fence names no language and skips the callback: its text is escaped in the
  // ordinary way, and lang still holds pas afterwards.
  p.SetOnSyntaxHighlight([&](String& Code, const String& Lang) {
    lang = Lang;
    Code = u"<b>" + Code + u"</b>";
    return true;
  });
  p.Render();
  EXPECT_EQ(p.OutStream->AsString(), u"<pre><code><b>x := 1;\r\n</b></code></pre><pre><code>y&lt;\r\n</code></pre>");
  EXPECT_EQ(lang, u"pas");
}

class TSkipSecondLine : public TMDExtension {
  VM_CLASS(TSkipSecondLine, TMDExtension)
 public:
  // Line is passed by reference, so the extension can move the parser to another line before that
  // line is rendered.
  void ProcessLine(TMDParser* Sender, Integer& Line) override {
    if (!Active) return;
    ++Calls;
    if (Line == 0) Line = 1;
  }
  // The registry lasts for the process; other tests leave the extension idle.
  static inline bool Active = false;
  static inline Integer Calls = 0;
};
// Supplies the class information that RegisterExtenstion takes; the parser is given a class here,
// not an object.
VM_IMPLEMENT_CLASS(TSkipSecondLine)

TEST(Markdown, ExtensionsSeeEveryRenderedLine) {
  // Built before the registration on purpose: a parser takes its set of extensions when it is
  // made, so this one never calls the new class.
  TMDParser before(u"x");
  TMDParser::RegisterExtenstion(TSkipSecondLine::ClassInfo());
  TSkipSecondLine::Active = true;
  TMDParser p(u"# a\n# b\n# c");
  p.Render();
  // The first line is rendered where the extension moved the index; the second is
  // then passed over.
  EXPECT_EQ(p.OutStream->AsString(), u"<h1> a</h1>\r\n<h1> c</h1>\r\n");
  // Three lines give two calls, one for index 0, which is moved to 1, and one for index 2.
  EXPECT_EQ(TSkipSecondLine::Calls, 2);
  before.Render();
  EXPECT_EQ(TSkipSecondLine::Calls, 2);  // made before the registration
  TSkipSecondLine::Active = false;
}

TEST(Markdown, LongAndDeepInputsStayLinear) {
  // Quote and heading levels saturate rather than wrap.
  TMDParser quotes(String(70000, u'>') + u" x");
  EXPECT_EQ(quotes.Lines[0].QuoteLevel, 65535);
  TMDParser heading(String(70000, u'#') + u" x");
  EXPECT_EQ(heading.Lines[0].Param, 65535);
  // A wide table keeps its cells past the alignment slots.
  String row = u"|", sep = u"|";
  for (Integer i = 0; i < 1100; ++i) {
    row += u"c|";
    sep += u"---:|";
  }
  const String wide = RenderMarkdown(row + u"\n" + sep + u"\n" + row);
  const size_t last = wide.rfind(u"<td align=\"right\">c</td><td>c</td>");
  ASSERT_NE(last, String::npos);
  // From the last aligned cell on there are 24 characters for that cell, 75 plain cells of 10 and
  // 5 for the closing row tag. So 1100 - 75 = 1025 cells carry an alignment and the rest are
  // written without one.
  EXPECT_EQ(wide.size() - last, 24u + 75u * 10u + 5u);
  // A long paragraph is joined into one line.
  String para, joined;
  // Line breaks become single blanks and the last one adds nothing, so the expected text is 100000
  // * 5 - 1 characters long. Copying the whole paragraph for each added line would make this case
  // very slow.
  for (Integer i = 0; i < 100000; ++i) {
    para += u"word\n";
    joined += i ? u" word" : u"word";
  }
  EXPECT_EQ(RenderMarkdown(para), u"\r\n<p>" + joined + u"\r\n</p>\r\n");
}

}  // namespace
