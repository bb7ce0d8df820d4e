/*
 * Renders an HTML template into finished HTML. Render first evaluates the object definitions found
 * in the text, then expands the whole text as a template over their results, then parses the
 * outcome into this node tree and serialises it. The steps share Vars, which maps names to XML
 * nodes, ReportContext, which holds plain values as attributes, and ReportObjects, which keeps
 * registered nodes and adapters alive until the document goes. ApplyParameters writes into the
 * context, so it has to run before Render.
 */
#include "reports/htreport.h"

#include "core/elementclasses.h"
#include "core/filetext.h"
#include "core/htmlparser.h"
#include "reports/htadapters.h"
#include "reports/htsqladapter.h"
#include "rtl/objecthandles.h"
#include "script/scriptexpression.h"
#include "script/scriptparser.h"
#include "script/scriptvalues.h"
#include "script/scriptvariables.h"

VM_IMPLEMENT_CLASS(EHtReportException)
VM_IMPLEMENT_CLASS(THtReportDocument)

namespace {

TElementClasses*& ReportElementRegistry() {
  static TElementClasses* registry = nullptr;
  return registry;
}

struct ReportUnitCleanup {
  ~ReportUnitCleanup() { ReleaseReportRegistries(); }
} gReportUnitCleanup;

bool IsSilent(THtNode* n) { return n->GetAttribute(u"silent") == u"true"; }

// The XML variable a query of one row and one column named XML carries, else nil.
bool IsXMLRow(THtNode* Row) {
  // The row number attribute ROW comes first in name order, so the one data column is at index 1.
  // A null XML column writes no attribute by default, which leaves a count of 1 and makes this an
  // ordinary row.
  THtAttributes* a = Row->Attributes();
  return a && a->Count == 2 && a->GetName(1) == u"XML";
}

// Puts the first record's columns on the packet's root, so a template can read them straight from
// the variable while the rows remain below it.
void ReplaceAttributesByRow(THtXMLNode* X, THtNode* Row) {
  if (X->Attributes()) X->Attributes()->Clear();
  X->THtNode::CopyAttributesFrom(Row);
}

}  // namespace

void ReleaseReportRegistries() {
  delete ReportElementRegistry();
  ReportElementRegistry() = nullptr;
  delete DefaultSQLAdapter();
  DefaultSQLAdapter() = nullptr;
}

THtSQLAdapter*& DefaultSQLAdapter() {
  static THtSQLAdapter* adapter = nullptr;
  return adapter;
}

void RegisterReportElement(const String& Tag, THtNodeClass AClass) {
  TElementClasses*& r = ReportElementRegistry();
  if (!r) {
    r = new TElementClasses;
    r->RegisterElementClass(String(), NodeClassOf<THtmlNode>());
  }
  r->RegisterElementClass(Tag, AClass);
}

THtReportDocument::THtReportDocument() {
  Vars.SetSorted(true);
  Vars.SetCaseSensitive(false);
  ReportContext = std::make_unique<THtXMLNode>(u"<C/>");
  ReportContext->SetAttr(u"defaultstyle", DefaultReportStyle());
}

THtReportDocument::~THtReportDocument() {
  // Loads still running stop before any adapter is freed.
  for (Integer i = 0; i < ReportObjects.Count(); ++i)
    if (auto* o = static_cast<TObject*>(ReportObjects.Items(i)); o && o->Is<THtSQLAdapter>())
      static_cast<THtSQLAdapter*>(o)->CancelLoad();
  // The name lists hold bare pointers to objects that ReportObjects may own, so they are emptied
  // before it frees them.
  Vars.Clear();
  ReportContext.reset();
  ReportScriptObjects.Clear();
  ReportObjects.Clear();
  fObjectDefinitions.reset();
}

std::unique_ptr<THtReportDocument> THtReportDocument::CreatefromString(const String& AText) {
  auto d = std::make_unique<THtReportDocument>();
  d->Parse(AText);
  return d;
}

std::unique_ptr<THtReportDocument> THtReportDocument::CreatefromFile(const String& FileName) {
  return CreatefromString(ReadFileText(FileName));
}

void THtReportDocument::Parse(const String& HTML, bool) { fText = HTML; }

THtNodeClass THtReportDocument::GetElementClass(const String& ATag, THtNode*) {
  TElementClasses* r = ReportElementRegistry();
  THtNodeClass c = r ? r->GetElementClass(ATag) : nullptr;
  if (!c || c == r->FDefaultClass) return NodeClassOf<THtmlNode>();
  return c;
}

// The template runs before the HTML is parsed, so markup produced by placeholders becomes nodes
// like the rest, registered report elements included.
String THtReportDocument::Render() {
  CalcReportObjects();
  String text = ProcessTemplate(fText);
  // Rendering again starts from an empty tree, not on top of the last one.
  if (HasChildList()) ChildNodeList()->Clear();
  THtmlParser hp(text, false);
  hp.Root = this;
  hp.GlobalRoot = this;
  hp.BuildRoot = this;
  hp.Encoding = heUTF16;
  hp.IgnoreMetaEncoding = true;
  String prefix;
  // Leading comments go, and so do the blanks between them and a declaration
  // (a template rarely has its comment and its doctype on one line).
  auto blankText = [&] { return hp.TagType == htString && hp.Tag.empty() && Trim(hp.Value).empty(); };
  bool more = hp.NextItem();
  while (more && (hp.TagType == htComment || blankText())) more = hp.NextItem();
  // Declarations are kept aside as text, one to a line, and put back in front of the serialised
  // tree.
  while (more && hp.TagType == htCustom) {
    prefix += u"<!" + hp.Value + u">\r\n";
    more = hp.NextItem();
    if (more && blankText()) more = hp.NextItem();
  }
  if (more) {
    // The loops above have already read the first content item; without this the parser would move
    // past it and lose it.
    hp.RepeatCurrent = true;
    InternalParse(&hp);
  }
  if (THtNode* ro = FindNode(u"report-objects")) ro->Parent()->DeleteChild(ro);
  return prefix + GetOuterHTML();
}

// Each run gets a fresh template filled from Vars, so a variable registered by one object is
// visible in the query text of the next. A name that UpdateSection binds to a running template
// does not reach Vars.
String THtReportDocument::ProcessTemplate(const String& ATemplate) {
  THtTemplate T(ATemplate, ProcessTemplateScript);
  for (Integer i = 0; i < Vars.Count(); ++i) T.SetVariable(Vars.Strings(i), static_cast<THtXMLNode*>(Vars.Objects(i)));
  T.OnUpdateSection = [this](THtTemplate* S, const String& N) { UpdateSection(S, N); };
  T.SetVariable(u".", ReportContext.get());
  T.OnGetVariable = OnGetTemplateVar;
  return T.Render();
}

// Replacing a name does not free the earlier node, which stays in ReportObjects if it was added
// there. Pass FreeAfterUse only once for a given object, or it would be freed twice.
void THtReportDocument::RegisterVariable(const String& Name, THtXMLNode* V, bool FreeAfterUse) {
  Integer i = Vars.IndexOf(Name);
  if (i >= 0)
    Vars.SetObjects(i, V);
  else
    Vars.AddObject(Name, V);
  if (FreeAfterUse) ReportObjects.Add(V);
}

void THtReportDocument::RegisterScriptObject(const String& Name, TObject* AObject, bool FreeAfterUse) {
  ReportScriptObjects.AddObject(AnsiLowerCase(Name), AObject);
  if (FreeAfterUse) ReportObjects.Add(AObject);
}

THtXMLNode* THtReportDocument::Variable(const String& Name) const {
  Integer i = Vars.IndexOf(Name);
  return i >= 0 ? static_cast<THtXMLNode*>(Vars.Objects(i)) : nullptr;
}

TObject* THtReportDocument::ScriptObject(const String& Name) const {
  Integer i = ReportScriptObjects.IndexOf(Name);
  return i >= 0 ? ReportScriptObjects.Objects(i) : nullptr;
}

THtSQLAdapter* THtReportDocument::GetAdapter(const String& AdapterName) {
  if (AdapterName.empty()) return SQLAdapter ? SQLAdapter : DefaultSQLAdapter();
  // An unknown name gives nil and does not fall back to the default adapter. A known one gives a
  // new adapter on each call, kept until the document is destroyed.
  THtSQLAdapter* a = CreateAdapter(FindAdapterClass(AdapterName));
  if (a) ReportObjects.Add(a);
  return a;
}

// Each value is run through its parameter's own template. For a parameter n with value 5 and a
// template yielding "Top 5", the context gets n as "Top 5" and n_value as "5". An empty or missing
// value, or a null list, sets only n, to an empty text.
void THtReportDocument::ApplyParameters(TStringList* ParamList) {
  THtmlNode tree;
  tree.Parse(fText);
  THtXMLNode p(u"<p/>");
  THtNode* P = tree.FindNode(u"report-params");
  if (!P) return;
  for (THtNode* param : P->Children()) {
    if (param->Tag() != u"param") continue;
    const String& name = param->GetAttribute(u"name");
    String value = ParamList ? ParamList->Values(name) : String();
    if (!value.empty()) {
      THtTemplate T(param->GetAttribute(u"template"), false);
      p.SetAttr(u"value", value);
      T.SetVariable(u".", &p);
      ReportContext->SetAttr(name, T.Render());
      ReportContext->SetAttr(name + u"_value", value);
    } else {
      ReportContext->SetAttr(name, String());
    }
  }
}

THtXMLNode* THtReportDocument::RunObjectQuery(THtNode* O, const String& SQL, THtNode* ParamSource) {
  THtSQLAdapter* A = GetAdapter(O->GetAttribute(u"type"));
  if (!A) throw EHtReportException(u"No SQL adapter found for type %s", {O->GetAttribute(u"type")});
  std::vector<Variant> params;
  if (A->Is<THtXMLAdapter>()) {
    static_cast<THtXMLAdapter*>(A)->Report = this;
    // The context travels as a live-object handle, never as an address.
    params.emplace_back(ObjectToHandle(ReportContext.get()));
  } else {
    TStringList names;
    ExtractSQLParams(SQL, &names);
    // Values are passed by position, one for each name found. The names come lower-cased while
    // datapacket rows carry upper-case attributes, so ":Id" is tried as "id" and then as "ID".
    for (Integer i = 0; i < names.Count(); ++i) {
      const String& n = names.Strings(i);
      if (!ParamSource)
        params.emplace_back(String());
      else if (ParamSource->HasAttribute(n))
        params.emplace_back(ParamSource->GetAttribute(n));
      else
        params.emplace_back(ParamSource->GetAttribute(AnsiUpperCase(n)));
    }
  }
  return A->GetXML(SQL, params);
}

// Parses the raw template text again, so each query still has its placeholders and is expanded
// only when its turn comes, with the results of the objects above it in place. An object may carry
// sql, value and script together; they run in that order.
void THtReportDocument::CalcReportObjects() {
  auto tree = std::make_unique<THtmlNode>();
  tree->Parse(fText);
  THtNode* R = tree->FindNode(u"report-objects");
  if (!R) {
    fObjectDefinitions.reset();
    return;
  }
  // Stored before the loop because ProcessTemplate below can reach UpdateSection, which looks
  // definitions up here. Moving the pointer leaves the nodes in place, so R stays valid.
  fObjectDefinitions = std::move(tree);
  for (THtNode* O : R->Children()) {
    if (O->Tag() != u"object") continue;
    const String& name = O->GetAttribute(u"name");
    try {
      if (const String& needed = O->GetAttribute(u"requires"); !needed.empty()) {
        if (Trim(ProcessTemplate(needed)).empty()) {
          const String& msg = O->GetAttribute(u"requires-message");
          if (!msg.empty()) throw EHtReportException(msg);
          throw EHtReportException(u"Report requires %s parameters", {needed});
        }
      }
      if (const String& sql = O->GetAttribute(u"sql"); !sql.empty()) {
        String q = ProcessTemplate(sql);
        std::unique_ptr<THtXMLNode> X(RunObjectQuery(O, q, ReportContext.get()));
        THtNode* rows = X ? X->FindNode(u"ROWDATA") : nullptr;
        // A query without rows registers nothing, so the name keeps an earlier node if it had one.
        if (rows && rows->Count() > 0) {
          THtNode* first = rows->GetNode(0);
          if (rows->Count() == 1 && IsXMLRow(first)) {
            RegisterVariable(name, new THtXMLNode(first->GetAttribute(u"XML")), true);
          } else {
            ReplaceAttributesByRow(X.get(), first);
            RegisterVariable(name, X.release(), true);
          }
        }
      }
      if (const String& value = O->GetAttribute(u"value"); !value.empty()) {
        std::unique_ptr<TScriptExpression> E(TScriptExpression::CreateAndParse(value));
        E->SetOnGetVar([this](TExVariable* V) { GetExpressionVar(V); });
        String t = VarToStr(E->Calc());
        if (t.find(u"{{") != String::npos) t = ProcessTemplate(t);
        ReportContext->SetAttr(name, t);
      }
      if (THtNode* script = O->NodebyName(u"script")) {
        // Gives the script an element under the object's name to fill. It has to come before the
        // variables are handed to the parser, or the script would not see it.
        if (O->GetAttribute(u"sql").empty()) RegisterVariable(name, new THtXMLNode(u"<Object/>"), true);
        THtScriptParser P(script->TextContent());
        P.SetProgramName(FName + u"." + name);
        for (Integer i = 0; i < Vars.Count(); ++i) P.SetVar(Vars.Strings(i), VariantFromObject(Vars.Objects(i)));
        for (Integer i = 0; i < ReportScriptObjects.Count(); ++i)
          P.SetVar(ReportScriptObjects.Strings(i), VariantFromObject(ReportScriptObjects.Objects(i)));
        P.SetObj(u"report", this);
        P.SetObj(u"context", ReportContext.get());
        if (SQLAdapter) P.SetObj(u"adapter", SQLAdapter);
        P.Run();
      }
    } catch (const Exception&) {
      // A silent failure skips the rest of this object and goes on with the next; what it
      // registered before failing stays. Otherwise the exception ends Render.
      if (!IsSilent(R) && !IsSilent(O)) throw;
    }
  }
}

void THtReportDocument::GetExpressionVar(TExVariable* V) {
  String n = AnsiLowerCase(V->Name);
  if (THtXMLNode* x = Variable(n)) {
    V->SetAsObject(x);
  } else if (TObject* o = ScriptObject(n)) {
    V->SetAsObject(o);
  } else {
    String upper = AnsiUpperCase(V->Name);
    // Context values arrive as string variants even when they look like numbers.
    V->SetValue(Variant(ReportContext->HasAttribute(upper) ? ReportContext->GetAttribute(upper)
                                                           : ReportContext->GetAttribute(n)));
  }
}

THtNode* THtReportDocument::ReportObjectsElement() {
  if (THtNode* r = FindNode(u"report-objects")) return r;
  return fObjectDefinitions ? fObjectDefinitions->FindNode(u"report-objects") : nullptr;
}

void THtReportDocument::UpdateSection(THtTemplate* Sender, const String& SectionName) {
  // A section "orders(x)" gives "orders"; without a parenthesis the whole name is used. The match
  // below is case-sensitive, although Vars is not.
  String objName = SectionName.substr(0, SectionName.find(u'('));
  THtNode* R = ReportObjectsElement();
  if (!R) return;
  THtNode* O = nullptr;
  for (THtNode* c : R->Children())
    if (c->HasAttribute(u"name") && c->GetAttribute(u"name") == objName) {
      O = c;
      break;
    }
  if (!O) return;
  const String& sql = O->GetAttribute(u"sql");
  if (sql.empty()) return;
  // Unlike in CalcReportObjects, the query text is not expanded as a template first. Values of the
  // section's current row reach it as :name parameters, except for XML adapters, which get the
  // context.
  std::unique_ptr<THtXMLNode> X(RunObjectQuery(O, sql, Sender->Context->Context));
  THtNode* rows = X ? X->FindNode(u"ROWDATA") : nullptr;
  if (!rows || rows->Count() == 0) return;
  ReplaceAttributesByRow(X.get(), rows->GetNode(0));
  Sender->SetVariable(objName, X.get());
  // The running template still refers to the packet after this method returns, so ownership passes
  // to the document.
  ReportObjects.Add(X.release());
}

// The new document has no adapter of its own, so queries without a type use the process-wide
// default.
String RunHtReport(const String& Report, const String& Params) {
  auto doc = THtReportDocument::CreatefromString(Report);
  if (!Params.empty()) {
    THtXMLNode p(Params);
    doc->ReportContext->Assign(&p);
  }
  return doc->Render();
}

void RegisterReportScriptFunctions() {
  // A host's own function of that name stays.
  if (GetScriptGlobal()->FindFunction(u"runhtreport")) return;
  GetScriptGlobal()->RegisterFunc(u"runhtreport(Report, Params: string): string",
                                  [](TObject*, const TClass*, std::vector<TValue>& A) {
                                    return TValue::From(RunHtReport(A[0].AsString(), A[1].AsString()));
                                  });
}
