// The Word document model and its two writers, over small models built by hand.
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

// The DOCX form written run by run and paragraph by paragraph, as its reader feeds
// it: links do not nest (a bookmark or note mark inside one is no link itself, a
// link to a script is no link), a comment's range makes its runs abbr elements, and
// a list ended by a paragraph of none shows its later items' labels instead.
TEST(WordDocModel, DOCXForm) {
  TWordDocModel m;
  WmLists(m);
  TWordField link;
  link.Kind = wfkHyperlink;
  link.Link.Bookmark = u"a";
  m.AddField(std::move(link));
  m.AddField(WordParseField(u" HYPERLINK \"javascript:alert(1)\" "));
  m.Bookmarks.push_back({u"b"});
  m.Notes.push_back({false, u"1", {}, u"7"});
  m.Comments.push_back({u"Ann", String(), {}, u"Ann: look"});
  TWordRunProps bold;
  bold.Bold = true;
  const Integer format = m.AddRunFormat(std::move(bold));
  TWordListLevels levels(m);
  TWordDOCXForm form;
  form.Levels = [&](Integer AList) { return levels.Of(AList); };
  TWordDOCXWriter w(m, form);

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
      {"comment",
       {WmMark(wrkCommentStart, 0), WmText(u"a<", format), WmText(u"b", format), WmMark(wrkCommentEnd),
        WmText(u"c", format)},
       "<abbr title=\"Ann: look\" style=\"font-weight:bold;\">a&lt;b</abbr><span style=\"font-weight:bold;\">c</span>"},
  };
  for (const TCase& c : cases) {
    TFastString out;
    TWordParagraph p;
    for (const TWmRun& r : c.Runs) {
      m.AddMark(p, r.Kind, r.Index, r.Text);
      m.Runs.back().Format = r.Format;
      w.Run(m.Runs.back(), out);
    }
    w.EndGroup(out);
    EXPECT_EQ(ToUTF8(out.AsString()), c.Expected) << c.Name;
  }

  TFastString out;
  const auto para = [&](const String& AText, Integer ANumber) {
    TWordParagraph p;
    if (ANumber > 0) {
      p.List = {0, 0};
      p.DOCX = Integer(m.DOCXParagraphs.size());
      TWordDOCXParagraph& x = m.DOCXParagraphs.emplace_back();
      x.ListCounted = true;
      x.ListNumber = ANumber;
      x.ListLabel = IntToStr(ANumber) + u".";
    }
    w.ParagraphStart(p, out);
    m.AddMark(p, wrkText, -1, AText);
    w.Run(m.Runs.back(), out);
    w.ParagraphEnd(p, out);
  };
  para(u"one", 1);
  para(u"two", 2);
  para(u"plain", 0);
  para(u"three", 3);
  const std::string container = ToUTF8(WordListContainerStyle(levels.Of(0)[0]));
  EXPECT_EQ(ToUTF8(out.AsString()), "<ol start=\"1\" class=\"\" style=\"" + container +
                                        "\"><li class=\"\">one</li><li class=\"\">two</li></ol>"
                                        "<div class=\"docpara \">plain</div><div class=\"docpara \">3. three</div>");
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

TEST(WordDocModel, HTML) {
  const TWordDocModel m = WmSample();
  TWordMarkerRules markers;
  const std::string html = ToUTF8(WordModelToHTML(m, markers));
  // The link keeps its bookmark as the fragment and its tip; text is escaped.
  EXPECT_NE(html.find("<a href=\"https://x.org/a.html#CVE-1\" title=\"tip\">the page</a>"), std::string::npos) << html;
  EXPECT_NE(html.find("<span style=\"font-weight:bold;\">a&lt;b</span>"), std::string::npos) << html;
  // The nested level opens inside its parent's item, which closes after it.
  EXPECT_NE(html.find("<li><p>one</p><ol"), std::string::npos) << html;
  EXPECT_NE(html.find("<li><p>one-b</p></li></ol></li><li><p>two</p></li></ol><ul"), std::string::npos) << html;
  EXPECT_NE(markers.CSS().find(u"li::marker"), String::npos);
  // A cell's shading and its one border side.
  EXPECT_NE(html.find("<td style=\"background-color:#cceeff;border-top:solid #000000 .5pt;vertical-align:top;\"><p>r0c0</p><p>more</p></td>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<div class=\"note\" id=\"note1\"><sup>1</sup><p>The note.</p></div>"), std::string::npos) << html;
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
