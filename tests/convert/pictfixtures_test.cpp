// The pictures of tests/fixtures/pict against the golden tables that
// tools/golden/pict_fixtures.py wrote with them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "convert/pictimage.h"
#include "picttest.h"
#include "rtl/sysutils.h"

namespace {

// The path is relative, so the tests find their data only when run from the directory that holds
// tests/.
const char* const kPictFolder = "tests/fixtures/pict/";

// A file that cannot be opened yields no rows, because the first getline fails. That is why the
// drawing and pixel tests assert that their table is not empty before they loop over it.
std::vector<std::vector<std::string>> PictTable(const std::string& AName) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream f(kPictFolder + AName);
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream s(line);
    std::string cell;
    while (std::getline(s, cell, '\t')) cells.push_back(cell);
    while (cells.size() < 5) cells.emplace_back();
    rows.push_back(cells);
  }
  return rows;
}

String PictFile(const std::string& AName) {
  TPictImage d;
  d.LoadFromFile(UTF8ToString(kPictFolder + AName + ".pict"));
  return d.GetHTML();
}

// The name must follow a space or a quote, so asking for "x" does not hit the end of rx="8". A
// missing attribute gives an empty string, which the callers take as "not there". AName goes into
// the pattern unescaped, so it has to be a plain word.
std::string PictAttr(const std::string& ATag, const std::string& AName) {
  std::smatch m;
  const std::regex re("[ \"]" + AName + "=\"([^\"]*)\"");
  return std::regex_search(ATag, m, re) ? m[1].str() : std::string();
}

// Letters and numbers of path data or a list of numbers; numbers agree within
// a hundredth.
bool PictSameGeometry(const std::string& A, const std::string& B) {
  // Whatever is neither a letter nor part of a number is dropped, so "M2 1L4 3" and "M 2,1 L 4,3"
  // split into the same tokens.
  const std::regex token("[A-Za-z]|-?[0-9]*\\.?[0-9]+");
  auto split = [&token](const std::string& S) {
    std::vector<std::string> t;
    for (auto i = std::sregex_iterator(S.begin(), S.end(), token); i != std::sregex_iterator(); ++i)
      t.push_back(i->str());
    return t;
  };
  const std::vector<std::string> a = split(A), b = split(B);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Letters must be equal including case, since in path data L is absolute and l relative.
    const bool letter = isalpha(static_cast<unsigned char>(a[i][0]));
    if (letter ? a[i] != b[i] : std::fabs(std::stod(a[i]) - std::stod(b[i])) > 0.01) return false;
  }
  return true;
}

// One drawn element, with its members in the order of the table's columns 1 to 4; column 0 names
// the picture.
struct TPictElement {
  std::string Tag, Paint, Geometry, Extra;
};

// The drawn elements of our SVG in the golden table's terms, in document order.
std::vector<TPictElement> PictElements(const String& ASvg) {
  const std::string svg = ToUTF8(ASvg);
  std::vector<TPictElement> res;
  // The groups are the element name, the data of a path directly inside a clipPath, and the text
  // after the tag. Taking the inner path in the same match keeps it from being counted again as a
  // drawn path.
  const std::regex element("<(path|rect|ellipse|text|clipPath)\\b[^>]*>(?:<path d=\"([^\"]*)\"/>)?([^<]*)");
  // A real fill wins over a stroke. Without one, stroke="#ff0000" stroke-width="2" becomes "stroke
  // #ff0000 2".
  auto paintOf = [](const std::string& T) {
    const std::string fill = PictAttr(T, "fill");
    return !fill.empty() && fill != "none" ? "fill " + fill
                                           : "stroke " + PictAttr(T, "stroke") + " " + PictAttr(T, "stroke-width");
  };
  for (auto i = std::sregex_iterator(svg.begin(), svg.end(), element); i != std::sregex_iterator(); ++i) {
    const std::string tag = (*i)[1], t = (*i)[0];
    TPictElement e{tag == "clipPath" ? "clip" : tag, paintOf(t), "", ""};
    if (tag == "path") {
      e.Geometry = PictAttr(t, "d");
    } else if (tag == "rect") {
      e.Geometry = PictAttr(t, "x") + " " + PictAttr(t, "y") + " " + PictAttr(t, "width") + " " + PictAttr(t, "height");
      if (!PictAttr(t, "rx").empty()) e.Geometry += " " + PictAttr(t, "rx") + " " + PictAttr(t, "ry");
    } else if (tag == "ellipse") {
      e.Geometry = PictAttr(t, "cx") + " " + PictAttr(t, "cy") + " " + PictAttr(t, "rx") + " " + PictAttr(t, "ry");
    } else if (tag == "clipPath") {
      // A clip has no paint, so its id takes that place and ties the row to one clipPath.
      e.Paint = PictAttr(t, "id");
      e.Geometry = (*i)[2];
    } else {
      const std::string style = PictAttr(t, "style");
      std::smatch m;
      // The style holds family, size and colour in this fixed order. For 12 pixel Arial and the
      // text v, Extra becomes "Arial;12;v", while the colour goes to Paint.
      std::regex_search(style, m, std::regex("font-family: '([^']*)';font-size:([0-9]+)px;fill:(#[0-9a-f]+);"));
      e.Paint = "fill " + m[3].str();
      e.Geometry = PictAttr(t, "x") + " " + PictAttr(t, "y");
      e.Extra = m[1].str() + ";" + m[2].str() + ";" + (*i)[3].str();
    }
    res.push_back(e);
  }
  return res;
}

}  // namespace

// Rows are matched against elements of the same kind in document order; the order between
// different kinds is not checked.
TEST_F(PictImage, DrawingFixturesGiveTheirGeometry) {
  const auto table = PictTable("draw.tsv");
  ASSERT_FALSE(table.empty());
  std::map<std::string, std::vector<TPictElement>> got;
  for (const auto& row : table) {
    SCOPED_TRACE(row[0] + " " + row[1] + " " + row[3]);
    // Each picture is converted once and its list kept, because matched elements are erased from
    // it as the rows go by.
    if (!got.count(row[0])) got[row[0]] = PictElements(PictFile(row[0]));
    std::vector<TPictElement>& list = got[row[0]];
    // The first element of the row's kind not yet matched.
    auto it = std::find_if(list.begin(), list.end(), [&row](const TPictElement& e) { return e.Tag == row[1]; });
    ASSERT_NE(it, list.end());
    EXPECT_EQ(it->Paint, row[2]);
    EXPECT_TRUE(PictSameGeometry(it->Geometry, row[3])) << it->Geometry;
    EXPECT_EQ(it->Extra, row[4]);
    // Erasing makes the next row of this kind meet the next element, and leaves only
    // undrawn-in-the-table elements for the check at the end.
    list.erase(it);
  }
  // rest[0] is evaluated only when the expectation fails, that is when rest has an element.
  for (const auto& [name, rest] : got) EXPECT_TRUE(rest.empty()) << name << " draws more: " << rest[0].Tag;
}

TEST_F(PictImage, PixelFixturesGiveTheirPixels) {
  const auto table = PictTable("pixels.tsv");
  ASSERT_FALSE(table.empty());
  for (const auto& row : table) {
    SCOPED_TRACE(row[0] + " (" + row[4] + ")");
    const std::vector<TPictDecoded> img = PictImages(PictFile(row[0]));
    ASSERT_EQ(img.size(), 1u);
    EXPECT_EQ(img[0].Width, std::stoi(row[1]));
    EXPECT_EQ(img[0].Height, std::stoi(row[2]));
    std::vector<Byte> rgba;
    // Pixels are ARGB numbers, while the checksum runs over bytes in the order R, G, B, A:
    // 0xFFFF0000 becomes FF 00 00 FF.
    for (Cardinal c : img[0].Pixels) rgba.insert(rgba.end(), {Byte(c >> 16), Byte(c >> 8), Byte(c), Byte(c >> 24)});
    char crc[9];
    // Eight hex digits with leading zeros and the terminator fill the nine characters exactly.
    snprintf(crc, sizeof crc, "%08lx", crc32(0, rgba.data(), uInt(rgba.size())));
    EXPECT_EQ(crc, row[3]);
  }
}

// A picture through the registry of readers, by its extension, also with the
// 512-byte header: the same as the picture bytes alone.
TEST_F(PictImage, FileAndBytesGiveTheSameSVG) {
  TFileStream f(UTF8ToString(std::string(kPictFolder) + "draw_misc.pict"), fmOpenRead);
  TBytes all(size_t(f.Size()));
  f.ReadBuffer(all, Int64(all.size()));
  EXPECT_EQ(TPictImage::PICTtoSVG(TBytes(all.begin() + 512, all.end()), TRectF(), String(), false),
            PictFile("draw_misc"));
}

// Every fixture cut short anywhere still gives a whole SVG document.
TEST_F(PictImage, CutFixturesStillConvert) {
  for (const auto& row : PictTable("pixels.tsv")) {
    SCOPED_TRACE(row[0]);
    TFileStream f(UTF8ToString(kPictFolder + row[0] + ".pict"), fmOpenRead);
    TBytes all(size_t(f.Size()));
    f.ReadBuffer(all, Int64(all.size()));
    for (size_t k = 0; k < 29; ++k) {
      // The cuts spread over the bytes after the header, and k % 3 shifts them so that they do not
      // keep to one alignment. For a file of 1024 bytes and k = 10 this is 512 + 176 + 1 = 689.
      const size_t n = 512 + (all.size() - 512) * k / 29 + k % 3;
      const String svg = TPictImage::PICTtoSVG(TBytes(all.begin() + 512, all.begin() + n), TRectF(), String(), false);
      ASSERT_EQ(svg.find(u"<svg"), 0u) << n;
      ASSERT_EQ(svg.rfind(u"</svg>"), svg.size() - 6) << n;
    }
  }
}
