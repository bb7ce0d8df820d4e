// The DrawingML geometry evaluator: a preset definition or a document's custom
// geometry (adjust values, guide formulas, text rectangle, path list) drawn as an
// inline SVG picture of a rectangle, with the caller's fill, outline and text.
// Coordinates inside the guides are EMU; angles are 60000ths of a degree.
#pragma once

#include <memory>
#include <unordered_map>

#include "core/dictionaries.h"
#include "core/xmlnode.h"

class THtSVGWriter;

// One named guide or adjust value.
class TOOFormulaValue : public TObject {
  VM_CLASS(TOOFormulaValue, TObject)
 public:
  String Name;
  String Formula;
  Double Value = 0;
};

class TOOShape : public TObject {
  VM_CLASS(TOOShape, TObject)
 public:
  // GeometryXML: a preset element (Prefix "") or an a:custGeom element ("a:").
  TOOShape(const String& GeometryXML, const String& APrefix);
  ~TOOShape() override;

  std::unique_ptr<THtXMLNode> Geometry;
  Double ScaleX = 1, ScaleY = 1;
  Single Width = 0, Height = 0;
  TRectF Rect{};
  String Prefix;
  THtObjectDictionary Guides;
  // A document's own adjust values (children with "name" and "fmla"); not owned.
  THtXMLNode* AdjustValues = nullptr;
  // The geometry's text rectangle in pixels, set by AsSVG.
  TRectF TextRect{};

  // Adds or updates a guide; a name starting with "adj" keeps its first value.
  void SetGuide(const String& Name, Double Value, const String& Formula);
  // Fill: a CSS colour, empty, an SVG definitions fragment ("<...") with an id, or
  // a data URL drawn as a pattern. Dash: 0 solid, 1 dash, 2 dot, 3 dash-dot,
  // 4 dash-dot-dot.
  String AsSVG(const TRectF& ARect, const String& Fill, const String& Stroke, const String& StrokeWidth,
               const String& Style, const String& Text, Byte Dash);

  // An unknown operator raises EHtOfficeException "Unknown formula ...".
  Double EvaluateFormula(const String& Formula);
  Double GuideValue(const String& Token);
  Double ResolveGuide(const String& Name);
  void InitGuides();
  Double ToPixelsX(Double V) const { return ScaleX * V / 9525; }
  Double ToPixelsY(Double V) const { return ScaleY * V / 9525; }

 private:
  struct TOnDemand {
    Double Value = 0;
    bool Busy = true;
  };
  THtXMLNode* Child(StringView Name) const;
  // The first element of List named Name; indexed on first use.
  THtXMLNode* ListEntry(THtXMLNode* List, std::unordered_map<String, THtXMLNode*>& Index, const String& Name);
  TPointF PointOf(THtXMLNode* Pt);
  // False when the arc is too small to draw and nothing was written.
  bool WriteArc(THtSVGWriter& W, THtXMLNode* Arc, TPointF& Current);
  String PathFill(const String& Fill, const String& Mode) const;

  // Guides valued on demand during one drawing, so chains are valued once and a
  // name met again while it is being valued counts 0.
  std::unordered_map<String, TOnDemand> FOnDemand;
  std::unordered_map<String, THtXMLNode*> FGuideIndex, FAdjustIndex;
  bool FIndexed = false;
  Integer FDepth = 0;
  Integer FPatternId = 0;
};
