// Random paths over a fixed tree: every query form from an inner node and from
// the root, and XPathSet-style values read back. A path never raises.
#include <cstddef>
#include <cstdint>

#include "core/htmlnode.h"
#include "core/nodelist.h"
#include "core/xpath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static THtmlNode* root = [] {
    auto* r = new THtmlNode;
    r->Parse(
        u"<r a=\"1\"><x k=\"1\"><y>1</y><y v=\"5\">2</y></x><!--c--><x k=\"3\"><y w=\"a/b]\">3</y>t<y v=\"12\">"
        u"4<x k=\"-2\"><y/></x></y></x><z>7</z></r>");
    return r;
  }();
  const String path = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  THtNode* r = root->NodebyName(u"r");
  for (THtNode* start : {static_cast<THtNode*>(root), r}) {
    IPtr<IHtNodeList> all = start->XPath(path);
    IPtr<IHtNodeList> first = start->XPath(path, true, r);
    if (first->GetCount() > all->GetCount()) __builtin_trap();
    start->XPathValue(path, r);
    Integer seen = 0;
    start->XPath(path, [&](THtNode*, bool& go) { go = ++seen < 50; });
  }
  return 0;
}
