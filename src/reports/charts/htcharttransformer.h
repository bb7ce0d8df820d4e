// The handlers of interactive charts: each finds the chart's svg element and the
// source kept inside it, edits the source and draws the chart again in place.
#pragma once

#include <functional>
#include <memory>

#include "core/htmlnode.h"
#include "core/xmlnode.h"

class THtChartTransformer : public TObject {
  VM_CLASS(THtChartTransformer, TObject)
 public:
  static void SetLegendPos(THtNode* Sender, const String& APos);
  static void SetType(THtNode* Sender, const String& ChartType);
  static void ToggleMarks(THtNode* Sender);
  static void Toggle3d(THtNode* Sender);
  static void ToggleSidebySide(THtNode* Sender);
  static void ToggleStack(THtNode* Sender);
  static void ToggleLegend(THtNode* Sender, const String& AStackValue);
  static void Resize(THtNode* Sender);

  // A new parse of the kept source of the chart Sender belongs to (Svg receives
  // the chart's svg element); nil outside an interactive chart.
  static std::unique_ptr<THtXMLNode> FindChartSource(THtNode* Sender, THtmlNode*& Svg);
  // Draws the edited source into the svg element and keeps the source again.
  static void RegenerateChart(THtmlNode* Svg, THtXMLNode* Source);

  // The size the user gave the svg element (0 when none). By default a styled
  // node's GetUserWidth and GetUserHeight: the document layer's sizing state.
  static std::function<void(THtNode* Svg, Single& Width, Single& Height)> UserSize;
};
