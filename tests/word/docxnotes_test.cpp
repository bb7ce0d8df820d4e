// A LibreOffice document (tools/gen/word_formats.py, notes.docx) with what DOCX
// conversion used to lose or mis-nest: notes, web links, a comment, breaks and
// tabs in text output, a list before a table, a date field, a bookmark in a link.
#include "convert/activecontent.h"
#include "docxtest.h"

namespace {

using DOCXNotes = DOCXTest;

String DOCXNotesConvert(bool TextOnly) {
  TDOCXDocument d;
  d.SetTextOnly(TextOnly);
  d.LoadFromFile(u"tests/fixtures/wordformats/notes.docx");
  return TextOnly ? d.GetText(THtTextCallback()) : d.GetHTML();
}

TEST_F(DOCXNotes, NotesLinksCommentsAndNesting) {
  const String html = DOCXNotesConvert(false);
  // Marks where they stand, the notes' text after the body.
  const size_t mark = html.find(u"<sup class=\"noteref\"><a href=\"#fn2\">1</a></sup>");
  const size_t endMark = html.find(u"<sup class=\"noteref\"><a href=\"#en2\">i</a></sup>");
  const size_t notes = html.find(u"<div class=\"docnotes\">");
  ASSERT_NE(mark, String::npos);
  ASSERT_NE(endMark, String::npos);
  ASSERT_NE(notes, String::npos);
  EXPECT_GT(html.find(u"The footnote text."), notes);
  EXPECT_GT(html.find(u"The endnote text."), html.find(u"The footnote text."));
  EXPECT_NE(html.find(u"<div class=\"docnote\" id=\"fn2\">"), String::npos);
  // The web link keeps its target; one with an unsafe scheme stays text.
  EXPECT_NE(html.find(u"<a href=\"https://example.org/page\">"), String::npos);
  EXPECT_EQ(html.find(u"javascript"), String::npos);
  EXPECT_NE(html.find(u"bad link"), String::npos);
  // The comment by its id.
  EXPECT_NE(html.find(u"<abbr class=\"comment\" title=\"Ann: A remark on this.\">"), String::npos);
  // The list ends before the table.
  EXPECT_NE(html.find(u"</ul><table"), String::npos);
  // A bookmark in a link is no second link.
  EXPECT_NE(html.find(u"<a href=\"#target\"><span class=\"bookmark\" id=\"inside\""), String::npos);
  // The date field's result, once.
  const size_t date = html.find(u"Date: ");
  ASSERT_NE(date, String::npos);
  const String dateText = html.substr(date, html.find(u"</div>", date) - date);
  EXPECT_EQ(std::count(dateText.begin(), dateText.end(), u'/'), 2) << ToUTF8(dateText);
}

TEST_F(DOCXNotes, TextKeepsBreaksTabsAndNotes) {
  const String text = DOCXNotesConvert(true);
  EXPECT_NE(text.find(u"Body with a note[1] and an end note[i]."), String::npos);
  EXPECT_NE(text.find(u"Line one\r\nLine two\tafter tab"), String::npos);
  EXPECT_GT(text.find(u"[1]\tThe footnote text."), text.find(u"Target paragraph."));
  EXPECT_NE(text.find(u"[i]\tThe endnote text."), String::npos);
}

TEST(OfficeLinks, OnlySafeSchemesBecomeLinks) {
  const struct {
    const char16_t* Target;
    bool Safe;
  } cases[] = {
      {u"https://example.org", true}, {u"HTTP://x", true},  {u"mailto:a@b", true},  {u"ftp://f", true},
      {u"#bookmark", true},           {u"page.html", true}, {u"dir/a:b", true},     {u"javascript:x", false},
      {u" java\tscript:x", false},    {u"data:text/html,x", false}, {u"file:///etc", false}, {u"vbscript:x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeLinkTarget(c.Target), c.Safe) << ToUTF8(c.Target);
}

}  // namespace
