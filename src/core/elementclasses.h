// The registry of node classes by tag: which class the tree builder makes for an
// element, a text node ("" ) or any other tag.
#pragma once

#include "core/dictionaries.h"
#include "core/node.h"

// One entry: the lower-cased tag (the entry's key) and its class.
class THtElementClassContainer : public TObject {
  VM_CLASS(THtElementClassContainer, TObject)
 public:
  THtElementClassContainer(const String& ATag, THtNodeClass AClass) : FTag(ATag), FClass(AClass) {}

  String FTag;
  THtNodeClass FClass;
};

class TElementClasses : public THtObjectDictionary {
  VM_CLASS(TElementClasses, THtObjectDictionary)
 public:
  TElementClasses();

  // Tags without an entry: the catch-all class ("*") when registered, else the
  // default class.
  THtNodeClass FCatchAllClass = nullptr;
  // The class of text nodes (asked for with an empty tag).
  THtNodeClass FTextClass = nullptr;
  THtNodeClass FDefaultClass;

  // Adds or replaces the entry of the lower-cased tag; "*" also sets the
  // catch-all class and the empty tag the text class.
  void RegisterElementClass(const String& ATag, THtNodeClass AClass);
  // Never adds anything; nil for an empty tag when no text class is registered.
  THtNodeClass GetElementClass(StringView ATag) const;

 private:
  // The slot of a tag with capitals, looked up as its lower-case form.
  Integer FoldedSlot(StringView ATag, Integer AHash) const;
  // The class of a slot, or of tags without an entry for -1.
  THtNodeClass ClassInSlot(Integer ASlot) const;
};
