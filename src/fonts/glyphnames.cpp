/*
 * Resolves glyph names to one or two UTF-16 codes through a hash dictionary that owns its records.
 * Both public getters go through LookupWithSuffix, which tries the full name first, so an exact
 * entry for a dotted name wins over its base.
 */
#include "fonts/glyphnames.h"

VM_IMPLEMENT_CLASS(TGlyphNameRec)
VM_IMPLEMENT_CLASS(TAdobeGlyphList)

TAdobeGlyphList* AdobeGlyphList = nullptr;

// The key is read from the record's own Name, which must therefore not change while the record is
// stored.
TAdobeGlyphList::TAdobeGlyphList(Integer ACapacity)
    : THtObjectDictionary(ACapacity, true, HtKeyField<&TGlyphNameRec::Name>) {}

void TAdobeGlyphList::Add(const String& AName, Word ACode, Word ACode2) {
  AddObject(new TGlyphNameRec(AName, ACode, ACode2));
}

const TGlyphNameRec* TAdobeGlyphList::Lookup(StringView AName) const {
  const Integer len = static_cast<Integer>(AName.size());
  // Hashes the view's characters directly, so a lookup builds no String.
  const Integer slot = IndexOfKeyBuf(HashFunc(AName.data(), len), AName.data(), len);
  return slot >= 0 ? static_cast<const TGlyphNameRec*>(Slots[slot].Value) : nullptr;
}

const TGlyphNameRec* TAdobeGlyphList::LookupWithSuffix(StringView AName) const {
  if (const TGlyphNameRec* r = Lookup(AName)) return r;
  // "A.sc" falls back to "A"; a name that starts with the dot has no such base.
  const size_t dot = AName.find(u'.');
  if (dot != StringView::npos && dot > 0) return Lookup(AName.substr(0, dot));
  return nullptr;
}

Word TAdobeGlyphList::GetUnicode(StringView AName) const {
  const TGlyphNameRec* r = LookupWithSuffix(AName);
  return r ? r->Code : 0;
}

void TAdobeGlyphList::GetUnicodePair(StringView AName, Word& ACode, Word& ACode2) const {
  const TGlyphNameRec* r = LookupWithSuffix(AName);
  ACode = r ? r->Code : 0;
  ACode2 = r ? r->Code2 : 0;
}
