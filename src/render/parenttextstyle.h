// What a text node takes from its parent: the container its text flows into and
// the text style read from the parent's computed style (colours, spacing,
// overflow, direction, writing mode). Every text child of one element gets the
// same answers, and each is an ancestor walk, so the style pass works them out
// once per element for all its text children.
#pragma once

#include "draw/textruns.h"

class THtNode;
class TElementStyle;
class TStyledHTMLNode;

struct TParentTextStyle {
  const THtNode* Parent = nullptr;
  const TElementStyle* Style = nullptr;  // the style the answers were read from
  bool Known = false;
  TStyledHTMLNode* Container = nullptr;  // nil: the text node is its own container
  THtTextStyle Text;
};

// While it lives, text children of Parent that are styled share one
// TParentTextStyle; the one of the enclosing element's children comes back
// afterwards (the pass goes down a child's subtree between two text siblings).
class TTextStyleScope {
 public:
  explicit TTextStyleScope(const THtNode* Parent) : FPrevious(FCurrent) {
    FShare.Parent = Parent;
    FCurrent = &FShare;
  }
  ~TTextStyleScope() { FCurrent = FPrevious; }
  TTextStyleScope(const TTextStyleScope&) = delete;
  TTextStyleScope& operator=(const TTextStyleScope&) = delete;

  // The share for a text node of Parent styled with S; nil outside a scope of
  // Parent, or when it was filled from another style.
  static TParentTextStyle* For(const THtNode* Parent, const TElementStyle* S) {
    TParentTextStyle* s = FCurrent;
    if (!s || s->Parent != Parent || (s->Known && s->Style != S)) return nullptr;
    return s;
  }

 private:
  static inline thread_local TParentTextStyle* FCurrent = nullptr;
  TParentTextStyle FShare;
  TParentTextStyle* FPrevious;
};
