// Text runs: stretches of a text measured and placed as units, with the places a
// line may break; the text-drawing options; text objects of canvases that lay
// text out themselves.
#pragma once

#include "core/bidi.h"
#include "core/fontstyles.h"
#include "core/lists.h"
#include "css/cssenums.h"
#include "rtl/rare.h"

enum THtTextRunFlag : uint8_t {
  trfSpace, trfBlank, trfRTL, trfBreakBefore, trfBreakAfter, trfLineBreak, trfProhibitRightBreak,
  trfProhibitLeftBreak, trfHidden, trfProcessed, trfBlock, trfOutofFlow, trfInlineStart, trfInlineEnd,
  trfCollapsible, trfText, trfSpellIncorrect, trfHyphen, trfTab
};
using THtTextRunFlags = TSet<THtTextRunFlag, 32>;

class THtTextRun : public TObject {
  VM_CLASS(THtTextRun, TObject)
 public:
  // Runs and line blocks come from the object pools (rtl/objectpool.h).
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

  Integer Start = 0;  // from 1
  Integer Count = 0;  // UTF-16 units
  Integer Line = 0;
  Single LogicalWidth = 0;
  THtTextRunFlags Flags;
  THtTextRunBidi Bidi = bdLTR;
};
// Runs are made through the class's argument-free constructor.
using THtTextRunClass = const TClass*;

class THtTextRuns : public THtObjectList {
  VM_CLASS(THtTextRuns, THtObjectList)
 public:
  explicit THtTextRuns(bool AOwnsObjects = true) : THtObjectList(AOwnsObjects) {}
  THtTextRun* GetRun(Integer Index) const { return static_cast<THtTextRun*>(Items(Index)); }
  Single FontScale = 0;
};

struct THtTextStyle {
  Single WordSpacing = 0;
  Single LetterSpacing = 0;
  TRareString FontFeatures;  // empty unless a back end is handed settings
  TCSSTextOverflow Overflow = toClip;
  bool Shadow = false;
  bool RTL = false;
  Cardinal Color = 0;
  Cardinal ShadowColor = 0;
  Cardinal DecorationColor = 0;
  Single ShadowX = 0, ShadowY = 0, ShadowBlur = 0;
  TCSSWritingMode WritingMode = wmHorizontalTB;

  void Reset() { *this = THtTextStyle(); }
  static THtTextStyle Default() { return THtTextStyle(); }
};

// A laid-out piece of text; ranges are 1-based positions in its text.
class THtTextObject : public TObject {
  VM_CLASS(THtTextObject, TObject)
 public:
  virtual void SetColor(Cardinal Color, Integer FirstChar, Integer Length) = 0;
  virtual void SetStyle(THtFontStyles Style, Integer FirstChar, Integer Length, Cardinal AUnderlineColor,
                        TCSSTextDecorationStyle AUnderlineStyle) = 0;
  virtual void SetAlignment(THAlign Align) = 0;

  bool Ellipsis = false;
  bool Shadow = false;
  Single ShadowX = 0, ShadowY = 0;
  Cardinal ShadowColor = 0;
};

// The canvas base's cutting of a text into runs of RunClass, appended to Runs.
void SplitTextRuns(StringView s, THtTextRuns* Runs, THtTextRunClass RunClass);
// Generic CSS families to installed ones (case ignored); others stay.
void DecodeGenericFontFamily(String& Family);
