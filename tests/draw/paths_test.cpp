#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "draw/paths.h"
#include "rtl/sysutils.h"

namespace {

// A back-end path in miniature: keeps a device-independent copy and mirrors every
// call into it, as the canvas back ends do, so the base-class behaviour shows.
class TMirrorPath : public THtPath {
  VM_CLASS(TMirrorPath, THtPath)
 public:
  explicit TMirrorPath(bool AForClip = false) : THtPath(AForClip) { FCustomPath = new THtCustomPath(); }
  void Clear() override { FCustomPath->Clear(); }
  THtPath* Clone() const override {
    auto* p = new TMirrorPath();
    p->FCustomPath->AddPath(*FCustomPath);
    return p;
  }
  void StartFigure() override { FCustomPath->StartFigure(); }
  void CloseFigure() override { FCustomPath->CloseFigure(); }
  void AddArc(Single X, Single Y, Single w, Single h, Single a, Single s, Single W) override {
    FCustomPath->AddArc(X, Y, w, h, a, s, W);
  }
  void AddBeziers(const TPointFArray& P) override { FCustomPath->AddBeziers(P); }
  void AddPath(const THtPath& APath) override { FCustomPath->AddPath(APath); }
  void GetBounds(TRectF& R, const THtMatrixData* M) const override { FCustomPath->GetBounds(R, M); }
  void Transform(const THtMatrixData& M) override { FCustomPath->Transform(M); }
  void MoveTo(Single X, Single Y) override { FCustomPath->MoveTo(X, Y); }
  void LineTo(Single X, Single Y) override { FCustomPath->LineTo(X, Y); }
};
VM_IMPLEMENT_CLASS(TMirrorPath)

// A device-independent path class of its own, to see the virtual constructor at work.
class TOwnPath : public THtCustomPath {
  VM_CLASS(TOwnPath, THtCustomPath)
 public:
  using THtCustomPath::THtCustomPath;
};
VM_IMPLEMENT_CLASS(TOwnPath)

std::string Num(double v) {
  double r = std::round(v * 1000) / 1000;
  if (r == 0) r = 0;  // no "-0"
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", r);
  return buf;
}

// The elements as compact text: a letter per kind, points as x,y.
std::string Dump(const THtCustomPath& p) {
  static const char kKinds[] = "MLCASZEQ";
  std::string s;
  for (const THtPathRec& e : p.Recs) {
    if (!s.empty()) s += ' ';
    s += kKinds[e.Kind];
    for (size_t i = 0; i < e.Points.size(); ++i) {
      if (i) s += ' ';
      s += Num(e.Points[i].X) + "," + Num(e.Points[i].Y);
    }
  }
  return s;
}

std::string Text(const THtPath& p) { return ToUTF8(p.AsString()); }

std::string Parsed(const char16_t* d) {
  THtCustomPath p;
  p.Parse(d);
  return Dump(p);
}

void ExpectPoint(const TPointF& p, double x, double y, const std::string& what) {
  EXPECT_NEAR(p.X, x, 1e-3) << what;
  EXPECT_NEAR(p.Y, y, 1e-3) << what;
}

TEST(PathData, Reading) {
  struct Case {
    const char16_t* data;
    const char* elements;
  } cases[] = {
      {u"M10 20 L30 40", "M10,20 L30,40"},
      // Pairs after a move are lines; "m" makes them relative.
      {u"M0 0 10 10 20 0", "M0,0 L10,10 L20,0"},
      {u"m1 1 2 2", "M1,1 L3,3"},
      // Commas, "+" and other punctuation only separate.
      {u"M0,0 L10,0", "M0,0 L10,0"},
      {u"M 0 0 L +10 0", "M0,0 L10,0"},
      {u"M0 0;L10 0#", "M0,0 L10,0"},
      // "-" and "." start a new number.
      {u"M10-20-.5.5", "M10,-20 L-0.5,0.5"},
      {u"M1.5.5", "M1.5,0.5"},
      // Exponents; one of 38 or more is read and ignored.
      {u"M2E+1 1e-1", "M20,0.1"},
      {u"M1e38 3", "M1,3"},
      {u"M1 2 H5 V7 h-1 v-1", "M1,2 L5,2 L5,7 L4,7 L4,6"},
      // One curve element per command with its implicit repetitions.
      {u"M0 0C1 1 2 2 3 3 4 4 5 5 6 6", "M0,0 C0,0 1,1 2,2 3,3 4,4 5,5 6,6"},
      {u"m10 10 c1 1 2 2 3 3 1 1 2 2 3 3", "M10,10 C10,10 11,11 12,12 13,13 14,14 15,15 16,16"},
      // "S" reflects the previous second control point about the current point.
      {u"M0 0 C0 10 10 10 10 0 S20 -10 20 0", "M0,0 C0,0 0,10 10,10 10,0 C10,0 10,-10 20,-10 20,0"},
      {u"M0 0 s10 10 10 0 10 10 10 0", "M0,0 C0,0 0,0 10,10 10,0 10,-10 20,10 20,0"},
      // Quadratic segments become cubic ones; "T" reflects the control point.
      {u"M0 0Q5 10 10 0T20 0", "M0,0 C0,0 3.333,6.667 6.667,6.667 10,0 C10,0 13.333,-6.667 16.667,-6.667 20,0"},
      {u"M0 0 L10 0 T20 0", "M0,0 L10,0 C10,0 10,0 13.333,0 20,0"},
      {u"M0 0 q5 10 10 0 5 -10 10 0", "M0,0 C0,0 3.333,6.667 6.667,6.667 10,0 13.333,-6.667 16.667,-6.667 20,0"},
      // Arcs: flags are single characters; polar angles in degrees.
      {u"M0 0 A5 5 0 0110 0", "M0,0 A0,-5 10,10 180,180"},
      {u"M0 0 A5 5 0 1 0 10 0", "M0,0 A0,-5 10,10 180,-180"},
      {u"M10 10 a5 5 0 0 1 10 0", "M10,10 A10,5 10,10 180,180"},
      // Radii too small for the end points are scaled up; a negative one counts as positive.
      {u"M0 0 A1 1 0 0 1 10 0", "M0,0 A0,-5 10,10 180,180"},
      {u"M0 0 A5 -5 0 0 1 10 0", "M0,0 A0,-5 10,10 180,180"},
      // A zero radius makes a straight line; an arc back to its start adds nothing.
      {u"M0 0 A0 5 0 0 1 10 0", "M0,0 L10,0"},
      {u"M0 0 A5 5 0 0 1 0 0 L5 5", "M0,0 L5,5"},
      // A closepath with nothing to close adds nothing, also right after another.
      {u"Z M0 0 L1 1 Z Z", "M0,0 L1,1 Z S"},
      // Numbers after a closepath are dropped.
      {u"M0 0 L10 0 Z 5 5 L1 1", "M0,0 L10,0 Z S L1,1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parsed(c.data), c.elements) << ToUTF8(c.data);
}

TEST(PathData, NumbersKeepSevenFractionDigits) {
  THtCustomPath p;
  p.Parse(u"M0.123456789 -0.5");
  ASSERT_EQ(p.Recs.size(), 1u);
  EXPECT_FLOAT_EQ(p.Recs[0].Points[0].X, 0.1234567f);
  EXPECT_FLOAT_EQ(p.Recs[0].Points[0].Y, -0.5f);
}

TEST(PathData, UnknownCommandKeepsWhatCameBefore) {
  THtCustomPath p;
  try {
    p.Parse(u"M0 0 L10 0 C1 1 2 2 3 3 X5");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(ToUTF8(e.Message()), "Unknown path command X");
    EXPECT_TRUE(e.IsExactly<Exception>());
  }
  EXPECT_EQ(Dump(p), "M0,0 L10,0 C10,0 1,1 2,2 3,3");
  // Numbers before any command have no command to repeat.
  THtCustomPath q;
  EXPECT_THROW(q.Parse(u"10 20"), Exception);
}

// Truncated and mangled data ends (with or without an exception) and never stalls.
TEST(PathData, HostileDataEnds) {
  const char16_t* cases[] = {u".", u"-", u"M.", u"M-", u"M0 0 L..", u"M1e", u"M1e+", u"M0 0 A", u"M0 0 A1 1 0 2",
                             u"M0 0z.z-z1e", u"M0 0 c", u"M0 0 s", u"M0 0 t1", u"M\u00e90 0\u4e2d", u"M\x01\x02"};
  for (const char16_t* d : cases) {
    THtCustomPath p;
    try {
      p.Parse(d);
    } catch (const Exception&) {
    }
    SUCCEED();
  }
}

TEST(PathData, RotatedArcIsAddedAsTransformedPath) {
  // Half of an ellipse with radii 10 and 5 turned by 30 degrees, from (0, 0) to (10, 0).
  THtCustomPath p;
  p.Parse(u"M0 0 A10 5 30 0 1 10 0");
  ASSERT_EQ(p.Recs.size(), 2u);
  EXPECT_EQ(p.Recs[1].Kind, prCurveTo);
  ExpectPoint(p.Recs[1].Points.front(), 0, 0, "start");
  ExpectPoint(p.Recs[1].Points.back(), 10, 0, "end");
  ExpectPoint(p.LastPoint(), 10, 0, "LastPoint");
  // The temporary path is of the caller's class.
  TOwnPath own;
  own.Parse(u"M0 0 A10 5 30 0 1 10 0");
  EXPECT_EQ(Dump(own), Dump(p));
  TMirrorPath mirror;
  mirror.Parse(u"M0 0 A10 5 30 0 1 10 0");
  EXPECT_EQ(Dump(*mirror.CustomPath()), Dump(p));
}

TEST(PathData, Writing) {
  struct Case {
    const char16_t* data;
    const char* text;
  } cases[] = {
      {u"M10 20 L30 40", "M10 20L30 40"},
      {u"M10.125 -0.333", "M10.12 -.33"},
      {u"M0 0C1 1 2 2 3 3 4 4 5 5 6 6", "M0 0C1 1,2 2,3 3 4 4,5 5,6 6 "},
      {u"M0 0 C0.33333 0 1 2 3 4Z", "M0 0C.3333 0,1 2,3 4 Z"},
      {u"M0 0 A5 5 0 0110 0", "M0 0A5 5 0 0 1 10 0 "},
      {u"M0 0 A5 5 0 1 0 10 0", "M0 0A5 5 0 0 0 10 0 "},
      // A large arc of a circle: more than half a turn.
      {u"M0 0 A5 5 0 1 1 5 5", "M0 0A5 5 0 1 1 5 5 "},
  };
  for (const Case& c : cases) {
    THtCustomPath p;
    p.Parse(c.data);
    EXPECT_EQ(Text(p), c.text) << ToUTF8(c.data);
  }
  THtCustomPath empty;
  EXPECT_EQ(Text(empty), "");
}

// Written data read back gives the same text: what is written means what the path holds.
TEST(PathData, WrittenDataReadsBack) {
  const char16_t* cases[] = {
      u"M10 20 L30 40 Z",
      u"m10 10 c1 1 2 2 3 3 1 1 2 2 3 3 z m 20 0 h 5 v 5 z",
      u"M0 0Q5 10 10 0T20 0",
      u"M0 0 A5 5 0 0110 0 A10 4 0 1 1 30 8 a3 6 0 0 0 -4 -4",
      u"M0 0 A10 5 30 0 1 10 0",
      u"M4 8 C4 5.8 5.8 4 8 4 S12 5.8 12 8 10.2 12 8 12 4 10.2 4 8 Z M6 8 L10 8",
  };
  for (const char16_t* d : cases) {
    THtCustomPath a, b;
    a.Parse(d);
    const String once = a.AsString();
    b.Parse(once);
    EXPECT_EQ(ToUTF8(b.AsString()), ToUTF8(once)) << ToUTF8(d);
  }
}

// Rounded to 2 decimals, the ends of a 0.078 px line near x = 750 come within the
// merging tolerance (1e-4 of the value): data read as written keeps the line, so
// that it writes back the same, while other readers still merge such points.
TEST(PathData, ReadAsWrittenKeepsRoundedShortSegments) {
  THtCustomPath a;
  a.MoveTo(749.996f, 10);
  a.LineTo(750.074f, 10);
  a.LineTo(750.074f, 20);
  a.MoveTo(760, 20);
  a.MoveTo(760.07f, 20.004f);
  a.LineTo(770, 30);
  ASSERT_EQ(a.Recs.size(), 6u);
  const String once = a.AsString();
  THtCustomPath exact, merged;
  exact.Parse(once, true);
  EXPECT_EQ(ToUTF8(exact.AsString()), ToUTF8(once));
  EXPECT_EQ(exact.Recs.size(), 6u);
  merged.Parse(once);
  EXPECT_EQ(merged.Recs.size(), 4u);
  // The mode ends with the call, also when the data raises.
  THtCustomPath bad;
  EXPECT_THROW(bad.Parse(u"M749.996 10 L750.074 10 K", true), Exception);
  bad.LineTo(750.07f, 10);
  EXPECT_EQ(bad.Recs.size(), 2u);
}

// Path data of real icons with the text written for it, which renders like the
// original (tools/golden/path_data_icons.sh).
TEST(PathData, IconsWriteAsRecorded) {
  std::ifstream in("tests/fixtures/draw/path_data_icons.tsv");
  ASSERT_TRUE(in) << "fixture missing";
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    ASSERT_NE(b, std::string::npos) << line;
    THtCustomPath p;
    p.Parse(UTF8ToString(line.substr(a + 1, b - a - 1)));
    EXPECT_EQ(Text(p), line.substr(b + 1)) << line.substr(0, a);
    ++rows;
  }
  EXPECT_GT(rows, 0);
}

TEST(Path, BuildersAndTheirText) {
  struct Case {
    const char* what;
    std::function<void(THtPath&)> build;
    const char* elements;
    const char* text;
  } cases[] = {
      {"rectangle", [](THtPath& p) { p.AddRectangle(0, 0, 10, 10); }, "M0,0 L10,0 L10,10 L0,10 Z", "M0 0L10 0L10 10L0 10Z"},
      {"rectangle from a TRectF", [](THtPath& p) { p.AddRectangle(TRectF{1, 2, 4, 6}); }, "M1,2 L4,2 L4,6 L1,6 Z",
       "M1 2L4 2L4 6L1 6Z"},
      {"rounded rectangle", [](THtPath& p) { p.AddRoundRect(0, 0, 100, 50, 10, 10); },
       "M9.5,-0.5 L90.5,-0.5 A80.5,-0.5 20,20 270,90 L100.5,40.5 A80.5,30.5 20,20 360,90 L9.5,50.5 "
       "A-0.5,30.5 20,20 90,90 L-0.5,9.5 A-0.5,-0.5 20,20 180,90",
       "M9.5 -.5L90.5 -.5A10 10 0 0 1 100.5 9.5 L100.5 40.5A10 10 0 0 1 90.5 50.5 L9.5 50.5A10 10 0 0 1 -.5 40.5 "
       "L-.5 9.5A10 10 0 0 1 9.5 -.5 "},
      {"ellipse", [](THtPath& p) { p.AddEllipse(10, 10, 20, 10); }, "E10,10 20,10",
       "M30 15A10 5 0 0 1 10 15 A10 5 0 0 1 30 15 Z"},
      {"full turn", [](THtPath& p) { p.MoveTo(10, 5); p.AddArc(0, 0, 10, 10, 0, 360, 1); }, "M10,5 A0,0 10,10 0,360",
       "M10 5A5 5 0 0 1 0 5 A5 5 0 0 1 10 5 "},
      {"full turn backwards and a quarter", [](THtPath& p) { p.MoveTo(10, 5); p.AddArc(0, 0, 10, 10, 0, -450, 1); },
       "M10,5 A0,0 10,10 0,-450", "M10 5A5 5 0 0 0 0 5 A5 5 0 0 0 10 5 A5 5 0 0 0 5 0 "},
      // An arc away from the current point is joined by a line (a figure is connected).
      {"arc joined by a line", [](THtPath& p) { p.MoveTo(0, 0); p.AddArc(0, 0, 10, 10, 90, 90, 1); },
       "M0,0 A0,0 10,10 90,90", "M0 0L5 10A5 5 0 0 1 0 5 "},
      {"arc starting a path", [](THtPath& p) { p.AddArc(0, 0, 10, 10, 0, 90, 1); }, "A0,0 10,10 0,90",
       "M10 5A5 5 0 0 1 5 10 "},
      {"quadratic segment", [](THtPath& p) { p.MoveTo(0, 0); p.AddQBeziers({{5, 10}, {10, 0}}); }, "M0,0 Q5,10 10,0",
       "M0 0Q5 10 10 0 "},
      {"quadratic points, the unpaired last one ignored",
       [](THtPath& p) { p.AddQBeziers({{0, 0}, {5, 10}, {10, 0}, {99, 99}}); }, "C0,0 3.333,6.667 6.667,6.667 10,0",
       "M0 0C3.3333 6.6667,6.6667 6.6667,10 0 "},
      {"curve after a closed figure starts a new one",
       [](THtPath& p) { p.AddRectangle(0, 0, 10, 10); p.AddBeziers({{20, 20}, {21, 21}, {22, 22}, {23, 23}}); },
       "M0,0 L10,0 L10,10 L0,10 Z C20,20 21,21 22,22 23,23", "M0 0L10 0L10 10L0 10ZM20 20C21 21,22 22,23 23 "},
      // Moves and lines to where the path already ends add nothing; a line after a
      // closed figure starts a new figure.
      {"repeated points", [](THtPath& p) {
         p.LineTo(0, 0);
         p.MoveTo(1, 1);
         p.MoveTo(1.00005f, 1);
         p.LineTo(1, 1);
         p.LineTo(5, 1);
         p.CloseFigure();
         p.LineTo(7, 7);
       },
       "M1,1 L5,1 Z M7,7", "M1 1L5 1ZM7 7"},
  };
  for (const Case& c : cases) {
    THtCustomPath p;
    c.build(p);
    EXPECT_EQ(Dump(p), c.elements) << c.what;
    EXPECT_EQ(Text(p), c.text) << c.what;
  }
}

// What THtPath does itself for a back-end path (which mirrors into CustomPath).
TEST(Path, BaseClassBuildsFromVirtualCalls) {
  TMirrorPath p;
  EXPECT_FALSE(p.Empty());
  p.AddRectangle(0, 0, 10, 10);  // four lines, not closed
  p.AddQBeziers({{5, 10}, {10, 0}});  // starts at the last point of CustomPath
  p.AddEllipse(0, 0, 4, 2);  // an arc of 360 degrees
  EXPECT_EQ(Dump(*p.CustomPath()),
            "M0,0 L10,0 L10,10 L0,10 L0,0 C0,0 3.333,6.667 6.667,6.667 10,0 A0,0 4,2 0,360");
  EXPECT_EQ(ToUTF8(p.AsString()), ToUTF8(p.CustomPath()->AsString()));
  std::unique_ptr<THtPath> c(p.Clone());
  EXPECT_EQ(Dump(*c->CustomPath()), Dump(*p.CustomPath()));
}

TEST(Path, BoundsAndLastPoint) {
  THtMatrixData scale2;
  scale2.Init(2, 0, 0, 2, 1, 1);
  struct Case {
    const char* what;
    std::function<void(THtCustomPath&)> build;
    const THtMatrixData* m;
    TRectF bounds;
    TPointF last;
  } cases[] = {
      {"empty", [](THtCustomPath&) {}, nullptr, {0, 0, 0, 0}, {0, 0}},
      {"ellipse", [](THtCustomPath& p) { p.AddEllipse(10, 10, 20, 10); }, nullptr, {10, 10, 30, 20}, {0, 0}},
      {"ellipse mapped", [](THtCustomPath& p) { p.AddEllipse(10, 10, 20, 10); }, &scale2, {21, 21, 61, 41}, {0, 0}},
      {"lines", [](THtCustomPath& p) { p.Parse(u"M5 -3 L-2 7 L4 4 Z"); }, nullptr, {-2, -3, 5, 7}, {4, 4}},
      // Every end point on a run of curve segments counts, control points do not.
      {"curve", [](THtCustomPath& p) { p.Parse(u"M0 0 C0 5 5 50 10 50 15 50 20 5 20 0"); }, nullptr, {0, 0, 20, 50}, {20, 0}},
      {"quadratic", [](THtCustomPath& p) { p.MoveTo(0, 0); p.AddQBeziers({{5, 10}, {10, -4}}); }, nullptr, {0, -4, 10, 0},
       {10, -4}},
      // The end of an elliptical arc at the polar angle of 45 degrees lies on the diagonal.
      {"arc", [](THtCustomPath& p) { p.AddArc(0, 0, 20, 10, 0, 45, 1); }, nullptr, {0, 0, 20, 10}, {14.4721f, 9.4721f}},
      {"arc ending at 90", [](THtCustomPath& p) { p.AddArc(0, 0, 20, 10, 0, 90, 1); }, nullptr, {0, 0, 20, 10}, {10, 10}},
  };
  for (const Case& c : cases) {
    THtCustomPath p;
    c.build(p);
    TRectF r{9, 9, 9, 9};
    p.GetBounds(r, c.m);
    EXPECT_EQ(r, c.bounds) << c.what;
    ExpectPoint(p.LastPoint(), c.last.X, c.last.Y, c.what);
  }
}

TEST(Path, TransformTurnsArcsIntoCurves) {
  THtMatrixData shift;
  shift.Init(1, 0, 0, 1, 100, 0);
  THtMatrixData turn;  // 90 degrees about the origin: (x, y) -> (-y, x)
  turn.Init(0, 1, -1, 0, 0, 0);
  struct Case {
    const char* what;
    THtPathRec arc;
    const THtMatrixData& m;
    TPointF first, last;
    size_t points;
  } cases[] = {
      {"elliptical arc moved", {prArc, {{0, 0}, {20, 10}, {0, 45}}}, shift, {120, 5}, {114.4721f, 9.4721f}, 4},
      {"elliptical arc turned", {prArc, {{0, 0}, {20, 10}, {0, 45}}}, turn, {-5, 20}, {-9.4721f, 14.4721f}, 4},
      {"backwards past a half turn", {prArc, {{0, 0}, {20, 10}, {0, -225}}}, shift, {120, 5}, {105.5279f, 9.4721f}, 10},
      {"ellipse", {prEllipse, {{0, 0}, {20, 10}}}, shift, {120, 5}, {120, 5}, 13},
  };
  for (const Case& c : cases) {
    THtCustomPath p;
    p.Recs.push_back(c.arc);
    p.Transform(c.m);
    ASSERT_EQ(p.Recs.size(), 1u) << c.what;
    EXPECT_EQ(p.Recs[0].Kind, prCurveTo) << c.what;
    EXPECT_EQ(p.Recs[0].Points.size(), c.points) << c.what;
    ExpectPoint(p.Recs[0].Points.front(), c.first.X, c.first.Y, c.what);
    ExpectPoint(p.Recs[0].Points.back(), c.last.X, c.last.Y, c.what);
  }
  // Points of moves, lines and curves are mapped; an arc without sweep keeps its start.
  THtCustomPath p;
  p.Parse(u"M1 2 L3 4 Q5 6 7 8");
  p.Recs.push_back({prArc, {{0, 0}, {10, 10}, {0, 0}}});
  p.StartFigure();
  p.Transform(turn);
  EXPECT_EQ(Dump(p), "M-2,1 L-4,3 C-4,3 -5.333,4.333 -6.667,5.667 -8,7 L-5,10 S");
}

TEST(Path, TranslateMovesArcsByTheirCorner) {
  THtCustomPath p;
  p.Parse(u"M1 2 L3 4 C5 6 7 8 9 10");
  p.AddArc(0, 0, 10, 10, 0, 90, 1);
  p.AddEllipse(1, 1, 2, 2);
  p.AddQBeziers({{1, 1}, {2, 2}});
  p.Translate(10, -1);
  EXPECT_EQ(Dump(p), "M11,1 L13,3 C13,3 15,5 17,7 19,9 A10,-1 10,10 0,90 E11,0 2,2 Q11,0 12,1");
}

TEST(Path, IsRectAndHasCurves) {
  struct Case {
    const char16_t* data;
    bool rect, curves;
  } cases[] = {
      {u"M0 0 H10 V10 H0 Z", true, false},
      {u"M0 0 L10 0 L10 10 L0 10 L0 0", true, false},
      {u"M0 0 V10 H10 V0", true, false},
      {u"M0 0 L10 0 L10 10", false, false},              // two lines
      {u"M0 0 L10 0 L10 10 L20 10", false, false},       // a staircase
      {u"M0 0 L10 0 L10 10 L0 10 L0 5", false, false},   // does not come back
      {u"M0 0 L10 0 L10 10 L0 10 L0 0 L10 0", false, false},
      {u"M0 0 L10 1 L10 10 L0 10 Z", false, false},      // slanted
      {u"M0 0 L10 0 Q15 5 10 10 L0 10 Z", false, true},
      {u"M0 0 H10 V10 H0 Z M20 20 H30", false, false},   // two figures
      {u"M0 0 A5 5 0 0 1 10 0", false, true},
      {u"M0 0 C1 1 2 2 3 3", false, true},
  };
  for (const Case& c : cases) {
    THtCustomPath p;
    p.Parse(c.data);
    EXPECT_EQ(p.IsRect(), c.rect) << ToUTF8(c.data);
    EXPECT_EQ(p.HasCurves(), c.curves) << ToUTF8(c.data);
  }
  THtCustomPath r, e;
  r.AddRectangle(5, 5, 10, 20);
  EXPECT_TRUE(r.IsRect());
  e.AddEllipse(0, 0, 1, 1);
  EXPECT_TRUE(e.HasCurves());
  EXPECT_FALSE(e.IsRect());
}

TEST(Path, CloneAddPathAndClear) {
  TOwnPath p(true);
  EXPECT_TRUE(p.ForClip());
  p.SetFillModeWinding(true);
  p.Parse(u"M0 0 L1 1");
  std::unique_ptr<THtPath> c(p.Clone());
  EXPECT_TRUE(c->IsExactly<TOwnPath>());
  EXPECT_FALSE(c->ForClip());
  EXPECT_TRUE(c->FillModeWinding());
  auto& cc = static_cast<THtCustomPath&>(*c);
  EXPECT_EQ(Dump(cc), "M0,0 L1,1");
  p.AddPath(p);  // onto itself
  EXPECT_EQ(Dump(p), "M0,0 L1,1 M0,0 L1,1");
  EXPECT_EQ(Dump(cc), "M0,0 L1,1");
  p.AddPath(TMirrorPath());  // a back-end path through its device-independent copy
  p.Clear();
  EXPECT_TRUE(p.Empty());
  THtPathRec& e = p.Add();
  e.Kind = prLineTo;
  e.Points = {{3, 4}};
  ExpectPoint(p.LastPoint(), 3, 4, "Add");
}

// An element's points: up to four in place, more on the heap; copies, moves and
// a point of the list pushed onto itself keep every point whichever way it is held.
TEST(Path, ElementPointsInPlaceAndOnTheHeap) {
  for (size_t n : {0u, 1u, 3u, 4u, 5u, 9u, 40u}) {
    const std::string what = "n=" + std::to_string(n);
    TPointFArray want;
    TPathPoints p;
    for (size_t i = 0; i < n; ++i) {
      want.push_back({Single(i), Single(2 * i)});
      p.push_back(want.back());
    }
    EXPECT_EQ(TPointFArray(p), want) << what;
    TPathPoints copy(p), assigned{{7, 7}};
    assigned = p;
    TPathPoints moved(std::move(copy)), moveAssigned{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    moveAssigned = std::move(assigned);
    for (const TPathPoints* q : {&p, &moved, &moveAssigned}) EXPECT_EQ(TPointFArray(*q), want) << what;
    EXPECT_TRUE(copy.empty() && assigned.empty()) << what;
    if (n == 0) continue;
    p.push_back(p[0]);  // may grow the list it reads from
    want.push_back(want[0]);
    EXPECT_EQ(TPointFArray(p), want) << what;
    EXPECT_EQ(p.front(), want.front());
    EXPECT_EQ(p.back(), want.back());
  }
  // Elements that keep their points in place do so through the path's list growing.
  THtCustomPath path;
  for (int i = 0; i < 100; ++i) path.LineTo(Single(i), 1);
  path.AddBeziers({{0, 0}, {1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}});
  EXPECT_EQ(path.Recs[37].Points[0], (TPointF{37, 1}));
  EXPECT_EQ(path.Recs.back().Points.size(), 7u);
  ExpectPoint(path.LastPoint(), 11, 12, "curve");
}

// Elements with fewer points than their kind needs (as a damaged recorded drawing
// may hold) are skipped, never read past.
TEST(Path, ShortElementsAreSkipped) {
  THtCustomPath p;
  for (auto k : {prMoveTo, prLineTo, prCurveTo, prArc, prEllipse, prQCurveto}) p.Recs.push_back({k, {}});
  p.Recs.push_back({prArc, {{1, 1}}});
  p.Recs.push_back({prCurveTo, {{1, 1}, {2, 2}}});
  TRectF r;
  p.GetBounds(r, nullptr);
  EXPECT_EQ(ToUTF8(p.AsString()), "");
  EXPECT_FALSE(p.IsRect());
  p.Translate(1, 1);
  THtMatrixData m;
  m.Init(2, 0, 0, 2, 0, 0);
  p.Transform(m);
  ExpectPoint(p.LastPoint(), 6, 6, "last");
}

}  // namespace
