// The chart processor: parsing the source, loading the rows, field values, and
// the measuring passes (ranges, stacks, categories, row order and folding).
#include "reports/charts/htchart.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/colors.h"
#include "core/nodelist.h"
#include "core/numutils.h"
#include "core/textutils.h"
#include "reports/charts/chartmath.h"
#include "reports/htadapters.h"
#include "reports/htreport.h"
#include "reports/htsqladapter.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"
#include "script/scriptexpression.h"
#include "script/scriptvalues.h"
#include "script/scriptvariables.h"

// Turns a chart source into rows and the measurements drawing code needs. Parse reads the options
// and ends by loading rows, which come inline, from an attribute of the sql element, or from a
// query run through the report's adapter. The measuring passes then widen miny and maxy and fill
// the stack tables from those rows, so Parse must run first. A field name is either a row
// attribute or, after "=", an expression; expressions read their variables from fScriptVarsNode,
// the current row shared by all of them. SortRows and ApplyMaxCount change the row list itself,
// which affects every later pass.
VM_IMPLEMENT_CLASS(TXListValue)
VM_IMPLEMENT_CLASS(THtChartProcessor)

namespace {

constexpr Char kDefaultChartValueFormat[] = u"#,0.##;-#,0.##";

// The leading "=" separates the two forms of a field: "=qty*2" is calculated, while "qty" names a
// row attribute. PrepareField strips the sign before parsing.
bool IsChartExpression(const String& AField) { return !AField.empty() && AField[0] == u'='; }


}  // namespace

Double ChartNumberOf(const Variant& V) {
  if (VarIsNumeric(V) || V.VType() == varDate) return V.AsDouble();
  return ParseFloat(VarToStr(V));
}

std::vector<THtXMLNode*> ChartSeriesElements(THtXMLNode* ASeries) {
  std::vector<THtXMLNode*> r;
  if (!ASeries) return r;
  for (THtNode* c : ASeries->Children())
    if (SameText(c->Tag(), u"s")) r.push_back(static_cast<THtXMLNode*>(c));
  return r;
}

bool ChartIsElement(const THtNode* N) {
  const String& t = N->Tag();
  return !t.empty() && t[0] != u'!' && t[0] != u'?';
}

// A null parent gives nullptr, so Parse can look up children of a packet that may be absent. The
// second search looks only at direct children and takes the first match.
THtNode* ChartChildNode(const THtNode* AParent, StringView AName) {
  if (!AParent) return nullptr;
  THtNode* r = AParent->NodebyName(AName);
  if (!r)
    for (THtNode* c : AParent->Children())
      if (SameText(c->Tag(), AName)) {
        r = c;
        break;
      }
  return r;
}

THtChartProcessor::THtChartProcessor() = default;
THtChartProcessor::~THtChartProcessor() = default;

// ---- Parsing and rows -------------------------------------------------------

void THtChartProcessor::Parse(THtNode* APacket, const String& html) {
  Document = APacket ? APacket->Root() : nullptr;
  String adapterType;
  if (THtNode* sql = ChartChildNode(APacket, u"sql")) adapterType = sql->GetAttribute(u"type");
  auto* report = dynamic_cast<THtReportDocument*>(Document);
  // Outside a report document there is no adapter list to ask, so the default adapter is used; the
  // "type" of the packet's sql element matters only inside a report.
  Adapter = report ? report->GetAdapter(adapterType) : DefaultSQLAdapter();
  if (auto* xa = dynamic_cast<THtXMLAdapter*>(Adapter); xa && report) xa->Report = report;
  IsActive = APacket && APacket->GetAttribute(u"active") == u"true";

  // The source is parsed into a tree of its own, separate from APacket. Series, Legend.Node and
  // inline Rows are plain pointers into this tree and become invalid when Packet is replaced.
  Packet = std::make_unique<THtXMLNode>(html);
  Series = ChartChild(Packet.get(), u"series");
  Legend.Node = ChartChild(Packet.get(), u"legend");

  const String& grid = Packet->GetAttribute(u"gridcolor");
  GridColor = grid.empty() ? 0xFFE0E0EA : ParseColor(grid);
  Direction = Packet->GetAttribute(u"direction") == u"rtl" ? cdRTL : cdLTR;
  FDefaultValueFormat = Packet->GetAttribute(u"valueformat");
  if (FDefaultValueFormat.empty()) FDefaultValueFormat = kDefaultChartValueFormat;
  FYMarkFormat = Packet->GetAttribute(u"ymarkformat");
  FXMarkFormat = Packet->GetAttribute(u"xmarkformat");
  if (Legend.Node) FLegendFormat = Legend.Node->GetAttribute(u"valueformat");

  if (const String& filter = Packet->GetAttribute(u"stackfilter"); !filter.empty()) {
    StackFilterList = std::make_unique<TStringList>();
    // "~#~" separates the allowed stack values, so "a~#~b" becomes the two entries a and b. The
    // list is sorted because FilterRecord looks values up with Find.
    StackFilterList->SetText(ReplaceAll(filter, u"~#~", u"\n"));
    StackFilterList->Sort();
    StackFilterList->SetSorted(true);
  }
  LoadRows();
}

// Keep is called once per row, in row order, before anything is moved. Rows that fail are deleted
// from the list, so pointers to them must not be held across this call.
void THtChartProcessor::KeepRows(const std::function<bool(THtNode*)>& Keep) {
  if (!Rows || Rows->Count() == 0) return;
  // One sort puts the kept rows first in their order, so the others go from the
  // end of the list without moving the rest (deleting in place is quadratic).
  std::vector<bool> keep;
  keep.reserve(size_t(Rows->Count()));
  for (THtNode* c : Rows->Children()) keep.push_back(Keep(c));
  if (std::find(keep.begin(), keep.end(), false) == keep.end()) return;
  std::unordered_map<THtNode*, Int64> rank;
  Int64 i = 0, kept = 0;
  const Int64 n = Rows->Count();
  for (THtNode* c : Rows->Children()) {
    const bool k = keep[size_t(i)];
    // Dropped rows rank behind all kept ones, and both groups keep their order. With four rows of
    // which the second fails, n is 4 and the ranks are 0, 5, 2, 3; after sorting, kept is 3 and
    // one deletion from the end finishes the job.
    rank[c] = k ? i : n + i;
    kept += k;
    ++i;
  }
  Rows->Nodes()->Sort([&](THtNode* A, THtNode* B) {
    const Int64 a = rank[A], b = rank[B];
    return a < b ? -1 : a > b ? 1 : 0;
  });
  THtNodeList* list = Rows->Nodes();
  while (list->Count() > kept) list->Delete(list->Count() - 1);
}

// The sources are tried in order: an inline rowdata element wins, then the sql element is used.
// Without either, Rows stays null and RowCount gives 0. Only the inline case sets RowsPresent.
void THtChartProcessor::LoadRows() {
  Rows = ChartChild(Packet.get(), u"rowdata");
  if (Rows) {
    RowsPresent = true;
    // Inline rows whose class begins with "total" are left out, so that summary lines are not
    // measured as data.
    KeepRows([](THtNode* R) { return ChartIsElement(R) && !R->GetAttribute(u"class").starts_with(u"total"); });
    return;
  }
  THtNode* sql = ChartChild(Packet.get(), u"sql");
  if (!sql) return;
  auto* report = dynamic_cast<THtReportDocument*>(Document);
  // Without a report no query can be run here, so the rows are read from the text of the "rows"
  // attribute and attached to the packet.
  if (!report) {
    auto* r = new THtXMLNode(sql->GetAttribute(u"rows"));
    Packet->AddNode(r);
    Rows = r;
    KeepRows(ChartIsElement);
    return;
  }
  if (!Adapter) throw EHtReportException(u"No SQL adapter available");
  // The template is expanded before parameters are extracted, so parameter names produced by the
  // template are found as well.
  const String text = report->ProcessTemplate(sql->TextContent());
  TStringList names;
  ExtractSQLParams(text, &names);
  std::vector<Variant> params;
  // Values are pushed in the order of the extracted names. Without an OnGetParam handler each one
  // is an empty Variant, which keeps the two lists the same length.
  for (const String& n : names) params.push_back(report->OnGetParam ? Variant(report->OnGetParam(nullptr, n)) : Variant());
  // SQLPacket owns the query result and Rows points into it, so the result has to stay alive as
  // long as the rows are in use.
  SQLPacket.reset(Adapter->GetXML(text, params));
  if (!SQLPacket) return;
  Rows = static_cast<THtXMLNode*>(SQLPacket->NodebyName(u"ROWDATA"));
  if (!Rows) return;
  KeepRows(ChartIsElement);

  const String filter = sql->GetAttribute(u"filter");
  if (filter.empty()) return;
  std::unique_ptr<TScriptExpression> E(TScriptExpression::CreateAndParse(filter));
  // These four names take precedence over row attributes with the same name; any other name is
  // read from the current row.
  E->SetOnGetVar([this, report](TExVariable* V) {
    if (SameText(V->Name, u"datapacket"))
      V->SetValue(VariantFromObject(Packet.get()));
    else if (SameText(V->Name, u"rowdata"))
      V->SetValue(VariantFromObject(Rows));
    else if (SameText(V->Name, u"report"))
      V->SetValue(VariantFromObject(report));
    else if (SameText(V->Name, u"context"))
      V->SetValue(VariantFromObject(report->ReportContext.get()));
    else
      GetRowVariable(V);
  });
  const Variant falseValue(false);
  // A row is dropped only when the filter's result equals false; every other result keeps it.
  KeepRows([&](THtNode* R) { return !(CalcForRow(E.get(), R) == falseValue); });
}

Integer THtChartProcessor::RowCount() const { return Rows ? Rows->Count() : 0; }

// Needs loaded rows and an index from 0 to RowCount() - 1; Rows is not checked for null here.
THtXMLNode* THtChartProcessor::Row(Integer Index) const { return static_cast<THtXMLNode*>(Rows->GetNode(Index)); }

// ---- Field values -----------------------------------------------------------

bool THtChartProcessor::FilterRecord(const String& AStackValue) const {
  if (!StackFilterList) return true;
  Integer i;
  return StackFilterList->Find(AStackValue, i);
}

// When stretching with a stack filter, the number of filter entries counts instead of the number
// of series.
Integer THtChartProcessor::VisibleSeriesCount() const {
  return Stretch && StackFilterList ? StackFilterList->Count() : SeriesCount;
}

// The upper-case spelling of the name is tried first and the lower-case one is the fallback. With
// no current row the variable becomes an empty string.
void THtChartProcessor::GetRowVariable(TExVariable* V) {
  if (!fScriptVarsNode) {
    V->SetValue(Variant(String()));
    return;
  }
  const String upper = AnsiUpperCase(V->Name);
  if (fScriptVarsNode->HasAttribute(upper))
    V->SetValue(Variant(fScriptVarsNode->GetAttribute(upper)));
  else
    V->SetValue(Variant(fScriptVarsNode->GetAttribute(AnsiLowerCase(V->Name))));
}

// A null result tells RowValue to read the attribute directly. The handler captures this
// processor, so the expression must not outlive it.
std::unique_ptr<TScriptExpression> THtChartProcessor::PrepareField(const String& AField) {
  if (!IsChartExpression(AField)) return nullptr;
  std::unique_ptr<TScriptExpression> E(TScriptExpression::CreateAndParse(AField.substr(1)));
  E->SetOnGetVar([this](TExVariable* V) { GetRowVariable(V); });
  return E;
}

// The row has to be set before Calc, because GetRowVariable reads it from fScriptVarsNode during
// the calculation. It stays set afterwards.
Variant THtChartProcessor::CalcForRow(TScriptExpression* E, THtNode* ARow) {
  fScriptVarsNode = ARow;
  return E->Calc();
}

Double THtChartProcessor::RowValue(TScriptExpression* E, THtNode* ARow, const String& AField) {
  if (E) return ChartNumberOf(CalcForRow(E, ARow));
  return ParseFloat(ARow->GetAttribute(AField));
}

// An expression is parsed anew on each call. The passes over all rows prepare it once and use
// RowValue instead.
Double THtChartProcessor::GetFieldValue(Integer Index, const String& Name) {
  THtNode* row = Row(Index);
  if (!IsChartExpression(Name)) return ParseFloat(row->GetAttribute(Name));
  const Variant v = CalcForRow(PrepareField(Name).get(), row);
  return VarIsStr(v) ? ParseFloat(VarToStr(v)) : ChartNumberOf(v);
}

String THtChartProcessor::GetFieldText(Integer Index, const String& Name) {
  THtNode* row = Row(Index);
  if (!IsChartExpression(Name)) return row->GetAttribute(Name);
  return VarToStr(CalcForRow(PrepareField(Name).get(), row));
}

// Angles are in degrees and the points are relative to the ellipse's centre. For an angle of 90
// with both radii 10 the point is about (0, 10), which lies below the centre in SVG, where y grows
// downwards.
void THtChartProcessor::ArcEndPoints(Single Angle1, Single Angle2, Single RX, Single RY, Single& X1, Single& Y1,
                                     Single& X2, Single& Y2) {
  const Single a1 = Angle1 * Single(M_PI) / 180.0f;
  const Single a2 = Angle2 * Single(M_PI) / 180.0f;
  X1 = RX * std::cos(a1);
  Y1 = RY * std::sin(a1);
  X2 = RX * std::cos(a2);
  Y2 = RY * std::sin(a2);
}

// ---- Ranges and stacks ------------------------------------------------------

TStackSums& THtChartProcessor::StackSumOf(const String& AStack) {
  // The index stores positions rather than pointers, because StackSums may reallocate as it grows.
  // For the same reason the returned reference holds only until the next entry is added.
  auto [it, added] = fStackSumIndex.try_emplace(AStack, StackSums.size());
  if (added) StackSums.push_back({AStack, 0});
  return StackSums[it->second];
}

// Only looks up: an unknown x gives nullptr, and CalcSeriesRange then adds the entry to both the
// vector and the index.
TStackValues* THtChartProcessor::StackValueOf(const String& AX) {
  auto it = fStackValueIndex.find(AX);
  return it == fStackValueIndex.end() ? nullptr : &StackValues[it->second];
}

// Widens miny and maxy without resetting them, and adds to StackValues and StackSums, so calls for
// several series accumulate into one common range. Starting values are the caller's
// responsibility.
void THtChartProcessor::CalcSeriesRange(THtXMLNode* SeriesNode) {
  const bool visible = FilterRecord(SeriesNode->GetAttribute(u"name")) || SeriesNode->HasAttribute(u"stack");
  const bool showTotals = SeriesNode->GetAttribute(u"showlegendsum") == u"true";
  const bool stacked = !stackfield.empty();
  IsSidebySide = SeriesNode->GetAttribute(u"sidebyside") == u"true";
  const bool boxplot = SeriesNode->GetAttribute(u"boxplot") == u"true";
  // A filtered-out series is still walked when its legend sum is wanted; it then adds to the total
  // and the label width but not to the range.
  if (!visible && !showTotals) return;

  auto yexp = PrepareField(yfield);
  auto xexp = PrepareField(xfield);
  auto eexp = PrepareField(efield);
  struct TQuartile {
    String Field;
    std::unique_ptr<TScriptExpression> E;
    bool Upper;
  };
  std::vector<TQuartile> quartiles;
  if (boxplot)
    for (const auto& [name, upper] : {std::pair{u"q1", false}, {u"qmin", false}, {u"q3", true}, {u"qmax", true}}) {
      String f = SeriesNode->GetAttribute(name);
      auto e = PrepareField(f);
      quartiles.push_back({std::move(f), std::move(e), upper});
    }

  Double total = 0;
  const Integer n = RowCount();
  for (Integer i = 0; i < n; ++i) {
    THtNode* row = Row(i);
    fScriptVarsNode = row;
    const Double y = RowValue(yexp.get(), row, yfield);
    size_t labelLength;
    if (xexp) {
      const Variant v = CalcForRow(xexp.get(), row);
      labelLength = (VarIsNumeric(v) || v.VType() == varDate ? FormatFloat(ValueMarkFormat(), v.AsDouble()) : VarToStr(v))
                        .size();
    } else {
      labelLength = row->GetAttribute(xfield).size();
    }
    // Estimates the label width as 7 units per character, so 12 characters give 84. The product is
    // formed in Int64 and clamped to stay within Integer.
    XLabelMaxWidth = std::max<Integer>(XLabelMaxWidth, ChartClampInt(7 * Int64(labelLength)));
    if (visible) {
      const Double e = efield.empty() ? 0 : RowValue(eexp.get(), row, efield);
      // For a box plot the range comes from the quartile fields alone: q1 and qmin can lower miny,
      // q3 and qmax can raise maxy, and y itself is not used for it.
      if (boxplot) {
        for (TQuartile& q : quartiles) {
          const Double v = RowValue(q.E.get(), row, q.Field);
          if (q.Upper)
            maxy = std::max(maxy, v);
          else
            miny = std::min(miny, v);
        }
      } else if (stacked) {
        const String& s = row->GetAttribute(stackfield);
        const String& x = row->GetAttribute(xfield);
        StackSumOf(s).sumx += y;
        if (TStackValues* sv = StackValueOf(x)) {
          // Positive values pile up and the others pile down in separate sums, so they do not
          // cancel out. Values 3, 4 and -2 at one x give sumpy 7 and summy -2.
          if (y > 0) {
            sv->maxy = std::max(sv->maxy, y);
            sv->sumpy += y;
          } else {
            sv->miny = std::min(sv->miny, y);
            sv->summy += y;
          }
          // Errors of stacked values combine as the root of the sum of squares, so the squares are
          // collected here and the root is taken after the loop.
          sv->errorvalue += e * e;
        } else {
          TStackValues nv;
          nv.xvalue = x;
          nv.miny = nv.maxy = y;
          nv.errorvalue = e * e;
          if (y > 0)
            nv.sumpy = y;
          else
            nv.summy = y;
          // The index entry is made before the push, while size() is still the position the new
          // element will get.
          fStackValueIndex.emplace(x, StackValues.size());
          StackValues.push_back(std::move(nv));
        }
      } else if (!efield.empty()) {
        // The error is a full span, half on each side: y 10 with e 4 covers 8 to 12. Including y
        // itself keeps the range from missing the point when e is negative.
        miny = std::min(miny, std::min(y, y - e / 2));
        maxy = std::max(maxy, std::max(y, y + e / 2));
      } else {
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
      }
    }
    total += y;
  }

  if (visible && stacked)
    for (const TStackValues& sv : StackValues) {
      // Side by side, each bar stands alone, so the single extremes count; otherwise the height of
      // the whole pile does. There, errors 3 and 4 give the root of 25, which is 5, so h is 2.5
      // around the positive sum.
      if (IsSidebySide) {
        miny = std::min(miny, sv.miny);
        maxy = std::max(maxy, sv.maxy);
      } else {
        const Double h = std::sqrt(std::fabs(sv.errorvalue)) / 2;
        miny = std::min(miny, std::min(sv.summy, sv.sumpy - h));
        maxy = std::max(maxy, std::max(sv.sumpy, sv.sumpy + h));
      }
    }
  if (showTotals) {
    if (stacked)
      for (const TStackSums& ss : StackSums) SeriesNode->SetAttr(u"sumx-" + ss.stack, FormatFloat(LegendFormat(), ss.sumx));
    else
      SeriesNode->SetAttr(u"sumx", FormatFloat(LegendFormat(), total));
  }
}

// Only widens AMin and AMax, so the caller sets their starting values; with no rows they stay
// unchanged.
void THtChartProcessor::CalcXRange(const String& AField, Double& AMin, Double& AMax) {
  auto e = PrepareField(AField);
  const Integer n = RowCount();
  for (Integer i = 0; i < n; ++i) {
    const Double x = RowValue(e.get(), Row(i), AField);
    AMin = std::min(AMin, x);
    AMax = std::max(AMax, x);
  }
}

// Builds StackList as a side effect. Normally it holds the distinct stackfield values of the rows;
// with stackfield "*" it holds the "y" attributes of the sibling series, and every row then
// contributes one value per entry.
TStringList* THtChartProcessor::CalcXList(THtXMLNode* SeriesNode, bool PerValueRange) {
  StackList = std::make_unique<TStringList>();
  StackList->SetSorted(true);
  auto result = std::make_unique<TStringList>();
  const bool allSeries = stackfield == u"*";
  if (allSeries) {
    // Left unsorted so that the entries follow the order of the series elements.
    StackList->SetSorted(false);
    if (THtNode* parent = SeriesNode->Parent())
      for (THtNode* c : parent->Children()) StackList->Add(c->GetAttribute(u"y"));
  }
  auto yexp = PrepareField(yfield);
  auto xexp = PrepareField(xfield);
  std::unordered_map<String, TXListValue*> seen;
  auto addValue = [&](TXListValue* xv, Double y) {
    // In this mode each value widens the range on its own and Sum stays 0; otherwise values with
    // the same x are added up and the range is taken from the sums later.
    if (PerValueRange) {
      miny = std::min(miny, y);
      maxy = std::max(maxy, y);
    } else {
      xv->Sum += y;
    }
  };
  // The list owns nothing: when a row expression or an order fails, the values
  // made so far go with it.
  try {
    const Integer n = RowCount();
    for (Integer i = 0; i < n; ++i) {
      THtNode* row = Row(i);
      if (!allSeries) {
        const String& s = row->GetAttribute(stackfield);
        Integer at;
        if (!StackList->Find(s, at)) StackList->Add(s);
      }
      const String x = xexp ? VarToStr(CalcForRow(xexp.get(), row)) : row->GetAttribute(xfield);
      // A reference to the map's slot, which is null for an x not seen before; assigning through
      // it registers the new value for later rows.
      TXListValue*& xv = seen[x];
      if (!xv) {
        xv = new TXListValue;
        xv->Name = x;
        result->AddObject(x, xv);
      }
      if (!allSeries) {
        addValue(xv, RowValue(yexp.get(), row, yfield));
      } else {
        for (Integer k = 0; k < StackList->Count(); ++k) addValue(xv, ParseFloat(row->GetAttribute(StackList->Strings(k))));
      }
    }
    if (const String& order = SeriesNode->GetAttribute(u"stackorder"); !order.empty()) {
      StackList->SetSorted(false);
      std::unique_ptr<TScriptExpression> E(TScriptExpression::CreateAndParse(order));
      SortListByExpression(StackList.get(), E.get());
    }
    // When PerValueRange is set every Sum is still 0, so with at least one row this step brings
    // zero into the range.
    for (Integer i = 0; i < result->Count(); ++i) {
      const Double sum = static_cast<TXListValue*>(result->Objects(i))->Sum;
      miny = std::min(miny, sum);
      maxy = std::max(maxy, sum);
    }
    if (const String& order = SeriesNode->GetAttribute(u"x-order"); !order.empty()) {
      std::unique_ptr<TScriptExpression> E(TScriptExpression::CreateAndParse(order));
      SortListByExpression(result.get(), E.get());
    }
  } catch (...) {
    for (Integer i = 0; i < result->Count(); ++i) delete result->Objects(i);
    throw;
  }
  return result.release();
}

// Sorts by an integer key calculated from each string. Items with equal keys come out in no
// defined order, and the handler set on E here replaces any earlier one.
void THtChartProcessor::SortListByExpression(TStringList* List, TScriptExpression* E) {
  const Integer n = List->Count();
  if (n < 2) return;
  struct TKeyed {
    Integer Key;
    String S;
    TObject* O;
  };
  std::vector<TKeyed> items;
  items.reserve(n);
  // The key reads the item as "value"; no other name means anything here.
  E->SetOnGetVar([](TExVariable* V) {
    if (!SameText(V->Name, u"value")) throw EHtReportException(u"Unknown variable %s", {V->Name});
  });
  // All keys and copies are taken before the list is written, and each string moves together with
  // its object.
  for (Integer i = 0; i < n; ++i) {
    E->SetVar(u"value", Variant(List->Strings(i)));
    items.push_back({E->Calc().AsInteger(), List->Strings(i), List->Objects(i)});
  }
  std::sort(items.begin(), items.end(), [](const TKeyed& a, const TKeyed& b) { return a.Key < b.Key; });
  for (Integer i = 0; i < n; ++i) {
    List->SetStrings(i, items[i].S);
    List->SetObjects(i, items[i].O);
  }
}

void THtChartProcessor::SortRows(const String& AExpression) {
  if (RowCount() < 2) return;
  std::unique_ptr<TScriptExpression> E(TScriptExpression::CreateAndParse(AExpression));
  E->SetOnGetVar([this](TExVariable* V) { GetRowVariable(V); });
  // Each row's key once: the expression reads only the row.
  std::unordered_map<THtNode*, Variant> keys;
  for (THtNode* r : Rows->Children()) {
    Variant v = CalcForRow(E.get(), r);
    // Text results become numbers, so "10" sorts after "9" instead of before it.
    if (VarIsStr(v)) v = Variant(ParseFloat(VarToStr(v)));
    keys.emplace(r, std::move(v));
  }
  Rows->Nodes()->Sort([&](THtNode* A, THtNode* B) {
    switch (VarCompareValue(keys[A], keys[B])) {
      case vrLessThan: return -1;
      case vrGreaterThan: return 1;
      // Keys that compare as neither less nor greater count as equal.
      default: return 0;
    }
  });
}

// Folds the rows from position N on into one. With 10 rows and N 3, rows 3 to 9 are summed into
// row 3, labelled "...(7)", and 4 rows remain. When N is at least the row count, neither rows nor
// field names change.
void THtChartProcessor::ApplyMaxCount(String& AXField, String& AYField, Integer N) {
  const Integer count = RowCount();
  if (N >= count) return;
  // A negative N acts as 0, which folds all rows into a single one.
  N = std::max(N, 0);
  if (IsChartExpression(AYField)) {
    auto e = PrepareField(AYField);
    // Sorting works on an attribute, so calculated values are stored in one first. AYField is
    // changed for the caller too, who then reads "_y_" instead of the expression, including the
    // folded sum.
    for (THtNode* r : Rows->Children()) r->SetAttr(u"_y_", FloatToStr(ChartNumberOf(CalcForRow(e.get(), r))));
    AYField = u"_y_";
  }
  Rows->Nodes()->SortbyAttr(AYField, scFloat, true);
  Double sum = 0;
  for (Integer i = N; i < count; ++i) sum += ParseFloat(Row(i)->GetAttribute(AYField));
  THtNode* keep = Row(N);
  // Stores the sum with a decimal point even if FloatToStr wrote a comma.
  keep->SetAttr(AYField, ReplaceAll(FloatToStr(sum), u",", u"."));
  keep->SetAttr(AXField, u"...(" + IntToStr(count - N) + u")");
  THtNodeList* list = Rows->Nodes();
  while (list->Count() > N + 1) list->Delete(list->Count() - 1);
}
