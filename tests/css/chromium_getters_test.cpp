// Author-declared border widths, corner radii, paddings, margins, font sizes,
// shadows and transforms against chromium's computed values
// (tests/fixtures/css/chromium_getters.txt, tools/golden/css_getters.py).
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "styled_fixture.h"

namespace {

// Checks the style getters against recorded computed values, with one styled element for each
// declaration. The recorded rows are walked twice: the first pass builds a single document and
// sheet, giving each run of equal Index its own child of a 300 px box, and the second finds the
// child by Index and picks a getter by property name. The recorded text is reduced to its numbers,
// and a transform's items are multiplied into the six numbers of a matrix. Rows of one Index must
// be adjacent and share a declaration, because only the first row's Decl reaches the sheet.
struct TCase {
  int Index;
  std::string Decl, Prop, Value;
};

std::vector<TCase> ReadCases() {
  std::vector<TCase> r;
  std::ifstream in("tests/fixtures/css/chromium_getters.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    TCase c;
    std::string idx;
    std::getline(ls, idx, '\t');
    std::getline(ls, c.Decl, '\t');
    std::getline(ls, c.Prop, '\t');
    std::getline(ls, c.Value);
    // std::stoi throws when the first field is empty or not a number, so the fixture must hold no
    // blank lines.
    c.Index = std::stoi(idx);
    r.push_back(c);
  }
  return r;
}

// The numbers of a computed value ("rgb(1, 2, 3) 2px 3px", "matrix(1, 0, ...)").
std::vector<double> Numbers(const std::string& S) {
  std::vector<double> r;
  const char* p = S.c_str();
  while (*p) {
    // A minus or a dot starts a number only when a digit follows, which keeps the hyphens inside
    // words out of the result.
    if ((*p >= '0' && *p <= '9') || ((*p == '-' || *p == '.') && (p[1] >= '0' && p[1] <= '9'))) {
      char* end;
      r.push_back(std::strtod(p, &end));
      p = end;
    } else {
      ++p;
    }
  }
  return r;
}

using Affine = std::array<double, 6>;  // a b c d e f: x' = a x + c y + e, y' = b x + d y + f

// The product applies N to a point first and M second: translate(10px) times scale(2) gives {2, 0,
// 0, 2, 10, 0}, so x = 1 lands on 12.
Affine Multiply(const Affine& M, const Affine& N) {
  return {M[0] * N[0] + M[2] * N[1], M[1] * N[0] + M[3] * N[1],        M[0] * N[2] + M[2] * N[3],
          M[1] * N[2] + M[3] * N[3], M[0] * N[4] + M[2] * N[5] + M[4], M[1] * N[4] + M[3] * N[5] + M[5]};
}

// The matrix the transform's items compose to, translations through GetPx on the
// border box.
Affine Compose(TTransform& T) {
  T.TranslateX(false);  // refreshes the bases
  Affine m{1, 0, 0, 1, 0, 0};
  const double rad = 3.14159265358979323846 / 180;
  for (TTransformItem& it : T.Items) {
    std::vector<TMeasure>& v = it.Values;
    // A percentage needs its base in Parent before GetPx is called: 50% on a base of 300 gives
    // 150.
    auto px = [&](size_t i, const Single* base) {
      v[i].Parent = base;
      return double(v[i].GetPx());
    };
    Affine n{1, 0, 0, 1, 0, 0};
    switch (it.Kind) {
      case ttTranslate:
        n[4] = px(0, &T.BaseWidth);
        n[5] = px(1, &T.BaseHeight);
        break;
      case ttTranslateX:
        n[4] = px(0, &T.BaseWidth);
        break;
      case ttTranslateY:
        n[5] = px(0, &T.BaseHeight);
        break;
      case ttScale:
        n[0] = v[0].FValue;
        n[3] = v[1].FValue;
        break;
      case ttScaleX:
        n[0] = v[0].FValue;
        break;
      case ttScaleY:
        n[3] = v[0].FValue;
        break;
      case ttRotate: {
        const double a = v[0].FValue * rad;
        n = {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
        break;
      }
      // The x angle goes to c and the y angle to b. With one value b stays 0, so 45 degrees alone
      // gives c = 1.
      case ttSkew:
        n[2] = std::tan(v[0].FValue * rad);
        if (v.size() > 1) n[1] = std::tan(v[1].FValue * rad);
        break;
      case ttMatrix:
        for (size_t i = 0; i < 6; ++i) n[i] = v[i].FValue;
        break;
      default:
        break;
    }
    // Multiplying on the right in list order makes the last item act on the point first, as CSS
    // defines it.
    m = Multiply(m, n);
  }
  return m;
}

using ChromiumGetters = StyledFixture;

TEST_F(ChromiumGetters, ComputedValuesAgree) {
  const std::vector<TCase> cases = ReadCases();
  // A file that cannot be opened yields no rows, and the loops below would then pass without
  // checking anything.
  ASSERT_GT(cases.size(), 100u) << "tests/fixtures/css/chromium_getters.txt";
  String html = u"<html><body><div id=box>",
         css =
             u"html {font-size: 20px} body {margin: 0; display: block} div {display: block}"
             u" #box {width: 300px; font-size: 20px}";
  int last = -1;
  for (const TCase& c : cases) {
    if (c.Index == last) continue;
    last = c.Index;
    // The letter is needed because an id selector cannot start with a digit.
    const String id = u"c" + UTF8ToString(std::to_string(c.Index));
    html += u"<div id=" + id + u">x</div>";
    css += u" #" + id + u" {" + UTF8ToString(c.Decl) + u"}";
  }
  Style(html + u"</div></body></html>", css);
  // Percentages of padding and margin refer to the container's inner width, set here by hand to
  // match the declared 300px: 10% is 30 px.
  E("box").WritableBox().InnerWidth = 300;
  const double tol = 1.0 / 64;
  for (const TCase& c : cases) {
    const std::string id = "c" + std::to_string(c.Index);
    TStyledHTMLNode& e = E(id.c_str());
    // With another container the percentages would resolve against a width this test did not set.
    ASSERT_EQ(e.Container(), &E("box"));
    e.WritableBox().OuterRect = {0, 0, 300, 20};
    TBaseElementStyle& s = *e.BaseStyle();
    const std::vector<double> want = Numbers(c.Value);
    const std::string what = c.Decl + " / " + c.Prop + " = " + c.Value;
    const std::string& p = c.Prop;
    static const char* const kSides[] = {"top", "right", "bottom", "left"};
    // The side indexes the getter arrays below, which keep the order of kSides: "margin-left"
    // gives 3. Radius names are left out because they hold two sides.
    int side = -1;
    for (int i = 0; i < 4; ++i)
      if (p.find(kSides[i]) != std::string::npos && p.find("radius") == std::string::npos) side = i;
    if (p.starts_with("border-") && p.ends_with("-width")) {
      const Single px[] = {s.BorderTopWidthPx(), s.BorderRightWidthPx(), s.BorderBottomWidthPx(),
                           s.BorderLeftWidthPx()};
      EXPECT_NEAR(px[side], want[0], tol) << what;
    } else if (p.ends_with("-radius")) {
      TMeasure x, y;
      if (p == "border-top-left-radius") s.BorderTopLeftRadius(x, y);
      if (p == "border-top-right-radius") s.BorderTopRightRadius(x, y);
      if (p == "border-bottom-right-radius") s.BorderBottomRightRadius(x, y);
      if (p == "border-bottom-left-radius") s.BorderBottomLeftRadius(x, y);
      EXPECT_NEAR(x.GetPx(), want[0], tol) << what;
      // Chromium writes one length when both radii are equal, so a lone number stands for x and y.
      EXPECT_NEAR(y.GetPx(), want.size() > 1 ? want[1] : want[0], tol) << what;
    } else if (p.starts_with("padding-")) {
      const TMeasure m[] = {s.PaddingTop(), s.PaddingRight(), s.PaddingBottom(), s.PaddingLeft()};
      TMeasure mm = m[side];
      EXPECT_NEAR(mm.GetPx(), want[0], tol) << what;
      const Single px[] = {s.PaddingTopPx(), s.PaddingRightPx(), s.PaddingBottomPx(), s.PaddingLeftPx()};
      EXPECT_NEAR(px[side], want[0], tol) << what;
    } else if (p.starts_with("margin-")) {
      const TMeasure m[] = {s.MarginTop(), s.MarginRight(), s.MarginBottom(), s.MarginLeft()};
      TMeasure mm = m[side];
      EXPECT_NEAR(mm.GetPx(), want[0], tol) << what;
      const Single px[] = {s.MarginTopPx(), s.MarginRightPx(), s.MarginBottomPx(), s.MarginLeftPx()};
      EXPECT_NEAR(px[side], want[0], tol) << what;
    } else if (p == "font-size") {
      EXPECT_NEAR(s.FontSize().GetPx(), want[0], tol) << what;
    } else if (p == "box-shadow" || p == "text-shadow") {
      TElementShadow sh = p == "box-shadow" ? s.BoxShadow() : s.TextShadow();
      const bool rgba = c.Value.starts_with("rgba");
      const double alpha = rgba ? want[3] : 1;
      // The colour comes first in the recorded text, so the offsets start after three numbers for
      // rgb and after four for rgba.
      const size_t at = rgba ? 4 : 3;
      EXPECT_EQ((sh.Color >> 16) & 0xFF, Cardinal(want[0])) << what;
      EXPECT_EQ((sh.Color >> 8) & 0xFF, Cardinal(want[1])) << what;
      EXPECT_EQ(sh.Color & 0xFF, Cardinal(want[2])) << what;
      // Alpha is kept in the top byte, so 0.5 can only be stored as 127 or 128; a tolerance of one
      // step accepts both.
      EXPECT_NEAR((sh.Color >> 24) / 255.0, alpha, 1.0 / 255) << what;
      EXPECT_NEAR(sh.X.GetPx(), want[at], tol) << what;
      EXPECT_NEAR(sh.Y.GetPx(), want[at + 1], tol) << what;
      EXPECT_NEAR(sh.Blur.GetPx(), want[at + 2], tol) << what;
      EXPECT_EQ(sh.Inset, c.Value.find("inset") != std::string::npos) << what;
      EXPECT_FALSE(sh.IsEmpty()) << what;
    } else if (p == "transform") {
      TTransform t;
      s.GetTransform(t, false);
      const Affine m = Compose(t);
      // Stops before want[i] can run past the end: "none" holds no numbers at all.
      ASSERT_EQ(want.size(), 6u) << what;
      for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(m[i], want[i], 1e-4) << what << " [" << i << "]";
    } else {
      ADD_FAILURE() << "no getter for " << what;
    }
  }
}

}  // namespace
