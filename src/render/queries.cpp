// Lookups of elements by attribute, in document order. A missing attribute
// reads as empty text, so an empty wanted value matches elements without it.
#include "render/document.h"

namespace {

// Calls F on every element after the document in document order until F
// answers true.
template <class F>
void EachElement(THtDocument* D, F f) {
  for (THtNode* n = D->NextNode(); n; n = n->NextNode())
    if (n->Is<TElement>() && f(static_cast<TElement*>(n))) return;
}

}  // namespace

TElement* THtDocument::GetElementbyId(const String& AID) {
  TElement* r = nullptr;
  EachElement(this, [&](TElement* E) {
    if (E->GetAttribute(u"id") != AID) return false;
    r = E;
    return true;
  });
  return r;
}

void THtDocument::GetElementsbyID(const String& ID, THtNodeList* List) { GetElementsbyAttr(u"id", ID, List); }

void THtDocument::GetElementsbyAttr(const String& AttrName, const String& AttrValue, THtNodeList* List) {
  EachElement(this, [&](TElement* E) {
    if (E->GetAttribute(AttrName) == AttrValue) List->Add(E);
    return false;
  });
}
