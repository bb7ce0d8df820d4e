// Document lookups by tag count and absolute character position, the head
// element, and the document's words across all its flows.
#include <unordered_map>

#include "render/document.h"
#include "render/flow.h"
#include "render/textelement.h"

// Counts tagged nodes in document order, with the document as 0. In a page with an empty head
// followed by a body, 2 gives the body. Comments have a tag and count, plain text doesn't; running
// off the end gives null.
TElement* THtDocument::ElementbyAbsoluteTagIndex(Integer AIndex) {
  THtNode* n = this;
  while (n && AIndex > 0) {
    n = n->NextNode();
    if (n && !n->Tag().empty()) --AIndex;
  }
  return n && n->Is<TElement>() ? static_cast<TElement*>(n) : nullptr;
}

// Creates the head when none is found, so a mere query can change the tree.
TElement* THtDocument::GetHead() {
  const auto child = [](THtNode* P, StringView Tag) -> THtNode* {
    for (THtNode* c : P->Children())
      if (c->Tag() == Tag) return c;
    return nullptr;
  };
  THtNode* h = child(this, u"head");
  if (!h && BodyElement && BodyElement->Parent() && BodyElement->Parent() != this)
    h = child(BodyElement->Parent(), u"head");
  if (!h) h = NodebyName(u"html/head");
  if (h && h->Is<TElement>()) return static_cast<TElement*>(h);
  // The tree takes the new head over at the insertion below, which puts it first in the html child
  // or in the document.
  auto* head = new TElement();
  head->SetTag(u"head");
  THtNode* html = child(this, u"html");
  (html && html->Is<TElement>() ? static_cast<TElement*>(html) : static_cast<TElement*>(this))->InsertAfter(nullptr, head);
  return head;
}

TElement* THtDocument::GetElementbyAbsolutePosition(Integer Value, bool SelectRight) {
  if (Value == -1) return nullptr;
  Integer s = 0;
  TElement* c = nullptr;
  bool atEnd = false;
  for (THtNode* n = this; n; n = n->NextNode()) {
    if (!n->Is<TElement>()) continue;
    auto* e = static_cast<TElement*>(n);
    // The sum now stands at the end of this element. With two text runs of 5 characters, position
    // 3 stops at the first and 6 at the second. Position 5 stops at the end of the first, and
    // SelectRight then moves on to the next line element.
    s += e->AbsolutePositionDelta();
    if (e->IsText() && (!c || s > Value)) c = e;
    if (s > Value || (s == Value && e->IsText())) {
      if (e->IsLineElement()) c = e;
      atEnd = s == Value;
      break;
    }
  }
  if (!c) return nullptr;
  if (SelectRight && atEnd)
    if (TElement* n = c->NextLineElement()) return n;
  return c;
}

// CharPos goes in as an absolute position and comes out as a character index within the element
// found. It is unchanged when no text element is found.
THtLineBlock* THtDocument::GetLineBlockbyAbsoluteCharPosition(Integer& CharPos) {
  TElement* e = GetElementbyAbsolutePosition(CharPos, true);
  if (!e || !e->IsText()) return nullptr;
  auto* t = static_cast<TTextElement*>(e);
  // The index is 1-based: position 7 in an element starting at 5 asks for character 3.
  CharPos = t->RealCharIndex(CharPos - e->AbsoluteLinePosition() + 1);
  return t->CharBlock(CharPos);
}

// ---- Words ---------------------------------------------------------------------------------------

bool THtDocument::GetFirstWord(THtWord& W) {
  // A null StartBlock tells GetNextWord to begin at the first run.
  W.StartBlock = nullptr;
  return GetNextWord(W, false);
}

bool THtDocument::GetNextWord(THtWord& W, bool LettersOnly) {
  THtLineBlock* b = W.StartBlock ? (W.EndBlock ? W.EndBlock->Next() : nullptr) : FirstRun();
  const auto acceptable = [LettersOnly](THtLineBlock* B) {
    return THtWord::Piece(B, LettersOnly) && B->E && B->E->Visible();
  };
  // Bounded: a chain that loops through a broken flow ends all the same.
  for (Integer guard = 0; b && !acceptable(b) && guard < 100000000; ++guard) b = b->NextVisible();
  if (!b || !acceptable(b)) {
    // Clearing the word also means that another call starts over from the beginning.
    W.StartBlock = W.EndBlock = nullptr;
    return false;
  }
  W.ExtendFrom(b, LettersOnly);
  return true;
}

bool THtDocument::ReplaceWord(THtWord& W, const String& NewText) {
  if (!W.StartBlock || !W.EndBlock || !Selection) return false;
  // Taken before the text changes, because the word's blocks may not survive the replacement.
  // Afterwards W is found anew as the first word starting at or after this position. False can
  // therefore also come back when the text was replaced but no such word exists.
  const Integer p = W.AbsoluteStart();
  W.Select();
  Selection->SetText(NewText);
  if (!GetFirstWord(W)) return false;
  // The line position of every element, summed in one pass: asking each word's
  // AbsoluteStart would walk the document once per word.
  std::unordered_map<const TElement*, Integer> position;
  Integer sum = 0;
  for (THtNode* n = this; n; n = n->NextNode())
    if (n->Is<TElement>()) {
      auto* e = static_cast<TElement*>(n);
      // Stored before the element's own delta is added, so it is the position where the element
      // starts.
      position.emplace(e, sum);
      sum += e->AbsolutePositionDelta();
    }
  const auto start = [&](const THtWord& X) {
    const auto i = position.find(X.StartBlock->E);
    return (i == position.end() ? X.StartBlock->E->AbsoluteLinePosition() : i->second) + X.StartBlock->Start;
  };
  do {
    if (start(W) >= p) return true;
  } while (GetNextWord(W, false));
  return false;
}
