// Character maps and colour spaces of real PDF files against other tools:
// pdfminer's ToUnicode and encoding tables, fontTools' glyph-name rule,
// pdfimages' colour families, ghostscript's and python's tint transforms
// (tools/golden/pdf_maps.py, tools/golden/pdf_color_fixtures.sh).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfcmap.h"
#include "pdf/pdfcolorspace.h"
#include "pdf/pdfdocument.h"
#include "pdf/readers_init.h"

namespace {

// A "-" gives no bytes: fields are split at white space, so an empty one could not be told from a
// missing one. Digits are taken in pairs, "0041" giving the bytes 00 and 41, and an odd last digit
// is dropped.
TBytes HexBytes(const std::string& h) {
  TBytes b;
  if (h == "-") return b;
  for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(Byte(std::stoi(h.substr(i, 2), nullptr, 16)));
  return b;
}

// Joins each two bytes, high byte first, into one UTF-16 unit, so "00660069" becomes "fi". An odd
// last byte is dropped.
String HexText(const std::string& h) {
  const TBytes b = HexBytes(h);
  String s;
  for (size_t i = 0; i + 1 < b.size(); i += 2) s.push_back(Char(b[i] << 8 | b[i + 1]));
  return s;
}

// Unwraps one level of indirect object, so that callers can test the exact type of what is inside.
// A missing object comes back as null.
TPDFObject* Value(TPDFDocument* d, Integer n) {
  TPDFObject* o = d->GetObject(n, 0);
  if (o && o->IsExactly<TPDFIndirectObject>()) o = static_cast<TPDFIndirectObject*>(o)->Value;
  return o;
}

const char* Family(TPDFColorSpace* s) {
  if (s->Is<TPDFIndexedColorSpace>()) return "index";
  if (s->Is<TPDFICCColorSpace>()) return "icc";
  if (s->Is<TPDFSeparationColorSpace>()) return "sep";
  if (s->Is<TPDFDeviceCMYKColorSpace>()) return "cmyk";
  if (s->Is<TPDFDeviceGrayColorSpace>()) return "gray";
  if (s->Is<TPDFDeviceRGBColorSpace>()) return "rgb";
  return "other";
}

TEST(PDFMaps, FixturesMatchTheReferenceTools) {
  InitializeCore();
  InitializeFonts();
  InitializeDocumentReaders();
  std::ifstream in("tests/pdf/golden/maps.txt");
  ASSERT_TRUE(in.good());
  std::map<std::string, std::unique_ptr<TPDFDocument>> docs;
  // Loads each file once: operator[] makes an empty slot for a new name, and only an empty slot is
  // filled. The documents live to the end of the test, so pointers into them stay usable.
  auto doc = [&docs](const std::string& name) {
    auto& d = docs[name];
    if (!d) {
      d = std::make_unique<TPDFDocument>();
      d->LoadFromFile(UTF8ToString("tests/fixtures/pdf/" + name));
    }
    return d.get();
  };
  // State carried between lines: a "tounicode" line sets the map, and the "c" lines after it are
  // checked against it until the next one replaces it. The order of the lines therefore matters.
  std::unique_ptr<TPDFCMap> map;
  std::string mapName;
  Integer maps = 0, codes = 0, encodings = 0, images = 0, tints = 0, names = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string kind, file;
    ls >> kind;
    if (kind == "c") {
      std::string code, text;
      ls >> code >> text;
      ASSERT_TRUE(map);
      const Cardinal c = Cardinal(std::stoul(code, nullptr, 16));
      // The code goes in high byte first: 0x0102 is the bytes 01 02 in a map of two-byte codes,
      // while other maps get the low byte alone.
      const TBytes bytes = map->CodeBytes == 2 ? TBytes{Byte(c >> 8), Byte(c)} : TBytes{Byte(c)};
      // A code keeps all its UTF-16 units: "ffi" decodes as "ffi".
      EXPECT_EQ(map->DecodeText(bytes), HexText(text)) << mapName << " code " << code;
      ++codes;
      continue;
    }
    if (kind == "agl") {
      // fontTools' rule for "uni" and "u" names; a name of more than two
      // groups does not fit the map's two units and gives nothing.
      std::string name, value;
      ls >> name >> value;
      Integer u = 0, u2 = 0;
      PDFGlyphNameToUnicode(UTF8ToString(name), u, u2);
      String got;
      if (u) got.push_back(Char(u));
      if (u2) got.push_back(Char(u2));
      if (name == "uni004100420043")
        EXPECT_EQ(got, u"") << name;
      else
        EXPECT_EQ(got, HexText(value)) << name;
      ++names;
      continue;
    }
    // The kinds from here on name a file and an object; "c" and "agl" lines do not, so they have
    // to be handled before this read.
    Integer obj = 0;
    ls >> file >> obj;
    TPDFDocument* d = doc(file);
    TPDFObject* o = Value(d, obj);
    ASSERT_NE(o, nullptr) << line;
    if (kind == "tounicode") {
      Integer cb = 0;
      ls >> cb;
      ASSERT_TRUE(o->IsExactly<TPDFStreamObject>());
      map.reset(static_cast<TPDFStreamObject*>(o)->ReadToUnicodeMap());
      mapName = file + " " + std::to_string(obj);
      EXPECT_EQ(map->CodeBytes, cb) << mapName;
      ++maps;
    } else if (kind == "encoding") {
      ASSERT_TRUE(o->IsExactly<TPDFDictionary>());
      TPDFCMap m(static_cast<TPDFDictionary*>(o));
      const bool win = m.Kind == 2;
      // The line must hold 256 hex values, one per code; with fewer, std::stoul throws on the
      // empty string and the test fails.
      for (Integer c = 0; c < 256; ++c) {
        std::string v;
        ls >> v;
        const Cardinal want = Cardinal(std::stoul(v, nullptr, 16));
        // pdfminer's WinAnsi table leaves the control codes and the five bytes
        // Windows-1252 does not define unmapped; the code page gives them the
        // control characters of the same number.
        if (win && want == 0 && (c < 32 || c == 127 || c == 129 || c == 141 || c == 143 || c == 144 || c == 157)) {
          EXPECT_EQ(m.FMap[size_t(c)], Cardinal(c)) << file << " code " << c;
          continue;
        }
        // pdfminer reads the no-break space and the soft hyphen as a space;
        // the code page keeps them.
        if (win && (c == 160 || c == 173) && want == 32) {
          EXPECT_EQ(m.FMap[size_t(c)], Cardinal(c)) << file << " code " << c;
          continue;
        }
        EXPECT_EQ(m.FMap[size_t(c)], want) << file << " " << obj << " code " << c;
      }
      ++encodings;
    } else if (kind == "image") {
      std::string color;
      Integer comp = 0;
      ls >> color >> comp;
      ASSERT_TRUE(o->IsExactly<TPDFStreamObject>());
      auto* s = static_cast<TPDFStreamObject*>(o);
      std::unique_ptr<TPDFColorSpace> cs(ResolveColorSpace(d, s->Dict->GetObject(u"ColorSpace"), String()));
      EXPECT_STREQ(Family(cs.get()), color.c_str()) << line;
      EXPECT_EQ(cs->InComponentCount(), comp) << line;
      ++images;
    } else if (kind == "palette") {
      std::string hex;
      ls >> hex;
      const TBytes look = HexBytes(hex);
      auto* s = static_cast<TPDFStreamObject*>(o);
      std::unique_ptr<TPDFColorSpace> cs(ResolveColorSpace(d, s->Dict->GetObject(u"ColorSpace"), String()));
      ASSERT_TRUE(cs->Is<TPDFIndexedColorSpace>());
      auto* ix = static_cast<TPDFIndexedColorSpace*>(cs.get());
      const size_t n = look.size() / 3;
      for (size_t i = 0; i < 256; ++i) {
        // Entries past the end of the table are expected to repeat entry 0: 6 bytes give n = 2, so
        // entries 2 to 255 must equal the first colour. Colours are opaque ARGB, the bytes 12 34
        // 56 becoming 0xFF123456.
        const size_t k = i < n ? i : 0;
        const Cardinal want = 0xFF000000u | Cardinal(look[3 * k]) << 16 | Cardinal(look[3 * k + 1]) << 8 | look[3 * k + 2];
        ASSERT_EQ(ix->Palette[i], want) << line << " entry " << i;
      }
    } else if (kind == "tint") {
      Integer t = 0;
      std::string argb;
      ls >> t >> argb;
      std::unique_ptr<TPDFColorSpace> cs(ResolveColorSpace(d, o, String()));
      ASSERT_TRUE(cs->Is<TPDFSeparationColorSpace>()) << line;
      const Cardinal want = Cardinal(std::stoul(argb, nullptr, 16)), got = cs->ConvertColor(Cardinal(t));
      // Alpha must match exactly, while blue, green and red may each differ by 1. The channels
      // become signed before the subtraction, since 0x7F - 0x80 has to give -1 and not a huge
      // unsigned number.
      EXPECT_EQ(got >> 24, want >> 24) << line;
      for (int shift = 0; shift < 24; shift += 8)
        EXPECT_LE(std::abs(Integer(got >> shift & 0xFF) - Integer(want >> shift & 0xFF)), 1)
            << line << " got " << std::hex << got;
      ++tints;
    }
  }
  // These floors keep the test from passing on a table that is empty or has lost one of the
  // counted kinds.
  EXPECT_GT(maps, 5);
  EXPECT_GT(codes, 50);
  EXPECT_GT(encodings, 2);
  EXPECT_GT(images, 6);
  EXPECT_GT(tints, 100);
  EXPECT_GT(names, 10);
}

}  // namespace
