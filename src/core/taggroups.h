// Fixed groups of HTML tag names that the tree builder and the writers test
// against (exact, case-sensitive comparisons).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "rtl/types.h"

// A tag compared with a name written in the code (tag == u"tr"_tag): a parse
// makes millions of these tests, most of them between names of other lengths,
// and the library's comparison was left out of line in the long functions
// that make them.
struct TTagLiteral {
  StringView Name;
};
constexpr TTagLiteral operator""_tag(const Char* P, size_t N) { return {StringView(P, N)}; }
[[gnu::always_inline]] inline bool SameTag(StringView A, StringView B) {
  // Unit by unit here: the library's comparison of UTF-16 texts is a call, and
  // the names are short and mostly differ in their first unit.
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i] != B[i]) return false;
  return true;
}
[[gnu::always_inline]] inline bool operator==(StringView A, TTagLiteral B) { return SameTag(A, B.Name); }

class TTagGroup {
 public:
  TTagGroup(std::initializer_list<StringView> tags) : FTags(tags) {
    for (StringView t : tags)
      if (!t.empty()) FKeys[Key(t) >> 6] |= uint64_t(1) << (Key(t) & 63);
  }
  // The tree builder asks for every start tag: most tags fall out at one bit
  // test of their length and first letter, before any text is compared.
  bool Has(StringView tag) const {
    if (tag.empty() || !(FKeys[Key(tag) >> 6] >> (Key(tag) & 63) & 1)) return false;
    for (StringView t : FTags)
      if (SameTag(t, tag)) return true;
    return false;
  }

 private:
  static unsigned Key(StringView t) { return (unsigned(t[0]) * 8 + unsigned(t.size()) + unsigned(t.back())) & 255; }
  std::vector<StringView> FTags;
  uint64_t FKeys[4] = {};
};

// Elements that never have content: br, img, link, col, hr, frame, input, meta, wbr.
const TTagGroup& VoidTags();
