// A LibreOffice document (tools/gen/word_formats.py, notes.docx) with what DOCX
// conversion used to lose or mis-nest: notes, web links, a comment, breaks and
// tabs in text output, a list before a table, a date field, a bookmark in a link.
#include "convert/activecontent.h"
#include "convert/wordmodel/worddocmodel.h"
#include "docxtest.h"
#include "word/docxhtmlmodel.h"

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

// The HTML comes from the Word document model, which afterwards holds the document:
// the body's blocks (the table's cells with their paragraphs), the notes with their
// text, the comment and the links.
TEST_F(DOCXNotes, TheModelHoldsWhatTheHTMLShows) {
  TDOCXDocument d;
  d.LoadFromFile(u"tests/fixtures/wordformats/notes.docx");
  d.GetHTML();
  const TWordDocModel& m = d.HTMLFiller().Model();
  ASSERT_FALSE(m.Sections.empty());
  Integer paragraphs = 0, tables = 0;
  for (const TWordBodySection& s : m.Sections)
    for (const TWordBlock& b : s.Blocks) (b.Kind == wbkTable ? tables : paragraphs) += 1;
  EXPECT_GT(paragraphs, 5);
  ASSERT_EQ(tables, 1);
  ASSERT_EQ(m.Tables.size(), 1u);
  for (const TWordRow& r : m.Tables[0].Rows)
    for (const TWordCell& c : r.Cells) {
      ASSERT_EQ(c.Blocks.size(), 1u);
      EXPECT_EQ(c.Blocks[0].Kind, wbkParagraph);
    }
  ASSERT_EQ(m.Notes.size(), 2u);
  EXPECT_FALSE(m.Notes[0].Endnote);
  EXPECT_EQ(m.Notes[0].Mark, u"1");
  EXPECT_TRUE(m.Notes[1].Endnote);
  EXPECT_EQ(m.Notes[1].Mark, u"i");
  for (const TWordNote& n : m.Notes) EXPECT_FALSE(n.Blocks.empty());
  ASSERT_EQ(m.Comments.size(), 1u);
  EXPECT_EQ(m.Comments[0].Tip, u"Ann: A remark on this.");
  EXPECT_TRUE(std::any_of(m.Fields.begin(), m.Fields.end(), [](const TWordField& f) {
    return f.Kind == wfkHyperlink && f.Link.Target() == u"https://example.org/page";
  }));
}

// Paragraphs filled inside another one's content (a body inside one content
// control) leave its runs together without moving them each time: the model holds
// each run once, however many paragraphs the control holds.
TEST_F(DOCXNotes, ParagraphsInsideAControlKeepTheModelLinear) {
  std::string body = "<w:sdt><w:sdtPr><w:id w:val=\"1\"/></w:sdtPr><w:sdtContent>";
  const Integer count = 400;
  for (Integer i = 0; i < count; ++i) body += "<w:p><w:r><w:t>p" + std::to_string(i) + "</w:t></w:r></w:p>";
  body += "</w:sdtContent></w:sdt>";
  TDOCXDocument* kept = nullptr;
  const String html = BodyHTML(body, "", "", &kept);
  std::unique_ptr<TDOCXDocument> d(kept);
  EXPECT_NE(html.find(u"<div class=\"docpara \">p399</div></div>"), String::npos);
  const TWordDocModel& m = d->HTMLFiller().Model();
  // A paragraph's run element and its text, and the control's mark of it.
  EXPECT_LE(m.Runs.size(), size_t(3 * count + 2));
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
