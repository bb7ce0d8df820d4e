/*
 * Feeds small byte strings to the plain text, HTML, CSV and Markdown documents and checks the
 * HTML, styled HTML and text they hand back. Each document is loaded first, from bytes or in one
 * case from a string stream, and then asked for its output. Most expectations compare whole
 * strings, so a changed space, attribute or line break in the generated markup fails here. The
 * direct decoder call serves as the reference for what the documents' own loading must yield.
 */
#include "convert/textdocuments.h"

#include <gtest/gtest.h>

#include "rtl/codepages.h"

namespace {

// Copies by the view's length, so zero bytes inside UTF-16 samples survive.
TBytes TextBytes(std::string_view s) { return TBytes(s.begin(), s.end()); }

struct TDecodeCase {
  std::string_view Bytes;
  const char16_t* Text;
};

TEST(TextDocuments, DecodeByMarkThenUTF8ThenANSI) {
  // The UTF-16 samples give their length of 6 because a view built from a bare literal would end
  // at the first zero byte. In "caf\xE9 \x80" the byte E9 lacks the continuation bytes UTF-8
  // requires, so the text is read as ANSI, where 80 is the euro sign.
  const TDecodeCase cases[] = {
      {"\xEF\xBB\xBFh\xC3\xA9", u"hé"},
      {std::string_view("\xFF\xFEh\0\xE9\0", 6), u"hé"},
      {std::string_view("\xFE\xFF\0h\0\xE9", 6), u"hé"},
      {"h\xC3\xA9", u"hé"},
      {"plain", u"plain"},
      {"caf\xE9 \x80", u"café €"},
      // One good sequence does not make the rest UTF-8.
      {"\xC3\xA9 \xE9", u"Ã© é"},
      {"\xC3", u"Ã"},
      {"", u""},
  };
  for (const TDecodeCase& c : cases) {
    const TBytes b = TextBytes(c.Bytes);
    EXPECT_EQ(DecodeTextFileBytes(b.data(), b.size()), c.Text) << c.Bytes;
    TTextDocument d;
    d.LoadFromBytes(b);
    EXPECT_EQ(d.GetText(nullptr), c.Text);
    TMarkDownDocument md;
    md.LoadFromBytes(b);
    // Empty text is skipped as it has no paragraph to find. The closing tag is left out of the
    // search because the Markdown output puts a line break before it.
    if (*c.Text) EXPECT_NE(md.GetHTML().find(u"<p>" + String(c.Text)), String::npos) << ToUTF8(md.GetHTML());
  }
}

TEST(TextDocuments, TextAndHTMLFiles) {
  TTextDocument d;
  d.LoadFromBytes(TextBytes("a<b\n"));
  EXPECT_EQ(d.GetHTML(), u"<div class=\"part docbody\" style=\"white-space: pre-wrap\">a&lt;b\n</div>");
  EXPECT_EQ(d.GetStyledHTML(), d.GetHTML());  // built once
  EXPECT_TRUE(d.SupportsTextOnly());
  EXPECT_TRUE(d.IsTextFormat());

  THTMLContainer h;
  h.LoadFromBytes(TextBytes("\xEF\xBB\xBF<p>\xC3\xA9</p>"));
  EXPECT_EQ(h.GetHTML(), u"<p>é</p>");
  EXPECT_EQ(h.GetStyledHTML(), u"<style>body {background: white}</style><p>é</p>");
  THTMLContainer plain;
  plain.LoadFromBytes(TextBytes("<p>\xC3\xA9</p>"));
  EXPECT_EQ(plain.GetHTML(), u"<p>é</p>");
  // E9 followed by "<" is not valid UTF-8, so this page takes the ANSI path to the same text.
  THTMLContainer ansi;
  ansi.LoadFromBytes(TextBytes("<p>\xE9</p>"));
  EXPECT_EQ(ansi.GetHTML(), u"<p>é</p>");
  // A string stream is read whole in its own encoding, whatever its position.
  TStringStream ss(u"<b>ü</b>", TEncoding::UTF8());
  // Position 3 is just past "<b>", so reading from there would lose the opening tag.
  ss.SetPosition(3);
  THTMLContainer fromString;
  fromString.LoadFromStream(&ss);
  EXPECT_EQ(fromString.GetHTML(), u"<b>ü</b>");

  // A whole page as the body of a page of its own: one doctype, html, head and
  // body; the page's body a div with its attributes; its style sheet, title,
  // comments and scripts as they stand.
  THTMLContainer page;
  // The "<body>" in the comment and the "</body" in the script must not be taken for the page's
  // own tags, which come in mixed case.
  page.LoadFromBytes(TextBytes("<!DOCTYPE html><HTML lang=\"en\"><Head><title>T</title><style>p {}</style></Head>"
                               "<body class=\"b\"><!-- <body> --><script>if (a</body) x();</script><p>x</p>"
                               "</BODY></html>"));
  const String standalone = page.GetStandaloneHTML();
  // "<body" is not in this list, since the page's comment keeps one of its own.
  for (const char16_t* once : {u"<!DOCTYPE", u"<html", u"<head", u"</body>", u"</html>"}) {
    const size_t at = standalone.find(once);
    EXPECT_NE(at, String::npos) << StringToUTF8(once);
    // If the tag is missing, npos + 1 wraps to 0 and this check passes, so the one above reports
    // it.
    EXPECT_EQ(standalone.find(once, at + 1), String::npos) << StringToUTF8(once) << StringToUTF8(standalone);
  }
  // One unbroken match also shows that no head or body tag is left between the style sheet and the
  // div.
  EXPECT_NE(standalone.find(u"<title>T</title><style>p {}</style><div class=\"b\"><!-- <body> -->"
                            u"<script>if (a</body) x();</script><p>x</p></div>"),
            String::npos)
      << StringToUTF8(standalone);
}

struct TCSVCase {
  std::string_view Text;
  // Only the tables; the loop adds the style sheet and the surrounding div.
  const char16_t* Tables;
};

TEST(TextDocuments, CSVTables) {
  // Two semicolons beat one comma in "a;b;c,d", while the tie in "a;b,c" goes to the comma. Blank
  // lines give no row and an empty last field gives no cell, but empty fields before it do:
  // "a,,b," makes three cells.
  const TCSVCase cases[] = {
      {"a,b\n1,2", u"<table class=\"csv\"><tr><td>a</td><td>b</td></tr><tr><td>1</td><td>2</td></tr></table>"},
      {"a;b;c,d\n", u"<table class=\"csv\"><tr><td>a</td><td>b</td><td>c,d</td></tr></table>"},
      {"a;b,c\n", u"<table class=\"csv\"><tr><td>a;b</td><td>c</td></tr></table>"},
      {"\"x,y\";z;w\n", u"<table class=\"csv\"><tr><td>x,y</td><td>z</td><td>w</td></tr></table>"},
      {"\"say \"\"hi\"\"\",<b>", u"<table class=\"csv\"><tr><td>say \"hi\"</td><td>&lt;b&gt;</td></tr></table>"},
      {"a,,b,\r\n\r\n\n c", u"<table class=\"csv\"><tr><td>a</td><td></td><td>b</td></tr><tr><td> c</td></tr></table>"},
      {"whole text", u"<table class=\"csv\"><tr><td>whole text</td></tr></table>"},
      {"\n\nx,y", u"<table class=\"csv\"><tr><td>x</td><td>y</td></tr></table>"},
      // A quoted field runs to its closing quote over line breaks (without one, to
      // the end of the text); a break outside quotes ends the record.
      {"a,\"one\nline\",b\nc,\"two\r\n\r\nmore \"\"x\"\"\"\nd",
       u"<table class=\"csv\"><tr><td>a</td><td>one\nline</td><td>b</td></tr>"
       u"<tr><td>c</td><td>two\r\n\r\nmore \"x\"</td></tr><tr><td>d</td></tr></table>"},
      {"\"open,end\nnext", u"<table class=\"csv\"><tr><td>open,end\nnext</td></tr></table>"},
      {"\"q\"tail,b", u"<table class=\"csv\"><tr><td>q</td><td>tail</td><td>b</td></tr></table>"},
      // Tabs separate when they outnumber commas and semicolons outside quotes;
      // otherwise they are text, where other control characters end the line.
      {"a\tb\x01,c", u"<table class=\"csv\"><tr><td>a</td><td>b</td></tr><tr><td>,c</td></tr></table>"},
      {"\"x,y\"\t\"\"\t\"q\"\"\"\r\n\tz\t\r\n", u"<table class=\"csv\"><tr><td>x,y</td><td></td><td>q\"</td></tr>"
                                              u"<tr><td></td><td>z</td></tr></table>"},
      {"a,b\tc,d", u"<table class=\"csv\"><tr><td>a</td><td>b\tc</td><td>d</td></tr></table>"},
      {"nut,brass\tsmall,9\n\tlead,x\t\n",
       u"<table class=\"csv\"><tr><td>nut</td><td>brass\tsmall</td><td>9</td></tr>"
       u"<tr><td>\tlead</td><td>x\t</td></tr></table>"},
      // A tab inside quotes belongs to its field, whatever the separator.
      {"bolt,\"M6\tsteel\",4\nnut,\"M6\",2",
       u"<table class=\"csv\"><tr><td>bolt</td><td>M6\tsteel</td><td>4</td></tr>"
       u"<tr><td>nut</td><td>M6</td><td>2</td></tr></table>"},
      {"\"a\tb\"\tc\n", u"<table class=\"csv\"><tr><td>a\tb</td><td>c</td></tr></table>"},
      {"no separator\nat all;", u"<table class=\"csv\"><tr><td>no separator</td></tr><tr><td>at all</td></tr></table>"},
      {"", u""},
  };
  const String head =
      u"<style>.csv {border-collapse:collapse} .csv td {padding: 3px; border: solid #eee 1px}</style>"
      u"<div class=\"part docbody\">";
  for (const TCSVCase& c : cases) {
    TCSVDocument d;
    d.LoadFromBytes(TextBytes(c.Text));
    // Empty input still yields the style sheet and an empty div, without a table.
    EXPECT_EQ(d.GetHTML(), head + c.Tables + u"</div>") << c.Text;
    // The text form is the decoded source with its quotes and separators, not the parsed cells.
    EXPECT_EQ(d.GetText(nullptr), DecodeTextFileBytes(reinterpret_cast<const uint8_t*>(c.Text.data()), c.Text.size()));
  }
  // Every 1,000 rows open a new table.
  std::string rows;
  for (Integer i = 0; i < 1001; ++i) rows += "r\n";
  TCSVDocument big;
  big.LoadFromBytes(TextBytes(rows));
  const String html = big.GetHTML();
  const size_t second = html.rfind(u"<table");
  EXPECT_EQ(html.substr(second), u"<table class=\"csv\"><tr><td>r</td></tr></table></div>");
  // The second table found from the front is also the last one, so there are exactly two: row
  // 1,001 stands alone in the second.
  EXPECT_EQ(html.find(u"<table", html.find(u"<table") + 1), second);
  // Asking again must not add the rows a second time.
  EXPECT_EQ(big.GetHTML(), html);
}

TEST(TextDocuments, MarkdownDocument) {
  TMarkDownDocument d;
  // The mark has to go before parsing, or "#" would not start the line and make a heading.
  d.LoadFromBytes(TextBytes("\xEF\xBB\xBF# T\xC3\xA9\n\ntext"));
  EXPECT_EQ(d.GetHTML(), u"<div class=\"part docbody\"><h1> Té</h1>\r\n\r\n<p>text\r\n</p>\r\n</div>");
  EXPECT_EQ(d.GetStyledHTML().find(u"<style> pre, code {background: #eee; border-radius: 4px}"), 0u);
  EXPECT_NE(d.GetCSS().find(u"a {text-decoration: none; color: steelblue}"), String::npos);
  // Unlike the plain text and CSV documents, the text here comes without its markup: "# " is gone.
  EXPECT_EQ(d.GetText(nullptr).find(u"Té"), 0u);
}

}  // namespace
