#include "shapes/ooshapelibrary.h"

#include "pdf/readers_init.h"
#include "rtl/resources.h"
#include "rtl/threads.h"

void shapes_RegisterResources();

VM_IMPLEMENT_CLASS(TOOShapeLibrary)

namespace {
TOOShapeLibrary* ShapeLibrary = nullptr;
}  // namespace

namespace {

// The end of the tag that starts at At (just past its ">"), quoted ">" skipped;
// npos when it does not end.
size_t OOLibTagEnd(const String& T, size_t At) {
  Char quote = 0;
  for (size_t i = At + 1; i < T.size(); ++i) {
    const Char c = T[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'>') {
      return i + 1;
    }
  }
  return String::npos;
}

}  // namespace

TOOShapeLibrary::TOOShapeLibrary() {
  // Registering again is harmless, so the first library needs no start-up step.
  shapes_RegisterResources();
  TResourceStream res(HInstance, u"PRESETSHAPEDEFINITIONS", RT_RCDATA);
  const auto* bytes = static_cast<const uint8_t*>(res.Memory());
  const size_t size = size_t(res.Size());
  // Plain ASCII; any other byte (a byte-order mark) becomes "?" before the first
  // element, where it is dropped.
  FText.assign(size, u'?');
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] < 128) FText[i] = Char(bytes[i]);
  // The root's child elements: depth 1 is inside the root.
  Integer depth = 0;
  size_t start = 0;
  String name;
  for (size_t at = FText.find(u'<'); at != String::npos; at = FText.find(u'<', at)) {
    if (FText.compare(at, 4, u"<!--") == 0) {
      const size_t e = FText.find(u"-->", at + 4);
      at = e == String::npos ? e : e + 3;
      continue;
    }
    const size_t end = OOLibTagEnd(FText, at);
    if (end == String::npos) break;
    const Char next = at + 1 < FText.size() ? FText[at + 1] : Char(0);
    if (next == u'?' || next == u'!') {
      at = end;
      continue;
    }
    if (next == u'/') {
      if (--depth == 1) FSpans.emplace(name, std::make_pair(start, end - start));
      if (depth <= 0) break;
    } else {
      const bool empty = FText[end - 2] == u'/';
      if (depth == 1) {
        size_t n = at + 1;
        while (n < end && FText[n] > u' ' && FText[n] != u'/' && FText[n] != u'>') ++n;
        name = FText.substr(at + 1, n - at - 1);
        start = at;
        if (empty) FSpans.emplace(name, std::make_pair(start, end - start));
      }
      if (!empty) ++depth;
    }
    at = end;
  }
}

TOOShapeLibrary::~TOOShapeLibrary() = default;

THtXMLNode* TOOShapeLibrary::GetShape(const String& Name) const {
  if (Name.empty()) return nullptr;
  const size_t slash = Name.find(u'/');
  const String preset = Name.substr(0, slash);
  auto span = FSpans.find(preset);
  if (span == FSpans.end()) return nullptr;
  THtXMLNode* node = nullptr;
  FLock.Enter();
  try {
    std::unique_ptr<THtXMLNode>& parsed = FParsed[preset];
    if (!parsed) parsed = std::make_unique<THtXMLNode>(FText.substr(span->second.first, span->second.second));
    node = parsed.get();
  } catch (...) {
    FLock.Leave();
    throw;
  }
  FLock.Leave();
  return slash == String::npos ? node : node->NodebyName(Name.substr(slash + 1));
}

THtXMLNode* TOOShapeLibrary::Root() const {
  FLock.Enter();
  try {
    if (!FRoot) FRoot = std::make_unique<THtXMLNode>(FText);
  } catch (...) {
    FLock.Leave();
    throw;
  }
  FLock.Leave();
  return FRoot.get();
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
