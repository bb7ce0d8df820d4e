// Test files assembled from object texts.
#pragma once

#include <cstdio>
#include <map>
#include <string>

// A PDF file assembled from object texts: "N 0 obj ... endobj" each, a classic
// table over them and a trailer.
struct TFileMaker {
  std::string Text = "%PDF-1.7\n";
  std::map<int, size_t> Offsets;
  void Obj(int n, const std::string& body, int gen = 0) {
    Offsets[n] = Text.size();
    Text += std::to_string(n) + " " + std::to_string(gen) + " obj\n" + body + "\nendobj\n";
  }
  // A table of the objects added since the last table, then the trailer.
  size_t Table(const std::string& trailer, std::map<int, size_t> entries = {}) {
    if (entries.empty()) entries = Offsets;
    size_t at = Text.size();
    Text += "xref\n";
    for (auto& [n, off] : entries) {
      char line[32];
      snprintf(line, sizeof line, "%010zu 00000 n \n", off);
      Text += std::to_string(n) + " 1\n" + line;
    }
    Text += "trailer\n" + trailer + "\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    return at;
  }
};

// A one-page file (MediaBox 612 x 792 points) around a content stream, with a
// fixed set of resources: /F1 Helvetica and /F2 Times-Roman (WinAnsi, no
// widths), /F3 a Type0 font whose codes 1, 2, 3 read as U+05D0, U+05D1, "A",
// /T3 a Type 3 font whose code 97 (a) is a procedure advancing 500 units, /Fm a
// form drawing "Form" at twice the size, /Fd a form drawing itself twice, /GD an
// ExtGState with the Darken blend mode. PageEntries replace the MediaBox entry;
// they come first, so a /Contents among them wins.
inline std::string OnePagePDF(const std::string& AContent, const std::string& APageEntries = "/MediaBox[0 0 612 792]",
                              const std::map<int, std::string>& AExtra = {}) {
  auto stream = [](const std::string& dict, const std::string& data) {
    return "<<" + dict + "/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream";
  };
  TFileMaker m;
  m.Obj(1, "<</Type/Catalog/Pages 2 0 R>>");
  m.Obj(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
  m.Obj(3, "<</Type/Page/Parent 2 0 R" + APageEntries + "/Resources 4 0 R/Contents 10 0 R>>");
  m.Obj(4,
        "<</Font<</F1 5 0 R/F2 6 0 R/F3 7 0 R/T3 11 0 R>>/XObject<</Fm 8 0 R/Fd 12 0 R>>"
        "/ExtGState<</GD<</BM/Darken>>>>/ColorSpace<</CS0/DeviceRGB"
        "/CS2[/DeviceN[/InkA/InkB]/DeviceCMYK<</FunctionType 2/Domain[0 1]/N 1>>]>>>>");
  m.Obj(5, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>");
  m.Obj(6, "<</Type/Font/Subtype/Type1/BaseFont/Times-Roman/Encoding/WinAnsiEncoding>>");
  m.Obj(7,
        "<</Type/Font/Subtype/Type0/BaseFont/Hebrew/Encoding/Identity-H/ToUnicode 9 0 R"
        "/DescendantFonts[<</Type/Font/Subtype/CIDFontType2/BaseFont/Hebrew/DW 1000/W[1[600 600 600]]>>]>>");
  m.Obj(8, stream("/Type/XObject/Subtype/Form/BBox[0 0 612 792]/Matrix[2 0 0 2 0 0]/Resources 4 0 R",
                  "BT /F1 12 Tf 10 10 Td (Form) Tj ET"));
  m.Obj(9, stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange "
                      "<0000> <FFFF> endcodespacerange 3 beginbfchar <0001> <05D0> <0002> <05D1> <0003> <0041> "
                      "endbfchar endcmap end end"));
  m.Obj(10, stream("", AContent));
  m.Obj(11,
        "<</Type/Font/Subtype/Type3/FontMatrix[0.001 0 0 0.001 0 0]/FontBBox[0 0 1000 1000]"
        "/CharProcs<</a 13 0 R>>/Encoding<</Type/Encoding/Differences[97/a]>>/FirstChar 97/LastChar 97"
        "/Widths[500]/Resources 4 0 R>>");
  m.Obj(12, stream("/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources 4 0 R", "q /Fd Do Q q /Fd Do Q"));
  m.Obj(13, stream("", "500 0 d0 0 0 10 10 re f"));
  for (auto& [n, body] : AExtra) m.Obj(n, body);
  m.Table("<</Size 20/Root 1 0 R>>");
  return m.Text;
}

inline const std::string kPaintPage = "/MediaBox[0 0 612 792]/Resources 14 0 R";
// Objects 14-19 for a page that paints (page entries kPaintPage): resources
// with /F1, three shadings (/Sh1 red to blue across, /Sh2 red to blue down,
// /Sh3 a plain type 2 function, /Sh4 an odd Functions entry, /Sh5 a stream
// function, /Sh6 radial, white at (4, 5) to black at radius 10 around (5, 5)),
// a shading pattern /P1 and a tiling pattern
// /T1, and graphics states /M (Multiply), /SM (a soft mask), /SN (no mask).
inline std::map<int, std::string> PaintResources() {
  return {
    {14,
     "<</Font<</F1 5 0 R>>/Shading<</Sh1 15 0 R/Sh2 16 0 R/Sh3 17 0 R"
     "/Sh4<</ColorSpace/DeviceRGB/Function<</FunctionType 3/Functions 5>>>>/Sh5<</Function 19 0 R>>"
     "/Sh6<</ShadingType 3/ColorSpace/DeviceRGB/Coords[4 5 0 5 5 10]/Function<</FunctionType 2/Domain[0 1]"
     "/C0[1 1 1]/C1[0 0 0]/N 1>>>>>>/Pattern<</P1 18 0 R/T1 19 0 R>>"
     "/ExtGState<</M<</BM/Multiply>>/SM<</SMask<</S/Alpha>>>>/SN<</SMask/None>>"
     "/A<</ca .5/CA .25>>/O<</ca 7/CA(x)>>>>>>"},
    {15,
     "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Function<</FunctionType 3/Domain[0 1]/Bounds[.5]"
     "/Encode[0 1 0 1]/Functions[<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[1 0 0]/N 1>>"
     "<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>]>>>>"},
    {16,
     "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Function<</FunctionType 3/Domain[0 1]/Bounds[.5]"
     "/Encode[0 1 0 1]/Functions[<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>"
     "<</FunctionType 2/Domain[0 1]/C0[0 1 0]/C1[0 1 0]/N 1>>]>>>>"},
    {17, "<</ShadingType 2/ColorSpace/DeviceRGB/Coords[0 0 1 0]/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]"
         "/C1[0 0 1]/N 1>>>>"},
    {18, "<</PatternType 2/Shading 15 0 R>>"},
    {19, "<</PatternType 1/PaintType 1/TilingType 1/BBox[0 0 10 10]/XStep 10/YStep 10/Resources 14 0 R/Length 21>>"
         "stream\n0 0 1 rg 0 0 5 5 re f\nendstream"},
  };
}
