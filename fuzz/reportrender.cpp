// Arbitrary report text (UTF-8) rendered: parameters, report objects through a stub
// adapter ("stub", three rows whatever the query) and the xml adapter, value
// expressions, placeholders and the tree. Report, template, script and conversion
// errors raise Exception; nothing else may escape or crash. Texts naming scripts or
// sleeps are left to the script engine's own targets (a script may loop for ever).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzzreport.h"
#include "reports/htadapters.h"
#include "reports/htreport.h"
#include "script/script_init.h"

namespace {

class TFuzzStubAdapter : public THtSQLAdapter {
  VM_CLASS(TFuzzStubAdapter, THtSQLAdapter)
 public:
  TDataSet* CreateDataset(const String& SQL, const std::vector<Variant>& Params, TDataSet* D) override {
    delete D;
    auto* d = new TMemDataSet;
    d->AddField(u"id", TFieldType::ftInteger);
    d->AddField(u"name", TFieldType::ftString);
    d->AddField(u"xml", TFieldType::ftString);
    d->AppendRecord({1, Variant(SQL), Variant(u"<x a=\"1\"><y/></x>")});
    d->AppendRecord({2, Variant(Params.empty() ? String() : Params[0].AsString())});
    d->AppendRecord({3, Variant(u"c")});
    d->Open();
    return d;
  }
};
VM_IMPLEMENT_CLASS(TFuzzStubAdapter)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  static bool ready = [] {
    InitializeScript();
    RegisterAdapterClass(u"xml", &THtXMLAdapter::ClassInfo());
    RegisterAdapterClass(u"stub", &TFuzzStubAdapter::ClassInfo());
    return true;
  }();
  (void)ready;
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  if (ReportFuzzMentions(text, {u"script", u"sleep"})) return 0;
  try {
    auto doc = THtReportDocument::CreatefromString(text);
    TStringList params;
    params.Add(u"id=7");
    params.Add(u"name=a<b");
    doc->ApplyParameters(&params);
    doc->Render();
    doc->Render();
  } catch (const Exception&) {
  }
  return 0;
}
