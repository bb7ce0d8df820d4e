// Lines of real text against chromium's (tests/fixtures/render/line_layout.txt,
// made by tools/golden/line_layout.py from the pages in tests/fixtures/render/
// lines/): GPL-3 paragraphs in DejaVu Sans and Liberation Serif at 300 and 600
// px, text-align, text beside floats, line heights and vertical-align, laid out
// through the Cairo back end.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "cairo_page.h"
#include "render/textelement.h"

namespace {

struct TWord {
  Integer Line;
  double X, Y;
  std::string Text;  // "~word" for the rest of a word broken across lines
};

// The golden rows of one page at one width, by element id.
struct TGolden {
  std::map<std::string, std::vector<TWord>> Words;
  std::map<std::string, TRectF> Boxes;  // left, top, width, height
};

std::map<std::string, TGolden> ReadLineGolden() {
  std::map<std::string, TGolden> r;
  std::istringstream in(ReadFileBytes("tests/fixtures/render/line_layout.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string kind, page, id;
    int width;
    if (!(f >> kind >> page >> width >> id)) continue;
    TGolden& g = r[page + "@" + std::to_string(width)];
    if (kind == "box") {
      double x, y, w, h;
      f >> x >> y >> w >> h;
      g.Boxes[id] = {Single(x), Single(y), Single(w), Single(h)};
    } else {
      TWord w;
      f >> w.Line >> w.X >> w.Y;
      f.get();
      std::getline(f, w.Text);
      g.Words[id].push_back(w);
    }
  }
  return r;
}

class LineGolden : public CairoPageTest {
 protected:
  void Open(const std::string& Page, Integer Width) {
    NewDocument()->Parse(UTF8ToString(ReadFileBytes("tests/fixtures/render/lines/" + Page)));
    Doc->CalcSize(Width, 600);
  }
  TElement* E(const std::string& Id) {
    const String id = UTF8ToString(Id);
    for (THtNode* n = Doc.get(); n; n = n->NextNode())
      if (n->Is<TElement>() && static_cast<TElement*>(n)->GetAttribute(u"id") == id) return static_cast<TElement*>(n);
    return nullptr;
  }
  static TRectF Box(TElement* e) {
    const TRectF b = e->BorderRect();
    return {e->GetRealLeft() + b.Left, e->GetRealTop() + b.Top, b.Right - b.Left, b.Bottom - b.Top};
  }
  // The words of an element's own text as its flow placed them (x and y from its
  // border box): runs of text blocks with no blank between, per line.
  std::vector<TWord> Words(TElement* e) {
    std::vector<TWord> r;
    TFlow* f = e->SelfFlow();
    if (!f) return r;
    const TRectF inner = e->InnerRect(), border = e->BorderRect();
    const double dx = inner.Left - border.Left, dy = inner.Top - border.Top;
    bool open = false;
    Integer line = -1;
    for (THtLineBlock* b = f->FirstBlock; b; b = b->NextBlock) {
      const bool word = b->E && b->E->IsText() && b->E->GetParent() == e && !b->Flags.Contains(trfHidden) &&
                        !b->Flags.Contains(trfBlank) && b->Count > 0;
      if (!word || b->Line != line) open = false;
      if (!word) continue;
      const String& t = static_cast<TTextElement*>(b->E)->Text();
      const std::string text = ToUTF8(t.substr(size_t(b->Start - 1), size_t(b->Count - (b->BlankFolded() ? 1 : 0))));
      if (open) {
        r.back().Text += text;
        open = !b->BlankFolded();  // a folded blank ends the word
        continue;
      }
      line = b->Line;
      r.push_back({b->Line, b->Left + dx, b->Top + dy, text});
      open = !b->BlankFolded();
    }
    // Lines numbered from 0 among those with words.
    Integer last = -1, n = -1;
    for (TWord& w : r) {
      if (w.Line != last) ++n;
      last = w.Line;
      w.Line = n;
    }
    return r;
  }
  static bool SameWord(const std::string& Ours, const std::string& Theirs) {
    if (!Theirs.empty() && Theirs[0] == '~') return true;  // the rest of a broken word
    return Theirs.rfind(Ours, 0) == 0 || Ours.rfind(Theirs, 0) == 0;
  }
};

// Line counts per paragraph equal chromium's for at least 95 % of paragraphs and
// are never off by more than one; the first word of each line equals chromium's
// for at least 95 % of lines, at chromium's x and y within a pixel.
TEST_F(LineGolden, GplParagraphsBreakAsChromiumDoes) {
  const auto golden = ReadLineGolden();
  for (Integer width : {300, 600}) {
    Open("gpl.html", width);
    const TGolden& g = golden.at("gpl.html@" + std::to_string(width));
    for (const std::string font : {"dv", "ls"}) {
      const std::string page = font + "@" + std::to_string(width);
      int paras = 0, sameCount = 0, lines = 0, sameWord = 0, placed = 0;
      for (const auto& [id, theirs] : g.Words) {
        if (id.rfind(font, 0) != 0) continue;
        TElement* e = E(id);
        ASSERT_NE(e, nullptr) << id;
        std::vector<TWord> ours;  // the first word of each line
        for (const TWord& w : Words(e))
          if (ours.empty() || ours.back().Line != w.Line) ours.push_back(w);
        const int a = int(ours.size()), b = theirs.back().Line + 1;
        ++paras;
        EXPECT_LE(std::abs(a - b), 1) << page << " " << id;
        if (a != b) continue;
        ++sameCount;
        for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
          ++lines;
          if (!SameWord(ours[i].Text, theirs[i].Text)) continue;
          ++sameWord;
          if (std::fabs(ours[i].X - theirs[i].X) <= 1 && std::fabs(ours[i].Y - theirs[i].Y) <= 1) ++placed;
        }
      }
      EXPECT_GE(sameCount * 100, paras * 95) << page;
      EXPECT_GE(sameWord * 100, lines * 95) << page;
      EXPECT_GE(placed * 100, lines * 95) << page;
      RecordProperty(page,
                     std::to_string(sameCount) + "/" + std::to_string(paras) + " paragraphs, " +
                         std::to_string(sameWord) + "/" + std::to_string(lines) + " first words, " +
                         std::to_string(placed) + " placed");
    }
  }
}

// Every word of a paragraph aligned left, centred, right and justified, and of
// two paragraphs beside a left and a right float, at chromium's x and y within
// a pixel; the floats' boxes too.
TEST_F(LineGolden, AlignedAndFloatWrappedWordsAsChromiumPlacesThem) {
  const auto golden = ReadLineGolden();
  for (const char* page : {"align.html", "floats.html"}) {
    Open(page, 400);
    const TGolden& g = golden.at(std::string(page) + "@400");
    for (const auto& [id, theirs] : g.Words) {
      const std::vector<TWord> ours = Words(E(id));
      ASSERT_EQ(ours.size(), theirs.size()) << page << " " << id;
      for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].Line, theirs[i].Line) << id << " " << theirs[i].Text;
        EXPECT_TRUE(SameWord(ours[i].Text, theirs[i].Text)) << id << " " << ours[i].Text << " " << theirs[i].Text;
        EXPECT_NEAR(ours[i].X, theirs[i].X, 1) << id << " " << theirs[i].Text;
        EXPECT_NEAR(ours[i].Y, theirs[i].Y, 1) << id << " " << theirs[i].Text;
      }
    }
    for (const auto& [id, r] : g.Boxes) {
      const TRectF b = Box(E(id));
      EXPECT_NEAR(b.Left, r.Left, 1) << id;
      EXPECT_NEAR(b.Top, r.Top, 1) << id;
      EXPECT_NEAR(b.Right, r.Right, 1) << id;
      EXPECT_NEAR(b.Bottom, r.Bottom, 1) << id;
    }
  }
}

// Where the line metrics differ from browsers by design, with the figures at
// 16 px (ours against chromium's, box top below the baseline):
//   vertical-align: middle  centres at ascent - font size / 3.5, browsers at the
//                           baseline less half the x-height: up to 2 px apart
//   vertical-align: sub/super  move by a quarter of the block's height (browsers
//                           by a fifth and a third of the font size): only the
//                           direction is compared
const struct {
  const char* Id;
  double Tolerance;  // 0: only the sign of the offset is compared
} kVAlign[] = {{"va_dv_middle", 2}, {"va_ls_middle", 2}, {"va_dv_sub", 0},
               {"va_ls_sub", 0},    {"va_dv_super", 0},  {"va_ls_super", 0}};

// line-height normal, 1.5, 2 and 24px give chromium's line heights and baselines
// within a pixel in both fonts; vertical-align as the table above says.
TEST_F(LineGolden, LineHeightsAndVerticalAlign) {
  const auto golden = ReadLineGolden();
  Open("metrics.html", 400);
  const TGolden& g = golden.at("metrics.html@400");
  int n = 0;
  for (const auto& [id, r] : g.Boxes) {
    if (id.rfind("lh_", 0) != 0 || id.size() < 2 || id.substr(id.size() - 2) == "_b") continue;
    ++n;
    const TRectF p = Box(E(id)), mark = Box(E(id + "_b"));
    EXPECT_NEAR(p.Bottom, r.Bottom, 1) << id << " line height";
    EXPECT_NEAR(mark.Top - p.Top, g.Boxes.at(id + "_b").Top - r.Top, 1) << id << " baseline";
  }
  EXPECT_EQ(n, 8);
  for (const auto& v : kVAlign) {
    const std::string id = v.Id;
    const double ours = Box(E(id + "_m")).Top - Box(E(id + "_b")).Top;
    const double theirs = g.Boxes.at(id + "_m").Top - g.Boxes.at(id + "_b").Top;
    if (v.Tolerance > 0) {
      EXPECT_NEAR(ours, theirs, v.Tolerance) << id;
    } else {
      // The box's offset from where it stands on the baseline (10 px above it).
      EXPECT_EQ(ours + 10 > 0, theirs + 10 > 0) << id << " ours " << ours << " chromium " << theirs;
    }
  }
}

}  // namespace

namespace {

// Inline blocks on a line of text sit on the baseline of their last line
// (through block children), a clipped or empty one on its bottom margin edge:
// every paragraph, box and baseline marker within a pixel of chromium's.
TEST_F(LineGolden, InlineBlocksSitOnTheirLastLine) {
  const auto golden = ReadLineGolden();
  Open("inlineblocks.html", 400);
  const TGolden& g = golden.at("inlineblocks.html@400");
  ASSERT_EQ(g.Boxes.size(), 30u);
  for (const auto& [id, r] : g.Boxes) {
    TElement* e = E(id);
    ASSERT_NE(e, nullptr) << id;
    const TRectF b = Box(e);
    EXPECT_NEAR(b.Left, r.Left, 1) << id;
    EXPECT_NEAR(b.Top, r.Top, 1) << id;
    EXPECT_NEAR(b.Right, r.Right, 1) << id;
    EXPECT_NEAR(b.Bottom, r.Bottom, 1) << id;
  }
}

}  // namespace

namespace {

// Lines holding text of another font or size are as tall as the union of every
// text's box (its font's ascent and descent with half of its own leading above
// and below) and the paragraph's strut: paragraph heights and each line's
// baseline within a pixel of chromium's.
TEST_F(LineGolden, MixedFontLinesAsChromium) {
  const auto golden = ReadLineGolden();
  Open("mixed.html", 400);
  const TGolden& g = golden.at("mixed.html@400");
  int paragraphs = 0;
  for (const auto& [id, r] : g.Boxes) {
    if (id.find("_b") != std::string::npos) continue;
    ++paragraphs;
    const TRectF p = Box(E(id));
    EXPECT_NEAR(p.Bottom, r.Bottom, 1) << id << " height";
    for (int k = 0; k < 3; ++k) {
      const std::string mark = id + "_b" + std::to_string(k);
      EXPECT_NEAR(Box(E(mark)).Top - p.Top, g.Boxes.at(mark).Top - r.Top, 1) << mark << " baseline";
    }
  }
  EXPECT_EQ(paragraphs, 7);
}

}  // namespace
