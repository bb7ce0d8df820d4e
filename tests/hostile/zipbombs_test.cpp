// Packages whose main part inflates a thousand times past what it holds, through
// each zip-package converter: every one ends in the zip reader's "too large"
// error before the part's memory is taken. The time and the process's peak
// memory of each are printed (the figures for the README).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "convert/oodocument.h"
#include "hostiletest.h"
#include "tests/zip/zipbomb.h"
#include "zip/zipfile.h"

namespace {

struct TBombFormat {
  const char16_t* Key;
  std::vector<TBombPart> Others;
  // The main part: its name, and the text around the run.
  TBombPart Main;
};

// The smallest packages that reach each format's main part (tools/gen/zip_bombs.py
// writes the same ones as files).
std::vector<TBombFormat> BombFormats() {
  const std::string types = "<Types><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
  return {
      {u"DOCX",
       {{"[Content_Types].xml", types},
        {"_rels/.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"officeDocument\" Target=\"word/document.xml\"/>"
         "</Relationships>"}},
       {"word/document.xml",
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r>"
        "<w:t>",
        0, "</w:t></w:r></w:p></w:body></w:document>"}},
      {u"XLSX",
       {{"[Content_Types].xml", types},
        {"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "</Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>"}},
       {"xl/sharedStrings.xml", "<sst><si><t>", 0, "</t></si></sst>"}},
      {u"PPTX",
       {{"ppt/presentation.xml",
         "<p:presentation><p:sldMasterIdLst/><p:sldIdLst><p:sldId r:id=\"rId2\"/></p:sldIdLst>"
         "<p:sldSz cx=\"9144000\" cy=\"6858000\"/></p:presentation>"},
        {"ppt/_rels/presentation.xml.rels",
         "<Relationships><Relationship Id=\"rId2\" Type=\"slide\" Target=\"slides/slide1.xml\"/></Relationships>"}},
       {"ppt/slides/slide1.xml", "<p:sld><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>", 0,
        "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>"}},
      {u"EPUB",
       {{"mimetype", "application/epub+zip"},
        {"META-INF/container.xml",
         "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>"},
        {"OEBPS/content.opf",
         "<package><manifest><item id=\"c1\" href=\"ch1.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
         "<spine><itemref idref=\"c1\"/></spine></package>"}},
       {"OEBPS/ch1.xhtml", "<html><body><p>", 0, "</p></body></html>"}},
      {u"SXC",
       {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}},
       {"content.xml",
        "<office:document-content><office:body><office:spreadsheet><table:table><table:table-row>"
        "<table:table-cell><text:p>",
        0,
        "</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
        "</office:document-content>"}},
  };
}

}  // namespace

TEST(ZipBombs, EveryPackageEndsTooLargeBeforeInflating) {
  struct TBomb {
    const char* What;
    uint64_t Blocks;
    int Noise;
    bool Zip64;
  };
  // 950 MB at 980:1 in a 0.97 MB file; 64 MiB at 1,005:1 (past the ratio); an
  // honest 5 GiB part in the 64-bit form, which read as damage before.
  const TBomb bombs[] = {{"950 MB", 906, 16, false}, {"ratio", 64, 0, false}, {"5 GiB zip64", 5 * 1024, 40, true}};
  StartConverters();
  for (const TBombFormat& f : BombFormats())
    for (const TBomb& b : bombs) {
      std::vector<TBombPart> parts = f.Others;
      parts.push_back(f.Main);
      parts.back().Blocks = b.Blocks;
      parts.back().Noise = b.Noise;
      const TBytes archive = BombArchive(parts, b.Zip64);
      ResetPeakMemory();
      const auto start = std::chrono::steady_clock::now();
      String message;
      try {
        ConvertBytes(f.Key, archive);
      } catch (const Exception& e) {
        message = e.Message();
      }
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      const std::string what = ToUTF8(f.Key) + " " + b.What;
      EXPECT_EQ(message.find(u"Zip entry \"" + UTF8ToString(f.Main.Name) + u"\" is too large: "), 0u)
          << what << ": " << ToUTF8(message);
      std::printf("%-16s %8.2f MB file: error after %7.1f ms, peak memory %6.1f MB\n", what.c_str(),
                  double(archive.size()) / 1e6, ms, PeakMemoryMB());
    }
}

// The package limits stand on every package the base opens.
TEST(ZipBombs, PackagesOpenWithTheirLimits) {
  TOODocument d;
  d.LoadFromBytes(BombArchive({{"a.xml", "<a/>"}}));
  EXPECT_EQ(d.Zip()->MaxEntrySize(), kOOMaxPartSize);
  EXPECT_EQ(d.Zip()->MaxStreamedEntrySize(), kOOMaxStreamedPartSize);
  EXPECT_EQ(d.Zip()->MaxOutput(), kOOMaxPackageSize);
}
