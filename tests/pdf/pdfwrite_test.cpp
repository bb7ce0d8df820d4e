// The PDF writer: page canvas content streams, the font collection, ToUnicode
// maps, pictures, and whole documents read back by the engine's own reader.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "backends/canvasdx.h"
#include "backends/canvasgp.h"
#include "backends/fontmanager.h"
#include "backends/metacanvasdx.h"
#include "backends/metacanvasgdi.h"
#include "backends/pdfexportcairo.h"
#include "draw/draw_init.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_head.h"
#include "gdi/raster.h"
#include "images/images_init.h"
#include "pdf/pdfcanvas.h"
#include "pdf/pdfcmap.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfexport.h"
#include "pdf/pdffont.h"
#include "pdf/pdfwriter.h"
#include "rtl/floattext.h"
#include "readerstest.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "tools/pdfprobe/pdfpainter.h"

namespace {

std::string PDFWriteText(const TBytes& B) { return std::string(B.begin(), B.end()); }

class PDFWriting : public TReadersTest {
 protected:
  static void SetUpTestSuite() {
    InitializeDraw();
    InitializeBackends();
  }
  static void TearDownTestSuite() {
    FinalizeBackends();
    FinalizeDraw();
    ReleaseRasterCaches();
  }
  void SetUp() override {
    TReadersTest::SetUp();
    InitializeImages();
    Doc = TPDFDocument::CreateNew();
  }
  THtPDFCanvas& NewCanvas() { return *Doc->AddPage(210, 297)->Canvas; }
  THtFont* Font(const String& Family, Single Size = 16, THtFontStyles Style = {}) {
    return Doc->WriterFonts()->GetFont(Family, Size, Style);
  }
  static TBytes Write(TPDFDocument& D) {
    TBytesStream st;
    D.WritePDF(&st);
    return st.Bytes();
  }
  static std::unique_ptr<TPDFDocument> Read(const TBytes& B) {
    auto d = std::make_unique<TPDFDocument>();
    d->LoadFromBytes(B);
    return d;
  }
  std::unique_ptr<TPDFDocument> Doc;
};

THtTextStyle PDFInk(Cardinal Color) {
  THtTextStyle ts;
  ts.Color = Color;
  return ts;
}

}  // namespace

// The operators each drawing call writes, as one table.
TEST_F(PDFWriting, PageCanvasWritesTheOperatorsOfEachCall) {
  THtPen pen(0xFF0000FF, 2);
  THtBrush red(0xFFFF0000);
  auto curvePath = [](bool winding) {
    auto p = std::make_unique<THtCustomPath>();
    p->Recs.push_back({prMoveTo, {{0, 0}}});
    // Start, one whole segment and a cut-off pair.
    p->Recs.push_back({prCurveTo, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}});
    p->Recs.push_back({prCloseFigure, {}});
    p->SetFillModeWinding(winding);
    return p;
  };
  auto gradient = [](const TCardinalArray& colors) {
    const TRectF r{0, 0, 100, 10};
    auto g = std::make_unique<THtBrush>(THtGradientTag{}, r, 0, 0, 90, r);
    if (!colors.empty()) g->SetGradientColors({0, 1}, colors);
    return g;
  };
  const TBytes jpeg = [] {
    TBytes j;
    THtBitmapData b = pdfpainter::Gradient(8, 4, 24);
    THtDocumentConverter::ImageConverter()->EncodeJPEG(b, j);
    return j;
  }();
  struct Case {
    const char* Name;
    std::function<void(THtPDFCanvas&)> Draw;
    std::string Expected;
  } const cases[] = {
      {"scene", [](THtPDFCanvas& c) { THtCanvasScene s; s.Init(nullptr, TRect{0, 0, 794, 1123}); c.BeginScene(s); },
       "0.75 0 0 -0.75 0 842 cm "},
      {"fill rectangle", [&](THtPDFCanvas& c) { c.FillRectangle(&red, 1, 2, 3.5f, 4); }, "1 2 3.5 4 re 1 0 0 rg f "},
      {"stroke rectangle", [&](THtPDFCanvas& c) { c.DrawRectangle(&pen, 0, 0, 10, 5); }, "0 0 10 5 re 2 w 0 0 1 RG S "},
      {"line", [&](THtPDFCanvas& c) { c.DrawLine(&pen, 0, 0, 10, 10); }, "0 0 1 RG 2  w 0 0 m 10 10 l S "},
      {"fill ellipse", [&](THtPDFCanvas& c) { c.FillEllipse(&red, 0, 0, 20, 10); },
       "1 0 0 rg 0 5 m 0 2.23857 4.47715 0 10 0 c 15.52284 0 20 2.23857 20 5 c 20 7.76142 15.52284 10 10 10 c "
       "4.47715 10 0 7.76142 0 5 c h f "},
      {"transparent paint draws nothing",
       [&](THtPDFCanvas& c) {
         THtBrush clear(0x00FF0000);
         c.FillRectangle(&clear, 1, 2, 3, 4);
       },
       ""},
      {"curve element, even-odd", [&](THtPDFCanvas& c) { c.FillPath(&red, curvePath(false).get()); },
       "0 0 m 1 1 2 2 3 3 c h 1 0 0 rg f* "},
      {"curve element, nonzero", [&](THtPDFCanvas& c) { c.FillPath(&red, curvePath(true).get()); },
       "0 0 m 1 1 2 2 3 3 c h 1 0 0 rg f "},
      {"arc joins its start with a line",
       [&](THtPDFCanvas& c) {
         THtCustomPath p;
         p.MoveTo(0, 0);
         p.AddArc(0, 0, 20, 20, 0, 90, 1);
         c.DrawPath(&pen, &p);
       },
       "0 0 m 20 10 l 20.00024 12.65157 18.94618 15.19629 17.07106 17.07106 c 15.19629 18.94618 12.65157 20.00024 10 20 c "
       "0 0 1 RG 2 w S "},
      {"states balanced", [](THtPDFCanvas& c) { c.RestoreState(); c.SaveState(); c.SaveState(); c.RestoreState(); c.EndScene(); },
       "q q Q Q "},
      {"matrix", [](THtPDFCanvas& c) { THtCustomMatrix m; m.Matrix.Init(2, 0, 0, 2, 5, 6.25f); c.MatrixTransform(&m, true); },
       "2 0 0 2 5 6.25 cm "},
      {"pictures once per content",
       [&](THtPDFCanvas& c) {
         std::unique_ptr<THtImage> a(THtImagePDF::ClassInfo().CreateFromBytes(jpeg)), b(THtImagePDF::ClassInfo().CreateFromBytes(jpeg)),
             other(THtImagePDF::ClassInfo().CreateFromBytes(pdfpainter::SmallGIF()));
         c.DrawImage(a.get(), TRectF{40, 540, 200, 640}, 1);
         c.DrawImage(b.get(), TRectF{0, 0, 8, 4}, 1);
         c.DrawImage(other.get(), TRectF{0, 0, 8, 4}, 1);
       },
       "q 160 0 0 -100 40 640 cm /Im0  Do Q\rq 8 0 0 -4 0 4 cm /Im0  Do Q\rq 8 0 0 -4 0 4 cm /Im1  Do Q\r"},
      {"linear gradient clips its box and paints a shading",
       [&](THtPDFCanvas& c) { c.FillRectangle(gradient({0xFFFF0000, 0xFF0000FF}).get(), 10, 20, 30, 40); },
       "q 10 20 30 40 re W n /Sh0 sh Q\r"},
      {"fade to transparent goes through its alpha state",
       [&](THtPDFCanvas& c) {
         c.FillRectangle(gradient({0xFFFF0000, 0xFF0000FF}).get(), 0, 0, 1, 1);
         c.FillPath(gradient({0xFFFF0000, 0x00000000}).get(), curvePath(false).get());
       },
       "q 0 0 1 1 re W n /Sh0 sh Q\rq 0 0 m 1 1 2 2 3 3 c h W* n /Gs1 gs /Sh1 sh Q\r"},
      {"radial gradient in its own matrix",
       [&](THtPDFCanvas& c) {
         auto* m = new THtCustomMatrix();
         m->Matrix.Init(1, 0, 0, 2, 0, 0);
         THtBrush rg(THtRadialTag{}, 0, 0, 10, 10, 10, 10, 5, m);
         rg.SetGradientColors({0, 1}, {0xFFFFFFFF, 0xFF000000});
         c.FillEllipse(&rg, 0, 0, 20, 10);
       },
       "q 0 5 m 0 2.23857 4.47715 0 10 0 c 15.52284 0 20 2.23857 20 5 c 20 7.76142 15.52284 10 10 10 c "
       "4.47715 10 0 7.76142 0 5 c h W n 1 0 0 2 0 0 cm /Sh0 sh Q\r"},
      {"gradients without visible colours draw nothing",
       [&](THtPDFCanvas& c) {
         c.FillRectangle(gradient({}).get(), 0, 0, 1, 1);
         c.FillRectangle(gradient({0x00FF0000, 0x000000FF}).get(), 0, 0, 1, 1);
       },
       ""},
      {"text kept open for one font, size and line",
       [&](THtPDFCanvas& c) {
         c.DrawString(u"AB", TRectF{40, 40, 100, 60}, Font(u"DejaVu Sans"), PDFInk(0xFF000000), 1, -1);
         c.DrawString(u"xAx", TRectF{70, 40, 100, 60}, Font(u"DejaVu Sans"), PDFInk(0xFFFF0000), 2, 1);
         c.DrawString(u"B", TRectF{90, 40, 100, 60}, Font(u"DejaVu Sans"), PDFInk(0xFFFF0000), 1, 1);
         c.FillRectangle(&red, 0, 0, 1, 1);
         c.DrawString(u"A", TRectF{40, 40, 100, 60}, Font(u"DejaVu Sans", 12), PDFInk(0xFF000000), 1, 1);
         c.DrawString(u"A", TRectF{40, 40, 100, 60}, Font(u"DejaVu Sans", 12, {hfsBold}), PDFInk(0xFF000000), 1, 1);
         c.EndScene();
       },
       "q 1 0 0 -1 0 40 cm 0 0 0 rg BT /F0 16 Tf 40 -14.85156 Td <00240025>Tj 1 0 0 rg 30 0 Td <0024>Tj "
       "20 0 Td <0025>Tj ET Q\r0 0 1 1 re 1 0 0 rg f q 1 0 0 -1 0 40 cm 0 0 0 rg BT /F0 12 Tf 40 -11.13867 Td "
       "<0024>Tj ET Q\rq 1 0 0 -1 0 40 cm 0 0 0 rg BT /F1 12 Tf 40 -11.13867 Td <0024>Tj ET Q\r"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    Doc = TPDFDocument::CreateNew();
    THtPDFCanvas& c = NewCanvas();
    k.Draw(c);
    EXPECT_EQ(PDFWriteText(c.Data()), k.Expected);
  }
}

// Text that another canvas measured keeps the width its layout gave it. Laid
// out at whole pixels (the GDI role), the box is that width: a run whose own
// advances miss it by more than half a pixel is spaced to fill it (and the
// spacing reset after it). Otherwise the box's right edge is the width rounded
// up to a whole pixel: a run ending within half a pixel of that last pixel is
// left alone, one further off is spaced to end in its middle, so that the gap
// to the next word stays whole (words of small fitted pages ran together).
TEST_F(PDFWriting, RunsFitTheirBoxesWhenAnotherCanvasMeasured) {
  const auto draw = [&](bool Fit, Single Rounding, Single Right) {
    Doc = TPDFDocument::CreateNew();
    THtPDFCanvas& c = NewCanvas();
    c.FitRunsToBoxes = Fit;
    c.BoxRounding = Rounding;
    c.DrawString(u"AB", TRectF{40, 40, Right, 60}, Font(u"DejaVu Sans"), PDFInk(0xFF000000), 1, -1);
    c.EndScene();
    return PDFWriteText(c.Data());
  };
  // DejaVu Sans's A and B at 16 px: 21.89 px together.
  struct Case {
    Single Rounding, Right;
    double Spacing;  // NAN: none
  } const cases[] = {{0, 60, (20 - 21.89) / 2},   {0, 61.7f, NAN},  {0, 62.6f, (22.6 - 21.89) / 2},
                     {1, 60, (19.5 - 21.89) / 2}, {1, 61.6f, NAN},  {1, 62.6f, NAN},
                     {1, 63.3f, NAN},             {1, 65, (24.5 - 21.89) / 2}};
  for (const Case& k : cases) {
    const std::string text = draw(true, k.Rounding, k.Right);
    SCOPED_TRACE(text);
    const size_t tc = text.find(" Tc <00240025>Tj 0 Tc ");
    if (std::isnan(k.Spacing)) {
      EXPECT_EQ(text.find("Tc"), std::string::npos);
      continue;
    }
    ASSERT_NE(tc, std::string::npos);
    const size_t from = text.rfind(' ', tc - 1) + 1;
    EXPECT_NEAR(std::stod(text.substr(from, tc - from)), k.Spacing, 0.02);
  }
  EXPECT_EQ(draw(false, 0, 60).find("Tc"), std::string::npos);
}

// Fonts of one family and style share their program and resource name, at
// every size; a program that does not load raises and leaves nothing behind.
TEST_F(PDFWriting, FontCollectionSharesProgramsByFamilyAndStyle) {
  auto* a12 = static_cast<THtFontPDF*>(Font(u"Arial", 12));
  auto* a16 = static_cast<THtFontPDF*>(Font(u"arial", 16, {hfsUnderline}));
  auto* bold = static_cast<THtFontPDF*>(Font(u"Arial", 12, {hfsBold}));
  EXPECT_NE(a12, a16);
  EXPECT_EQ(a12->FontData, a16->FontData);
  EXPECT_EQ(a12->RealName, u"F0");
  EXPECT_EQ(a16->RealName, u"F0");
  EXPECT_TRUE(a16->Style().Contains(hfsUnderline));
  EXPECT_EQ(bold->RealName, u"F1");
  EXPECT_NE(bold->FontData, a12->FontData);
  EXPECT_EQ(Doc->WriterFonts()->FontPrograms.Count(), 2);
  EXPECT_THROW(THtPDFCanvas::ClassInfo().AllFonts(), Exception);
  EXPECT_EQ(THtPDFCanvas::ClassInfo().MeasureString(u"abc", a12, PDFInk(0), 1, 1, 3), 0);

  TBytesStream junk(TBytes{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
  Doc->WriterFonts()->AddFontStream(u"Junk Face", &junk);
  EXPECT_THROW(Font(u"Junk Face"), Exception);
  EXPECT_EQ(Doc->WriterFonts()->FamilyStyles.Count(), 2);

  // A collection file gives the face of the family asked for.
  const TBytes ttc = THtFontManager::GetFont(u"Noto Sans CJK JP", {});
  ASSERT_GE(ttc.size(), 12u);
  ASSERT_EQ(PDFWriteText(TBytes(ttc.begin(), ttc.begin() + 4)), "ttcf");
  const TBytes kr = ExtractCollectionFace(ttc, u"noto sans cjk kr");
  TOTFFont face;
  face.DeferOutlines = true;
  face.LoadFromBytes(kr);
  EXPECT_GT(face.Glyf ? face.Glyf->GlyphCount() : 0, 60000);
  // A family no face has gives the first face (JP), and no other face is it.
  const TBytes first = ExtractCollectionFace(ttc, u"No Such Face");
  EXPECT_EQ(first, ExtractCollectionFace(ttc, u"Noto Sans CJK JP"));
  EXPECT_NE(first, kr);
  // Plain font files are answered as they are.
  const TBytes plain = THtFontManager::GetFont(u"DejaVu Sans", {});
  EXPECT_EQ(ExtractCollectionFace(plain, u"DejaVu Sans"), plain);
}

// The ToUnicode map sends each used glyph to its code, modulo 65536 in both
// kinds of segment, so symbol codes and wrapping glyph numbers extract.
TEST_F(PDFWriting, ToUnicodeFollowsTheCharacterMap) {
  TOTFFont T;
  T.LoadFromBytes(THtFontManager::GetFont(u"DejaVu Sans", {}));
  TCMAPFormat4Table* f4 = T.Cmap->Format4;
  ASSERT_TRUE(f4);
  const Word A = f4->CharToGlyph('A'), Z = f4->CharToGlyph('Z');
  f4->AddSegment(0xF041, 0xF05A, A);        // symbol codes: the delta wraps
  f4->AddSegment(0xE000, 0xE00F, 65530);    // glyph numbers wrap past 65535
  f4->SortSegments();
  ASSERT_EQ(f4->CharToGlyph(0xF041), A);
  ASSERT_EQ(f4->CharToGlyph(0xE009), 3);
  for (Word g : {A, Z, Word(3), Word(4)}) T.Glyf->Glyphs[g].Used = true;
  const std::unordered_map<Word, Word> drawnSymbol{{A, 0xF041}};
  // Glyphs 3 and 4 are the space and "!" and also codes E009 and E00A (glyph
  // numbers 65530 + 9 and + 10 wrapped).
  struct Case {
    const char* Name;
    Integer First, Last;
    const std::unordered_map<Word, Word>* Drawn;
    Integer WantA, WantZ, Want3, Want4;
  } const cases[] = {
      {"whole range, first code wins", 0, 0xFFFF, nullptr, 'A', 'Z', ' ', '!'},
      {"symbol codes only", 0xF000, 0xF0FF, nullptr, 0xF041, 0xF05A, 0, 0},
      {"wrapped glyph numbers", 0xE000, 0xE0FF, nullptr, 0, 0, 0xE009, 0xE00A},
      {"drawn code preferred", 0, 0xFFFF, &drawnSymbol, 0xF041, 'Z', ' ', '!'},
      {"nothing in range", 0x3000, 0x3001, nullptr, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TPDFFont f;
    f.BuildToUnicode(k.First, k.Last, &T, k.Drawn);
    EXPECT_EQ(f.ToUnicodeMap->Decode(A), k.WantA);
    EXPECT_EQ(f.ToUnicodeMap->Decode(Z), k.WantZ);
    EXPECT_EQ(f.ToUnicodeMap->Decode(3), k.Want3);
    EXPECT_EQ(f.ToUnicodeMap->Decode(4), k.Want4);
    // The written map reads back the same.
    TBytesStream ms;
    THtPDFWriter w(&ms);
    WriteToUnicodeCMap(f.ToUnicodeMap, w);
    std::unique_ptr<TPDFCMap> back(ReadToUnicodeMapData(ms.Bytes()));
    for (Word g : {A, Z, Word(3)}) EXPECT_EQ(back->Decode(g), f.ToUnicodeMap->Decode(g));
  }
}

// Pictures nothing can read become one transparent pixel; JPEGs keep their
// own size and colour space; an alpha PNG gets a soft mask of its alpha.
TEST_F(PDFWriting, PicturesBecomeImageObjects) {
  IPtr<IHtImageConverter> conv = THtDocumentConverter::ImageConverter();
  TBytes png32, png24, grey, bmpLike;
  THtBitmapData a = pdfpainter::Gradient(5, 3, 32), b = pdfpainter::Gradient(5, 3, 24), g(6, 2, 8);
  conv->EncodePNG(a, png32);
  conv->EncodePNG(b, png24);
  conv->EncodeJPEG(g, grey);
  TBytes cut = png32;
  cut.resize(30);
  struct Case {
    const char* Name;
    TBytes Data;
    Integer Width, Height;
    const char* Space;
    bool Mask;
  } const cases[] = {
      {"alpha PNG", png32, 5, 3, "DeviceRGB", true},
      {"opaque PNG", png24, 5, 3, "DeviceRGB", false},
      {"grey JPEG", grey, 6, 2, "DeviceGray", false},
      {"GIF", pdfpainter::SmallGIF(), 12, 8, "DeviceRGB", false},
      {"damaged PNG", cut, 1, 1, "DeviceRGB", true},
      {"damaged GIF", TBytes(pdfpainter::SmallGIF().begin(), pdfpainter::SmallGIF().begin() + 20), 1, 1, "DeviceRGB", true},
      {"no picture", TBytes{1, 2, 3, 4, 5, 6, 7}, 1, 1, "DeviceRGB", true},
      {"empty", TBytes{}, 1, 1, "DeviceRGB", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    Doc = TPDFDocument::CreateNew();
    THtPDFCanvas& c = NewCanvas();
    std::unique_ptr<THtImage> img(THtImagePDF::ClassInfo().Create());
    img->LoadFromBytes(k.Data);
    c.DrawImage(img.get(), TRectF{0, 0, 10, 10}, 1);
    auto back = Read(Write(*Doc));
    ASSERT_EQ(back->GetPartCount(), 1);
    auto* xo = dynamic_cast<TPDFDictionary*>(back->Page(0)->GetResources()->GetObject(u"XObject"));
    ASSERT_TRUE(xo);
    auto* s = dynamic_cast<TPDFStreamObject*>(xo->GetObject(u"Im0"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Dict->GetInteger(u"Width", 0), k.Width);
    EXPECT_EQ(s->Dict->GetInteger(u"Height", 0), k.Height);
    EXPECT_EQ(s->Dict->GetString(u"ColorSpace"), UTF8ToString(k.Space));
    EXPECT_FALSE(s->GetData().empty());
    auto* m = dynamic_cast<TPDFStreamObject*>(s->Dict->GetObject(u"SMask"));
    ASSERT_EQ(m != nullptr, k.Mask);
    if (m) EXPECT_EQ(m->GetData().size(), size_t(k.Width * k.Height));
  }
}

// A recorded document through the exporter: pages of A4, every font embedded as
// a subset with widths and a ToUnicode map, the text read back in order.
// Latin text in a symbol font whose program lacks it (OpenSymbol) is drawn in a
// font that has it, on the symbol font's baseline, as the screen's fallback
// does: the text reads back and no glyph is the missing one.
TEST_F(PDFWriting, TextTheFontLacksFallsBackToAFontThatHasIt) {
  THtFont* symbol = Font(u"OpenSymbol", 24);
  if (symbol->Family() != u"OpenSymbol") GTEST_SKIP() << "OpenSymbol is not installed";
  THtPDFCanvas& c = NewCanvas();
  c.DrawString(u"Hello World \u2211", TRectF{10, 10, 400, 40}, symbol, PDFInk(0xFF000000), 1, -1);
  auto back = Read(Write(*Doc));
  back->SetTextOnly(true);
  const std::string text = ToUTF8(back->GetText(nullptr));
  EXPECT_NE(text.find("Hello World \xe2\x88\x91"), std::string::npos) << text;
  std::vector<std::string> names;
  Integer pos = 0;
  while (TObject* o = back->FontDictionary.NextObject(pos))
    if (auto* f = dynamic_cast<TPDFFont*>(o)) names.push_back(ToUTF8(f->BaseFontName));
  EXPECT_EQ(names.size(), 2u);
}

TEST_F(PDFWriting, ExportedDocumentReadsBack) {
  EXPECT_EQ(THtPDFExport::ClassInfo().FileFormat(), u"PDF");
  TPDFTestPainting P = PaintPDFTestPages(3);
  THtPDFExport ex;
  P.Meta().ExportTo(&ex);
  TBytesStream st;
  ex.SavetoStream(&st);
  const TBytes file = st.Bytes();
  auto back = Read(file);
  ASSERT_EQ(back->GetPartCount(), 3);
  for (Integer i = 0; i < 3; ++i) {
    TPDFArray* box = back->Page(i)->MediaBox;
    ASSERT_TRUE(box);
    EXPECT_EQ(box->AsString(), u"[0,0,595,842]");
  }
  // The text, whitespace aside, holds every line in order.
  back->SetTextOnly(true);
  std::string text;
  for (char c : ToUTF8(back->GetText(nullptr)))
    if (c != ' ' && c != '\n' && c != '\r') text += c;
  size_t at = 0;
  for (const std::string& line : P.Lines) {
    std::string want;
    for (char c : line)
      if (c != ' ') want += c;
    const size_t found = text.find(want, at);
    EXPECT_NE(found, std::string::npos) << line;
    if (found != std::string::npos) at = found + want.size();
  }
  // Fonts: Type0 over CIDFontType2, every one with its program and map.
  THtPDFFontCollection& fonts = *ex.Document()->WriterFonts();
  ASSERT_EQ(fonts.FamilyStyles.Count(), 5);
  Integer checked = 0;
  for (Integer n = 0; n < back->Objects.Count(); ++n) {
    auto* io = dynamic_cast<TPDFIndirectObject*>(static_cast<TObject*>(back->Objects.Items(n)));
    auto* d = io ? dynamic_cast<TPDFDictionary*>(io->Value) : nullptr;
    if (!d || d->GetString(u"Subtype") != u"Type0") continue;
    ++checked;
    EXPECT_TRUE(d->GetObject(u"ToUnicode"));
    auto* kids = dynamic_cast<TPDFArray*>(d->GetObject(u"DescendantFonts"));
    ASSERT_TRUE(kids);
    auto* cid = dynamic_cast<TPDFDictionary*>(kids->GetItem(0));
    ASSERT_TRUE(cid);
    EXPECT_EQ(cid->GetString(u"Subtype"), u"CIDFontType2");
    auto* fd = dynamic_cast<TPDFDictionary*>(cid->GetObject(u"FontDescriptor"));
    ASSERT_TRUE(fd);
    auto* program = dynamic_cast<TPDFStreamObject*>(fd->GetObject(u"FontFile2"));
    ASSERT_TRUE(program);
    TOTFFont sub;
    sub.LoadFromBytes(program->GetData());
    ASSERT_TRUE(sub.Glyf && sub.Head);
    // Widths of the glyphs drawn: hmtx x 1000 / unitsPerEm.
    auto* W = dynamic_cast<TPDFArray*>(cid->GetObject(u"W"));
    ASSERT_TRUE(W);
    Integer widths = 0;
    for (Integer i = 0; i + 1 < W->Count(); i += 2) {
      const Integer first = Integer(W->GetItem(i)->GetNumber());
      auto* run = static_cast<TPDFArray*>(W->GetItem(i + 1));
      for (Integer k = 0; k < run->Count(); ++k, ++widths)
        EXPECT_EQ(Integer(run->GetItem(k)->GetNumber()), MulDiv(sub.GetAdvanceWidth(first + k), 1000, sub.Head->unitsPerEm));
    }
    EXPECT_GT(widths, 0);
    // Outlines only for the glyphs drawn, their components and .notdef (when
    // the font gives it one).
    Integer outlines = 0;
    for (const TOTFGlyph& g : sub.Glyf->Glyphs) outlines += !g.Empty;
    EXPECT_GT(outlines, 10);
    EXPECT_LT(outlines, 200);
  }
  EXPECT_EQ(checked, 5);

  // The exporter registered as "PDF" serves the recording canvas (the Cairo
  // exporter beside it: tools/check/pdf_write_check.py, docprobe pdf --writer).
  THtPagedExporter::RegisterExporter(u"PDF", &THtPDFExport::ClassInfo());
  TBytesStream viaCanvas;
  P.Meta().SavetoPDFStream(&viaCanvas);
  THtPagedExporter::RegisterExporter(u"PDF", &THtCairoPDFExporter::ClassInfo());
  EXPECT_EQ(Read(viaCanvas.Bytes())->GetPartCount(), 3);
}

// The objects a written file holds, as the file spells them.
TEST_F(PDFWriting, WrittenObjectsAsTheFileSpellsThem) {
  struct Case {
    const char* Name;
    std::function<void(TPDFDocument&)> Draw;
    std::vector<std::string> Expected;
  } const cases[] = {
      {"one empty page", [](TPDFDocument& d) { d.AddPage(210, 297); },
       {"%PDF-1.6\r%\xE2\xE3\xCF\xD3\r\n", "1 0 obj <</Type /Catalog /Pages 2 0 R >>",
        "2 0 obj <</Type /Pages /Kids [3 0 R ]/Count 1 >>",
        "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 595 842 ]/Resources <</Font 5 0 R /ProcSet [/PDF /Text /ImageC ]>>\r\n/Contents 6 0 R >>",
        "4 0 obj <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> endobj\n", "5 0 obj <<>>",
        "6 0 obj <</Length 0 >>\r\nstream\r\n\rendstream", "trailer\r<</Size 7 \r/Root 1 0 R\r>>"}},
      {"Arial bold: the standard name, embedded anyway",
       [](TPDFDocument& d) {
         THtPDFCanvas& c = *d.AddPage(210, 297)->Canvas;
         c.DrawString(u"Ab", TRectF{0, 0, 50, 20}, d.WriterFonts()->GetFont(u"Arial", 16, {hfsBold}), PDFInk(0xFF000000), 1, -1);
       },
       {"/BaseFont /Helvetica,Bold", "/Subtype /CIDFontType2", "/Encoding /Identity-H", "/CIDToGIDMap /Identity",
        "/CIDSystemInfo 4 0 R", "/FontFile2 ", "/ToUnicode ", "/Flags 32", "/StemV 100"}},
      {"italic angle and bold italic name",
       [](TPDFDocument& d) {
         THtPDFCanvas& c = *d.AddPage(100, 100)->Canvas;
         c.DrawString(u"x", TRectF{0, 0, 50, 20}, d.WriterFonts()->GetFont(u"DejaVu Serif", 16, {hfsBold, hfsItalic}),
                      PDFInk(0xFF000000), 1, -1);
       },
       {"/BaseFont /DejaVuSerif,BoldItalic", "/ItalicAngle -11 ", "/MediaBox [0 0 283 283 ]"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    Doc = TPDFDocument::CreateNew();
    k.Draw(*Doc);
    const std::string file = PDFWriteText(Write(*Doc));
    for (const std::string& want : k.Expected) EXPECT_NE(file.find(want), std::string::npos) << want;
  }
}

// The exporter's pages: A4 at 96 dpi is 595 x 842 points, the scene's turn of
// the y axis first.
TEST_F(PDFWriting, ExporterPagesAreTheirPixelSizeInPoints) {
  TPDFTestPainting P;
  P.Canvas.reset(THtMetaCanvasDX::ClassInfo().Create());
  P.Meta().BeginPaging(210, 297, 96);
  P.Meta().FillRectangle(P.Meta().GetBrush(0xFF00FF00), 10, 10, 20, 20);
  P.Meta().NewPage(coPortrait);
  P.Meta().EndPaging();
  THtPDFExport ex;
  P.Meta().ExportTo(&ex);
  ASSERT_EQ(ex.Document()->GetPartCount(), 2);
  const std::string content = PDFWriteText(ex.Document()->Page(0)->Canvas->Data());
  EXPECT_EQ(content.rfind("0.75 0 0 -0.75 0 842 cm ", 0), 0u) << content;
  EXPECT_NE(content.find("10 10 20 20 re 0 1 0 rg f "), std::string::npos) << content;
  TBytesStream st;
  ex.SavetoStream(&st);
  const std::string file = PDFWriteText(st.Bytes());
  size_t boxes = 0;
  for (size_t at = file.find("/MediaBox [0 0 595 842 ]"); at != std::string::npos;
       at = file.find("/MediaBox [0 0 595 842 ]", at + 1))
    ++boxes;
  EXPECT_EQ(boxes, 2u);
}

// Gradients become shadings in the page's resources: stops at their places
// (the first and last colours held before and after them), a stop's alpha
// through a soft mask whose fully transparent end keeps its neighbour's colour.
TEST_F(PDFWriting, GradientsBecomeShadingsOfTheirPage) {
  THtPDFCanvas& c = NewCanvas();
  const TRectF r{0, 0, 100, 10};
  THtBrush three(THtGradientTag{}, r, 0, 0, 90, r);
  three.SetGradientColors({0.25f, 0.5f, 0.5f, 1}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  c.FillRectangle(&three, 0, 0, 100, 10);
  THtBrush fade(THtGradientTag{}, r, 0, 0, 180, r);
  fade.SetGradientColors({0, 1}, {0xFF336699, 0x00000000});
  c.FillRectangle(&fade, 0, 0, 100, 10);
  const std::string file = PDFWriteText(Write(*Doc));
  for (const char* want :
       {"/Shading <</Sh0 ", "/ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 5 100 5 ]/Extend [true true ]",
        // 0 to 0.25 red held; red to green; the hard stop at 0.5 leaves no stretch; blue to white.
        "/Bounds [0.25 0.5 ]", "/C0 [1 0 0 ]/C1 [1 0 0 ]", "/C0 [1 0 0 ]/C1 [0 1 0 ]", "/C0 [0 0 1 ]/C1 [1 1 1 ]",
        // Top to bottom, the colour kept to the transparent end, the alpha from 1 to 0.
        "/Coords [50 0 50 10 ]", "/C0 [0.2 0.4 0.6 ]/C1 [0.2 0.4 0.6 ]", "/ExtGState <</Gs1 ", "/S /Luminosity",
        "/ColorSpace /DeviceGray", "/C0 [1 ]/C1 [0 ]"})
    EXPECT_NE(file.find(want), std::string::npos) << want;
  EXPECT_EQ(file.find("/Gs0"), std::string::npos);
  auto back = Read(TBytes(file.begin(), file.end()));
  EXPECT_EQ(back->GetPartCount(), 1);
}

// The paged print canvas checks' pages (the page count patched into each
// footer, the last page landscape), recorded over the GDI+-role canvas class:
// either "PDF" exporter gives four pages of the same text, and the engine's
// the landscape page's own box.
TEST_F(PDFWriting, CountedPagesReadTheSameThroughEitherExporter) {
  ReferenceCanvasClass = &THtCanvasGP::ClassInfo();
  std::unique_ptr<THtCanvas> mc(THtMetaCanvas::ClassInfo().Create());
  ReferenceCanvasClass = nullptr;
  PaintCountedPages(*mc, nullptr);
  std::string texts[2];
  for (Integer cairo = 0; cairo < 2; ++cairo) {
    std::unique_ptr<THtPagedExporter> ex(cairo ? static_cast<THtPagedExporter*>(new THtCairoPDFExporter())
                                               : new THtPDFExport());
    static_cast<THtMetaCanvas&>(*mc).ExportTo(ex.get());
    TBytesStream st;
    ex->SavetoStream(&st);
    auto back = Read(st.Bytes());
    ASSERT_EQ(back->GetPartCount(), 4) << cairo;
    if (!cairo) {
      EXPECT_EQ(back->Page(0)->MediaBox->AsString(), u"[0,0,595,842]");
      EXPECT_EQ(back->Page(3)->MediaBox->AsString(), u"[0,0,842,595]");
    }
    back->SetTextOnly(true);
    for (char c : ToUTF8(back->GetText(nullptr)))
      if (c != ' ' && c != '\n' && c != '\r') texts[cairo] += c;
  }
  EXPECT_EQ(texts[0], texts[1]);
  size_t at = 0;
  for (Integer n = 1; n <= 4; ++n) {
    const std::string footer = "Page" + std::to_string(n) + "of4";
    at = texts[0].find(footer, at);
    ASSERT_NE(at, std::string::npos) << footer << " in " << texts[0];
  }
}

// Through the Cairo exporter a ligature's glyph carries the letters of its
// cluster: the page marks it with them as its actual text, and the text read
// back is the drawn one ("office", where Lato's "ti" glyph read as U+FFFD).
// Pages of the default canvas (its layouts, and with spaced letters its glyph
// runs) and of the GDI role (printed as text with the screen's advances).
TEST_F(PDFWriting, CairoLigaturesKeepTheirLetters) {
  struct Case {
    const char* Name;
    const THtCanvasMeta* Canvas;
    Single LetterSpacing;
  } const cases[] = {{"default canvas", &THtMetaCanvasDX::ClassInfo(), 0},
                     {"default canvas, spaced letters", &THtMetaCanvasDX::ClassInfo(), 0.5f},
                     {"GDI role", &THtMetaCanvasGDI::ClassInfo(), 0}};
  const String text = u"office affine fifty flow";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    std::unique_ptr<THtCanvas> c(k.Canvas->Create());
    auto& mc = static_cast<THtMetaCanvas&>(*c);
    mc.BeginPaging(210, 297, 96);
    THtTextStyle ts;
    ts.Color = 0xFF000000;
    ts.LetterSpacing = k.LetterSpacing;
    THtFont* font = mc.CanvasClass()->SharedFontCollection()->GetFont(u"DejaVu Sans", 16, THtFontStyles{});
    mc.DrawString(text, TRectF{40, 40, 500, 70}, font, ts, 1, Integer(text.size()));
    mc.EndPaging();
    THtCairoPDFExporter ex;
    mc.ExportTo(&ex);
    TBytesStream st;
    ex.SavetoStream(&st);
    auto back = Read(st.Bytes());
    ASSERT_EQ(back->GetPartCount(), 1);
    auto* content = dynamic_cast<TPDFStreamObject*>(back->Page(0)->PageDict->GetObject(u"Contents"));
    ASSERT_TRUE(content);
    const TBytes& data = content->GetData();
    const std::string page(data.begin(), data.end());
    for (const char* letters : {"<feff006600660069>", "<feff00660069>", "<feff0066006c>"})
      EXPECT_NE(page.find(std::string("/ActualText ") + letters), std::string::npos) << letters << " in " << page;
    // The reader takes the glyphs' own characters (this face maps its
    // ligatures to the compatibility letters U+FB00 and on): every letter is
    // there, none is U+FFFD.
    back->SetTextOnly(true);
    String read;
    for (Char ch : back->GetText(nullptr)) {
      static const char16_t* const folded[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl"};
      if (ch >= 0xFB00 && ch <= 0xFB04)
        read += folded[ch - 0xFB00];
      else if (ch != u'\r' && ch != u'\n')
        read += ch;
    }
    while (!read.empty() && read.back() == u' ') read.pop_back();
    EXPECT_EQ(ToUTF8(read), ToUTF8(text));
  }
}

// A program without post, OS/2 and character map still writes a valid file:
// the descriptor leaves their fields out, the text is glyph 0 and the
// ToUnicode map is empty.
TEST_F(PDFWriting, ProgramWithoutOptionalTablesStillWrites) {
  TOTFFont T;
  T.LoadFromBytes(THtFontManager::GetFont(u"DejaVu Sans", {}));
  for (Cardinal tag : {OTFTag("post"), OTFTag("OS/2"), OTFTag("cmap")}) T.DeleteTable(tag);
  TBytesStream program;
  T.SaveToStream(program);
  program.SetPosition(0);
  Doc->WriterFonts()->AddFontStream(u"Bare Face", &program);
  THtPDFCanvas& c = NewCanvas();
  c.DrawString(u"Ab", TRectF{10, 10, 100, 30}, Font(u"Bare Face"), PDFInk(0xFF000000), 1, -1);
  EXPECT_NE(PDFWriteText(c.Data()).find("<00000000>Tj"), std::string::npos);
  const std::string file = PDFWriteText(Write(*Doc));
  for (const char* absent : {"/ItalicAngle", "/CapHeight", "/AvgWidth", "/MissingWidth"})
    EXPECT_EQ(file.find(absent), std::string::npos) << absent;
  EXPECT_NE(file.find("/Ascent "), std::string::npos);
  auto back = Read(TBytes(file.begin(), file.end()));
  EXPECT_EQ(back->GetPartCount(), 1);
}
