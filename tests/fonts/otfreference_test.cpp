// Installed fonts against what the reference reader saw in them
// (tests/fixtures/fonts/reference.txt, written by tools/golden/fontreference.py).
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <sstream>

#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_maxp.h"
#include "tests/fonts/fonttestutil.h"

namespace {

// Boils one cmap subtable down to its ids, its format, and the count and checksum of its
// code-to-glyph pairs. The defaulted equality compares all five members, so std::find in the test
// matches a map only when ids, format and mapping all agree.
struct TCmapDigest {
  Word Platform = 0, Encoding = 0, Format = 0;
  size_t Count = 0;
  std::string Crc;
  bool operator==(const TCmapDigest&) const = default;
};

// Names and Advances hold checksums in the form Crc() returns, not the values themselves, so a
// mismatch shows that something differs but not which glyph.
struct TFontReference {
  std::string Path;
  Integer Glyphs = 0;
  std::string Names, Advances;
  std::vector<TCmapDigest> Cmaps;
};

// A "font" line opens a new entry and the lines after it fill the last one, so it has to come
// before the keys that describe it. Cmap lines keep their file order, which the test compares
// against subtable order.
std::vector<TFontReference> ReadFontReference() {
  std::vector<TFontReference> refs;
  ReadKeyedLines("tests/fixtures/fonts/reference.txt", [&](const std::string& key, std::istringstream& s) {
    if (key == "font") {
      refs.emplace_back();
      s >> refs.back().Path;
    } else if (key == "glyphs") {
      s >> refs.back().Glyphs;
    } else if (key == "names") {
      s >> refs.back().Names;
    } else if (key == "advances") {
      s >> refs.back().Advances;
    } else if (key == "cmap") {
      TCmapDigest d;
      s >> d.Platform >> d.Encoding >> d.Format >> d.Count >> d.Crc;
      refs.back().Cmaps.push_back(d);
    }
  });
  return refs;
}

std::string Crc(const std::string& text) {
  char buf[9];
  // The mask keeps 32 bits where unsigned long is wider, so eight digits and the terminator fill
  // the nine bytes exactly.
  std::snprintf(buf, sizeof buf, "%08lx",
                crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())) & 0xFFFFFFFFul);
  return buf;
}

TCmapDigest Digest(TCMAPFormatTable* s) {
  TCmapDigest d{s->PlatformID, s->EncodingID, s->Format, 0, {}};
  // Formats from 8 up, except 14, are probed over all of Unicode, the others over 16 bits: format
  // 12 takes 1,114,112 lookups, format 4 takes 65,536.
  const Cardinal last = s->Format >= 8 && s->Format != 14 ? 0x10FFFF : 0xFFFF;
  std::string text;
  for (Cardinal c = 0; c <= last; ++c)
    if (const Word g = s->CharToGlyph(c)) {
      // Code 65 mapped to glyph 36 adds the line "65 36". Codes giving glyph 0 add nothing. This
      // layout feeds the checksum, so changing it invalidates the stored values.
      text += std::to_string(c) + " " + std::to_string(g) + "\n";
      ++d.Count;
    }
  d.Crc = Crc(text);
  return d;
}

std::vector<TCmapDigest> Digests(TOTFFont& font) {
  std::vector<TCmapDigest> out;
  for (Integer i = 0; i < font.Cmap->SubtableCount(); ++i) out.push_back(Digest(font.Cmap->Subtables(i)));
  return out;
}

std::string NamesCrc(TOTFFont& font, Integer glyphs) {
  std::string text;
  for (Integer g = 0; g < glyphs; ++g) {
    const String n = font.GetGlyphName(g);
    // Each character is cut to one byte. A nameless glyph still adds its newline, which keeps
    // later names at their glyph's position.
    for (Char c : n) text += char(c);
    text += "\n";
  }
  return Crc(text);
}

std::string AdvancesCrc(TOTFFont& font, Integer glyphs) {
  std::string text;
  for (Integer g = 0; g < glyphs; ++g) text += std::to_string(font.GetAdvanceWidth(g)) + "\n";
  return Crc(text);
}

TEST(OTFReference, InstalledFontsReadLikeTheReference) {
  InitFontTests();
  const std::vector<TFontReference> refs = ReadFontReference();
  ASSERT_FALSE(refs.empty());
  for (const TFontReference& ref : refs) {
    const String path = FontPath(ref.Path.c_str());
    if (path.empty()) {
      // A font that is not installed fails the test, but the remaining fonts are still checked.
      ADD_FAILURE() << "font not installed (tools/install-deps.sh test): " << ref.Path;
      continue;
    }
    SCOPED_TRACE(ref.Path);
    TOTFFont font;
    font.LoadFromFile(path);
    // Stops the whole test on a mismatch, since the checksums below run over ref.Glyphs glyphs.
    ASSERT_EQ(font.Maxp->numGlyphs, ref.Glyphs);
    EXPECT_EQ(NamesCrc(font, ref.Glyphs), ref.Names);
    EXPECT_EQ(AdvancesCrc(font, ref.Glyphs), ref.Advances);
    EXPECT_EQ(Digests(font), ref.Cmaps);

    // Saved as TrueType and as WOFF, the font keeps its advances and maps: every
    // map of the saved file is one of the original's, and only format 0 maps
    // beside a format 4 map are left out.
    const bool hasFormat4 = font.Cmap->Format4 != nullptr;
    for (bool woff : {false, true}) {
      SCOPED_TRACE(woff ? "WOFF" : "TrueType");
      TOTFFont back;
      if (woff) {
        TBytesStream S(SaveWOFF(font));
        back.LoadFromWOFFStream(S);
      } else {
        back.LoadFromBytes(SaveSfnt(font));
      }
      EXPECT_EQ(back.Maxp->numGlyphs, ref.Glyphs);
      EXPECT_EQ(AdvancesCrc(back, ref.Glyphs), ref.Advances);
      const std::vector<TCmapDigest> saved = Digests(back);
      // Checked in both directions: first that the save brought in no new or altered map, then
      // that it dropped none it should keep.
      for (const TCmapDigest& d : saved)
        EXPECT_NE(std::find(ref.Cmaps.begin(), ref.Cmaps.end(), d), ref.Cmaps.end())
            << "saved map " << d.Platform << " " << d.Encoding << " " << d.Format;
      for (const TCmapDigest& d : ref.Cmaps) {
        if (d.Format == 0 && hasFormat4) continue;
        EXPECT_NE(std::find(saved.begin(), saved.end(), d), saved.end())
            << "lost map " << d.Platform << " " << d.Encoding << " " << d.Format;
      }
    }
  }
}

}  // namespace
