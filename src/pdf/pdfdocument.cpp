#include "pdf/pdfdocument.h"

VM_IMPLEMENT_CLASS(TPDFDocument)

TPDFDocument::TPDFDocument() : Objects(true), ObjectTable(4095, false) {}

TPDFDocument::~TPDFDocument() {
  ObjectTable.Clear();
  for (TPDFIndirectObject* w : FWrappers) {
    w->Value = nullptr;
    delete w;
  }
  Objects.Clear();
}

TPDFObject* TPDFDocument::GetObject(Integer ANumber, Integer AGeneration) {
  TObject* o = nullptr;
  if (ObjectTable.TryGetValue(ANumber, o)) return static_cast<TPDFObject*>(o);
  return nullptr;
}

void TPDFDocument::RegisterObject(TPDFObject* AObject) {
  if (!AObject) return;
  Objects.Add(AObject);
  if (AObject->Is<TPDFIndirectObject>()) ObjectTable.Add(AObject->ObjNum, AObject);
}

TPDFObject* TPDFDocument::AddObject(TPDFObject* AObject) {
  AObject->ObjNum = NextObjectNumber();
  if (AObject->Is<TPDFIndirectObject>()) {
    ObjectTable.Add(AObject->ObjNum, AObject);
  } else {
    auto* w = new TPDFIndirectObject(this);
    w->ObjNum = AObject->ObjNum;
    w->Value = AObject;
    FWrappers.push_back(w);
    ObjectTable.Add(AObject->ObjNum, w);
  }
  Objects.Add(AObject);
  return AObject;
}
