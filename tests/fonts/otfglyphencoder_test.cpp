#include <gtest/gtest.h>

#include "draw/paths.h"
#include "fonts/otfglyphencoder.h"
#include "fonts/otftables_glyf.h"

namespace {

std::vector<std::pair<double, double>> Pairs(const TPointFArray& p) {
  std::vector<std::pair<double, double>> out;
  for (const TPointF& q : p) out.push_back({q.X, q.Y});
  return out;
}

TEST(OTFGlyphEncoder, CubicBecomesTwoQuadratics) {
  struct Case {
    TPointFArray in;
    std::vector<std::pair<double, double>> want;
  } cases[] = {
      // The middle point is the cubic at t = 0.5: (P0 + 3 P1 + 3 P2 + P3) / 8.
      {{{0, 0}, {0, 100}, {100, 100}, {100, 0}}, {{0, 0}, {6.25, 75}, {50, 75}, {93.75, 75}, {100, 0}}},
      {{{0, 0}, {30, 0}, {60, 0}, {90, 0}}, {{0, 0}, {22.5, 0}, {45, 0}, {67.5, 0}, {90, 0}}},
      {{{10, 10}, {10, 10}, {10, 10}, {10, 10}}, {{10, 10}, {10, 10}, {10, 10}, {10, 10}, {10, 10}}},
      // Three points or fewer come back as they are.
      {{{1, 2}, {3, 4}, {5, 6}}, {{1, 2}, {3, 4}, {5, 6}}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Pairs(CubicToQuadratics(c.in)), c.want);

  const TCubicHalves h = SplitCubic({0, 0}, {0, 100}, {100, 100}, {100, 0});
  EXPECT_EQ(Pairs({h.First.begin(), h.First.end()}),
            (std::vector<std::pair<double, double>>{{0, 0}, {0, 50}, {25, 75}, {50, 75}}));
  EXPECT_EQ(Pairs({h.Second.begin(), h.Second.end()}),
            (std::vector<std::pair<double, double>>{{50, 75}, {75, 75}, {100, 50}, {100, 0}}));
  // Halves of large singles are taken in double precision.
  const TPointF m = MidPoint({16777215.0f, -3}, {16777213.0f, 4});
  EXPECT_EQ(m.X, 16777214.0f);
  EXPECT_EQ(m.Y, 0.5f);
}

struct TEncoded {
  SmallInt Contours, XMin, YMin, XMax, YMax;
  std::vector<Word> EndPoints;
  TBytes Data;
};

TEncoded Encode(const char* pathData) {
  THtCustomPath p;
  p.Parse(UTF8ToString(pathData));
  TOTFGlyph g;
  g.LoadFromPath(p);
  EXPECT_FALSE(g.Empty);
  EXPECT_EQ(g.InstructionLength, 0);
  // The glyph decodes from its own bytes to the same points.
  TOTFGlyph back;
  back.NumberOfContours = g.NumberOfContours;
  back.Data = g.Data;
  back.Decode();
  EXPECT_EQ(back.Flags, g.Flags) << pathData;
  EXPECT_EQ(back.Points.size(), g.Points.size()) << pathData;
  for (size_t i = 0; i < std::min(back.Points.size(), g.Points.size()); ++i) {
    EXPECT_EQ(back.Points[i].X, g.Points[i].X) << pathData << " point " << i;
    EXPECT_EQ(back.Points[i].Y, g.Points[i].Y) << pathData << " point " << i;
    EXPECT_EQ(back.Points[i].OnCurve, g.Points[i].OnCurve) << pathData << " point " << i;
    EXPECT_EQ(back.Points[i].EndOfContour, g.Points[i].EndOfContour) << pathData << " point " << i;
  }
  return {g.NumberOfContours, g.XMin, g.YMin, g.XMax, g.YMax, g.EndPoints, g.Data};
}

TEST(OTFGlyphEncoder, PathsBecomeSimpleGlyphs) {
  struct Case {
    const char* what;
    const char* path;
    std::vector<int> bounds;
    std::vector<Word> ends;
    TBytes data;
  } cases[] = {
      // Offsets (10,20) (100,0) (0,50) (-100,0): short x and y with their signs,
      // no byte where the offset is 0.
      {"rectangle", "M10 20L110 20L110 70L10 70Z", {10, 20, 110, 70}, {3},
       {0, 3, 0, 0, 0x37, 0x33, 0x35, 0x23, 10, 100, 100, 20, 50}},
      // Points (0,0) (6,75) off (50,75) (94,75) off (100,0): 6.25 and 93.75 rounded.
      {"one cubic", "M0 0C0 100 100 100 100 0", {0, 0, 100, 75}, {4},
       {0, 4, 0, 0, 0x31, 0x36, 0x33, 0x32, 0x17, 6, 44, 44, 6, 75, 75}},
      {"no elements: one point at the origin", "", {0, 0, 0, 0}, {0}, {0, 0, 0, 0, 0x31}},
      {"two moves make two contours", "M0 0L10 0L10 10M20 20L30 20", {0, 0, 30, 20}, {2, 4},
       {0, 2, 0, 4, 0, 0, 0x31, 0x33, 0x35, 0x37, 0x33, 10, 10, 10, 10, 10}},
      // 300 and -256 need two bytes, 255 and -255 one.
      {"long and short coordinates", "M0 0L300 0L300 -255L45 -255L45 -511", {0, -511, 300, 0}, {4},
       {0, 4, 0, 0, 0x31, 0x21, 0x15, 0x23, 0x11, 0x01, 0x2C, 255, 255, 0xFF, 0x00}},
      // The first point's flag, then the shared flag with the repeat bit and 2.
      {"three equal flags after the first", "M0 0L10 10L20 20L30 30", {0, 0, 30, 30}, {3},
       {0, 3, 0, 0, 0x31, 0x3F, 2, 10, 10, 10, 10, 10, 10}},
      // The second flag equal to the first is a run of its own.
      {"second flag equal to the first", "M5 5L10 10L10 0", {5, 0, 10, 10}, {2},
       {0, 2, 0, 0, 0x37, 0x3F, 0, 0x15, 5, 5, 5, 5, 10}},
      // Halves round to the even neighbour: 0.5 to 0, 1.5 and 2.5 to 2.
      {"rounding", "M0.5 1.5L2.5 -0.5L3 2", {0, 0, 3, 2}, {2},
       {0, 2, 0, 0, 0x35, 0x17, 0x37, 2, 1, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    const TEncoded e = Encode(c.path);
    EXPECT_EQ(std::vector<int>({e.XMin, e.YMin, e.XMax, e.YMax}), c.bounds) << c.what;
    EXPECT_EQ(e.EndPoints, c.ends) << c.what;
    EXPECT_EQ(e.Contours, SmallInt(c.ends.size())) << c.what;
    EXPECT_EQ(e.Data, c.data) << c.what;
  }
}

TEST(OTFGlyphEncoder, LongRunsAndEveryCubicSegment) {
  // 301 points: the first, then 300 equal flags, whose run is cut at 256.
  std::string path = "M0 0";
  for (int i = 1; i <= 300; ++i) path += "L" + std::to_string(i) + " 0";
  TEncoded e = Encode(path.c_str());
  const TBytes flags(e.Data.begin() + 4, e.Data.begin() + 9);
  EXPECT_EQ(flags, (TBytes{0x31, 0x33 | 8, 255, 0x33 | 8, 43}));
  EXPECT_EQ(e.Data.size(), 4u + 5 + 300);

  // A curve element of two cubic segments gives both, each starting at the
  // point stored last.
  THtCustomPath p;
  p.MoveTo(0, 0);
  p.AddBeziers({{0, 0}, {0, 100}, {100, 100}, {100, 0}, {100, -100}, {200, -100}, {200, 0}});
  TOTFGlyph g;
  g.LoadFromPath(p);
  ASSERT_EQ(g.Points.size(), 9u);
  std::vector<std::pair<int, int>> abs;
  std::vector<int> on;
  int x = 0, y = 0;
  for (const TOTFGlyphPoint& q : g.Points) {
    x += q.X, y += q.Y;
    abs.push_back({x, y});
    on.push_back(q.OnCurve);
  }
  EXPECT_EQ(abs, (std::vector<std::pair<int, int>>{
                     {0, 0}, {6, 75}, {50, 75}, {94, 75}, {100, 0}, {106, -75}, {150, -75}, {194, -75}, {200, 0}}));
  EXPECT_EQ(on, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(g.EndPoints, (std::vector<Word>{8}));
  EXPECT_EQ(g.Points.back().EndOfContour, 1);
}

}  // namespace
