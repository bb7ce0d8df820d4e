// What a pseudo-class change (hover, active, focus ...) leaves to restyle. Only
// the element's own chains and those of its descendants can test its state, and
// those of its following siblings through + and ~; nothing above it (there is no
// parent selector), so a hover over one cell of a large table restyles that
// cell, not the table. An element that no compound testing the pseudo-class can
// match (by tag, id and classes) restyles nothing at all.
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
  if (Document() && Document()->Styles) reach = std::max<Integer>(reach, Document()->Styles->PseudoSiblingReach[pc]);
  return reach;
}

Integer TElement::SiblingReach() const {
  Integer reach = 0;
  if (const std::shared_ptr<TCSSStyleSheet>& ds = DefaultStyleSheet()) reach = ds->SiblingReach;
  if (Document() && Document()->Styles) reach = std::max<Integer>(reach, Document()->Styles->SiblingReach);
  return reach;
}

bool TElement::PseudoClassMayMatter(TCSSPseudoClass PClass) const {
  const std::shared_ptr<TCSSStyleSheet>& ds = DefaultStyleSheet();
  return (ds && ds->PseudoClassMayMatch(PClass, this)) ||
         (Document() && Document()->Styles && Document()->Styles->PseudoClassMayMatch(PClass, this));
}

void TElement::PseudoClassChanged(TCSSPseudoClass PClass) {
  // No rule tests the state on an element like this one (the pointer entering
  // the page hovers html and body): nothing to restyle.
  if (!PseudoClassMayMatter(PClass)) return;
  // A stale element restyles its whole subtree.
  StyleChanged(false);
  if (!FParent) return;
  const Integer reach = PseudoSiblingReach(PClass);
  Integer left = reach;
  for (THtNode* n = FNextSibling; n && (reach == 255 || left > 0); n = n->NextSibling()) {
    if (n->Tag().empty()) continue;  // text: selectors step over it
    if (TStyledHTMLNode* s = AsStyledNode(n)) s->MarkStyleStale();
    --left;
  }
}
