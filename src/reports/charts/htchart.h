// The chart processor: a chart source (a small XML document of options, series,
// legend and colours, with the data inline or as a query) turned into one SVG
// document. The processor measures the data (ranges, stacks, categories), builds
// the palettes and the legend, draws the shared axes frame and hands every series
// to the chart kind registered under its "type".
#pragma once

#include <memory>
#include <vector>

#include "core/xmlnode.h"
#include "css/cssenums.h"
#include "draw/svgwriter.h"
#include "rtl/enumnames.h"
#include "rtl/stringlist.h"
#include "rtl/types.h"
#include "rtl/variant.h"

class THtSQLAdapter;
class THtChartProcessor;
class TScriptExpression;
class TExVariable;

VM_ENUM(TLegendPosition, uint8_t, lpNone, lpLeft, lpRight, lpTop, lpBottom)

class THtChartLegend {
 public:
  // Positions the legend in R (the drawing rectangle) and shrinks R by it.
  void CalcLegendRect(THtXMLNode* Chart, TRectF& R, Integer ACount, Integer AItemWidth, Integer AItemHeight,
                      TCSSDirection Direction);

  TLegendPosition Position = lpNone;
  THtXMLNode* Node = nullptr;
  TRectF R;
  Integer Cols = 0, Lines = 0, Count = 0, ItemWidth = 0, ItemHeight = 0, ValueWidth = 0;
  bool Visible = false;
};

struct TStackValues {
  String xvalue;
  Double miny = 0, maxy = 0, sumpy = 0, summy = 0, errorvalue = 0;
};

struct TStackSums {
  String stack;
  Double sumx = 0;
};

// One distinct x value of a series and the sum of its values.
class TXListValue : public TObject {
  VM_CLASS(TXListValue, TObject)
 public:
  String Name;
  Double Sum = 0;
};

class THtChartType;

// The class side of a chart kind: the virtual constructor and the two legend
// class functions, answered by the kind's own static members.
class THtChartTypeMeta : public TClass {
 public:
  using TClass::TClass;
  virtual THtChartType* Create() const;
  virtual bool ShowLegend(THtChartProcessor* Chart) const;
  virtual void CalcLegend(THtChartProcessor* Chart, THtXMLNode* Series) const;
  template <class T>
  struct Impl;
};
using CHtChartType = const THtChartTypeMeta*;

// A chart kind: draws one series into the chart's writer.
class THtChartType : public TObject {
  VM_CLASS(THtChartType, TObject, THtChartTypeMeta)
 public:
  // A stacked series shows one legend item per stack value.
  static bool ClassShowLegend(THtChartProcessor* Chart);
  // The legend of a single-series chart: one item per stack value or per row.
  static void ClassCalcLegend(THtChartProcessor* Chart, THtXMLNode* Series);
  virtual void Process(THtChartProcessor* Chart, THtXMLNode* Series, THtXMLNode* Data, const String& xfield,
                       const String& yfield, const String& stackfield, THtSVGWriter* SVG, TRectF R) = 0;

  // Registers a kind under the lower-cased name; the last registration of a name wins.
  static void RegisterChartType(const String& Name, CHtChartType ChartTypeClass, const String& ATitle = String());
};

template <class T>
struct THtChartTypeMeta::Impl : TClassImpl<T, THtChartTypeMeta> {
  using TClassImpl<T, THtChartTypeMeta>::TClassImpl;
  THtChartType* Create() const override {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      return new T();
    else
      return THtChartTypeMeta::Create();
  }
  bool ShowLegend(THtChartProcessor* Chart) const override { return T::ClassShowLegend(Chart); }
  void CalcLegend(THtChartProcessor* Chart, THtXMLNode* Series) const override { T::ClassCalcLegend(Chart, Series); }
};

class THtChartTypeContainer : public TObject {
  VM_CLASS(THtChartTypeContainer, TObject)
 public:
  String Name;
  String Title;
  CHtChartType ChartType = nullptr;
};

// The kind registered under exactly that name, nil when none.
CHtChartType FindChartType(const String& Name);
// The registered kinds in the order of their first registration (the chart
// menu's entries).
std::vector<const THtChartTypeContainer*> ChartTypes();
// Frees the registry (the report unit's shut-down).
void FinalizeChartTypes();

class THtChartProcessor : public TObject {
  VM_CLASS(THtChartProcessor, TObject)
 public:
  THtChartProcessor();
  ~THtChartProcessor() override;

  // APacket: the chart element in its tree; html: the text of the chart source.
  void Parse(THtNode* APacket, const String& html);
  String GenerateHTML();

  bool FilterRecord(const String& AStackValue) const;
  Double GetFieldValue(Integer Index, const String& Name);
  String GetFieldText(Integer Index, const String& Name);
  void GetRowVariable(TExVariable* V);
  Integer GetNextDefId() { return ++fDefIds; }
  static void ArcEndPoints(Single Angle1, Single Angle2, Single RX, Single RY, Single& X1, Single& Y1, Single& X2,
                           Single& Y2);
  Integer VisibleSeriesCount() const;
  // The number of data rows (0 without rows).
  Integer RowCount() const;
  THtXMLNode* Row(Integer Index) const;

  const String& XMarkFormat() const { return FXMarkFormat.empty() ? FDefaultValueFormat : FXMarkFormat; }
  const String& YMarkFormat() const { return FYMarkFormat.empty() ? FDefaultValueFormat : FYMarkFormat; }
  const String& ValueMarkFormat() const {
    return FValueMarkFormat.empty() ? FDefaultValueFormat : FValueMarkFormat;
  }
  const String& LegendFormat() const { return FLegendFormat.empty() ? FDefaultValueFormat : FLegendFormat; }

  // Ranges, stacks and ordering.
  void CalcSeriesRange(THtXMLNode* SeriesNode);
  void CalcXRange(const String& AField, Double& AMin, Double& AMax);
  // A new list of the distinct x values, each item carrying a TXListValue; the
  // caller frees the items' objects and the list.
  TStringList* CalcXList(THtXMLNode* SeriesNode, bool PerValueRange);
  void SortRows(const String& AExpression);
  void ApplyMaxCount(String& AXField, String& AYField, Integer N);
  static void SortListByExpression(TStringList* List, TScriptExpression* E);

  // Palette, legend and value marks.
  void CalcPalette(Integer DefaultHueStep);
  Cardinal GetColor(Integer Index) const;
  Cardinal GetColor2(Integer Index) const;
  Integer CalcLegendItemWidth(THtXMLNode* SeriesNode, TStringList* Names);
  String GenerateLegend(THtXMLNode* SeriesNode, TStringList* Names, TStringList* Captions);
  String ValueMark(Single X, Single Y, Single Value, const String& Anchor);

  // Scales, axes and category labels.
  void GetYScale(THtXMLNode* SeriesNode, Single& YTop, Single& YBottom, Single& YStep);
  void GetXScale(THtXMLNode* SeriesNode, Single& XTop, Single& XBottom, Single& XStep);
  void DrawAxes(bool Vertical, Single XStep, Single XScale, Single YStep, Single YScale, Single Depth3d, Single XTop,
                Single XBottom, Single YTop, Single YBottom, Integer XCount, bool XNumeric, bool XReverse,
                bool YReverse, bool XLog, bool YLog, THtSVGWriter* SVG);
  void DrawXLabel(THtSVGWriter* SVG, bool Vertical, Integer Index, Single Step, Single Scale, Single Depth,
                  Single Offset, Integer Every, const String& ALabel, const String& AAttr);

  std::unique_ptr<THtXMLNode> SQLPacket;
  THtSQLAdapter* Adapter = nullptr;
  bool Stretch = false;
  Integer StepWidth = 0, MinHeight = 0, MinWidth = 0;
  Integer XLabelMaxWidth = 0;
  Integer SeriesCount = 0;
  Integer SeriesIndex = 0;
  Integer fDefIds = 0;
  Double minx = 0, maxx = 0, miny = 0, maxy = 0;
  bool xaxisalignmiddle = false;
  std::vector<TStackValues> StackValues;
  std::vector<TStackSums> StackSums;
  TRectF DefaultChartRect;
  bool RowsPresent = false;
  String FDefaultValueFormat, FValueMarkFormat, FXMarkFormat, FYMarkFormat, FLegendFormat;
  THtNode* fScriptVarsNode = nullptr;
  String xfield, yfield, stackfield, hintfield, zfield, efield;
  std::vector<Cardinal> ccolors, ccolors2;
  THtNode* Element = nullptr;
  THtNode* Document = nullptr;
  std::unique_ptr<THtXMLNode> Packet;
  THtXMLNode* Rows = nullptr;
  THtXMLNode* Series = nullptr;
  Integer Width = 0, Height = 0;
  Cardinal GridColor = 0;
  TCSSDirection Direction = cdLTR;
  String ValueFormat;
  THtChartLegend Legend;
  std::unique_ptr<TStringList> StackList;
  TRectF AxesRect;
  bool IsActive = false, IsSidebySide = false, Is3d = false;
  std::unique_ptr<TStringList> StackFilterList;

 private:
  void LoadRows();
  void ReadSeriesFields(THtXMLNode* S);
  // The value of an expression for a row (the row's attributes as variables).
  Variant CalcForRow(TScriptExpression* E, THtNode* ARow);
  // An expression of a field reference (the text after "="), its variables read
  // from the current row; nil for a plain attribute name.
  std::unique_ptr<TScriptExpression> PrepareField(const String& AField);
  Double RowValue(TScriptExpression* E, THtNode* ARow, const String& AField);
  // Keeps the rows for which Keep answers true, in their order.
  void KeepRows(const std::function<bool(THtNode*)>& Keep);
  // The stack sums entry of a stack value, the stack values entry of an x text
  // (both made when new).
  TStackSums& StackSumOf(const String& AStack);
  TStackValues* StackValueOf(const String& AX);
  void GrowPalettes(Integer AIndex);

  std::unordered_map<String, size_t> fStackSumIndex, fStackValueIndex;
};

// The series elements of a "series" element: its children tagged "s" (any case).
std::vector<THtXMLNode*> ChartSeriesElements(THtXMLNode* ASeries);
// The child element of a chart source with that name; a source that spells its
// elements in capitals (as the office chart conversion writes "SERIES",
// "ROWDATA", "LEGEND", "COLORS") is read too, an exact match going first.
THtNode* ChartChildNode(const THtNode* AParent, StringView AName);
// True for an element (not text, a comment or a directive): a row, a colour.
bool ChartIsElement(const THtNode* N);
// The same in a tree of XML nodes (the parsed chart source).
inline THtXMLNode* ChartChild(const THtXMLNode* AParent, StringView AName) {
  return static_cast<THtXMLNode*>(ChartChildNode(AParent, AName));
}
