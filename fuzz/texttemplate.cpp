// Arbitrary template text (UTF-8) parsed and rendered over a fixed datapacket and
// context. Template errors raise Exception; nothing else may escape or crash.
#include <cstddef>
#include <cstdint>

#include "core/xmlnode.h"
#include "reports/httemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static THtXMLNode* packet = new THtXMLNode(
      u"<DATAPACKET><METADATA><FIELDS><FIELD name=\"ID\" type=\"integer\"/></FIELDS></METADATA><ROWDATA>"
      u"<R ROW=\"0\" ID=\"1\" NAME=\"a\"/><R ROW=\"1\" ID=\"2\" NAME=\"b&lt;\"/><R ROW=\"2\" ID=\"3\"/></ROWDATA>"
      u"</DATAPACKET>");
  static THtXMLNode* context = new THtXMLNode(
      u"<C p=\"3.5\" d=\"2024-01-02\" f=\"false\" t=\"true\" n=\"ID\"><sub x=\"1\"><deep y=\"2\"/></sub>"
      u"<txt>text</txt></C>");
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  for (bool script : {false, true}) {
    try {
      THtTemplate t(text, script);
      t.SetVariable(u"rows", packet);
      t.SetVariable(u".", context);
      t.IgnoreLogicalSections = script;
      t.Render();
      if (t.Stack.Count() != 0) __builtin_trap();
    } catch (const Exception&) {
    }
  }
  return 0;
}
