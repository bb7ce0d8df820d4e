/*
 * Runs CSS value texts through the tokenizer and the decoders for backgrounds, gradients,
 * transforms, transform origins and shadows, then checks the fields they fill. A text is cut into
 * tokens, held by a Reader, and passed to a decoder as a token sequence. Small helpers print the
 * decoded measures, colour stops and transform items as short strings, so that a table row can
 * state its expected result as plain text. The last test takes its rows from a fixture file
 * instead of a table in the code.
 */
#include "css/background.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "css/css_init.h"
#include "css_test_util.h"
#include "rtl/floattext.h"

namespace {

// The value tokens as a declaration holds them (no blanks).
TCSSTokens Value(const String& Text) {
  TCSSTokens r;
  for (const TCSSToken& t : Tokenize(Text))
    if (t.CType != ctSpace && t.CType != ctComment) r.push_back(t);
  return r;
}

// Keeps the token list and the sequence that reads it in one object, because Init is given the
// address of Tokens. The tests therefore hold a Reader in a named variable for as long as they
// decode from it. Tokens is a member initialiser, so it is filled before the constructor body
// calls Init.
struct Reader {
  explicit Reader(const String& Text) : Tokens(Value(Text)) { TS.Init(&Tokens); }
  TCSSTokens Tokens;
  TCSSTokenSequence TS;
};

// Prints a measure as its number followed by its unit, such as "10px" or "50%". Auto is tested
// first, so an auto measure gives "auto" whatever number it holds; the tables use that to show
// that a decoder set nothing.
std::string M(const TMeasure& m) {
  if (m.GetAuto()) return "auto";
  return ToUTF8(FloatToStr(m.FValue)) + ToUTF8(MeasureUnitSuffix(m.FMUnit));
}

// Prints the stops in list order, parted by blanks, each as eight hex digits, an "@" and the
// position. Alpha comes first and %08X keeps leading zeros: rgba(0,0,0,0.5) at the start prints as
// "80000000@0%". An empty string means that no stop was read.
std::string Stops(const TGradient& g) {
  std::string r;
  for (const TGradientStop& s : g.Stops) {
    char buf[32];
    snprintf(buf, sizeof buf, "%08X", s.Color);
    r += (r.empty() ? "" : " ") + std::string(buf) + "@" + M(s.Position);
  }
  return r;
}

class Backgrounds : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so InitializeCSS is called repeatedly within one
  // process.
  void SetUp() override { InitializeCSS(); }
};

// A row that expects "auto" checks that the decoder left that axis alone. A lone "center" sets X
// only, while a lone "top" sets Y only, which is why those two rows leave opposite axes at auto.
TEST_F(Backgrounds, ImagesAndPositions) {
  struct {
    const char16_t* Text;
    const char* Image;
    const char* X;
    const char* Y;
  } cases[] = {
      {u"url(a.png) right bottom", "a.png", "100%", "100%"},
      {u"url(a.png) 10px 20px", "a.png", "10px", "20px"},
      {u"url(a.png) center", "a.png", "50%", "auto"},
      {u"url(a.png) 50% 50%", "a.png", "auto", "auto"},   // percentages are passed over
      {u"url(a.png) 7.5 middle", "a.png", "8px", "50%"},  // a number rounds half to even
      {u"url(a%20b.png) no-repeat fixed content-box", "a b.png", "auto", "auto"},
      {u"url(data:image/png;base64,a%20b) top", "data:image/png;base64,a%20b", "auto", "0%"},
      {u"#fff url(x.png) none url(y.png)", "", "auto", "auto"},  // none ends the reading
  };
  for (const auto& c : cases) {
    // A new object for each row, so that no value from an earlier row can pass for a decoded one.
    TElementBackground b;
    Reader r(c.Text);
    b.Decode(r.TS);
    EXPECT_EQ(ToUTF8(b.Image), c.Image) << ToUTF8(c.Text);
    EXPECT_EQ(M(b.PositionX), c.X) << ToUTF8(c.Text);
    EXPECT_EQ(M(b.PositionY), c.Y) << ToUTF8(c.Text);
  }
  // This object is decoded twice: first to check the keywords, then with the prefixed value, where
  // the image from the first reading must still be there.
  TElementBackground b;
  Reader r(u"url(x.png) fixed content-box cover");
  b.Decode(r.TS);
  EXPECT_EQ(b.Attachment, baFixed);
  EXPECT_EQ(b.Origin, boContentBox);
  EXPECT_EQ(b.Size, bsCover);
  // A vendor-prefixed value leaves everything as it was.
  Reader p(u"-webkit-linear-gradient(red, blue)");
  b.Decode(p.TS);
  EXPECT_EQ(b.Image, u"x.png");
}

// Direction and Angle are checked separately because they are filled separately. A side or corner
// sets both, so "to right" gives gsRight and 90, whereas an angle such as 45deg sets Angle and
// leaves Direction at gsBottom. Stops without a position are spread out: with three colours and no
// positions, the middle one lands at 50%.
TEST_F(Backgrounds, LinearGradients) {
  struct {
    const char16_t* Text;
    TGradientDirection Dir;
    Single Angle;
    const char* Stops;
  } cases[] = {
      {u"linear-gradient(red, blue)", gsBottom, 180, "FFFF0000@0% FF0000FF@100%"},
      {u"linear-gradient(to right, red, blue)", gsRight, 90, "FFFF0000@0% FF0000FF@100%"},
      {u"linear-gradient(top, red, blue)", gsBottom, 180, "FFFF0000@0% FF0000FF@100%"},  // legacy form
      {u"linear-gradient(to top left, red, blue)", gsTopLeft, -45, "FFFF0000@0% FF0000FF@100%"},
      {u"linear-gradient(to left bottom, red, blue)", gsBottomLeft, -135, "FFFF0000@0% FF0000FF@100%"},
      {u"linear-gradient(to bottom right, red, blue)", gsBottomRight, 135, "FFFF0000@0% FF0000FF@100%"},
      {u"linear-gradient(45deg, red, yellow 30%, blue)", gsBottom, 45, "FFFF0000@0% FFFFFF00@30% FF0000FF@100%"},
      {u"linear-gradient(red, #0f0, blue)", gsBottom, 180, "FFFF0000@0% FF00FF00@50% FF0000FF@100%"},
      {u"linear-gradient(rgba(0,0,0,0.5), blue 10px)", gsBottom, 180, "80000000@0% FF0000FF@10px"},
      {u"linear-gradient(to right, red)", gsRight, 90, "FFFF0000@0%"},  // a lone stop sits at 0 %
      {u"linear-gradient(to right", gsRight, 90, ""},                   // cut short
      // Other angle units are read as degrees.
      {u"linear-gradient(0.25turn, red, blue)", gsBottom, 90, "FFFF0000@0% FF0000FF@100%"},
      {u"linear-gradient(200grad, red, blue)", gsBottom, 180, "FFFF0000@0% FF0000FF@100%"},
      {u"linear-gradient(0.5rad, red, blue)", gsBottom, Single(0.5 * 180 / M_PI), "FFFF0000@0% FF0000FF@100%"},
      {u"linear-gradient(-30deg, hsl(0, 100%, 50%), blue)", gsBottom, -30, "FFFF0000@0% FF0000FF@100%"},
      {u"repeating-linear-gradient(45deg, red 0, blue 10px)", gsBottom, 45, "FFFF0000@0% FF0000FF@10px"},
  };
  for (const auto& c : cases) {
    TElementBackground b;
    Reader r(c.Text);
    b.Decode(r.TS);
    EXPECT_FALSE(b.Gradient.Radial);
    // The expected flag comes from the text itself, so the table needs no column for it.
    EXPECT_EQ(b.Gradient.Repeating, String(c.Text).starts_with(u"repeating")) << ToUTF8(c.Text);
    EXPECT_EQ(b.Gradient.Direction, c.Dir) << ToUTF8(c.Text);
    // This is an exact comparison, so the table has to hold the same Single that the decoder
    // computes. For 0.5rad that is 0.5 * 180 / pi, about 28.65, rounded to Single.
    EXPECT_EQ(b.Gradient.Angle, c.Angle) << ToUTF8(c.Text);
    EXPECT_EQ(Stops(b.Gradient), c.Stops) << ToUTF8(c.Text);
  }
}

// Without an "at" part the centre is 50% 50%, and a text cut off right after "at" keeps that
// default and yields no stops. Keywords name the centre in X, Y order here, so "right top" becomes
// 100% and 0%.
TEST_F(Backgrounds, RadialGradients) {
  struct {
    const char16_t* Text;
    const char* CX;
    const char* CY;
    const char* Stops;
  } cases[] = {
      {u"radial-gradient(circle at 30% 40%, red, blue)", "30%", "40%", "FFFF0000@0% FF0000FF@100%"},
      {u"radial-gradient(circle, red, blue)", "50%", "50%", "FFFF0000@0% FF0000FF@100%"},
      {u"radial-gradient(ellipse farthest-corner at right top, red 10%, blue)", "100%", "0%",
       "FFFF0000@10% FF0000FF@100%"},
      // No shape or centre: the first argument is already a stop.
      {u"radial-gradient(red, blue)", "50%", "50%", "FFFF0000@0% FF0000FF@100%"},
      {u"radial-gradient(circle at", "50%", "50%", ""},
  };
  for (const auto& c : cases) {
    TElementBackground b;
    Reader r(c.Text);
    b.Decode(r.TS);
    EXPECT_TRUE(b.Gradient.Radial) << ToUTF8(c.Text);
    EXPECT_EQ(M(b.Gradient.CenterX), c.CX) << ToUTF8(c.Text);
    EXPECT_EQ(M(b.Gradient.CenterY), c.CY) << ToUTF8(c.Text);
    EXPECT_EQ(Stops(b.Gradient), c.Stops) << ToUTF8(c.Text);
  }
}

TEST_F(Backgrounds, AssignAndClear) {
  TElementBackground a, b;
  Reader r(u"url(a.png) linear-gradient(red, blue) 3px 4px");
  a.Decode(r.TS);
  // Set by hand after decoding, so that the check below can tell whether Assign copies it. It must
  // not: the copy takes over the declared image but starts with no loaded URL.
  a.LoadedImageURL = u"a.png";
  b.Assign(a);
  EXPECT_EQ(b.Image, u"a.png");
  EXPECT_TRUE(b.LoadedImageURL.empty());
  EXPECT_EQ(b.Gradient.Stops.size(), 2u);
  EXPECT_EQ(M(b.PositionY), "4px");
  a.Clear();
  EXPECT_TRUE(a.Image.empty() && a.LoadedImageURL.empty() && a.Gradient.Stops.empty());
  // The copy owns its stops, so clearing the source leaves both of them in place.
  EXPECT_EQ(b.Gradient.Stops.size(), 2u);
}

// Prints each item as its kind and its values, for example "Translate(10,0)". The substr(2) drops
// the two-letter prefix of the enum name, turning ttTranslate into Translate. Units are left out,
// so 10px and 45deg show up as 10 and 45.
std::string Items(const TTransform& t) {
  std::string r;
  for (const TTransformItem& it : t.Items) {
    r += (r.empty() ? "" : " ") + ToUTF8(EnumName(it.Kind)).substr(2) + "(";
    for (size_t i = 0; i < it.Values.size(); ++i) r += (i ? "," : "") + ToUTF8(FloatToStr(it.Values[i].FValue));
    r += ")";
  }
  return r;
}

// The table covers decoding, and the rest covers the accessors. Their argument decides what
// happens when no item fits: false returns null, true creates an item holding the neutral value,
// which is 0 for a translation and 1 for a scale.
TEST_F(Backgrounds, Transforms) {
  struct {
    const char16_t* Text;
    const char* Items;
  } cases[] = {
      {u"translate(10px)", "Translate(10,0)"},
      {u"scale(2)", "Scale(2,2)"},
      {u"rotate(45deg) translateX(5px)", "Rotate(45) TranslateX(5)"},
      {u"none", "None()"},
      {u"matrix(1, 2, 3, 4, 5, 6) skew(10deg)", "Matrix(1,2,3,4,5,6) Skew(10)"},
      // Empty functions are the identity, so the accessors find values.
      {u"translate() scale() rotate()", "Translate(0,0) Scale(1,1) Rotate(0)"},
      {u"translate(1px", "Translate(1,0)"},
      {u"rotateY(3deg) scale(2)", ""},  // an unknown function ends the reading
  };
  for (const auto& c : cases) {
    TTransform t;
    Reader r(c.Text);
    t.Decode(r.TS);
    EXPECT_EQ(Items(t), c.Items) << ToUTF8(c.Text);
  }
  TTransform t;
  Reader r(u"rotate(45deg)");
  t.Decode(r.TS);
  EXPECT_EQ(t.TranslateX(false), nullptr);
  TMeasure* x = t.TranslateX(true);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(Items(t), "Rotate(45) TranslateX(0)");
  EXPECT_TRUE(x->Flags.Contains(mfNotAuto));
  EXPECT_EQ(x->FMUnit, muPX);
  EXPECT_EQ(t.Rotate(false)->FValue, 45);
  TMeasure* sy = t.ScaleY(true);
  EXPECT_EQ(sy->FValue, 1);
  EXPECT_TRUE(sy->Flags.Empty());
  // Asking again without creating must return the very measure made above, not a copy, so that
  // callers can change the transform through the pointer.
  EXPECT_EQ(t.ScaleY(false), sy);
  EXPECT_EQ(t.RotateX(false), nullptr);

  Reader s(u"scale(2, 3) translate(4px, 5px)");
  // Decodes into the same object again. ScaleY was 1 before this and reads 3 afterwards, so items
  // of the earlier value must not be found first.
  t.Decode(s.TS);
  EXPECT_EQ(t.ScaleX(false)->FValue, 2);
  EXPECT_EQ(t.ScaleY(false)->FValue, 3);
  EXPECT_EQ(t.TranslateY(false)->FValue, 5);
  EXPECT_EQ(t.TranslateY(false)->Parent, nullptr);  // no style: no base for Y
  // The X measure points at a member of t itself, so the link is tied to this object's address.
  EXPECT_EQ(t.TranslateX(false)->Parent, &t.BaseWidth);
  // A hand-made item without values is padded, never read past.
  t.Items.assign(1, TTransformItem{ttTranslate, {}});
  EXPECT_EQ(t.TranslateY(false)->FValue, 0);
  // The accessor pads the stored item even when called with false: Values had no entries and now
  // has two.
  EXPECT_EQ(t.Items[0].Values.size(), 2u);
}

TEST_F(Backgrounds, TransformOrigins) {
  for (const char16_t* text : {u"top left", u"left top"}) {
    TTransform t;
    Reader r(text);
    t.DecodeOrigin(r.TS);
    EXPECT_EQ(M(t.OriginX), "0%") << ToUTF8(text);
    EXPECT_EQ(M(t.OriginY), "0%") << ToUTF8(text);
  }
  TTransform t;
  Reader r(u"bottom 10px");
  t.DecodeOrigin(r.TS);
  // "bottom" can only mean Y, so the length goes to X although it is written second.
  EXPECT_EQ(M(t.OriginX), "10px");
  EXPECT_EQ(M(t.OriginY), "100%");
  Reader one(u"right");
  t.DecodeOrigin(one.TS);
  EXPECT_EQ(M(t.OriginX), "100%");
  // The default sheet's SVG shapes turn about "0, 0": the comma parts the two.
  TTransform c;
  Reader comma(u"0, 0");
  c.DecodeOrigin(comma.TS);
  // Y is compared with X rather than with a text, so the test does not settle which unit a bare 0
  // gets.
  EXPECT_EQ(M(c.OriginY), M(c.OriginX));
  EXPECT_FALSE(c.OriginY.Flags.Contains(mfCenter));
}

// Box selects the decoder. Only the part before a top-level comma counts, so a second shadow is
// ignored. Without a colour the shadow is empty even if its offsets were read, and a colour alone
// is not enough either. Once a colour follows two lengths, the blur goes from auto to 0px.
TEST_F(Backgrounds, Shadows) {
  struct {
    const char16_t* Text;
    bool Box;
    const char* X;
    const char* Y;
    const char* Blur;
    Cardinal Color;
    bool Inset;
    bool Empty;
  } cases[] = {
      {u"inset 2px 3px 4px red", true, "2px", "3px", "4px", 0xFFFF0000, true, false},
      {u"2px 3px 4px 5px red", true, "2px", "3px", "4px", 0xFFFF0000, false, false},
      {u"2px 2px 4px 1px", true, "2px", "2px", "4px", 0, false, true},  // a spread without colour
      {u"2px 2px red", true, "2px", "2px", "0px", 0xFFFF0000, false, false},
      {u"2px 2px #00f", true, "2px", "2px", "0px", 0xFF0000FF, false, false},
      {u"1px 1px rgba(0,0,0,0.5)", true, "1px", "1px", "0px", 0x80000000, false, false},
      {u"NONE", true, "auto", "auto", "auto", 0, false, true},
      {u"inset", true, "auto", "auto", "auto", 0, true, true},
      {u"1px 2px 3px blue, 9px 9px 9px red", true, "1px", "2px", "3px", 0xFF0000FF, false, false},
      {u"1px 2px, 9px 9px 9px red", true, "1px", "2px", "auto", 0, false, true},
      {u"red 1px 1px 2px", false, "1px", "1px", "2px", 0xFFFF0000, false, false},
      {u"1px 1px 2px blue", false, "1px", "1px", "2px", 0xFF0000FF, false, false},
      {u"1px 1px red", false, "1px", "1px", "0px", 0xFFFF0000, false, false},
      {u"red", false, "auto", "auto", "auto", 0xFFFF0000, false, true},
  };
  for (const auto& c : cases) {
    TElementShadow s;
    Reader r(c.Text);
    if (c.Box)
      s.DecodeBoxShadow(r.TS);
    else
      s.DecodeTextShadow(r.TS);
    EXPECT_EQ(M(s.X), c.X) << ToUTF8(c.Text);
    EXPECT_EQ(M(s.Y), c.Y) << ToUTF8(c.Text);
    EXPECT_EQ(M(s.Blur), c.Blur) << ToUTF8(c.Text);
    EXPECT_EQ(s.Color, c.Color) << ToUTF8(c.Text);
    EXPECT_EQ(s.Inset, c.Inset) << ToUTF8(c.Text);
    EXPECT_EQ(s.IsEmpty(), c.Empty) << ToUTF8(c.Text);
  }
}

}  // namespace

namespace {

// A measure against "12.5%" / "10px" within a thousandth.
void ExpectMeasure(const TMeasure& M, const std::string& Want, const std::string& What) {
  // strtod leaves end at the first character that is not part of the number, so "12.5%" splits
  // into 12.5 and the unit "%".
  char* end;
  const double v = std::strtod(Want.c_str(), &end);
  EXPECT_NEAR(M.FValue, v, 1e-3) << What;
  EXPECT_EQ(ToUTF8(MeasureUnitSuffix(M.FMUnit)), std::string(end)) << What;
  EXPECT_FALSE(M.GetAuto()) << What;
}

// Gradient records against a table made with python3-tinycss2's tokens and colours
// (tools/golden/css_gradients.py).
TEST_F(Backgrounds, GradientRecordsAgreeWithTheTable) {
  // The path is relative, so the test has to run from the directory that contains tests.
  std::ifstream in("tests/fixtures/css/gradients.txt");
  ASSERT_TRUE(in) << "tests/fixtures/css/gradients.txt";
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream ls(line);
    for (std::string x; std::getline(ls, x, '\t');) f.push_back(x);
    // The fields are the value text, radial flag, direction, angle, centre X, centre Y and stops.
    // getline yields no field after a trailing tab, so a row with an empty stop list would fail
    // here.
    ASSERT_EQ(f.size(), 7u) << line;
    TElementBackground b;
    Reader r(UTF8ToString(f[0]));
    b.Decode(r.TS);
    const TGradient& g = b.Gradient;
    EXPECT_EQ(g.Radial, f[1] == "1") << f[0];
    if (!g.Radial) {
      std::string dir = ToUTF8(EnumName(g.Direction)).substr(2);
      std::string want;
      // Brings both spellings to one form: "top-left" loses its dash and becomes TOPLEFT, as does
      // TopLeft from the enum name.
      for (char c : f[2]) want += c == '-' ? "" : std::string(1, char(std::toupper(c)));
      for (char& c : dir) c = char(std::toupper(c));
      EXPECT_EQ(dir, want) << f[0];
      EXPECT_NEAR(g.Angle, std::stod(f[3]), 1e-4) << f[0];
    } else {
      ExpectMeasure(g.CenterX, f[4], f[0]);
      ExpectMeasure(g.CenterY, f[5], f[0]);
    }
    std::istringstream ss(f[6]);
    size_t i = 0;
    for (std::string stop; std::getline(ss, stop, ';'); ++i) {
      // Has to be an ASSERT, since the lines below index Stops with i. Surplus decoded stops are
      // caught by the count check after the loop.
      ASSERT_LT(i, g.Stops.size()) << f[0];
      const size_t at = stop.find('@');
      const Cardinal want = Cardinal(std::stoul(stop.substr(0, at), nullptr, 16));
      // "transparent" is transparent white in the engine's colour table, black
      // there: only the alpha of a fully transparent stop is compared.
      const Cardinal mask = want >> 24 == 0 ? 0xFF000000u : 0xFFFFFFFFu;
      // Only the decoded colour is masked, so a fully transparent stop must be written as 00000000
      // in the table to match.
      EXPECT_EQ(g.Stops[i].Color & mask, want) << f[0] << " stop " << i;
      ExpectMeasure(g.Stops[i].Position, stop.substr(at + 1), f[0] + " stop " + std::to_string(i));
    }
    EXPECT_EQ(i, g.Stops.size()) << f[0];
    ++n;
  }
  // Keeps an empty or shortened table from passing without having compared much.
  EXPECT_GT(n, 15);
}

}  // namespace
