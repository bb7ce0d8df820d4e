// docprobe tableop: applies editing operations to a table of the page (the first
// one, or the one --select picks) and prints its markup and its grid as
// tab-separated text after them.
//
//   --ops "insertrow 1 text; deletecol 0; sort 2"
// Operations (arguments separated by spaces, operations by ";"):
//   insertrow N [TEXT]   deleterow N     insertcol N [TEXT] [WIDTH]   deletecol N
//   colcount N           rowcount N      sort N                       group N
//   ungroup FIELD N      move FROM TO    removecolspans               columnstyle N STYLE
//   colspan ROW COL N    rowspan ROW COL N (of the cell covering grid row ROW, column COL)
// With --every 1 it prints {"csv": [...]}: the grid of every table of the page,
// each after the operations (tables deleting other tables are not supported).
// An operation that raises stops the probe with its message (exit code 1); an
// unknown one with exit code 2. A table that deleted itself prints null.
#include <cstdio>
#include <sstream>

#include "docprobe.h"
#include "render/tables/tableelement.h"

namespace {

// One operation on T; false for a name it does not know. T is nil afterwards
// when the operation deleted the table.
bool ApplyTableOp(TTableElement*& T, const std::vector<std::string>& W) {
  const auto num = [&W](size_t I) { return I < W.size() ? std::atoi(W[I].c_str()) : 0; };
  const auto text = [&W](size_t I) { return I < W.size() ? UTF8ToString(W[I]) : String(u"\u00A0"); };
  const std::string& op = W[0];
  if (op == "insertrow") {
    T->InsertRow(num(1), text(2));
  } else if (op == "deleterow" || op == "rowcount") {
    // Deleting the last row deletes the table.
    const bool last = op == "deleterow" ? T->RowCount <= 1 : num(1) <= 0;
    TTableElement* t = T;
    if (last) T = nullptr;
    if (op == "deleterow")
      t->DeleteRow(num(1));
    else
      t->SetRowCount(num(1));
  } else if (op == "insertcol") {
    T->InsertCol(num(1), text(2), W.size() > 3 ? UTF8ToString(W[3]) : String());
  } else if (op == "deletecol") {
    T->DeleteCol(num(1));
  } else if (op == "colcount") {
    T->SetColCount(num(1));
  } else if (op == "sort") {
    T->Sort(num(1));
  } else if (op == "group") {
    T->Group(num(1));
  } else if (op == "ungroup") {
    T->Ungroup(W.size() > 1 ? UTF8ToString(W[1]) : String(), num(2));
  } else if (op == "move") {
    T->MoveColumn(num(1), num(2));
  } else if (op == "removecolspans") {
    T->RemoveUnecessaryColspans();
  } else if (op == "colspan" || op == "rowspan") {
    const Integer row = num(1);
    TTableCell* c = row >= 0 && row < T->HeaderCount() + T->BodyCount() ? T->Row(row)->Cells(num(2)) : nullptr;
    if (!c) throw Exception(u"No table cell there");
    if (op == "colspan")
      c->SetColSpan(num(3));
    else
      c->SetRowSpan(num(3));
  } else if (op == "columnstyle") {
    T->SetColumnStyle(num(1), W.size() > 2 ? UTF8ToString(W[2]) : String());
  } else {
    return false;
  }
  return true;
}

// The operations of --ops applied to T; false after an unknown one.
bool ApplyTableOps(TTableElement*& T, const std::string& Ops) {
  std::istringstream ops(Ops);
  std::string op;
  while (T && std::getline(ops, op, ';')) {
    std::istringstream in(op);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (!words.empty() && !ApplyTableOp(T, words)) {
      fprintf(stderr, "docprobe: unknown table operation %s\n", words[0].c_str());
      return false;
    }
  }
  return true;
}

int TableOp(THtDocument& D, const TProbeOptions& O, std::string& Out) {
  D.CalcSize(O.Width, O.Height);
  if (O.Get("every") == "1") {
    // Every table of the page in document order, each after the operations
    // (null for one that deleted itself).
    std::vector<TTableElement*> tables;
    for (TElement* e : BodyAndBelow(D))
      if (e->Is<TTableElement>()) tables.push_back(static_cast<TTableElement*>(e));
    Out += "\"csv\": [";
    for (size_t i = 0; i < tables.size(); ++i) {
      TTableElement* t = tables[i];
      if (!ApplyTableOps(t, O.Get("ops"))) return 2;
      Out += i ? ", " : "";
      if (t)
        JsonString(Out, t->AsCSV());
      else
        Out += "null";
    }
    Out += "]";
    return 0;
  }
  const std::string select = O.Get("select");
  TTableElement* t = nullptr;
  for (TElement* e : BodyAndBelow(D))
    if (e->Is<TTableElement>() && (select.empty() || ProbePicked(e, select))) {
      t = static_cast<TTableElement*>(e);
      break;
    }
  if (!t) {
    fprintf(stderr, "docprobe: no table\n");
    return 1;
  }
  if (!ApplyTableOps(t, O.Get("ops"))) return 2;
  if (!t) {
    Out += "\"html\": null, \"csv\": null";
    return 0;
  }
  D.CalcSize(O.Width, O.Height);
  Out += "\"html\": ";
  JsonString(Out, t->GetOuterHTML());
  Out += ", \"csv\": ";
  JsonString(Out, t->AsCSV());
  return 0;
}

}  // namespace

VM_PROBE_COMMAND("tableop", "--ops \"insertrow 1 x; sort 0; ...\" [--select SEL]: the table's markup and CSV after "
                            "the operations",
                 TableOp);
