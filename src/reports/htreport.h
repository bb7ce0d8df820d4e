// The report document: an HTML template with report parameters ("report-params"),
// report data ("report-objects": queries, computed values, scripts), report
// elements and double-brace placeholders, rendered to the final HTML. The document
// is the root of the node tree that Render builds; the report elements made there
// write their content when the tree is serialised.
#pragma once

#include <functional>
#include <memory>

#include "core/htmlnode.h"
#include "core/lists.h"
#include "core/xmlnode.h"
#include "reports/httemplate.h"
#include "rtl/stringlist.h"

VM_EXCEPTION(EHtReportException, Exception)

class THtSQLAdapter;
class TDatapacketProcessor;
class TExVariable;

using THtGetReportParamEvent = std::function<String(TDatapacketProcessor* Sender, const String& ParamName)>;

class THtReportDocument : public THtmlNode {
  VM_CLASS(THtReportDocument, THtmlNode)
 public:
  THtReportDocument();
  ~THtReportDocument() override;

  static std::unique_ptr<THtReportDocument> CreatefromString(const String& AText);
  // The file read with its byte order mark honoured, else in the system code page.
  static std::unique_ptr<THtReportDocument> CreatefromFile(const String& FileName);

  // Stores the template text; nothing is parsed until Render.
  void Parse(const String& HTML, bool AIgnoreMetaEncoding = false) override;
  const String& Text() const { return fText; }
  // The report's HTML. A second call renders afresh (the previous tree is dropped).
  String Render();
  // A text template run over the report's variables and context.
  String ProcessTemplate(const String& ATemplate);
  void CalcReportObjects();
  void ApplyParameters(TStringList* ParamList);
  void RegisterVariable(const String& Name, THtXMLNode* V, bool FreeAfterUse);
  void RegisterScriptObject(const String& Name, TObject* AObject, bool FreeAfterUse);
  // A new adapter of a registered type (owned by the document), or for an empty
  // name the document's own adapter, else the process-wide default; nil when none.
  THtSQLAdapter* GetAdapter(const String& AdapterName);
  THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot) override;
  // The handler of sections named name(...): re-runs the object's query with the
  // section's current row as parameters and binds the result to Sender.
  void UpdateSection(THtTemplate* Sender, const String& SectionName);
  // The variables of value expressions: report variables, script objects, then
  // context attributes (upper-case name first).
  void GetExpressionVar(TExVariable* V);
  // The report variable of that name (compared without case), nil when none.
  THtXMLNode* Variable(const String& Name) const;
  TObject* ScriptObject(const String& Name) const;

  const String& Name() const { return FName; }
  void SetName(const String& v) { FName = v; }

  THtGetReportParamEvent OnGetParam;
  THtGetVarEvent OnGetTemplateVar;
  THtObjectList ReportObjects{true};
  TStringList ReportScriptObjects;
  TStringList Vars;
  THtSQLAdapter* SQLAdapter = nullptr;
  std::unique_ptr<THtXMLNode> ReportContext;
  Integer RowLimit = 0;
  bool DesignerMode = false;
  bool ProcessTemplateScript = false;

 private:
  // The query of an object element through its adapter; the parameters come from
  // the context (xml adapters) or from ParamSource's attributes by query name.
  THtXMLNode* RunObjectQuery(THtNode* O, const String& SQL, THtNode* ParamSource);
  THtNode* ReportObjectsElement();

  String fText;
  String FName;
  // The "report-objects" definitions of the last evaluation, kept so that section
  // updates during the render find them (the rendered tree has none by then).
  std::unique_ptr<THtmlNode> fObjectDefinitions;
};

// Registers the class made for a report element tag (lower-cased); "*" also sets
// the class of every unregistered tag.
void RegisterReportElement(const String& Tag, THtNodeClass AClass);
// Frees the report element registry and the default adapter (the report unit's shut-down).
void ReleaseReportRegistries();
// The adapter GetAdapter answers for an empty type name when the document has none.
THtSQLAdapter*& DefaultSQLAdapter();
// The default report style sheet.
const String& DefaultReportStyle();
// Renders a report text; Params, when not empty, is XML whose attributes and
// children replace the report context.
String RunHtReport(const String& Report, const String& Params);
// Makes "runhtreport" known to scripts unless a function of that name is.
void RegisterReportScriptFunctions();
