// The default canvas's part in paging and printing: its print canvas class (a
// recording canvas that measures with THtCanvasDX and whose pages are THtPageDX),
// the page image drawn from a kept replay of the page, and its SVG canvas.
#pragma once

#include "draw/image.h"
#include "draw/metacanvas.h"
#include "draw/svgcanvas.h"
#include "gdi/raster.h"

class THtPageDX : public THtPageMeta {
  VM_CLASS(THtPageDX, THtPageMeta)
 public:
  using THtPageMeta::THtPageMeta;
  ~THtPageDX() override;
  // Drops the kept replay of the page.
  void ClearCache() override;
  // The page's drawing replayed once into a recording surface (page pixels,
  // scale 1), kept until ClearCache.
  TRasterSurface* Commands();

 private:
  IPtr<TRasterSurface> FList;
};

// A picture standing for a recorded page: the canvas draws the page's kept
// replay (THtPageDX::Commands) into the picture's box. Sized in page pixels.
class THtImageCommands : public THtImage {
  VM_CLASS(THtImageCommands, THtImage)
 public:
  // The page is not owned and must outlive the picture.
  explicit THtImageCommands(THtPageDX* APage = nullptr);
  THtPageDX* Page() const { return FPage; }
  // The page's replay, made on first use and kept until the page's ClearCache.
  TRasterSurface* CommandList() { return FPage ? FPage->Commands() : nullptr; }

 private:
  THtPageDX* FPage;
};

struct THtMetaCanvasDXMeta : THtMetaCanvasMeta {
  using THtMetaCanvasMeta::THtMetaCanvasMeta;
  THtCanvas* Create() const override;
  THtPageClass PageClass() const override { return &THtPageDX::ClassInfo(); }
  THtCanvasClass RefCanvas() const override;
};

class THtMetaCanvasDX : public THtMetaCanvas {
  VM_CLASS(THtMetaCanvasDX, THtMetaCanvas, THtReferringCanvasMeta)
 public:
  THtMetaCanvasDX() = default;
  // Each recorded page played by a print-mode GDI-role canvas onto the printer's
  // page at its pixels per inch (PrintCanvasPages: dialog range, copies, a job
  // per orientation).
  bool Print(TObject* PrintDialog, const String& Title) override;
};

struct THtSVGCanvasDXMeta : THtSVGCanvasMeta {
  using THtSVGCanvasMeta::THtSVGCanvasMeta;
  THtCanvas* Create() const override;
  THtCanvasClass RefCanvas() const override;
};

class THtSVGCanvasDX : public THtSVGCanvas {
  VM_CLASS(THtSVGCanvasDX, THtSVGCanvas, THtReferringCanvasMeta)
 public:
  THtSVGCanvasDX() = default;
};
