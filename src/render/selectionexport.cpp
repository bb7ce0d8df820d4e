// The document's selection as text and as HTML, for copying.
#include "core/faststring.h"
#include "render/document.h"
#include "render/textelement.h"

String THtDocument::GetSelectedText() {
  if (!Selection || Selection->Empty()) return String();
  if (FIndexesInvalid) RecalcIndexes();
  String r;
  bool newLine = false;
  // Past the selection's end the walk goes on: text there adds nothing but may
  // still take a pending line break. A rectangle of cells dragged leftwards has
  // cells of its first row before the start cell: the walk begins at the table.
  TElement* from = Selection->SelectedTable();
  if (!from) from = Selection->RealStartElement;
  for (THtNode* n = from; n; n = n->NextNode()) {
    if (!n->Is<TElement>()) continue;
    auto* e = static_cast<TElement*>(n);
    if (e->Flags.Contains(efLineBreak)) {
      if (Selection->InSelection(e)) r += u"\r\n";
      newLine = false;
    } else if (e->Is<TTextElement>()) {
      // Text that is not rendered (display: none, visibility: hidden) is not copied.
      if (!static_cast<TTextElement*>(e)->Rendered()) continue;
      // Between texts only: a selection from a block's start begins with its text.
      if (newLine && !r.empty()) r += u"\r\n";
      r += static_cast<TTextElement*>(e)->SelectedText();
      newLine = false;
    } else if (Selection->InSelection(e)) {
      const TBaseElementStyle* st = e->BaseStyle();
      const TDisplayStyle d = st ? st->fDisplay : dsInline;
      if (d == dsBlock || d == dsTable || d == dsTableRow || d == dsListItem || d == dsFlex)
        newLine = true;
      else if (d == dsTableCell)
        r += u' ';
    }
  }
  return r;
}

String THtDocument::GetSelectedHTML() {
  if (!Selection || Selection->Empty()) return String();
  TElement* body = BodyElement ? BodyElement : this;
  if (FIndexesInvalid) RecalcIndexes();
  TFastString fs;
  FSelectionOutput = true;
  try {
    // The body's own tag, then each child filtered by the selection.
    body->THtmlNode::FastInnerHTML(fs);
  } catch (...) {
    FSelectionOutput = false;
    throw;
  }
  FSelectionOutput = false;
  return fs.AsString();
}
