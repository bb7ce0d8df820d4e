// Strings drawn on the default canvas keep their shaped glyphs between paints: a
// string drawn again in the same font, with the same text, direction,
// strike-through and features, reuses its laid-out runs instead of being
// itemised, broken and shaped anew at every paint.
//
// The layouts are kept in one cache for the process, bounded by an estimate of
// the bytes they hold (kShapedRunBudget): the least recently drawn go first, and
// a font's layouts go with the font. Only the thread that first keeps a layout
// uses the cache (documents paint on the main thread); others shape as before.
#pragma once

#include <cstddef>
#include <string_view>

#include "d2d/dwrite.h"

// What a kept layout depends on besides the box it is drawn in. The format is
// a font's own (it lives as long as the font, which forgets its layouts when it
// goes); Features holds the font's feature settings, each after its length.
struct TShapedRunKey {
  const IDWriteTextFormat* Format = nullptr;
  std::u16string_view Text;
  bool RTL = false;
  bool Strike = false;
  std::u16string_view Features;
};

inline constexpr size_t kShapedRunBudget = size_t(16) << 20;

// The layout kept for Key (now the most recently used), or nil.
IDWriteTextLayout* FindShapedRun(const TShapedRunKey& Key);
// Keeps Layout, made and set up for Key; the least recently used go while the
// estimate is over the budget. A layout larger than an eighth of the budget is
// not kept.
void KeepShapedRun(const TShapedRunKey& Key, const IPtr<IDWriteTextLayout>& Layout);
// Drops the layouts of a format (its font is going).
void ForgetShapedRuns(const IDWriteTextFormat* Format);
// Drops every layout (the back end shuts down).
void ClearShapedRuns();

struct TShapedRunStats {
  size_t Count = 0;
  size_t Bytes = 0;  // the estimate the budget bounds
};
TShapedRunStats ShapedRunStats();
