/*
 * Opens a compound-file container over the source stream and releases it on destruction.
 */
#include "convert/binarydocument.h"

VM_IMPLEMENT_CLASS(THtOfficeBinaryDocument)

THtOfficeBinaryDocument::~THtOfficeBinaryDocument() {
  FContainer.reset();
  FMainStream.reset();
}

void THtOfficeBinaryDocument::Parse() { FContainer.reset(new TCDFContainer(FSource)); }
