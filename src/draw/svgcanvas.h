// The SVG canvas: draws by writing SVG markup, one document per page. Transforms
// and clips become nested groups (counted per state level so RestoreState closes
// what its level opened), text becomes text elements whose font properties go
// into shared classes (Style gives their rules), images refer to their URL or
// carry their bytes as a data URL, links become a elements.
//
// Page documents are XML: text and attribute values are escaped for XML (only &,
// <, > and ", characters XML forbids dropped), never with HTML entity names.
#pragma once

#include <memory>
#include <vector>

#include "draw/refcanvas.h"
#include "draw/svgwriter.h"

class TStyleIndexer;
class TStringList;

class THtPageSVG : public THtPage {
  VM_CLASS(THtPageSVG, THtPage)
 public:
  using THtPage::THtPage;
  String SVG;  // the page's SVG document
};

struct THtSVGCanvasMeta : THtReferringCanvasMeta {
  using THtReferringCanvasMeta::THtReferringCanvasMeta;
  THtCanvas* Create() const override;
  THtPageClass PageClass() const override { return &THtPageSVG::ClassInfo(); }
  THtCanvasFlags GetFlags() const override;
};

class THtSVGCanvas : public THtCanvas {
  VM_CLASS(THtSVGCanvas, THtCanvas, THtReferringCanvasMeta)
 public:
  THtSVGCanvas();
  ~THtSVGCanvas() override;

  void BeginScene(const THtCanvasScene& AScene) override;
  // Closes every group still open and stores the page document in the last page.
  void EndScene() override;
  void SaveState() override;
  void RestoreState() override;
  void MatrixTransform(const THtCustomMatrix* M, bool Add) override;
  void IntersectClip(const TRectF& R) override;
  void IntersectClip(THtPath* ClipPath) override {}
  void DrawPath(THtPen* Pen, THtPath* Path) override;
  void FillPath(THtBrush* Brush, THtPath* Path) override;
  void DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) override;
  void DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  void FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  using THtCanvas::DrawRectangle;
  using THtCanvas::FillRectangle;
  void RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) override;
  void FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY) override;
  void DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  void FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawImage(THtImage* Image, const TRectF& R, Single Opacity) override;
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  Integer AFirstChar, Integer ALength) override;
  void BeginLink(const String& Href, const String& Title) override;
  void EndLink() override;
  void DrawLink(const TRectF& R, const String& Href, bool IsAnchor) override;
  void DrawShadow(THtPath* Path, const THtShadowProps& Props) override {}

  // The CSS rules of the text classes written so far.
  String Style() const;
  // name=value pairs written on the next text element only.
  TStringList* CustomAttributes() const { return FCustomAttributes.get(); }
  // The markup of the current scene.
  THtSVGWriter* Writer() const { return FWriter.get(); }

 protected:
  std::unique_ptr<THtSVGWriter> FWriter;
  std::vector<Integer> FGCounts;
  std::unique_ptr<TStyleIndexer> FIndexer;
  std::unique_ptr<TStringList> FCustomAttributes;
  Integer FIds = 0;

 private:
  void CloseGroups(Integer Level);
  void OpenGroup();
};

// XML escaping of page documents: &, <, > (and " with Attr) as entities, the
// characters XML 1.0 forbids (controls, lone surrogates, U+FFFE/U+FFFF) left
// out; in attributes tab, line feed and carriage return as character references
// so they survive attribute normalisation.
String EscapeXMLMarkup(StringView S, bool Attr);
