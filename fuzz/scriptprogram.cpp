// Whole programs from arbitrary text: parsed and compiled, then run while a
// watchdog thread keeps asking the parser to halt, so endless loops end. Every
// text either runs or raises an exception; recursion and nesting are bounded.
// The programs see a string list, a list, a document and a node list ("sl",
// "lst", "doc", "nodes") to enumerate, change and free. Whatever parsed is also
// written as JavaScript after the run, and the text is parsed once more in
// tolerant mode (errors become warnings) and written as JavaScript: either
// text or an exception, never a crash.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "core/htmlnode.h"
#include "core/nodelist.h"
#include "rtl/stringlist.h"
#include "script/script_init.h"
#include "script/scriptparser.h"

namespace {

void Print(THtScriptParser*, TScriptStack& s, Integer top, Integer n, Variant&) {
  for (Integer i = 0; i < n; ++i) (void)VarToStr(s[size_t(top - n + 1 + i)]->GetValue());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  InitializeScript();
  String text;
  for (size_t i = 0; i < size; ++i) text += Char(data[i]);
  THtScriptParser p(text);
  p.RegisterMagicFunc(u"print", Print, -1, u"");
  // The script may free any of these; what it left alive is freed here.
  auto* sl = new TStringList;
  for (const char16_t* s : {u"a", u"bc", u""}) sl->Add(s);
  auto* lst = new TList;
  lst->Add(sl);
  lst->Add(nullptr);
  auto* doc = new THtmlNode;
  doc->Parse(u"<p>one<b>two</b></p><ul><li>x<li>y</ul>");
  auto* nodes = new THtNodeList;
  for (THtNode* n : doc->Children()) nodes->Add(n);
  TObject* const objects[] = {sl, lst, doc, nodes};
  const Int64 handles[] = {ObjectToHandle(sl), ObjectToHandle(lst), ObjectToHandle(doc), ObjectToHandle(nodes)};
  p.RegisterObject(u"sl", sl);
  p.RegisterObject(u"lst", lst);
  p.RegisterObject(u"doc", doc);
  p.RegisterObject(u"nodes", nodes);
  p.OnGetUnit = [](THtScriptParser*, const String& name, String& unitText) {
    // Units name each other in a ring, so cycles are exercised.
    unitText = u"unit " + name + u"; interface uses u" + IntToStr(Integer(name.size() % 3)) +
               u"; function F" + name + u": integer; implementation function F" + name +
               u": integer; begin Result := 1 end;";
    return name.size() < 4;
  };
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    auto start = std::chrono::steady_clock::now();
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(20)) p.Halt();
    }
  });
  try {
    p.Run();
  } catch (const Exception&) {
  }
  done = true;
  watchdog.join();
  try {
    (void)p.AsJScript();
  } catch (const Exception&) {
  }
  {
    THtScriptParser t(text);
    t.TolerantMode = true;
    t.RegisterMagicFunc(u"print", Print, -1, u"");
    try {
      t.Parse();
      (void)t.AsJScript();
    } catch (const Exception&) {
    }
  }
  for (size_t i = 0; i < 4; ++i)
    if (HandleToObject(handles[i]) == objects[i]) delete objects[i];
  return 0;
}
