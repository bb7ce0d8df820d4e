// The base of objects that copy their content from one another (Assign).
#pragma once

#include "rtl/sysutils.h"

class TPersistent : public TObject {
  VM_CLASS(TPersistent, TObject)
 public:
  // Copies Source's content into this object. The base asks Source to copy itself
  // here (AssignTo); nil, or a pair neither side knows, raises EConvertError
  // "Cannot assign a <source class> to a <this class>".
  virtual void Assign(TPersistent* Source);

 protected:
  // Copies this object into Dest; the base raises the conversion error.
  virtual void AssignTo(TPersistent* Dest);
  void AssignError(TPersistent* Source);
};
