/*
 * Turns a list of built-in CSS properties into heap records held in one process-wide table keyed
 * by name, which the style compiler consults to decide how a declaration is decoded and expanded.
 * The build runs in two passes: records first, then the links from shorthands to their longhands,
 * since those links are found by looking up the finished records. All functions here share the
 * table pointer and a cached pointer to its "unknown" record. Lookups before the build or after
 * the release give null; in between, a name without a record can be mapped to the "unknown" one.
 * Keywords of enumerated properties become ordinals through the enumeration attached to the
 * record.
 */
#include "css/cssproperties.h"

#include <initializer_list>

#include "core/textutils.h"

VM_IMPLEMENT_CLASS(TCSSPropRec)

TCSSPropRec::TCSSPropRec(const String& AName, TCSSProperty AProp, TCSSPropertyType AType, uint8_t APercentBase,
                         bool AInherited, bool AAffectsLayout, Single ADefaultValue)
    : Name(AName),
      Prop(AProp),
      PropType(AType),
      PercentBase(APercentBase),
      Inherited(AInherited),
      DefaultValue(ADefaultValue),
      AffectsLayout(AAffectsLayout) {}

// Parts holds borrowed pointers into the table, so an entry can be linked only after its part has
// been added. The order of the calls matters: Compile hands values to parts by position, so for
// "margin: 1px 2px" the first and third part get 1px and the second and fourth get 2px.
TCSSPropRec* TCSSPropRec::AddPart(const String& AName) {
  // A name without an entry is skipped silently and leaves Parts shorter than the list it came
  // from. Nothing filters out a part that is added twice.
  if (TCSSPropRec* p = LookupPropRec(AName)) Parts.push_back(p);
  return this;
}

// Keeps only the address of the names, so they must outlive the entry; the built-in rows pass the
// result of EnumNames. Prefix and enumeration belong together, as one prefix serves several
// enumerations: "fw" goes with both flex-wrap and font-weight, "tl" with both table-layout and
// text-decoration-line.
TCSSPropRec* TCSSPropRec::SetEnum(const String& APrefix, const TEnumNames* AEnumType) {
  EnumPrefix = APrefix;
  EnumType = AEnumType;
  return this;
}

// ExpandParts takes a result of 0 or more as proof that a token fits a part. CompileValue turns -1
// into ccUnknownKeywordCode, after trying the two extra spellings it accepts itself ("clip" and
// "wrap-reverse").
Integer TCSSPropRec::KeywordOrdinal(StringView Keyword) const {
  Integer v = -1;
  // The result of the call is not looked at: an unknown keyword gives -1 because v starts there,
  // and an entry without an enumeration never gets as far as the call.
  if (EnumType) KeywordToEnum(EnumPrefix, Keyword, *EnumType, v);
  return v;
}

String TCSSPropRec::TypeName() const {
  // Indexed by the ordinal of TCSSPropertyType, so the order must match that enumeration: cptColor
  // is 2 and picks "color". A new type needs its name at the same position here.
  static const char16_t* const kNames[] = {u"length", u"number", u"color", u"string", u"enum", u"complex"};
  // The upper bound keeps a value past the last member from reading beyond the array; it yields an
  // empty string. If a type is added after cptComplex, this limit has to move with it.
  return PropType <= cptComplex ? String(kNames[PropType]) : String();
}

namespace {

// Null until BuildCSSPropertyTable runs and again after FreeCSSPropertyTable; it doubles as the
// flag that tells whether the table exists.
THtObjectDictionary* gTable = nullptr;
// Borrowed from gTable, not owned. It saves FindPropRec a second lookup on each miss and must be
// cleared whenever the table goes.
TCSSPropRec* gUnknown = nullptr;

// The literal form of one entry, used only while the table is built. The columns are positional,
// so a new field has to be added at the same place in each row.
struct TPropRow {
  const char16_t* Name;
  TCSSProperty Prop;
  TCSSPropertyType Type;
  // Zero is also the value of cpbElementWidth, so a 0 in this column does not by itself say that
  // the property has no percentage base.
  uint8_t PercentBase;
  // Two neighbouring flags of one type: swapping them in a row still compiles. "color" has true,
  // false, so it inherits but a change needs no new layout; "width" has false, true.
  bool Inherited, AffectsLayout;
  // Null for types other than cptEnum, and also for two cptEnum rows, "contenteditable" and
  // "overflow". The keyword of "overflow" is resolved by its parts overflow-x and overflow-y,
  // which do have an enumeration.
  const TEnumNames* Enum;
  const char16_t* Prefix;
  // Refers to an array that lives as long as the local row table, so both passes of the build can
  // read it, but a row must not be kept beyond the function.
  std::initializer_list<const char16_t*> Parts;
};

}  // namespace

// Hands out the table without giving up ownership; the result is null before the build and stale
// after the release.
THtObjectDictionary* PropertyTable() { return gTable; }

// gTable is set before the first entry goes in and no lock is taken, so the build has to be
// complete before another thread looks up a property.
void BuildCSSPropertyTable() {
  // Building again would drop the entries other components have added, and lose the old table
  // without freeing it.
  if (gTable) return;
  // Row order is free: "font" stands before the rows of its parts, "margin" after them. The order
  // inside a parts list is not: Compile spreads one to four values as top, right, bottom, left, or
  // over the corners clockwise from top left, and two values as x, then y. "border" lists
  // shorthands as its parts, which ExpandWide follows down to the longhands. "border-top" and the
  // other sides list none, as Compile expands them by name. Ids without a row, such as cspFill,
  // are found only if another component adds an entry.
  const TPropRow rows[] = {
    {u"unknown", cspUnknown, cptNumber, 0, false, false, nullptr, u"", {}},
    {u"display", cspDisplay, cptEnum, 0, false, true, &EnumNames<TDisplayStyle>(), u"ds", {}},
    {u"float", cspFloat, cptEnum, 0, false, false, &EnumNames<TFloat>(), u"f", {}},
    {u"page", cspPage, cptNumber, 0, false, false, nullptr, u"", {}},
    {u"pointer-events", cspPointerEvents, cptEnum, 0, true, false, &EnumNames<TCSSPointerEvents>(), u"pe", {}},
    {u"size", cspSize, cptComplex, 0, false, false, nullptr, u"", {}},
    {u"position", cspPosition, cptEnum, 0, false, true, &EnumNames<TElementPosition>(), u"ep", {}},
    {u"column-rule", cspColumnRule, cptComplex, 0, false, true, nullptr, u"", {}},
    {u"column-gap", cspColumnGap, cptLength, cpbElementWidth, false, true, nullptr, u"", {}},
    {u"column-width", cspColumnWidth, cptLength, cpbElementWidth, false, true, nullptr, u"", {}},
    {u"column-count", cspColumnCount, cptNumber, 0, false, true, nullptr, u"", {}},
    {u"transition", cspTransition, cptComplex, 0, false, false, nullptr, u"", {}},
    {u"transition-delay", cspTransitionDelay, cptNumber, 0, false, false, nullptr, u"", {}},
    {u"contenteditable", cspContentEditable, cptEnum, 0, true, false, nullptr, u"", {}},
    {u"appearance", cspAppearance, cptEnum, 0, false, true, &EnumNames<TCSSAppearance>(), u"ca", {}},
    {u"min-width", cspMinWidth, cptLength, cpbContainerWidth, false, true, nullptr, u"", {}},
    {u"max-width", cspMaxWidth, cptLength, cpbContainerWidth, false, true, nullptr, u"", {}},
    {u"min-height", cspMinHeight, cptLength, cpbContainerHeight, false, true, nullptr, u"", {}},
    {u"max-height", cspMaxHeight, cptLength, cpbContainerHeight, false, true, nullptr, u"", {}},
    {u"line-height", cspLineHeight, cptLength, cpbFontSize, true, true, nullptr, u"", {}},
    {u"font", cspFont, cptComplex, cpbFontSize, false, true, nullptr, u"", {u"font-style", u"font-weight", u"font-size", u"font-family"}},
    {u"font-family", cspFontFamily, cptString, 0, true, true, nullptr, u"", {}},
    {u"text-indent", cspTextIndent, cptLength, cpbElementWidth, true, true, nullptr, u"", {}},
    {u"letter-spacing", cspLetterSpacing, cptLength, cpbElementWidth, false, true, nullptr, u"", {}},
    {u"border-spacing", cspBorderSpacing, cptLength, cpbElementWidth, false, true, nullptr, u"", {}},
    {u"left", cspLeft, cptLength, cpbContainerWidth, false, true, nullptr, u"", {}},
    {u"top", cspTop, cptLength, cpbContainerHeight, false, true, nullptr, u"", {}},
    {u"right", cspRight, cptLength, cpbContainerWidth, false, true, nullptr, u"", {}},
    {u"bottom", cspBottom, cptLength, cpbContainerHeight, false, true, nullptr, u"", {}},
    {u"margin-left", cspMarginLeft, cptLength, cpbContainerWidth, false, true, nullptr, u"", {}},
    {u"margin-top", cspMarginTop, cptLength, cpbContainerWidth, false, true, nullptr, u"", {}},
    {u"margin-right", cspMarginRight, cptLength, cpbContainerWidth, false, true, nullptr, u"", {}},
    {u"margin-bottom", cspMarginBottom, cptLength, cpbContainerWidth, false, true, nullptr, u"", {}},
    {u"margin", cspMargin, cptLength, cpbContainerWidth, false, true, nullptr, u"", {u"margin-top", u"margin-right", u"margin-bottom", u"margin-left"}},
    {u"padding-left", cspPaddingLeft, cptLength, cpbContainerWidth, false, true, nullptr, u"", {}},
    {u"padding-top", cspPaddingTop, cptLength, cpbContainerWidth, false, true, nullptr, u"", {}},
    {u"padding-right", cspPaddingRight, cptLength, cpbContainerWidth, false, true, nullptr, u"", {}},
    {u"padding-bottom", cspPaddingBottom, cptLength, cpbContainerWidth, false, true, nullptr, u"", {}},
    {u"padding", cspPadding, cptLength, cpbContainerWidth, false, true, nullptr, u"", {u"padding-top", u"padding-right", u"padding-bottom", u"padding-left"}},
    {u"width", cspWidth, cptLength, cpbContainerWidth, false, true, nullptr, u"", {}},
    {u"height", cspHeight, cptLength, cpbContainerHeight, false, true, nullptr, u"", {}},
    {u"table-layout", cspTableLayout, cptEnum, 0, false, true, &EnumNames<TCSSTableLayout>(), u"tl", {}},
    {u"text-overflow", cspTextOverflow, cptEnum, 0, false, false, &EnumNames<TCSSTextOverflow>(), u"to", {}},
    {u"draggable", cspDraggable, cptEnum, 0, false, false, &EnumNames<TCSSDraggable>(), u"dg", {}},
    {u"color", cspColor, cptColor, 0, true, false, nullptr, u"", {}},
    {u"text-decoration-color", cspTextDecorationColor, cptColor, 0, false, false, nullptr, u"", {}},
    {u"text-decoration-style", cspTextDecorationStyle, cptEnum, 0, false, false, &EnumNames<TCSSTextDecorationStyle>(), u"ts", {}},
    {u"text-decoration-line", cspTextDecorationLine, cptEnum, 0, false, false, &EnumNames<TCSSTextDecorationLine>(), u"tl", {}},
    {u"text-decoration", cspTextDecoration, cptComplex, 0, false, false, nullptr, u"", {u"text-decoration-line", u"text-decoration-color", u"text-decoration-style"}},
    {u"page-break-before", cspPageBreakBefore, cptEnum, 0, false, false, &EnumNames<TCSSPageBreak>(), u"pb", {}},
    {u"page-break-after", cspPageBreakAfter, cptEnum, 0, false, false, &EnumNames<TCSSPageBreak>(), u"pb", {}},
    {u"page-break-inside", cspPageBreakInside, cptEnum, 0, true, false, &EnumNames<TCSSPageBreak>(), u"pb", {}},
    {u"resize", cspResize, cptEnum, 0, false, false, &EnumNames<TElementResize>(), u"er", {}},
    {u"box-reflect", cspBoxReflect, cptComplex, 0, false, false, nullptr, u"", {}},
    {u"border", cspBorder, cptComplex, 0, false, true, nullptr, u"", {u"border-color", u"border-style", u"border-width"}},
    {u"border-radius", cspBorderRadius, cptLength, cpbElementWidth, false, false, nullptr, u"", {u"border-top-left-radius", u"border-top-right-radius", u"border-bottom-right-radius", u"border-bottom-left-radius"}},
    {u"border-top-left-radius", cspBorderTopLeftradius, cptLength, cpbElementWidth, false, false, nullptr, u"", {}},
    {u"border-top-right-radius", cspBorderTopRightRadius, cptLength, cpbElementWidth, false, false, nullptr, u"", {}},
    {u"border-bottom-left-radius", cspBorderBottomLeftRadius, cptLength, cpbElementWidth, false, false, nullptr, u"", {}},
    {u"border-bottom-right-radius", cspBorderBottomRightRadius, cptLength, cpbElementWidth, false, false, nullptr, u"", {}},
    {u"border-color", cspBorderColor, cptColor, 0, false, false, nullptr, u"", {u"border-top-color", u"border-right-color", u"border-bottom-color", u"border-left-color"}},
    {u"border-top-color", cspBorderTopColor, cptColor, 0, false, false, nullptr, u"", {}},
    {u"border-right-color", cspBorderRightColor, cptColor, 0, false, false, nullptr, u"", {}},
    {u"border-bottom-color", cspBorderBottomColor, cptColor, 0, false, false, nullptr, u"", {}},
    {u"border-left-color", cspBorderLeftColor, cptColor, 0, false, false, nullptr, u"", {}},
    {u"border-width", cspBorderWidth, cptLength, cpbElementWidth, false, true, nullptr, u"", {u"border-top-width", u"border-right-width", u"border-bottom-width", u"border-left-width"}},
    {u"border-top-width", cspBorderTopWidth, cptLength, cpbElementWidth, false, true, nullptr, u"", {}},
    {u"border-right-width", cspBorderRightWidth, cptLength, cpbElementWidth, false, true, nullptr, u"", {}},
    {u"border-bottom-width", cspBorderBottomWidth, cptLength, cpbElementWidth, false, true, nullptr, u"", {}},
    {u"border-left-width", cspBorderLeftWidth, cptLength, cpbElementWidth, false, true, nullptr, u"", {}},
    {u"border-style", cspBorderStyle, cptEnum, 0, false, true, &EnumNames<TLineStyle>(), u"ls", {u"border-top-style", u"border-right-style", u"border-bottom-style", u"border-left-style"}},
    {u"border-top-style", cspBorderTopStyle, cptEnum, 0, false, true, &EnumNames<TLineStyle>(), u"ls", {}},
    {u"border-right-style", cspBorderRightStyle, cptEnum, 0, false, true, &EnumNames<TLineStyle>(), u"ls", {}},
    {u"border-bottom-style", cspBorderBottomStyle, cptEnum, 0, false, true, &EnumNames<TLineStyle>(), u"ls", {}},
    {u"border-left-style", cspBorderLeftStyle, cptEnum, 0, false, true, &EnumNames<TLineStyle>(), u"ls", {}},
    {u"border-top", cspBorderTop, cptComplex, 0, false, false, nullptr, u"", {}},
    {u"border-right", cspBorderRight, cptComplex, 0, false, false, nullptr, u"", {}},
    {u"border-bottom", cspBorderBottom, cptComplex, 0, false, false, nullptr, u"", {}},
    {u"border-left", cspBorderLeft, cptComplex, 0, false, true, nullptr, u"", {}},
    {u"box-shadow", cspBoxShadow, cptComplex, 0, false, false, nullptr, u"", {}},
    {u"text-shadow", cspTextShadow, cptComplex, 0, true, false, nullptr, u"", {}},
    {u"flex-direction", cspFlexDirection, cptEnum, 0, false, true, &EnumNames<TCSSFlexDirection>(), u"fd", {}},
    {u"justify-content", cspJustifyContent, cptEnum, 0, false, true, &EnumNames<TCSSJustifyContent>(), u"jc", {}},
    {u"align-items", cspAlignItems, cptEnum, 0, false, true, &EnumNames<TCSSAlignItems>(), u"ai", {}},
    {u"align-self", cspAlignSelf, cptEnum, 0, false, true, &EnumNames<TCSSAlignItems>(), u"ai", {}},
    {u"flex-basis", cspFlexBasis, cptLength, cpbElementWidth, false, true, nullptr, u"", {}},
    {u"flex-grow", cspFlexGrow, cptNumber, 0, false, true, nullptr, u"", {}},
    {u"flex-shrink", cspFlexShrink, cptNumber, 0, false, true, nullptr, u"", {}},
    {u"flex-wrap", cspFlexWrap, cptEnum, 0, false, true, &EnumNames<TCSSFlexWrap>(), u"fw", {}},
    {u"flex", cspFlex, cptComplex, 0, false, true, nullptr, u"", {u"flex-grow", u"flex-shrink", u"flex-basis"}},
    {u"text-transform", cspTextTransform, cptEnum, 0, true, true, &EnumNames<TCSSTextTransform>(), u"ctt", {}},
    {u"cursor", cspCursor, cptEnum, 0, true, false, &EnumNames<TCSSCursor>(), u"ec", {}},
    {u"border-collapse", cspBorderCollapse, cptEnum, 0, true, false, &EnumNames<TBorderCollapse>(), u"bc", {}},
    {u"text-align", cspTextAlign, cptEnum, 0, true, true, &EnumNames<THAlign>(), u"th", {}},
    {u"font-size", cspFontSize, cptLength, cpbFontSize, true, true, nullptr, u"", {}},
    {u"font-style", cspFontStyle, cptEnum, 0, true, true, &EnumNames<TCSSFontStyle>(), u"cfs", {}},
    {u"font-weight", cspFontWeight, cptEnum, 0, true, true, &EnumNames<TCSSFontWeight>(), u"fw", {}},
    {u"opacity", cspOpacity, cptNumber, 0, false, false, nullptr, u"", {}},
    {u"list-style-type", cspListStyleType, cptEnum, 0, true, true, &EnumNames<TListStyleType>(), u"lst", {}},
    {u"list-style", cspListStyle, cptComplex, 0, true, true, nullptr, u"", {u"list-style-type"}},
    {u"box-sizing", cspBoxSizing, cptEnum, 0, false, false, &EnumNames<TBoxSizing>(), u"bs", {}},
    {u"vertical-align", cspVerticalAlign, cptEnum, 0, false, true, &EnumNames<TVAlign>(), u"va", {}},
    {u"overflow-x", cspOverflowX, cptEnum, 0, false, true, &EnumNames<TElementOverflow>(), u"eo", {}},
    {u"overflow-y", cspOverflowY, cptEnum, 0, false, true, &EnumNames<TElementOverflow>(), u"eo", {}},
    {u"overflow", cspOverflow, cptEnum, 0, false, true, nullptr, u"", {u"overflow-x", u"overflow-y"}},
    {u"background", cspBackground, cptComplex, 0, false, false, nullptr, u"", {}},
    {u"background-color", cspBackgroundColor, cptColor, 0, false, false, nullptr, u"", {}},
    {u"background-image", cspBackgroundImage, cptComplex, 0, false, false, nullptr, u"", {}},
    {u"background-position-x", cspBackgroundPositionX, cptLength, cpbElementWidth, false, false, nullptr, u"", {}},
    {u"background-position-y", cspbackgroundPositionY, cptLength, cpbElementHeight, false, false, nullptr, u"", {}},
    {u"background-position", cspBackgroundPosition, cptLength, cpbElementWidth, false, false, nullptr, u"", {u"background-position-x", u"background-position-y"}},
    {u"background-repeat", cspBackgroundRepeat, cptEnum, 0, false, false, &EnumNames<TBackgroundRepeat>(), u"br", {}},
    {u"background-attachment", cspBackgroundAttachment, cptEnum, 0, false, false, &EnumNames<TBackgroundAttachment>(), u"ba", {}},
    {u"background-origin", cspBackgroundOrigin, cptEnum, 0, false, false, &EnumNames<TBackgroundOrigin>(), u"bo", {}},
    {u"background-clip", cspBackgroundClip, cptEnum, 0, false, false, &EnumNames<TBackgroundOrigin>(), u"bo", {}},
    {u"background-size", cspBackgroundSize, cptComplex, 0, false, false, nullptr, u"", {}},
    {u"writing-mode", cspWritingMode, cptEnum, 0, true, false, &EnumNames<TCSSWritingMode>(), u"wm", {}},
    {u"content", cspContent, cptString, 0, false, false, nullptr, u"", {}},
    {u"transform", cspTransform, cptComplex, 0, false, false, nullptr, u"", {}},
    {u"transform-origin", cspTransformOrigin, cptLength, cpbElementWidth, false, false, nullptr, u"", {}},
    {u"visibility", cspVisibility, cptEnum, 0, false, false, &EnumNames<TCSSVisibility>(), u"cv", {}},
    {u"z-index", cspZIndex, cptNumber, 0, false, false, nullptr, u"", {}},
    {u"direction", cspDirection, cptEnum, 0, true, true, &EnumNames<TCSSDirection>(), u"cd", {}},
    {u"word-wrap", cspWordWrap, cptEnum, 0, true, true, &EnumNames<TCSSWordWrap>(), u"ww", {}},
    {u"word-break", cspWordBreak, cptEnum, 0, true, true, &EnumNames<TCSSWordBreak>(), u"wb", {}},
    {u"break-after", cspBreakAfter, cptEnum, 0, false, false, &EnumNames<TCSSBreakAfter>(), u"cba", {}},
    {u"white-space", cspWhiteSpace, cptEnum, 0, true, true, &EnumNames<TWhiteSpace>(), u"ws", {}},
    {u"zoom", cspZoom, cptNumber, 0, false, true, nullptr, u"", {}},
    {u"filter", cspFilter, cptComplex, 0, false, false, nullptr, u"", {}},
    {u"hyphens", cspHyphens, cptEnum, 0, true, false, &EnumNames<TCSSHyphens>(), u"ch", {}},
    {u"tab-stops", cspTabStops, cptComplex, 0, false, false, nullptr, u"", {}},
    {u"tab-interval", cspTabInterval, cptLength, cpbElementWidth, false, false, nullptr, u"", {}},
    {u"animation", cspAnimation, cptComplex, 0, false, false, nullptr, u"", {}},
    {u"animation-name", cspAnimationName, cptString, 0, false, false, nullptr, u"", {}},
    {u"animation-duration", cspAnimationDuration, cptNumber, 0, false, false, nullptr, u"", {}},
    {u"animation-timing-function", cspAnimationTimingFunction, cptEnum, 0, false, false, &EnumNames<TCSSTiming>(), u"tm", {}},
    {u"clear", cspClear, cptString, 0, false, false, nullptr, u"", {}},
    {u"counter-reset", cspCounterReset, cptComplex, 0, false, false, nullptr, u"", {}},
    {u"counter-increment", cspCounterIncrement, cptString, 0, false, false, nullptr, u"", {}},
    {u"transition-duration", cspTransitionDuration, cptNumber, 0, false, false, nullptr, u"", {}},
    {u"word-spacing", cspWordSpacing, cptLength, cpbFontSize, false, true, nullptr, u"", {}},
    {u"list-style-position", cspListStylePosition, cptEnum, 0, true, true, &EnumNames<TCSSListStylePosition>(), u"lsp", {}},
    {u"mask-image", cspMaskImage, cptComplex, 0, false, false, nullptr, u"", {}},
    {u"outline", cspOutline, cptComplex, 0, false, false, nullptr, u"", {u"outline-style", u"outline-color", u"outline-width"}},
    {u"outline-color", cspOutlineColor, cptColor, 0, false, false, nullptr, u"", {}},
    {u"outline-style", cspOutlineStyle, cptEnum, 0, false, false, &EnumNames<TLineStyle>(), u"ls", {}},
    {u"outline-width", cspOutlineWidth, cptLength, cpbElementWidth, false, false, nullptr, u"", {}},
    {u"outline-offset", cspOutlineOffset, cptLength, cpbElementWidth, false, false, nullptr, u"", {}},
    {u"font-feature-settings", cspFontFeatureSettings, cptComplex, 0, true, false, nullptr, u"", {}},
    {u"font-kerning", cspFontKerning, cptEnum, 0, false, false, &EnumNames<TFontKerningMode>(), u"km", {}},
  };
  // The key is read from each entry's own Name field, so a name must be set before the entry is
  // added and must not change afterwards.
  gTable = new THtObjectDictionary(511, true, HtKeyField<&TCSSPropRec::Name>);
  for (const TPropRow& r : rows) {
    // Opacity and zoom are factors whose neutral value is 1; the other rows default to 0. The rows
    // have no column for the default, so a property that needs a different one has to be named
    // here.
    const bool one = r.Prop == cspOpacity || r.Prop == cspZoom;
    auto* rec = new TCSSPropRec(r.Name, r.Prop, r.Type, r.PercentBase, r.Inherited, r.AffectsLayout, one ? 1 : 0);
    // Without this call EnumType stays null, and CompileValue then gives a cptEnum value the code
    // 0 without looking at its keyword.
    if (r.Enum) rec->SetEnum(r.Prefix, r.Enum);
    // The table takes the record over. Names must be unique among the rows, since a later record
    // replaces an earlier one of the same name.
    gTable->AddObject(rec);
  }
  // Shorthands get their parts once every part is in the table.
  for (const TPropRow& r : rows)
    if (r.Parts.size()) {
      // Not null, because the first pass has stored a record for each row.
      TCSSPropRec* rec = LookupPropRec(r.Name);
      // A misspelt part is dropped without notice and changes how the shorthand expands: "padding"
      // with three parts instead of four would fail the size test in Compile and be kept whole
      // rather than spread over the sides.
      for (const char16_t* p : r.Parts) rec->AddPart(p);
    }
  // Cached last, when its row is sure to be in the table. Compile skips values that carry this
  // entry, with the exception of "inset", which it expands itself.
  gUnknown = LookupPropRec(u"unknown");
}

// Frees the entries too, so PropRec pointers in compiled values and pointers in Parts must no
// longer be used. A second call does no harm. A later build starts from the built-in rows only,
// and other components have to add their entries again.
void FreeCSSPropertyTable() {
  delete gTable;
  gTable = nullptr;
  // The entry was freed with the table; left set, FindPropRec would return a dangling pointer
  // instead of null.
  gUnknown = nullptr;
}

// ARec must be allocated with new and have its Name set. Add entries before style text that uses
// them is compiled: a value compiled earlier holds the "unknown" entry, and Compile does not look
// a value up again once its PropRec is set.
void AddCSSProperty(TCSSPropRec* ARec) {
  // Lets a component register first, whatever the start-up order. An entry with parts needs the
  // table earlier still, since AddPart finds nothing before the build.
  BuildCSSPropertyTable();
  gTable->AddObject(ARec);
}

// Unlike FindPropRec this tells a missing name from a known one, which AddPart relies on.
TCSSPropRec* LookupPropRec(StringView AName) {
  if (!gTable) return nullptr;
  const Integer len = Integer(AName.size());
  // Buffer and length are passed as they are, so the view needs no terminator and no String is
  // made. The hash comes from the table's own function, to agree with that of the stored keys.
  // Case counts: "Color" misses the entry "color", which is why CompileValue lower-cases the name
  // first.
  const Integer i = gTable->IndexOfKeyBuf(gTable->HashFunc(AName.data(), len), AName.data(), len);
  // Slot 0 is a valid hit; only a negative index means not found. The cast is unchecked and relies
  // on the table holding nothing but TCSSPropRec objects.
  return i >= 0 ? static_cast<TCSSPropRec*>(gTable->Slots[size_t(i)].Value) : nullptr;
}

// A misspelt name such as "colr" yields the entry with cspUnknown, so callers can read Prop
// without a null test once the table is built. Before that the result is null, which CompileValue
// reports as failure for a declaration that has a name and a value.
TCSSPropRec* FindPropRec(StringView AName) {
  TCSSPropRec* r = LookupPropRec(AName);
  return r ? r : gUnknown;
}
