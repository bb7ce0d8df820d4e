// The base of the readers whose file is a compound file (binary Word, Excel and
// PowerPoint documents, Outlook messages).
#pragma once

#include <memory>

#include "convert/cdfcontainer.h"
#include "convert/officedocument.h"

class THtOfficeBinaryDocument : public THtOfficeDocument {
  VM_CLASS(THtOfficeBinaryDocument, THtOfficeDocument)
 public:
  ~THtOfficeBinaryDocument() override;
  // Opens FContainer over FSource; subclasses call it first.
  void Parse() override;

 protected:
  std::unique_ptr<TCDFContainer> FContainer;
  std::unique_ptr<TStream> FMainStream;
};
