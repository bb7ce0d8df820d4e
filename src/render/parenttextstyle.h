// What a text node takes from its parent: the text style read from the parent's
// computed style (colours, spacing, overflow, direction, writing mode). Every
// text child of one element gets the same answers, and each is an ancestor
// walk, so the style pass works them out once per element for all its text
// children, and an element's inherited answers from its parent's where it
// declares none of its own.
#pragma once

#include <memory>

#include "css/elementstyle.h"
#include "draw/textruns.h"

class THtNode;
class THtFont;

// A text's look as texts share it: the text style, the font the text is
// measured and painted with (the document's font collection owns it) and the
// height and ascent of the text's line blocks (which follow from the font and
// the parent's line-height, so texts that look alike mostly agree on them). A
// big page holds few distinct ones among hundreds of thousands of texts.
struct THtTextLook : THtTextStyle {
  THtFont* Font = nullptr;
  Single BlockHeight = 0, BlockAscent = 0;
  // What the parent's style says of laying its texts out, read once by the
  // style pass for all of them (FromStyle; a look made otherwise says nothing):
  // text-align justify, the text-transform in effect, and whether line-height
  // is normal, a number (LineHeightFactor) or a length of units the style
  // fixes (LineHeightFactor pixels); other lengths are read at layout.
  enum TLineHeightKind : uint8_t { lhLength, lhNormal, lhNumber, lhPixels };
  bool FromStyle = false;
  bool Justify = false;
  THAlign DefaultAlign = thStart;  // the document's default alignment Justify was read under
  TCSSTextTransform Transform = cttNone;
  TLineHeightKind LineHeightKind = lhLength;
  Single LineHeightFactor = 0;
  // The nearest font-family declaration (nil: none), for measuring.
  PCSSValue FontFamily = nullptr;
  bool operator==(const THtTextLook&) const = default;
};

struct TParentTextStyle {
  const THtNode* Parent = nullptr;
  TElementStyle* Style = nullptr;  // the style the answers are read from
  // The share of the enclosing children loop: normally that of Parent's parent.
  TParentTextStyle* Outer = nullptr;
  // The inherited answers of Style itself (its own declarations, else its
  // ancestors'): the colour, direction, writing mode, and the nearest
  // declarations of letter and word spacing and font family (nil: none), the
  // text-transform.
  bool InheritedKnown = false;
  Cardinal Color = 0;
  TCSSDirection Direction = cdLTR;
  TCSSWritingMode WritingMode = wmHorizontalTB;
  PCSSValue LetterSpacing = nullptr, WordSpacing = nullptr, FontFamily = nullptr;
  // The text-transform in effect for Parent's texts, text-align justify, the
  // line-height as the look keeps it.
  TCSSTextTransform Transform = cttNone;
  bool Justify = false;
  THtTextLook::TLineHeightKind LineHeightKind = THtTextLook::lhLength;
  Single LineHeightFactor = 0;
  // What text children take.
  bool Known = false;
  THtTextStyle Text;
  TSharedConst<THtTextLook> SharedText;  // Text, as the texts hold it (no font)
};

// The one look of the thread's texts equal to Value.
TSharedConst<THtTextLook> SharedTextLook(const THtTextLook& Value);
// Look with the font F (Look itself when it has it).
TSharedConst<THtTextLook> SharedTextLook(const TSharedConst<THtTextLook>& Look, THtFont* F);
// Look with those block metrics (Look itself when it has them).
TSharedConst<THtTextLook> SharedTextLook(const TSharedConst<THtTextLook>& Look, Single BlockHeight,
                                         Single BlockAscent);
// Look with the font F and those block metrics (one look change for both).
TSharedConst<THtTextLook> SharedTextLook(const TSharedConst<THtTextLook>& Look, THtFont* F, Single BlockHeight,
                                         Single BlockAscent);

// While it lives, text children of Parent that are styled share one
// TParentTextStyle; the one of the enclosing element's children comes back
// afterwards (the pass goes down a child's subtree between two text siblings).
class TTextStyleScope {
 public:
  TTextStyleScope(const THtNode* Parent, TElementStyle* Style) {
    FShare.Parent = Parent;
    FShare.Style = Style;
    FShare.Outer = FCurrent;
    FCurrent = &FShare;
  }
  ~TTextStyleScope() { FCurrent = FShare.Outer; }
  TTextStyleScope(const TTextStyleScope&) = delete;
  TTextStyleScope& operator=(const TTextStyleScope&) = delete;

  // The share for a text node of Parent styled with S; nil outside a scope of
  // Parent, or when the scope was made for another style.
  static TParentTextStyle* For(const THtNode* Parent, const TElementStyle* S) {
    TParentTextStyle* s = FCurrent;
    return s && s->Parent == Parent && s->Style == S ? s : nullptr;
  }

 private:
  static inline thread_local TParentTextStyle* FCurrent = nullptr;
  TParentTextStyle FShare;
};
