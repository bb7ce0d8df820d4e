#include "core/elementclasses.h"

#include "core/htmlnode.h"

VM_IMPLEMENT_CLASS(THtElementClassContainer)
VM_IMPLEMENT_CLASS(TElementClasses)

TElementClasses::TElementClasses()
    : THtObjectDictionary(127, true, HtKeyField<&THtElementClassContainer::FTag>),
      FDefaultClass(NodeClassOf<THtmlNode>()) {}

void TElementClasses::RegisterElementClass(const String& ATag, THtNodeClass AClass) {
  const String tag = LowerCase(ATag);
  AddObject(new THtElementClassContainer(tag, AClass));
  if (tag == u"*") FCatchAllClass = AClass;
  if (tag.empty()) FTextClass = AClass;
}

THtNodeClass TElementClasses::GetElementClass(StringView ATag) const {
  if (ATag.empty()) return FTextClass;
  // Tags are short: fold on the stack.
  Char buf[64];
  String heap;
  const Char* key = ATag.data();
  bool upper = false;
  for (Char c : ATag)
    if (c >= 'A' && c <= 'Z') upper = true;
  if (upper) {
    Char* d = buf;
    if (ATag.size() > std::size(buf)) {
      heap.resize(ATag.size());
      d = heap.data();
    }
    for (size_t i = 0; i < ATag.size(); ++i) {
      const Char c = ATag[i];
      d[i] = c >= 'A' && c <= 'Z' ? Char(c + 32) : c;
    }
    key = d;
  }
  const Integer len = Integer(ATag.size());
  const Integer slot = IndexOfKeyBuf(HashFunc(key, len), key, len);
  if (slot >= 0) return static_cast<const THtElementClassContainer*>(Slots[size_t(slot)].Value)->FClass;
  return FCatchAllClass ? FCatchAllClass : FDefaultClass;
}
