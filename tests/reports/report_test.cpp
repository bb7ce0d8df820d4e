/*
 * Renders small report texts and compares the results exactly, with a fake SQL adapter registered
 * as type "test" in place of a database. The fixture registers that adapter and clears its static
 * state before each test. A test then sets a callback that supplies rows, renders, and checks the
 * text and sometimes the recorded queries. Other tests call the document, the XML adapter and the
 * directory adapter directly. The callback and the call log are shared by the tests of the
 * process, so each test must set its rows before it renders.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "core/xmlnode.h"
#include "reports/htadapters.h"
#include "reports/htreport.h"
#include "rtl/fileutils.h"
#include "rtl/objecthandles.h"
#include "rtl/threads.h"
#include "script/scriptexpression.h"
#include "rtti/iohelpers.h"

namespace {

// Rows for a query: the test sets Rows; every call is recorded.
class TReportTestAdapter : public THtSQLAdapter {
  VM_CLASS(TReportTestAdapter, THtSQLAdapter)
 public:
  // Static because the report creates its adapters itself from the registered class; a test has no
  // instance on which it could set the rows.
  static inline std::function<TMemDataSet*(const String& SQL, const std::vector<Variant>& Params)> Rows;
  // One entry per query: the SQL, then each parameter after a bar, as in "detail :id|1".
  static inline std::vector<String> Calls;
  TDataSet* CreateDataset(const String& SQL, const std::vector<Variant>& Params, TDataSet* D) override {
    // The dataset passed in is replaced rather than reused, so it is freed first; deleting null
    // does nothing.
    delete D;
    String call = SQL;
    for (const Variant& p : Params) call += u"|" + p.AsString();
    Calls.push_back(call);
    // Without a callback, or when the callback returns null, the query yields no dataset at all,
    // which differs from a dataset with no rows.
    TMemDataSet* r = Rows ? Rows(SQL, Params) : nullptr;
    if (r) r->Open();
    return r;
  }
};
VM_IMPLEMENT_CLASS(TReportTestAdapter)

TMemDataSet* KeyValueRows(std::initializer_list<std::pair<Integer, const char16_t*>> rows) {
  // The caller takes over the returned dataset. It is left closed, since CreateDataset opens
  // whatever the callback returns.
  auto* d = new TMemDataSet;
  // The names are in lower case here while the templates below ask for ID and V, so these tests
  // also rely on the two spellings meeting.
  d->AddField(u"id", TFieldType::ftInteger);
  d->AddField(u"v", TFieldType::ftString);
  for (auto& r : rows) d->AppendRecord({r.first, Variant(r.second)});
  return d;
}

class ReportTest : public ::testing::Test {
 protected:
  // Runs before each test, so the initialization and the registration are repeated within one
  // process and have to tolerate that. Without the two resets, a callback or recorded calls of an
  // earlier test would leak into the next one.
  void SetUp() override {
    InitializeReports();
    RegisterAdapterClass(u"test", &TReportTestAdapter::ClassInfo());
    TReportTestAdapter::Rows = nullptr;
    TReportTestAdapter::Calls.clear();
  }
  // Builds a document from the text, applies the "name=value" strings and renders. The parameters
  // must be applied first, because objects, queries and placeholders read them while rendering.
  static String Render(const String& text, std::initializer_list<const char16_t*> params = {}) {
    auto d = THtReportDocument::CreatefromString(text);
    TStringList l;
    for (auto p : params) l.Add(p);
    d->ApplyParameters(&l);
    return d->Render();
  }
};

// The second and third cases drop comments before the doctype and end the doctype line with CR LF.
// In the fourth, the first report-objects element is evaluated and removed, so a gives 3, while
// the second one stays in the output as plain markup and b remains empty. In the last, the
// parameter's template has already escaped the value, which is why even triple braces show an
// escaped "less than" sign; the template attribute is itself rendered, and its value placeholder
// is empty there.
TEST_F(ReportTest, RendersTheTreeWithDeclarationsAndWithoutReportObjects) {
  struct {
    const char16_t* Text;
    const char16_t* Expected;
  } cases[] = {
      {u"<p>plain <b>text</b></p>", u"<p>plain <b>text</b></p>"},
      {u"<!-- c --><!DOCTYPE html>\n <html><body>x</body></html>",
       u"<!DOCTYPE html>\r\n<html><body>x</body></html>"},
      {u"<!-- c -->\n<!-- d -->\n<!DOCTYPE html>\n<p>x</p>", u"<!DOCTYPE html>\r\n<p>x</p>"},
      {u"<div><report-objects><object name=\"a\" value=\"1+2\"></object></report-objects>{{a}}</div>"
       u"<report-objects><object name=\"b\" value=\"5\"></object></report-objects>[{{b}}]",
       u"<div>3</div><report-objects><object name=\"b\" value=\"5\"></object></report-objects>[]"},
      {u"<span>{{who_value}}/{{{who}}}/{{none}}/{{none_value}}</span>"
       u"<report-params><param name=\"who\" template=\"'{{value}}'\"/><param name=\"none\"/></report-params>",
       u"<span>a&lt;b/'a&lt;b'//</span><report-params><param name=\"who\" template=\"''\">"
       u"</param><param name=\"none\"></param></report-params>"},
  };
  // The parameter is passed to each case, though just the last one declares and uses it.
  for (auto& c : cases) EXPECT_EQ(Render(c.Text, {u"who=a<b"}), String(c.Expected)) << StringToUTF8(c.Text);
}

// Rendering must leave the placeholders in the document; if the first pass replaced x by its value
// in the source, later changes of the context would have no effect.
TEST_F(ReportTest, RenderingTwiceGivesTheSameOutput) {
  auto d = THtReportDocument::CreatefromString(u"<p>{{x}}</p>");
  // Attributes of the context node are what plain placeholders resolve to, so this is the direct
  // way to do what ApplyParameters does from text.
  d->ReportContext->SetAttr(u"x", u"1");
  String first = d->Render();
  EXPECT_EQ(first, u"<p>1</p>");
  EXPECT_EQ(d->Render(), first);
}

// Covers three lookups by name that ignore case: adapters, variables and element classes.
TEST_F(ReportTest, AdaptersVariablesAndElementClasses) {
  THtReportDocument d;
  THtSQLAdapter* a1 = d.GetAdapter(u"xml");
  THtSQLAdapter* a2 = d.GetAdapter(u"XML");
  ASSERT_TRUE(a1 && a2);
  // Each call makes a new adapter, so callers can't use GetAdapter to get back to one they
  // configured earlier.
  EXPECT_NE(a1, a2);
  EXPECT_TRUE(a1->Is<THtXMLAdapter>());
  EXPECT_EQ(d.GetAdapter(u"nothing"), nullptr);
  // An empty type means the document's own SQLAdapter if one is set, otherwise the global default;
  // an unknown type gives null instead of falling back.
  EXPECT_EQ(d.GetAdapter(u""), DefaultSQLAdapter());
  THtSQLAdapter own;
  d.SQLAdapter = &own;
  EXPECT_EQ(d.GetAdapter(u""), &own);
  // The local adapter is destroyed before the document, being declared later, so the pointer is
  // cleared while it is still valid.
  d.SQLAdapter = nullptr;

  auto* first = new THtXMLNode(u"<a/>");
  auto* second = new THtXMLNode(u"<b/>");
  d.RegisterVariable(u"Data", first, true);
  // Registering a name again in another case replaces the node but keeps the first spelling: one
  // entry, still listed as "Data", now giving the second node.
  d.RegisterVariable(u"DATA", second, true);
  ASSERT_EQ(d.Vars.Count(), 1);
  EXPECT_EQ(d.Vars.Strings(0), u"Data");
  EXPECT_EQ(d.Variable(u"data"), second);

  RegisterReportElement(u"Marked", NodeClassOf<THtXMLNode>());
  EXPECT_EQ(d.GetElementClass(u"MARKED", nullptr), NodeClassOf<THtXMLNode>());
  // A name without a registered class falls back to the general HTML node class.
  EXPECT_EQ(d.GetElementClass(u"span", nullptr), NodeClassOf<THtmlNode>());
}

// The second argument is XML whose root attributes become the placeholders' values, so a="x" fills
// a with x.
TEST_F(ReportTest, ScriptsCallRunhtreport) {
  RegisterReportScriptFunctions();
  EXPECT_EQ(VarToStr(TScriptExpression::Evaluate(u"runhtreport('<b>{{a}}</b>', '<p a=\"x\"/>')")), u"<b>x</b>");
}

TEST_F(ReportTest, ScriptFunctionRendersWithParams) {
  // With empty parameters the default style can be reached as a placeholder; in the next check,
  // where a parameter element is given, the same name renders as empty.
  EXPECT_EQ(RunHtReport(u"<style>{{{defaultstyle}}}</style>", u""), u"<style>" + DefaultReportStyle() + u"</style>");
  EXPECT_EQ(RunHtReport(u"<i>{{a}}[{{defaultstyle}}]</i>", u"<p a=\"1\"/>"), u"<i>1[]</i>");
  const String& s = DefaultReportStyle();
  // Starts at 1 because the loop counts line breaks: 16 breaks separate 17 lines.
  Integer lines = 1;
  for (Char c : s) lines += c == u'\n';
  EXPECT_EQ(lines, 17);
  EXPECT_NE(s.find(u".sort-down:after {content: \" \\25B2\"; text-decoration: none} }"), String::npos);
}

// One report with each kind of object: a query with parameters, a query without rows, a query
// returning XML, computed values and a script.
TEST_F(ReportTest, ObjectsQueryComputeAndRunScripts) {
  TReportTestAdapter::Rows = [](const String& SQL, const std::vector<Variant>&) -> TMemDataSet* {
    // The callback tells queries apart by a piece of their text; the SQL that matches neither
    // piece gets the two standard rows.
    if (SQL.find(u"none") != String::npos) return KeyValueRows({});
    // A single text column holding XML: the section over this object then walks the items of that
    // document, not the dataset's row.
    if (SQL.find(u"xmlcol") != String::npos) {
      auto* d = new TMemDataSet;
      d->AddField(u"xml", TFieldType::ftString);
      d->AppendRecord({Variant(u"<doc k=\"v\"><item n=\"1\"/><item n=\"2\"/></doc>")});
      return d;
    }
    return KeyValueRows({{1, u"one"}, {2, u"two"}});
  };
  String out = Render(
      u"<report-params><param name=\"id\" template=\"{{value}}\"/><param name=\"UP\" template=\"{{value}}\"/>"
      u"</report-params><report-objects>"
      u"<object name=\"rows\" type=\"test\" sql=\"select :id, :Up from t where {{id}}\"></object>"
      u"<object name=\"empty\" type=\"test\" sql=\"none\"></object>"
      u"<object name=\"doc\" type=\"test\" sql=\"xmlcol\"></object>"
      u"<object name=\"sum\" value=\"1+2\"></object>"
      u"<object name=\"label\" value=\"'n=' + id + '{{id}}'\"></object>"
      u"<object name=\"scripted\"><script>var s: TObject; begin s := scripted; end;</script></object>"
      u"</report-objects>"
      u"<p>{{#rows}}{{ID}}{{V}};{{/rows}}|{{rows.V}}|{{#empty}}E{{/empty}}|{{#doc}}{{n}}{{/doc}}|{{sum}}|{{label}}|"
      u"{{{scripted}}}</p>",
      {u"id=7", u"UP=u"});
  // Read between the bars: both rows of the section; V of the first row, since a path outside a
  // section takes the first; nothing for the empty query; n of the two XML items as 12; 1+2 as 3;
  // then "n=" plus the script variable id plus the placeholder id, each 7, as n=77. The scripted
  // object has neither a query nor a value and shows as a bare element without its script.
  EXPECT_EQ(out,
            u"<report-params><param name=\"id\" template=\"\"></param><param name=\"UP\" template=\"\"></param>"
            u"</report-params><p>1one;2two;|one||12|3|n=77|<object></object></p>");
  ASSERT_FALSE(TReportTestAdapter::Calls.empty());
  // The placeholder in the SQL is replaced in the text itself, giving "where 7", while :id and :Up
  // stay in the text and travel as parameter values in order of appearance. :Up finds the
  // parameter UP in spite of the different case.
  EXPECT_EQ(TReportTestAdapter::Calls[0], u"select :id, :Up from t where 7|7|u");
}

// The script raises an exception naming three classes, which proves that it can reach its own
// object by name, the report and the context.
TEST_F(ReportTest, ScriptsSeeTheirObjectTheReportAndTheContext) {
  const String text =
      u"<report-objects><object name=\"obj\"%s><script>"
      u"raise Exception.Create(obj.ClassName + ' ' + report.ClassName + ' ' + context.ClassName);"
      u"</script></object><object name=\"after\" value=\"1\"></object></report-objects>{{after}}";
  String plain = text, silent = text;
  plain.replace(plain.find(u"%s"), 2, u"");
  silent.replace(silent.find(u"%s"), 2, u" silent=\"true\"");
  try {
    Render(plain);
    // FAIL returns from the test, so the handler below doesn't see it as a caught exception.
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // Searches for the text instead of comparing the whole message, so wording added around the
    // script's own message is accepted.
    EXPECT_NE(e.Message().find(u"THtXMLNode THtReportDocument THtXMLNode"), String::npos) << e.what();
  }
  // The silent attribute swallows the script's exception and the objects after it still run, so
  // "after" gives 1.
  EXPECT_EQ(Render(silent), u"1");
}

// An object whose requires text renders to nothing raises an error, unless the object or the whole
// list is silent; then it is skipped and b still gives 2.
TEST_F(ReportTest, RequiresAndSilentRules) {
  const String text =
      u"<report-objects%s><object name=\"a\" requires=\"{{missing}}\"%s></object>"
      u"<object name=\"b\" value=\"2\"></object></report-objects>{{b}}";
  // Fills the two markers from left to right, the list's first. Each replace takes the first
  // marker left, so the list attribute must not contain one itself.
  auto make = [&](const char16_t* listAttr, const char16_t* objAttr) {
    String t = text;
    t.replace(t.find(u"%s"), 2, listAttr);
    t.replace(t.find(u"%s"), 2, objAttr);
    return t;
  };
  try {
    Render(make(u"", u""));
    FAIL() << "no exception";
  } catch (const EHtReportException& e) {
    // The default message quotes the requires text as written, with its braces, so the reader sees
    // which parameter is lacking; requires-message replaces it.
    EXPECT_EQ(e.Message(), u"Report requires {{missing}} parameters");
  }
  try {
    Render(make(u"", u" requires-message=\"Give a date\""));
    FAIL() << "no exception";
  } catch (const EHtReportException& e) {
    EXPECT_EQ(e.Message(), u"Give a date");
  }
  EXPECT_EQ(Render(make(u"", u" silent=\"true\"")), u"2");
  EXPECT_EQ(Render(make(u" silent=\"true\"", u"")), u"2");
  // An unknown adapter type is an error of the report, not an object without data.
  EXPECT_THROW(Render(u"<report-objects><object name=\"x\" type=\"nosuch\" sql=\"q\"></object></report-objects>"),
               EHtReportException);
}

// The name detail(id) makes the section run its query again for each master row, with id taken
// from that row.
TEST_F(ReportTest, SectionsRequeryDetailObjectsDuringRender) {
  TReportTestAdapter::Rows = [](const String& SQL, const std::vector<Variant>& P) -> TMemDataSet* {
    if (SQL == u"master") return KeyValueRows({{1, u"a"}, {2, u"b"}});
    // A missing parameter or one that is no number counts as 0 and gives the ids 0 and 1, so such
    // a query doesn't raise.
    Integer id = P.empty() ? 0 : StrToIntDef(P[0].AsString(), 0);
    return KeyValueRows({{id * 10, u"x"}, {id * 10 + 1, u"y"}});
  };
  String out = Render(
      u"<report-objects><object name=\"m\" type=\"test\" sql=\"master\"></object>"
      u"<object name=\"detail\" type=\"test\" sql=\"detail :id\"></object></report-objects>"
      u"<p>{{#m}}{{V}}:{{#detail(id)}}{{ID}},{{/detail(id)}};{{/m}}</p>");
  // Row a has id 1 and gets 10 and 11; row b has id 2 and gets 20 and 21. Without the new query
  // both would show the same details.
  EXPECT_EQ(out, u"<p>a:10,11,;b:20,21,;</p>");
}

TEST_F(ReportTest, DocumentFreedDuringABackgroundLoadStopsIt) {
  TReportTestAdapter::Rows = [](const String&, const std::vector<Variant>&) {
    auto* d = new TMemDataSet;
    d->AddField(u"v", TFieldType::ftInteger);
    // Many rows make it likely that the load is still running when the document goes away.
    for (Integer i = 0; i < 20000; ++i) d->AppendRecord({i});
    return d;
  };
  // Where the load stands at that moment varies from run to run, so several rounds are tried.
  for (int round = 0; round < 5; ++round) {
    bool called = false;
    auto doc = std::make_unique<THtReportDocument>();
    THtSQLAdapter* a = doc->GetAdapter(u"test");
    ASSERT_TRUE(a);
    a->GetXMLAsync(
        u"q", {}, [&](THtSQLAdapter*, THtXMLNode* x, TObject*, const String&) {
          called = true;
          // The callback owns the XML it receives, even in a test that expects not to be called.
          delete x;
        },
        nullptr, nullptr);
    // Destroying the document must end the load it started. The flag is declared before the
    // document, so it outlives any callback.
    doc.reset();
    // Runs calls waiting for the main thread; a callback queued in spite of the destruction would
    // show up here instead of after the test.
    CheckSynchronize(0);
    EXPECT_FALSE(called);
  }
}

// The "SQL" of this adapter is a path: its first part names a variable or the context, the rest
// selects elements below it. The selected nodes come back under ROWDATA.
TEST_F(ReportTest, XMLAdapterSelectsVariablesContextAndCurrent) {
  THtReportDocument d;
  d.ReportContext->SetAttr(u"k", u"ctx");
  auto* data = new THtXMLNode(u"<list><item n=\"1\"/><item n=\"2\"/><other/></list>");
  auto* current = new THtXMLNode(u"<cur c=\"yes\"/>");
  d.RegisterVariable(u"data", data, true);
  d.RegisterVariable(u"current", current, true);
  THtXMLAdapter a;
  // An adapter built by hand belongs to no report; without this link it has no variables or
  // context to look in.
  a.Report = &d;
  auto rows = [&](const String& sql, std::vector<Variant> params) {
    // The caller owns the returned XML. A null result becomes "nil", which keeps it apart from a
    // packet whose ROWDATA is empty.
    std::unique_ptr<THtXMLNode> x(a.GetXML(sql, params));
    if (!x) return String(u"nil");
    return x->NodebyName(u"ROWDATA")->InnerCode();
  };
  const Variant contextHandle(ObjectToHandle(d.ReportContext.get()));
  EXPECT_EQ(rows(u"data", {}), u"<list><item n=\"1\"/><item n=\"2\"/><other/></list>");
  EXPECT_EQ(rows(u"DATA/item", {}), u"<item n=\"1\"/><item n=\"2\"/>");
  // A known variable with a path that matches nothing gives an empty packet, while the unknown
  // variable further down gives none.
  EXPECT_EQ(rows(u"data/nothing", {}), u"");
  String ctx = rows(u"CoNtExT", {});
  // The context also carries the long default style, so just its first 16 and last 10 characters
  // are compared.
  EXPECT_EQ(ctx.substr(0, 16), u"<C defaultstyle=");
  EXPECT_EQ(ctx.substr(ctx.size() - 10), u" k=\"ctx\"/>");
  // In lower case, "current" follows the handle in the parameter to that node; in upper case, or
  // without a parameter, it means the registered variable of that name.
  EXPECT_EQ(rows(u"current", {contextHandle}).substr(0, 3), u"<C ");
  EXPECT_EQ(rows(u"CURRENT", {contextHandle}), u"<cur c=\"yes\"/>");
  EXPECT_EQ(rows(u"current", {}), u"<cur c=\"yes\"/>");
  EXPECT_EQ(rows(u"missing", {}), u"nil");
  // A number that is no live node's handle never becomes a node.
  const Int64 forged = Int64(reinterpret_cast<intptr_t>(d.ReportContext.get()));
  EXPECT_EQ(rows(u"current", {Variant(forged)}), u"nil");
  // A parameter that isn't a number gives nothing either; it doesn't fall back to the registered
  // variable.
  EXPECT_EQ(rows(u"current", {Variant(u"junk")}), u"nil");
  EXPECT_TRUE(a.PreserveAttributeCase);
}

TEST_F(ReportTest, DirectoryAdapterListsFilesBeforeFoldersFromZToA) {
  String dir = GetTempDirectory() + u"diradapter_test/";
  // Removes what an interrupted earlier run may have left, since extra entries would change the
  // row count.
  TDirectory::Delete(dir, true);
  // Creates the parent folder and the subfolder c in one call; the files below need the parent.
  ForceDirectories(dir + u"c");
  // The temporary stream closes at the end of the statement, so the size is final before the
  // folder is listed.
  std::ofstream(StringToUTF8(dir + u"a.txt")) << "aaa";
  std::ofstream(StringToUTF8(dir + u"b.txt")) << "bb";
  THtDirectoryAdapter a;
  // The spaces around the mask must be trimmed, or nothing would match.
  std::unique_ptr<THtXMLNode> x(a.GetXML(u"  " + dir + u"*  ", {}));
  THtXMLNode* rows = x->NodebyName(u"ROWDATA");
  ASSERT_EQ(rows->Count(), 3);
  EXPECT_EQ(rows->GetNode(0)->GetAttribute(u"NAME"), u"b.txt");
  EXPECT_EQ(rows->GetNode(0)->GetAttribute(u"SIZE"), u"2");
  EXPECT_EQ(rows->GetNode(0)->GetAttribute(u"EXT"), u".txt");
  EXPECT_EQ(rows->GetNode(0)->GetAttribute(u"PATH"), dir);
  EXPECT_EQ(rows->GetNode(1)->GetAttribute(u"NAME"), u"a.txt");
  THtNode* c = rows->GetNode(2);
  EXPECT_EQ(c->GetAttribute(u"NAME"), u"c");
  EXPECT_EQ(c->GetAttribute(u"FILETYPE"), u"DIRECTORY");
  EXPECT_EQ(c->GetAttribute(u"CHILDCOUNT"), u"1");
  EXPECT_FALSE(c->HasAttribute(u"SIZE"));
  // Relative to the program's folder.
  std::unique_ptr<THtXMLNode> own(a.GetXML(ExtractFileName(ProgramFileName()), {}));
  // A name without a folder is looked up where the program lies, so the program's own file gives
  // exactly one row.
  EXPECT_EQ(own->NodebyName(u"ROWDATA")->Count(), 1);
  std::unique_ptr<THtXMLNode> none(a.GetXML(dir + u"*.none", {}));
  EXPECT_EQ(none->NodebyName(u"ROWDATA")->Count(), 0);
  // The explicit length keeps the zero character inside the string; the adapter must refuse it
  // rather than list the part before it.
  EXPECT_THROW(a.GetXML(String(u"a\0b", 3), {}), EArgumentException);
  TDirectory::Delete(dir, true);
}

}  // namespace
