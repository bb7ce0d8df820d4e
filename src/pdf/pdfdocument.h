// The PDF document: the registry through which objects resolve references, and
// the numbering of the objects a writer adds.
#pragma once

#include "convert/officedocument.h"
#include "core/dictionaries.h"
#include "core/lists.h"
#include "pdf/pdfobjects.h"

class TPDFDocument : public TOfficeObject {
  VM_CLASS(TPDFDocument, TOfficeObject)
 public:
  TPDFDocument();
  ~TPDFDocument() override;

  // Every top-level object, owned, in the order read or added.
  THtObjectList Objects;
  // Object number to the object registered for it (the first one stays); not owning.
  THtIdObjectDictionary ObjectTable;
  // Next number AddObject hands out.
  Integer NextObjNum = 0;

  bool GetImagesEnabled() override { return FImagesEnabled; }
  void SetImagesEnabled(bool Value) override { FImagesEnabled = Value; }

  // The object registered for the number, or nil; the generation is not part of
  // the key.
  virtual TPDFObject* GetObject(Integer ANumber, Integer AGeneration);
  // Registers an object read at the top level: appended to Objects, and an
  // indirect object entered in ObjectTable under its number when that is free.
  void RegisterObject(TPDFObject* AObject);

  Integer NextObjectNumber() { return NextObjNum++; }
  // Numbers the object, registers it (through an indirect wrapper the document
  // owns when it is not indirect itself) and appends it to Objects.
  TPDFObject* AddObject(TPDFObject* AObject);

 private:
  bool FImagesEnabled = true;
  // The wrappers AddObject made; their values belong to Objects.
  std::vector<TPDFIndirectObject*> FWrappers;
};
