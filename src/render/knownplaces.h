// Real positions of the boxes on the path a tree walk is on, told by the walk as
// it reaches each box: an absolute box's containing block, or a container
// without a content origin, is then read, not climbed again.
#pragma once

#include <vector>

#include "rtl/types.h"

class TStyledHTMLNode;

struct TKnownPlaces {
  struct TPlace {
    const TStyledHTMLNode* Box;
    Single Left, Top;  // GetRealLeft and GetRealTop
  };
  // Innermost last. Set only while the walk runs, when nothing moves.
  std::vector<TPlace> Path;
  // The calling thread's, nil outside a walk.
  static TKnownPlaces*& Current();
  struct TScope;
};

struct TKnownPlaces::TScope {
  TKnownPlaces* Saved;
  explicit TScope(TKnownPlaces* P) : Saved(Current()) { Current() = P; }
  ~TScope() { Current() = Saved; }
  TScope(const TScope&) = delete;
  TScope& operator=(const TScope&) = delete;
};
