// Sorting a table's body by a column, the grid as tab-separated text, and the
// writer that saves a sorted body in its sorted order.
#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "core/datemask.h"
#include "core/faststring.h"
#include "core/numutils.h"
#include "render/document.h"
#include "render/elementmoves.h"
#include "render/tables/tableelement.h"

namespace {

// UTF-16 to the wide characters of the C library (UTF-32 on Linux); an unpaired
// surrogate stands for itself.
std::wstring SortWide(const String& S) {
  std::wstring w;
  w.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    char32_t c = S[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (S[++i] - 0xDC00);
    w.push_back(wchar_t(c));
  }
  return w;
}

// Locale-aware and case-sensitive: the C library's collation of the program's
// locale (LC_COLLATE), over glibc's wcscoll.
int CollateTexts(const std::wstring& A, const std::wstring& B) {
  const int r = std::wcscoll(A.c_str(), B.c_str());
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// How a column's values compare.
enum class TSortKind { Text, Number, Date };

// What a body row is sorted by, taken before the sort: the order must not
// depend on the list being reordered.
struct TRowSortKey {
  TElement* Row = nullptr;
  Integer Position = 0;  // in Body before the sort
  Integer Group = 0;     // position of the group row at or above it, 0 without one
  bool IsGroup = false, IsTotal = false, HasCell = false;
  String Text;
  std::wstring Wide;
  Double Number = 0;
};

String WithoutSpaces(const String& S) {
  String r;
  r.reserve(S.size());
  for (Char c : S)
    if (c != u' ' && c != u'\u00A0') r.push_back(c);
  return r;
}

bool ReadSortDate(const String& S, Double& Value) {
  try {
    Value = StrToDateTimeMask(S, String());
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// The "a" child of a header cell: the column's sort link.
TElement* SortLinkOf(TElement* Cell) {
  if (!Cell) return nullptr;
  for (THtNode* n : Cell->Children())
    if (n->Is<TElement>() && n->Tag() == u"a") return static_cast<TElement*>(n);
  return nullptr;
}

}  // namespace

void TTableElement::Sort(Integer Col) {
  if (!Body) Prepare();
  Col = std::clamp<Integer>(Col, -1, INT16_MAX);
  FSortAscending = Col != SortColumn ? true : !FSortAscending;
  if (HeaderCount() > 0) {
    if (SortColumn >= 0)
      if (TElement* a = SortLinkOf(HeaderCell(SortColumn))) {
        a->RemoveClass(u"sort-up");
        a->RemoveClass(u"sort-down");
      }
    if (Col >= 0)
      if (TElement* a = SortLinkOf(HeaderCell(Col))) a->AddClass(FSortAscending ? u"sort-up" : u"sort-down");
  }
  SortColumn = int16_t(Col);
  if (Col >= 0 && BodyCount() > 1) {
    const Integer n = BodyCount();
    std::vector<TRowSortKey> keys(static_cast<size_t>(n));
    Integer group = 0;
    bool allNumbers = true, allDates = true;
    for (Integer i = 0; i < n; ++i) {
      TRowSortKey& k = keys[size_t(i)];
      auto* row = static_cast<TTableRow*>(Body->GetElement(i));
      k.Row = row;
      k.Position = i;
      const String& cls = row->GetAttribute(u"class");
      k.IsGroup = cls == u"group";
      k.IsTotal = cls == u"total";
      if (k.IsGroup) group = i;
      k.Group = group;
      if (TTableCell* c = row->Cells(Col)) {
        k.HasCell = true;
        k.Text = c->GetRawInnerText();
        if (!k.IsGroup && !k.IsTotal) {
          allNumbers = allNumbers && c->HasClass(u"float");
          allDates = allDates && c->HasClass(u"date");
        }
      }
    }
    // A column compares as numbers or dates when all its sorted cells say so
    // (and, for dates, all read as dates), else as text: one way for all rows,
    // or the order would not be consistent.
    TSortKind kind = allNumbers ? TSortKind::Number : allDates ? TSortKind::Date : TSortKind::Text;
    for (TRowSortKey& k : keys) {
      if (!k.HasCell || k.IsGroup || k.IsTotal) continue;
      if (kind == TSortKind::Number) {
        k.Number = ParseFloat(WithoutSpaces(k.Text));
      } else if (kind == TSortKind::Date && !ReadSortDate(k.Text, k.Number)) {
        kind = TSortKind::Text;
        break;
      }
    }
    if (kind == TSortKind::Text)
      for (TRowSortKey& k : keys)
        if (k.HasCell && !k.IsGroup && !k.IsTotal) k.Wide = SortWide(k.Text);
    const bool ascending = FSortAscending;
    const auto before = [kind, ascending](const TRowSortKey& A, const TRowSortKey& B) {
      if (A.Group != B.Group) return A.Group < B.Group;
      // A group row heads its group; its members keep their places around it.
      if (A.IsGroup || B.IsGroup) return A.Position < B.Position;
      // Totals close their group.
      if (A.IsTotal || B.IsTotal) return !A.IsTotal && B.IsTotal;
      // Rows without the cell come first whatever the direction.
      if (!A.HasCell || !B.HasCell) return !A.HasCell && B.HasCell;
      int r;
      if (kind == TSortKind::Text)
        r = CollateTexts(A.Wide, B.Wide);
      else
        r = A.Number < B.Number ? -1 : A.Number > B.Number ? 1 : 0;
      return ascending ? r < 0 : r > 0;
    };
    std::stable_sort(keys.begin(), keys.end(), before);
    Body->Clear();
    for (const TRowSortKey& k : keys) Body->Add(k.Row);
  }
  if (Document()) Document()->RecalcIndexes();
  UpdateGrid();
  FSorted = true;
  if (Document()) {
    Document()->SetChanged(true);
    Document()->NeedRecalc = true;
  }
}

String TTableElement::AsCSV() {
  if (!Body) Prepare();
  String r;
  const Integer rows = std::min(RowCount, HeaderCount() + BodyCount());
  std::vector<TTableCell*> cols;
  for (Integer i = 0; i < rows; ++i) {
    if (i > 0) r += u"\r\n";
    // The row's cells by column, each over every column it spans.
    cols.assign(ColCount, nullptr);
    for (THtNode* n : Row(i)->Children())
      if (n->Is<TTableCell>()) {
        auto* c = static_cast<TTableCell*>(n);
        if (c->GetStyle() && c->GetStyle()->fDisplay == dsNone) continue;
        for (Integer col = c->Col; col < Integer(c->Col) + c->ColSpan && col < ColCount; ++col)
          if (!cols[size_t(col)]) cols[size_t(col)] = c;
      }
    for (Integer col = 0; col < ColCount; ++col) {
      if (col > 0) r += u'\t';
      TTableCell* c = cols[size_t(col)];
      if (!c) continue;
      r += u'"';
      // Runs between quotes appended whole, each quote doubled.
      const String text = TrimRight(c->GetInnerText());
      for (size_t from = 0;;) {
        const size_t q = text.find(u'"', from);
        if (q == String::npos) {
          r.append(text, from);
          break;
        }
        r.append(text, from, q + 1 - from);
        r += u'"';
        from = q + 1;
      }
      r += u'"';
    }
  }
  return r;
}

void TTableElement::FastInnerHTML(TFastString& FS) {
  if (FSorted && Body && TBodies && TBodies->Count() > 0 && BodyCount() > 0) {
    std::vector<TElement*> rows;
    rows.reserve(size_t(BodyCount()));
    for (Integer i = 0; i < BodyCount(); ++i) rows.push_back(Body->GetElement(i));
    AddAll(TBodies->GetElement(0), rows);
  }
  TElement::FastInnerHTML(FS);
}
