#include "rtl/object.h"

#include "rtl/sysutils.h"

String TClass::ClassName() const {
  String s;
  for (const char* p = name_; *p; ++p) s.push_back(static_cast<Char>(static_cast<unsigned char>(*p)));
  return s;
}

bool TClass::InheritsFrom(const TClass* ancestor) const {
  for (const TClass* c = this; c; c = c->parent_)
    if (c == ancestor) return true;
  return false;
}

TObject* TClass::CreateObject() const { throw EAbstractError(); }

const TClass& TObject::ClassInfo() {
  static const TClass::Impl<TObject> c("TObject", nullptr);
  return c;
}

#include "rtl/intf.h"
VM_IMPLEMENT_CLASS(TInterfacedObject)
