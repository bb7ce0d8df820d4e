// The process-wide preset shape definitions of the embedded PRESETSHAPEDEFINITIONS
// resource, whose root's children are the presets by name. A preset is parsed
// when first asked for: a document draws a few of the 187, and a text conversion
// should not pay for reading them all.
#pragma once

#include <memory>
#include <string_view>
#include <unordered_map>

#include "core/xmlnode.h"
#include "rtl/threads.h"

class TOOShapeLibrary : public TObject {
  VM_CLASS(TOOShapeLibrary, TObject)
 public:
  // Reads the resource and finds where each preset's element lies; a missing
  // resource raises EResNotFound.
  TOOShapeLibrary();
  ~TOOShapeLibrary() override;

  // The preset's definition element, nil for an unknown name. Names compare
  // exactly; a name with "/" is a path of child names. Safe from several threads.
  THtXMLNode* GetShape(const String& Name) const;
  // The whole definitions tree, parsed on the first call (listings, benchmarks).
  THtXMLNode* Root() const;

 private:
  // The resource's bytes (they live as long as the program); a preset's element
  // becomes text only when it is parsed.
  std::string_view FBytes;
  String Text(size_t AFrom, size_t ALength) const;
  // Preset name to the offset and length of its element in FBytes.
  std::unordered_map<String, std::pair<size_t, size_t>> FSpans;
  mutable std::unordered_map<String, std::unique_ptr<THtXMLNode>> FParsed;
  mutable std::unique_ptr<THtXMLNode> FRoot;
  mutable TCriticalSection FLock;
};

// The library, made on first use under the document readers' lock; a failed
// load leaves it unmade for the next call to try again. Raises EAssertionFailed
// outside the readers' start-up and shut-down.
TOOShapeLibrary* GetOOShapeLibrary();
// Frees the library (the readers' shut-down runs it first).
void FreeOOShapeLibrary();
