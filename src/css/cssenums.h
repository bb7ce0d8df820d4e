// The keyword enumerations of the CSS engine and the small sets built on them.
//
// Member order is the ordinal that compiled declarations, streams and scripts
// store: never reorder. A keyword names the member whose name less its prefix
// equals the keyword once hyphens are dropped, ASCII case ignored (KeywordToEnum),
// so the members are declared with VM_ENUM to keep their names.
#pragma once

#include "rtl/enumnames.h"

VM_ENUM(TBackgroundAttachment, uint8_t, baScroll, baFixed)
VM_ENUM(TBackgroundOrigin, uint8_t, boPaddingBox, boBorderBox, boContentBox)
VM_ENUM(TBackgroundRepeat, uint8_t, brRepeat, brRepeatX, brRepeatY, brNoRepeat)
VM_ENUM(TBorderCollapse, uint8_t, bcSeparate, bcCollapse)
VM_ENUM(TBoxSizing, uint8_t, bsContentbox, bsBorderbox, bsPaddingbox)
VM_ENUM(TCSSAlignItems, uint8_t, aiNormal, aiFlexStart, aiFlexEnd, aiCenter, aiStretch, aiBaseLine, aiInherit)
VM_ENUM(TCSSAppearance, uint8_t, caNone, caButton, caCheckbox, caRadio)
VM_ENUM(TCSSBreakAfter, uint8_t, cbaAuto, cbaAvoid, cbaAlways, cbaAll, cbaAvoidPage, cbaPage, cbaLeft, cbaRight,
        cbaRecto, cbaVerso, cbaAvoidColumn, cbaColumn, cbaAvoidRegion, cbaRegion)
VM_ENUM(TCSSCursor, uint8_t, ecAuto, ecCrossHair, ecDefault, ecPointer, ecText, ecHelp, ecWResize, ecEResize,
        ecNResize, ecSResize)
VM_ENUM(TCSSDirection, uint8_t, cdLTR, cdRTL)
VM_ENUM(TCSSDraggable, uint8_t, dgFalse, dgTrue, dgAuto)
VM_ENUM(TCSSFlexDirection, uint8_t, fdRow, fdRowReverse, fdColumn, fdColumnReverse)
VM_ENUM(TCSSFlexWrap, uint8_t, fwNowrap, fwWrap, fwReverse)
VM_ENUM(TCSSFontStyle, uint8_t, cfsNormal, cfsItalic, cfsOblique)
VM_ENUM(TCSSFontWeight, uint8_t, fwNormal, fwBold, fwLighter, fwBolder, fw100, fw200, fw300, fw400, fw500, fw600,
        fw700, fw800, fw900)
VM_ENUM(TCSSHyphens, uint8_t, chNone, chManual, chAuto)
VM_ENUM(TCSSJustifyContent, uint8_t, jcFlexStart, jcFlexEnd, jcCenter, jcSpaceBetween, jcSpaceAround)
VM_ENUM(TCSSListStylePosition, uint8_t, lspOutside, lspInside)
VM_ENUM(TCSSOrientation, uint8_t, coPortrait, coLandscape, coDefault)
VM_ENUM(TCSSPageBreak, uint8_t, pbAuto, pbAlways, pbAvoid, pbLeft, pbRight)
VM_ENUM(TCSSPointerEvents, uint8_t, peAuto, peNone)
VM_ENUM(TCSSTableLayout, uint8_t, tlAuto, tlFixed)
VM_ENUM(TCSSTextDecorationLine, uint8_t, tlNone, tlUnderline, tlOverLine, tlLineThrough)
VM_ENUM(TCSSTextDecorationStyle, uint8_t, tsSolid, tsDouble, tsDotted, tsDashed, tsWavy)
VM_ENUM(TCSSTextOverflow, uint8_t, toClip, toEllipsis)
VM_ENUM(TCSSTextTransform, uint8_t, cttNone, cttLowerCase, cttUpperCase, cttCapitalize)
VM_ENUM(TCSSTiming, uint8_t, tmEase, tmEaseIn, tmEaseOut, tmEaseInOut, tmLinear)
VM_ENUM(TCSSVisibility, uint8_t, cvVisible, cvHidden)
VM_ENUM(TCSSWordBreak, uint8_t, wbNormal, wbBreakWord, wbBreakAll, wbKeepAll, wbHyphens)
VM_ENUM(TCSSWordWrap, uint8_t, wwNormal, wwBreakWord)
VM_ENUM(TCSSWritingMode, uint8_t, wmHorizontalTB, wmVerticalRL, wmVerticalLR, wmSidewaysRL, wmSidewaysLR)
VM_ENUM(TDisplayStyle, uint8_t, dsInline, dsBlock, dsInlineBlock, dsNone, dsTable, dsTableRow, dsTableRowGroup,
        dsTableCell, dsListItem, dsFlex, dsInlineFlex, dsInlineTable)
VM_ENUM(TElementOverflow, uint8_t, eoVisible, eoHidden, eoScroll, eoAuto)
VM_ENUM(TElementPosition, uint8_t, epStatic, epRelative, epAbsolute, epFixed, epRunning)
VM_ENUM(TElementResize, uint8_t, erNone, erBoth, erHorizontal, erVertical)
VM_ENUM(TFloat, uint8_t, fNone, fLeft, fRight, fFootNote)
VM_ENUM(TFontKerningMode, uint8_t, kmAuto, kmNormal, kmNone)
VM_ENUM(THAlign, uint8_t, thInherit, thStart, thEnd, thLeft, thRight, thCenter, thJustify, thXCenter)
VM_ENUM(TLineStyle, uint8_t, lsNone, lsHidden, lsSolid, lsDotted, lsDashed, lsDouble, lsGroove, lsRidge, lsInset,
        lsOutset)
VM_ENUM(TListStyleType, uint8_t, lstCircle, lstNone, lstDisc, lstSquare, lstDecimal, lstLowerAlpha, lstUpperAlpha,
        lstLowerLatin, lstUpperLatin, lstLowerRoman, lstUpperRoman)
VM_ENUM(TVAlign, uint8_t, vaBaseLine, vaTop, vaBottom, vaMiddle, vaSub, vaSuper, vaTextTop, vaTextBottom)
VM_ENUM(TWhiteSpace, uint8_t, wsNormal, wsNowrap, wsPre, wsPreLine, wsPreWrap)

// Media types of an @media rule.
VM_ENUM(TCSSMedia, uint8_t, cmAll, cmAural, cmBraille, cmHandheld, cmPrint, cmProjection, cmScreen, cmTV, cmUnknown)
using TCSSMediaTypes = TSet<TCSSMedia, 16>;

// Pseudo-classes and pseudo-elements (pcBefore, pcAfter, pcMarker); a set of them
// is a 32-bit mask, bit n = member n.
VM_ENUM(TCSSPseudoClass, uint8_t, pcNone, pcLink, pcHover, pcActive, pcVisited, pcFocus, pcBefore, pcAfter,
        pcFirstLetter, pcFirstChild, pcLastChild, pcOnlyChild, pcNthChild, pcNthOfType, pcFirstOfType, pcChecked,
        pcEmpty, pcTarget, pcValid, pcInvalid, pcSelection, pcOnlyOfType, pcMarker, pcFocusWithin, pcUnknown)
using TCSSPseudo = TSet<TCSSPseudoClass, 32>;
// The pseudo-elements among the members.
inline constexpr TCSSPseudo PseudoElements{pcBefore, pcAfter, pcMarker};
// The pseudo-classes that follow from an element's place among its siblings (and
// :empty, from its children): an insert or a removal changes them on neighbours.
inline constexpr TCSSPseudo StructuralPseudoClasses{pcFirstChild, pcLastChild, pcOnlyChild, pcNthChild,
                                                    pcNthOfType, pcFirstOfType, pcOnlyOfType, pcEmpty};

// The state flags of a styled node, shared with the render tree.
VM_ENUM(TElementFlag, uint8_t, efDrag, efDragMoved, efHasFloatElements, efHasAnimatedImages, efHSizeTracking,
        efVSizeTracking, efPBBeforeProcessed, efPBAfterProcessed, efPBInsideProcessed, efDrawn, efCompletelyDrawn,
        efSelfStyleProcessed, efDesignerSelected, efChecked, efMultiClass, efLineBreak, efHasBlockElements,
        efHasBackground, efHasBorder, efVisible, efStyleCalculated, efHasCounters, efHasOutOfFlowElements, efText,
        efSpellChecked, efDestroying, efStackingContext, efTableCell, efVertical, efVMProcessed, efStyleShared,
        // The node's extras hold overflow data (set where it is made, cleared
        // with the extras): most nodes answer without looking the extras up.
        efHasOverflowData)
using TElementFlags = TSet<TElementFlag, 32>;

// What a computed style holds in summary (border, margin, padding, background).
VM_ENUM(TCSSGeneralProperty, uint8_t, cgBorder, cgMargin, cgPadding, cgBackground)
using TCSSGeneralProperties = TSet<TCSSGeneralProperty, 8>;

// Background sizing, gradient directions and transform kinds of the structured
// values (backgrounds, transforms).
VM_ENUM(TBackgroundSize, uint8_t, bsAuto, bsSize, bsCover, bsContain)
VM_ENUM(TGradientDirection, uint8_t, gsTop, gsLeft, gsRight, gsBottom, gsTopLeft, gsTopRight, gsBottomLeft,
        gsBottomRight)
VM_ENUM(TTransformType, uint8_t, ttNone, ttTranslate, ttTranslateX, ttTranslateY, ttTranslateZ, ttTranslate3d,
        ttRotate, ttRotateX, ttSkew, ttScale, ttScaleX, ttScaleY, ttMatrix)

// Units of a CSS length (TMeasure) and of number tokens.
VM_ENUM(TMeasureUnit, uint8_t, muPX, muPercent, muIN, muMM, muPt, muCM, muEM, muEX, muPC, muMS, muS, muREM, muVW,
        muVH, muDeg, muNone)
// State of a TMeasure: mfNotAuto means the measure holds a value.
VM_ENUM(TMeasureFlag, uint8_t, mfNotAuto, mfInherit, mfInitial, mfLeft, mfRight, mfCenter, mfTop, mfBottom, mfChanged,
        mfZero)
using TMeasureFlags = TSet<TMeasureFlag, 16>;
