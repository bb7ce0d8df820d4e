// The base of every document reader and of every part of a document that has its
// own HTML, and the readers' exceptions.
#pragma once

#include "rtl/sysutils.h"

// Every reader failure.
VM_EXCEPTION(EHtOfficeException, Exception)
// A document that is encrypted and cannot be opened.
VM_EXCEPTION(EHtOfficeFileEncrypted, EHtOfficeException)

class TOfficeObject : public TObject {
  VM_CLASS(TOfficeObject, TObject)
 public:
  // Size in CSS pixels; 0 until a reader sets it.
  Single Width = 0;
  Single Height = 0;

  // Pictures are converted at all. A part answers for its document.
  virtual bool GetImagesEnabled() { return true; }
  virtual void SetImagesEnabled(bool Value) {}
  virtual String GetFontName(Integer Index) { return String(); }
  virtual Integer GetColor(Integer Index) { return 0; }
  virtual String GetHTML() { return String(); }
};
