// The selection's text: reading it and replacing it.
#include <algorithm>

#include "render/document.h"
#include "render/textelement.h"

String TDocSelection::GetText() { return Document ? Document->GetSelectedText() : String(); }

void TDocSelection::SetText(const String& Value) {
  if (CellMode || Empty() || !Document) return;
  if (Inverted()) Invert();
  if (EndPos == 0 && EndElement->PreviousLineElement() == StartElement)
    SetEnd(StartElement, StartElement->LastChar() + 1);
  if (StartElement != EndElement || !StartElement->IsText()) return;
  auto* t = static_cast<TTextElement*>(StartElement);
  String c = t->Content();
  const Integer size = Integer(c.size());
  const Integer a = std::clamp<Integer>(RealStartPos, 1, size + 1);
  const Integer b = std::clamp<Integer>(RealEndPos, a, size + 1);
  c.replace(size_t(a - 1), size_t(b - a), Value);
  t->SetAndPrepareContent(c);
  // The selection covers what was inserted, within the new text: kept as it
  // was, it would point past a shorter text, and a replace-all going on after
  // it would search what it had just put in.
  const Integer n = Integer(t->Content().size());
  StartPos = std::min<Integer>(a, n + 1);
  EndPos = std::min<Integer>(a + Integer(Value.size()), n + 1);
  UpdateRealEnds();
  Document->Refresh();
}
