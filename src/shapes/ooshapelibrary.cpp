#include "shapes/ooshapelibrary.h"

#include "pdf/readers_init.h"
#include "rtl/resources.h"
#include "rtl/threads.h"

void shapes_RegisterResources();

VM_IMPLEMENT_CLASS(TOOShapeLibrary)

namespace {
TOOShapeLibrary* ShapeLibrary = nullptr;
}  // namespace

TOOShapeLibrary::TOOShapeLibrary() {
  // Registering again is harmless, so the first library needs no start-up step.
  shapes_RegisterResources();
  TResourceStream res(HInstance, u"PRESETSHAPEDEFINITIONS", RT_RCDATA);
  const auto* bytes = static_cast<const uint8_t*>(res.Memory());
  const size_t size = size_t(res.Size());
  // Plain ASCII; any other byte (a byte-order mark) becomes "?" before the first
  // element, where it is dropped.
  String text(size, u'?');
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] < 128) text[i] = Char(bytes[i]);
  FRoot = std::make_unique<THtXMLNode>(text);
}

TOOShapeLibrary::~TOOShapeLibrary() = default;

THtXMLNode* TOOShapeLibrary::GetShape(const String& Name) const {
  return Name.empty() ? nullptr : FRoot->NodebyName(Name);
}

TOOShapeLibrary* GetOOShapeLibrary() {
  TCriticalSection* lock = DocumentReadersLock();
  Assert(lock != nullptr, u"Source\\office\\source\\htoffice");
  lock->Enter();
  try {
    if (!ShapeLibrary) {
      ShapeLibrary = new TOOShapeLibrary();
      AddDocumentReadersShutdown(FreeOOShapeLibrary);
    }
  } catch (...) {
    lock->Leave();
    throw;
  }
  lock->Leave();
  return ShapeLibrary;
}

void FreeOOShapeLibrary() { FreeAndNil(ShapeLibrary); }
