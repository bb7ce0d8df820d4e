// Words measured into line blocks against the shaper's advance sums
// (tests/fixtures/render/word_widths.txt, made by tools/golden/hb_advances.py from
// GPL-3): a word cut into runs ("library" + ".") keeps the kerning between them,
// measured across the runs only where the face may join them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "backends/canvasdx.h"
#include "cairo_page.h"
#include "render/textelement.h"

namespace {

struct TWordWidth {
  std::string Word;
  double Width;
};

std::map<std::string, std::vector<TWordWidth>> ReadWidthTable() {
  std::map<std::string, std::vector<TWordWidth>> r;
  std::istringstream in(ReadFileBytes("tests/fixtures/render/word_widths.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    r[line.substr(0, a)].push_back({line.substr(b + 1), std::stod(line.substr(a + 1, b - a - 1))});
  }
  return r;
}

std::string Escaped(const std::string& S) {
  std::string r;
  for (char c : S) {
    if (c == '<') r += "&lt;";
    else if (c == '>') r += "&gt;";
    else if (c == '&') r += "&amp;";
    else r += c;
  }
  return r;
}

class WordWidths : public CairoPageTest {};

TEST_F(WordWidths, RunsOfAWordAddUpToTheShapedWord) {
  const auto table = ReadWidthTable();
  ASSERT_EQ(table.size(), 2u);
  for (const auto& [family, words] : table) {
    std::string page = "<!DOCTYPE html><html><head><style>body{margin:0;font:16px '" + family +
                       "';white-space:nowrap}p{margin:0}</style></head><body>";
    for (const TWordWidth& w : words) page += "<p>" + Escaped(w.Word) + "</p>";
    NewDocument()->Parse(UTF8ToString(page + "</body></html>"));
    Doc->CalcSize(100000, 600);
    std::vector<double> ours;
    for (THtNode* n = Doc.get(); n; n = n->NextNode()) {
      auto* t = dynamic_cast<TTextElement*>(n);
      if (!t || t->LineBlocks().Count() == 0) continue;
      double sum = 0;
      for (Integer i = 0; i < t->LineBlocks().Count(); ++i) {
        const THtLineBlock* b = t->LineBlocks().GetBlock(i);
        if (b->Flags.Contains(trfText)) sum += b->LogicalWidth;
      }
      ours.push_back(sum);
    }
    ASSERT_EQ(ours.size(), words.size()) << family;
    for (size_t i = 0; i < words.size(); ++i)
      EXPECT_NEAR(ours[i], words[i].Width, 0.5) << family << " \"" << words[i].Word << "\"";
  }
}

// "AT" + "." are two runs with no break between, as are "2" + "." after a
// fraction slash (U+2044). Where the face may shape the join in context it is
// measured across the runs, where only the pair's own kerning acts that is
// measured, where nothing joins them the runs are measured apart; each way they
// add up to the text measured whole.
TEST_F(WordWidths, PairAcrossRunsMeasuredWhereTheFaceJoins) {
  const struct {
    const char* Family;
    const char* Text;
    bool Kerned;
    THtTextJoin Join;  // of the last join
  } cases[] = {{"DejaVu Sans", "ry.", true, tjPair},
               {"Lato", "ry.", true, tjPair},
               {"Lato", "AT.", true, tjShaped},
               {"Liberation Mono", "AT.", false, tjApart},
               {"Courier New", "AT.", false, tjApart},
               {"Lato", "1\u20442.", false, tjShaped},
               {"Liberation Mono", "1\u20442.", false, tjShaped}};
  const THtCanvasClass cc = &THtCanvasDX::ClassInfo();
  for (const auto& c : cases) {
    LayOut(u"", UTF8ToString(std::string("<html><body style=\"font:15px '") + c.Family + "'\"><p>" + c.Text +
                             "</p></body></html>"),
           1000, 600);
    TTextElement* t = nullptr;
    for (THtNode* n = Doc.get(); n && !t; n = n->NextNode())
      if (auto* e = dynamic_cast<TTextElement*>(n); e && e->LineBlocks().Count() > 0) t = e;
    ASSERT_TRUE(t && t->Text() == UTF8ToString(c.Text)) << c.Family;
    const Integer n = Integer(t->Text().size());
    const auto measure = [&](Integer First, Integer Length) {
      return cc->MeasureString(t->Text(), t->Font(), t->TextStyle(), 1, First, Length);
    };
    Single sum = 0;
    for (Integer i = 0; i < t->LineBlocks().Count(); ++i) sum += t->LineBlocks().GetBlock(i)->LogicalWidth;
    EXPECT_EQ(sum, measure(1, n)) << c.Family << " " << c.Text;
    EXPECT_EQ(Integer(cc->TextJoin(t->Text(), t->Font(), 1, n)), Integer(c.Join)) << c.Family << " " << c.Text;
    EXPECT_EQ(measure(1, n - 1) + measure(n, 1) != measure(1, n), c.Kerned) << c.Family << " " << c.Text;
  }
}

}  // namespace
