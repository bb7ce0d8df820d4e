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
size_t OOLibTagEnd(std::string_view T, size_t At) {
  char quote = 0;
  for (size_t i = At + 1; i < T.size(); ++i) {
    const char c = T[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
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
  FBytes = std::string_view(static_cast<const char*>(res.Memory()), size_t(res.Size()));
  const std::string_view& t = FBytes;
  // The root's child elements: depth 1 is inside the root.
  Integer depth = 0;
  size_t start = 0;
  std::string_view name;
  for (size_t at = t.find('<'); at != std::string_view::npos; at = t.find('<', at)) {
    if (t.compare(at, 4, "<!--") == 0) {
      const size_t e = t.find("-->", at + 4);
      at = e == std::string_view::npos ? e : e + 3;
      continue;
    }
    const size_t end = OOLibTagEnd(t, at);
    if (end == String::npos) break;
    const char next = at + 1 < t.size() ? t[at + 1] : 0;
    if (next == '?' || next == '!') {
      at = end;
      continue;
    }
    if (next == '/') {
      if (--depth == 1) FSpans.emplace(String(name.begin(), name.end()), std::make_pair(start, end - start));
      if (depth <= 0) break;
    } else {
      const bool empty = t[end - 2] == '/';
      if (depth == 1) {
        size_t n = at + 1;
        while (n < end && Byte(t[n]) > ' ' && t[n] != '/' && t[n] != '>') ++n;
        name = t.substr(at + 1, n - at - 1);
        start = at;
        if (empty) FSpans.emplace(String(name.begin(), name.end()), std::make_pair(start, end - start));
        // A preset's elements never take its name: its end tag closes it, and
        // the tags between need no walk.
        const size_t close = empty ? std::string_view::npos : t.find("</" + std::string(name) + ">", end);
        if (close != std::string_view::npos) {
          at = close + name.size() + 3;
          FSpans.emplace(String(name.begin(), name.end()), std::make_pair(start, at - start));
          continue;
        }
      }
      if (!empty) ++depth;
    }
    at = end;
  }
}

// Plain ASCII; any other byte (a byte-order mark) becomes "?", which before the
// first element is dropped.
String TOOShapeLibrary::Text(size_t AFrom, size_t ALength) const {
  String s(ALength, u'?');
  for (size_t i = 0; i < ALength; ++i)
    if (const Byte b = Byte(FBytes[AFrom + i]); b < 128) s[i] = Char(b);
  return s;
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
    if (!parsed) parsed = std::make_unique<THtXMLNode>(Text(span->second.first, span->second.second));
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
    if (!FRoot) FRoot = std::make_unique<THtXMLNode>(Text(0, FBytes.size()));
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
