// Binary Word bodies against LibreOffice's HTML export and antiword (goldens under
// tests/fixtures/doc from tools/golden/doc_fixtures.py), and the body writer's rules
// on small made-up documents.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

#include "convert/wordmodel/worddocmodel.h"
#include "core/htmlnode.h"
#include "css/css_init.h"
#include "fonts/fonts_init.h"
#include "word/binary/worddoc.h"
#include "word/binary/wordsprms.h"
#include "worddoctest.h"
#include "word/word_init.h"

namespace {

std::string WbtRead(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Words joined by single spaces; no-break spaces count as blanks.
std::string WbtSquash(std::string S) {
  for (size_t at; (at = S.find("\xC2\xA0")) != std::string::npos;) S.replace(at, 2, " ");
  std::stringstream in(S);
  std::string w, r;
  while (in >> w) r += (r.empty() ? "" : " ") + w;
  return r;
}

std::unique_ptr<TWordDocument> WbtLoad(const std::string& Name) {
  auto d = std::make_unique<TWordDocument>();
  d->LoadFromFile(UTF8ToString("tests/fixtures/doc/" + Name));
  return d;
}

bool WbtInside(THtmlNode* N, const char16_t* Tag) {
  for (THtmlNode* p = N; p; p = p->Parent())
    if (p->Tag() == Tag) return true;
  return false;
}

bool WbtStyled(THtmlNode* N, const char16_t* Declaration) {
  for (THtmlNode* p = N; p; p = p->Parent())
    if (p->GetAttribute(u"style").find(Declaration) != String::npos) return true;
  return false;
}

// Within the notes written after the body.
bool WbtInNotes(THtmlNode* N) {
  for (THtmlNode* p = N; p; p = p->Parent())
    if (p->GetAttribute(u"class") == u"docnotes") return true;
  return false;
}

// The facts tools/golden/doc_fixtures.py takes from the export, taken from our HTML.
std::set<std::string> WbtFacts(const String& HTML) {
  THtmlNode root;
  root.Parse(HTML);
  std::set<std::string> facts;
  std::vector<THtmlNode*> all;
  for (THtNode* n = &root; n; n = n->NextNode()) all.push_back(static_cast<THtmlNode*>(n));
  auto words = [&](THtmlNode* Text, const char* Kind) {
    std::stringstream in(ToUTF8(Text->Content()));
    for (std::string w; in >> w;) {
      while (!w.empty() && (w.back() == '.' || w.back() == ',')) w.pop_back();
      if (!w.empty() && w != "\xC2\xA0") facts.insert(std::string(Kind) + "\t" + w);
    }
  };
  for (THtmlNode* n : all) {
    const String& tag = n->Tag();
    if (tag == u"h1" || tag == u"h2" || tag == u"h3") {
      String t = n->GetInnerText();
      facts.insert(ToUTF8(tag) + "\t" + WbtSquash(ToUTF8(t)));
    } else if (tag == u"a") {
      facts.insert("href\t" + ToUTF8(n->GetAttribute(u"href")));
    } else if (tag.empty() && !WbtInside(n, u"a") && !WbtInNotes(n)) {
      if (WbtStyled(n, u"font-weight:bold") && !WbtInside(n->Parent(), u"h1") && !WbtInside(n->Parent(), u"h2") &&
          !WbtInside(n->Parent(), u"h3"))
        words(n, "bold");
      if (WbtStyled(n, u"font-style:italic")) words(n, "italic");
      if (WbtStyled(n, u"underline")) words(n, "underline");
    }
  }
  return facts;
}

std::set<std::string> WbtGolden(const std::string& Name, std::initializer_list<const char*> Kinds) {
  std::set<std::string> r;
  std::stringstream in(WbtRead("tests/fixtures/doc/" + Name + ".html.txt"));
  for (std::string l; std::getline(in, l);)
    for (const char* k : Kinds)
      if (l.rfind(std::string(k) + "\t", 0) == 0) r.insert(l);
  return r;
}

std::set<std::string> WbtOnly(const std::set<std::string>& Facts, std::initializer_list<const char*> Kinds) {
  std::set<std::string> r;
  for (const std::string& f : Facts)
    for (const char* k : Kinds)
      if (f.rfind(std::string(k) + "\t", 0) == 0) r.insert(f);
  return r;
}

// The list items of the HTML with the number of lists around each, as the goldens
// list them ("li", depth, text).
std::set<std::string> WbtItems(const String& HTML) {
  THtmlNode root;
  root.Parse(HTML);
  std::set<std::string> items;
  for (THtNode* n = &root; n; n = n->NextNode())
    if (n->Tag() == u"li") {
      Integer depth = 0;
      for (THtNode* p = n->Parent(); p; p = p->Parent()) depth += p->Tag() == u"ol" || p->Tag() == u"ul";
      String t = static_cast<THtmlNode*>(n)->GetInnerText();
      items.insert("li\t" + std::to_string(depth) + "\t" + WbtSquash(ToUTF8(t)));
    }
  return items;
}

// The table rows of the HTML: each cell's text, colspan and rowspan.
std::set<std::string> WbtRows(const String& HTML) {
  THtmlNode table;
  table.Parse(HTML);
  std::set<std::string> rows;
  for (THtNode* n = &table; n; n = n->NextNode())
    if (n->Tag() == u"tr") {
      std::string r = "tr\t";
      for (Integer i = 0; i < n->GetCount(); ++i) {
        auto* c = static_cast<THtmlNode*>(n->GetNode(i));
        if (c->Tag() != u"td") continue;
        const String cs = c->GetAttribute(u"colspan"), rs = c->GetAttribute(u"rowspan");
        r += (r.size() > 3 ? " " : "") + WbtSquash(ToUTF8(c->GetInnerText())) + "/" + (cs.empty() ? "1" : ToUTF8(cs)) + "/" +
             (rs.empty() ? "1" : ToUTF8(rs));
      }
      rows.insert(r);
    }
  return rows;
}

class WordBodyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeCSS();
    InitializeFonts();
    InitializeWordReaders();
  }
};

}  // namespace

TEST_F(WordBodyTest, HeadingsLinksAndWordsAsTheExport) {
  auto d = WbtLoad("body.doc");
  std::set<std::string> ours = WbtFacts(d->GetHTML());
  // The footnote's reference links to its text after the body.
  EXPECT_EQ(ours.erase("href\t#fn1"), 1u);
  for (auto kinds : {std::initializer_list<const char*>{"h1", "h2", "h3"}, {"href"}, {"bold"}, {"italic"}, {"underline"}})
    EXPECT_EQ(WbtOnly(ours, kinds), WbtGolden("body", kinds));
  // The first heading titles the document.
  EXPECT_EQ(d->Title, u"Body title");
  THtmlNode root;
  root.Parse(d->GetHTML());
  THtNode* notes = root.FindNodebyAttr(u"div", u"class", u"docnotes");
  ASSERT_NE(notes, nullptr);
  // The note's story with its own formatting (the footnote style's hanging indent),
  // headed by its mark.
  EXPECT_NE(WbtSquash(ToUTF8(notes->TextContent())).find("1 The footnote says this."), std::string::npos);
  THtNode* notePara = notes->FindNodebyAttr(u"div", u"class", u"docnote");
  ASSERT_NE(notePara, nullptr);
  ASSERT_GT(notePara->GetCount(), 0);
  EXPECT_NE(static_cast<THtmlNode*>(notePara->GetNode(0))->GetAttribute(u"style").find(u"text-indent:-17pt"), String::npos);
  // Its reference mark (character 2) is no text: a page may not hold it.
  for (Char c : notes->TextContent()) EXPECT_TRUE(c == u'\t' || c == u'\r' || c == u'\n' || c >= 32) << int(c);
  // The visible words are antiword's, less its heading number, footnote mark and
  // footnote section.
  std::string aw = WbtRead("tests/fixtures/doc/body.antiword.txt");
  aw = aw.substr(0, aw.find("----"));
  for (const char* cut : {"[1]", "1 Second"})
    if (size_t at = aw.find(cut); at != std::string::npos) aw.erase(at, cut[0] == '[' ? 3 : 2);
  notes->Parent()->DeleteChild(notes);
  THtNode* ref = root.FindNodebyAttr(u"sup", u"class", u"noteref");
  ASSERT_NE(ref, nullptr);
  ref->Parent()->DeleteChild(ref);
  std::string text = ToUTF8(root.GetInnerText());
  for (size_t at; (at = text.find("\xC2\xA0")) != std::string::npos;) text.replace(at, 2, " ");
  EXPECT_EQ(WbtSquash(text), WbtSquash(aw));
}

TEST_F(WordBodyTest, ListsAndTablesAsTheExport) {
  // Nested numbered list: each item at the export's depth.
  EXPECT_EQ(WbtItems(WbtLoad("scripts.doc")->GetHTML()), WbtGolden("scripts", {"li"}));
  // Merged cells: the export's rows, cells, colspans and rowspans.
  EXPECT_EQ(WbtRows(WbtLoad("table.doc")->GetHTML()), WbtGolden("table", {"tr"}));
  // A table in a cell stays in that cell, between the cell's paragraphs.
  EXPECT_EQ(WbtRows(WbtLoad("nested.doc")->GetHTML()), WbtGolden("nested", {"tr"}));
}

TEST_F(WordBodyTest, ListItemsInCellsStayInTheirTable) {
  // A list before a table whose cells hold list items, then a second table: the
  // items stay in their cells inside lists of their own, the table after the list
  // and every row and cell of both tables as the export has them.
  auto d = WbtLoad("listcells.doc");
  const String html = d->GetHTML();
  EXPECT_EQ(WbtItems(html), WbtGolden("listcells", {"li"}));
  EXPECT_EQ(WbtRows(html), WbtGolden("listcells", {"tr"}));
  THtmlNode root;
  root.Parse(html);
  for (THtNode* n = &root; n; n = n->NextNode()) {
    if (n->Tag() == u"li") EXPECT_TRUE(n->Parent()->Tag() == u"ul" || n->Parent()->Tag() == u"ol") << ToUTF8(static_cast<THtmlNode*>(n)->GetOuterHTML());
    if (n->Tag() == u"table") EXPECT_FALSE(WbtInside(static_cast<THtmlNode*>(n), u"ul"));
  }
}

TEST_F(WordBodyTest, TheModelsTableAsTheExport) {
  // The document model's table of the merged cells: the export's rows, cells,
  // colspans and rowspans, the cells' CSS as the HTML's, one grid under every row.
  auto d = WbtLoad("table.doc");
  TWordDocModel model;
  d->FillModel(model);
  ASSERT_EQ(model.Tables.size(), 1u);
  const TWordTable& table = model.Tables[0];
  auto cellText = [&](const TWordCell& C) {
    std::string t;
    for (const TWordBlock& b : C.Blocks) {
      const TWordParagraph& p = model.Paragraphs[size_t(b.Index)];
      for (Integer i = 0; i < p.RunCount; ++i) t += " " + ToUTF8(String(model.RunText(model.Runs[size_t(p.FirstRun + i)])));
    }
    return WbtSquash(t);
  };
  THtmlNode root;
  root.Parse(d->GetHTML());
  std::vector<String> tdStyles;
  for (THtNode* n = &root; n; n = n->NextNode())
    if (n->Tag() == u"td") tdStyles.push_back(static_cast<THtmlNode*>(n)->GetAttribute(u"style"));
  std::set<std::string> rows;
  size_t td = 0;
  const Integer gridWidth = std::accumulate(table.Grid.begin(), table.Grid.end(), 0);
  EXPECT_GE(table.Grid.size(), 3u);
  for (const TWordRow& r : table.Rows) {
    std::string facts = "tr\t";
    Integer width = 0, columns = 0;
    for (const TWordCell& c : r.Cells) {
      width += c.Width.value_or(0);
      columns += c.ColSpan;
      if (c.Continued) continue;
      facts += (facts.size() > 3 ? " " : "") + cellText(c) + "/" + std::to_string(c.ColSpan) + "/" + std::to_string(c.RowSpan);
      TCSSStyleSet set;
      WordCellToCSS(c, set);
      ASSERT_LT(td, tdStyles.size());
      EXPECT_TRUE(tdStyles[td].ends_with(set.AsString())) << ToUTF8(tdStyles[td]) << " | " << ToUTF8(set.AsString());
      // The row's height goes into its cells' style.
      EXPECT_EQ(r.Height.has_value(), (u";" + tdStyles[td]).find(u";height:") != String::npos) << ToUTF8(tdStyles[td]);
      ++td;
    }
    rows.insert(facts);
    EXPECT_EQ(width, gridWidth);
    EXPECT_EQ(columns, Integer(table.Grid.size()));
  }
  EXPECT_EQ(rows, WbtGolden("table", {"tr"}));
  // The text writes a horizontal merge once and keeps the column under a vertical
  // one, as antiword does.
  const std::string text = ToUTF8(d->GetText(THtTextCallback()));
  EXPECT_NE(text.find("wide\ttall\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("a\tb\t\r\n"), std::string::npos) << text;
}

TEST_F(WordBodyTest, TheModelsParagraphsAsTheExport) {
  // The document model's headings, links and formatted words are the export's; the
  // body's paragraphs have the formatting the HTML writes.
  for (const char* name : {"body", "scripts", "headers"}) {
    SCOPED_TRACE(name);
    auto d = WbtLoad(std::string(name) + ".doc");
    TWordDocModel model;
    d->FillModel(model, true);
    auto paraText = [&](const TWordParagraph& P) {
      std::string t;
      for (Integer i = 0; i < P.RunCount; ++i) t += ToUTF8(String(model.RunText(model.Runs[size_t(P.FirstRun + i)])));
      return WbtSquash(t);
    };
    std::set<std::string> headings;
    for (const TWordParagraph& p : model.Paragraphs)
      if (p.Heading >= 1 && p.Heading <= 3) headings.insert("h" + std::to_string(p.Heading) + "\t" + paraText(p));
    EXPECT_EQ(headings, WbtGolden(name, {"h1", "h2", "h3"}));
    // The words of the bold, italic and underlined runs outside headings and links,
    // and the links' targets.
    std::set<std::string> facts;
    for (const TWordField& f : model.Fields)
      if (f.Kind == wfkHyperlink) facts.insert("href\t" + ToUTF8(f.Link.Target()));
    for (const TWordBlock& b : model.Sections[0].Blocks) {
      if (b.Kind != wbkParagraph) continue;
      const TWordParagraph& p = model.Paragraphs[size_t(b.Index)];
      if (p.Heading >= 1 && p.Heading <= 3) continue;
      Integer links = 0;
      for (Integer i = 0; i < p.RunCount; ++i) {
        const TWordRun& r = model.Runs[size_t(p.FirstRun + i)];
        if (r.Kind == wrkFieldStart) ++links;
        if (r.Kind == wrkFieldEnd) --links;
        if (r.Kind != wrkText || links > 0) continue;
        TWordRunProps props = p.RunFormat >= 0 ? model.RunFormats[size_t(p.RunFormat)] : TWordRunProps();
        if (r.Format >= 0) props.Merge(model.RunFormats[size_t(r.Format)]);
        std::stringstream in(ToUTF8(String(model.RunText(r))));
        for (std::string w; in >> w;) {
          while (!w.empty() && (w.back() == '.' || w.back() == ',')) w.pop_back();
          if (w.empty() || w == "\xC2\xA0") continue;
          if (props.Bold.value_or(false)) facts.insert("bold\t" + w);
          if (props.Italic.value_or(false)) facts.insert("italic\t" + w);
          if (props.Underline.value_or(wulNone) != wulNone) facts.insert("underline\t" + w);
        }
      }
    }
    EXPECT_EQ(facts, WbtGolden(name, {"href", "bold", "italic", "underline"}));
    THtmlNode root;
    root.Parse(d->GetHTML());
    THtmlNode* body = static_cast<THtmlNode*>(root.FindNodebyAttr(u"div", u"class", u"docbody part"));
    ASSERT_NE(body, nullptr);
    std::map<std::string, String> styles;
    for (Integer i = 0; i < body->GetCount(); ++i) {
      THtmlNode* n = body->Node(i);
      if (n->Tag() == u"div" || n->Tag().starts_with(u"h")) styles[WbtSquash(ToUTF8(n->GetInnerText()))] = n->GetAttribute(u"style");
    }
    Integer matched = 0;
    for (const TWordBlock& b : model.Sections[0].Blocks) {
      if (b.Kind != wbkParagraph) continue;
      const TWordParagraph& p = model.Paragraphs[size_t(b.Index)];
      const std::string text = paraText(p);
      auto it = styles.find(text);
      if (p.List.List >= 0 || text.empty() || it == styles.end()) continue;
      ASSERT_GE(p.Format, 0) << text;
      TCSSStyleSet set;
      WordParaPropsToCSS(model.ParaFormats[size_t(p.Format)], set);
      EXPECT_TRUE(it->second.starts_with(set.AsString())) << text << ": " << ToUTF8(it->second) << " | " << ToUTF8(set.AsString());
      ++matched;
    }
    EXPECT_GE(matched, 2);
  }
}

TEST_F(WordBodyTest, FirstPageHeaderAndPageRule) {
  auto d = WbtLoad("headers.doc");
  const std::string html = ToUTF8(d->GetHTML());
  const size_t first = html.find("First page header");
  ASSERT_NE(first, std::string::npos);
  const size_t open = html.rfind("<div class=\"pageheader\"", first);
  ASSERT_NE(open, std::string::npos);
  EXPECT_NE(html.substr(open, first - open).find("page:1;"), std::string::npos) << html.substr(open, first - open);
  EXPECT_NE(html.find("Running header"), std::string::npos);
  // A4 with 2 cm margins (the header's height adds to this document's top margin).
  EXPECT_EQ(ToUTF8(WbtLoad("body.doc")->GetCSS()).rfind("@page {size: A4 portrait; margin: 76 76 76 76}", 0), 0u);
}

TEST_F(WordBodyTest, RunsFieldsAndSpecialCharacters) {
  const struct {
    std::vector<String> Paras;
    const char* HTML;
  } cases[] = {
      // The paragraph mark is no text; a paragraph of nothing else shows a space.
      {{u"Hello\r"}, "<div><div class=\"docpara \">Hello</div></div>"},
      {{u"\r"}, "<div><div class=\"docpara \">&nbsp;</div></div>"},
      {{u"a  b\tc\r"}, "<div><div class=\"docpara \">a  b\tc</div></div>"},
      {{u"go \x13 HYPERLINK \"http://x/\" \x14there\x15 now\r"},
       "<div><div class=\"docpara \">go <a href=\"http://x/\">there</a> now</div></div>"},
      // A picture (1) without a picture location and a drawn object (8) without an anchor write nothing.
      {{u"p\x01q\x08r\x0Bs\r"}, "<div><div class=\"docpara \">pqr<br/>s</div></div>"},
      // Fields nest: a table of contents line's link ends with its own field, the
      // PAGEREF in it keeps its result; PAGE is the live page number, a form
      // field's result its text.
      {{u"\x13 HYPERLINK \\l \"a\" \x14t \x13 PAGEREF a \\h \x14" u"3\x15\x15 z\r"},
       "<div><div class=\"docpara \"><a href=\"#a\">t 3</a> z</div></div>"},
      {{u"p\x13 PAGE \x14" u"7\x15 \x13 FORMTEXT \x14" u"Ann\x15\r"},
       "<div><div class=\"docpara \">p<span class=\"pagenum\"></span> Ann</div></div>"},
      // A field end without a begin is ignored.
      {{u"x\x15y\r"}, "<div><div class=\"docpara \">xy</div></div>"},
      // A field whose result goes on into the next paragraph (a table of contents)
      // ends with its first one: the next paragraph is no part of it.
      {{u"\x13 TOC \x14" u"a\r", u"b\x15" u"c\r"},
       "<div><div class=\"docpara \">a</div><div class=\"docpara \">bc</div></div>"},
  };
  for (const auto& c : cases) {
    TWordTestDoc d;
    EXPECT_EQ(ToUTF8(d.Render(c.Paras)), c.HTML);
  }
}

// Plain characters are taken a stretch at a time: a control character at any place
// of a stretch, either side of a block of eight or four, and characters on both sides
// of 32 and the top half of the range.
TEST_F(WordBodyTest, PlainTextFindsEveryControlCharacter) {
  const String plain = u"abcdefgh ijk\u8000\uFFE0lmnopq";
  for (size_t at = 0; at <= plain.size(); ++at)
    for (const auto& [mark, shown] : std::initializer_list<std::pair<Char, StringView>>{
             {u'\t', u"\t"}, {u'\x0B', u"\r\n"}, {u'\x1F', u""}, {u'\x01', u""}}) {
      const String text = plain.substr(0, at) + mark + plain.substr(at);
      TWordTestDoc d;
      d.Load({text + u"\r"});
      EXPECT_EQ(d.StoryText(1, Integer(text.size()) + 1), plain.substr(0, at) + String(shown) + plain.substr(at) + u"\r\n")
          << at << " " << Integer(mark);
    }
}

// The plain text reads a list's levels down to the deepest its items take: the
// marker of an item at level 1 still has level 0's start and format.
TEST_F(WordBodyTest, PlainTextMarkersOfDeeperLevels) {
  TWordTestDoc d;
  d.Load({u"x\r", u"y\r", u"z\r"});
  d.SetTextLength(6);
  d.Lists.resize(1);
  d.ListLevels.resize(9);
  d.ListLevels[0].Lvlf[0] = 3;  // iStartAt 3, upper-roman
  d.ListLevels[0].Lvlf[4] = 1;
  d.ListLevels[0].NumberText = String(1, Char(0)) + u".";
  d.ListLevels[1].Lvlf[0] = 1;  // lower-alpha
  d.ListLevels[1].Lvlf[4] = 4;
  d.ListLevels[1].NumberText = String(1, Char(0)) + u"." + String(1, Char(1)) + u")";
  d.Overrides.resize(1);
  d.Overrides[0].ListIndex = 0;
  auto item = [&](uint8_t Level) {
    TWordParaStyle* s = &d.ParaStyles.emplace_back();
    for (auto [sprm, op] : {std::pair<Word, uint8_t>{0x460B, 1}, {0x260A, Level}}) {  // sprmPIlfo, sprmPIlvl
      TWordProperty& p = s->Merged.Items.emplace_back();
      p.Sprm = sprm;
      const uint8_t bytes[2] = {op, 0};
      p.Operand.assign(bytes, bytes + 2);
    }
    return s;
  };
  d.Paragraphs[0].Style = d.Paragraphs[1].Style = item(1);
  d.Paragraphs[2].Style = item(0);
  EXPECT_EQ(ToUTF8(d.PlainText(THtTextCallback())), "III.a)\tx\r\nIII.b)\ty\r\nIV.\tz\r\n");
}

TEST_F(WordBodyTest, NormalizedTables) {
  // Three equal columns (50 px, 750 twips); a horizontal merge of three cells, a
  // vertical merge over three rows with a row without cells among them, cells a
  // pixel off the grid and one spanning two columns by its width.
  struct TCell {
    Integer Left, Right;
    TWordCellMerge Horizontal, Vertical;
    const char16_t* Text;
  };
  const std::vector<std::vector<TCell>> rows = {
      {{0, 750, wcmFirst, wcmNone, u"h"}, {750, 1500, wcmMerged, wcmNone, u""}, {1500, 2250, wcmMerged, wcmNone, u""}},
      {{0, 750, wcmNone, wcmFirst, u"v"}, {750, 1500, wcmNone, wcmNone, u"b"}, {1500, 2265, wcmNone, wcmNone, u"c"}},
      {},
      {{0, 750, wcmNone, wcmMerged, u""}, {750, 1500, wcmNone, wcmNone, u"e"}, {1500, 2235, wcmNone, wcmNone, u"f"}},
      {{0, 750, wcmNone, wcmMerged, u""}, {750, 2250, wcmNone, wcmNone, u"g"}},
  };
  TWordDocModel model;
  TWordTable table;
  std::vector<std::vector<TWordCellPlace>> places;
  for (const std::vector<TCell>& r : rows) {
    TWordRow row;
    std::vector<TWordCellPlace>& p = places.emplace_back();
    for (const TCell& c : r) {
      TWordParagraph para;
      model.AddText(para, c.Text);
      TWordCell& cell = row.Cells.emplace_back();
      cell.Blocks.push_back({wbkParagraph, model.AddParagraph(std::move(para))});
      p.push_back({c.Left, c.Right, true, c.Horizontal, c.Vertical});
    }
    table.Rows.push_back(std::move(row));
  }
  WordResolveTable(model, table, places);
  model.CurrentSection().Blocks.push_back({wbkTable, model.AddTable(std::move(table))});
  TWordHTMLForm form;
  model.Tables[0].GridSet.assign(model.Tables[0].Grid.size(), true);
  const String html = WordModelToHTML(model, form);
  EXPECT_EQ(WbtRows(html), (std::set<std::string>{"tr\th/3/1", "tr\tv/1/3 b/1/1 c/1/1", "tr\t", "tr\te/1/1 f/1/1",
                                                   "tr\tg/2/1"}));
  EXPECT_NE(ToUTF8(html).find("<col width=\"50\"/><col width=\"50\"/><col width=\"50\"/></table>"), std::string::npos)
      << ToUTF8(html);
}

TEST_F(WordBodyTest, FramesHoldTheirParagraphs) {
  // Two paragraphs in one frame (1440 twips wide), one in another (2880 wide), then
  // one outside: each frame is a div around its paragraphs, the last one outside.
  TWordTestDoc d;
  d.Load({u"a\r", u"b\r", u"c\r", u"d\r"});
  auto framed = [&](uint8_t WidthHigh) {
    TWordParaStyle* s = &d.ParaStyles.emplace_back();
    TWordProperty p;
    p.Sprm = 0x841A;  // sprmPDxaWidth
    const uint8_t op[2] = {0, WidthHigh};
    p.Operand.assign(op, op + 2);
    s->Merged.Items.push_back(p);
    return s;
  };
  d.Paragraphs[0].Style = d.Paragraphs[1].Style = framed(5);  // 1280 twips
  d.Paragraphs[2].Style = framed(11);                           // 2816 twips
  THtmlNode root;
  root.Parse(d.Render());
  THtmlNode* body = static_cast<THtmlNode*>(root.FindNode(u"div"));
  ASSERT_NE(body, nullptr);
  std::vector<std::string> children;
  for (Integer i = 0; i < body->GetCount(); ++i) {
    THtmlNode* c = body->Node(i);
    const bool frame = c->GetAttribute(u"style").find(u"max-width") != String::npos;
    children.push_back(std::string(frame ? "frame:" : "div:") + WbtSquash(ToUTF8(c->GetInnerText())));
  }
  EXPECT_EQ(children, (std::vector<std::string>{"frame:a b", "frame:c", "div:d"}));
}

TEST_F(WordBodyTest, SectionsStartWhereTheirBreakEndsAParagraph) {
  // A section break (12) that ends a section ends its paragraph on a page of its own
  // and starts the next section's element after it, as DOCX's; elsewhere it is a
  // page break. A continuous section goes on in the page.
  for (Integer kind : {2, 0}) {
    TWordTestDoc d;
    d.Sections.resize(2);
    d.Sections[0].EndCP = 6;
    d.Sections[1].EndCP = 8;
    d.Sections[1].BreakKind = kind;
    d.Sections[1].PageWidth = 1123;
    d.Sections[1].PageHeight = 794;
    d.Sections[1].Left = 113;
    const std::string html = ToUTF8(d.Render({u"a\x0C" u"b\r", u"c\x0C", u"d\r"}));
    EXPECT_EQ(html, std::string("<div><div class=\"docpara \">a<div style=\"page-break-before: always;\"></div>b</div>"
                                "<doc-section margins=\"0px 0px 0px 113px\" size=\"A4 landscape\"></doc-section>"
                                "<div class=\"docpara \"") +
                        (kind ? " style=\"page-break-after:always;\"" : "") +
                        ">c</div><div class=\"docpara \">d</div></div>")
        << kind;
  }
}

TEST_F(WordBodyTest, HeadingsStartingWithALink) {
  // A heading style's paragraph is a heading also when a link starts it (a contents
  // title); a blank one is not.
  TWordTestDoc d;
  d.Load({u"\x13 HYPERLINK \"http://x/\" \x14" u"Contents\x15\r", u" \r"});
  TWordParaStyle* s = &d.ParaStyles.emplace_back();
  TWordProperty p;
  p.Sprm = sprmPOutLvl;
  p.Operand.assign(1, 2);
  s->Merged.Items.push_back(p);
  s->Merged.StyleIndex = 3;
  d.Paragraphs[0].Style = d.Paragraphs[1].Style = s;
  EXPECT_EQ(ToUTF8(d.Render()),
            "<div><h3 class=\"\"><a href=\"http://x/\">Contents</a></h3><div class=\"docpara \"> </div></div>");
}
