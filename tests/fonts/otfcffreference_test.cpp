// Installed OpenType fonts with CFF outlines, loaded as TrueType outlines,
// against what the reference reader draws and reads in them
// (tests/fixtures/fonts/cffreference.txt, written by tools/golden/cffreference.py),
// and a seac composite (tests/fixtures/fonts/seac.otf, tools/golden/seacfont.py).
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "fonts/cfffont.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "tests/fonts/cfftestutil.h"
#include "tests/fonts/fonttestutil.h"

namespace {


struct TCFFReference {
  std::string Path;
  bool CID = false;
  Integer Glyphs = 0;
  std::string Names, Advances, CmapCrc;
  size_t CmapCount = 0;
  std::vector<std::pair<Cardinal, Cardinal>> CmapCodes;  // ranges
  std::vector<std::pair<Integer, TRefOutline>> Outlines;
};


std::vector<TCFFReference> ReadReference() {
  std::vector<TCFFReference> refs;
  ReadKeyedLines("tests/fixtures/fonts/cffreference.txt", [&](const std::string& key, std::istringstream& s) {
    if (key == "font") {
      refs.emplace_back();
      int cid = 0;
      s >> refs.back().Path >> cid;
      refs.back().CID = cid;
    } else if (key == "glyphs") {
      s >> refs.back().Glyphs;
    } else if (key == "names") {
      s >> refs.back().Names;
    } else if (key == "advances") {
      s >> refs.back().Advances;
    } else if (key == "cmap") {
      s >> refs.back().CmapCount >> refs.back().CmapCrc;
      std::string range;
      while (s >> range) {
        Cardinal a = 0, b = 0;
        std::sscanf(range.c_str(), "%u-%u", &a, &b);
        refs.back().CmapCodes.push_back({a, b});
      }
    } else if (key == "outline") {
      Integer glyph = 0;
      s >> glyph;
      refs.back().Outlines.push_back({glyph, ParseOutline(s)});
    }
  });
  return refs;
}



class OTFCFFReference : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitFontTests();
    InitializeFonts();
  }
};

TEST_F(OTFCFFReference, InstalledFontsReadLikeTheReference) {
  const std::vector<TCFFReference> refs = ReadReference();
  ASSERT_FALSE(refs.empty());
  size_t checked = 0;
  for (const TCFFReference& ref : refs) {
    if (access(ref.Path.c_str(), R_OK) != 0) continue;
    ++checked;
    SCOPED_TRACE(ref.Path);
    TOTFFont font;
    font.LoadFromFile(UTF8ToString(ref.Path));
    ASSERT_TRUE(font.IsTrueType());
    ASSERT_EQ(font.Glyf->GlyphCount(), ref.Glyphs);
    std::string names, advances;
    for (Integer g = 0; g < ref.Glyphs; ++g) {
      names += ToUTF8(font.GetGlyphName(g)) + "\n";
      advances += std::to_string(font.GetAdvanceWidth(g)) + "\n";
    }
    if (!ref.CID) EXPECT_EQ(Crc(names), ref.Names);
    EXPECT_EQ(Crc(advances), ref.Advances);
    // The CFF program alone, as a PDF file embeds it, gives the same advances
    // through its charstring widths and Private DICTs.
    {
      TFileStream file(UTF8ToString(ref.Path), fmOpenRead);
      TBytes bytes(size_t(file.Size()));
      file.ReadBuffer(bytes.data(), Integer(bytes.size()));
      TCFFFont program;
      program.LoadCFF(TableBytes(bytes, "CFF "));
      TOTFFont bare;
      bare.LoadFromCFF(program);
      std::string widths;
      for (Integer g = 0; g < ref.Glyphs; ++g) widths += std::to_string(bare.GetAdvanceWidth(g)) + "\n";
      EXPECT_EQ(Crc(widths), ref.Advances) << "charstring widths";
    }
    // Every code of the reference's best map maps to the same glyph.
    std::string cmap;
    for (const auto& [first, last] : ref.CmapCodes)
      for (Cardinal c = first; c <= last; ++c)
        cmap += std::to_string(c) + " " + std::to_string(font.Cmap->CharToGlyph(c)) + "\n";
    EXPECT_EQ(Crc(cmap), ref.CmapCrc);
    for (const auto& [glyph, outline] : ref.Outlines)
      EXPECT_EQ(OutlineFault(font.Glyf->Glyphs[size_t(glyph)], outline), "") << "glyph " << glyph;
    // Glyph pictures work on the converted outlines.
    EXPECT_NE(font.Glyf->Glyphs[size_t(ref.Glyphs - 1)].AsSVG(*font.Glyf, u"", 1000).find(u"<path"), String::npos);
    // The saved font lists the same glyphs with valid checksums, as TrueType
    // and as WOFF.
    TOTFFont back;
    const TBytes saved = SaveSfnt(font);
    EXPECT_EQ(ChecksumFault(saved), "");
    EXPECT_EQ(ChecksumFault(WOFFToSfnt(SaveWOFF(font))), "");
    back.LoadFromBytes(saved);
    EXPECT_EQ(back.Glyf->GlyphCount(), ref.Glyphs);
    if (!ref.CID) EXPECT_EQ(back.GetGlyphName(ref.Glyphs - 1), font.GetGlyphName(ref.Glyphs - 1));
  }
  if (!checked) GTEST_SKIP() << "none of the fonts is installed";
}

TEST_F(OTFCFFReference, SeacDrawsBaseAndAccent) {
  // Aacute is "endchar" with the operands 200 220 65 194: A at the origin and
  // acute moved by (200, 220).
  TOTFFont font;
  font.LoadFromFile(u"tests/fixtures/fonts/seac.otf");
  auto glyph = [&](const char16_t* name) -> const TOTFGlyph& {
    for (Integer g = 0; g < font.Glyf->GlyphCount(); ++g)
      if (font.GetGlyphName(g) == name) return font.Glyf->Glyphs[size_t(g)];
    throw Exception(u"no glyph");
  };
  auto expected = OnCurveContours(glyph(u"A"));
  for (auto c : OnCurveContours(glyph(u"acute"))) {
    for (auto& p : c) p.first += 200, p.second += 220;
    expected.push_back(c);
  }
  EXPECT_EQ(OnCurveContours(glyph(u"Aacute")), expected);
  EXPECT_FALSE(glyph(u"Aacute").Empty);
}

}  // namespace
