// A recorded document for the PDF writer's checks, tests and benchmark: A4
// pages at 96 dpi with licence text line by line in several families, a page
// of CJK text, and a page of shapes and pictures (PNG with and without alpha,
// GIF, JPEG). Needs the back ends and the image service started.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "backends/metacanvasdx.h"
#include "draw/docconverter.h"
#include "rtl/sysutils.h"

struct TPDFTestPainting {
  std::unique_ptr<THtCanvas> Canvas;
  // The recording refers to these; they live as long as it.
  std::vector<std::unique_ptr<THtImage>> Images;
  // Every text line drawn, in page order.
  std::vector<std::string> Lines;
  THtMetaCanvas& Meta() { return static_cast<THtMetaCanvas&>(*Canvas); }
};

namespace pdfpainter {

inline std::vector<std::string> LicenceLines() {
  std::vector<std::string> r;
  std::ifstream f("/usr/share/common-licenses/GPL-3");
  std::string line;
  while (std::getline(f, line)) {
    size_t a = line.find_first_not_of(' ');
    if (a == std::string::npos) continue;
    r.push_back(line.substr(a));
  }
  if (r.empty()) r.push_back("GNU GENERAL PUBLIC LICENSE");
  return r;
}

// A w x h picture of 24 or 32 bits (blue, green, red, alpha) with a gradient
// and, at 32 bits, alpha falling off to the right.
inline THtBitmapData Gradient(Integer w, Integer h, Integer bits) {
  THtBitmapData b(w, h, bits);
  const Integer px = bits / 8;
  for (Integer y = 0; y < h; ++y) {
    Byte* row = b.ScanLine(y);
    for (Integer x = 0; x < w; ++x) {
      Byte* p = row + px * x;
      p[0] = Byte(255 * y / h);
      p[1] = Byte(128 + 127 * x / w);
      p[2] = Byte(255 - 255 * x / w);
      if (px == 4) p[3] = Byte(255 - 200 * x / w);
    }
  }
  return b;
}

inline const TBytes& SmallGIF() {
  static const TBytes gif = {
      0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x0C, 0x00, 0x08, 0x00, 0x81, 0x00, 0x00, 0xFF, 0x00, 0x00,
      0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00,
      0x08, 0x00, 0x00, 0x08, 0x28, 0x00, 0x01, 0x08, 0x04, 0x10, 0xA0, 0x60, 0x00, 0x01, 0x08, 0x05,
      0x0C, 0x24, 0x68, 0x30, 0xA1, 0xC2, 0x81, 0x06, 0x0F, 0x26, 0x5C, 0x18, 0xD1, 0x61, 0xC5, 0x89,
      0x10, 0x1B, 0x62, 0x14, 0x78, 0x11, 0x21, 0x45, 0x8D, 0x1E, 0x07, 0x06, 0x04, 0x00, 0x3B};
  return gif;
}

}  // namespace pdfpainter

// APages pages (at least three): text, CJK text, shapes and pictures, then
// more text pages.
inline TPDFTestPainting PaintPDFTestPages(Integer APages = 3) {
  using namespace pdfpainter;
  TPDFTestPainting P;
  P.Canvas.reset(THtMetaCanvasDX::ClassInfo().Create());
  THtMetaCanvas& mc = P.Meta();
  THtFontCollection* fc = mc.CanvasClass()->SharedFontCollection();
  THtTextStyle ts;
  ts.Color = 0xFF000000;
  const std::vector<std::string> gpl = LicenceLines();
  size_t next = 0;
  auto text = [&](const String& family, THtFontStyles style, Single y, const std::string& line, Cardinal color) {
    ts.Color = color;
    const String s = UTF8ToString(line);
    mc.DrawString(s, TRectF{40, y, 754, y + 20}, fc->GetFont(family, 16, style), ts, 1, Integer(s.size()));
    P.Lines.push_back(line);
  };
  auto textPage = [&] {
    struct {
      const char16_t* Family;
      THtFontStyles Style;
    } const runs[] = {{u"DejaVu Sans", {}},
                      {u"Liberation Serif", {hfsBold}},
                      {u"Liberation Serif", {hfsItalic}},
                      {u"Arial", {}}};
    Single y = 40;
    for (const auto& r : runs)
      for (Integer i = 0; i < 11; ++i, y += 24) text(r.Family, r.Style, y, gpl[next++ % gpl.size()], 0xFF000000);
  };
  mc.BeginPaging(210, 297, 96);
  textPage();
  mc.NewPage(coPortrait);
  const char* cjk[] = {"人人生而自由，在尊严和权利上一律平等。", "すべての人間は、生まれながらにして自由であり、",
                       "모든 인간은 태어날 때부터 자유로우며"};
  Single y = 40;
  for (Integer i = 0; i < 12; ++i, y += 30)
    text(u"Noto Sans CJK SC", {}, y, cjk[i % 3], i % 2 ? 0xFF202080 : 0xFF000000);
  mc.NewPage(coPortrait);
  // Shapes in colours.
  mc.FillRectangle(mc.GetBrush(0xFFE04040), 40, 40, 200, 100);
  mc.DrawRectangle(mc.GetPen(0xFF2040C0, 3), 260, 40, 200, 100);
  mc.FillEllipse(mc.GetBrush(0xFF40A040), 480, 40, 200, 100);
  mc.DrawEllipse(mc.GetPen(0xFF804000, 2), 40, 160, 300, 150);
  {
    std::unique_ptr<THtPath> p(mc.CanvasClass()->PathClass()->Create(false));
    p->AddArc(380, 160, 300, 150, 30, 240, 1);
    mc.DrawPath(mc.GetPen(0xFFA000A0, 4), p.get());
    std::unique_ptr<THtPath> q(mc.CanvasClass()->PathClass()->Create(false));
    q->MoveTo(40, 420);
    q->AddBeziers({{40, 420}, {140, 320}, {240, 520}, {340, 420}, {440, 320}, {540, 520}, {640, 420}});
    q->LineTo(640, 480);
    q->LineTo(40, 480);
    q->CloseFigure();
    mc.FillPath(mc.GetBrush(0xFF30B0B0), q.get());
    mc.DrawLine(mc.GetPen(0xFF000000, 1), 40, 500, 754, 500);
  }
  // Gradients: three stops across, a radial fill, a fade to transparent over
  // a shape.
  {
    const TRectF r{480, 330, 750, 400};
    std::unique_ptr<THtBrush> g(THtBrush::ClassInfo().CreateGradient(r, 0, 0, 90, r));
    g->SetGradientColors({0, 0.5f, 1}, {0xFFE04040, 0xFFFFFFFF, 0xFF2040C0});
    mc.FillRectangle(g.get(), 480, 330, 270, 70);
    std::unique_ptr<THtBrush> rg(THtBrush::ClassInfo().CreateRadialGradient(0, 0, 700, 450, 680, 440, 60, nullptr));
    rg->SetGradientColors({0, 1}, {0xFFFFFF80, 0xFF208020});
    mc.FillEllipse(rg.get(), 640, 410, 120, 80);
    mc.FillRectangle(mc.GetBrush(0xFF404040), 480, 420, 140, 30);
    const TRectF f{470, 410, 630, 460};
    std::unique_ptr<THtBrush> fade(THtBrush::ClassInfo().CreateGradient(f, 0, 0, 180, f));
    fade->SetGradientColors({0, 1}, {0xFFE04040, 0x00000000});
    mc.FillRectangle(fade.get(), 470, 410, 160, 50);
  }
  // Pictures: PNG with and without alpha, GIF, JPEG (one drawn twice).
  if (IPtr<IHtImageConverter> conv = THtDocumentConverter::ImageConverter()) {
    TBytes png32, png24, jpeg;
    THtBitmapData a = Gradient(120, 80, 32), b = Gradient(120, 80, 24), c = Gradient(160, 100, 24);
    conv->EncodePNG(a, png32);
    conv->EncodePNG(b, png24);
    conv->EncodeJPEG(c, jpeg);
    const TBytes* pics[] = {&png32, &png24, &SmallGIF(), &jpeg};
    Single x = 40;
    for (const TBytes* pic : pics) {
      P.Images.emplace_back(mc.CanvasClass()->ImageClass()->CreateFromBytes(*pic));
      THtImage* img = P.Images.back().get();
      mc.DrawImage(img, TRectF{x, 540, x + 160, 640}, 1);
      x += 180;
    }
    mc.DrawImage(P.Images.back().get(), TRectF{40, 660, 200, 760}, 1);
  }
  text(u"DejaVu Sans", {}, 800, "Shapes and pictures", 0xFF000000);
  for (Integer page = 3; page < APages; ++page) {
    mc.NewPage(coPortrait);
    textPage();
  }
  mc.EndPaging();
  return P;
}

// The four pages of the paged print canvas checks: A4 portrait three times,
// then landscape, each with a title in DejaVu Sans, a gradient, a filled
// curve, a round-joined outline, the picture, a line in DejaVu Serif and the
// footer "Page n of $$|$#". Pages and ends paging on any canvas; the picture
// (of the canvas's image class) stays the caller's.
inline void PaintCountedPages(THtCanvas& C, THtImage* APicture) {
  THtFontCollection* fc = C.CanvasClass()->SharedFontCollection();
  THtTextStyle ts;
  auto text = [&](Single x, Single y, Single w, Single h, const char16_t* AFamily, Single ASize, Cardinal AColor,
                  const String& s) {
    ts.Color = AColor;
    C.DrawString(s, TRectF{x, y, x + w, y + h}, fc->GetFont(AFamily, ASize, {}), ts, 1, -1);
  };
  C.BeginPaging(210, 297, 96);
  for (Integer n = 1; n <= 4; ++n) {
    const bool landscape = n == 4;
    if (n > 1) C.NewPage(landscape ? coLandscape : coPortrait);
    THtCanvasScene scene;
    scene.Init(nullptr, TRect{0, 0, C.PageWidthPixels(), C.PageHeightPixels()});
    C.BeginScene(scene);
    C.FillRectangle(C.GetBrush(0xFFFFFFFF), 0, 0, landscape ? 1100 : 760, 1100);
    text(40, 30, 600, 40, u"DejaVu Sans", 24, 0xFF000000, u"Glyph table " + IntToStr(n));
    {
      const TRectF r{40, 90, 440, 190};
      std::unique_ptr<THtBrush> g(THtBrush::ClassInfo().CreateGradient(r, 0, 0, 90, r));
      g->SetGradientColors({0, 1}, {0xFF2040C0, 0xFFE0C020});
      C.FillRectangle(g.get(), 40, 90, 400, 100);
    }
    std::unique_ptr<THtPath> p(C.CanvasClass()->PathClass()->Create(false));
    p->MoveTo(500, 90);
    p->AddBeziers({{500, 90}, {560, 60}, {640, 120}, {600, 190}});
    p->LineTo(480, 190);
    p->CloseFigure();
    C.FillPath(C.GetBrush(0xFF208020), p.get());
    std::unique_ptr<THtPath> o(C.CanvasClass()->PathClass()->Create(false));
    o->MoveTo(40, 230);
    o->LineTo(440, 230);
    o->LineTo(240, 330);
    o->CloseFigure();
    std::unique_ptr<THtPen> pen(C.CanvasClass()->PenClass()->Create(0xFF000000, 3));
    pen->SetLineJoin(ljRound);
    C.DrawPath(pen.get(), o.get());
    if (APicture) C.DrawImage(APicture, TRectF{480, 230, 620, 322}, 1);
    text(40, 360, 600, 30, u"DejaVu Serif", 16, 0xFF303030, u"The quick brown fox jumps over the lazy dog.");
    text(40, landscape ? 700 : 1040, 400, 30, u"DejaVu Sans", 14, 0xFF000000,
         u"Page " + IntToStr(n) + u" of " + String(HtPageCountPlaceholder));
    C.EndScene();
  }
  C.EndPaging();
}
