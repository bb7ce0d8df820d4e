// Font programs of real files after the styled HTML, against pdffonts and the
// glyph counts fontTools gives the programs mutool extracts
// (tools/golden/pdf_fonts.py); and programs that fail to load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "fonts/otftables_maxp.h"
#include "pdf/pdfcmap.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdffont.h"
#include "pdf/readers_init.h"
#include "pdffilemaker.h"
#include "readerstest.h"

namespace {

namespace fs = std::filesystem;

class PDFFontPrograms : public TReadersTest {
 protected:

  static std::string FixturePath(const std::string& name) {
    for (const char* dir : {"tests/fixtures/pdf/", "tests/fixtures/pdf/fonts/", "tests/fixtures/pdf/render/"})
      if (fs::exists(dir + name + ".pdf")) return dir + name + ".pdf";
    return std::string();
  }
  // A font dictionary read in the document's context (its references resolve
  // to the document's objects) and loaded under the number.
  static TPDFFont* LoadIn(TPDFDocument& d, const std::string& dict, Integer number, TBytes& keep) {
    keep.assign(dict.begin(), dict.end());
    TPDFTokenizer L(keep);
    L.NextToken();
    TPDFObject* o = TPDFObject::ReadObject(L, &d);
    d.Objects.Add(o);
    return d.LoadFont(number, o);
  }
  // The object number of a font program stream of the document.
  static Integer ProgramNumber(TPDFDocument& d, StringView key) {
    for (Pointer p : d.Objects) {
      auto* o = static_cast<TPDFObject*>(p);
      if (!o->IsExactly<TPDFIndirectObject>()) continue;
      auto* v = static_cast<TPDFIndirectObject*>(o)->Value;
      if (v && v->Is<TPDFDictionary>() && static_cast<TPDFDictionary*>(v)->Has(key))
        return static_cast<TPDFDictionary*>(v)->Find(key)->Value->ObjNum;
    }
    return 0;
  }
};

TEST_F(PDFFontPrograms, FixturesMatchPdffontsAndFontTools) {
  std::vector<fs::path> goldens;
  for (auto& e : fs::directory_iterator("tests/pdf/golden/fonts")) goldens.push_back(e.path());
  std::sort(goldens.begin(), goldens.end());
  ASSERT_GE(goldens.size(), 8u);
  for (const fs::path& g : goldens) {
    const std::string name = g.stem().string();
    SCOPED_TRACE(name);
    TPDFDocument doc;
    doc.SetImagesEnabled(false);
    doc.LoadFromFile(UTF8ToString(FixturePath(name)));
    doc.GetStyledHTML();
    std::map<Integer, std::pair<bool, Integer>> expected;
    std::ifstream in(g);
    for (std::string l; std::getline(in, l);) {
      std::istringstream s(l);
      std::string kind;
      int obj, emb, glyphs;
      if (s >> kind >> obj >> emb >> glyphs && kind == "font") expected[obj] = {emb != 0, glyphs};
    }
    ASSERT_FALSE(expected.empty());
    for (auto& [obj, want] : expected) {
      SCOPED_TRACE(obj);
      TPDFFont* f = doc.GetFont(obj);
      ASSERT_TRUE(f);
      EXPECT_EQ(f->HasEmbeddedFont(), want.first);
      if (!f->EmbeddedFont) continue;
      ASSERT_TRUE(f->EmbeddedFont->Maxp);
      EXPECT_EQ(Integer(f->EmbeddedFont->Maxp->numGlyphs), want.second);
      // Listed under the subset name cut before "-" with the dictionary's number.
      EXPECT_TRUE(f->FontName.ends_with(IntToStr(obj))) << ToUTF8(f->FontName);
      EXPECT_EQ(f->EmbeddedFont->ProgramName(), f->FontName);
      EXPECT_NE(doc.EmbeddedFonts.IndexOf(f->EmbeddedFont), -1);
    }
    // No font the reference lists without a program has one here, and the
    // list holds nothing else.
    Integer withProgram = 0, pos = 0;
    while (TObject* o = doc.FontDictionary.NextObject(pos))
      if (auto* f = static_cast<TPDFFont*>(o); f->EmbeddedFont) {
        ++withProgram;
        EXPECT_TRUE(expected.count(f->ObjectNumber) && expected[f->ObjectNumber].first) << f->ObjectNumber;
      }
    EXPECT_EQ(withProgram, doc.EmbeddedFonts.Count());
    // The faces of the programs are in the style sheet.
    EXPECT_EQ(Integer(std::count_if(expected.begin(), expected.end(), [](auto& e) { return e.second.first; })),
              withProgram);
    const String css = doc.GetCSS();
    for (Integer i = 0; i < doc.EmbeddedFonts.Count(); ++i)
      EXPECT_NE(css.find(u"@font-face {font-family: '" +
                         static_cast<TOTFFont*>(doc.EmbeddedFonts.Items(i))->ProgramName() + u"'"),
                String::npos);
  }
}

TEST_F(PDFFontPrograms, FailingProgramsLeaveTheFontWithoutOne) {
  // Programs that cannot load: no half font in the list, the text still shown.
  const struct {
    const char* Name;
    const char* Key;
    const char* Subtype;
    const char* Kind;
  } cases[] = {{"TrueType garbage", "FontFile2", "", "TrueType"},
               {"Type 1 under the TrueType key", "FontFile2", "", "TrueType"},
               {"CFF garbage", "FontFile3", "/Subtype/Type1C", "Type1"},
               {"OpenType garbage", "FontFile3", "/Subtype/OpenType", "TrueType"},
               {"Type 1 garbage", "FontFile", "", "Type1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string program =
        std::string(c.Name).find("Type 1 under") == 0 ? "%!PS-AdobeFont-1.0: X" : std::string(200, '\x17');
    const std::string pdf = OnePagePDF(
        "BT /G 12 Tf 72 700 Td (Hi) Tj ET", "/MediaBox[0 0 612 792]/Resources<</Font<</G 16 0 R>>>>",
        {{16, std::string("<</Type/Font/Subtype/") + c.Kind +
                  "/BaseFont/ABCDEF+Broken-Bold/FirstChar 72/LastChar 105/FontDescriptor 17 0 R>>"},
         {17, std::string("<</Type/FontDescriptor/FontName/ABCDEF+Broken-Bold/Ascent 700/Descent -200/") + c.Key +
                  " 18 0 R>>"},
         {18, std::string("<<") + c.Subtype + "/Length " + std::to_string(program.size()) + ">>stream\n" + program +
                  "\nendstream"}});
    TPDFDocument doc;
    doc.SetImagesEnabled(false);
    doc.LoadFromBytes(TBytes(pdf.begin(), pdf.end()));
    const String html = doc.GetStyledHTML();
    TPDFFont* f = doc.GetFont(16);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->EmbeddedFont);
    EXPECT_EQ(doc.EmbeddedFonts.Count(), 0);
    EXPECT_EQ(f->FontName, u"ABCDEF+Broken");
    EXPECT_TRUE(f->Style.Contains(hfsBold));
    EXPECT_EQ(f->MissingWidth, 600);
    EXPECT_NE(html.find(u">Hi</p>"), String::npos);
  }
}

TEST_F(PDFFontPrograms, TrueTypeProgramsOfCIDFonts) {
  TPDFDocument doc;
  doc.SetImagesEnabled(false);
  doc.LoadFromFile(u"tests/fixtures/pdf/fonts/libreoffice-fonts.pdf");
  const Integer program = ProgramNumber(doc, u"FontFile2");
  ASSERT_GT(program, 0);
  const std::string cid = "<</Subtype/Type0/BaseFont/X/Encoding/Identity-H%s/DescendantFonts[<</Subtype/CIDFontType2"
                          "/FontDescriptor<</FontName/X/FontFile2 " +
                          std::to_string(program) + " 0 R>>>>]>>";
  auto with = [&](const std::string& extra) {
    std::string d = cid;
    d.replace(d.find("%s"), 2, extra);
    return d;
  };
  TBytes k1, k2;
  // Without ToUnicode the codes count from U+0020; with /Identity-H from U+0001.
  TPDFFont* base32 = LoadIn(doc, with(""), 901, k1);
  ASSERT_TRUE(base32 && base32->EmbeddedFont);
  EXPECT_EQ(doc.DecodeHexText({0, 3}, base32), u"\"");
  TPDFFont* base1 = LoadIn(doc, with("/ToUnicode/Identity-H"), 902, k2);
  ASSERT_TRUE(base1 && base1->EmbeddedFont);
  EXPECT_EQ(doc.DecodeHexText({0, 3}, base1), String(1, Char(3)));
  EXPECT_EQ(base1->FontName, u"X902");
  // The program stream points at its font; in text-only mode no program loads.
  TPDFDocument plain;
  plain.SetTextOnly(true);
  plain.LoadFromFile(u"tests/fixtures/pdf/fonts/libreoffice-fonts.pdf");
  plain.GetText(nullptr);
  EXPECT_EQ(plain.EmbeddedFonts.Count(), 0);
  EXPECT_GT(plain.FontDictionary.Count, 0);
}

}  // namespace
