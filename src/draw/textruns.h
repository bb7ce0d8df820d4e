// Text runs: stretches of a text measured and placed as units, with the places a
// line may break; the text-drawing options; text objects of canvases that lay
// text out themselves.
#pragma once

#include <bit>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/bidi.h"
#include "core/fontstyles.h"
#include "core/lists.h"
#include "css/cssenums.h"
#include "rtl/rare.h"

enum THtTextRunFlag : uint8_t {
  trfSpace, trfBlank, trfRTL, trfBreakBefore, trfBreakAfter, trfLineBreak, trfProhibitRightBreak,
  trfProhibitLeftBreak, trfHidden, trfProcessed, trfBlock, trfOutofFlow, trfInlineStart, trfInlineEnd,
  trfCollapsible, trfText, trfSpellIncorrect, trfHyphen, trfTab,
  // A text's run record only: one blank follows the run (no record of its own).
  trfSpaceAfter
};
using THtTextRunFlags = TSet<THtTextRunFlag, 24>;

// What a run says of its characters; the line blocks made of runs say the same.
// Each adds its bidi class: a line block keeps it in the byte that completes
// the flags' word, beside fields of its own.
struct THtRunFields {
  Integer Start = 0;  // from 1
  Integer Count = 0;  // UTF-16 units
  Integer Line = 0;
  Single LogicalWidth = 0;
  THtTextRunFlags Flags;
};

class THtTextRun : public TObject, public THtRunFields {
  VM_CLASS(THtTextRun, TObject)
 public:
  THtTextRunBidi Bidi = bdLTR;
  // Runs and line blocks come from the object pools (rtl/objectpool.h).
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;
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

// A run as a text keeps it between layouts: a plain record of 16 bytes (the
// flags and the bidi class share a word), where a run object with its list
// slot took 40; a big page's texts hold a million runs.
struct THtRunRecord {
  Integer Start = 0;
  Integer Count = 0;
  Single LogicalWidth = 0;

  THtTextRunFlags Flags() const { return THtTextRunFlags::FromBits(FFlags); }
  void SetFlags(THtTextRunFlags Value) { FFlags = uint32_t(Value.AsBits()); }
  // A bit test: layout asks it of every run several times.
  bool Has(THtTextRunFlag F) const { return (FFlags >> F) & 1u; }
  // The flags as their set's bits (THtTextRunFlags::AsBits).
  uint32_t FlagBits() const { return FFlags; }
  THtTextRunBidi Bidi() const { return THtTextRunBidi(FBidi); }

  THtRunRecord() = default;
  explicit THtRunRecord(const THtTextRun& R)
      : THtRunRecord(R.Start, R.Count, R.LogicalWidth, R.Flags, R.Bidi) {}
  THtRunRecord(Integer AStart, Integer ACount, Single AWidth, THtTextRunFlags AFlags, THtTextRunBidi ABidi)
      : Start(AStart), Count(ACount), LogicalWidth(AWidth), FFlags(uint32_t(AFlags.AsBits())), FBidi(ABidi) {}

 private:
  uint32_t FFlags : 24 = 0;
  uint32_t FBidi : 8 = bdLTR;
};

// The runs of one text as records, in order; "not made" differs from none.
// One word in the text: the count and the measuring scale sit in the block
// before the records (a big page has a hundred thousand texts). After a layout
// the word may instead say that the text's line blocks stand for the runs (they
// carry the same fields): the records are freed and read back from the blocks
// by the next pass, which spares a big page most of its records.
class THtRunRecords {
 public:
  THtRunRecords() = default;
  ~THtRunRecords() { Reset(); }
  THtRunRecords(const THtRunRecords&) = delete;
  THtRunRecords& operator=(const THtRunRecords&) = delete;

  bool Made() const { return Block() && Block()->Count >= 0; }
  Integer Count() const { return Block() && Block()->Count > 0 ? Block()->Count : 0; }
  THtRunRecord& operator[](Integer Index) { return Block()->Items()[Index]; }
  const THtRunRecord& operator[](Integer Index) const { return Block()->Items()[Index]; }
  // Takes the runs of a split (made, though maybe none); the scale stays.
  void Assign(const THtTextRuns& Runs);
  // Takes N records (made); the scale stays.
  void Assign(const THtRunRecord* Items, Integer N);
  // Back to not made, scale 0.
  void Reset();
  // The scale the runs were measured at.
  Single FontScale() const;
  void SetFontScale(Single Value);

  // The runs are not kept: the owner's line blocks, Blocks of them, were made
  // from them and give them back (not made until then; the scale stays).
  // Plain: the blocks were made under white-space normal, no tab stops.
  bool InBlocks() const { return (FBits & 1) != 0; }
  Integer InBlocksCount() const { return InBlocks() ? Integer((FBits >> 2) & 0x3FFFFFFF) : 0; }
  bool InBlocksPlain() const { return (FBits & 3) == 3; }
  // Frees the records for that; false (records kept) when Blocks does not fit.
  bool KeepInBlocks(Integer Blocks, bool Plain) { return KeepInBlocks(Blocks, Plain, FontScale()); }
  // The same, the runs measured at Scale. (Inline: most texts have no
  // records to free by then.)
  bool KeepInBlocks(Integer Blocks, bool Plain, Single Scale) {
    if (Blocks < 0 || Blocks > 0x3FFFFFFF) return false;
    if (TBlock* b = Block()) FreeBlock(b);
    FBits = uintptr_t(uint64_t(std::bit_cast<uint32_t>(Scale)) << 32 | uint64_t(Blocks) << 2 | (Plain ? 3 : 1));
    return true;
  }

 private:
  struct TBlock {
    Integer Count = -1;
    Single FontScale = 0;
    THtRunRecord* Items() { return reinterpret_cast<THtRunRecord*>(this + 1); }
    const THtRunRecord* Items() const { return reinterpret_cast<const THtRunRecord*>(this + 1); }
  };
  TBlock* Block() const { return (FBits & 1) ? nullptr : reinterpret_cast<TBlock*>(FBits); }
  // Sized for N records, the count and scale kept.
  void Resize(Integer N);
  // Frees B (or keeps it for the thread's next records).
  static void FreeBlock(TBlock* B);
  // A TBlock from malloc, or (low bit set) the scale's bits above the count of
  // the line blocks that stand for the runs and the plain bit.
  uintptr_t FBits = 0;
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

  bool operator==(const THtTextStyle&) const = default;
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
// The same cut as records (widths 0), appended to Out: a text keeps its runs as
// records, and making run objects first cost it more than the cutting.
void SplitTextRecords(StringView s, std::vector<THtRunRecord>& Out);
// The line-break flags the splitter gives the run of Count units at the 1-based
// Start of s; none where it cuts no such run there.
THtTextRunFlags SplitBreakFlags(StringView s, Integer Start, Integer Count);
// Whether the splitter gives any run that starts with C line-break flags: blanks,
// a few punctuation marks and CJK do; the runs of other characters (most words
// and punctuation) have none, which a caller knows without asking.
inline bool SplitMayBreakAt(Char C) {
  if (C < 0x80) {
    switch (C) {
      case 9: case 10: case 13: case 32: case u'/': case u'!': case u'%': case u',': case u'-': case u'?':
        return true;
      default:
        return false;
    }
  }
  return (C >= 0x3000 && C <= 0x30FF) || (C >= 0x4E00 && C <= 0x9FFF) || (C >= 0xF900 && C <= 0xFAFF);
}
// Generic CSS families to installed ones (case ignored); others stay.
void DecodeGenericFontFamily(String& Family);
