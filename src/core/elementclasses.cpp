#include "core/elementclasses.h"

#include "core/htmlnode.h"

VM_IMPLEMENT_CLASS(THtElementClassContainer)
VM_IMPLEMENT_CLASS(TElementClasses)

namespace {

inline Char FoldAscii(Char c) { return c >= 'A' && c <= 'Z' ? Char(c + 32) : c; }

// DefaultStrHash of the ASCII-lower-cased units; AUpper is not zero when a unit
// was upper case. One pass serves both, so a lookup reads the tag once.
inline Integer FoldHash(const Char* P, Integer Len, Char& AUpper) {
  uint32_t h = 0;
  Char upper = 0;
  for (Integer i = 0; i < Len; ++i) {
    const Char f = FoldAscii(P[i]);
    upper |= Char(P[i] ^ f);
    h = h * 0x3E0F83E1u + f + 0x59D65D2Fu;
  }
  AUpper = upper;
  return Integer(h * 0x90C03487u);
}

// The table's hash: a tag in any case hashes as its lower-case key.
Integer FoldedTagHash(const Char* P, Integer Len) {
  Char upper;
  return FoldHash(P, Len, upper);
}

}  // namespace

TElementClasses::TElementClasses()
    : THtObjectDictionary(127, true, HtKeyField<&THtElementClassContainer::FTag>, FoldedTagHash),
      FDefaultClass(NodeClassOf<THtmlNode>()) {}

void TElementClasses::RegisterElementClass(const String& ATag, THtNodeClass AClass) {
  const String tag = LowerCase(ATag);
  AddObject(new THtElementClassContainer(tag, AClass));
  if (tag == u"*") FCatchAllClass = AClass;
  if (tag.empty()) FTextClass = AClass;
}

THtNodeClass TElementClasses::GetElementClass(StringView ATag) const {
  if (ATag.empty()) return FTextClass;
  const Char* key = ATag.data();
  const Integer len = Integer(ATag.size());
  Char upper;
  const Integer hash = FoldHash(key, len, upper);
  // The stored keys are lower case: fold a tag that is not (short ones on the stack).
  Char buf[64];
  String heap;
  if (upper) {
    if (ATag.size() > std::size(buf)) {
      heap = LowerCase(ATag);
      key = heap.data();
    } else {
      for (Integer i = 0; i < len; ++i) buf[i] = FoldAscii(key[i]);
      key = buf;
    }
  }
  const Integer slot = IndexOfKeyBuf(hash, key, len);
  if (slot >= 0) return static_cast<const THtElementClassContainer*>(Slots[size_t(slot)].Value)->FClass;
  return FCatchAllClass ? FCatchAllClass : FDefaultClass;
}
