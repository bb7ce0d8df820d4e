// One keyword of a command table and the handler that runs it: the entry type of
// the PDF operator table (and of the other keyword-driven readers).
#pragma once

#include "rtl/object.h"

class TCommandRec : public TObject {
  VM_CLASS(TCommandRec, TObject)
 public:
  // A method of the running processor; the table stores it through the root
  // class, the caller converts it back to its own class before the call.
  using THandler = void (TObject::*)();
  TCommandRec(const String& AName, THandler AHandler) : Name(AName), Handler(AHandler) {}
  String Name;
  THandler Handler;
};
