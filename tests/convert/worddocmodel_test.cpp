// The Word document model, its plain text and the HTML form's walk, over small
// models built by hand.
#include <gtest/gtest.h>

#include "convert/wordmodel/worddocmodel.h"
#include "core/faststring.h"
#include "core/textutils.h"

namespace {

// A run to add: text (Kind wrkText) or a mark.
struct TWmRun {
  TWordRunKind Kind = wrkText;
  String Text;
  Integer Index = -1;
  Integer Format = -1;
};

TWmRun WmText(const String& AText, Integer AFormat = -1) { return {wrkText, AText, -1, AFormat}; }
TWmRun WmMark(TWordRunKind AKind, Integer AIndex = -1) { return {AKind, String(), AIndex, -1}; }

Integer WmPara(TWordDocModel& AModel, std::vector<TWmRun> ARuns, TWordListRef AList = {}) {
  TWordParagraph p;
  p.List = AList;
  for (const TWmRun& r : ARuns)
    if (r.Kind == wrkText)
      AModel.AddText(p, r.Text, r.Format);
    else
      AModel.AddMark(p, r.Kind, r.Index);
  return AModel.AddParagraph(std::move(p));
}

void WmAppend(TWordDocModel& AModel, Integer APara) { AModel.CurrentSection().Blocks.push_back({wbkParagraph, APara}); }

// A decimal list "1." with a lower-letter level "a)" under it, and a bullet list.
void WmLists(TWordDocModel& AModel) {
  TWordAbstractList numbered;
  numbered.Levels[0].Text = String(1, Char(0)) + u".";
  numbered.Levels[1].Format = wnfLowerLetter;
  numbered.Levels[1].Text = String(1, Char(1)) + u")";
  AModel.AbstractLists.push_back(numbered);
  TWordAbstractList bullets;
  for (TWordListLevel& l : bullets.Levels) {
    l.Format = wnfBullet;
    l.Text = u"\u2022";
  }
  AModel.AbstractLists.push_back(bullets);
  AModel.Lists.push_back({0, {}, -1});
  AModel.Lists.push_back({1, {}, -1});
}

// Body: a heading-less paragraph with a link field, a tab and a break; a numbered
// list with a nested level; a two-by-two table; a note.
TWordDocModel WmSample() {
  TWordDocModel m;
  WmLists(m);
  const Integer link = m.AddField(WordParseField(uR"( HYPERLINK "https://x.org/a.html" \l "CVE-1" \o "tip")"));
  const Integer page = m.AddField(WordParseField(u" PAGE "));
  m.Notes.push_back({false, String(), {}});
  TWordRunProps bold;
  bold.Bold = true;
  const TWmRun boldRun = WmText(u"a<b", m.AddRunFormat(std::move(bold)));
  WmAppend(m, WmPara(m, {WmText(u"See "), WmMark(wrkFieldStart, link), WmText(u"the page"), WmMark(wrkFieldEnd),
                         WmMark(wrkTab), WmText(u"p."), WmMark(wrkFieldStart, page), WmText(u"3"),
                         WmMark(wrkFieldEnd), WmMark(wrkLineBreak), boldRun, WmMark(wrkNoteRef, 0)}));
  WmAppend(m, WmPara(m, {WmText(u"one")}, {0, 0}));
  WmAppend(m, WmPara(m, {WmText(u"one-a")}, {0, 1}));
  WmAppend(m, WmPara(m, {WmText(u"one-b")}, {0, 1}));
  WmAppend(m, WmPara(m, {WmText(u"two")}, {0, 0}));
  WmAppend(m, WmPara(m, {WmText(u"dot")}, {1, 0}));
  TWordTable t;
  for (Integer r = 0; r < 2; ++r) {
    TWordRow row;
    for (Integer c = 0; c < 2; ++c) {
      TWordCell cell;
      cell.Blocks.push_back({wbkParagraph, WmPara(m, {WmText(u"r" + IntToStr(r) + u"c" + IntToStr(c))})});
      if (r == 0 && c == 0) {
        cell.Blocks.push_back({wbkParagraph, WmPara(m, {WmText(u"more")})});
        cell.Shading = 0xFFCCEEFF;
        cell.Borders[wsTop] = {true, wbsSolid, 4, 0xFF000000, 0};
      }
      row.Cells.push_back(std::move(cell));
    }
    t.Rows.push_back(std::move(row));
  }
  m.CurrentSection().Blocks.push_back({wbkTable, m.AddTable(std::move(t))});
  m.Notes[0].Blocks.push_back({wbkParagraph, WmPara(m, {WmText(u"The note.")})});
  return m;
}

// The model's body through the HTML form's walk, without the body's div.
std::string WmDOCXBody(const TWordDocModel& AModel, const TWordHTMLForm& AForm) {
  std::string html = ToUTF8(WordModelToHTML(AModel, AForm));
  const std::string start = "<div class=\"docbody part\">\r\n", end = "</div>";
  EXPECT_EQ(html.substr(0, start.size()), start);
  EXPECT_EQ(html.substr(html.size() - end.size()), end);
  return html.substr(start.size(), html.size() - start.size() - end.size());
}

// The HTML form's runs: links do not nest (a bookmark or note mark inside one is no
// link itself, a link to a script is no link), a comment's range makes its runs abbr
// elements; runs standing among blocks are written without an element. And a list
// ended by a paragraph of none shows its later items' labels instead.
TEST(WordDocModel, DOCXForm) {
  TWordDocModel base;
  WmLists(base);
  TWordField link;
  link.Kind = wfkHyperlink;
  link.Link.Bookmark = u"a";
  base.AddField(std::move(link));
  base.AddField(WordParseField(u" HYPERLINK \"javascript:alert(1)\" "));
  base.AddField(WordParseField(uR"( HYPERLINK "https://x.org/a.html" \l "CVE-1" \o "tip")"));
  base.Bookmarks.push_back({u"b"});
  base.Notes.push_back({false, u"1", {}, u"7", true});
  base.Comments.push_back({u"Ann", String(), {}, u"Ann: look"});
  TWordRunProps bold;
  bold.Bold = true;
  const Integer format = base.AddRunFormat(std::move(bold));
  TWordListLevels levels(base);
  TWordHTMLForm form;
  form.Levels = [&](Integer AList) { return levels.Of(AList); };

  struct TCase {
    const char* Name;
    std::vector<TWmRun> Runs;
    std::string Expected;
  };
  const TCase cases[] = {
      {"links",
       {WmMark(wrkLinkStart, 0), WmMark(wrkBookmarkStart, 0), WmMark(wrkNoteRef, 0), WmMark(wrkLinkEnd),
        WmMark(wrkBookmarkStart, 0), WmMark(wrkNoteRef, 0), WmMark(wrkFieldStart, 1), WmText(u"x"), WmMark(wrkFieldEnd)},
       "<a href=\"#a\"><span class=\"bookmark\" id=\"b\" _toc_id=\"b\"></span><sup class=\"noteref\">1</sup></a>"
       "<a class=\"bookmark\" id=\"b\" _toc_id=\"b\"></a><sup class=\"noteref\"><a href=\"#fn7\">1</a></sup>x"},
      {"field link with its fragment and tip",
       {WmMark(wrkFieldStart, 2), WmText(u"the page"), WmMark(wrkFieldEnd)},
       "<a href=\"https://x.org/a.html#CVE-1\" title=\"tip\">the page</a>"},
      {"comment",
       {WmMark(wrkCommentStart, 0), WmText(u"a<", format), WmText(u"b", format), WmMark(wrkCommentEnd),
        WmText(u"c", format)},
       "<abbr title=\"Ann: look\" style=\"font-weight:bold;\">a&lt;b</abbr><span style=\"font-weight:bold;\">c</span>"},
  };
  for (const TCase& c : cases) {
    TWordDocModel m = base;
    TWordParagraph p;
    for (const TWmRun& r : c.Runs) {
      m.AddMark(p, r.Kind, r.Index, r.Text);
      m.Runs.back().Format = r.Format;
    }
    m.CurrentSection().Blocks.push_back({wbkRuns, m.AddParagraph(std::move(p))});
    // The note's text is missing: the notes' div stays empty.
    EXPECT_EQ(WmDOCXBody(m, form), c.Expected + "<div class=\"docnotes\"><hr/></div>") << c.Name;
  }

  TWordDocModel m = base;
  m.Notes.clear();
  const auto para = [&](const String& AText, Integer ANumber) {
    TWordParagraph p;
    if (ANumber > 0) {
      p.List = {0, 0};
      p.HTML = Integer(m.HTMLParagraphs.size());
      TWordHTMLParagraph& x = m.HTMLParagraphs.emplace_back();
      x.ListCounted = true;
      x.ListNumber = ANumber;
      x.ListLabel = IntToStr(ANumber) + u".";
    }
    m.AddMark(p, wrkText, -1, AText);
    WmAppend(m, m.AddParagraph(std::move(p)));
  };
  para(u"one", 1);
  para(u"two", 2);
  para(u"plain", 0);
  para(u"three", 3);
  const std::string container = ToUTF8(WordListContainerStyle(levels.Of(0)[0]));
  EXPECT_EQ(WmDOCXBody(m, form), "<ol start=\"1\" class=\"\" style=\"" + container +
                                     "\"><li class=\"\">one</li><li class=\"\">two</li></ol>"
                                     "<div class=\"docpara \">plain</div><div class=\"docpara \">3. three</div>");
}

// What the DOCX walk takes from the model: a section's start and running parts where
// the blocks place them (a paragraph's lead after its groups), a part's lists kept
// apart from the body's and closed at its end, the blocks among a table's rows and
// cells, a text box's blocks written by a drawing run through the walk with their
// runs grouped apart, the lists closed before a table and the body's end, and the
// notes written outside the link open at the body's end.
TEST(WordDocModel, DOCXWalk) {
  TWordDocModel m;
  WmLists(m);
  TWordListLevels levels(m);
  TWordHTMLForm form;
  form.Levels = [&](Integer AList) { return levels.Of(AList); };
  TWordRunProps bold;
  bold.Bold = true;
  const Integer format = m.AddRunFormat(std::move(bold));
  const auto item = [&](const String& AText, Integer AList, Integer ANumber) {
    TWordParagraph p;
    p.List = {AList, 0};
    p.HTML = Integer(m.HTMLParagraphs.size());
    TWordHTMLParagraph& x = m.HTMLParagraphs.emplace_back();
    x.ListCounted = true;
    x.ListNumber = ANumber;
    m.AddText(p, AText);
    return m.AddParagraph(std::move(p));
  };
  m.Sections.resize(2);
  m.Sections[0].Props.PageWidth = 12240;
  m.Sections[0].Props.PageHeight = 15840;
  m.Sections[1].PageRefs.push_back({false, u"rH", u"default"});
  m.HeadersFooters.push_back({false, u"rH", u"page:0;", {{wbkParagraph, item(u"h", 1, 1)}}});
  m.HeadersFooters.push_back(m.HeadersFooters[0]);
  m.Bookmarks.push_back({u"mark"});
  TWordParagraph between;
  m.AddMark(between, wrkBookmarkStart, 0);
  const Integer runs = m.AddParagraph(std::move(between));
  // A drawing whose text box holds a paragraph of the drawing's run's formatting.
  const Integer box = Integer(m.TextBoxes.size());
  m.TextBoxes.push_back({{wbkParagraph, WmPara(m, {WmText(u"in box", format)})}});
  TWordParagraph drawn;
  m.AddText(drawn, u"a", format);
  m.AddMark(drawn, wrkShape, 0);
  m.Runs.back().Format = format;
  m.AddText(drawn, u"b", format);
  m.AddField(WordParseField(u" HYPERLINK \"https://x.org/\" "));
  m.AddMark(drawn, wrkFieldStart, 0);
  m.AddMark(drawn, wrkNoteRef, 0);
  const Integer drawnIndex = m.AddParagraph(std::move(drawn));
  // The paragraph ending the first section: its frame opens before the running part
  // and the next section's start.
  const Integer last = item(u"two", 0, 2);
  TWordHTMLParagraph& x = m.HTMLParagraphs[size_t(m.Paragraphs[size_t(last)].HTML)];
  x.Groups = 1 | 2;
  m.Paragraphs[size_t(last)].FrameStyle = u"width:1pt;";
  x.Lead = {{wbkPart, 1}, {wbkSection, 1}};
  m.Sections[0].Blocks = {{wbkPart, 0}, {wbkSection, 0}, {wbkParagraph, item(u"one", 0, 1)}, {wbkParagraph, last}};
  TWordTable t;
  t.Number = 1;
  t.Grid = {1440};
  t.GridSet = {true};
  t.Rows.resize(1);
  t.Rows[0].Cells.resize(1);
  t.Rows[0].Cells[0].Blocks.push_back({wbkParagraph, WmPara(m, {WmText(u"cell")})});
  t.Between = {{0, -1, {wbkRuns, runs}}, {0, 1, {wbkRuns, runs}}, {1, -1, {wbkRuns, runs}}};
  m.Sections[1].Blocks = {{wbkParagraph, item(u"three", 0, 3)}, {wbkTable, m.AddTable(std::move(t))},
                          {wbkRuns, runs}, {wbkParagraph, drawnIndex}};
  m.Notes.push_back({false, u"1", {{wbkParagraph, WmPara(m, {WmMark(wrkNoteRef, 0)})}}, u"n1"});
  TWordHTMLWalk walk(m, form);
  form.Drawing = [&](const TWordRun& ARun, TFastString& AOut) {
    AOut.Add(u"<box").Add(IntToStr(ARun.Index)).Add(u">");
    walk.Blocks(m.TextBoxes[size_t(box)], AOut);
    AOut.Add(u"</box>");
  };
  TFastString out;
  walk.Document(out);
  const std::string container = ToUTF8(WordListContainerStyle(levels.Of(0)[0]));
  const std::string bullets = ToUTF8(WordListContainerStyle(levels.Of(1)[0]));
  const std::string mark = "<a class=\"bookmark\" id=\"mark\" _toc_id=\"mark\"></a>";
  const std::string part = "<div class=\"pageheader\" id=\"rH\" style=\"page:0;\"><ul style=\"" + bullets +
                           "\"><li class=\"\">h</li></ul></div>";
  EXPECT_EQ(ToUTF8(out.AsString()),
            "<div class=\"docbody part\">\r\n" + part +
                "<doc-section size=\"letter portrait\" margins=\"0px 0px 0px 0px\"></doc-section>"
                "<ol start=\"1\" class=\"\" style=\"" + container + "\"><li class=\"\">one</li></ol>"
                "<div style=\"width:1pt;\">" + part +
                "<doc-section size=\"A4 portrait\" margins=\"0px 0px 0px 0px\"><header ref=\"rH\"></header></doc-section>"
                "<ol start=\"2\" class=\"\" style=\"" + container + "\"><li class=\"\">two</li></ol></div>"
                "<ol start=\"3\" class=\"\" style=\"" + container + "\"><li class=\"\">three</li></ol>"
                "<table id=\"_t1\" style=\"\">" + mark + "<tr>" + "<td><div class=\"docpara \">cell</div></td>" +
                mark + "</tr>" + mark + "<col width=\"96\"/></table>" + mark +
                "<div class=\"docpara \"><span style=\"font-weight:bold;\">a<box0><div class=\"docpara \">"
                "<span style=\"font-weight:bold;\">in box</span></div></box>b</span>"
                "<a href=\"https://x.org/\"><sup class=\"noteref\">1</sup></div>"
                "<div class=\"docnotes\"><hr/><div class=\"docnote\" id=\"fnn1\"><div class=\"docpara \">"
                "<sup class=\"noteref\"><a href=\"#fnn1\">1</a></sup></div></div></div></div>");
}

}  // namespace

TEST(WordDocModel, FieldKinds) {
  const struct {
    const char16_t* Instruction;
    TWordFieldKind Kind;
    const char16_t* Target;
  } cases[] = {
      {uR"( HYPERLINK "https://x.org/a.html" \l "CVE-2025-1")", wfkHyperlink, u"https://x.org/a.html#CVE-2025-1"},
      {u" PAGE  \\* MERGEFORMAT ", wfkPage, u""},
      {u"DATE \\@ \"d MMMM yyyy\"", wfkDate, u""},
      {u" REF _Ref123 \\h ", wfkRef, u"_Ref123"},
      {u" TOC \\o \"1-3\" ", wfkOther, u""},
  };
  for (const auto& c : cases) {
    const TWordField f = WordParseField(c.Instruction);
    EXPECT_EQ(f.Kind, c.Kind) << ToUTF8(c.Instruction);
    EXPECT_EQ(f.Kind == wfkRef ? f.Bookmark : f.Link.Target(), c.Target) << ToUTF8(c.Instruction);
  }
}

TEST(WordDocModel, PlainText) {
  const TWordDocModel m = WmSample();
  EXPECT_EQ(ToUTF8(WordModelToText(m)),
            "See the page\tp.3\r\na<b[1]\r\n"
            "1.\tone\r\na)\tone-a\r\nb)\tone-b\r\n2.\ttwo\r\n\u2022\tdot\r\n"
            "r0c0 more\tr0c1\r\nr1c0\tr1c1\r\n"
            "The note.\r\n");
}

TEST(WordDocModel, PlainTextStopsWhenAsked) {
  const TWordDocModel m = WmSample();
  Integer calls = 0;
  const String text = WordModelToText(m, [&](TFastString&) { return ++calls < 2; });
  EXPECT_EQ(ToUTF8(text), "See the page\tp.3\r\na<b[1]\r\n1.\tone\r\n");
}

// Text of one formatting goes on in one run; a paragraph filled again after another
// one started takes its runs along, so that each paragraph's runs stay together.
TEST(WordDocModel, RunsOfAParagraphStayTogether) {
  TWordDocModel m;
  TWordParagraph a, b;
  m.AddText(a, u"one ");
  m.AddText(a, u"two");
  m.AddText(b, u"other");
  m.AddText(a, u" three", 4);
  m.AddMark(a, wrkTab);
  ASSERT_EQ(a.RunCount, 3);
  EXPECT_EQ(b.RunCount, 1);
  EXPECT_EQ(ToUTF8(String(m.RunText(m.Runs[size_t(a.FirstRun)]))), "one two");
  EXPECT_EQ(ToUTF8(String(m.RunText(m.Runs[size_t(a.FirstRun + 1)]))), " three");
  EXPECT_EQ(m.Runs[size_t(a.FirstRun + 2)].Kind, wrkTab);
  EXPECT_EQ(ToUTF8(String(m.RunText(m.Runs[size_t(b.FirstRun)]))), "other");
}

TEST(WordDocModel, ListCountersAndOverrides) {
  TWordDocModel m;
  WmLists(m);
  // A second instance of the numbered list restarting at 5, and a third counting on
  // with the first.
  TWordListInstance restart{0, {}, -1};
  restart.Overrides[0].StartAt = 5;
  m.Lists.push_back(restart);
  m.Lists[0].CounterGroup = 7;
  m.Lists.push_back({0, {}, 7});
  TWordListNumbers n(m);
  EXPECT_EQ(ToUTF8(n.Next({0, 0})), "1.");
  EXPECT_EQ(ToUTF8(n.Next({2, 0})), "5.");
  EXPECT_EQ(ToUTF8(n.Next({3, 0})), "2.");
  EXPECT_EQ(ToUTF8(n.Next({0, 1})), "a)");
  EXPECT_EQ(ToUTF8(n.Next({9, 0})), "");
  // An instance without overrides shares its definition's levels; one with them has
  // its own, the definition left as it is.
  TWordListLevels levels(m);
  EXPECT_EQ(levels.Of(-1), nullptr);
  EXPECT_EQ(levels.Of(0), m.AbstractLists[0].Levels);
  ASSERT_NE(levels.Of(2), nullptr);
  EXPECT_EQ(levels.Of(2)[0].StartAt, 5);
  EXPECT_EQ(m.AbstractLists[0].Levels[0].StartAt, 1);
}
