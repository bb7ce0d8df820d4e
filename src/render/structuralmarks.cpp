#include "render/structuralmarks.h"

#include "css/builtinsheets.h"
#include "css/selectors.h"
#include "css/stylesheet.h"
#include "render/document.h"
#include "render/element.h"

namespace {

// The structural pseudo-classes the default sheet and E's document sheet test.
TCSSPseudo StructuralTested(const TElement* E) {
  TCSSPseudo r;
  if (const std::shared_ptr<TCSSStyleSheet>& ds = DefaultStyleSheet()) r = ds->StructuralTested;
  if (E->Document() && E->Document()->Styles) r += E->Document()->Styles->StructuralTested;
  return r;
}

void Mark(THtNode* N) {
  if (TStyledHTMLNode* s = AsStyledNode(N)) s->MarkStyleStale();
}

bool Tagged(const THtNode* N) { return !N->Tag().empty(); }
// What the first-child test counts (it passes over "!" nodes).
bool FirstChildCandidate(const THtNode* N) { return Tagged(N) && N->Tag() != u"!"; }
bool SameTag(const THtNode* A, const THtNode* B) { return A->TagHash() == B->TagHash() && A->Tag() == B->Tag(); }

// The first node after N (or from the list's start when N is nil) that Pred holds for.
template <class F>
THtNode* NextWhere(THtNode* Parent, THtNode* N, F Pred) {
  THtNode* c = N ? N->NextSibling() : (Parent->GetCount() > 0 ? Parent->GetNode(0) : nullptr);
  while (c && !Pred(c)) c = c->NextSibling();
  return c;
}

}  // namespace

void MarkStructuralNeighbours(THtNode* Parent, THtNode* Child, bool TagToCome) {
  auto* p = Parent && Parent->Is<TElement>() ? static_cast<TElement*>(Parent) : nullptr;
  if (!p || !Child || !p->Flags.Contains(efStyleCalculated)) return;
  const TCSSPseudo tested = StructuralTested(p);
  if (tested.Empty()) return;
  // Listed nodes link to the next one; only the last links nowhere.
  const Integer count = p->GetCount();
  if (!Child->NextSibling() && (count == 0 || p->GetNode(count - 1) != Child)) return;
  // :empty of the parent flips between no child and this one.
  if (count == 1 && tested.Contains(pcEmpty)) p->MarkStyleStale();
  // A lone child holds every structural bit, whatever it is.
  if (count == 2) Mark(p->GetNode(p->GetNode(0) == Child ? 1 : 0));
  // Text moves no element's place among its siblings.
  if (count < 2 || !(TagToCome || Tagged(Child))) return;

  if ((tested.Contains(pcFirstChild) || tested.Contains(pcOnlyChild)) && (TagToCome || FirstChildCandidate(Child)) &&
      NextWhere(p, nullptr, [Child](const THtNode* x) { return x == Child || FirstChildCandidate(x); }) == Child)
    Mark(NextWhere(p, Child, FirstChildCandidate));  // the first child with Child gone
  if ((tested.Contains(pcLastChild) || tested.Contains(pcOnlyChild)) && !NextWhere(p, Child, Tagged)) {
    // Child is the last tagged node: the one before it is the last without it.
    // Looked for from the end, where Child is.
    THtNode* before = nullptr;
    for (Integer i = count - 1; i >= 0; --i) {
      THtNode* c = p->GetNode(i);
      if (c == Child) {
        while (--i >= 0 && !Tagged(p->GetNode(i))) {
        }
        if (i >= 0) before = p->GetNode(i);
        break;
      }
    }
    Mark(before);
  }
  // Every later element's position.
  if (tested.Contains(pcNthChild))
    for (THtNode* c = NextWhere(p, Child, Tagged); c; c = NextWhere(p, c, Tagged)) Mark(c);
  const bool nthOfType = tested.Contains(pcNthOfType), firstOfType = tested.Contains(pcFirstOfType),
             onlyOfType = tested.Contains(pcOnlyOfType);
  if (!nthOfType && !firstOfType && !onlyOfType) return;
  if (TagToCome) {
    // Of a type not known yet: the elements after it, and those alone of their type.
    bool after = false;
    for (THtNode* c = p->GetNode(0); c; c = c->NextSibling()) {
      if (c == Child) {
        after = true;
      } else if (Tagged(c) && ((after && (nthOfType || firstOfType)) ||
                               (onlyOfType && NodePseudoState(AsStyledNode(c)).Contains(pcOnlyOfType)))) {
        Mark(c);
      }
    }
    return;
  }
  // Every later one of the type.
  const auto sameTag = [Child](const THtNode* N) { return SameTag(N, Child); };
  if (nthOfType)
    for (THtNode* c = NextWhere(p, Child, sameTag); c; c = NextWhere(p, c, sameTag)) Mark(c);
  if (firstOfType || onlyOfType) {
    // The first other node of the type tells whether Child was first of it; a
    // second one that none of them is alone.
    THtNode* firstOther = nullptr;
    bool childSeen = false, childFirst = false;
    int others = 0;
    for (THtNode* c = p->GetNode(0); c; c = c->NextSibling()) {
      if (c == Child) {
        childSeen = true;
        continue;
      }
      if (!SameTag(c, Child)) continue;
      if (++others == 1) {
        firstOther = c;
        childFirst = childSeen;
      }
      if (others == 2 || !onlyOfType) break;
    }
    if ((firstOfType && childFirst) || (onlyOfType && others == 1)) Mark(firstOther);
  }
}
