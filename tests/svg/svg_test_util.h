// A document with SVG elements registered, drawing through the default canvas
// onto a white bitmap, and lookups of its elements by id.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "backends/canvasdx.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "render/document.h"
#include "render/svg/svgelements.h"
#include "vcl/graphics.h"

// The root mean square of the channel differences within 15 % of the full range
// (the distance of ImageMagick's compare -fuzz, which the golden scripts count
// with).
inline bool NearDistance(Cardinal A, Cardinal B) {
  double sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double d = (double(A >> shift & 0xFF) - double(B >> shift & 0xFF)) / 255;
    sum += d * d;
  }
  return std::sqrt(sum / 3) <= 0.15;
}

class SvgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCSS();
    InitializeDraw();
    InitializeBackends();
    InitializeSVG();
    NewDocument();
  }
  // A fresh document drawing through the default canvas.
  void NewDocument() {
    Doc = std::make_unique<THtDocument>(&THtCanvasDX::ClassInfo());
    Canvas = static_cast<THtCanvasDX*>(Doc->Surface.get());
  }
  void TearDown() override {
    Doc.reset();
    Canvas = nullptr;
  }
  // Parses markup into the document and styles it.
  void Load(const String& Html, const String& Css = String()) {
    if (!Css.empty()) Doc->Styles->Parse(Css);
    Doc->AddHTML(Html);
    Doc->CalcStyle(Doc->Styles.get());
  }
  TElement* E(const char* Id) const {
    for (THtNode* n = Doc.get(); n; n = n->NextNode())
      if (n->Is<TElement>() && n->GetAttribute(u"id") == UTF8ToString(Id)) return static_cast<TElement*>(n);
    return nullptr;
  }
  template <class T>
  T* As(const char* Id) const {
    TElement* e = E(Id);
    EXPECT_TRUE(e && e->Is<T>()) << Id;
    return e && e->Is<T>() ? static_cast<T*>(e) : nullptr;
  }
  // A white bitmap for the canvas to paint on.
  void BeginScene(Integer W, Integer H) {
    Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetSize(W, H);
    Bitmap->Canvas().SetBrushColor(clWhite);
    Bitmap->Canvas().FillRect({0, 0, W, H});
    THtCanvasScene s;
    s.Init(&Bitmap->Canvas(), {0, 0, W, H});
    Canvas->BeginScene(s);
  }
  // Lays an svg out by hand at (X, Y) of its container, at its intrinsic size.
  void Place(TSVGElement* S, Single X = 0, Single Y = 0) {
    Integer w, h;
    bool keep;
    S->CalcIntrinsicSize(w, h, keep);
    S->WritableBox().OuterRect = {X, Y, X + Single(w), Y + Single(h)};
    S->CalcRects();
  }
  // Paints the svg onto a fresh W x H bitmap.
  void PaintSvg(TSVGElement* S, Integer W, Integer H) {
    BeginScene(W, H);
    S->Draw(nullptr, THtDrawInfo{});
    Canvas->EndScene();
  }
  // Markup laid out as a page W x H wide and painted onto a white bitmap.
  void Page(const String& Html, Integer W, Integer H) {
    NewDocument();
    Doc->Styles->Parse(u"body {margin: 0}");
    Doc->Parse(Html);
    Doc->DoubleBuffered = false;
    Doc->CalcSize(W, H);
    Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetPixelFormat(pf32bit);
    Bitmap->SetSize(W, H);
    Bitmap->Canvas().SetBrushColor(clWhite);
    Bitmap->Canvas().FillRect({0, 0, W, H});
    Doc->Draw(&Bitmap->Canvas(), TRect{0, 0, W, H});
  }
  Cardinal Pixel(Integer X, Integer Y) const {
    Cardinal v;
    std::memcpy(&v, Bitmap->ScanLine(Y) + X * 4, 4);
    return v;
  }

  THtCanvasDX* Canvas = nullptr;  // the document's surface
  std::unique_ptr<THtDocument> Doc;
  std::unique_ptr<TBitmap> Bitmap;
};
