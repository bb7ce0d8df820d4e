// Builds HTML trees from arbitrary input and writes them back: the first byte
// picks the entry point (a whole document, inner HTML below an element, outer
// HTML of an element, appended HTML), whether a document's meta charset is
// ignored, and whether the rest is UTF-8, ANSI bytes (so a meta charset re-decodes
// what was built before it) or UTF-16 units. Every tree, and the tree of the markup it writes, must keep its sibling
// and parent links. (Reparsed markup is not always the same: names holding "/" or
// control units do not survive a round trip.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/faststring.h"
#include "core/htmlnode.h"
#include "core/nodelist.h"
#include "rtl/codepages.h"

namespace {

void Check(bool cond) {
  if (!cond) std::abort();
}

// Links of every child list, without recursion.
void CheckLinks(THtNode* root) {
  for (THtNode* n = root; n; n = n->NextNode()) {
    const Integer count = n->Count();
    for (Integer i = 0; i < count; ++i) {
      THtNode* c = n->GetNode(i);
      Check(c->Parent() == n);
      Check(c->NextSibling() == (i + 1 < count ? n->GetNode(i + 1) : nullptr));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  String text;
  if (mode & 8) {
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(Char(data[i] | (data[i + 1] << 8)));
  } else if (mode & 16) {
    text = AnsiToString(data, size);
  } else {
    text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  }
  THtmlNode root;
  switch (mode & 3) {
    case 0:
      root.Parse(text, mode & 4);
      break;
    case 1: {
      root.Parse(u"<div><p>a</p><table><tr><td>x</td></tr></table></div>");
      THtmlNode* target = root.FindNode(u"td");
      target->SetInnerHTML(text);
      break;
    }
    case 2: {
      root.Parse(u"<ul><li>a</li><li>b</li></ul>");
      root.FindNode(u"li")->SetOuterHTML(text);
      break;
    }
    default:
      root.Parse(u"<p>a</p>");
      root.Node(0)->AddHTML(text);
  }
  CheckLinks(&root);
  const String once = root.GetOuterHTML();
  THtmlNode again;
  again.Parse(once);
  CheckLinks(&again);
  TFastString fs;
  bool afterBlock = false;
  root.FastFormattedHTML(fs, 0, 2, afterBlock);
  root.FastInnerText(fs);
  root.GetInnerText();
  return 0;
}
