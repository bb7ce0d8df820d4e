// Hit tests against chromium: paths of DejaVuSans glyphs against isPointInFill
// (tests/fixtures/svg/glyph_hits.txt, made by tools/golden/svg_hits.py), and the
// points of an svg page against elementFromPoint.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "svg_test_util.h"

namespace {

using SvgHitsChromium = SvgTest;

TEST_F(SvgHitsChromium, GlyphOutlinesHitAsInChromium) {
  std::ifstream f("tests/fixtures/svg/glyph_hits.txt");
  ASSERT_TRUE(f) << "fixture missing";
  std::string line;
  Integer glyphs = 0;
  while (std::getline(f, line)) {
    ASSERT_EQ(line.rfind("glyph ", 0), 0u) << line;
    const std::string name = line.substr(6);
    std::string box, d;
    std::getline(f, box);
    std::getline(f, d);
    double x0, y0, w, h;
    ASSERT_EQ(sscanf(box.c_str(), "box %lf %lf %lf %lf", &x0, &y0, &w, &h), 4);
    NewDocument();
    Load(u"<svg width=200 height=200 viewBox=\"" + UTF8ToString(box.substr(4)) + u"\"><path id=p d=\"" +
         UTF8ToString(d.substr(2)) + u"\" /></svg>");
    auto* p = As<TSVGPathElement>("p");
    ASSERT_TRUE(p);
    Integer compared = 0;
    for (Integer j = 0; j < 64; ++j) {
      std::string row;
      std::getline(f, row);
      ASSERT_EQ(row.size(), 64u);
      for (Integer i = 0; i < 64; ++i) {
        if (row[size_t(i)] == 'n') continue;
        const Single x = Single(x0 + (i + 0.5) * w / 64), y = Single(y0 + (j + 0.5) * h / 64);
        EXPECT_EQ(p->HitTestLineBlocks(x, y, 0, 0, false, false), row[size_t(i)] == '1')
            << name << " at " << x << "," << y;
        ++compared;
      }
    }
    EXPECT_GT(compared, 3500) << name;
    ++glyphs;
  }
  EXPECT_EQ(glyphs, 5);
}

// Points of an svg page (shapes, transformed groups, a use, a nested svg) against
// chromium's elementFromPoint (tests/fixtures/svg/hitpage_chromium.txt, made by
// tools/golden/svg_boxes_chromium.py, which lists where we differ). Ours must
// agree at least where it agreed when the table was made.
// The svg page laid out and painted at 360 x 230; the body and every element
// below it, as the table numbers them.
std::vector<TElement*> PaintHitPage(THtDocument* Doc) {
  std::ifstream page("tests/fixtures/svg/hitpage.html");
  if (!page) return {};
  const std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  Doc->Parse(UTF8ToString(html));
  Doc->DoubleBuffered = false;
  Doc->CalcSize(360, 230);
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(360, 230);
  Doc->Draw(&bitmap.Canvas(), TRect{0, 0, 360, 230});
  std::vector<TElement*> order;
  TElement* body = Doc->BodyElement;
  if (!body) return {};
  for (THtNode* n = body; n && (n == body || n->HasAsParent(body)); n = n->NextNode())
    if (n->Is<TElement>() && !n->Tag().empty() && n->Tag() != u"!" && !static_cast<TElement*>(n)->IsText())
      order.push_back(static_cast<TElement*>(n));
  return order;
}

TEST_F(SvgHitsChromium, PagePointsHitAsInChromium) {
  std::ifstream table("tests/fixtures/svg/hitpage_chromium.txt");
  ASSERT_TRUE(table) << "fixture missing";
  const std::vector<TElement*> order = PaintHitPage(Doc.get());
  ASSERT_FALSE(order.empty());
  const auto topmost = [&](Integer X, Integer Y) -> long {
    IPtr<IHtNodeList> at = Doc->ElementsFromPoint(Single(X), Single(Y));
    for (Integer i = 0; i < at->GetCount(); ++i) {
      auto* e = static_cast<TElement*>(at->GetNode(i));
      if (e->IsText()) continue;
      const auto it = std::find(order.begin(), order.end(), e);
      return it == order.end() ? -1 : long(it - order.begin());
    }
    return -1;
  };
  std::map<long, std::string> names;
  std::map<std::string, Integer> agree, want;
  Integer x0 = 0, y0 = 0, step = 0, columns = 0, row = 0;
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "element") {
      long n;
      in >> n >> names[n];
    } else if (kind == "grid") {
      in >> x0 >> y0 >> step >> columns;
    } else if (kind == "row") {
      std::string c;
      for (Integer i = 0; i < columns && in >> c; ++i) {
        if (c == ".") continue;
        const long theirs = std::stol(c), ours = topmost(x0 + i * step, y0 + row * step);
        if (theirs == ours) ++agree[names[theirs]];
      }
      ++row;
    } else if (kind == "agree") {
      std::string name;
      in >> name >> want[name];
    }
  }
  ASSERT_GT(row, 0);
  ASSERT_FALSE(want.empty());
  for (const auto& [name, n] : want) EXPECT_GE(agree[name], n) << name;
}

// Bounding rectangles of the same page (the outermost svg's box; shapes, groups,
// a use and a nested svg by their geometry through transforms and viewBoxes)
// against chromium's, within a pixel, but where the table lists ours apart (the
// body and the div, laid out in chromium's wider window).
TEST_F(SvgHitsChromium, ClientRectsAsInChromium) {
  std::ifstream table("tests/fixtures/svg/hitpage_chromium.txt");
  ASSERT_TRUE(table) << "fixture missing";
  const std::vector<TElement*> order = PaintHitPage(Doc.get());
  ASSERT_FALSE(order.empty());
  std::map<size_t, TRectF> boxes;
  std::map<size_t, std::string> names;
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream in(line);
    std::string kind;
    size_t n;
    double x, y, w, h;
    if (!(in >> kind) || (kind != "box" && kind != "ours" && kind != "element")) continue;
    in >> n;
    if (kind == "element") {
      in >> names[n];
    } else if (kind == "ours") {
      boxes.erase(n);
    } else if (in >> x >> y >> w >> h) {
      boxes[n] = {Single(x), Single(y), Single(x + w), Single(y + h)};
    }
  }
  ASSERT_FALSE(boxes.empty());
  for (const auto& [n, want] : boxes) {
    ASSERT_LT(n, order.size());
    const TRectF r = order[n]->GetBoundingClientRect();
    EXPECT_NEAR(r.Left, want.Left, 1) << names[n];
    EXPECT_NEAR(r.Top, want.Top, 1) << names[n];
    EXPECT_NEAR(r.Right, want.Right, 1) << names[n];
    EXPECT_NEAR(r.Bottom, want.Bottom, 1) << names[n];
  }
}

}  // namespace
