#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "core/digests.h"
#include "draw/paths.h"
#include "fonts/otffont.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_head.h"
#include "fonts/otftables_hhea.h"
#include "fonts/otftables_hmtx.h"
#include "rtl/sysutils.h"
#include "tests/fonts/fonttestutil.h"

namespace {

struct TPt {
  int x, y;
  bool on = true;
};
using TContour = std::vector<TPt>;

// A simple glyph through the given contours (absolute font units), encoded.
TOTFGlyph Simple(const std::vector<TContour>& contours, TBytes instructions = {}) {
  TOTFGlyph g;
  g.NumberOfContours = SmallInt(contours.size());
  g.Instructions = std::move(instructions);
  int px = 0, py = 0;
  for (const TContour& c : contours) {
    for (const TPt& p : c) {
      g.Points.push_back({SmallInt(p.x - px), SmallInt(p.y - py), Byte(p.on ? 1 : 0), 0});
      px = p.x, py = p.y;
    }
    g.EndPoints.push_back(Word(g.Points.size() - 1));
  }
  g.Empty = false;
  g.EncodePoints();
  return g;
}

// The absolute points of a glyph as stored.
std::vector<std::pair<int, int>> Absolute(const TOTFGlyph& g) {
  std::vector<std::pair<int, int>> out;
  SmallInt x = 0, y = 0;
  for (const TOTFGlyphPoint& p : g.Points) {
    x = SmallInt(x + p.X), y = SmallInt(y + p.Y);
    out.push_back({x, y});
  }
  return out;
}

struct TComponent {
  Word Flags;  // without the more-components bit, which is set as needed
  Word Glyph;
  int Arg1, Arg2;
  std::vector<double> Transform;  // 0, 1, 2 or 4 values as the flags say
};

TOTFGlyph Composite(const std::vector<TComponent>& parts) {
  TOTFWriter W;
  for (size_t i = 0; i < parts.size(); ++i) {
    const TComponent& c = parts[i];
    W.U16(Word(c.Flags | (i + 1 < parts.size() ? 0x20 : 0)));
    W.U16(c.Glyph);
    if (c.Flags & 1) {
      W.U16(Word(c.Arg1));
      W.U16(Word(c.Arg2));
    } else {
      W.U8(uint8_t(c.Arg1));
      W.U8(uint8_t(c.Arg2));
    }
    for (double v : c.Transform) W.S16(SmallInt(v * 16384));
  }
  TOTFGlyph g;
  g.NumberOfContours = -1;
  g.Data = W.Data();
  g.Empty = false;
  return g;
}

// A font object held in memory: hhea with the ascender and descender, two
// metrics (600, 0) and (520, 10), and the glyph records given.
struct TGlyphFont {
  TOTFFont Font;
  TOTFGlyphTable* Glyf;

  explicit TGlyphFont(std::vector<TOTFGlyph> glyphs, SmallInt ascender = 1000, SmallInt descender = -200) {
    auto* hhea = new TOTFHHeaderTable(&Font);
    hhea->ascender = ascender;
    hhea->descender = descender;
    Font.Hhea = hhea;
    auto* hmtx = new TOTFHMetricsTable(&Font);
    hmtx->Metrics = {{600, 0}, {520, 10}};
    Font.Hmtx = hmtx;
    Glyf = new TOTFGlyphTable(&Font);
    Glyf->Glyphs = std::move(glyphs);
    Font.Glyf = Glyf;
  }
  const TOTFGlyph& operator[](size_t i) const { return Glyf->Glyphs[i]; }

  std::string Path(size_t glyph, Single X = 0, Single Y = 0, Single Scale = 1) const {
    THtCustomPath p;
    Glyf->Glyphs[glyph].AddToPath(*Glyf, X, Y, p, Scale);
    return ToUTF8(p.AsString());
  }
};

const TContour kTriangle = {{0, 0}, {100, 0}, {0, 100}};

TEST(OTFGlyphOutline, ImpliedPointsAndContours) {
  // Ascender 1000: a point (x, y) is drawn at (x, 1000 - y).
  struct Case {
    const char* what;
    std::vector<TContour> contours;
    const char* path;
  } cases[] = {
      {"on-curve polygon", {{{0, 0}, {100, 0}, {50, 100}}}, "M0 1000L100 1000L50 900Z"},
      {"two off-curve points get their exact midpoint",
       {{{0, 0}, {100, 0, false}, {101, 100, false}, {0, 100}}},
       "M0 1000Q100 1000 100.5 950 Q101 900 0 900 Z"},
      {"starts and ends off the curve: starts at the midpoint of both",
       {{{0, 0, false}, {100, 0}, {100, 100, false}}},
       "M50 950Q0 1000 100 1000 Q100 900 50 950 Z"},
      {"starts off, ends on the curve: starts at the last point",
       {{{0, 0, false}, {100, 0}, {100, 100}}},
       "M100 900Q0 1000 100 1000 L100 900Z"},
      {"ends off the curve: closes with a curve to its start",
       {{{0, 0}, {100, 0}, {100, 100, false}}},
       "M0 1000L100 1000Q100 900 0 1000 Z"},
      {"off-curve points only",
       {{{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}}},
       "M0 950Q0 1000 50 1000 Q100 1000 100 950 Q100 900 50 900 Q0 900 0 950 Z"},
      {"a contour of one point neither draws nor joins its neighbours",
       {{{0, 0}, {10, 0}, {10, 10}}, {{500, 500}}, {{20, 20}, {30, 20}, {30, 30}}},
       "M0 1000L10 1000L10 990ZM500 500M20 980L30 980L30 970Z"},
      {"a glyph of one point adds nothing", {{{5, 5}}}, ""},
  };
  for (const Case& c : cases) {
    TGlyphFont f({Simple(c.contours)});
    EXPECT_EQ(f.Path(0), c.path) << c.what;
  }
  // Position and scale: x to X + x * Scale, y to Y + (ascender - y) * Scale.
  TGlyphFont f({Simple({kTriangle})});
  EXPECT_EQ(f.Path(0, 10, 20, 0.5f), "M10 520L60 520L10 470Z");
}

TEST(OTFGlyphOutline, CompositesDrawEveryComponentPlaced) {
  // Glyph 0 is the triangle (0,0) (100,0) (0,100); each case is a composite of it.
  struct Case {
    const char* what;
    std::vector<TComponent> parts;
    const char* path;
  } cases[] = {
      {"word offsets", {{0x3, 0, 50, 20, {}}}, "M50 980L150 980L50 880Z"},
      {"byte offsets, negative", {{0x2, 0, -10, -5, {}}}, "M-10 1005L90 1005L-10 905Z"},
      {"scale, then the offset", {{0xA, 0, 10, 0, {0.5}}}, "M10 1000L60 1000L10 950Z"},
      {"scaled offset: the offset is scaled too", {{0x80A, 0, 10, 0, {0.5}}}, "M5 1000L55 1000L5 950Z"},
      {"x and y scale", {{0x42, 0, 0, 0, {-1, 0.5}}}, "M0 1000L-100 1000L0 950Z"},
      {"2x2 matrix: a quarter turn", {{0x82, 0, 0, 0, {0, 1, -1, 0}}}, "M0 1000L0 900L-100 1000Z"},
      {"two components", {{0x2, 0, 0, 0, {}}, {0x3, 0, 200, 0, {}}},
       "M0 1000L100 1000L0 900ZM200 1000L300 1000L200 900Z"},
      {"matching points: component point 0 on the glyph's point 1",
       {{0x2, 0, 0, 0, {}}, {0x0, 0, 1, 0, {}}}, "M0 1000L100 1000L0 900ZM100 1000L200 1000L100 900Z"},
      {"a missing component is left out", {{0x2, 9, 0, 0, {}}, {0x2, 0, 0, 0, {}}}, "M0 1000L100 1000L0 900Z"},
      {"a component leading back to the glyph is left out",
       {{0x2, 1, 0, 0, {}}, {0x2, 0, 0, 0, {}}}, "M0 1000L100 1000L0 900Z"},
  };
  for (const Case& c : cases) {
    TGlyphFont f({Simple({kTriangle}), Composite(c.parts)});
    EXPECT_EQ(f.Path(1), c.path) << c.what;
  }
  // Nested composites add their offsets; a record cut short ends the walk.
  TGlyphFont f({Simple({kTriangle}), Composite({{0x2, 0, 10, 0, {}}}), Composite({{0x2, 1, 0, 10, {}}}),
                Composite({{0x2, 0, 0, 0, {}}, {0x3, 0, 0, 0, {}}})});
  EXPECT_EQ(f.Path(2), "M10 990L110 990L10 890Z");
  f.Glyf->Glyphs[3].Data.resize(f[3].Data.size() - 1);
  EXPECT_EQ(f.Path(3), "M0 1000L100 1000L0 900Z");
  EXPECT_EQ(f[1].FirstComponent(), 0);
  EXPECT_EQ(f[0].FirstComponent(), -1);
}

TEST(OTFGlyphOutline, AsSVGText) {
  TGlyphFont f({Simple({kTriangle}), TOTFGlyph{}, Composite({{0x2, 0, 0, 0, {}}, {0x3, 0, 200, 0, {}}})});
  EXPECT_EQ(ToUTF8(f[0].AsSVG(*f.Glyf, u" width=\"50\" height=\"50\" ", 2048)),
            "<svg  width=\"50\" height=\"50\"  viewbox=\"0 0 2048 1200\"><path fill-rule=\"nonzero\" "
            "d=\"M0 1000H100L0 900Z\"/></svg>");
  // An empty glyph (the space) has an empty path; the width is taken as 16 bits.
  EXPECT_EQ(ToUTF8(f[1].AsSVG(*f.Glyf, u" ", 65536 + 1000)),
            "<svg   viewbox=\"0 0 1000 1200\"><path fill-rule=\"nonzero\" d=\"\"/></svg>");
  EXPECT_EQ(ToUTF8(f[2].AsSVG(*f.Glyf, u"", 1000)),
            "<svg  viewbox=\"0 0 1000 1200\"><path fill-rule=\"nonzero\" "
            "d=\"M0 1000H100L0 900ZM200 1000H300L200 900Z\"/></svg>");
  // Lines along an axis are written as H and V (a pixel font's outlines are
  // nothing else); each contour starts afresh from its move.
  TGlyphFont square({Simple({{{0, 0}, {0, 100}, {100, 100}, {100, 0}}, {{200, 0}, {300, 0}, {300, 50}}})});
  EXPECT_EQ(ToUTF8(square[0].AsSVG(*square.Glyf, u"", 1000)),
            "<svg  viewbox=\"0 0 1000 1200\"><path fill-rule=\"nonzero\" "
            "d=\"M0 1000V900H100V1000ZM200 1000H300V950Z\"/></svg>");
}

TEST(OTFGlyphOutline, EditableSVG) {
  // Four stored points, two of them consecutive off-curve points: the outline
  // gains an implied point, the squares stay four. y is drawn from YMax (200) down.
  const TOTFGlyph g = Simple({{{0, 0}, {100, 0, false}, {200, 100, false}, {200, 200}}});
  TGlyphFont f({g, g, Composite({{0x2, 1, 0, 0, {}}}), Composite({{0x2, 7, 0, 0, {}}}), Simple({{{1, 1}}})});
  const std::string body =
      "<path fill-rule=\"nonzero\" fill=\"silver\" stroke-width=\"4\" stroke=\"gray\" "
      "d=\"M0 200Q100 200 150 150 Q200 100 200 0 Z\"/>"
      "<path stroke=\"steelblue\" fill=\"none\" stroke-width=\"4\" d=\"M0 200L100 200L150 150L200 100L200 0\"/>"
      "<rect class=\"point\" index=\"0\" stroke=\"blue\" x=\"-10\" y=\"190\" width=\"20\" height=\"20\"/>"
      "<rect class=\"point\" index=\"1\" stroke=\"blue\" x=\"90\" y=\"190\" width=\"20\" height=\"20\"/>"
      "<rect class=\"point\" index=\"2\" stroke=\"blue\" x=\"190\" y=\"90\" width=\"20\" height=\"20\"/>"
      "<rect class=\"point\" index=\"3\" stroke=\"blue\" x=\"190\" y=\"-10\" width=\"20\" height=\"20\"/>"
      "</svg>";
  const std::string head = "<svg  preserveAspectRatio=\"meet\"   viewbox=\"0 0 1000 1000\">";
  const std::string white520 = "<rect stroke=\"none\" fill=\"white\" x=\"0\" y=\"0\" width=\"520\" height=\"1000\"/>";
  const std::string yellow10 =
      "<rect stroke=\"none\" fill=\"yellow\" opacity=\"0.3\" x=\"0\" y=\"0\" width=\"10\" height=\"1000\"/>";
  struct Case {
    const char* what;
    size_t glyph;
    Integer index;
    std::string svg;
  } cases[] = {
      {"metric without side bearing: no yellow rectangle", 0, 0,
       head + "<rect stroke=\"none\" fill=\"white\" x=\"0\" y=\"0\" width=\"600\" height=\"1000\"/>" + body},
      {"metric with a side bearing", 1, 1, head + white520 + yellow10 + body},
      {"beyond the metrics: the last one", 1, 40, head + white520 + yellow10 + body},
      {"a composite shows its first component with that one's metric", 2, 0, head + white520 + yellow10 + body},
      {"a composite whose component is missing", 3, 3, ""},
      {"a glyph of one point", 4, 4, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToUTF8(f[c.glyph].AsEditableSVG(*f.Glyf, c.index, u" preserveAspectRatio=\"meet\"  ", 1000)), c.svg)
        << c.what;
}

TEST(OTFGlyphEdit, MovePointKeepsLaterPointsAndReencodes) {
  const TContour square = {{0, 0}, {100, 0}, {100, 100, false}, {0, 100}, {50, 50}};
  struct Case {
    const char* what;
    Integer index, dx, dy;
    std::vector<std::pair<int, int>> want;
  } cases[] = {
      {"middle point", 2, 10, -5, {{0, 0}, {100, 0}, {110, 95}, {0, 100}, {50, 50}}},
      {"first point", 0, -300, 7, {{-300, 7}, {100, 0}, {100, 100}, {0, 100}, {50, 50}}},
      {"last point", 4, 1, 1, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {51, 51}}},
      {"index past the points", 5, 10, 10, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {50, 50}}},
      {"negative index", -1, 10, 10, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {50, 50}}},
  };
  for (const Case& c : cases) {
    TOTFGlyph g = Simple({square}, {0xB0, 0x01, 0x2C});
    const TBytes before = g.Data;
    g.MovePoint(c.index, c.dx, c.dy);
    EXPECT_EQ(Absolute(g), c.want) << c.what;
    if (c.index < 0 || c.index > 4) {
      EXPECT_EQ(g.Data, before) << c.what;
      continue;
    }
    // The stored bytes say the same: decoding them gives the moved points, the
    // instructions and contours stay, and the bounds follow the points.
    TOTFGlyph back;
    back.NumberOfContours = g.NumberOfContours;
    back.Data = g.Data;
    back.Decode();
    EXPECT_EQ(Absolute(back), c.want) << c.what;
    EXPECT_EQ(back.Instructions, (TBytes{0xB0, 0x01, 0x2C})) << c.what;
    EXPECT_EQ(back.EndPoints, (std::vector<Word>{4})) << c.what;
    EXPECT_EQ(back.Flags, g.Flags) << c.what;
    int x0 = 32767, y0 = 32767, x1 = -32768, y1 = -32768;
    for (auto [x, y] : c.want) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    EXPECT_EQ(std::vector<int>({g.XMin, g.YMin, g.XMax, g.YMax}), std::vector<int>({x0, y0, x1, y1})) << c.what;
  }
  // A composite has no points of its own: nothing moves.
  TOTFGlyph composite = Composite({{0x2, 0, 0, 0, {}}});
  const TBytes data = composite.Data;
  composite.MovePoint(0, 5, 5);
  EXPECT_EQ(composite.Data, data);
}

// An sfnt font of the given glyphs: head, hhea, maxp, hmtx, loca (long) and glyf.
TBytes FontOf(const std::vector<TOTFGlyph>& glyphs) {
  TOTFWriter glyf, loca;
  for (const TOTFGlyph& g : glyphs) {
    loca.U32(Cardinal(glyf.Size()));
    if (g.Empty) continue;
    g.Save(glyf);
    glyf.Align4();
  }
  loca.U32(Cardinal(glyf.Size()));
  TOTFWriter hmtx;
  for (size_t i = 0; i < glyphs.size(); ++i) hmtx.U32(600 << 16);
  return BuildSfnt(0x00010000, {{"head", TestHead(1)},
                                {"hhea", TestHhea(int(glyphs.size()))},
                                {"maxp", TestMaxp(int(glyphs.size()))},
                                {"hmtx", hmtx.Data()},
                                {"loca", loca.Data()},
                                {"glyf", glyf.Data()}});
}

TEST(OTFGlyphEdit, SaveWritesMovedPoints) {
  InitFontTests();
  TOTFFont font;
  font.LoadFromBytes(FontOf({Simple({kTriangle}, {0x01}), Simple({{{10, 10}, {200, 10}, {200, 300, false}}})}));
  font.Glyf->Glyphs[1].MovePoint(2, 400, -20);
  TOTFFont back;
  back.LoadFromBytes(SaveSfnt(font));
  const TOTFGlyph& g = back.Glyf->Glyphs[1];
  EXPECT_EQ(Absolute(g), (std::vector<std::pair<int, int>>{{10, 10}, {200, 10}, {600, 280}}));
  EXPECT_EQ(std::vector<int>({g.XMin, g.YMin, g.XMax, g.YMax}), std::vector<int>({10, 10, 600, 280}));
  EXPECT_EQ(back.Glyf->Glyphs[0].Data, font.Glyf->Glyphs[0].Data);
  EXPECT_EQ(back.Head->xMax, 600);
  EXPECT_EQ(back.Head->yMax, 280);
}

// Moving the leftmost point moves the side bearing with it, once per edit even
// when the font is saved twice; an edit inside the outline leaves it alone.
TEST(OTFGlyphEdit, SaveMovesTheSideBearingWithTheLeftEdge) {
  InitFontTests();
  TOTFFont font;
  font.LoadFromBytes(FontOf({Simple({kTriangle}), Simple({{{10, 10}, {200, 10}, {200, 300, false}}})}));
  font.Glyf->Glyphs[1].MovePoint(0, -8, 0);
  font.Glyf->Glyphs[1].MovePoint(1, -50, 0);
  for (int save = 0; save < 2; ++save) {
    TOTFFont back;
    back.LoadFromBytes(SaveSfnt(font));
    EXPECT_EQ(back.Glyf->Glyphs[1].XMin, 2);
    EXPECT_EQ(back.Hmtx->Metrics[1].lsb, -8);
    EXPECT_EQ(back.Hmtx->Metrics[0].lsb, 0);
  }
}

TEST(OTFGlyphEdit, EditThatGrowsTheTableSwitchesToLongOffsets) {
  // Glyphs totalling 64998 bytes (Data + 10 each): short offsets. Moving a point
  // so that its offset takes two bytes instead of one crosses 65000, and the
  // saved head and loca agree on long offsets.
  InitFontTests();
  TOTFFont font;
  font.LoadFromBytes(FontOf({Simple({kTriangle}), Simple({kTriangle})}));
  TOTFGlyph& pad = font.Glyf->Glyphs[0];
  pad.Instructions.resize(64998 - 20 - font.Glyf->Glyphs[1].Data.size() - (pad.Data.size() - pad.Instructions.size()));
  pad.EncodePoints();
  for (auto [edit, shortOffsets] : {std::pair{false, true}, std::pair{true, false}}) {
    if (edit) font.Glyf->Glyphs[1].MovePoint(1, 300, 0);
    EXPECT_EQ(font.Glyf->UsesShortOffsets(), shortOffsets);
    const TBytes file = SaveSfnt(font);
    TOTFFont back;
    back.LoadFromBytes(file);
    EXPECT_EQ(back.Head->indexToLocFormat, shortOffsets ? 0 : 1);
    EXPECT_EQ(TableBytes(file, "loca").size(), shortOffsets ? 6u : 12u);
    EXPECT_EQ(Absolute(back.Glyf->Glyphs[1]), Absolute(font.Glyf->Glyphs[1]));
  }
}

TEST(OTFGlyphEdit, UnusedGlyphsAreSavedWithoutOutline) {
  // Glyph 3 uses composite 1, which uses glyph 2: marks reach every level,
  // also when a composite uses one before it. Glyph 4 is used by nobody, and
  // glyph 5 names a glyph that does not exist.
  InitFontTests();
  const TContour square = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
  TOTFFont font;
  font.LoadFromBytes(FontOf({Simple({kTriangle}), Composite({{0x2, 2, 10, 0, {}}}), Simple({square}),
                             Composite({{0x2, 1, 0, 0, {}}}), Simple({kTriangle}), Composite({{0x2, 99, 0, 0, {}}})}));
  for (size_t i : {0, 3, 5}) font.Glyf->Glyphs[i].Used = true;
  font.ClearUnusedGlyphs();
  std::vector<bool> empty;
  for (const TOTFGlyph& g : font.Glyf->Glyphs) empty.push_back(g.Empty);
  EXPECT_EQ(empty, (std::vector<bool>{false, false, false, false, true, false}));

  TOTFFont back;
  back.LoadFromBytes(SaveSfnt(font));
  EXPECT_EQ(back.Loca->GlyphOffset(4), back.Loca->GlyphOffset(5));
  EXPECT_TRUE(back.Glyf->Glyphs[4].Empty);
  THtCustomPath p;
  back.Glyf->Glyphs[3].AddToPath(*back.Glyf, 0, 0, p, 1);
  EXPECT_EQ(ToUTF8(p.AsString()), "M10 800L60 800L60 750L10 750Z");  // ascender 800
}

TEST(OTFGlyphDecode, LyingFlagsAndEndPointsStayInBounds) {
  // Each Data belongs to a glyph of NumberOfContours contours; every one must
  // decode without reading outside its bytes, draw, edit and encode again.
  struct Case {
    const char* what;
    SmallInt contours;
    TBytes data;
  } cases[] = {
      {"end point far beyond the data", 1, {0xFF, 0xFF, 0, 0, 0x01, 0x01}},
      {"repeat count past the points", 1, {0, 2, 0, 0, 0x39, 0xFF}},
      {"repeat bit on the last byte", 1, {0, 2, 0, 0, 0x01, 0x08}},
      {"end points going backwards", 3, {0, 5, 0, 2, 0, 4, 0, 0, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31}},
      {"long coordinates missing", 1, {0, 3, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x12}},
      {"instruction length past the end", 1, {0, 1, 0xFF, 0xFF, 0x01}},
      {"off-curve points without coordinates", 2, {0, 0, 0, 3, 0, 0, 0x30, 0x30, 0x30, 0x30}},
  };
  for (const Case& c : cases) {
    TOTFGlyph g;
    g.NumberOfContours = c.contours;
    g.Data = c.data;
    g.Empty = false;
    g.Decode();
    ASSERT_FALSE(g.EndPoints.empty()) << c.what;
    EXPECT_LE(g.Points.size(), size_t(*std::max_element(g.EndPoints.begin(), g.EndPoints.end())) + 1) << c.what;
    TGlyphFont f({g});
    f.Path(0);
    f[0].AsSVG(*f.Glyf, u"", 1000);
    f[0].AsEditableSVG(*f.Glyf, 0, u"", 1000);
    const auto before = Absolute(f[0]);
    TOTFGlyph& e = f.Glyf->Glyphs[0];
    e.MovePoint(0, 3, 4);
    TOTFGlyph back;
    back.NumberOfContours = e.NumberOfContours;
    back.Data = e.Data;
    back.Decode();
    EXPECT_EQ(Absolute(back), Absolute(e)) << c.what;
    if (!before.empty()) {
      EXPECT_EQ(Absolute(e)[0], std::make_pair(before[0].first + 3, before[0].second + 4)) << c.what;
    }
  }
  // The decoded points are capped: a few bytes of repeated flags cannot claim
  // more than the caller allows.
  TOTFGlyph g;
  g.NumberOfContours = 1;
  g.Data = {0xFF, 0xFE, 0, 0};
  for (int i = 0; i < 256; ++i) g.Data.insert(g.Data.end(), {0x39, 0xFF});
  g.Decode(1000);
  EXPECT_EQ(g.Points.size(), 1000u);
  // A simple glyph whose data do not go past its end points is a damaged font.
  TOTFGlyph bad;
  bad.NumberOfContours = 2;
  bad.Data = {0, 1, 0, 2};
  EXPECT_THROW(bad.Decode(), EHtFontException);
}

// The golden table of tools/golden/glyphsvg.py: AsSVG of every glyph of
// DejaVuSans.ttf, each found equal pixel for pixel to the reference outline
// when the table was made.
TEST(OTFGlyphOutline, DejaVuSansPicturesMatchTheGoldenTable) {
  InitFontTests();
  REQUIRE_FONT(path, "truetype/dejavu/DejaVuSans.ttf");
  std::ifstream in("tests/fixtures/fonts/dejavusans_glyphsvg.txt");
  ASSERT_TRUE(in) << "golden table missing";
  std::string fontMD5;
  std::map<int, std::string> digests, texts;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    int index = 0;
    s >> kind;
    if (kind == "font") {
      s >> fontMD5;
    } else if (kind == "digest") {
      s >> index >> digests[index];
    } else if (kind == "svg") {
      std::string name;
      s >> index >> name;
      std::getline(s, texts[index]);
      texts[index].erase(0, 1);
    }
  }
  auto hex = [](const TMD5Digest& d, size_t n) {
    static const char* k = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) out += k[d[i / 2] >> (i % 2 ? 0 : 4) & 15];
    return out;
  };
  TMemoryStream file;
  file.LoadFromFile(path);
  TBytes bytes(size_t(file.Size()));
  file.SetPosition(0);
  file.ReadBuffer(bytes.data(), Int64(bytes.size()));
  if (hex(MD5Digest(bytes), 32) != fontMD5) GTEST_SKIP() << "another version of DejaVuSans.ttf";

  TOTFFont font;
  font.LoadFromBytes(bytes);
  const TOTFGlyphTable& t = *font.Glyf;
  ASSERT_EQ(size_t(t.GlyphCount()), digests.size());
  int differ = 0;
  for (Integer i = 0; i < t.GlyphCount(); ++i) {
    const std::string svg = ToUTF8(t.Glyphs[size_t(i)].AsSVG(t, u" ", font.Head->unitsPerEm));
    if (texts.count(i)) {
      EXPECT_EQ(svg, texts[i]) << "glyph " << i;
    }
    const std::string d = hex(MD5Digest(TBytes(svg.begin(), svg.end())), 8);
    if (d != digests[i] && ++differ <= 10) ADD_FAILURE() << "glyph " << i << " differs from the golden table";
  }
}

// Path data with its H and V lines written as L with both coordinates (the
// other one as the current point's text has it).
std::string LinesAsL(const std::string& Data) {
  std::string out, x, y, startX, startY;
  for (size_t i = 0; i < Data.size();) {
    const char c = Data[i++];
    std::vector<std::string> nums;
    while (i < Data.size() && !std::isalpha(static_cast<unsigned char>(Data[i]))) {
      const size_t end = std::min(Data.find_first_of(" ", i), Data.find_first_not_of("-.0123456789", i));
      if (end > i) nums.push_back(Data.substr(i, end - i));
      i = end == std::string::npos ? Data.size() : end + (Data[end] == ' ');
    }
    if (c == 'H' || c == 'V') {
      (c == 'H' ? x : y) = nums.at(0);
      out += "L" + x + " " + y;
      continue;
    }
    out += c;
    for (size_t k = 0; k < nums.size(); ++k) out += nums[k] + (c == 'Q' || k + 1 < nums.size() ? " " : "");
    if (nums.size() >= 2) x = nums[nums.size() - 2], y = nums.back();
    if (c == 'M') startX = x, startY = y;
    if (c == 'Z') x = startX, y = startY;
  }
  return out;
}

// The table's pictures write their path data straight from the points: for every
// glyph of fonts with composites, implied points and one-point contours, the
// data equals what the glyph's drawn path writes out (lines along an axis
// written as H and V).
TEST(OTFGlyphOutline, SVGDataEqualsTheDrawnPathsData) {
  InitFontTests();
  for (const char* name : {"truetype/droid/DroidSansFallbackFull.ttf", "truetype/dejavu/DejaVuSerif-Bold.ttf",
                           "truetype/liberation/LiberationSerif-Bold.ttf", "truetype/freefont/FreeSerifBold.ttf"}) {
    const String path = FontPath(name);
    if (path.empty()) continue;
    SCOPED_TRACE(name);
    TOTFFont font;
    font.LoadFromFile(path);
    const TOTFGlyphTable& t = *font.Glyf;
    int differ = 0;
    for (Integer i = 0; i < t.GlyphCount() && differ < 5; ++i) {
      THtCustomPath drawn;
      t.Glyphs[size_t(i)].AddToPath(t, 0, 0, drawn, 1);
      const String svg = t.Glyphs[size_t(i)].AsSVG(t, u"", 1000);
      const size_t d = svg.find(u" d=\"") + 4;
      const String data = svg.substr(d, svg.find(u'"', d) - d);
      if (LinesAsL(ToUTF8(data)) != ToUTF8(drawn.AsString())) {
        ++differ;
        ADD_FAILURE() << "glyph " << i << ": " << ToUTF8(data) << " / " << ToUTF8(drawn.AsString());
      }
    }
  }
}

}  // namespace
