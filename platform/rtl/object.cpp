/*
 * Builds each class's inline table of ancestors, which lets class tests avoid a walk up the
 * parents.
 */
#include "rtl/object.h"

#include "rtl/sysutils.h"

String TClass::ClassName() const {
  String s;
  for (const char* p = name_; *p; ++p) s.push_back(static_cast<Char>(static_cast<unsigned char>(*p)));
  return s;
}

TClass::TClass(const char* name, const TClass* parent)
    : name_(name), parent_(parent), depth_(parent ? parent->depth_ + 1 : 0) {
  if (parent)
    for (int d = 0; d < kChainLength && d < depth_; ++d) chain_[d] = parent->chain_[d];
  // Depths 0 to 11 fit; a deeper class keeps its first 12 ancestors and is absent from its own
  // table.
  if (depth_ < kChainLength) chain_[depth_] = this;
}

// InheritsFrom has checked that ancestor is no deeper than this class, so the climb stops at its
// depth.
bool TClass::DeepInheritsFrom(const TClass* ancestor) const {
  const TClass* c = this;
  for (int d = depth_; d > ancestor->depth_; --d) c = c->parent_;
  return c == ancestor;
}

TObject* TClass::CreateObject() const { throw EAbstractError(); }

const TClass& TObject::ClassInfo() {
  static const TClass::Impl<TObject> c("TObject", nullptr);
  return c;
}

#include "rtl/intf.h"
VM_IMPLEMENT_CLASS(TInterfacedObject)
