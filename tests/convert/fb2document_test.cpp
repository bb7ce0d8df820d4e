/*
 * Loads one small FictionBook text into TFB2Document under different switches and compares the
 * HTML, CSS, resources and plain text that come out. Switches are set before LoadFromBytes and the
 * getters are called after it. Separate cases cover how the encoding is picked from the head of
 * the input, and books nested up to and past the XML limit.
 */
#include "convert/fb2document.h"

#include <gtest/gtest.h>

#include "core/urlcoding.h"
#include "rtl/codepages.h"

namespace {

TBytes FB2Bytes(std::string_view s) { return TBytes(s.begin(), s.end()); }

// The book carries the same style rule in two places, a second body named notes and a picture
// whose id the image refers to with a leading #. Each of these is picked up by a check below, so
// edits here change several expectations.
const char* const kFB2Book =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<FictionBook xmlns:l=\"http://www.w3.org/1999/xlink\"><stylesheet type=\"text/css\">p {margin:0}</stylesheet>"
    "<description><title-info><book-title>B</book-title></title-info></description>"
    "<body><stylesheet>p {margin:0}</stylesheet><title><p>Part</p><p>One</p></title><section><p>Text &amp; <emphasis>more</emphasis></p>"
    "<empty-line/><p/><image l:href=\"#pic\"/><cite><p>Said</p><text-author>Who</text-author></cite>"
    "<poem><stanza><v>Line</v></stanza></poem></section></body>"
    "<body name=\"notes\"><section><p>Note text</p></section></body>"
    "<binary id=\"pic\" content-type=\"image/png\">iVBORw0K</binary></FictionBook>";

}  // namespace

TEST(FB2Document, MapsTheMainBodyOntoHTML) {
  TFB2Document d;
  d.LoadFromBytes(FB2Bytes(kFB2Book));
  EXPECT_EQ(d.GetHTML(),
            u"<div class=\"docbody part\"><div class=\"title\"><p>Part</p><p>One</p></div><section>"
            u"<p>Text &amp; <em>more</em></p><br/><p></p><img src=\"data:image/jpeg;base64,iVBORw0K\"/>"
            u"<blockquote type=\"cite\"><p>Said</p><p style=\"font-style:italic\">Who</p></blockquote>"
            u"<poem><p><v>Line</v></p></poem></section></div>");
  // Position 0 means that the built-in rules come first; the book's own rule follows them
  // directly, so it can override them.
  EXPECT_EQ(d.GetCSS().find(u".docbody {font-family:Garamond;"), 0u);
  EXPECT_NE(d.GetCSS().find(u"div.title {font-size:18pt;}p {margin:0}"), String::npos);
  EXPECT_EQ(d.GetResource(u"pic"), Base64ToBytes(u"iVBORw0K"));
  EXPECT_TRUE(d.GetResource(u"none").empty());

  // Without embedding, src holds the bare id, which a caller can hand to GetResource; with images
  // off the tag stays but has no src.
  TFB2Document lazy;
  lazy.EmbedImages = false;
  lazy.LoadFromBytes(FB2Bytes(kFB2Book));
  EXPECT_NE(lazy.GetHTML().find(u"<img src=\"pic\"/>"), String::npos);
  TFB2Document off;
  off.ImagesEnabled = false;
  off.LoadFromBytes(FB2Bytes(kFB2Book));
  EXPECT_NE(off.GetHTML().find(u"<img/>"), String::npos);

  TFB2Document text;
  text.SetTextOnly(true);
  text.LoadFromBytes(FB2Bytes(kFB2Book));
  const String t = text.GetText(nullptr);
  // Entities are decoded and inline tags vanish without splitting the line. Unlike the HTML, the
  // text includes the notes body.
  EXPECT_NE(t.find(u"Text & more\r\n"), String::npos) << StringToUTF8(t);
  EXPECT_NE(t.find(u"Note text"), String::npos);
  EXPECT_EQ(t.find(u"iVBOR"), String::npos);
  EXPECT_EQ(t.find(u"margin"), String::npos);
}

TEST(FB2Document, EncodingFromTheFirstHundredBytesAndDeepNesting) {
  const std::string cyr = StringToCodePage(u"\u041a\u043d\u0438\u0433\u0430", 1251);
  TFB2Document d;
  d.LoadFromBytes(FB2Bytes("<?xml version=\"1.0\" encoding=\"windows-1251\"?><FictionBook><body><p>" + cyr +
                           "</p></body></FictionBook>"));
  EXPECT_EQ(d.GetHTML(), u"<div class=\"docbody part\"><p>\u041a\u043d\u0438\u0433\u0430</p></div>");
  // A declaration after the first 100 bytes is not seen: UTF-8 then.
  TFB2Document late;
  // The prolog, root tag and comment opening take 21 + 13 + 4 = 38 bytes, so with the 100 blanks
  // the declaration starts well past byte 100.
  late.LoadFromBytes(FB2Bytes("<?xml version=\"1.0\"?><FictionBook><!--" + std::string(100, ' ') +
                              " encoding=\"windows-1251\" --><body><p>\xc3\xa9</p></body></FictionBook>"));
  EXPECT_NE(late.GetHTML().find(u"<p>\u00e9</p>"), String::npos);

  // Deep books: the XML reader refuses beyond its nesting limit; below it the
  // writer, which keeps no recursion, writes every level.
  const auto deepBook = [](int Levels) {
    std::string b = "<FictionBook><body>";
    for (int i = 0; i < Levels; ++i) b += "<section>";
    // The single letter sits at the innermost level, so finding it proves that the deepest section
    // was reached.
    b += "x";
    for (int i = 0; i < Levels; ++i) b += "</section>";
    return FB2Bytes(b + "</body></FictionBook>");
  };
  TFB2Document tooDeep;
  try {
    tooDeep.LoadFromBytes(deepBook(100000));
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"XML contains too many nested nodes");
  }
  TFB2Document deepText;
  deepText.SetTextOnly(true);
  // Text-only loading accepts the same 100000 levels that the HTML path has just refused.
  deepText.LoadFromBytes(deepBook(100000));
  EXPECT_NE(deepText.GetText(nullptr).find(u"x"), String::npos);
  TFB2Document nested;
  // FictionBook and body already enclose the sections, hence a count slightly below the limit.
  nested.LoadFromBytes(deepBook(kMaxXMLNesting - 3));
  // Each level costs 9 characters for the opening tag and 10 for the closing one, which makes the
  // 19.
  EXPECT_EQ(nested.GetHTML().size(), 26 + (kMaxXMLNesting - 3) * 19 + 1 + 6u);  // div, sections, x, /div
}
