// What a pseudo-class change (hover, active, focus ...) leaves to restyle. Only
// the element's own chains and those of its descendants can test its state, and
// those of its following siblings through + and ~; nothing above it (there is no
// parent selector), so a hover over one cell of a large table restyles that
// cell, not the table.
#include <algorithm>

#include "css/builtinsheets.h"
#include "css/stylesheet.h"
#include "render/document.h"
#include "render/element.h"

Integer TElement::PseudoSiblingReach(TCSSPseudoClass PClass) const {
  const size_t pc = size_t(PClass);
  if (pc >= 32) return 0;
  Integer reach = 0;
  if (const std::shared_ptr<TCSSStyleSheet>& ds = DefaultStyleSheet()) reach = ds->PseudoSiblingReach[pc];
  if (Document && Document->Styles) reach = std::max<Integer>(reach, Document->Styles->PseudoSiblingReach[pc]);
  return reach;
}

void TElement::PseudoClassChanged(TCSSPseudoClass PClass) {
  // A stale element restyles its whole subtree.
  StyleChanged(false);
  if (!FParent) return;
  const Integer reach = PseudoSiblingReach(PClass);
  Integer left = reach;
  for (THtNode* n = FNextSibling; n && (reach == 255 || left > 0); n = n->NextSibling()) {
    if (n->Tag().empty()) continue;  // text: selectors step over it
    if (TStyledHTMLNode* s = AsStyledNode(n)) s->Flags.Exclude(efStyleCalculated);
    --left;
  }
}
