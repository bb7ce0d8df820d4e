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
  Char upper;
  const Integer hash = FoldHash(ATag.data(), Integer(ATag.size()), upper);
  // The stored keys are lower case; a parser hands tags in lower case already,
  // so the fold and its buffer stay out of this path.
  return ClassInSlot(upper ? FoldedSlot(ATag, hash) : IndexOfKeyBuf(hash, ATag.data(), Integer(ATag.size())));
}

Integer TElementClasses::FoldedSlot(StringView ATag, Integer AHash) const {
  const Integer len = Integer(ATag.size());
  Char buf[64];
  if (ATag.size() > std::size(buf)) {
    const String heap = LowerCase(ATag);
    return IndexOfKeyBuf(AHash, heap.data(), len);
  }
  for (Integer i = 0; i < len; ++i) buf[i] = FoldAscii(ATag[size_t(i)]);
  return IndexOfKeyBuf(AHash, buf, len);
}

THtNodeClass TElementClasses::ClassInSlot(Integer ASlot) const {
  if (ASlot >= 0) return static_cast<const THtElementClassContainer*>(Slots[size_t(ASlot)].Value)->FClass;
  return FCatchAllClass ? FCatchAllClass : FDefaultClass;
}
