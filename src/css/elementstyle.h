// TBaseElementStyle: the computed style of one styled node. It holds references
// to the winning declarations of the cascade and the cached values that layout
// reads all the time; lengths read its zoom and font size.
#pragma once

#include "css/cssenums.h"

class TStyledHTMLNode;

class TBaseElementStyle : public TObject {
  VM_CLASS(TBaseElementStyle, TObject)
 public:
  TBaseElementStyle() = default;

  TStyledHTMLNode* Element() const { return FElement; }
  void SetElement(TStyledHTMLNode* Value) { FElement = Value; }

  // The element's font size in pixels before zoom; base of em.
  Single IntFontSize = 0;
  // Every length whose Style is this style multiplies absolute units by it.
  Single Zoom = 1.0f;
  // The element's active pseudo-classes (hover, focus ...), kept by its owner;
  // selector matching reads them.
  TCSSPseudo CurrentPC;

 protected:
  TStyledHTMLNode* FElement = nullptr;
};
