// The computed style of SVG elements: the SVG presentation properties decoded
// into typed fields (fill and stroke colours, the fill's paint server, dashes,
// joins, caps, anchors) as the cascade applies each declaration, and the
// registration of those properties in the CSS property table.
#pragma once

#include <memory>

#include "css/measure.h"
#include "draw/pen.h"
#include "render/element.h"

VM_ENUM(THtTextAnchor, uint8_t, taStart, taEnd, taMiddle)
VM_ENUM(THtFillRule, uint8_t, frNonZero, frEvenOdd)
VM_ENUM(TSVGDominantBaseline, uint8_t, dbAuto, dbAlphabetic, dbCentral, dbMiddle)
VM_ENUM(TSVGShapeRendering, uint8_t, srDefault, srCrispEdges)

// The colour value that means "no paint".
constexpr Cardinal clSVGNone = 0x1FFFFFFF;

// What few SVG styles hold (gradient stops, text offsets, dashes, paint-server
// references), in a block of its own made by the first write: a glyph table's
// tens of thousands of paths set none of it.
struct TSVGStyleExtras {
  Cardinal StopColor = 0;
  // The colour written after a url(...) paint, painted when the url names no
  // paint server; clSVGNone when there is none (such a paint paints nothing).
  Cardinal FillFallback = clSVGNone, StrokeFallback = clSVGNone;
  Single StopOpacity = 1;
  // Attached to the owning style, so font-relative units resolve against it.
  TMeasure StopOffset, DX, DY, StrokeDashOffset;
  // The paint-server references of fill and stroke as written inside url(...);
  // empty when the paint is a colour or none.
  String FillUrl, StrokeUrl;
  TSingleArray StrokeDashArray;  // user units; empty: solid
};

class TSVGElementStyle : public TElementStyle {
  VM_CLASS(TSVGElementStyle, TElementStyle)
 public:
  TSVGElementStyle();
  ~TSVGElementStyle() override;

  // 0: not set (black unless fill is declared); clSVGNone: none.
  Cardinal Fill = 0;
  Cardinal Stroke = clSVGNone;
  THtTextAnchor TextAnchor = taStart;
  THtFillRule FillRule = frNonZero;
  TSVGDominantBaseline DominantBaseline = dbAuto;
  THtLineJoin StrokeLineJoin = ljMiter;
  THtLineCap StrokeLineCap = lcFlat;
  TSVGShapeRendering ShapeRendering = srDefault;

  // The rarely set fields: the defaults while the block is not made.
  const TSVGStyleExtras& SVGExtras() const;
  // The block to change, made when absent.
  TSVGStyleExtras& WritableSVGExtras();

  // fill-opacity and stroke-opacity, inherited, with running transitions; 1
  // when not set.
  Single FillOpacity() const;
  Single StrokeOpacity() const;
  // stroke-width; percentages of the element's own inner width; 0 when not
  // declared.
  TMeasure StrokeWidth();

  void DecodeValue(PCSSValue Decl, TCSSTokenSequence& TS) override;
  bool SameStyle(TBaseElementStyle* Other, bool Force) override;
  void Inherit(TBaseElementStyle* ParentStyle) override;
  void Reset() override;

 private:
  std::unique_ptr<TSVGStyleExtras> FSVGExtras;
};

// Adds the SVG presentation properties to the CSS property table (again after
// the table was rebuilt); the CSS engine must be initialised.
void RegisterSVGProperties();
