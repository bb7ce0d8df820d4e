// Group and whole-table totals of a datapacket table.
#include <cmath>

#include "core/numutils.h"
#include "reports/datapackettable.h"
#include "rtl/datetime.h"
#include "rtl/floattext.h"

VM_IMPLEMENT_CLASS(TTotalRec)
VM_IMPLEMENT_CLASS(TTotalRecs)
VM_IMPLEMENT_CLASS(TTotalList)

namespace {

// A precision of 2 gives "0.##"; a negative one counts as 0.
String PrecisionFormat(Integer p) { return u"0." + String(size_t(std::max(p, 0)), u'#'); }

// Rounding goes through the text, so the result is the number a cell formatted with fmt would
// show.
Double RoundedTo(Double v, const String& fmt) { return ParseFloat(FormatFloat(fmt, v)); }

String LevelAttr(Integer level) { return level == 1 ? String(u"total") : u"total" + IntToStr(level); }

}  // namespace

void TTotalRecs::SetLength(Integer ALength) {
  for (Integer i = 0; i < ALength; ++i) FItems.push_back(std::make_unique<TTotalRec>());
}

TTotalList::TTotalList(TDatapacketProcessor* ADP)
    : GRecs(std::make_unique<TTotalRecs>()), AllRecs(std::make_unique<TTotalRecs>()), DP(ADP) {}

TTotalList::~TTotalList() = default;

String TTotalList::FieldAttr(Integer f, const String& Name) const {
  return Fields && f < Fields->Count() ? Fields->GetNode(f)->GetAttribute(Name) : String();
}

// Must run before AddRow: it adds a record per field to both lists and points XRecs, which the
// reading methods use, at the group records. A field asks for totals by a total attribute or an
// action starting with %.
void TTotalList::Setup(THtXMLNode* AFields, THtXMLNode* ARows, THtXMLNode* AMeta,
                       const std::vector<String>* AGroupCols) {
  HasTotals = false;
  if (AFields)
    for (THtNode* f : AFields->Children())
      if (!f->GetAttribute(u"total").empty() || f->GetAttribute(u"action").starts_with(u"%")) {
        HasTotals = true;
        break;
      }
  if (AGroupCols) LGroupCols = std::make_unique<std::vector<String>>(*AGroupCols);
  Fields = AFields;
  Rows = ARows;
  Meta = AMeta;
  FirstRow = true;
  const Integer n = Fields ? Fields->Count() : 0;
  KeepDistinct.assign(size_t(n), !DP->FlatRows());
  for (Integer f = 0; f < n && DP->FlatRows(); ++f) {
    const THtAttributes* a = Fields->GetNode(f)->Attributes();
    // The kind may stand in total, total2 or total_all, so the values are searched whatever the
    // attribute is called.
    for (Integer i = 0; a && i < a->Count; ++i)
      if (a->GetValue(i) == u"count(distinct)") KeepDistinct[size_t(f)] = true;
  }
  GRecs->SetLength(n);
  AllRecs->SetLength(n);
  XRecs = GRecs.get();
}

String RowGroupKey(THtNode* Row, const std::vector<String>& Cols) {
  String s;
  for (size_t k = 0; k < Cols.size(); ++k) {
    if (k) s += u'|';
    s += Row->GetAttribute(Cols[k]);
  }
  return s;
}

// Clear empties GRecs without replacing the object, so XRecs stays valid. AllRecs and AllCount are
// left alone because they run over the whole table.
void TTotalList::ResetGroup() {
  GRecs->Clear();
  GRecs->SetLength(Fields ? Fields->Count() : 0);
  if (XRecs != AllRecs.get()) XRecs = GRecs.get();
  FirstRow = true;
  Count = 0;
}

void TTotalList::AddRow(THtXMLNode* Row) {
  const Integer nf = std::min(GRecs->Count(), Integer(DP->FieldDesc.size()));
  for (Integer f = 0; f < nf; ++f) {
    const String v = Trim(DP->FieldValue(Row, f));
    TTotalRec* all = AllRecs->GetRec(f);
    TTotalRec* g = GRecs->GetRec(f);
    // Distinct values are counted per group and over the whole table.
    if (!v.empty() && size_t(f) < KeepDistinct.size() && KeepDistinct[size_t(f)]) {
      const String key = AnsiLowerCase(v);
      all->List.insert(key);
      g->List.insert(key);
    }
    // Distinct values are gathered before this test, so a text column can still be counted. After
    // a value that is neither number nor time, the field's later values stay out of the sums until
    // ResetGroup makes new records.
    if (g->Incorrect || v.empty()) continue;
    Double value = 0, rounded = 0;
    if (v.find(u':') != String::npos) {
      TDateTime t;
      // A time has at most 8 characters, as in 12:30:00, and starts with a digit; longer text with
      // a colon is turned away before parsing.
      if (v.size() > 8 || v[0] < u'0' || v[0] > u'9' || !TryStrToTime(v, t)) {
        g->Incorrect = true;
        continue;
      }
      value = rounded = t;
      g->ColType = 1;
    } else {
      if (!(v[0] == u'-' || v[0] == u'.' || (v[0] >= u'0' && v[0] <= u'9'))) {
        g->Incorrect = true;
        continue;
      }
      value = ParseFloat(v);
      const TDatapacketFieldDesc& d = DP->FieldDesc[size_t(f)];
      // Both sums are kept because they can differ: three values of 0.333 at precision 2 add up to
      // 0.999, but to 0.99 when each is rounded first.
      rounded = d.HasPrecision ? RoundedTo(value, PrecisionFormat(d.Precision)) : value;
    }
    if (value > g->vMax || FirstRow) g->vMax = value;
    if (g->vMin > value || FirstRow) g->vMin = value;
    g->vRoundSum += rounded;
    g->vSum += value;
    if (value > all->vMax || AllCount == 0) all->vMax = value;
    if (all->vMin > value || AllCount == 0) all->vMin = value;
    all->vRoundSum += rounded;
    all->vSum += value;
  }
  ++Count;
  ++AllCount;
  FirstRow = false;
}

// The reference e redirects the entry itself: the first added node is Added[0], and its entry
// becomes -1.
THtXMLNode* TTotalList::OwnRow(TRowList& Out, size_t Index) {
  Integer& e = Out.Items[Index];
  if (e < 0) return Out.Added[size_t(-1 - e)].get();
  // A flat row changed here becomes a node of its own.
  if (THtXMLNode* copy = DP->FlatRows() ? DP->NewRowCopy(e) : nullptr) {
    Out.Added.emplace_back(copy);
    e = -Integer(Out.Added.size());
    return copy;
  }
  return DP->RowAt(e);
}

// Reads XRecs and Count, so it must be called before they are reset. The sum corrections come
// first because the total rows then take vSum from the records.
Integer TTotalList::InsertTotalRows(TRowList& Out, Integer At, bool AtEnd, const String& KindAttr,
                                    const String& RowType) {
  const Integer nf = std::min(XRecs->Count(), Integer(DP->FieldDesc.size()));
  if (AtEnd)
    for (Integer f = 0; f < nf; ++f) {
      const TDatapacketFieldDesc& d = DP->FieldDesc[size_t(f)];
      if (FieldAttr(f, u"visible") == u"false" || !d.HasPrecision) continue;
      const String fmt = PrecisionFormat(d.Precision);
      TTotalRec* x = XRecs->GetRec(f);
      if (FieldAttr(f, u"correctsum") == u"1") {
        // Comparing whole ten-thousandths keeps floating-point noise from counting as a
        // difference. Three rows of 0.333 at precision 2 give s1 = 10000 and s2 = 9900.
        const Double s1 = std::nearbyint(10000 * RoundedTo(x->vSum, fmt));
        const Double s2 = std::nearbyint(10000 * RoundedTo(x->vRoundSum, fmt));
        if (s1 == s2) continue;
        // The last row with a nonzero value takes up the difference, so that the shown rows add up
        // to the total: 0.333 becomes (3330 + 10000 - 9900) / 10000 = 0.343, shown as 0.34.
        for (Integer r = Integer(Out.Items.size()) - 1; r >= 0; --r) {
          const Integer e = Out.Items[size_t(r)];
          const Double n = ParseFloat(Trim(DP->FieldValue(e < 0 ? Out.Added[size_t(-1 - e)].get() : DP->RowAt(e), f)));
          if (n == 0) continue;
          OwnRow(Out, size_t(r))->SetAttr(d.Name, FormatFloat(fmt, (10000 * n + s1 - s2) / 10000));
          break;
        }
      } else {
        // Without correctsum the rows stay as they are and the total gives way, becoming 0.99 in
        // the same example.
        x->vSum = x->vRoundSum;
      }
    }
  Integer inserted = 0;
  // Levels run total, total2, total3 and so on. The first one that no field uses ends the loop, so
  // total3 without total2 gives no row.
  for (Integer level = 1;; ++level) {
    const String la = LevelAttr(level);
    bool any = false;
    for (Integer f = 0; f < nf && !any; ++f) any = !FieldAttr(f, la).empty();
    if (!any) break;
    auto* row = new THtXMLNode(u"R", String(), nullptr);
    row->SetAttr(u"class", level == 1 ? String(u"total") : u"total" + IntToStr(level));
    row->SetAttr(u"type", RowType);
    for (Integer f = 0; f < nf; ++f) {
      String kind = KindAttr.empty() ? String() : FieldAttr(f, KindAttr);
      if (kind.empty()) kind = FieldAttr(f, la);
      if (kind.empty()) continue;
      TTotalRec* x = XRecs->GetRec(f);
      // The average divides by the rows counted, empty values included: 10, an empty value and 20
      // give 30 / 3 = 10. An unknown kind is written as plain text, so a field can carry a
      // caption.
      Double v = 0;
      bool number = true;
      if (kind == u"sum")
        v = x->vSum;
      else if (kind == u"max")
        v = x->vMax;
      else if (kind == u"min")
        v = x->vMin;
      else if (kind == u"avg")
        v = Count > 0 ? x->vSum / Count : 0;
      else if (kind == u"count(*)")
        v = Count;
      else if (kind == u"count(distinct)")
        v = Double(x->List.size());
      else if (kind[0] == u'=')
        v = 0;
      else
        number = false;
      const String text = !number ? kind : x->ColType == 1 ? TimeToStr(v) : FormatFloat(u"0.####", v);
      row->SetAttr(DP->FieldDesc[size_t(f)].Name, text);
      if (TotalNode) TotalNode->SetAttr(DP->FieldDesc[size_t(f)].Name, text);
    }
    Out.Added.emplace_back(row);
    // Added has just grown, so minus its size is the new node's entry. Moving At on puts the next
    // level below this one.
    Out.Items.insert(Out.Items.begin() + At, -Integer(Out.Added.size()));
    ++At;
    ++inserted;
  }
  return inserted;
}

// Walks the rows once, closing a group whenever the key changes. For group keys A, A, B and one
// total level the entries become 0, 1, -1, 2, -2, or -1, 0, 1, -2, 2 with HeaderTotals. FieldDesc
// must be filled beforehand, since fields without an entry there are not totalled.
void TTotalList::Calculate(THtXMLNode* AFields, THtXMLNode* ARows, THtXMLNode* AMeta, THtXMLNode* ATotalNode,
                           const std::vector<String>* AGroupCols, bool HeaderTotals) {
  if (!ARows) return;
  Setup(AFields, ARows, AMeta, AGroupCols);
  if (!HasTotals) return;
  TotalNode = ATotalNode;
  const String types = Meta ? Meta->GetAttribute(u"totaltypes") : String();
  // The rows are walked once and the total rows collected beside them, so that
  // inserting them never shifts the rest of a long table.
  const Integer count = DP->RowCount();
  TRowList out;
  out.Items.reserve(size_t(count) + 16);
  const bool grouped = LGroupCols != nullptr;
  Integer groupStart = 0;
  String lastKey;
  for (Integer i = 0; i < count; ++i) {
    THtXMLNode* row = DP->RowAt(i);
    if (grouped) {
      String key = RowGroupKey(row, *LGroupCols);
      if (key != lastKey) {
        lastKey = std::move(key);
        if (!out.Items.empty()) {
          InsertTotalRows(out, HeaderTotals ? groupStart : Integer(out.Items.size()), false, String(), u"group_totals");
          // Inserting may have loaded another row.
          row = DP->RowAt(i);
          ResetGroup();
          groupStart = Integer(out.Items.size());
        }
      }
    }
    out.Items.push_back(i);
    const String& type = row->GetAttribute(u"TYPE");
    // Rows skipped from here on are already in out, so they are shown but not counted.
    if (!types.empty() && type != types) continue;
    if (type == u"group") continue;
    AddRow(row);
  }
  // No key change follows the last group, so it is closed here. An empty row list comes through as
  // well and still gets its total rows.
  if (!Meta || Meta->GetAttribute(u"totals") != u"false") {
    if (grouped) {
      const Integer at = HeaderTotals ? groupStart : Integer(out.Items.size());
      InsertTotalRows(out, at, at == Integer(out.Items.size()), String(), u"group_totals");
      ResetGroup();
    } else {
      InsertTotalRows(out, Integer(out.Items.size()), true, String(), String());
    }
  }
  if (Meta && Meta->GetAttribute(u"alltotals") == u"true") {
    // Count moves together with XRecs so that the average divides by the rows of the whole table.
    // XRecs stays there, so TotalValue answers for the whole table afterwards.
    XRecs = AllRecs.get();
    Count = AllCount;
    InsertTotalRows(out, Integer(out.Items.size()), true, u"total_all", String());
    if (!out.Items.empty()) OwnRow(out, out.Items.size() - 1)->SetAttr(u"class", u"total_all");
  }
  // The size alone would miss a flat row replaced by its changed copy, which leaves the number of
  // entries the same.
  if (Integer(out.Items.size()) != count || !out.Added.empty()) DP->SetRowOrder(std::move(out.Items), std::move(out.Added));
}

// An index out of range or an unknown kind gives 0. Times come back as fractions of a day, so
// 12:00 is 0.5.
Extended TTotalList::TotalValue(Integer FieldIndex, const String& TotalType) const {
  if (FieldIndex < 0 || FieldIndex >= XRecs->Count()) return 0;
  const TTotalRec* x = XRecs->GetRec(FieldIndex);
  if (TotalType == u"sum") return x->vSum;
  if (TotalType == u"max") return x->vMax;
  if (TotalType == u"min") return x->vMin;
  if (TotalType == u"avg") return Count > 0 ? x->vSum / Count : 0;
  if (TotalType == u"count(*)") return Count;
  if (TotalType == u"count(distinct)") return Double(x->List.size());
  return 0;
}

String TTotalList::TotalStringValue(Integer FieldIndex, const String& TotalType) const {
  static const char16_t* const kinds[] = {u"sum", u"max", u"min", u"avg", u"count(*)", u"count(distinct)"};
  for (const char16_t* k : kinds)
    if (TotalType == k) {
      const Extended v = TotalValue(FieldIndex, TotalType);
      const bool time = FieldIndex >= 0 && FieldIndex < XRecs->Count() && XRecs->GetRec(FieldIndex)->ColType == 1;
      return time ? TimeToStr(v) : FloatToStr(v);
    }
  return TotalType;
}

// Only FieldName is upper-cased; the stored name is compared as it is, and TotalType has to be in
// lower case.
Extended TTotalList::Totals(const String& FieldName, const String& TotalType) const {
  if (!Fields) return 0;
  const String name = AnsiUpperCase(FieldName);
  Integer i = 0;
  for (THtNode* f : Fields->Children()) {
    if (f->GetAttribute(u"name") == name) return TotalValue(i, TotalType);
    ++i;
  }
  return 0;
}
