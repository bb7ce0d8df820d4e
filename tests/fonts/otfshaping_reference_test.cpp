// Shaping of installed fonts against the golden table of tools/golden/shaping.py
// (the reference shaper's glyphs and positions, fontTools' kern pairs). Cases the
// table marks "differs" are differences by design; the reason stands beside them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "core/core_init.h"
#include "core/digests.h"
#include "fonts/fonts_init.h"
#include "fonts/otflayout.h"
#include "fonts/otftables_layout.h"
#include "tests/fonts/fonttestutil.h"

namespace {

std::string Hex(const TMD5Digest& D) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (Byte b : D) s += digits[b >> 4], s += digits[b & 15];
  return s;
}

String TextOf(const std::string& Codes) {
  String text;
  std::stringstream in(Codes);
  std::string code;
  while (std::getline(in, code, '.')) text += Char(std::stoi(code, nullptr, 16));
  return text;
}

THtLayout ShapeWith(TOTFFont& Font, const String& Text, const std::string& Options) {
  THtLayout run;
  Font.Layout(Text, 1000, run);
  std::stringstream in(Options);
  std::string o;
  while (std::getline(in, o, ',')) {
    if (o == "-kern") run.Flags.Exclude(lfKern);
    if (o == "-gpos") run.Flags.Exclude(lfGPOS);
    if (o.size() == 5 && o[0] == '+') run.Features.Include(FeatureNumber(OTFTag({o[1], o[2], o[3], o[4], 0})));
  }
  Font.Shape(run);
  return run;
}

struct TGolden {
  std::string Font;  // path below /usr/share/fonts
  std::vector<std::string> Lines;
};

// The golden table's lines grouped by font, fonts whose installed file differs
// from the one the table was made from left out.
std::vector<TGolden> ReadGolden(const std::string& Kind) {
  std::ifstream in("tests/fixtures/fonts/shaping.txt");
  EXPECT_TRUE(in) << "golden table missing";
  std::vector<TGolden> out;
  std::string line;
  bool usable = false;
  while (std::getline(in, line)) {
    if (line.rfind("font ", 0) == 0) {
      std::stringstream s(line.substr(5));
      std::string rel, md5;
      s >> rel >> md5;
      const String path = FontPath(rel.c_str());
      usable = false;
      if (path.empty()) continue;
      std::ifstream file(StringToUTF8(path), std::ios::binary);
      const TBytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      usable = Hex(MD5Digest(bytes)) == md5;
      if (usable) out.push_back({rel, {}});
    } else if (usable && line.rfind(Kind + " ", 0) == 0) {
      out.back().Lines.push_back(line.substr(Kind.size() + 1));
    }
  }
  std::erase_if(out, [](const TGolden& g) { return g.Lines.empty(); });
  return out;
}

std::unique_ptr<TOTFFont> Load(const std::string& Rel) {
  auto font = std::make_unique<TOTFFont>();
  font->LoadFromFile(FontPath(Rel.c_str()));
  return font;
}

// "<options> <text> = <expected> [| differs <reason>]"
struct TCase {
  std::string Options, Text, Expected;
  bool Differs = false;
};
TCase ParseCase(const std::string& Line) {
  TCase c;
  std::string rest = Line;
  const size_t bar = rest.find(" | differs ");
  if (bar != std::string::npos) c.Differs = true, rest = rest.substr(0, bar);
  const size_t eq = rest.find(" = ");
  std::stringstream head(rest.substr(0, eq));
  head >> c.Options >> c.Text;
  c.Expected = rest.substr(eq + 3);
  return c;
}

class ShapingReference : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeCore();
    InitializeFonts();
  }

  // Every case of a kind: what the engine gives, written as the table writes it.
  void Check(const std::string& Kind, std::string (*Format)(const THtLayout&)) {
    size_t checked = 0;
    for (const TGolden& g : ReadGolden(Kind)) {
      auto font = Load(g.Font);
      for (const std::string& line : g.Lines) {
        const TCase c = ParseCase(line);
        if (c.Differs) continue;
        EXPECT_EQ(Format(ShapeWith(*font, TextOf(c.Text), c.Options)), c.Expected) << g.Font << ": " << line;
        ++checked;
      }
    }
    if (!checked) GTEST_SKIP() << "no font of the golden table is installed";
  }
};

TEST_F(ShapingReference, KernPairsOfEverySubtable) {
  // A two-glyph run shaped with only lfKern: the second glyph's XOffset is the
  // value of the first subtable holding the pair.
  size_t checked = 0;
  for (const TGolden& g : ReadGolden("kern")) {
    auto font = Load(g.Font);
    ASSERT_TRUE(font->Kern);
    for (const std::string& line : g.Lines) {
      std::stringstream s(line);
      Word left;
      s >> left;
      std::string pair;
      while (s >> pair) {
        const size_t colon = pair.find(':');
        THtLayout run;
        run.Font = font.get();
        run.Flags = {lfKern};
        run.Glyphs = {{0, left}, {0, Word(std::stoi(pair.substr(0, colon)))}};
        font->Shape(run);
        ASSERT_EQ(run.Glyphs[1].XOffset, std::stoi(pair.substr(colon + 1))) << g.Font << " " << left << " " << pair;
        ++checked;
      }
    }
  }
  if (!checked) GTEST_SKIP() << "no font of the golden table is installed";
}

TEST_F(ShapingReference, SubstitutedGlyphs) {
  Check("gsub", [](const THtLayout& run) {
    std::string s;
    for (const THtLayoutGlyph& g : run.Glyphs) s += (s.empty() ? "" : " ") + std::to_string(g.GlyphIndex);
    return s;
  });
}

TEST_F(ShapingReference, PairAdjustedAdvances) {
  Check("advances", [](const THtLayout& run) {
    std::string s;
    for (const THtLayoutGlyph& g : run.Glyphs) s += (s.empty() ? "" : " ") + std::to_string(g.Advance);
    return s;
  });
}

TEST_F(ShapingReference, MarksPlacedOnTheirBase) {
  // Where GetPath draws each glyph, in font units and logical order: left to
  // right the pen plus the offset, right to left the width less what came before.
  Check("place", [](const THtLayout& run) {
    std::string s;
    Integer pen = 0;
    if (run.IsRightToLeft())
      for (const THtLayoutGlyph& g : run.Glyphs) pen += g.XOffset + g.Advance;
    for (const THtLayoutGlyph& g : run.Glyphs) {
      Integer x;
      if (run.IsRightToLeft()) {
        pen -= g.XOffset + g.Advance;
        x = pen;
      } else {
        x = pen + g.XOffset;
        pen = x + g.Advance;
      }
      s += (s.empty() ? "" : " ") + std::to_string(g.GlyphIndex) + "@" + std::to_string(x) + "," +
           std::to_string(g.YOffset);
    }
    return s;
  });
}

TEST_F(ShapingReference, KernedWordsWithinAUnitOfTheReference) {
  // Fonts with both a kern table and GPOS kerning kern each pair once: every
  // glyph starts within 1 font unit of where the reference shaper puts it.
  size_t checked = 0;
  for (const TGolden& g : ReadGolden("kerned")) {
    auto font = Load(g.Font);
    for (const std::string& line : g.Lines) {
      const TCase c = ParseCase(line);
      const THtLayout run = ShapeWith(*font, TextOf(c.Text), c.Options);
      std::stringstream want(c.Expected);
      std::string item;
      Integer pen = 0;
      size_t i = 0;
      for (; want >> item; ++i) {
        ASSERT_LT(i, run.Glyphs.size()) << g.Font << ": " << line;
        const THtLayoutGlyph& glyph = run.Glyphs[i];
        const Integer x = pen + glyph.XOffset;
        pen = x + glyph.Advance;
        const size_t at = item.find('@');
        EXPECT_EQ(glyph.GlyphIndex, std::stoi(item.substr(0, at))) << g.Font << ": " << line;
        EXPECT_NEAR(x, std::stoi(item.substr(at + 1)), 1) << g.Font << ": " << line << " glyph " << i;
      }
      EXPECT_EQ(i, run.Glyphs.size()) << g.Font << ": " << line;
      ++checked;
    }
  }
  if (!checked) GTEST_SKIP() << "no font of the golden table is installed";
}

TEST_F(ShapingReference, WidthOfAKernedPair) {
  // 40/2048 x (both advances + the kern value), all three from fontTools.
  for (const TGolden& g : ReadGolden("advance")) {
    auto font = Load(g.Font);
    std::map<Word, Integer> advance;
    for (const std::string& line : g.Lines) {
      std::stringstream s(line);
      Integer glyph, adv;
      s >> glyph >> adv;
      advance[Word(glyph)] = adv;
    }
    Integer kern = 0;
    for (const TGolden& k : ReadGolden("kern"))
      if (k.Font == g.Font)
        for (const std::string& line : k.Lines)
          if (line.rfind("36 ", 0) == 0) {
            const size_t at = line.find(" 57:");
            ASSERT_NE(at, std::string::npos);
            kern = std::stoi(line.substr(at + 4));
          }
    THtLayout run;
    ASSERT_TRUE(font->Layout(u"AV", 40, run));
    font->Shape(run);
    ASSERT_EQ(run.Glyphs[0].GlyphIndex, 36);
    ASSERT_EQ(run.Glyphs[1].GlyphIndex, 57);
    EXPECT_FLOAT_EQ(run.Width(), Single(40.0 / 2048 * (advance[36] + advance[57] + kern)));
    EXPECT_NE(kern, 0);
    return;
  }
  GTEST_SKIP() << "DejaVuSans.ttf of the golden table is not installed";
}

}  // namespace
