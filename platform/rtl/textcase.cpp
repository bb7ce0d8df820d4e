// Unicode lower- and upper-casing from generated tables (tools/gen/lowercase.py).
#include <algorithm>

#include "rtl/letters.h"
#include "rtl/sysutils.h"

namespace {

// Code points First, First + Step and so on up to Last, which all change case by adding Delta.
// With Step 2 only every second one belongs to the run. Step must not be 0, since it is a divisor.
struct TCaseRun {
  uint32_t First, Last;
  int32_t Delta;
  uint32_t Step;
};

// Runs must be in ascending order of First and must not overlap, because the lookup is a binary
// search that tests a single run.
constexpr TCaseRun kLowerRuns[] = {
#include "rtl/lowercase.inc"
};

constexpr TCaseRun kUpperRuns[] = {
#include "rtl/uppercase.inc"
};

// Both ends are inclusive; the ranges need the same ascending order.
struct TLetterRange {
  uint32_t First, Last;
};

constexpr TLetterRange kLetters[] = {
#include "rtl/letters.inc"
};

// Finds the last run starting at or before c; a code point outside it or between its steps comes
// back unchanged.
template <size_t N>
uint32_t MapCodePoint(const TCaseRun (&runs)[N], uint32_t c) {
  const TCaseRun* r = std::upper_bound(std::begin(runs), std::end(runs), c,
                                       [](uint32_t v, const TCaseRun& run) { return v < run.First; });
  if (r == std::begin(runs)) return c;
  --r;
  if (c > r->Last || (c - r->First) % r->Step != 0) return c;
  return uint32_t(int32_t(c) + r->Delta);
}

uint32_t LowerCodePoint(uint32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  return MapCodePoint(kLowerRuns, c);
}

uint32_t UpperCodePoint(uint32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  return MapCodePoint(kUpperRuns, c);
}

template <uint32_t (*Map)(uint32_t)>
String MapText(StringView s) {
  // Plain ASCII, the common case, maps unit by unit without the tables.
  if (std::all_of(s.begin(), s.end(), [](Char c) { return c < 0x80; })) {
    constexpr bool kUpper = Map == UpperCodePoint;
    const Char from = kUpper ? u'a' : u'A';
    String r(s);
    // The subtraction wraps for characters below the range, so one comparison tests both ends.
    for (Char& c : r)
      if (Char(c - from) < 26) c = kUpper ? Char(c - 32) : Char(c + 32);
    return r;
  }
  String r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const Char u = s[i];
    if (u < 0xD800 || u > 0xDFFF) {
      r.push_back(Char(Map(u)));
      ++i;
    } else if (u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // Joins the surrogate pair before mapping: D801 DC00 becomes 0x10400.
      AppendCodePoint(r, Map(0x10000 + ((uint32_t(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00)));
      i += 2;
    } else {
      r.push_back(u);  // an unpaired surrogate stays as it is
      ++i;
    }
  }
  return r;
}

}  // namespace

bool IsLetterCodePoint(uint32_t c) {
  // Setting bit 0x20 folds upper case onto lower; "@" and "[" land just outside a to z.
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  const TLetterRange* r = std::upper_bound(std::begin(kLetters), std::end(kLetters), c,
                                           [](uint32_t v, const TLetterRange& x) { return v < x.First; });
  return r != std::begin(kLetters) && c <= (r - 1)->Last;
}

String AnsiLowerCase(StringView s) { return MapText<LowerCodePoint>(s); }
String AnsiUpperCase(StringView s) { return MapText<UpperCodePoint>(s); }

int AnsiCompareText(StringView a, StringView b) {
  const String la = AnsiLowerCase(a), lb = AnsiLowerCase(b);
  // Reduces the result to -1, 0 or 1, unlike CompareText.
  return la.compare(lb) < 0 ? -1 : la == lb ? 0 : 1;
}
