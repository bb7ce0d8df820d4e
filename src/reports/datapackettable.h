// Datapacket tables: the "datapacket" report element reads a packet description
// (fields, options, embedded rows or a query, templates), prepares its rows
// (filter, script, computed values, cross-tab, order, row limit, totals) and writes
// an HTML table with group header rows, total rows and master/detail tables.
#pragma once

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "core/htmlnode.h"
#include "core/xmlnode.h"
#include "reports/htreport.h"

class THtSQLAdapter;
class TPacketRowData;
class THtScriptParser;
class TDatapacketProcessor;
class TExVariable;

// Detail packets nested deeper than this raise EHtReportException while the packet
// is read, so that neither reading nor writing can run the stack out.
inline constexpr Integer kMaxDetailNesting = 64;
// The size in characters of the pieces a streamed table is written in.
inline constexpr Integer kStreamPiece = 1 << 18;

struct TDatapacketFieldDesc {
  String Name;
  String Path;
  bool HasPrecision = false;
  Integer Precision = 0;
};

// The aggregates of one field in one record list.
class TTotalRec : public TObject {
  VM_CLASS(TTotalRec, TObject)
 public:
  bool Incorrect = false;
  Integer ColType = 0;  // 1: the values were times of day
  Double vMax = 0, vMin = 0, vSum = 0, vAvg = 0, vRoundSum = 0;
  // Distinct non-empty trimmed values, lower-cased (compared without case). A
  // hash set: a list rebuilding its index after every addition would make a
  // column of distinct values quadratic.
  std::unordered_set<String> List;
};

class TTotalRecs : public TObject {
  VM_CLASS(TTotalRecs, TObject)
 public:
  // Appends ALength new records.
  void SetLength(Integer ALength);
  TTotalRec* GetRec(Integer Index) const { return FItems[size_t(Index)].get(); }
  Integer Count() const { return Integer(FItems.size()); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TTotalRec>> FItems;
};

// Group and whole-table aggregates of a packet's fields; inserts the total rows.
class TTotalList : public TObject {
  VM_CLASS(TTotalList, TObject)
 public:
  explicit TTotalList(TDatapacketProcessor* ADP);
  ~TTotalList() override;

  void Calculate(THtXMLNode* AFields, THtXMLNode* ARows, THtXMLNode* AMeta, THtXMLNode* ATotalNode,
                 const std::vector<String>* AGroupCols, bool HeaderTotals);
  Extended TotalValue(Integer FieldIndex, const String& TotalType) const;
  String TotalStringValue(Integer FieldIndex, const String& TotalType) const;
  // The script function totals(field, kind): the field named FieldName upper-cased.
  Extended Totals(const String& FieldName, const String& TotalType) const;

  void Setup(THtXMLNode* AFields, THtXMLNode* ARows, THtXMLNode* AMeta, const std::vector<String>* AGroupCols);
  void ResetGroup();

  std::unique_ptr<TTotalRecs> GRecs, AllRecs;
  TTotalRecs* XRecs = nullptr;
  THtXMLNode* Fields = nullptr;
  THtXMLNode* Rows = nullptr;
  THtXMLNode* TotalNode = nullptr;
  THtXMLNode* Meta = nullptr;
  Integer Count = 0;
  Integer AllCount = 0;
  std::unique_ptr<std::vector<String>> LGroupCols;
  // Per field, whether its distinct values are gathered: always while scripts
  // and expressions may ask totals() for them, else only for a count(distinct)
  // total (a column of unique values would hold them all).
  std::vector<bool> KeepDistinct;
  bool HasTotals = false;
  bool FirstRow = true;
  TDatapacketProcessor* DP;

 private:
  // The rows as they come out: k >= 0 stands for the processor's row k, -1 - j for
  // Added[j] (a total row, or a row changed here when the processor's rows are
  // flat).
  struct TRowList {
    std::vector<Integer> Items;
    std::vector<std::unique_ptr<THtXMLNode>> Added;
  };
  void AddRow(THtXMLNode* Row);
  // Inserts the total rows at At of Out (the rows as they stand); AtEnd tells that
  // At is the end of the whole row list. Returns the number inserted.
  Integer InsertTotalRows(TRowList& Out, Integer At, bool AtEnd, const String& KindAttr, const String& RowType);
  // The row of Out's entry at Index, as a node that keeps changes.
  THtXMLNode* OwnRow(TRowList& Out, size_t Index);
  String FieldAttr(Integer f, const String& Name) const;
};

class TDatapacketProcessor : public TObject {
  VM_CLASS(TDatapacketProcessor, TObject)
 public:
  TDatapacketProcessor();
  ~TDatapacketProcessor() override;

  // Set before Parse by callers that only write the table: the rows may then stay
  // flat (see TPacketRowData) while nothing needs them as nodes, and Rows holds
  // no row elements.
  bool CompactRows = false;

  // The packet's text is taken over (read without a copy when handed over).
  void Parse(THtmlNode* APacket, String html);
  String FieldValue(THtNode* R, Integer FieldIndex);
  String EvaluateValue(const String& text, THtNode* row);
  void GetScriptVar(TExVariable* V);

  // Preparation of the rows.
  void PrepareData();
  void BuildFieldDescs();
  void CalcFieldValues();
  void FoldRows(Integer MaxCount);
  void ProcessTotals();
  void ApplyTransform();

  // Rows, cells and the column header.
  String ProcessRow(THtXMLNode* Row, String& rowattr, const String& detail);
  String RenderCell(THtXMLNode* FieldNode, const String& Template, const String& Value, const String& FieldName,
                    THtXMLNode* Row, const String& Detail, const String& Attrs);
  String ApplyValueTemplate(THtXMLNode* FieldNode, const String& Template, const String& Value,
                            const String& FieldName, THtNode* Row);
  String BuildHeader();

  // Assembly.
  String GenerateHTML();
  // The same table handed to Write in pieces as it is made, so that a large
  // table is never held whole (a template of the packet's own that reads the
  // body gets it in one piece); answers the empty text.
  String GenerateHTML(const std::function<void(String&& Piece)>& Write);
  String ParseRowTemplate(const String& Row, THtXMLNode* RN, const String& tableattr, const String& rowattr,
                          const String& detail, bool IsGroup, bool IsTotals);
  String ParseTableTemplate(const String& table, const String& attrs, const String& header,
                            const String& footer);
  // The caller owns the result.
  THtTemplate* NodetoTemplate(THtXMLNode* XN, const String& Default, const String& CStart, const String& CEnd);
  String GroupValue(THtNode* row) const;
  String GroupRowHTML(THtXMLNode* row);

  THtReportDocument* Report() const;
  Integer FieldCount() const { return Fields ? Fields->Count() : 0; }
  THtXMLNode* FieldNode(Integer i) const { return Fields->GetNode(i); }
  Integer RowCount() const;
  // Row i of the prepared rows. A flat row is loaded into a node that the next
  // call reuses.
  THtXMLNode* RowAt(Integer i);
  // The rows become Order: k >= 0 row k as it stands, -1 - j Added[j].
  void SetRowOrder(std::vector<Integer> Order, std::vector<std::unique_ptr<THtXMLNode>> Added);
  // Flat row i as a new node of its own; nil when row i is a node already.
  THtXMLNode* NewRowCopy(Integer i);
  // Whether the rows are held flat (see CompactRows).
  bool FlatRows() const { return FFlatRows != nullptr; }

  std::unique_ptr<std::vector<String>> LGroupCols;
  String LastGroupValue;
  THtXMLNode* SQLPacket = nullptr;
  std::unique_ptr<THtXMLNode> GroupData;
  THtXMLNode* fScriptVarsNode = nullptr;
  // Per field, the following rows still covered by a merged cell; as long as the
  // field list (fields come from markup, adapters and cross-tabs without a limit).
  std::vector<Integer> RowSpans;
  THtSQLAdapter* Adapter = nullptr;
  std::vector<TDatapacketFieldDesc> FieldDesc;
  bool Minimize = false;
  bool FPacketRegistered = false;
  THtXMLNode* Packet = nullptr;
  THtXMLNode* Rows = nullptr;
  THtXMLNode* Meta = nullptr;
  THtXMLNode* Fields = nullptr;
  TDatapacketProcessor* Master = nullptr;
  std::unique_ptr<std::vector<std::unique_ptr<TDatapacketProcessor>>> DetailPackets;
  THtXMLNode* CurrentRow = nullptr;
  THtXMLNode* CurrentField = nullptr;
  THtNode* Document = nullptr;
  bool NoHeader = false;
  Integer RowNum = 0;
  std::unique_ptr<THtTemplate> TableTemplate, RowTemplate, GroupRowTemplate, GroupTotalsTemplate;
  std::unique_ptr<TTotalList> Totals;

 private:
  bool RowsOwned() const { return Rows && Rows->Parent() != Packet; }
  // Whether anything but the built-in writer reads the rows: expressions,
  // scripts, queries, transforms, templates, paths, merged cells, details,
  // registration or designer mode.
  bool RowsNeedNodes() const;
  // Rows while they are flat: then the rows are FRowOrder's (as SetRowOrder), or
  // the store's in order while it is empty.
  TPacketRowData* FFlatRows = nullptr;
  std::vector<Integer> FRowOrder;
  std::vector<std::unique_ptr<THtXMLNode>> FAddedRows;
  std::unique_ptr<THtXMLNode> FLoadedRow;
  void FreeOwnedRows();
  // A parser for an expression with the variables of GetScriptVar and the totals.
  std::unique_ptr<THtScriptParser> NewExpressionParser(const String& Text);
  void SetPacketObjects(THtScriptParser* P);
  void CrossTabRange(Integer First, Integer Last);
  void CrossTabColumns(const String& Names);
  // The rows of a run of equal row keys merge into its first row.
  void CollapseCrossRows(THtXMLNode* Star, const String& tpl, const std::vector<String>& Keys,
                         const std::function<String(THtXMLNode* Row)>& ColumnOf);
  String TableAttributes() const;
  // The packet will be handed to the report: the intermediate texts that the
  // templates read are then kept on its rows as well.
  bool WillRegister() const;
  // Whether a node can be written by a built-in template without rendering it:
  // none of the template's names is its tag or a child's tag.
  static bool PlainForDefaults(THtNode* N, std::initializer_list<const char16_t*> Names);
  Integer fNesting = 0;
  // The templates that are the built-in ones (no template element in the packet).
  bool fDefaultTable = false, fDefaultRow = false, fDefaultGroupRow = false, fDefaultGroupTotals = false;
};

// The node class of the report element "datapacket".
class TDatapacketElement : public THtmlNode {
  VM_CLASS(TDatapacketElement, THtmlNode)
 public:
  bool Processed = false;
  void Process();
  virtual void CreateTable();
  void FastInnerHTML(TFastString& FS) override;
};

// The header and cell helpers.
String FormatDuration(Double Days);
Double ParseDuration(const String& Text);
Integer TrimZerosToInt(const String& Text);
Integer CountCharIn(const String& Text, Char C);
bool SameCaptionPrefix(const String& A, const String& B, Integer Level);

// The values of the named attributes of a row joined with "|" (empty ones
// included): the key of a run of rows that group together.
String RowGroupKey(THtNode* Row, const std::vector<String>& Cols);

// Parent's children become Keep, in that order (nodes new to Parent are adopted);
// every former child not in Keep is freed. Linear in the number of children.
void ReplaceChildNodes(THtXMLNode* Parent, const std::vector<THtXMLNode*>& Keep);

// Registers the report element "datapacket".
void InitializeDatapacketTables();
