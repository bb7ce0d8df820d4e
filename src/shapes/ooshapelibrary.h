// The process-wide preset shape definitions: one parsed tree of the embedded
// PRESETSHAPEDEFINITIONS resource, whose root's children are the presets by name.
#pragma once

#include <memory>

#include "core/xmlnode.h"

class TOOShapeLibrary : public TObject {
  VM_CLASS(TOOShapeLibrary, TObject)
 public:
  // Reads and parses the resource; a missing resource raises EResNotFound.
  TOOShapeLibrary();
  ~TOOShapeLibrary() override;

  // The preset's definition element, nil for an unknown name. Names compare
  // exactly; a name with "/" is a path of child names.
  THtXMLNode* GetShape(const String& Name) const;
  THtXMLNode* Root() const { return FRoot.get(); }

 private:
  std::unique_ptr<THtXMLNode> FRoot;
};

// The library, made on first use under the document readers' lock; a failed
// load leaves it unmade for the next call to try again. Raises EAssertionFailed
// outside the readers' start-up and shut-down.
TOOShapeLibrary* GetOOShapeLibrary();
// Frees the library (the readers' shut-down runs it first).
void FreeOOShapeLibrary();
