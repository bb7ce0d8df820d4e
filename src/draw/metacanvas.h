// The recording canvas: drawing operations append records to a recorded drawing
// (one per page while paging), the page count is put into page-number texts when
// paging ends, pages can be imposed several to a sheet, and pages or sheets are
// handed to a paged exporter registered by format name.
#pragma once

#include <memory>
#include <vector>

#include "draw/metalist.h"
#include "draw/refcanvas.h"

class THtPagedExporter;

// The text generated content writes where it wants the number of pages.
inline constexpr StringView HtPageCountPlaceholder = u"$$|$#";

class THtPageMeta : public THtPage {
  VM_CLASS(THtPageMeta, THtPage)
 public:
  THtPageMeta(Single AWidthMM, Single AHeightMM, Integer ANumber, Integer ADPI);
  ~THtPageMeta() override;
  // A vector image of the page's drawing (not owned by the image, which must not
  // outlive the page), Round(DPI x size / 25.4) pixels, 96 DPI when DPI is 0.
  THtImage* AsImage(Integer AWidth, Integer DPI) override;
  TBytes AsMetaFileBytes() override { return {}; }
  // Drops a cached rendering; nothing here.
  virtual void ClearCache() {}

  THtMetaList* Meta;  // owned
};

struct THtMetaCanvasMeta : THtReferringCanvasMeta {
  using THtReferringCanvasMeta::THtReferringCanvasMeta;
  THtCanvas* Create() const override;
  THtPageClass PageClass() const override { return &THtPageMeta::ClassInfo(); }
};

class THtMetaCanvas : public THtCanvas {
  VM_CLASS(THtMetaCanvas, THtCanvas, THtReferringCanvasMeta)
 public:
  THtMetaCanvas() = default;
  ~THtMetaCanvas() override;

  // The drawing being recorded into. Setting it hands the old one to the caller:
  // the canvas no longer frees either.
  THtMetaList* Meta() const { return FList; }
  void SetMeta(THtMetaList* V) {
    FList = V;
    FOwnsList = false;
  }

  void BeginScene(const THtCanvasScene& AScene) override;
  // BeginScene records the viewport corner and scale into the current matrix.
  bool RootInCurrentMatrix() const override { return true; }
  void SaveState() override;
  void RestoreState() override;
  void MatrixTransform(const THtCustomMatrix* M, bool Add) override;
  void DrawPath(THtPen* Pen, THtPath* Path) override;
  void FillPath(THtBrush* Brush, THtPath* Path) override;
  void IntersectClip(const TRectF& R) override;
  void IntersectClip(THtPath* ClipPath) override;
  void FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  void FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  using THtCanvas::DrawRectangle;
  using THtCanvas::FillRectangle;
  void FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY) override;
  void RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) override;
  void DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) override;
  void DrawImage(THtImage* Image, const TRectF& R, Single Opacity) override;
  void FillImage(const TRectF& R, THtImage* Image, Single OriginDeltaX, Single OriginDeltaY,
                 TElementBackground* Background, Single Opacity, Single Radius) override;
  // Records the characters AFirstChar .. (1-based; a negative ALength: to the end)
  // unless nothing would show (no characters, an invisible colour or font).
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  Integer AFirstChar, Integer ALength) override;
  void DrawLink(const TRectF& R, const String& Href, bool IsAnchor) override;
  void DrawShadow(THtPath* Path, const THtShadowProps& Props) override;
  void NewPage(TCSSOrientation Orientation) override;
  // Puts the page count into the page-number placeholders.
  void EndPaging() override;
  // Raises when no exporter is registered under "PDF"; the stream is untouched.
  void SavetoPDFStream(TStream* AStream) override;

  // BeginDocument, RenderPage per page or sheet until one answers false,
  // EndDocument (also when rendering raised).
  void ExportTo(THtPagedExporter* AExporter);
  // Moves Source's pages here, their drawings detached from Source's images.
  void AddPages(THtMetaCanvas* Source);

  // One drawing per sheet of the last imposition; they refer to the pages' records.
  std::vector<std::unique_ptr<THtMetaList>> Multipages;

 protected:
  THtMetaList* FList = nullptr;
  bool FOwnsList = false;

 private:
  void Record(THtMetaCanvasRec* Rec);
  void FreeMultipages();
  void BuildMultipages();
  // Save, matrix and restore records the sheets are made of; owned here.
  THtObjectList FSheetRecs{true};
};

class THtPagedExporter;

class THtPagedExporterMeta : public TClass {
 public:
  using TClass::TClass;
  // The format name; abstract.
  virtual String FileFormat() const;
  virtual THtPagedExporter* Create() const;
  template <class T>
  struct Impl;
};
using THtPagedExporterClass = const THtPagedExporterMeta*;

class THtPagedExporter : public TObject {
  VM_CLASS(THtPagedExporter, TObject, THtPagedExporterMeta)
 public:
  THtPagedExporter() = default;

  virtual void BeginDocument();  // abstract
  virtual void EndDocument();    // abstract
  // Counts the page and keeps its size; subclasses call it first and render after.
  // False stops the export.
  virtual bool RenderPage(THtMetaList* AMeta, Integer APageWidthPixels, Integer APageHeightPixels);
  virtual void SavetoStream(TStream* AStream);  // abstract
  // Creates or overwrites the file.
  virtual void SavetoFile(const String& AFileName);

  Integer Page() const { return fPage; }
  Single PageWidthPixels() const { return FPageWidthPixels; }
  Single PageHeightPixels() const { return FPageHeightPixels; }
  // Pixels per inch of the page about to be rendered (96 unless the canvas paged
  // at another resolution); set before each RenderPage.
  Integer PageDPI() const { return FPageDPI; }
  void SetPageDPI(Integer V) { FPageDPI = V > 0 ? V : 96; }
  // The physical size of that page in millimetres (0 when it has none).
  Single PageWidthMM() const { return FPageWidthMM; }
  Single PageHeightMM() const { return FPageHeightMM; }
  void SetPageMM(Single W, Single H) {
    FPageWidthMM = W;
    FPageHeightMM = H;
  }
  // The canvas class whose fonts measured the pages' text (nil when not known):
  // an exporter that replays the pages draws the text with the same advances.
  THtCanvasClass MeasuringCanvas() const { return FMeasuringCanvas; }
  void SetMeasuringCanvas(THtCanvasClass V) { FMeasuringCanvas = V; }

  // Replaces the class of a registered format, else adds it.
  static void RegisterExporter(const String& AFormat, THtPagedExporterClass AExporterClass);
  // The class registered under exactly AFormat (case counts), nil when none.
  static THtPagedExporterClass FindExporter(const String& AFormat);

 protected:
  Integer fPage = -1;
  Single FPageWidthPixels = 0, FPageHeightPixels = 0;
  Integer FPageDPI = 96;
  Single FPageWidthMM = 0, FPageHeightMM = 0;
  THtCanvasClass FMeasuringCanvas = nullptr;
};

template <class T>
struct THtPagedExporterMeta::Impl : TClassImpl<T, THtPagedExporterMeta> {
  using TClassImpl<T, THtPagedExporterMeta>::TClassImpl;
  THtPagedExporter* Create() const override {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      return new T();
    else
      return THtPagedExporterMeta::Create();
  }
};

// Frees the exporter registry (the drawing layer's shut-down, first of all).
void FreeExporterRegistry();
