/*
 * Turns a datapacket, an XML text of metadata, fields and rows, into the HTML of a table. Parse
 * reads the packet and decides how its rows are held, PrepareData brings the rows to their final
 * content and order, and GenerateHTML walks them and joins the cells through row and table
 * templates. Each detail element becomes a processor of its own, prepared and rendered again for
 * the master row in hand, which it reads through Master. Rows are either child nodes or entries of
 * a compact store; RowCount, RowAt and SetRowOrder cover both forms. The report element at the end
 * starts the work and puts the result in its own place.
 */
#include "reports/datapackettable.h"

#include <unordered_set>

#include "core/faststring.h"
#include "core/nodelist.h"
#include "core/markupescape.h"
#include "reports/datapacketrows.h"
#include "reports/htadapters.h"
#include "reports/htsqladapter.h"
#include "rtl/objecthandles.h"
#include "script/scriptexpression.h"
#include "script/scriptparser.h"
#include "script/scriptvalues.h"
#include "script/scriptvariables.h"

VM_IMPLEMENT_CLASS(TDatapacketProcessor)
VM_IMPLEMENT_CLASS(TDatapacketElement)

namespace {

// NodetoTemplate joins a start, a default and an end from these texts. ParseRowTemplate,
// ParseTableTemplate and GenerateHTML also write the same results by hand, so a change here must
// be made there too, down to the line breaks.
const String kTableStart = u"<table {{{attributes}}}>";
const String kTableDefault = u"<thead>{{{header}}}</thead>\r\n<tbody>{{{body}}}</tbody>\r\n<tfoot>{{{footer}}}</tfoot>";
const String kTableEnd = u"</table>";
// With detail packets each master row is a table of its own, so the outer template adds no table
// tag and has no place for a header.
const String kDetailTableDefault = u"{{{body}}}{{{footer}}}";
const String kRowStart = u"<tr {{{attributes}}}>";
const String kRowDefault = u"{{{_text}}}";
const String kRowEnd = u"</tr>";
const String kDetailRowStart = u"<table {{{tableattributes}}}>{{{header}}}<tr {{{attributes}}}>";
const String kDetailRowEnd = u"</tr></table>{{{detail}}}";
const String kDetailGroupRowStart = u"<table {{{tableattributes}}}><tr {{{attributes}}}>";
const String kDetailGroupRowEnd = u"</tr></table>";

// A prefix test: a class of "total" or "total-sum" both count. Such rows open no group, run no
// detail packets and end up in the footer.
bool ClassIsTotal(THtNode* Row) { return Row->GetAttribute(u"class").starts_with(u"total"); }

// The report's parameter value of a name from its context: the name as found,
// else upper-cased.
String ContextParam(THtReportDocument* R, const String& Name) {
  if (!R || !R->ReportContext) return String();
  if (R->ReportContext->HasAttribute(Name)) return R->ReportContext->GetAttribute(Name);
  return R->ReportContext->GetAttribute(UpperCase(Name));
}

}  // namespace

// Makes Keep the whole child list, in its order. Keep may also hold nodes that were not children
// before, such as the summary row of FoldRows; children it does not name are deleted, so no
// pointer to them may be used afterwards.
void ReplaceChildNodes(THtXMLNode* Parent, const std::vector<THtXMLNode*>& Keep) {
  THtNodeList* L = Parent->Nodes();
  std::unordered_set<THtNode*> kept(Keep.begin(), Keep.end());
  std::vector<THtNode*> drop;
  for (THtNode* n : *L)
    if (!kept.count(n)) drop.push_back(n);
  // Ownership is off while the list is cleared, since clearing an owning list would delete the
  // nodes about to be put back.
  L->SetOwnsObjects(false);
  L->Clear();
  L->SetOwnsObjects(true);
  L->SetCapacity(Integer(Keep.size()));
  for (THtXMLNode* n : Keep) Parent->AddNode(n);
  // The dropped nodes are in no list by now, so they are freed by hand.
  for (THtNode* n : drop) delete n;
}

// ---- Lifetime -----------------------------------------------------------------------

TDatapacketProcessor::TDatapacketProcessor() = default;

// A registered packet stays alive for the report, together with the rows GenerateHTML put under
// it. Otherwise the rows are let go before the packet, because Rows may point at a child of it.
TDatapacketProcessor::~TDatapacketProcessor() {
  TableTemplate.reset();
  RowTemplate.reset();
  GroupRowTemplate.reset();
  GroupTotalsTemplate.reset();
  GroupData.reset();
  Totals.reset();
  LGroupCols.reset();
  if (!FPacketRegistered) {
    FreeOwnedRows();
    delete Packet;
    Packet = nullptr;
  }
  delete SQLPacket;
  DetailPackets.reset();
}

// Leaves no trace of an earlier preparation, which matters for a detail packet, prepared anew for
// each master row. The store itself is not freed here: it is part of the packet's rowdata node.
// Added rows do die here, and with them any pointer RowAt gave for one.
void TDatapacketProcessor::FreeOwnedRows() {
  if (RowsOwned()) delete Rows;
  Rows = nullptr;
  FFlatRows = nullptr;
  FRowOrder.clear();
  FAddedRows.clear();
}

// An empty FRowOrder stands for the store's own order, so then the store's count is the answer.
Integer TDatapacketProcessor::RowCount() const {
  if (FFlatRows) return FRowOrder.empty() ? FFlatRows->Store().Count() : Integer(FRowOrder.size());
  return Rows ? Rows->Count() : 0;
}

// An entry of zero or more is a row of the store; a negative one is an added row, -1 being
// FAddedRows[0] and -3 being FAddedRows[2]. Stored rows are loaded into one shared node, so the
// result holds only until the next call that loads another row.
THtXMLNode* TDatapacketProcessor::RowAt(Integer i) {
  if (!FFlatRows) return Rows->GetNode(i);
  const Integer e = FRowOrder.empty() ? i : FRowOrder[size_t(i)];
  if (e < 0) return FAddedRows[size_t(-1 - e)].get();
  if (!FLoadedRow) FLoadedRow = std::make_unique<THtXMLNode>(u"R", String(), nullptr);
  FFlatRows->Store().Load(e, FLoadedRow.get());
  return FLoadedRow.get();
}

// For compact rows only. The caller owns the returned node, which unlike the one from RowAt is not
// overwritten by the next row. An added row gives null, as it has a lasting node already.
THtXMLNode* TDatapacketProcessor::NewRowCopy(Integer i) {
  const Integer e = FRowOrder.empty() ? i : FRowOrder[size_t(i)];
  if (e < 0) return nullptr;
  auto* row = new THtXMLNode(u"R", String(), nullptr);
  FFlatRows->Store().Load(e, row);
  return row;
}

// Order lists the new sequence: an entry of zero or more is a present row position, a negative one
// is Added[-1 - e]. Rows that Order leaves out disappear from the table.
void TDatapacketProcessor::SetRowOrder(std::vector<Integer> Order, std::vector<std::unique_ptr<THtXMLNode>> Added) {
  if (FFlatRows) {
    // Entries name the rows as they stand: an earlier order is composed in.
    const Integer base = Integer(FAddedRows.size());
    // With two rows added earlier, base is 2 and a new -1 becomes -3, the third added row. A
    // position goes through the old order: if that was 5, 3, position 1 becomes stored row 3.
    // Earlier negative entries stay right because FAddedRows only grows here, and FRowOrder must
    // not be replaced before this loop has read it.
    for (Integer& e : Order) e = e < 0 ? e - base : FRowOrder.empty() ? e : FRowOrder[size_t(e)];
    for (auto& a : Added) FAddedRows.push_back(std::move(a));
    FRowOrder = std::move(Order);
    return;
  }
  // The children are copied out first because the positions in Order refer to the list as it
  // stands before the replacement.
  std::vector<THtXMLNode*> now;
  now.reserve(size_t(Rows->Count()));
  for (THtNode* r : Rows->Children()) now.push_back(static_cast<THtXMLNode*>(r));
  std::vector<THtXMLNode*> keep;
  keep.reserve(Order.size());
  // An added row passes from its unique_ptr to the node list, which owns it from the replacement
  // on.
  for (Integer e : Order) keep.push_back(e < 0 ? Added[size_t(-1 - e)].release() : now[size_t(e)]);
  ReplaceChildNodes(Rows, keep);
}

// True when something may look at the rows as nodes or change them: a detail packet, registration
// with the report, the designer, a script or a template of the packet's own. A new feature that
// walks Rows->Children() needs a condition here, or it will find no rows in a compact packet.
bool TDatapacketProcessor::RowsNeedNodes() const {
  THtReportDocument* R = Report();
  if (Master || WillRegister() || (R && R->DesignerMode)) return true;
  // Filter, order and maxcount are read from the sql element, so its presence covers these three
  // steps, which work on child nodes.
  if (Meta->NodebyName(u"sql") || Meta->NodebyName(u"script") || !Meta->GetAttribute(u"transform").empty()) return true;
  for (const char16_t* t : {u"detail", u"template-table", u"template-row", u"template-group-row", u"template-group-totals"})
    if (Packet->NodebyName(t)) return true;
  for (THtNode* f : Fields->Children()) {
    // A field's value attribute makes CalcFieldValues write into each row node, which a shared,
    // reloaded node could not keep.
    if (f->Count() > 0 || f->HasAttribute(u"value") || f->HasAttribute(u"path") || f->GetAttribute(u"rowspan") == u"*")
      return true;
    // By the rule of EvaluateValue a leading equals sign marks an expression, and an expression
    // can get hold of the row node itself through currentrow.
    const THtAttributes* a = f->Attributes();
    for (Integer i = 0; a && i < a->Count; ++i)
      if (a->GetValue(i).starts_with(u'=')) return true;
  }
  // Rows named like a built-in template's value are read by rendering.
  return FFlatRows && FFlatRows->Store().AnyTag({u"body", u"header", u"footer", u"attributes", u"_text",
                                                 u"tableattributes", u"detail"});
}

// Null when there is no document or it is of another kind, so callers have to test the result.
THtReportDocument* TDatapacketProcessor::Report() const {
  return Document && Document->Is<THtReportDocument>() ? static_cast<THtReportDocument*>(Document) : nullptr;
}

// ---- Reading the packet -------------------------------------------------------------

void TDatapacketProcessor::Parse(THtmlNode* APacket, String html) {
  // Can be called again on the same processor: what the previous call left is freed first, unless
  // the report took the packet over.
  Document = APacket ? APacket->Root() : nullptr;
  if (Master) fNesting = Master->fNesting + 1;
  // fNesting grows by one with each level of detail, since every detail is parsed through this
  // method with Master set. The limit ends the recursion with a clear error.
  if (fNesting > kMaxDetailNesting) throw EHtReportException(u"Detail packets nested too deeply");
  if (!FPacketRegistered) {
    FreeOwnedRows();
    delete Packet;
  }
  // Cleared before the new text is read: if reading throws, the destructor must not delete the old
  // packet a second time.
  Packet = nullptr;
  FPacketRegistered = false;
  // Only the outermost packet may keep compact rows. A detail is always read into plain nodes.
  Packet = CompactRows && !Master ? new TPacketNode(std::move(html)) : new THtXMLNode(std::move(html));
  Meta = Packet->NodebyName(u"metadata");
  if (!Meta) throw EHtReportException(u"METADATA not found in datapacket");
  Fields = Meta->NodebyName(u"fields");
  if (!Fields) Fields = Meta->Add(u"fields");
  // Fields are addressed by position, in FieldNode as in FieldDesc, so other elements between them
  // must go. The list is rebuilt only when the counts differ.
  if (Fields->Count() > 0) {
    std::vector<THtXMLNode*> keep;
    for (THtNode* c : Fields->Children())
      if (c->Tag() == u"field") keep.push_back(static_cast<THtXMLNode*>(c));
    if (Integer(keep.size()) != Fields->Count()) ReplaceChildNodes(Fields, keep);
  }
  Minimize = Packet->GetAttribute(u"minimize") == u"true";
  Rows = Packet->NodebyName(u"rowdata");
  LGroupCols.reset();
  // Splits at commas and drops empty pieces: "A,,B" gives A and B. Blanks are not trimmed. A list
  // of nothing but commas gives an empty vector rather than null; GroupValue is then empty for
  // every row and no group row is written.
  if (const String& g = Meta->GetAttribute(u"group"); !g.empty()) {
    LGroupCols = std::make_unique<std::vector<String>>();
    size_t start = 0;
    for (;;) {
      const size_t comma = g.find(u',', start);
      String piece = g.substr(start, comma == String::npos ? String::npos : comma - start);
      if (!piece.empty()) LGroupCols->push_back(std::move(piece));
      if (comma == String::npos) break;
      start = comma + 1;
    }
  }
  // Stays empty without an sql element; the report is then still asked for an adapter under that
  // empty name.
  String adapterName;
  if (THtXMLNode* sql = Meta->NodebyName(u"sql")) adapterName = sql->GetAttribute(u"type");
  if (THtReportDocument* r = Report())
    Adapter = r->GetAdapter(adapterName);
  else
    Adapter = DefaultSQLAdapter();
  if (Adapter && Adapter->Is<THtXMLAdapter>()) static_cast<THtXMLAdapter*>(Adapter)->Report = Report();
  // FFlatRows is set just for the question, whose last test looks into the store. PrepareData sets
  // it again if the rows are still compact.
  if (Rows && Rows->Is<TPacketRowData>()) {
    FFlatRows = static_cast<TPacketRowData*>(Rows);
    if (RowsNeedNodes()) FFlatRows->MakeNodes();
    FFlatRows = nullptr;
  }
  // A detail is not prepared here because it needs a master row. GenerateHTML of its master calls
  // PrepareData once CurrentRow is set.
  if (!Master) PrepareData();
  if (Packet->NodebyName(u"detail")) {
    DetailPackets = std::make_unique<std::vector<std::unique_ptr<TDatapacketProcessor>>>();
    for (THtNode* c : Packet->Children()) {
      if (c->Tag() != u"detail") continue;
      auto d = std::make_unique<TDatapacketProcessor>();
      d->Master = this;
      // The detail is parsed from its own text, so its nodes are separate from those of this
      // packet and can be changed or freed independently.
      d->Parse(APacket, static_cast<THtXMLNode*>(c)->XML());
      DetailPackets->push_back(std::move(d));
    }
  }
  // The table template can only be built once the details are known, because they decide between
  // the two defaults and whether a table tag is wrapped around.
  const bool details = DetailPackets != nullptr;
  fDefaultTable = !Packet->NodebyName(u"template-table");
  TableTemplate.reset(NodetoTemplate(Packet->NodebyName(u"template-table"), details ? kDetailTableDefault : kTableDefault,
                                     details ? String() : kTableStart, details ? String() : kTableEnd));
}

// A path wins over the name. Without one the attribute is sought as named, then in lower case; an
// attribute that exists but is empty counts as found and stops the search. A missing row or an
// index out of range gives an empty text.
String TDatapacketProcessor::FieldValue(THtNode* R, Integer FieldIndex) {
  if (!R || FieldIndex < 0 || FieldIndex >= Integer(FieldDesc.size())) return String();
  const TDatapacketFieldDesc& d = FieldDesc[size_t(FieldIndex)];
  if (!d.Path.empty()) return R->XPathValue(d.Path);
  const THtAttributes* a = R->Attributes();
  if (!a || a->Count == 0) return String();
  Integer i = a->Indexof(d.Name);
  if (i >= 0) return a->GetValue(i);
  i = a->Indexof(LowerCase(d.Name));
  return i >= 0 ? a->GetValue(i) : String();
}

// ---- Expressions ----------------------------------------------------------------------

std::unique_ptr<THtScriptParser> TDatapacketProcessor::NewExpressionParser(const String& Text) {
  GetScriptGlobal();
  auto P = std::make_unique<THtScriptParser>(Text);
  // Variables are resolved when the expression is calculated, from fScriptVarsNode. One parsed
  // expression can therefore serve many rows by moving that pointer, and the parser must not
  // outlive this processor.
  P->fOnGetVar = [this](TExVariable* V) { GetScriptVar(V); };
  P->RegisterFunc(
      u"totals(field, kind: string): extended",
      [this](TObject*, const TClass*, std::vector<TValue>& A) {
        // Designer mode computes no totals: they read 0.
        return TValue::From(double(Totals ? Totals->Totals(A[0].AsString(), A[1].AsString()) : 0));
      });
  return P;
}

// Text without a leading equals sign comes back unchanged. For "=QTY*2" the part after the sign is
// parsed and calculated against row, which also stays the node for later variable lookups.
String TDatapacketProcessor::EvaluateValue(const String& text, THtNode* row) {
  if (text.empty() || text[0] != u'=') return text;
  auto P = NewExpressionParser(text.substr(1));
  TScriptExpression E;
  P->Tokenizer->NextNonSpace();
  E.ParseFrom(P.get());
  fScriptVarsNode = static_cast<THtXMLNode*>(row);
  return VarToStr(E.Calc());
}

// Attributes of the row are tried before the built-in names, so a row with an attribute ROWNUM
// hides the row number. An unknown name reads as an empty text, not as an error.
void TDatapacketProcessor::GetScriptVar(TExVariable* V) {
  const THtAttributes* a = fScriptVarsNode ? fScriptVarsNode->Attributes() : nullptr;
  // For a missing row or one without attributes every name reads empty, the built-in ones
  // included.
  if (!a || a->Count == 0) {
    V->SetValue(Variant(String()));
    return;
  }
  Integer i = a->Indexof(AnsiUpperCase(V->Name));
  if (i < 0) i = a->Indexof(AnsiLowerCase(V->Name));
  if (i >= 0) {
    V->SetValue(Variant(a->GetValue(i)));
    return;
  }
  const String n = LowerCase(V->Name);
  if (n == u"rownum")
    V->SetValue(Variant(RowNum));
  else if (n == u"context")
    V->SetAsObject(Report() ? Report()->ReportContext.get() : nullptr);
  else if (n == u"masterdata") {
    // Without a master the variable is left as it came in.
    if (Master) V->SetAsObject(Master->CurrentRow);
  } else if (n == u"currentrow")
    V->SetAsObject(fScriptVarsNode);
  else if (n == u"field")
    V->SetValue(Variant(CurrentField ? CurrentField->GetAttribute(u"name") : String()));
  else
    V->SetValue(Variant(String()));
}

// Binds the pointers as they are now, so it has to follow the step that may replace Rows with a
// query result. Later steps exchange the children of Rows, not Rows itself, and the bindings stay
// good.
void TDatapacketProcessor::SetPacketObjects(THtScriptParser* P) {
  P->SetObj(u"datapacket", Packet);
  P->SetObj(u"rowdata", Rows);
  P->SetObj(u"fields", Fields);
  P->SetObj(u"report", Report());
  P->SetObj(u"context", Report() ? Report()->ReportContext.get() : nullptr);
}

// ---- Preparation ----------------------------------------------------------------------

void TDatapacketProcessor::PrepareData() {
  // A named detail packet went to the report with its first master row.
  if (!Packet) throw EHtReportException(u"No packet node in datapacket");
  // The steps below build on each other. The filter sees rows before calculated values exist,
  // sorting can use those values, folding cuts the end of the sorted rows, and totals are taken
  // from what folding leaves.
  FreeOwnedRows();
  Rows = Packet->NodebyName(u"rowdata");
  // Rows written in the packet need no adapter; only without them is a missing one an error.
  if (!Rows && !Adapter) throw EHtReportException(u"No SQL adapter available");
  THtReportDocument* R = Report();
  if (THtXMLNode* sql = Meta->NodebyName(u"sql"); sql && Adapter) {
    String query = R ? R->ProcessTemplate(sql->TextContent()) : sql->TextContent();
    std::vector<Variant> params;
    if (Adapter->Is<THtXMLAdapter>()) {
      // The master row travels as a live-object handle, never as an address.
      if (Master) params.emplace_back(ObjectToHandle(Master->CurrentRow));
    } else {
      // One value is added per extracted name, in the order of the names, so no branch below may
      // skip a name.
      TStringList names;
      ExtractSQLParams(query, &names);
      for (Integer i = 0; i < names.Count(); ++i) {
        const String n = names.Strings(i);
        // In a detail, the name id is looked up as ID in the master row; a value that is empty
        // there, not just absent, is then sought in the report context. An outermost packet asks
        // the report's callback if there is one, else the context.
        if (Master) {
          String v = Master->CurrentRow ? Master->CurrentRow->GetAttribute(UpperCase(n)) : String();
          if (v.empty() && R && R->ReportContext) v = R->ReportContext->GetAttribute(n);
          params.emplace_back(v);
        } else if (R && R->OnGetParam) {
          params.emplace_back(R->OnGetParam(this, n));
        } else {
          params.emplace_back(ContextParam(R, n));
        }
      }
    }
    // The limit applies to this one query. It is put back to 0 on failure as well, so that the
    // adapter's next query does not inherit it.
    Adapter->RowLimit = R ? R->RowLimit : 0;
    try {
      SQLPacket = Adapter->GetXML(query, params);
    } catch (...) {
      Adapter->RowLimit = 0;
      throw;
    }
    Adapter->RowLimit = 0;
  }
  // Rows the reader or Parse has turned into nodes do not pass this test. A packet with an sql
  // element had its rows made into nodes in Parse, so a query result does not meet a compact
  // store.
  if (Rows && Rows->Is<TPacketRowData>() && static_cast<TPacketRowData*>(Rows)->Compact())
    FFlatRows = static_cast<TPacketRowData*>(Rows);
  if (SQLPacket) {
    // The result is owned locally from here, so it is freed however this block ends. Its rows are
    // taken out first because they must outlive it.
    std::unique_ptr<THtXMLNode> sp(SQLPacket);
    SQLPacket = nullptr;
    THtXMLNode* r = sp->NodebyName(u"ROWDATA");
    if (r) sp->Extract(r);
    // A result without rows in it leaves Rows null, and the table then comes out empty.
    Rows = r;
    if (THtXMLNode* meta = sp->NodebyName(u"METADATA"))
      if (THtXMLNode* af = meta->NodebyName(u"FIELDS"))
        for (THtNode* e : af->Children()) {
          // The result only completes fields the packet already lists; further columns are
          // ignored. Whatever the packet states itself is kept, since only empty attributes are
          // filled.
          const String& name = e->GetAttribute(u"name");
          THtXMLNode* f = nullptr;
          for (THtNode* c : Fields->Children())
            if (c->GetAttribute(u"name") == name) {
              f = static_cast<THtXMLNode*>(c);
              break;
            }
          if (!f) continue;
          if (f->GetAttribute(u"type").empty()) f->SetAttr(u"type", e->GetAttribute(u"type"));
          if (f->GetAttribute(u"caption").empty()) f->SetAttr(u"caption", e->GetAttribute(u"caption"));
          // Asked after the type has been filled in, so a type that came from the query also
          // brings the right alignment and the number format.
          const bool isFloat = f->GetAttribute(u"type") == u"float";
          if (f->GetAttribute(u"align").empty() && isFloat) f->SetAttr(u"align", u"right");
          if (f->GetAttribute(u"format").empty() && isFloat) f->SetAttr(u"format", u"#,0.##;-#,0.##");
        }
  }
  if (String filter = Meta->XPathValue(u"sql/@filter"); !filter.empty() && Rows) {
    auto P = NewExpressionParser(filter);
    SetPacketObjects(P.get());
    if (Master) P->SetObj(u"masterdata", Master->CurrentRow);
    TScriptExpression E;
    P->Tokenizer->NextNonSpace();
    E.ParseFrom(P.get());
    std::vector<THtXMLNode*> keep;
    keep.reserve(size_t(Rows->Count()));
    for (THtNode* row : Rows->Children()) {
      fScriptVarsNode = static_cast<THtXMLNode*>(row);
      const Variant v = E.Calc();
      // Only a boolean false removes a row. A number 0 or an empty text as result keeps it.
      if (!(v.VType() == varBoolean && !v.AsBoolean())) keep.push_back(static_cast<THtXMLNode*>(row));
    }
    if (Integer(keep.size()) != Rows->Count()) ReplaceChildNodes(Rows, keep);
  }
  // Declared out here because the script runs twice: its body now, before values are calculated,
  // and its aftertotals function at the very end, on the same parser.
  std::unique_ptr<THtScriptParser> script;
  if (THtXMLNode* s = Meta->NodebyName(u"script")) {
    script = std::make_unique<THtScriptParser>(s->TextContent());
    if (R) {
      for (Integer i = 0; i < R->Vars.Count(); ++i) script->SetVar(R->Vars.Strings(i), VariantFromObject(R->Vars.Objects(i)));
      for (Integer i = 0; i < R->ReportScriptObjects.Count(); ++i)
        script->SetVar(R->ReportScriptObjects.Strings(i), VariantFromObject(R->ReportScriptObjects.Objects(i)));
    }
    SetPacketObjects(script.get());
    script->SetObj(u"adapter", Adapter);
    if (Master) script->SetObj(u"masterdata", Master->CurrentRow);
    script->Run();
  }
  // The designer shows the packet without calculated values, transformation or totals, while
  // sorting and folding still take place.
  const bool designer = R && R->DesignerMode;
  if (!designer) {
    CalcFieldValues();
    ApplyTransform();
  }
  if (String order = Meta->XPathValue(u"sql/@order"); !order.empty() && Rows && Rows->Count() > 0) {
    String bare;
    // The marks are removed only to find the field and its type: "^PRICE" looks for PRICE. The
    // sort itself gets the order as written. A list such as "A,B" matches no field name and is
    // compared as text.
    for (Char c : order)
      if (c != u'^') bare += c;
    THtSortCompareType kind = scCaseInsensitive;
    for (THtNode* f : Fields->Children())
      if (f->GetAttribute(u"name") == bare) {
        const String t = AnsiLowerCase(f->GetAttribute(u"type"));
        if (t == u"float")
          kind = scFloat;
        else if (t == u"date" || t == u"datetime")
          kind = scDate;
        break;
      }
    Rows->Nodes()->SortbyAttr(order, kind, true);
  }
  // Built after the script and the transformation, which can still reach the fields, and before
  // folding, which reads the descriptions.
  BuildFieldDescs();
  if (String maxcount = Meta->XPathValue(u"sql/@maxcount"); !maxcount.empty() && Rows) FoldRows(StrToInt(maxcount));
  if (!designer) ProcessTotals();
  if (script) script->RunFunctionIfExists(u"aftertotals", {});
}

// Entry i describes child i of Fields. It is a copy, so a later change to a field node is not seen
// until this runs again.
void TDatapacketProcessor::BuildFieldDescs() {
  FieldDesc.clear();
  FieldDesc.reserve(size_t(FieldCount()));
  for (THtNode* f : Fields->Children()) {
    TDatapacketFieldDesc d;
    d.Name = f->GetAttribute(u"name");
    d.Path = f->GetAttribute(u"path");
    const String& p = f->GetAttribute(u"precision");
    // A precision that is no number still counts as given, with the value 0; a missing one gives 0
    // too but leaves HasPrecision false.
    d.HasPrecision = !p.empty();
    if (!TryStrToInt(p, d.Precision)) d.Precision = 0;
    FieldDesc.push_back(std::move(d));
  }
}

// Each expression is parsed once and then calculated for every row. Results are written to the row
// in field order, so a field can use the result of one listed before it.
void TDatapacketProcessor::CalcFieldValues() {
  // Members are destroyed in reverse order, so the expression goes before the parser it was read
  // from. Keep P declared ahead of E.
  struct TComputed {
    String Name;
    std::unique_ptr<THtScriptParser> P;
    std::unique_ptr<TScriptExpression> E;
  };
  std::vector<TComputed> computed;
  for (THtNode* f : Fields->Children()) {
    const String& v = f->GetAttribute(u"value");
    if (v.empty()) continue;
    TComputed c;
    c.Name = f->GetAttribute(u"name");
    c.P = NewExpressionParser(v);
    c.E = std::make_unique<TScriptExpression>();
    c.P->Tokenizer->NextNonSpace();
    c.E->ParseFrom(c.P.get());
    computed.push_back(std::move(c));
  }
  if (computed.empty() || !Rows) return;
  for (THtNode* row : Rows->Children()) {
    fScriptVarsNode = static_cast<THtXMLNode*>(row);
    for (TComputed& c : computed) {
      String text;
      // An error in one calculation becomes the text of that cell and the other rows go on. Errors
      // in parsing an expression are not caught here and end the preparation.
      try {
        text = VarToStr(c.E->Calc());
      } catch (const Exception& e) {
        text = e.Message();
      }
      row->SetAttribute(c.Name, text);
    }
  }
}

// Replaces rows at the end by one summary row. With 10 plain rows and MaxCount 7 the last three
// go, and a row marked "...(3)" follows the remaining seven, which makes eight. Nothing happens
// when there are no more than MaxCount rows.
void TDatapacketProcessor::FoldRows(Integer MaxCount) {
  const Integer count = RowCount();
  if (MaxCount >= count) return;
  const Integer nf = Integer(FieldDesc.size());
  std::vector<Double> sums(size_t(nf), 0);
  std::vector<bool> flagged(size_t(nf), false);
  for (Integer f = 0; f < nf && f < FieldCount(); ++f) flagged[size_t(f)] = FieldNode(f)->GetAttribute(u"total") == u"sum";
  Integer shown = count - MaxCount;
  std::vector<THtXMLNode*> rows;
  rows.reserve(size_t(count));
  for (THtNode* r : Rows->Children()) rows.push_back(static_cast<THtXMLNode*>(r));
  std::vector<bool> gone(size_t(count), false);
  Integer left = count;
  for (Integer i = count - 1; i >= 0 && left > MaxCount; --i) {
    THtXMLNode* r = rows[size_t(i)];
    // Rows of this type are stepped over and stay, so more than MaxCount rows can be left when
    // there are many of them.
    if (r->GetAttribute(u"type") == u"total") {
      --shown;
      continue;
    }
    for (Integer f = 0; f < nf; ++f)
      if (flagged[size_t(f)]) sums[size_t(f)] += ParseFloat(r->GetAttribute(FieldDesc[size_t(f)].Name));
    gone[size_t(i)] = true;
    --left;
  }
  std::vector<THtXMLNode*> keep;
  keep.reserve(size_t(left) + 1);
  for (Integer i = 0; i < count; ++i)
    if (!gone[size_t(i)]) keep.push_back(rows[size_t(i)]);
  auto* summary = new THtXMLNode(u"R", String(), nullptr);
  if (nf > 0) summary->SetAttr(FieldDesc[0].Name, u"...(" + IntToStr(shown) + u")");
  // Starts at 1 because the first field holds the label, even if that field asks for a sum.
  for (Integer f = 1; f < nf; ++f)
    if (flagged[size_t(f)]) summary->SetAttr(FieldDesc[size_t(f)].Name, FloatToStr(sums[size_t(f)]));
  keep.push_back(summary);
  ReplaceChildNodes(Rows, keep);
}

void TDatapacketProcessor::ProcessTotals() {
  // A new list each time, so a detail's totals do not carry over from one master row to the next.
  Totals = std::make_unique<TTotalList>(this);
  Totals->Calculate(Fields, Rows, Meta, nullptr, LGroupCols.get(), false);
}

// ---- Assembly -------------------------------------------------------------------------

String TDatapacketProcessor::TableAttributes() const {
  // Every attribute of the packet goes onto the table tag, including those that steer the
  // processor, such as minimize or name. Values are encoded, names are written as they are.
  String s;
  const THtAttributes* a = Packet ? Packet->Attributes() : nullptr;
  for (Integer i = 0; a && i < a->Count; ++i) {
    if (i) s += u' ';
    s += a->GetName(i) + u"=\"" + EncodeHTMLAttr(a->GetValue(i)) + u"\"";
  }
  return s;
}

// The caller owns the result. A CDATA section as first child is taken exactly as written, other
// content is trimmed. The start and end go around a given template too, unless it is marked
// custom="true".
THtTemplate* TDatapacketProcessor::NodetoTemplate(THtXMLNode* XN, const String& Default, const String& CStart,
                                                  const String& CEnd) {
  String text;
  if (XN) {
    THtNode* first = XN->Count() > 0 ? XN->GetNode(0) : nullptr;
    if (first && first->TagType == htCData)
      text = first->Content();
    else
      text = Trim(XN->InnerCode());
    if (XN->GetAttribute(u"custom") != u"true") text = CStart + text + CEnd;
  } else {
    text = CStart + Default + CEnd;
  }
  auto* T = new THtTemplate(text, false);
  // The callback holds a plain pointer to the report, so the template must not be rendered after
  // the report is gone.
  if (THtReportDocument* r = Report()) T->OnUpdateSection = [r](THtTemplate* S, const String& N) { r->UpdateSection(S, N); };
  return T;
}

// The bar before each value keeps the columns apart: "a", "bc" gives "|a|bc" while "ab", "c" gives
// "|ab|c". With at least one group column the text is never empty, so the first row opens a group
// even if its values are blank.
String TDatapacketProcessor::GroupValue(THtNode* row) const {
  String s;
  if (LGroupCols)
    for (const String& c : *LGroupCols) s += u"|" + row->GetAttribute(c);
  return s;
}

// Needs LGroupCols. Each cell written reaches up to the next group column: with fields A, B, C, D
// grouped by A and C, A spans two columns and C the other two.
String TDatapacketProcessor::GroupRowHTML(THtXMLNode* row) {
  if (!GroupData) GroupData = std::make_unique<THtXMLNode>(u"R", String(), nullptr);
  auto isGroupCol = [&](const String& n) {
    for (const String& c : *LGroupCols)
      if (c == n) return true;
    return false;
  };
  String cells;
  const Integer nf = FieldCount();
  Integer i = 0;
  while (i < nf) {
    THtXMLNode* f = FieldNode(i);
    if (f->GetAttribute(u"visible") == u"false") {
      ++i;
      continue;
    }
    const String value = FieldValue(row, i);
    String attrs;
    if (const String& al = f->GetAttribute(u"align"); !al.empty()) attrs += u" align=\"" + al + u"\"";
    Integer j = i + 1;
    while (j < nf && !isGroupCol(FieldNode(j)->GetAttribute(u"name"))) ++j;
    if (j > i + 1) attrs += u" colspan=\"" + IntToStr(j - i) + u"\"";
    String tpl = f->GetAttribute(u"group_template");
    if (tpl.empty()) tpl = f->GetAttribute(u"template");
    cells += RenderCell(f, tpl, value, f->GetAttribute(u"name"), row, String(), attrs);
    // GroupData outlives this call: the templates of the rows that follow read the current group's
    // values from it.
    for (const String& c : *LGroupCols) GroupData->SetAttr(c, row->GetAttribute(c));
    i = j;
  }
  return ParseRowTemplate(cells, row, String(), u" class=\"group\"", String(), true, false);
}

String TDatapacketProcessor::ParseRowTemplate(const String& Row, THtXMLNode* RN, const String& tableattr,
                                              const String& rowattr, const String& detail, bool IsGroup,
                                              bool IsTotals) {
  const bool details = DetailPackets != nullptr;
  // The three kinds of row each have their template, built on first use and kept, so a detail
  // rendered for many master rows reads its template elements once.
  std::unique_ptr<THtTemplate>* slot;
  const char16_t* tag;
  if (IsGroup) {
    slot = &GroupRowTemplate;
    tag = u"template-group-row";
  } else if (IsTotals) {
    slot = &GroupTotalsTemplate;
    tag = u"template-group-totals";
  } else {
    slot = &RowTemplate;
    tag = u"template-row";
  }
  bool& isDefault = IsGroup ? fDefaultGroupRow : IsTotals ? fDefaultGroupTotals : fDefaultRow;
  if (!*slot) {
    THtXMLNode* xn = Packet ? Packet->NodebyName(tag) : nullptr;
    isDefault = xn == nullptr;
    if (IsGroup || IsTotals)
      slot->reset(NodetoTemplate(xn, kRowDefault, details ? kDetailGroupRowStart : kRowStart,
                                 details ? kDetailGroupRowEnd : kRowEnd));
    else
      slot->reset(NodetoTemplate(xn, kRowDefault, details ? kDetailRowStart : kRowStart,
                                 details ? kDetailRowEnd : kRowEnd));
  }
  // The built-in row templates are written directly: the same text, without the
  // attribute copies and a render per row (a table of 100,000 rows spent most of
  // its time there).
  if (isDefault && !WillRegister() && !RN->HasAttribute(u"header") &&
      PlainForDefaults(RN, {u"_text", u"tableattributes", u"attributes", u"detail", u"header"})) {
    String text;
    // With details the header belongs inside each master row's own table, hence one per row.
    // NoHeader suppresses it.
    const String header = details && !NoHeader ? BuildHeader() : String();
    text.reserve(Row.size() + rowattr.size() + 16 + (details ? tableattr.size() + header.size() + detail.size() + 32 : 0));
    if (details) text.append(u"<table ").append(tableattr).append(u">");
    if (details && !IsGroup && !IsTotals) text.append(header);
    text.append(u"<tr ").append(rowattr).append(u">").append(Row).append(u"</tr>");
    if (details) text.append(u"</table>");
    if (details && !IsGroup && !IsTotals) text.append(detail);
    return text;
  }
  THtTemplate* T = slot->get();
  // The template reads its values as attributes of the row, so they must be set before rendering.
  // They stay on the row, where a registered packet shows them to the report.
  RN->SetAttr(u"_text", Row);
  RN->SetAttr(u"tableattributes", tableattr);
  RN->SetAttr(u"attributes", rowattr);
  RN->SetAttr(u"detail", detail);
  if (details && !NoHeader) RN->SetAttr(u"header", BuildHeader());
  T->SetVariable(u".", RN);
  T->SetVariable(u"row", RN);
  T->SetVariable(u"group", GroupData.get());
  String text = T->Render();
  // From here _text holds the finished row instead of only its cells.
  RN->SetAttr(u"_text", text);
  return text;
}

String TDatapacketProcessor::ParseTableTemplate(const String& table, const String& attrs, const String& header,
                                                const String& footer) {
  if (!Rows) return String();
  if (fDefaultTable && !WillRegister() && PlainForDefaults(Rows, {u"body", u"header", u"footer", u"attributes"})) {
    String text;
    // This is the short detail default, which has no place for attrs or header.
    if (DetailPackets) {
      text.reserve(table.size() + footer.size());
      return text.append(table).append(footer);
    }
    text.reserve(table.size() + header.size() + footer.size() + attrs.size() + 96);
    text.append(u"<table ").append(attrs).append(u"><thead>").append(header).append(u"</thead>\r\n<tbody>");
    text.append(table).append(u"</tbody>\r\n<tfoot>").append(footer).append(u"</tfoot></table>");
    return text;
  }
  Rows->SetAttr(u"body", table);
  Rows->SetAttr(u"header", header);
  Rows->SetAttr(u"footer", footer);
  Rows->SetAttr(u"attributes", attrs);
  THtTemplate* T = TableTemplate.get();
  if (Master) {
    // The master's rows are nodes here, because a packet with details never keeps them compact.
    // Outside the row loop's range the template gets no master row.
    THtXMLNode* mr = Master->Rows && Master->RowNum >= 0 && Master->RowNum < Master->Rows->Count()
                         ? Master->Rows->GetNode(Master->RowNum)
                         : nullptr;
    T->SetVariable(u"master", mr);
  }
  T->SetVariable(u".", Rows);
  T->SetVariable(u"rows", Rows);
  T->SetVariable(u"fields", Fields);
  return T->Render();
}

// Asked before the rows are known, so it can be true for a packet that turns out empty and is not
// registered after all. While it is true, the direct writing is avoided and rows and table receive
// their attributes.
bool TDatapacketProcessor::WillRegister() const {
  return Packet && Report() && !Packet->GetAttribute(u"name").empty();
}

// A placeholder could find an element of the same name instead of the attribute set for it, and
// only rendering gives that result. Compact rows are no children and do not show up here;
// RowsNeedNodes checks their tags in the store.
bool TDatapacketProcessor::PlainForDefaults(THtNode* N, std::initializer_list<const char16_t*> Names) {
  auto named = [&](const String& tag) {
    for (const char16_t* n : Names)
      if (tag == n) return true;
    return false;
  };
  if (named(N->Tag())) return false;
  for (THtNode* c : N->Children())
    if (named(c->Tag())) return false;
  return true;
}

String TDatapacketProcessor::GenerateHTML() { return GenerateHTML(nullptr); }

// With Write the HTML goes out through it and the return value is empty; without it the whole text
// is returned.
String TDatapacketProcessor::GenerateHTML(const std::function<void(String&& Piece)>& Write) {
  if (!Packet) throw EHtReportException(u"No packet node in datapacket");
  const bool groupHeader = Meta->GetAttribute(u"group_header") == u"true";
  TFastString body(kStreamPiece);
  String footer;
  const String tableAttrs = TableAttributes();
  String header;
  // With details the header appears only on request, and then inside every row's table.
  if (!DetailPackets || Meta->GetAttribute(u"header") == u"true") {
    header = BuildHeader();
  } else {
    NoHeader = true;
  }
  // With the built-in table template the table's start goes into the builder
  // before the rows, so that the body is never copied into a template.
  const bool direct = Rows && !DetailPackets && fDefaultTable && !WillRegister() &&
                      Packet->GetAttribute(u"visible") != u"false" &&
                      PlainForDefaults(Rows, {u"body", u"header", u"footer", u"attributes"});
  // With group headers the head stays empty here, since the header is repeated below each group
  // row.
  if (direct)
    body.Add(u"<table ").Add(tableAttrs).Add(u"><thead>").Add(groupHeader ? String() : header).Add(u"</thead>\r\n<tbody>");
  // Reset because a detail's processor runs this method once per master row and must start each
  // table with a fresh group.
  LastGroupValue.clear();
  String detail;
  const Integer count = RowCount();
  RowSpans.assign(size_t(FieldCount()), 0);
  for (Integer i = 0; i < count && Rows; ++i) {
    THtXMLNode* row = RowAt(i);
    // Set before anything is rendered: expressions read RowNum, and the detail packets take their
    // parameters from CurrentRow.
    RowNum = i;
    CurrentRow = row;
    const bool totalClass = ClassIsTotal(row);
    if (LGroupCols && !totalClass) {
      // Only neighbouring rows are compared, so rows that are not sorted by the group columns open
      // the same group several times.
      String g = GroupValue(row);
      if (g != LastGroupValue) {
        body.Add(GroupRowHTML(row));
        LastGroupValue = std::move(g);
        if (groupHeader) body.Add(header);
      }
    }
    String rowattr;
    if (row->GetAttribute(u"type") == u"group_totals") {
      String cells = ProcessRow(row, rowattr, String());
      body.Add(ParseRowTemplate(cells, row, tableAttrs, rowattr, detail, false, true)).AddChar(u'\r');
      continue;
    }
    detail.clear();
    if (DetailPackets && !totalClass)
      for (auto& d : *DetailPackets) {
        d->PrepareData();
        detail += d->GenerateHTML();
      }
    String cells = ProcessRow(row, rowattr, detail);
    String text = ParseRowTemplate(cells, row, tableAttrs, rowattr, detail, false, false);
    // Total rows are collected in the footer wherever they stand among the rows, so the footer can
    // only be written after the loop.
    if (totalClass)
      footer += text;
    else
      body.Add(text).AddChar(u'\r');
    // Nothing later changes what the built-in table has written so far.
    if (direct && Write && body.TotalLength() >= kStreamPiece) Write(body.TakeString());
  }
  if (direct) body.Add(u"</tbody>\r\n<tfoot>").Add(footer).Add(u"</tfoot></table>");
  String result = body.TakeString();
  // The header is already in the body, once per group, and must not appear in the table template
  // again.
  if (groupHeader) header.clear();
  if (direct) {
    // written above
  } else if (Packet->GetAttribute(u"visible") == u"false")
    result.clear();
  else
    result = ParseTableTemplate(result, tableAttrs, header, footer);
  THtReportDocument* R = Report();
  const String& name = Packet->GetAttribute(u"name");
  if (!name.empty() && R && Rows && Rows->Count() > 0) {
    // Rows from a query are not part of the packet. They are put under it so that the report
    // receives both together.
    if (Rows->Parent() != Packet) Packet->AddNode(Rows);
    THtXMLNode* P = Packet;
    R->RegisterVariable(name, P, true);
    // From now on the destructor leaves the packet and its rows alone.
    FPacketRegistered = true;
    if (THtXMLNode* rd = P->NodebyName(u"rowdata"); rd && rd->Count() > 0) {
      // For a packet named orders the report gets orders, also orders-data if there is exactly one
      // row, and orders-total if the last row has the class total.
      if (rd->Count() == 1) R->RegisterVariable(name + u"-data", rd->GetNode(0), false);
      THtXMLNode* last = rd->GetNode(rd->Count() - 1);
      if (last->GetAttribute(u"class") == u"total") R->RegisterVariable(name + u"-total", last, false);
    }
    // The processor is finished with the packet: another PrepareData or GenerateHTML would throw
    // for want of one.
    Packet = nullptr;
  }
  // Clearing is enough even when streaming, because pieces are handed out only inside the row loop
  // and an empty table has not reached it.
  if (Packet && Packet->GetAttribute(u"hideempty") == u"true" && RowCount() == 0) result.clear();
  if (!Write) return result;
  if (!result.empty()) Write(std::move(result));
  return String();
}

// ---- The report element -----------------------------------------------------------

void TDatapacketElement::Process() {
  // CreateTable empties the tag, so a second call does nothing.
  if (Tag() == u"datapacket") CreateTable();
}

void TDatapacketElement::CreateTable() {
  // A packet inside another is left alone, as the outer one reads it as part of its own text.
  for (THtNode* p = Parent(); p; p = p->Parent())
    if (UpperCase(p->Tag()) == u"DATAPACKET") return;
  auto processor = std::make_unique<TDatapacketProcessor>();
  // Must precede Parse, which looks at it when choosing how to read the rows.
  processor->CompactRows = true;
  // Set before the element's text is taken, so that FastInnerHTML, if reached on the way, writes
  // the content as it stands and does not start the processing again.
  Processed = true;
  processor->Parse(this, GetOuterHTML());
  SetTag(String());
  // The table's text is held once: the container's tags go around it in place.
  String text = u"<container>" + processor->GenerateHTML();
  text += u"</container>";
  SetOuterHTML(text);
}

// Asking for the content is what triggers the processing if it has not happened yet. The children
// are read only after Process, which replaces them with the finished table; a nested or already
// processed packet is written as it stands.
void TDatapacketElement::FastInnerHTML(TFastString& FS) {
  if (Processed || HasParentTag(u"datapacket")) {
    THtmlNode::FastInnerHTML(FS);
    return;
  }
  Processed = true;
  Process();
  for (THtNode* c : Children())
    if (THtmlNode* h = AsHtmlNode(c)) h->FastInnerHTML(FS);
}

// Until this has run, the datapacket tag is not tied to the element class above.
void InitializeDatapacketTables() { RegisterReportElement(u"datapacket", NodeClassOf<TDatapacketElement>()); }
