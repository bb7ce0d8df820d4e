// Fixed groups of HTML tag names that the tree builder and the writers test
// against (exact, case-sensitive comparisons).
#pragma once

#include <initializer_list>
#include <unordered_set>

#include "rtl/types.h"

class TTagGroup {
 public:
  TTagGroup(std::initializer_list<StringView> tags) : FTags(tags) {}
  bool Has(StringView tag) const { return !tag.empty() && FTags.count(tag) != 0; }

 private:
  std::unordered_set<StringView> FTags;
};

// Elements that never have content: br, img, link, col, hr, frame, input, meta, wbr.
const TTagGroup& VoidTags();
