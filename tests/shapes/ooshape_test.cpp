/*
 * Feeds shape definitions in XML to TOOShape and checks the guides it evaluates and the SVG it
 * writes. Definitions come from the preset library through Preset or are put together by
 * CustomGeometry; PathData then picks the path data out of the SVG, and ExpectSamePath compares it
 * number by number. The preset tests depend on the document readers having been started, because
 * the library exists only between their start and shutdown. The golden table is opened by a
 * relative path, so the tests run from the source root.
 */
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "convert/officedocument.h"
#include "core/numutils.h"
#include "pdf/readers_init.h"
#include "shapes/ooshape.h"
#include "shapes/ooshapelibrary.h"

namespace {

// Geometry coordinates count 9525 to a pixel, so in this box the guide w is 952500 and h is
// 476250.
constexpr TRectF kBox100x50{0, 0, 100, 50};

// A custom geometry of the given lists, in a document's own prefix.
String CustomGeometry(const String& Guides, const String& Paths, const String& Extra = String()) {
  // The tags carry the prefix "a:", so the shape must be given the same prefix. Extra goes between
  // the guide list and the paths, which is where a text rectangle stands.
  return u"<a:custGeom><a:avLst/><a:gdLst>" + Guides + u"</a:gdLst>" + Extra + u"<a:pathLst>" + Paths +
         u"</a:pathLst></a:custGeom>";
}

String Preset(const String& Name) {
  THtXMLNode* def = GetOOShapeLibrary()->GetShape(Name);
  // An unknown name gives an empty string instead of following a null pointer.
  return def ? def->Code() : String();
}

// Every d="..." of an SVG text, in order.
std::vector<std::string> PathData(const String& Svg) {
  std::vector<std::string> out;
  // The iterators point into this string, so it has to be a named copy that lives as long as the
  // loop.
  const std::string s = ToUTF8(Svg);
  // The blank before the d keeps attributes such as id="..." from matching.
  static const std::regex d(" d=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), d); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// Path data as letters and numbers, compared number by number within Tolerance.
void ExpectSamePath(const std::string& Want, const std::string& Got, double Tolerance, const std::string& What) {
  // Blanks are no tokens, so differences in spacing go unnoticed. The whole part of a number may
  // be missing: ".5" and "0.5" both read as one number.
  static const std::regex token("[A-Za-z,]|-?[0-9]*\\.?[0-9]+");
  auto split = [&](const std::string& s) {
    std::vector<std::string> t;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), token); it != std::sregex_iterator(); ++it)
      t.push_back(it->str());
    return t;
  };
  const auto a = split(Want), b = split(Got);
  // Guards the indexing of b below. A failed ASSERT leaves only this helper, not the test that
  // called it.
  ASSERT_EQ(a.size(), b.size()) << What << "\nwant " << Want << "\ngot  " << Got;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast is needed because isalpha is undefined for negative char values.
    if (std::isalpha(uint8_t(a[i][0])) || a[i] == ",") {
      EXPECT_EQ(a[i], b[i]) << What << " token " << i;
    } else {
      EXPECT_NEAR(std::stod(a[i]), std::stod(b[i]), Tolerance) << What << " token " << i << "\ngot " << Got;
    }
  }
}

}  // namespace

// Every operator, the rounding of "?:", zero divisors, angles in 60000ths of a
// degree, missing arguments and the token rules (guide, number, unknown name).
TEST(OOShapeFormula, OperatorsAndTokens) {
  TOOShape s(u"<rect/>", u"");
  s.SetGuide(u"g", 100, String());
  s.SetGuide(u"neg", -5, String());
  s.SetGuide(u"half", 0.4, String());
  s.SetGuide(u"more", 0.6, String());
  s.SetGuide(u"mid", 2.5, String());
  const struct {
    const char16_t* Formula;
    // "at2" takes x before y: "at2 0 1" is 90 degrees, 90 * 60000 = 5400000. "cat2 10 3 4" is 10
    // times the cosine of the angle of (3, 4), so 10 * 3 / 5 = 6, and "sat2" uses the sine, 10 * 4
    // / 5 = 8.
    double Want;
  } cases[] = {
      {u"*/ 6 7 3", 14},
      {u"*/ 6 7 0", 0},
      {u"+- 10 4 3", 11},
      {u"+/ 10 4 7", 2},
      {u"+/ 10 4 0", 0},
      {u"?: half 1 2", 2},
      {u"?: more 1 2", 1},
      {u"?: mid 1 2", 1},  // 2.5 rounds to 2, above 0
      {u"?: 0 1 2", 2},
      {u"?: neg 1 2", 2},
      {u"abs neg", 5},
      {u"at2 0 0", 0},
      {u"at2 -1 0", 10800000},
      {u"at2 0 1", 5400000},
      {u"at2 1 1", 2700000},
      {u"at2 0 -1", -5400000},
      {u"cat2 10 3 4", 6},
      {u"sat2 10 3 4", 8},
      {u"cos 10 0", 10},
      {u"cos 10 10800000", -10},
      {u"sin 10 5400000", 10},
      {u"sin 10 1800000", 5},
      {u"tan 10 2700000", 10},
      {u"max 3 neg", 3},
      {u"min 3 neg", -5},
      {u"mod 3 4 12", 13},
      {u"pin 0 g 50", 50},    // above the upper bound
      {u"pin 10 5 50", 10},   // below the lower bound
      {u"pin 0 30 50", 30},   // between
      {u"sqrt 144", 12},
      {u"val g", 100},
      {u"val -7", -7},
      {u"  +-   1    2   3  ", 0},  // runs of blanks
      {u"", 0},
      {u"val", 0},           // a missing argument counts 0
      {u"+- 1 2", 3},
      {u"val unknownName", 0},
      {u"val 12abc", 0},     // neither a guide nor a number
      {u"val 99999999999", 0},  // beyond 32 bits
  };
  // The tolerance grows with the value, as large angles lose absolute precision: 10.8 for
  // 10800000, but never below 1e-6.
  for (const auto& c : cases)
    EXPECT_NEAR(s.EvaluateFormula(c.Formula), c.Want, 1e-6 * std::max(1.0, std::fabs(c.Want)))
        << ToUTF8(c.Formula);
}

TEST(OOShapeFormula, UnknownOperatorRaises) {
  TOOShape s(u"<rect/>", u"");
  for (const char16_t* f : {u"VAL 1", u"foo 1 2", u"*/1 2 3"}) {
    try {
      s.EvaluateFormula(f);
      // Reached only when no exception came, which makes silence a failure too.
      ADD_FAILURE() << ToUTF8(f);
    } catch (const EHtOfficeException& e) {
      const String op = String(f).substr(0, String(f).find(u' '));
      EXPECT_EQ(e.Message(), u"Unknown formula " + op);
    }
  }
}

// The first value of an "adj" name wins; other guides are replaced.
TEST(OOShapeFormula, AdjustValuesKeepTheirFirstValue) {
  // The prefix "adj" is matched by case, so "Adj" is replaced like an ordinary guide. Keeping the
  // first value lets one set before drawing stand against the default in the definition.
  TOOShape s(u"<rect/>", u"");
  s.SetGuide(u"adj1", 1, u"val 1");
  s.SetGuide(u"adj1", 2, u"val 2");
  s.SetGuide(u"x", 1, String());
  s.SetGuide(u"x", 2, String());
  s.SetGuide(u"Adj", 1, String());
  s.SetGuide(u"Adj", 2, String());
  EXPECT_EQ(s.GuideValue(u"adj1"), 1);
  EXPECT_EQ(s.GuideValue(u"x"), 2);
  EXPECT_EQ(s.GuideValue(u"Adj"), 2);
}

TEST(OOShapeLibrary, LooksUpPresetsByExactName) {
  TOOShapeLibrary* lib = GetOOShapeLibrary();
  // Repeated calls return the same library.
  EXPECT_EQ(lib, GetOOShapeLibrary());
  // The spelling has to match the tag in the library's data letter for letter.
  EXPECT_EQ(lib->Root()->Tag(), u"presetShapeDefinitons");
  for (const char16_t* name : {u"rect", u"ellipse", u"line", u"flowChartOffpageConnector", u"star32"}) {
    ASSERT_NE(lib->GetShape(name), nullptr) << ToUTF8(name);
    EXPECT_EQ(lib->GetShape(name)->Tag(), name);
  }
  // Misses of several kinds: names that differ in case, the root's own tag, an element found only
  // inside presets, an empty name, a child that does not exist and a path with a leading slash.
  for (const char16_t* name : {u"flowChartOffPage", u"curvedConnector6", u"Rect", u"ELLIPSE", u"presetShapeDefinitons",
                               u"avLst", u"", u"rect/nothing", u"/rect"})
    EXPECT_EQ(lib->GetShape(name), nullptr) << ToUTF8(name);
  // A slash leads from a preset to an element inside it.
  ASSERT_NE(lib->GetShape(u"rect/pathLst"), nullptr);
  EXPECT_EQ(lib->GetShape(u"rect/pathLst")->Tag(), u"pathLst");
  // Each preset, parsed alone when asked for, equals its element of the whole tree.
  size_t presets = 0;
  for (THtNode* n : lib->Root()->Children()) {
    // Nodes without a tag are not presets and must not be counted.
    if (n->Tag().empty()) continue;
    ++presets;
    THtXMLNode* one = lib->GetShape(n->Tag());
    ASSERT_NE(one, nullptr) << ToUTF8(n->Tag());
    EXPECT_EQ(one->Code(), static_cast<THtXMLNode*>(n)->Code()) << ToUTF8(n->Tag());
  }
  // Fixes the size of the library, so a preset lost from the data or added to it shows up here.
  EXPECT_EQ(presets, 187u);
}

TEST(OOShapeLibrary, NeedsTheReadersStartUp) {
  // Shut the readers down (which frees the library) and start them again.
  FinalizeDocumentReaders();
  // Asking for the library while the readers are down has to raise, not build a new one.
  EXPECT_THROW(GetOOShapeLibrary(), EAssertionFailed);
  // Without this restart, later tests that use presets would fail. Pointers taken from the library
  // before the shutdown must not be used again.
  InitializeDocumentReaders();
  EXPECT_NE(GetOOShapeLibrary()->GetShape(u"rect"), nullptr);
}

// Presets against the path data computed from the definitions by
// tools/golden/shapes_paths.py.
TEST(OOShapePresets, PathDataMatchesTheGoldenTable) {
  std::ifstream in("tests/shapes/golden/preset_paths.tsv");
  ASSERT_TRUE(in) << "run from the source root";
  std::string line;
  int rows = 0;
  // One row holds the preset's name, width, height, adjust values or "-", the text rectangle, and
  // then one column for each path.
  while (std::getline(in, line)) {
    std::vector<std::string> col;
    std::stringstream ss(line);
    for (std::string c; std::getline(ss, c, '\t');) col.push_back(c);
    // Five fixed columns and at least one path; the indexing below relies on it.
    ASSERT_GE(col.size(), 6u);
    const std::string what = col[0] + " " + col[1] + "x" + col[2] + " " + col[3];
    TOOShape shape(Preset(UTF8ToString(col[0])), u"");
    if (col[3] != "-") {
      std::stringstream adj(col[3]);
      // The adjust column is a list such as "adj1=100,adj2=200", with commas between the pairs.
      for (std::string kv; std::getline(adj, kv, ',');) {
        const size_t eq = kv.find('=');
        // Has to happen before AsSVG, so that these values are there first and win over the
        // defaults.
        shape.SetGuide(UTF8ToString(kv.substr(0, eq)), std::stod(kv.substr(eq + 1)), String());
      }
    }
    const String svg = shape.AsSVG({0, 0, Single(std::stod(col[1])), Single(std::stod(col[2]))}, u"#4472c4",
                                   u"#000000", u"1px", String(), String(), 0);
    const auto paths = PathData(svg);
    ASSERT_EQ(paths.size(), col.size() - 5) << what;
    for (size_t i = 0; i < paths.size(); ++i) ExpectSamePath(col[5 + i], paths[i], 0.011, what);
    // Read only after AsSVG, which works out the text rectangle for the box it is given.
    const TRectF& r = shape.TextRect;
    // Two decimals are written here, so 0.011 lets the last place differ by one.
    ExpectSamePath(col[4], ToUTF8(FloatToStrDot(r.Left, 2) + u" " + FloatToStrDot(r.Top, 2) + u" " +
                                  FloatToStrDot(r.Right, 2) + u" " + FloatToStrDot(r.Bottom, 2)),
                   0.011, what + " text rectangle");
    ++rows;
  }
  // An empty table would otherwise pass without checking a thing.
  EXPECT_GT(rows, 0);
}

TEST(OOShapePresets, RectangleIsWrittenExactly) {
  TOOShape shape(Preset(u"rect"), u"");
  // Pins the whole output, including attribute order and blanks that the other tests see only in
  // parts. With no text given, a centred cell with a non-breaking space fills the text rectangle.
  EXPECT_EQ(shape.AsSVG(kBox100x50, u"#ff0000", u"#000000", u"1px", String(), String(), 0),
            u"<svg style=\"\" class=\"oo-shape\" shape-type=\"rect\" shape-fill=\"#ff0000\" shape-stroke=\"#000000\" "
            u"width=\"100\" height=\"50\" overflow=\"visible\"><path fill=\"#ff0000\" stroke=\"#000000\" stroke-width=\"1px\" "
            u"d=\"M0 0L100 0L100 50L0 50z\"/><foreignObject x=\"0\" y=\"0\" width=\"100\" height=\"50\"><div "
            u"style=\"width:100%;height:100%;text-align:center;display:table-cell;vertical-align:middle\">&nbsp;</div>"
            u"</foreignObject></svg>");
}

// The ellipse: four arcs from the left end; every arc end lies on the ellipse.
TEST(OOShapePresets, EllipseArcsLieOnTheEllipse) {
  // A wide, a tall and a nearly square box, so that swapped radii would be noticed.
  for (const TRectF box : {TRectF{0, 0, 100, 50}, TRectF{0, 0, 37, 91}, TRectF{0, 0, 120, 80}}) {
    TOOShape shape(Preset(u"ellipse"), u"");
    const auto paths = PathData(shape.AsSVG(box, u"#fff", String(), u"1px", String(), String(), 0));
    ASSERT_EQ(paths.size(), 1u);
    const double rx = box.Right / 2, ry = box.Bottom / 2;
    // Searching backwards from position 0 tests for a prefix: in the 100 by 50 box the path must
    // begin with "M0 25".
    EXPECT_EQ(paths[0].rfind("M0 " + ToUTF8(FloatToStrDot(ry, 2)), 0), 0u) << paths[0];
    std::stringstream ss(paths[0].substr(paths[0].find('A')));
    int arcs = 0;
    // The text starts with an "A", so the first piece is empty and is skipped.
    for (std::string a; std::getline(ss, a, 'A');) {
      if (a.empty()) continue;
      std::stringstream nums(a);
      // The arc's numbers in SVG order: both radii, rotation, the large-arc and sweep flags, then
      // the end point in v[5] and v[6].
      double v[7];
      for (double& x : v) nums >> x;
      EXPECT_NEAR(v[0], rx, 1e-3);
      EXPECT_NEAR(v[1], ry, 1e-3);
      const double ex = (v[5] - rx) / rx, ey = (v[6] - ry) / ry;
      // Takes the direction of the end point, scaled to a unit circle, and measures the distance
      // to the ellipse's own point there. For the end (50, 0) in the 100 by 50 box the direction
      // is -90 degrees, the ellipse's point is also (50, 0), and the distance is 0.
      EXPECT_NEAR(std::hypot(v[5] - rx - rx * std::cos(std::atan2(ey, ex)), v[6] - ry - ry * std::sin(std::atan2(ey, ex))),
                  0, 0.01);
      ++arcs;
    }
    EXPECT_EQ(arcs, 4);
  }
}

// A document's adjust value, or one set before drawing, wins over the default.
TEST(OOShapePresets, AdjustValuesFromTheDocumentWin) {
  // Draws a rounded rectangle with the adjust value given in one of two ways: as a document's list
  // or by SetGuide before drawing.
  const auto draw = [](const String& Adj, bool ViaSetGuide) {
    TOOShape shape(Preset(u"roundRect"), u"");
    // The list has the prefix "a:" while the preset has none, and its guides must be found all the
    // same. The shape is given only the address, so the list has to live until AsSVG returns.
    THtXMLNode av(u"<a:avLst><a:gd name=\"adj\" fmla=\"" + Adj + u"\"/></a:avLst>");
    if (ViaSetGuide) shape.SetGuide(u"adj", 50000, String());
    else shape.AdjustValues = &av;
    return PathData(shape.AsSVG({0, 0, 120, 80}, u"#fff", String(), u"1px", String(), String(), 0)).at(0);
  };
  // The radius is half the shorter side, 80 * 50000 / 100000 = 40, so the arcs at the left and
  // right ends meet and the straight pieces there have no length.
  const std::string rounded = "M0 40A40 40 0 0 1 40 0 L80 0A40 40 0 0 1 120 40 L120 40A40 40 0 0 1 80 80 L40 80A40 40 0 0 "
                              "1 0 40 z";
  EXPECT_EQ(draw(u"val 50000", false), rounded);
  EXPECT_EQ(draw(String(), true), rounded);

  // Adjust values of other names too: the pentagon's hf (its width factor) and
  // the decagon's vf keep the document's value.
  for (const auto& [presetName, guideName] : {std::pair{u"pentagon", u"hf"}, std::pair{u"decagon", u"vf"}}) {
    // Named copies: clang before 16 cannot capture structured bindings in a lambda.
    const auto preset = presetName;
    const auto name = guideName;
    const auto path = [&](const String& List) {
      TOOShape shape(Preset(preset), u"");
      THtXMLNode av(u"<a:avLst>" + List + u"</a:avLst>");
      shape.AdjustValues = &av;
      return PathData(shape.AsSVG({0, 0, 120, 80}, u"#fff", String(), u"1px", String(), String(), 0)).at(0);
    };
    // If the document's value were ignored, both calls would draw the default and the paths would
    // be equal.
    EXPECT_NE(path(u"<a:gd name=\"" + String(name) + u"\" fmla=\"val 60000\"/>"), path(String()))
        << ToUTF8(String(preset));
  }
}

TEST(OOShapeSVG, FillModesStrokeAndDashes) {
  // One shape with eight paths, so that a single drawing covers the fill modes. The last three use
  // "false", "norm" and a name that is not known.
  const String geom = CustomGeometry(
      String(), u"<a:path fill=\"none\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"w\" y=\"h\"/></a:lnTo></a:path>"
                u"<a:path stroke=\"false\" fill=\"darkenLess\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo></a:path>"
                u"<a:path fill=\"lighten\"/><a:path fill=\"darken\"/><a:path fill=\"lightenLess\"/>"
                u"<a:path fill=\"false\"/><a:path fill=\"norm\"/><a:path fill=\"other\"/>");
  TOOShape shape(geom, u"a:");
  // Each channel of the fill is 128, so the modes give plain greys: 128 * 0.9 = 115.2 is #73, 128
  // * 0.8 = 102.4 is #66, 128 + 127 * 0.2 = 153.4 is #99 and 128 + 127 * 0.1 = 140.7 is #8d.
  const String svg = shape.AsSVG(kBox100x50, u"#808080", u"#000000", u"2px", u"left:0", String(), 0);
  const std::string s = ToUTF8(svg);
  EXPECT_NE(s.find("<path fill=\"none\" stroke=\"#000000\" stroke-width=\"2px\" d=\"M0 0L100 50\"/>"), std::string::npos) << s;
  // 128 less 10 and 20 percent of itself, and moved 20 and 10 percent towards 255.
  for (const char* part : {"<path fill=\"#737373\" stroke=\"none\" stroke-width=\"2px\" d=\"M0 0\"/>",
                           "<path fill=\"#999999\" ", "<path fill=\"#666666\" ", "<path fill=\"#8d8d8d\" ",
                           "<svg style=\"left:0\" class=\"oo-shape\" shape-type=\"a:custGeom\""})
    EXPECT_NE(s.find(part), std::string::npos) << part << "\n" << s;
  // Where no dash is due, the text runs straight from the stroke width to the path data, which
  // shows that no dash attribute stands between them. That holds for 0 and for 5, which is past
  // the known styles. The double blank before the dash attribute is part of the expected output.
  const struct {
    Byte Dash;
    const char* Text;
  } dashes[] = {{0, "stroke-width=\"1px\" d="},
                {1, "stroke-width=\"1px\"  stroke-dasharray=\"8\" d="},
                {2, "stroke-width=\"1px\"  stroke-dasharray=\"1\" d="},
                {3, "stroke-width=\"1px\"  stroke-dasharray=\"8,1,1,1\" d="},
                {4, "stroke-width=\"1px\"  stroke-dasharray=\"8,1,1,1,1,1\" d="},
                {5, "stroke-width=\"1px\" d="}};
  for (const auto& d : dashes) {
    TOOShape rect(Preset(u"rect"), u"");
    EXPECT_NE(ToUTF8(rect.AsSVG(kBox100x50, u"red", u"blue", u"1px", String(), String(), d.Dash)).find(d.Text),
              std::string::npos)
        << int(d.Dash);
  }
}

// Gradients and pictures: definitions written once, paths filled by reference.
TEST(OOShapeSVG, GradientAndPictureFills) {
  // A fill that is itself a gradient element is copied into the SVG, and the path refers to it by
  // the id found in it. The shape-fill attribute stays empty then, unlike with a picture.
  TOOShape grad(Preset(u"rect"), u"");
  const std::string g = ToUTF8(grad.AsSVG(kBox100x50, u"<linearGradient id=\"g1\"><stop offset=\"0%\"/></linearGradient>",
                                          String(), u"1px", String(), String(), 0));
  EXPECT_NE(g.find("shape-fill=\"\" shape-stroke=\"\" width=\"100\" height=\"50\" overflow=\"visible\"><linearGradient id=\"g1\">"),
            std::string::npos) << g;
  EXPECT_NE(g.find("<path fill=\"url(#g1)\" stroke=\"none\""), std::string::npos) << g;

  // Both shapes are alive at once, because their pattern ids must differ when they end up on one
  // page.
  TOOShape a(Preset(u"rect"), u""), b(Preset(u"rect"), u"");
  // The box is rounded to whole pixels for the pattern and its picture: 10.6 becomes 11 and 20.4
  // becomes 20.
  const std::string pa = ToUTF8(a.AsSVG({0, 0, 10.6f, 20.4f}, u"data:image/png;base64,AAAA", String(), u"1px", String(),
                                        String(), 0));
  const std::string pb = ToUTF8(b.AsSVG(kBox100x50, u"data:image/png;base64,BBBB", String(), u"1px", String(), String(), 0));
  // The number in the id depends on the run, so it is captured here and used in the checks below.
  const std::regex pattern("<defs><pattern id=\"(img[0-9]+)\" patternUnits=\"userSpaceOnUse\" width=\"11\" height=\"20\">"
                           "<image xlink:href=\"data:image/png;base64,AAAA\" width=\"11\" height=\"20\" "
                           "preserveAspectRatio=\"none\"/></pattern></defs>");
  std::smatch m;
  // Must stop the test on failure, since m[1] is read next. The match points into pa, which
  // therefore has to be a named string.
  ASSERT_TRUE(std::regex_search(pa, m, pattern)) << pa;
  EXPECT_NE(pa.find("<path fill=\"url(#" + m[1].str() + ")\""), std::string::npos);
  EXPECT_NE(pa.find("shape-fill=\"url(#" + m[1].str() + ")\""), std::string::npos);
  EXPECT_EQ(pb.find("id=\"" + m[1].str() + "\""), std::string::npos) << "two live shapes share a pattern id";
}

// Arcs: a full turn is two half arcs; a diameter below one pixel writes nothing
// and the next segment goes on from the old point; "close" needs a segment.
TEST(OOShapeSVG, ArcsAndClose) {
  // In the first case the radius is 250000 / 9525 = 26.2467. The start point is written with two
  // decimals, 26.25, while the arc keeps four. In the second, the arc's width of 8000 / 9525 =
  // 0.84 pixels is too small to draw, and the "close" after it is dropped because nothing has been
  // drawn yet. Curves with too few points write nothing either, and do not count as a segment.
  const struct {
    const char16_t* Commands;
    // An arc starts at the current point, and its centre follows from the start angle. With radius
    // 10 and angle 0 at (0, 0) the centre is (-10, 0); turning -270 degrees ends at (-10, 10),
    // with the large-arc flag 1 and the sweep flag 0.
    const char* Want;
  } cases[] = {
      {u"<a:moveTo><a:pt x=\"0\" y=\"250000\"/></a:moveTo><a:arcTo wR=\"250000\" hR=\"250000\" stAng=\"10800000\" "
       u"swAng=\"21600000\"/><a:close/>",
       "M0 26.25A26.2467 26.2467 0 1 1 52.4934 26.2467 A26.2467 26.2467 0 1 1 0 26.2467 z"},
      {u"<a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:arcTo wR=\"4000\" hR=\"250000\" stAng=\"0\" swAng=\"5400000\"/>"
       u"<a:close/><a:lnTo><a:pt x=\"9525\" y=\"0\"/></a:lnTo><a:close/>",
       "M0 0L1 0z"},
      {u"<a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:close/><a:moveTo><a:pt x=\"9525\" y=\"9525\"/></a:moveTo>"
       u"<a:quadBezTo><a:pt x=\"0\" y=\"0\"/></a:quadBezTo><a:cubicBezTo><a:pt x=\"0\" y=\"0\"/><a:pt x=\"0\" y=\"0\"/>"
       u"</a:cubicBezTo><a:close/>",
       "M0 0M1 1"},
      {u"<a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:quadBezTo><a:pt x=\"9525\" y=\"0\"/><a:pt x=\"19050\" "
       u"y=\"4762\"/></a:quadBezTo><a:cubicBezTo><a:pt x=\"1\" y=\"2\"/><a:pt x=\"9525\" y=\"0\"/><a:pt x=\"0\" "
       u"y=\"95250\"/></a:cubicBezTo><a:unknown/><a:close/>",
       "M0 0Q 1 0 2 .5 C 0 .0002 ,1 0 ,0 10 z"},
      {u"<a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:arcTo wR=\"95250\" hR=\"95250\" stAng=\"0\" swAng=\"-16200000\"/>",
       "M0 0A10 10 0 1 0 -10 10 "},
      // A full turn backwards: two half arcs counter-clockwise.
      {u"<a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:arcTo wR=\"95250\" hR=\"47625\" stAng=\"10800000\" "
       u"swAng=\"-21600000\"/>",
       "M0 0A10 5 0 1 0 20 0 A10 5 0 1 0 0 0 "},
  };
  for (const auto& c : cases) {
    TOOShape shape(CustomGeometry(String(), u"<a:path>" + String(c.Commands) + u"</a:path>"), u"a:");
    const auto paths = PathData(shape.AsSVG(kBox100x50, u"red", String(), u"1px", String(), String(), 0));
    ASSERT_EQ(paths.size(), 1u);
    // Close enough to tell ".0002", which is 2 / 9525, from a value rounded to 0 only roughly, but
    // it does catch 26.2467 written in place of 26.25.
    ExpectSamePath(c.Want, paths[0], 0.0002, ToUTF8(c.Commands));
  }
}

// Path sizes scale path coordinates; the text rectangle, or the whole box.
TEST(OOShapeSVG, PathSizesTextRectangleAndEmptyGeometry) {
  // A path size of 0 means no scaling in that direction. The first path gives x = 5 * 100 / 10 =
  // 50 and leaves y at 9525 / 9525 = 1; the second gives x = 1 and y = 1 * 50 / 2 = 25.
  TOOShape scaled(CustomGeometry(String(), u"<a:path w=\"10\" h=\"0\"><a:moveTo><a:pt x=\"5\" y=\"9525\"/></a:moveTo></a:path>"
                                           u"<a:path w=\"0\" h=\"2\"><a:moveTo><a:pt x=\"9525\" y=\"1\"/></a:moveTo></a:path>",
                                 u"<a:rect l=\"0\" t=\"hd2\" r=\"wd2\" b=\"h\"/>"),
                  u"a:");
  const auto paths = PathData(scaled.AsSVG(kBox100x50, u"red", String(), u"1px", String(), u"<p>x</p>", 0));
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], "M50 1");
  EXPECT_EQ(paths[1], "M1 25");
  // The guides hd2 and wd2 are half the height and half the width: 25 and 50 pixels.
  EXPECT_EQ(scaled.TextRect, (TRectF{0, 25, 50, 50}));

  // A box without width writes no width attribute, an empty text rectangle writes no text element,
  // and a missing path list is no error.
  TOOShape noPaths(u"<a:custGeom><a:rect l=\"0\" t=\"0\" r=\"0\" b=\"0\"/></a:custGeom>", u"a:");
  EXPECT_EQ(noPaths.AsSVG({0, 0, 0, 7}, u"red", String(), u"1px", String(), String(), 0),
            u"<svg style=\"\" class=\"oo-shape\" shape-type=\"a:custGeom\" shape-fill=\"red\" shape-stroke=\"\" "
            u"height=\"7\" overflow=\"visible\"></svg>");
  // Without a text rectangle the text gets the whole box, rounded to whole pixels. Text that is
  // given goes in as it is, without the centred cell.
  TOOShape noRect(CustomGeometry(String(), String()), u"a:");
  const std::string s = ToUTF8(noRect.AsSVG({0, 0, 30.4f, 20.6f}, u"red", String(), u"1px", String(), u"<b>t</b>", 0));
  EXPECT_NE(s.find("<foreignObject x=\"0\" y=\"0\" width=\"30\" height=\"21\" ><b>t</b></foreignObject></svg>"),
            std::string::npos) << s;
}

// Guides of a custom geometry are found on demand: forward references, guides
// that refer to themselves, long chains, adjust values without a guide list.
TEST(OOShapeSVG, OnDemandGuides) {
  // Puts the guide x into a single moveTo, so its value can be read from the path in pixels. The
  // guide list is left out altogether when no guides are given.
  const auto lineTo = [](const String& Guides, const String& Extra = String()) {
    TOOShape shape(u"<a:custGeom>" + Extra + (Guides.empty() ? String() : u"<a:gdLst>" + Guides + u"</a:gdLst>") +
                       u"<a:pathLst><a:path><a:moveTo><a:pt x=\"x\" y=\"0\"/></a:moveTo></a:path></a:pathLst></a:custGeom>",
                   u"a:");
    return PathData(shape.AsSVG(kBox100x50, u"red", String(), u"1px", String(), String(), 0)).at(0);
  };
  // x needs y, which comes later in the list: 9525 * 2 / 1 is 2 pixels.
  EXPECT_EQ(lineTo(u"<a:gd name=\"x\" fmla=\"*/ y 2 1\"/><a:gd name=\"y\" fmla=\"val 9525\"/>"), "M2 0");
  // While a guide is being worked out, its own name counts 0, so this ends at 9525 and does not
  // recurse.
  EXPECT_EQ(lineTo(u"<a:gd name=\"x\" fmla=\"+- x 9525 0\"/>"), "M1 0");
  // x asks for y, y asks for x and gets 0, so y is 9525 and x is 19050, or 2 pixels.
  EXPECT_EQ(lineTo(u"<a:gd name=\"x\" fmla=\"+- y 9525 0\"/><a:gd name=\"y\" fmla=\"+- x 9525 0\"/>"), "M2 0");
  EXPECT_EQ(lineTo(String(), u"<a:avLst><a:gd name=\"x\" fmla=\"val 19050\"/></a:avLst>"), "M2 0");
  // Each guide doubles the one before: valued once each, not 2^n times.
  String chain = u"<a:gd name=\"g0\" fmla=\"val 1\"/>";
  for (int i = 1; i <= 60; ++i)
    chain += u"<a:gd name=\"g" + IntToStr(i) + u"\" fmla=\"+- g" + IntToStr(i - 1) + u" g" + IntToStr(i - 1) + u" 0\"/>";
  chain += u"<a:gd name=\"x\" fmla=\"*/ g60 9525 1152921504606846976\"/>";
  EXPECT_EQ(lineTo(chain), "M0 0");  // 2^60 over a divisor read as 0 (beyond 32 bits)
  // Here the large divisor comes from a guide and not from a literal, so the 32-bit limit does not
  // apply and the quotient is 1.
  chain += u"<a:gd name=\"one\" fmla=\"*/ g60 1 g60\"/>";
  // Nothing is drawn: GuideValue has to work the guides out by itself.
  TOOShape deep(u"<a:custGeom><a:gdLst>" + chain + u"</a:gdLst></a:custGeom>", u"a:");
  // Can be compared exactly, because a power of two has no rounding error in a double.
  EXPECT_EQ(deep.GuideValue(u"g60"), 1152921504606846976.0);
  EXPECT_EQ(deep.GuideValue(u"one"), 1);
}

TEST(OOShapeSVG, MalformedGeometryRaises) {
  // Errors have to come out of AsSVG unchanged, so the lambda catches nothing and drops the
  // result.
  const auto draw = [](const String& Path, const String& Guides = String()) {
    TOOShape shape(CustomGeometry(Guides, Path), u"a:");
    (void)shape.AsSVG(kBox100x50, u"red", String(), u"1px", String(), String(), 0);
  };
  // Path sizes have to be whole numbers; a fraction raises just like a word does.
  EXPECT_THROW(draw(u"<a:path w=\"1.5\"/>"), EConvertError);
  EXPECT_THROW(draw(u"<a:path h=\"x\"/>"), EConvertError);
  // moveTo and lnTo cannot do without their point, while the curves further down are skipped when
  // theirs are missing.
  EXPECT_THROW(draw(u"<a:path><a:moveTo/></a:path>"), EHtXML);
  EXPECT_THROW(draw(u"<a:path><a:lnTo/></a:path>"), EHtXML);
  // The guide with the unknown operator is used by the path, so its error surfaces during drawing.
  EXPECT_THROW(draw(u"<a:path><a:moveTo><a:pt x=\"x\" y=\"0\"/></a:moveTo></a:path>", u"<a:gd name=\"x\" fmla=\"nope 1\"/>"), EHtOfficeException);
  EXPECT_NO_THROW(draw(u"<a:path><a:quadBezTo/><a:cubicBezTo><a:pt/></a:cubicBezTo></a:path>"));
}
