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
#include "fonts/otflayout.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_hmtx.h"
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

// Outlines converted on demand give the subset and the whole font a load
// converting every glyph gives, byte for byte: the seac fixture (its composite
// reads two other charstrings) and installed fonts of the reference.
TEST_F(OTFCFFReference, DeferredOutlinesSaveAsAFullLoad) {
  struct Case {
    const char* Path;
    std::vector<Cardinal> Codes;  // the characters a page draws
  } const cases[] = {
      {"tests/fixtures/fonts/seac.otf", {0xC1}},
      {"/usr/share/fonts/opentype/freefont/FreeSerif.otf", {'A', 'g', 0xE9, 0x20AC, ' '}},
      {"/usr/share/fonts/opentype/urw-base35/C059-Roman.otf", {'Q', 'x', 0xC5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    ASSERT_EQ(access(c.Path, R_OK), 0);
    TOTFFont full, lazy;
    lazy.DeferOutlines = true;
    full.LoadFromFile(UTF8ToString(c.Path));
    lazy.LoadFromFile(UTF8ToString(c.Path));
    ASSERT_EQ(lazy.Glyf->GlyphCount(), full.Glyf->GlyphCount());
    EXPECT_TRUE(lazy.Glyf->Glyphs[1].Pending);
    for (TOTFFont* f : {&full, &lazy}) {
      f->Head->KeepDates = true;
      for (Cardinal code : c.Codes) f->Glyf->Glyphs[size_t(f->Cmap->CharToGlyph(code))].Used = true;
    }
    TOTFFont whole;
    whole.DeferOutlines = true;
    whole.LoadFromFile(UTF8ToString(c.Path));
    whole.Head->KeepDates = true;
    TOTFFont fullCopy;
    fullCopy.LoadFromFile(UTF8ToString(c.Path));
    fullCopy.Head->KeepDates = true;
    EXPECT_EQ(SaveSfnt(whole), SaveSfnt(fullCopy)) << "whole font";
    full.ClearUnusedGlyphs();
    lazy.ClearUnusedGlyphs();
    EXPECT_FALSE(lazy.Glyf->Glyphs[size_t(lazy.Cmap->CharToGlyph(c.Codes[0]))].Empty);
    EXPECT_EQ(SaveSfnt(lazy), SaveSfnt(full)) << "subset";
  }
  // Without advances of its own a font converts on load: the charstrings'
  // widths are its advances.
  TTestCFF spec;
  spec.CharStrings = {TCS().N(500).Op(14), TCS().N(600).N(0).N(0).Op(21).N(100).N(200).N(-100).Op(6).Op(14)};
  TOTFFont bare;
  bare.DeferOutlines = true;
  bare.LoadFromBytes(BuildSfnt(0x4F54544F, {{"CFF ", BuildCFF(spec)}, {"head", TestHead()},
                                            {"maxp", TestMaxp(2, 0x5000)}, {"hhea", TestHhea(0)}}));
  EXPECT_FALSE(bare.Glyf->Glyphs[1].Pending);
  EXPECT_FALSE(bare.Glyf->Glyphs[1].Empty);
  EXPECT_EQ(bare.GetAdvanceWidth(1), 600);
}

// The font editor reads deferred outlines glyph by glyph: a glyph read through
// ReadyGlyph is the one a full load converts and stays converted (with its side
// bearing), a picture leaves the record pending, shaped runs draw as in a full
// load, and a save after a few reads and an edit still writes every outline.
TEST_F(OTFCFFReference, DeferredOutlinesReadGlyphByGlyph) {
  const char* path = "/usr/share/fonts/opentype/freefont/FreeSerif.otf";
  ASSERT_EQ(access(path, R_OK), 0);
  TOTFFont full, lazy;
  lazy.DeferOutlines = true;
  full.LoadFromFile(UTF8ToString(path));
  lazy.LoadFromFile(UTF8ToString(path));
  const Integer A = full.Cmap->CharToGlyph('A'), g = full.Cmap->CharToGlyph('g');
  const Integer euro = full.Cmap->CharToGlyph(0x20AC);

  EXPECT_EQ(lazy.GlyphAsSVG(euro, u" ", 1000), full.GlyphAsSVG(euro, u" ", 1000));
  EXPECT_TRUE(lazy.Glyf->Glyphs[size_t(euro)].Pending);

  const TOTFGlyph* ready = lazy.ReadyGlyph(A);
  ASSERT_TRUE(ready);
  EXPECT_FALSE(ready->Pending);
  EXPECT_EQ(ready->Data, full.Glyf->Glyphs[size_t(A)].Data);
  EXPECT_EQ(lazy.Hmtx->Metrics[size_t(A)].lsb, full.Hmtx->Metrics[size_t(A)].lsb);
  EXPECT_EQ(lazy.ReadyGlyph(lazy.Glyf->GlyphCount()), nullptr);
  EXPECT_EQ(lazy.ReadyGlyph(-1), nullptr);

  for (TOTFFont* f : {&full, &lazy}) {
    f->Head->KeepDates = true;
    f->ReadyGlyph(g)->MovePoint(0, 7, -3);
  }
  THtLayout runs[2];
  String svgs[2];
  for (int i = 0; i < 2; ++i) {
    TOTFFont& f = i ? lazy : full;
    f.Layout(u"Agog\u20AC", 40, runs[i]);
    f.Shape(runs[i]);
    svgs[i] = runs[i].AsSVG(u"", u"");
  }
  EXPECT_EQ(svgs[1], svgs[0]);
  EXPECT_EQ(SaveSfnt(lazy), SaveSfnt(full));
}
