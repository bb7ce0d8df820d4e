/*
 * Hands the copy over to the source's AssignTo, whose base version calls back the target, so that
 * the error names the target as receiver.
 */
#include "rtl/persistent.h"

VM_IMPLEMENT_CLASS(TPersistent)

void TPersistent::Assign(TPersistent* Source) {
  if (Source)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
  const String source = Source ? Source->ClassName() : String(u"nil");
  throw EConvertError(u"Cannot assign a %s to a %s", {source, ClassName()});
}
