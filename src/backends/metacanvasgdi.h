// Paged output of the GDI-role canvas: a recording canvas that measures with the
// GDI fonts and prints its pages through a print-mode GDI canvas; pages that
// render into an enhanced metafile when asked; and a font collection that adds
// fonts to the process.
#pragma once

#include <memory>

#include "draw/fontcollection.h"
#include "draw/metacanvas.h"

class TMetafile;
class TPrinter;

class THtPageGDI : public THtPageMeta {
  VM_CLASS(THtPageGDI, THtPageMeta)
 public:
  using THtPageMeta::THtPageMeta;
  ~THtPageGDI() override;
  // The page's metafile, rendered on first use and owned by the page.
  TObject* AsMetaFile() override;
  TBytes AsMetaFileBytes() override;
  // Whether the metafile has been rendered.
  bool Rendered() const { return MetaFile != nullptr; }

  std::unique_ptr<TMetafile> MetaFile;

 private:
  // round(size x DPI / 25.4) pixels; ERangeError when a side leaves 32 bits or
  // the page's pixels cannot be held.
  void RenderMetaFile();
};

struct THtMetaCanvasGDIMeta : THtMetaCanvasMeta {
  using THtMetaCanvasMeta::THtMetaCanvasMeta;
  THtCanvas* Create() const override;
  THtPageClass PageClass() const override { return &THtPageGDI::ClassInfo(); }
  THtCanvasClass RefCanvas() const override;
};

class THtMetaCanvasGDI : public THtMetaCanvas {
  VM_CLASS(THtMetaCanvasGDI, THtMetaCanvas, THtReferringCanvasMeta)
 public:
  THtMetaCanvasGDI() = default;
  // Each recorded page played by a print-mode GDI canvas onto the printer's page
  // (PrintCanvasPages: dialog range, copies, a job per orientation).
  bool Print(TObject* PrintDialog, const String& Title) override;
};

class THtGDIFontCollection : public THtFontCollection {
  VM_CLASS(THtGDIFontCollection, THtFontCollection)
 public:
  using THtFontCollection::THtFontCollection;
  // The file's fonts become usable by this process; nothing is reported, and a
  // missing file does nothing. The name is not used.
  void AddFontFile(const String& AName, const String& AFileName) override;
  // The stream's fonts (read whole from its start) become usable by this
  // process, not listed by font enumeration; raises the OS error for bytes that
  // are no font. The name is not used.
  void AddFontStream(const String& AName, TStream* AStream) override;
};

// The scale that takes CSS pixels to the printer's pixels, shrunk by the ratio
// of the printable width to the paper width (LOGPIXELSX / 96 alone when the
// printer gives no sizes).
Single PrinterPageScale(Integer LogPixelsX, Integer HorzSizeMM, Integer PhysicalWidth);
