// The process-wide table of known CSS properties: for each property its id, how a
// value is decoded, whether it inherits, what its percentages refer to, whether a
// change needs a new layout, its keyword enumeration and its shorthand parts.
#pragma once

#include <vector>

#include "core/dictionaries.h"
#include "css/cssenums.h"

// Property ids. Two names are cased irregularly on purpose (cspBorderTopLeftradius,
// cspbackgroundPositionY); ids follow this order, not the order of the table.
VM_ENUM(TCSSProperty, uint8_t, cspUnknown, cspDisplay, cspFloat, cspPage, cspPointerEvents, cspSize, cspPosition,
        cspColumnRule, cspColumnGap, cspColumnWidth, cspColumnCount, cspTransition, cspTransitionDelay,
        cspContentEditable, cspAppearance, cspMinWidth, cspMaxWidth, cspMinHeight, cspMaxHeight, cspLineHeight, cspFont,
        cspFontFamily, cspTextIndent, cspLetterSpacing, cspBorderSpacing, cspLeft, cspTop, cspRight, cspBottom,
        cspMarginLeft, cspMarginTop, cspMarginRight, cspMarginBottom, cspMargin, cspPaddingLeft, cspPaddingTop,
        cspPaddingRight, cspPaddingBottom, cspPadding, cspWidth, cspHeight, cspTableLayout, cspTextOverflow,
        cspDraggable, cspColor, cspTextDecorationColor, cspTextDecorationStyle, cspTextDecorationLine,
        cspTextDecoration, cspPageBreakBefore, cspPageBreakAfter, cspPageBreakInside, cspResize, cspBoxReflect,
        cspBorder, cspBorderRadius, cspBorderTopLeftradius, cspBorderTopRightRadius, cspBorderBottomLeftRadius,
        cspBorderBottomRightRadius, cspBorderColor, cspBorderTopColor, cspBorderRightColor, cspBorderBottomColor,
        cspBorderLeftColor, cspBorderWidth, cspBorderTopWidth, cspBorderRightWidth, cspBorderBottomWidth,
        cspBorderLeftWidth, cspBorderStyle, cspBorderTopStyle, cspBorderRightStyle, cspBorderBottomStyle,
        cspBorderLeftStyle, cspBorderTop, cspBorderRight, cspBorderBottom, cspBorderLeft, cspBoxShadow, cspTextShadow,
        cspFlexDirection, cspJustifyContent, cspAlignItems, cspAlignSelf, cspFlexBasis, cspFlexGrow, cspFlexShrink,
        cspFlexWrap, cspFlex, cspTextTransform, cspCursor, cspBorderCollapse, cspTextAlign, cspFontSize, cspFontStyle,
        cspFontWeight, cspOpacity, cspListStyleType, cspListStyle, cspBoxSizing, cspVerticalAlign, cspOverflowX,
        cspOverflowY, cspOverflow, cspBackground, cspBackgroundColor, cspBackgroundImage, cspBackgroundPositionX,
        cspbackgroundPositionY, cspBackgroundPosition, cspBackgroundRepeat, cspBackgroundAttachment,
        cspBackgroundOrigin, cspBackgroundSize, cspWritingMode, cspContent, cspTransform, cspTransformOrigin,
        cspVisibility, cspZIndex, cspDirection, cspWordWrap, cspWordBreak, cspClipPath, cspDominantBaseline, cspFill,
        cspFillOpacity, cspFillRule, cspStroke, cspStrokeWidth, cspStrokeOpacity, cspStopColor, cspBreakAfter,
        cspStopOpacity, cspStrokeDasharray, cspStrokeDashoffset, cspStrokeLinejoin, cspStrokeLinecap,
        cspShapeRendering, cspTextAnchor, cspWhiteSpace, cspZoom, cspFilter, cspHyphens, cspTabStops, cspTabInterval,
        cspAnimation, cspAnimationName, cspAnimationDuration, cspAnimationTimingFunction, cspClear, cspCounterReset,
        cspCounterIncrement, cspTransitionDuration, cspWordSpacing, cspListStylePosition, cspMaskImage, cspOutline,
        cspOutlineColor, cspOutlineStyle, cspOutlineWidth, cspOutlineOffset, cspFontFeatureSettings, cspFontKerning,
        cspBackgroundClip)
using TCSSproperties = TSet<TCSSProperty, 192>;

// How a value is decoded; the member names less "cpt", lower-cased, are the type
// names shown in the property listing.
VM_ENUM(TCSSPropertyType, uint8_t, cptLength, cptNumber, cptColor, cptString, cptEnum, cptComplex)

// Percentage bases (TCSSPropRec::PercentBase); any other code means no base.
enum : uint8_t {
  cpbElementWidth = 0,
  cpbElementHeight = 1,
  cpbFontSize = 2,
  cpbContainerWidth = 3,
  cpbContainerHeight = 4,
  cpbNone = 255,
};

// One entry of the table. The table owns every entry; Parts and EnumType refer to
// things the entry does not own.
class TCSSPropRec : public TObject {
  VM_CLASS(TCSSPropRec, TObject)
 public:
  TCSSPropRec() = default;
  TCSSPropRec(const String& AName, TCSSProperty AProp, TCSSPropertyType AType, uint8_t APercentBase,
              bool AInherited, bool AAffectsLayout, Single ADefaultValue = 0);

  String Name;  // lower case; the key of the table
  TCSSProperty Prop = cspUnknown;
  TCSSPropertyType PropType = cptNumber;
  uint8_t PercentBase = 0;
  bool Inherited = false;
  Single DefaultValue = 0;
  bool AffectsLayout = false;
  std::vector<TCSSPropRec*> Parts;
  const TEnumNames* EnumType = nullptr;
  String EnumPrefix;

  // Appends the entry named AName to Parts when the table has it; returns this
  // entry so that parts chain.
  TCSSPropRec* AddPart(const String& AName);
  TCSSPropRec* SetEnum(const String& APrefix, const TEnumNames* AEnumType);
  template <class E>
  TCSSPropRec* SetEnum(const String& APrefix) {
    return SetEnum(APrefix, &EnumNames<E>());
  }
  // The ordinal of a keyword in EnumType; -1 when it is no member or there is no
  // enumeration.
  Integer KeywordOrdinal(StringView Keyword) const;
  // "length", "number", ...
  String TypeName() const;
};

// The table, keyed by name (exact comparison, DefaultStrHash). Built by
// BuildCSSPropertyTable; other components add their own entries at their
// start-up (AddCSSProperty).
THtObjectDictionary* PropertyTable();
// Creates and fills the table with the built-in entries; a second call does
// nothing.
void BuildCSSPropertyTable();
// Frees the table with its entries.
void FreeCSSPropertyTable();
// Adds an entry of another component (the table takes it over); an entry already
// stored under the name is replaced.
void AddCSSProperty(TCSSPropRec* ARec);
// The entry of a name (compared exactly: callers lower-case first); the "unknown"
// entry when the table lacks the name. Never nil once the table is built.
TCSSPropRec* FindPropRec(StringView AName);
// The entry of a name, nil when the table lacks it.
TCSSPropRec* LookupPropRec(StringView AName);
