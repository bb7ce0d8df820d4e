// Cross-tab transforms of a datapacket: one value per row turned into one column
// per column key.
#include <algorithm>
#include <map>

#include "core/nodelist.h"
#include "core/numutils.h"
#include "reports/datapackettable.h"
#include "rtl/floattext.h"

namespace {

// More generated columns than this raise instead of building a table nobody can
// read (a range such as 1-2000000000 would otherwise run out of memory).
constexpr Int64 kMaxCrossColumns = 65536;

// The field named "*" is the pattern from which the generated columns are copied.
THtXMLNode* StarField(THtXMLNode* Fields) {
  for (THtNode* f : Fields->Children())
    if (f->GetAttribute(u"name") == u"*") return static_cast<THtXMLNode*>(f);
  return nullptr;
}

// The fields other than the pattern identify a row: source rows with equal values in them become
// one result row.
std::vector<String> RowKeyNames(THtXMLNode* Fields) {
  std::vector<String> keys;
  for (THtNode* f : Fields->Children())
    if (f->GetAttribute(u"name") != u"*") keys.push_back(f->GetAttribute(u"name"));
  return keys;
}

// The row's "F<n>" values with n read as an integer in [First, Last], in the
// order of n.
std::vector<std::pair<Int64, Double>> CrossValues(THtNode* Row, Int64 First, Int64 Last) {
  std::vector<std::pair<Int64, Double>> v;
  const THtAttributes* a = Row->Attributes();
  for (Integer i = 0; a && i < a->Count; ++i) {
    const String& n = a->GetName(i);
    // Other names starting with F, such as FIELD and FTOTAL, drop out below because their letters
    // are not digits.
    if (n.size() < 2 || n[0] != u'F') continue;
    Int64 idx = 0;
    // At most 11 digits are read, so idx cannot overflow.
    bool ok = n.size() <= 12;
    for (size_t k = 1; ok && k < n.size(); ++k) {
      ok = n[k] >= u'0' && n[k] <= u'9';
      idx = idx * 10 + (n[k] - u'0');
    }
    // Only the canonical spelling of a number names a column.
    if (!ok || (n.size() > 2 && n[1] == u'0') || idx < First || idx > Last) continue;
    v.emplace_back(idx, ParseFloat(a->GetValue(i)));
  }
  // Attributes stand in the order they were set, so sorting is needed to make the lowest column
  // come first.
  std::sort(v.begin(), v.end(), [](auto& x, auto& y) { return x.first < y.first; });
  return v;
}

// Fields owns the copy; the pointer given back is for setting its attributes.
THtXMLNode* CopyField(THtXMLNode* Fields, const String& StarXML) {
  auto* f = new THtXMLNode(StarXML);
  Fields->AddNode(f);
  return f;
}

}  // namespace

void TDatapacketProcessor::ApplyTransform() {
  const String& t = Meta->GetAttribute(u"transform");
  if (t.empty()) return;
  // A dash anywhere selects the range form: "1-12" makes the columns F1 to F12, while "Year,Month"
  // names attributes whose values become columns.
  const size_t dash = t.find(u'-');
  if (dash != String::npos)
    CrossTabRange(StrToInt(StringView(t).substr(0, dash)), StrToInt(StringView(t).substr(dash + 1)));
  else
    CrossTabColumns(t);
}

// Folds each run of neighbouring rows with equal keys into the first row of the run, storing each
// value there as F<column>. Equal keys that are not adjacent stay separate rows. When two rows of
// a run name the same column, the later value replaces the earlier.
void TDatapacketProcessor::CollapseCrossRows(THtXMLNode* Star, const String& tpl, const std::vector<String>& Keys,
                                             const std::function<String(THtXMLNode* Row)>& ColumnOf) {
  const Integer count = RowCount();
  std::vector<THtXMLNode*> keep;
  if (count == 0) return;
  THtXMLNode* first = Rows->GetNode(0);
  String key = RowGroupKey(first, Keys);
  keep.push_back(first);
  for (THtNode* n : Rows->Children()) {
    auto* row = static_cast<THtXMLNode*>(n);
    if (row != first) {
      String k = RowGroupKey(row, Keys);
      if (k != key) {
        first = row;
        key = std::move(k);
        keep.push_back(row);
      }
    }
    // VALUE_ is read just when the row has no VALUE attribute; an empty VALUE is taken as it is.
    String value = row->HasAttribute(u"VALUE") ? row->GetAttribute(u"VALUE") : row->GetAttribute(u"VALUE_");
    // The template is filled from the source row, not from the first row of the run, so its marks
    // see that row's own attributes.
    if (!tpl.empty()) value = ApplyValueTemplate(Star, tpl, value, String(), row);
    first->SetAttr(u"F" + ColumnOf(row), value);
  }
  // The folded rows are dropped after the loop, because the loop walks the very list being
  // replaced. If nothing was folded the list stays untouched.
  if (Integer(keep.size()) != count) ReplaceChildNodes(Rows, keep);
}

// Here the row's FIELD attribute is the column number itself. Rows are not sorted first, so those
// of one group must already be adjacent.
void TDatapacketProcessor::CrossTabRange(Integer First, Integer Last) {
  if (RowCount() == 0) return;
  THtXMLNode* star = StarField(Fields);
  if (!star) return;
  // Counted in 64 bits, since the width of a wide range can overflow an Integer.
  if (Int64(Last) - First + 1 > kMaxCrossColumns) throw EHtReportException(u"Cross-tab has too many columns");
  const std::vector<String> keys = RowKeyNames(Fields);
  CollapseCrossRows(star, star->GetAttribute(u"template"), keys,
                    [](THtXMLNode* row) { return row->GetAttribute(u"FIELD"); });
  // The pattern is kept as text so that each column is parsed into an element of its own.
  const String starXML = star->XML();
  for (Integer i = First; i <= Last; ++i) {
    THtXMLNode* f = CopyField(Fields, starXML);
    f->SetAttr(u"name", u"F" + IntToStr(i));
    // A caption on the pattern wins over the column number.
    if (!f->HasAttribute(u"caption")) f->SetAttr(u"caption", IntToStr(i));
    f->SetAttr(u"crossvalue", IntToStr(i));
    f->SetAttr(u"type", u"float");
  }
  if (!star->GetAttribute(u"total").empty()) {
    THtXMLNode* f = CopyField(Fields, starXML);
    // The total column takes its caption from the first field's "total", or "Total" if that is
    // empty.
    THtNode* first = Fields->GetNode(0);
    String caption = first->GetAttribute(u"total");
    if (caption.empty()) caption = first->GetAttribute(u"Total");
    f->SetAttr(u"name", u"FTOTAL");
    f->SetAttr(u"caption", caption);
    f->SetAttr(u"class", u"total");
    f->SetAttr(u"type", u"float");
  }
  Integer i = 0;
  for (THtNode* row : Rows->Children()) {
    // Folding leaves gaps in the old numbers, so rows are numbered anew from 0; ProcessRow derives
    // the odd and even classes from ROW.
    row->SetAttribute(u"ROW", IntToStr(i++));
    Double sum = 0;
    for (auto& [idx, v] : CrossValues(row, First, Last)) sum += v;
    // The sum is stored on each row even when no total column was added.
    row->SetAttribute(u"FTOTAL", FloatToStr(sum));
  }
  // The pattern goes last, since its attributes are read up to this point and it must not show as
  // a column.
  Fields->DeleteChild(star);
}

void TDatapacketProcessor::CrossTabColumns(const String& Names) {
  if (RowCount() == 0) return;
  const std::vector<String> keys = RowKeyNames(Fields);
  // Sorting by the keys brings equal keys together, as CollapseCrossRows needs. With
  // groupsort="false" the given order stays and just the neighbours are folded.
  if (Meta->GetAttribute(u"groupsort") != u"false" && !keys.empty()) {
    String order;
    for (size_t k = 0; k < keys.size(); ++k) order += (k ? u"," : u"") + keys[k];
    Rows->Nodes()->SortbyAttr(order, scCaseSensitive, true);
  }
  THtXMLNode* star = StarField(Fields);
  if (!star) return;
  std::vector<String> dims;
  size_t start = 0;
  for (;;) {
    const size_t comma = Names.find(u',', start);
    // Names are trimmed and empty pieces dropped: "Year, ,Month" gives two dimensions.
    String piece = Trim(StringView(Names).substr(start, comma == String::npos ? String::npos : comma - start));
    if (!piece.empty()) dims.push_back(std::move(piece));
    if (comma == String::npos) break;
    start = comma + 1;
  }
  // Per dimension the distinct values in order without case: the lower-cased form
  // to the first spelling seen, then to the index.
  std::vector<std::map<String, String>> values(dims.size());
  for (THtNode* row : Rows->Children())
    for (size_t d = 0; d < dims.size(); ++d) {
      const String& v = row->GetAttribute(dims[d]);
      // emplace keeps the first spelling: "North" followed by "NORTH" gives one column captioned
      // "North".
      values[d].emplace(AnsiLowerCase(v), v);
    }
  std::vector<std::map<String, Int64>> index(dims.size());
  std::vector<std::vector<String>> sorted(dims.size());
  for (size_t d = 0; d < dims.size(); ++d)
    for (auto& [low, v] : values[d]) {
      index[d].emplace(low, Int64(sorted[d].size()));
      sorted[d].push_back(v);
    }
  // Columns are numbered like digits with the last dimension fastest. With 2 years and 3 months,
  // mult is 3 and 1 and there are 6 columns; the second year with the third month is 1 * 3 + 2 =
  // 5, so F5.
  std::vector<Int64> mult(dims.size(), 1);
  Int64 columns = 1;
  for (size_t d = dims.size(); d-- > 0;) {
    mult[d] = columns;
    columns *= Int64(sorted[d].size());
    // Checked after each factor, so the product cannot grow far enough to overflow.
    if (columns > kMaxCrossColumns) throw EHtReportException(u"Cross-tab has too many columns");
  }
  String tpl = star->GetAttribute(u"template");
  if (!tpl.empty()) {
    // CollapseCrossRows applies the template to the values, so the copies must not apply it a
    // second time. Their values may now hold markup, hence html="true", which stops ProcessRow
    // from encoding it.
    star->SetAttr(u"template", String());
    star->SetAttr(u"html", u"true");
  }
  CollapseCrossRows(star, tpl, keys, [&](THtXMLNode* row) {
    Int64 col = 0;
    for (size_t d = 0; d < dims.size(); ++d) col += index[d][AnsiLowerCase(row->GetAttribute(dims[d]))] * mult[d];
    return IntToStr(col);
  });
  const String starXML = star->XML();
  // Columns in order: every combination of the dimensions' values, the first
  // dimension outermost; captions join the values with "|" (a multi-level header).
  std::function<void(size_t, Int64, const String&)> addColumns = [&](size_t level, Int64 base, const String& prefix) {
    if (level >= dims.size()) return;
    for (size_t a = 0; a < sorted[level].size(); ++a) {
      const String& v = sorted[level][a];
      const String text = prefix.empty() ? v : prefix + u"|" + v;
      // Outer dimensions just pass on their offset and caption; the innermost one creates the
      // fields.
      if (level + 1 < dims.size()) {
        addColumns(level + 1, base + Int64(a) * mult[level], text);
      } else {
        THtXMLNode* f = CopyField(Fields, starXML);
        f->SetAttr(u"name", u"F" + IntToStr(base + Int64(a)));
        // A blank stands in for an empty caption, because BuildHeader would show the field name
        // instead.
        if (!f->HasAttribute(u"caption")) f->SetAttr(u"caption", text.empty() ? String(u" ") : text);
        f->SetAttr(u"crossvalue", text);
        f->SetAttr(u"type", u"float");
      }
    }
  };
  addColumns(0, 0, String());
  // The product starts at 1, so without dimensions it has to be set to 0; CrossValues then finds
  // nothing and the total is 0.
  if (dims.empty()) columns = 0;
  const String& tc = star->GetAttribute(u"totalcolumn");
  if (!star->GetAttribute(u"total").empty() && tc != u"false") {
    THtXMLNode* f = CopyField(Fields, starXML);
    f->SetAttr(u"name", u"FTOTAL");
    f->SetAttr(u"caption", Fields->GetNode(0)->GetAttribute(u"total"));
    f->SetAttr(u"class", u"total");
    f->SetAttr(u"type", u"float");
  }
  Integer i = 0;
  for (THtNode* row : Rows->Children()) {
    row->SetAttribute(u"ROW", IntToStr(i++));
    const auto present = CrossValues(row, 0, columns - 1);
    Double acc = 0;
    if (tc == u"max" || tc == u"min") {
      const bool isMax = tc == u"max";
      // Absent columns count 0; the first column's value starts the comparison.
      bool started = false;
      // With 3 columns of which two hold 4 and 7, the minimum is 0. If all are present, the
      // comparison starts from the first value instead, so a maximum of -2 and -5 is -2.
      if (Int64(present.size()) < columns) {
        acc = 0;
        started = true;
      }
      for (auto& [idx, v] : present)
        if (!started || (isMax ? v > acc : v < acc)) {
          acc = v;
          started = true;
        }
    } else {
      for (auto& [idx, v] : present) acc += v;
    }
    row->SetAttribute(u"FTOTAL", FloatToStr(acc));
  }
  Fields->DeleteChild(star);
}
