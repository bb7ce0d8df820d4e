// The chart kind contract's defaults and the process-wide registry of kinds.
#include <algorithm>
#include <memory>

#include "core/dictionaries.h"
#include "reports/charts/htchart.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtChartType)
VM_IMPLEMENT_CLASS(THtChartTypeContainer)

THtChartType* THtChartTypeMeta::Create() const { throw EAbstractError(u"Abstract error"); }

// The object contract forwards to static functions of THtChartType, so a kind that overrides one
// of these methods can still call the default by its class name.
bool THtChartTypeMeta::ShowLegend(THtChartProcessor* Chart) const { return THtChartType::ClassShowLegend(Chart); }

void THtChartTypeMeta::CalcLegend(THtChartProcessor* Chart, THtXMLNode* Series) const {
  THtChartType::ClassCalcLegend(Chart, Series);
}

// By default a legend appears just for stacked charts; ClassCalcLegend can also lay one out for
// charts by rows, which a kind gets by answering true itself.
bool THtChartType::ClassShowLegend(THtChartProcessor* Chart) { return !Chart->stackfield.empty(); }

void THtChartType::ClassCalcLegend(THtChartProcessor* Chart, THtXMLNode* Series) {
  if (!Chart->stackfield.empty()) {
    // The list itself is not used for the legend. Its objects are deleted one by one here, and the
    // list goes with the unique_ptr at the end of the block.
    std::unique_ptr<TStringList> xlist(Chart->CalcXList(Series, false));
    for (Integer i = 0; i < xlist->Count(); ++i) delete xlist->Objects(i);
    // Room is made for the larger of the two counts: 3 stack names and 5 series give 5 entries.
    const Integer count = std::max(Chart->StackList->Count(), Chart->SeriesCount);
    const Integer w = Chart->CalcLegendItemWidth(Series, Chart->StackList.get());
    Chart->Legend.CalcLegendRect(Chart->Packet.get(), Chart->DefaultChartRect, count, w, 20, Chart->Direction);
  } else if (Chart->Rows) {
    const Integer w = Chart->CalcLegendItemWidth(Series, nullptr);
    Chart->Legend.CalcLegendRect(Chart->Packet.get(), Chart->DefaultChartRect, Chart->RowCount(), w, 20,
                                 Chart->Direction);
  }
}

namespace {

const String& ChartTypeKey(const TObject* O) { return static_cast<const THtChartTypeContainer*>(O)->Name; }

// A static inside the function exists from the first call on, so kinds can be registered during
// start-up whatever the order of the units. The reference lets callers create and reset the
// registry.
std::unique_ptr<THtObjectDictionary>& ChartTypeRegistry() {
  static std::unique_ptr<THtObjectDictionary> registry;
  return registry;
}

// The names in the order of their first registration: the dictionary enumerates
// in hash order, while the chart menu lists the kinds as they were registered.
std::vector<String>& ChartTypeOrder() {
  static std::vector<String> order;
  return order;
}

}  // namespace

void THtChartType::RegisterChartType(const String& Name, CHtChartType ChartTypeClass, const String& ATitle) {
  auto& registry = ChartTypeRegistry();
  if (!registry) registry = std::make_unique<THtObjectDictionary>(8, true, ChartTypeKey);
  auto* entry = new THtChartTypeContainer;
  // The key is lower case while the title keeps its spelling: "Bar" without a title gives the name
  // "bar" and the title "Bar".
  entry->Name = AnsiLowerCase(Name);
  entry->Title = ATitle.empty() ? Name : ATitle;
  entry->ChartType = ChartTypeClass;
  auto& order = ChartTypeOrder();
  // A name registered again keeps its first place in the order.
  if (std::find(order.begin(), order.end(), entry->Name) == order.end()) order.push_back(entry->Name);
  registry->AddObject(entry);
}

// Gives nil for an unknown name, before the first registration and after FinalizeChartTypes.
CHtChartType FindChartType(const String& Name) {
  auto& registry = ChartTypeRegistry();
  TObject* o = nullptr;
  if (!registry || !registry->TryGetValue(Name, o)) return nullptr;
  return static_cast<THtChartTypeContainer*>(o)->ChartType;
}

// The pointers are borrowed from the registry, so they must not be deleted or kept past
// FinalizeChartTypes.
std::vector<const THtChartTypeContainer*> ChartTypes() {
  std::vector<const THtChartTypeContainer*> r;
  if (auto& registry = ChartTypeRegistry())
    for (const String& name : ChartTypeOrder()) {
      TObject* o = nullptr;
      if (registry->TryGetValue(name, o)) r.push_back(static_cast<THtChartTypeContainer*>(o));
    }
  return r;
}

void FinalizeChartTypes() {
  // Registry and order are emptied together; a later registration starts both anew.
  ChartTypeRegistry().reset();
  ChartTypeOrder().clear();
}
