// The typed getters of the computed style for sizes, margins, paddings, borders,
// outline, transforms, shadows, background positions and paging.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/colors.h"
#include "core/textutils.h"
#include "css/elementstyle.h"
#include "css/numconv.h"
#include "css/stylednode.h"
#include "rtl/sysutils.h"

namespace {

TStyledHTMLNode* ContainerOf(const TStyledHTMLNode* N) { return N ? N->Container() : nullptr; }
// The base of a box's own sizes, insets and margins.
TStyledHTMLNode* BoxContainerOf(TStyledHTMLNode* N) { return N ? N->InsetContainer() : nullptr; }
// Gives the address of the box's field, not its value: a measure with this base reads the width at
// the time it is asked for pixels. Null passes through, so calls can be nested without tests.
const Single* WidthOf(TStyledHTMLNode* N) { return N ? &N->AnchoredBox().InnerWidth : nullptr; }
const Single* HeightOf(TStyledHTMLNode* N) { return N ? &N->AnchoredBox().InnerHeight : nullptr; }

// The measure a held length declaration decoded, given to the asking style.
void TakeMeasure(TMeasure& M, const TMeasure& D) {
  // Style and Parent are left as they are. The declaration knows neither the element's font nor
  // its percentage base, so both must come from the style that asks.
  M.FValue = D.FValue;
  M.FMUnit = D.FMUnit;
  M.Flags = D.Flags;
  M.Calc = D.Calc;
}

void SetPxMeasure(TMeasure& M, Single V) {
  M.FValue = V;
  M.FMUnit = muPX;
  // Replaces all flags, so a mark such as mfInitial or mfZero does not survive the new value.
  M.Flags = {mfNotAuto};
  M.Calc = nullptr;
}

// A cursor over a declaration's tokens at Index (past the end when missing).
TCSSTokenSequence TokensAt(PCSSValue D, Integer Index) {
  TCSSTokenSequence ts;
  ts.Init(&D->Tokens);
  // Init puts the cursor on the first token and Next moves it on; callers must test for the end
  // before they read.
  ts.Next(Index);
  return ts;
}

bool IsLineStyle(const TCSSToken& T, Integer& K) {
  return T.CType == ctIdent && KeywordToEnum<TLineStyle>(u"ls", T.Name, K);
}

// A keyword code of a line-style longhand, lsNone when out of range or inherit.
TLineStyle LineStyleCode(PCSSValue D) {
  const Cardinal c = D->Code();
  return c <= lsOutset ? TLineStyle(c) : lsNone;
}

// The side numbers used throughout: 0 top, 1 right, 2 bottom, 3 left. The four tables run in
// parallel, and the same number is added to keMargin, kePadding and keBorder, so the order must
// not change.
const TCSSProperty kSideShorthand[4] = {cspBorderTop, cspBorderRight, cspBorderBottom, cspBorderLeft};
const TCSSProperty kSideStyle[4] = {cspBorderTopStyle, cspBorderRightStyle, cspBorderBottomStyle, cspBorderLeftStyle};
const TCSSProperty kSideColor[4] = {cspBorderTopColor, cspBorderRightColor, cspBorderBottomColor, cspBorderLeftColor};
const TCSSProperty kSideWidth[4] = {cspBorderTopWidth, cspBorderRightWidth, cspBorderBottomWidth, cspBorderLeftWidth};

// The width of a width keyword of a border or outline shorthand; 0 for others.
Single WidthKeyword(const String& Name) {
  // The words are compared exactly. 0 is free to mean "no width keyword" because none of the three
  // is 0.
  if (Name == u"thin") return 1;
  if (Name == u"medium") return 3;
  if (Name == u"thick") return 5;
  return 0;
}

// Scans a border or outline shorthand for its width: none leaves M unset, a
// width keyword or a length sets it, a colour function is passed over.
void ShorthandWidth(PCSSValue D, TMeasure& M) {
  // In "solid 2px red" solid has no width and is passed over, then 2px is decoded and the scan
  // ends. A shorthand without a width, such as "solid red", leaves M auto, and the callers choose
  // what that means.
  TCSSTokenSequence ts;
  ts.Init(&D->Tokens);
  for (; ts.T; ts.Next(1)) {
    const TCSSToken& t = *ts.T;
    if (t.CType == ctIdent) {
      if (t.Name == u"none") return;
      if (const Single w = WidthKeyword(t.Name); w > 0) {
        SetPxMeasure(M, w);
        return;
      }
    } else if (t.CType == ctNumber || t.CType == ctDimension) {
      M.Decode(ts);
      return;
    } else if (t.CType == ctFunction) {
      Cardinal c;
      // Takes the cursor over the arguments; the 1 of "rgb(1, 2, 3) 4px" would otherwise be read
      // as the width.
      ts.ReadColor(c);
      if (!ts.T) return;
    }
  }
}

bool IsCurrentColor(const TCSSToken& T) { return T.CType == ctIdent && SameText(T.Name, u"currentcolor"); }

// The colour of the style's element, which currentColor names.
Cardinal CurrentColor(const TBaseElementStyle& S) {
  // Opaque black stands when GetColorProp leaves the variable alone.
  Cardinal c = 0xFF000000;
  S.GetColorProp(cspColor, c, true, S.Transitions() != nullptr);
  return c;
}

// A border or outline colour declaration's own colour (currentColor read).
Cardinal DeclaredColor(const TBaseElementStyle& S, PCSSValue D) {
  // currentColor cannot be resolved in the declaration, since it depends on the element, so it is
  // looked up at each call. Other colours come ready from Code().
  return !D->Tokens.empty() && IsCurrentColor(D->Tokens[0]) ? CurrentColor(S) : D->Code();
}

// Scans a border or outline shorthand of S for its colour.
bool ShorthandColor(const TBaseElementStyle& S, PCSSValue D, Cardinal& Res) {
  // Res is written only on success, so a caller puts its default there first and may ignore the
  // answer.
  TCSSTokenSequence ts;
  ts.Init(&D->Tokens);
  for (; ts.T; ts.Next(1)) {
    TCSSToken& t = *ts.T;
    Integer k;
    if (t.CType == ctIdent) {
      // Style words and colours are both identifiers, so the style words are sorted out before a
      // colour is tried.
      if (IsLineStyle(t, k)) continue;
      if (IsCurrentColor(t)) {
        Res = CurrentColor(S);
        return true;
      }
      // A width keyword such as thin is no colour: it gives clHtInvalid and the scan goes on.
      const Cardinal c = CSSTokenColor(t);
      if (c != clHtInvalid) {
        Res = c;
        return true;
      }
    } else if (t.CType == ctHash || t.CType == ctFunction) {
      // A copy, so that a failed read cannot spoil the caller's default.
      Cardinal c = Res;
      if (ts.ReadColor(c)) {
        Res = c;
        return true;
      }
      // A failed read may have used up the tokens; the loop must not step on from there.
      if (!ts.T) break;
    }
  }
  return false;
}

TLineStyle ShorthandStyle(PCSSValue D) {
  // The style may stand anywhere in the shorthand, so "2px solid red" and "solid 2px" both give
  // lsSolid.
  for (const TCSSToken& t : D->Tokens) {
    Integer k;
    if (IsLineStyle(t, k)) return TLineStyle(k);
  }
  return lsNone;
}

// The line style of side Side that V, the first of its longhand Y, the
// border-style and border shorthands and the side's shorthand, gives.
TLineStyle DeclaredSideStyle(PCSSValue V, TCSSProperty Y, Integer Side) {
  const TCSSProperty id = V->PropRec->Prop;
  if (id == Y) return LineStyleCode(V);
  if (id == cspBorderStyle) {
    const Integer n = Integer(V->Tokens.size());
    if (n == 0) return lsNone;
    // With two values the remainder shares them out: "solid dashed" gives top 0, right 1, bottom 2
    // % 2 = 0 and left 3 % 2 = 1. With four values each side has its own.
    const Integer i = Side == 0 || n == 1 ? 0 : Side % n;
    Integer k;
    return IsLineStyle(V->Tokens[size_t(i)], k) ? TLineStyle(k) : lsNone;
  }
  return ShorthandStyle(V);
}

// The width that V, the first of border-width, the side's longhand W and the
// shorthands, gives a side, into M.
void DeclaredSideWidth(PCSSValue V, TCSSProperty W, TMeasure& M) {
  const TCSSProperty id = V->PropRec->Prop;
  // These two carry a measure that is already decoded; border and the side shorthands have to be
  // scanned.
  if (id == cspBorderWidth || id == W)
    TakeMeasure(M, V->Measure);
  else
    ShorthandWidth(V, M);
}

}  // namespace

// ---- Sizes and offsets -----------------------------------------------------------

const Single* TBaseElementStyle::AreaWidth() {
  // A fixed box's percentages are of the viewport (the page when paged).
  if (fPosition == epFixed && FElement && FElement->Parent()) return FElement->GetPageWidth();
  TStyledHTMLNode* c = BoxContainerOf(FElement);
  // Only an absolutely positioned box with a container other than itself needs the computed area
  // below. Everything else is measured against the container's inner width, or gets null without a
  // container.
  if (!c || fPosition != epAbsolute || c == FElement) return WidthOf(c);
  // The sum exists in no box field, so it is stored in the style's rare block to give the measure
  // something lasting to point at. Each call refreshes it, also for measures taken earlier. An
  // inner width of 300 with an InnerDeltaX of 20 and a scroll bar of 17 gives 303.
  Single& w = Rare().AreaWidth;
  w = c->Box().InnerWidth + c->InnerDeltaX() - Single(c->VScrollBarWidth());
  return &w;
}

const Single* TBaseElementStyle::AreaHeight() {
  if (fPosition == epFixed && FElement && FElement->Parent()) return FElement->GetPageHeight();
  TStyledHTMLNode* c = BoxContainerOf(FElement);
  if (!c || fPosition != epAbsolute || c == FElement) return HeightOf(c);
  // As for the width, but here it is the horizontal scroll bar that takes its height from the
  // area.
  Single& h = Rare().AreaHeight;
  h = c->Box().InnerHeight + c->InnerDeltaY() - Single(c->HScrollBarHeight());
  return &h;
}

// Whether GetMeasureProp drops the base of an undeclared property unread, so
// that it need not be found: layout asks every box for sizes few declare. An
// absolute box's base is refreshed in its rare block, which measures taken
// before may still read.
bool TBaseElementStyle::BaseUnread(TCSSProperty PropID) const {
  // A running transition may give a value to an undeclared property, so with transitions the base
  // counts as read.
  return !Declared(PropID) && !Transitions() && fPosition != epAbsolute;
}

TMeasure TBaseElementStyle::Width() {
  TMeasure m;
  const Single* base = nullptr;
  // The topmost element has no container to refer to and takes the page's width.
  if (FElement && !BaseUnread(cspWidth)) base = FElement->Parent() ? AreaWidth() : FElement->GetPageWidth();
  GetMeasureProp(cspWidth, m, base, false, true);
  return m;
}

TMeasure TBaseElementStyle::Height() {
  TMeasure m;
  const Single* base = nullptr;
  if (FElement && !BaseUnread(cspHeight)) {
    if (!FElement->Parent()) {
      base = FElement->GetPageHeight();
    } else if (fDisplay == dsTableCell) {
      // The table's height: the row's container, or one level further up (a row group).
      TStyledHTMLNode* c = ContainerOf(ContainerOf(FElement));
      // A cell's row may sit directly in the table or in a row group. If the container above the
      // row is not the table, one more step up reaches it. The helpers accept null, so a broken
      // chain ends in a null base.
      if (c && !(c->BaseStyle() && c->BaseStyle()->fDisplay == dsTable)) c = ContainerOf(c);
      base = HeightOf(c);
    } else {
      base = AreaHeight();
    }
  }
  GetMeasureProp(cspHeight, m, base, false, true);
  return m;
}

TMeasure TBaseElementStyle::MinWidth() {
  TMeasure m;
  const Single* base = nullptr;
  // A box with position running is measured against the root element's inner width instead of its
  // container's.
  if (!BaseUnread(cspMinWidth))
    base = fPosition == epRunning && FElement ? WidthOf(FElement->RootElement()) : AreaWidth();
  GetMeasureProp(cspMinWidth, m, base, false, true);
  return m;
}

TMeasure TBaseElementStyle::MaxWidth() {
  TMeasure m;
  const Single* base = nullptr;
  // The same choice of base as in MinWidth; the two must agree, or percentages of minimum and
  // maximum would refer to different widths.
  if (!BaseUnread(cspMaxWidth))
    base = fPosition == epRunning && FElement ? WidthOf(FElement->RootElement()) : AreaWidth();
  GetMeasureProp(cspMaxWidth, m, base, false, true);
  return m;
}

TMeasure TBaseElementStyle::MinHeight() {
  TMeasure m;
  GetMeasureProp(cspMinHeight, m, BaseUnread(cspMinHeight) ? nullptr : AreaHeight(), false, true);
  return m;
}

TMeasure TBaseElementStyle::MaxHeight() {
  TMeasure m;
  // The nearest container whose height is known, or the topmost.
  TStyledHTMLNode* c = BoxContainerOf(FElement);
  // Climbs while the height of the container is neither fixed nor known, since a percentage of it
  // would mean nothing yet. A node without a container, or one that is its own, ends the climb.
  while (c && !(c->Box().SizeFlags & (sfHeightFixed | sfHeightKnown))) {
    TStyledHTMLNode* up = c->Container();
    if (!up || up == c) break;
    c = up;
  }
  // If the loop did not move, AreaHeight is used, which also handles fixed and absolute boxes.
  // After a climb the base is the inner height of the container found.
  GetMeasureProp(cspMaxHeight, m, c == BoxContainerOf(FElement) ? AreaHeight() : HeightOf(c), false, true);
  return m;
}

// For properties whose base is a plain box field and costs nothing to find, so the base is passed
// without asking BaseUnread.
#define VM_OWN_MEASURE(Getter, Prop, Base)      \
  TMeasure TBaseElementStyle::Getter() {        \
    TMeasure m;                                 \
    GetMeasureProp(Prop, m, Base, false, true); \
    return m;                                   \
  }
// A flex basis refers to the container's width; the three below it refer to the element's own box.
VM_OWN_MEASURE(FlexBasis, cspFlexBasis, WidthOf(ContainerOf(FElement)))
VM_OWN_MEASURE(ColumnWidth, cspColumnWidth, WidthOf(FElement))
VM_OWN_MEASURE(BackgroundPositionX, cspBackgroundPositionX, WidthOf(FElement))
VM_OWN_MEASURE(BackgroundPositionY, cspbackgroundPositionY, HeightOf(FElement))
#undef VM_OWN_MEASURE

namespace {

// Whether TMeasure::GetPx reads the measure's percentage base: a percentage,
// calc() or a number without a length unit.
bool ReadsBase(const TMeasure& M) {
  // A plain zero is zero of any base. This test comes before the one for Calc, but lets calc()
  // through, whose flags do not settle its result.
  if (M.GetAuto() || (M.Flags.Contains(mfZero) && !M.Calc)) return false;
  if (M.Calc) return true;
  switch (M.FMUnit) {
    case muPX:
    case muIN:
    case muMM:
    case muPt:
    case muCM:
    case muEM:
    case muEX:
    case muPC:
    case muREM:
    case muVW:
    case muVH:
      return false;
    // Percentages and bare numbers land here. A unit missing from the list above also counts as
    // reading the base: that costs a search but cannot give a wrong length.
    default:
      return true;
  }
}

}  // namespace

// An inset is a length nearly always: the base (for an absolute box a climb to
// its positioned ancestor) is found only for a value that reads it.
#define VM_INSET(Getter, Prop, Base)               \
  TMeasure TBaseElementStyle::Getter() {           \
    TMeasure m;                                    \
    GetMeasureProp(Prop, m, nullptr, false, true); \
    if (ReadsBase(m)) m.Parent = Base;             \
    return m;                                      \
  }
// The last argument is pasted into the getter behind the ReadsBase test, so AreaWidth runs only
// when it is needed: "left: 10px" never climbs to the container, "left: 50%" does.
VM_INSET(Left, cspLeft, AreaWidth())
VM_INSET(Right, cspRight, AreaWidth())
VM_INSET(Top, cspTop, AreaHeight())
VM_INSET(Bottom, cspBottom, AreaHeight())
#undef VM_INSET

TMeasure TBaseElementStyle::ColumnGap() {
  TMeasure m;
  GetMeasureProp(cspColumnGap, m, WidthOf(FElement), false, true);
  if (!Declared(cspColumnGap)) {
    // The default gap is one em, so it follows the font size: 16 px in a 16 px font. It is written
    // over whatever GetMeasureProp left in the measure.
    m.FValue = 1;
    m.FMUnit = muEM;
    m.Flags = {mfNotAuto};
  }
  return m;
}

TMeasure TBaseElementStyle::BorderSpacingX() {
  TMeasure m;
  GetMeasureProp(cspBorderSpacing, m, HeightOf(FElement), false, true);
  return m;
}

TMeasure TBaseElementStyle::BorderSpacingY() {
  TMeasure m;
  GetMeasureProp(cspBorderSpacing, m, HeightOf(FElement), false, true);
  // "4px 8px" gives 4 horizontally and 8 vertically. With a single value the measure read above
  // stands, so both directions are equal.
  if (const PCSSValue d = Declared(cspBorderSpacing) ? GetProp(cspBorderSpacing) : nullptr; d && d->Tokens.size() > 1) {
    TCSSTokenSequence ts = TokensAt(d, 1);
    m.Decode(ts);
  }
  return m;
}

// ---- Margins and paddings ------------------------------------------------------------

namespace {

// Not declared: 0 px, valued and initial (left and right also zero).
void ZeroEdge(TMeasure& M, TBaseElementStyle* S, const Single* Base, bool Horizontal) {
  // The starting point of each margin and padding getter: returned as it is when nothing is
  // declared, otherwise overwritten. TakeMeasure replaces the flags whole, so the marks set here
  // do not stick to a declared value. The base is set in either case.
  M.Init(S);
  M.FMUnit = muPX;
  M.Flags = Horizontal ? TMeasureFlags{mfNotAuto, mfInitial, mfZero} : TMeasureFlags{mfNotAuto, mfInitial};
  M.Parent = Base;
}

}  // namespace

// Percentages of all four margins, top and bottom included, are of the area's width. A
// transition's current value goes before the declaration. The Px getter answers 0 at once when no
// margin property is in GeneralProps; otherwise EdgePx is asked with the side's number, so Side
// and Prop must belong together.
#define VM_MARGIN(Getter, Prop, Side, Horizontal)                                                  \
  TMeasure TBaseElementStyle::Getter() {                                                           \
    TMeasure m;                                                                                    \
    const Single* base = AreaWidth();                                                              \
    ZeroEdge(m, this, base, Horizontal);                                                           \
    if (!Declared(Prop)) return m;                                                                 \
    if (Transitions() && GetTransitionMeasure(Prop, m)) return m;                                  \
    if (const PCSSValue d = GetProp(Prop)) TakeMeasure(m, d->Measure);                             \
    return m;                                                                                      \
  }                                                                                                \
  Single TBaseElementStyle::Getter##Px() {                                                         \
    return GeneralProps.Contains(cgMargin) ? EdgePx(THeldDeclarations::keMargin + Side, Prop) : 0; \
  }
VM_MARGIN(MarginTop, cspMarginTop, 0, false)
VM_MARGIN(MarginRight, cspMarginRight, 1, true)
VM_MARGIN(MarginBottom, cspMarginBottom, 2, false)
VM_MARGIN(MarginLeft, cspMarginLeft, 3, true)
#undef VM_MARGIN

TMeasure TBaseElementStyle::PaddingTop() {
  TMeasure m;
  // Percentages are of the container's inner width, for the top padding as for the left one.
  ZeroEdge(m, this, WidthOf(ContainerOf(FElement)), false);
  if (!Declared(cspPaddingTop)) return m;
  // While a transition runs, its value hides the declaration that it is moving towards or away
  // from.
  if (Transitions() && GetTransitionMeasure(cspPaddingTop, m)) return m;
  if (const PCSSValue d = GetProp(cspPaddingTop)) TakeMeasure(m, d->Measure);
  return m;
}

namespace {

// The value of the padding shorthand for a side, by the number of its values.
Integer PaddingIndex(Integer Side, Integer N) {
  // Gives an index into the shorthand's tokens. With "4px 8px" right and left take index 1 and
  // bottom index 0; with four values right, bottom and left take 1, 2 and 3. A single value serves
  // every side.
  switch (Side) {
    case 1:
      return N >= 2 ? 1 : 0;
    case 2:
      return N == 4 ? 2 : 0;
    default:  // left
      return N == 2 ? 1 : N == 4 ? 3 : 0;
  }
}

}  // namespace

// FirstOf returns whichever of the longhand and the padding shorthand comes first in FProps, and
// that one decides alone. The longhand has its measure ready; from the shorthand the side's token
// is decoded, and when that token is missing the zero from ZeroEdge stands.
#define VM_PADDING(Getter, PID, Side, Horizontal)                                          \
  TMeasure TBaseElementStyle::Getter() {                                                   \
    TMeasure m;                                                                            \
    ZeroEdge(m, this, WidthOf(ContainerOf(FElement)), Horizontal);                         \
    if (!Declared(PID) && !Declared(cspPadding)) return m;                                 \
    if (Transitions() && GetTransitionMeasure(PID, m)) return m;                           \
    if (const PCSSValue v = FProps.FirstOf({PID, cspPadding})) {                           \
      if (v->PropRec->Prop == PID) {                                                       \
        TakeMeasure(m, v->Measure);                                                        \
      } else {                                                                             \
        TCSSTokenSequence ts = TokensAt(v, PaddingIndex(Side, Integer(v->Tokens.size()))); \
        if (ts.T) m.Decode(ts);                                                            \
      }                                                                                    \
    }                                                                                      \
    return m;                                                                              \
  }
VM_PADDING(PaddingRight, cspPaddingRight, 1, true)
VM_PADDING(PaddingBottom, cspPaddingBottom, 2, false)
VM_PADDING(PaddingLeft, cspPaddingLeft, 3, true)
#undef VM_PADDING

#define VM_PADDING_PX(Getter, Prop, Side)                                                             \
  Single TBaseElementStyle::Getter() {                                                               \
    return GeneralProps.Contains(cgPadding) ? EdgePx(THeldDeclarations::kePadding + Side, Prop) : 0; \
  }
VM_PADDING_PX(PaddingTopPx, cspPaddingTop, 0)
VM_PADDING_PX(PaddingRightPx, cspPaddingRight, 1)
VM_PADDING_PX(PaddingBottomPx, cspPaddingBottom, 2)
VM_PADDING_PX(PaddingLeftPx, cspPaddingLeft, 3)
#undef VM_PADDING_PX

// ---- Borders -----------------------------------------------------------------------

TLineStyle TBaseElementStyle::BorderSideStyle(TCSSProperty S, TCSSProperty Y, Integer Side) const {
  if (!Declared(cspBorder) && !Declared(cspBorderStyle) && !Declared(Y) && !Declared(S)) {
    if (fDisplay != dsTableCell || !FElement) return lsNone;
    const Single w[4] = {FElement->Box().BorderTop(), FElement->Box().BorderRight(), FElement->Box().BorderBottom(),
                         FElement->Box().BorderLeft()};
    // A table cell can have border widths in its box without declaring a border. Such a side is
    // reported as solid where its width is not 0, so that it is drawn.
    return w[Side & 3] != 0 ? lsSolid : lsNone;
  }
  // The longhand, border-style and the two shorthands compete by their place in FProps, not by the
  // order in this list.
  const PCSSValue v = FProps.FirstOf({Y, cspBorderStyle, cspBorder, S});
  return v ? DeclaredSideStyle(v, Y, Side) : lsNone;
}

Cardinal TBaseElementStyle::BorderSideColor(TCSSProperty S, TCSSProperty C, TCSSProperty Y) const {
  // 0 stands for no colour. A table cell goes on, since BorderSideStyle can give it a border that
  // nothing declares.
  if (!Declared(cspBorderColor) && !Declared(S) && !Declared(C) && !Declared(Y) && fDisplay != dsTableCell) return 0;
  Cardinal res;
  // A running colour transition wins over the declarations, the one on border-color before the one
  // on the single side.
  if (Transitions() && (GetTransitionColor(cspBorderColor, res) || GetTransitionColor(C, res))) return res;
  res = FElement ? FElement->GetDefaultBorderColor() : 0xFF808080;
  if (const PCSSValue v = FProps.FirstOf({cspBorderColor, C, cspBorder, S})) {
    const TCSSProperty id = v->PropRec->Prop;
    if (id == cspBorderColor || id == C) return DeclaredColor(*this, v);
    // A shorthand without a colour, such as "1px solid", leaves the default border colour in
    // place.
    ShorthandColor(*this, v, res);
  }
  return res;
}

TMeasure TBaseElementStyle::BorderSideWidth(TCSSProperty S, TCSSProperty W) {
  TMeasure m;
  // The measure stays auto when no width is given. It is for the callers to turn that into 3 px,
  // or into 0 for a side without a style.
  m.Init(this);
  m.FMUnit = muPX;
  if (!Declared(cspBorder) && !Declared(cspBorderWidth) && !Declared(W) && !Declared(S)) return m;
  if (Transitions() && (GetTransitionMeasure(cspBorderWidth, m) || GetTransitionMeasure(W, m))) return m;
  if (const PCSSValue v = FProps.FirstOf({cspBorderWidth, W, cspBorder, S})) DeclaredSideWidth(v, W, m);
  return m;
}

// Works out a side's width from the declarations alone, so that the Px getter need not repeat the
// search. ekFixed is a number valid for any style, ekPx one valid without transitions and zoom,
// ekEm a factor of the font size; ekOther sends the getter through the full computation. A change
// in how the getter finds its width must be made here as well.
THeldDeclarations::TEdgeRule TBaseElementStyle::BorderWidthRule(const THeldDeclarations::THeld& Held, Integer Side) {
  using H = THeldDeclarations;
  const TCSSProperty s = kSideShorthand[Side], y = kSideStyle[Side], w = kSideWidth[Side];
  const auto declared = [&Held](TCSSProperty P) { return Held.Declared.Contains(P); };
  // What Border...WidthPx reads, in its order.
  if (Held.Long) return {0, H::ekOther};
  // No declaration can give this side a style, so it is 0 wide. This holds for table cells too:
  // the Px getter leaves at the same test, before it asks for the style.
  if (!declared(cspBorder) && !declared(cspBorderStyle) && !declared(y) && !declared(s)) return {0, H::ekFixed};
  const PCSSValue style = Held.FirstOf({y, cspBorderStyle, cspBorder, s});
  if (!style) return {0, H::ekFixed};
  // Declarations outside a compiled list (Serial 0) may change in place.
  if (!style->Serial) return {0, H::ekOther};
  const TLineStyle ls = DeclaredSideStyle(style, y, Side);
  // A side without a visible style takes no room, whatever width is declared for it.
  if (ls == lsNone || ls == lsHidden) return {0, H::ekFixed};
  // Without a width the side is medium, whatever runs.
  if (!declared(cspBorder) && !declared(cspBorderWidth) && !declared(w) && !declared(s)) return {3, H::ekFixed};
  TMeasure m;
  // No style is attached, because the rule must not depend on one element; PxNeeds then tells
  // whether the value can do without.
  m.Init(nullptr);
  m.FMUnit = muPX;
  if (const PCSSValue v = Held.FirstOf({cspBorderWidth, w, cspBorder, s})) {
    if (!v->Serial) return {0, H::ekOther};
    DeclaredSideWidth(v, w, m);
  }
  // "border: solid" declares no width and gets the medium 3. It is ekPx and not ekFixed because a
  // transition may still supply a width.
  if (m.GetAuto()) return {3, H::ekPx};
  Single px;
  // "2px" needs nothing and becomes 2 as ekPx. "0.5em" needs the font size and keeps 0.5 as ekEm,
  // which the getter multiplies: 8 in a 16 px font. A percentage ends as ekOther.
  switch (m.PxNeeds(px)) {
    case TMeasure::pnNothing:
      return {px, H::ekPx};
    case TMeasure::pnFontSize:
      return {px, H::ekEm};
    default:
      return {0, H::ekOther};
  }
}

// For each side the width depends on the style: none and hidden give 0, a visible style without a
// width gives 3. The Px getter tries the prepared rule first. "2px solid" answers 2 straight from
// it at zoom 1 without transitions; at zoom 1.5 or with a transition it goes on to the measure and
// GetPx. Both ways have to agree with BorderWidthRule.
#define VM_BORDER_SIDE(Side, Name)                                                             \
  TLineStyle TBaseElementStyle::Border##Name##Style() const {                                  \
    return BorderSideStyle(kSideShorthand[Side], kSideStyle[Side], Side);                      \
  }                                                                                            \
  Cardinal TBaseElementStyle::Border##Name##Color() const {                                    \
    return BorderSideColor(kSideShorthand[Side], kSideColor[Side], kSideStyle[Side]);          \
  }                                                                                            \
  TMeasure TBaseElementStyle::Border##Name##Width() {                                          \
    TMeasure m = BorderSideWidth(kSideShorthand[Side], kSideWidth[Side]);                      \
    const TLineStyle ls = Border##Name##Style();                                               \
    if (ls == lsNone || ls == lsHidden)                                                        \
      SetPxMeasure(m, 0);                                                                      \
    else if (m.GetAuto())                                                                      \
      SetPxMeasure(m, 3);                                                                      \
    return m;                                                                                  \
  }                                                                                            \
  Single TBaseElementStyle::Border##Name##WidthPx() {                                          \
    if (!GeneralProps.Contains(cgBorder)) return 0;                                            \
    const THeldDeclarations::TEdgeRule& r = FProps.Edge(THeldDeclarations::keBorder + Side);   \
    const bool plain = !Transitions() && Zoom == 1.0f;                                         \
    if (r.Kind == THeldDeclarations::ekFixed || (r.Kind == THeldDeclarations::ekPx && plain))  \
      return r.Px;                                                                             \
    if (r.Kind == THeldDeclarations::ekEm && plain) return Single(double(r.Px) * IntFontSize); \
    if (!Declared(cspBorder) && !Declared(cspBorderStyle) && !Declared(kSideStyle[Side]) &&    \
        !Declared(kSideShorthand[Side]))                                                       \
      return 0;                                                                                \
    const TLineStyle ls = Border##Name##Style();                                               \
    if (ls == lsNone || ls == lsHidden) return 0;                                              \
    TMeasure m = BorderSideWidth(kSideShorthand[Side], kSideWidth[Side]);                      \
    return m.GetAuto() ? 3 : m.GetPx();                                                        \
  }
VM_BORDER_SIDE(0, Top)
VM_BORDER_SIDE(1, Right)
VM_BORDER_SIDE(2, Bottom)
VM_BORDER_SIDE(3, Left)
#undef VM_BORDER_SIDE

bool TBaseElementStyle::BorderPresent() const {
  if (!GeneralProps.Contains(cgBorder)) return false;
  if (Declared(cspBorderTopLeftradius)) return true;
  // Only styles are compared, not widths, and only lsNone counts as absent: a hidden border is
  // present here.
  return BorderTopStyle() != lsNone || BorderRightStyle() != lsNone || BorderBottomStyle() != lsNone ||
         BorderLeftStyle() != lsNone;
}

bool TBaseElementStyle::BorderOneStyle() {
  if (!GeneralProps.Contains(cgBorder)) return true;
  const TLineStyle s = BorderTopStyle();
  // Styles are compared before widths and colours, which take more work to find.
  if (BorderRightStyle() != s || BorderBottomStyle() != s || BorderLeftStyle() != s) return false;
  const Single w = BorderTopWidthPx();
  if (BorderRightWidthPx() != w || BorderBottomWidthPx() != w || BorderLeftWidthPx() != w) return false;
  if (Declared(cspBorderColor) || Declared(cspBorderTopColor) || Declared(cspBorderRightColor) ||
      Declared(cspBorderBottomColor) || Declared(cspBorderLeftColor)) {
    const Cardinal c = BorderTopColor();
    if (BorderRightColor() != c || BorderBottomColor() != c || BorderLeftColor() != c) return false;
  }
  return true;
}

// ---- Radii -------------------------------------------------------------------------

namespace {

enum TCorner { crTopLeft, crTopRight, crBottomRight, crBottomLeft };

// An index past the end is simply no slash, so callers may ask about the token after the last one.
bool IsSlash(const TCSSTokens& T, size_t I) { return I < T.size() && T[I].CType == ctSlash; }

Integer ShorthandRadiusIndex(TCorner Corner, const TCSSTokens& T) {
  // "4px 8px" gives index 0 to top left and bottom right and 1 to the other two. In "4px / 8px"
  // token 1 is the slash, so every corner starts at 0 and CornerRadius finds the vertical radius
  // behind the slash. Four plain values are taken in order, clockwise from the top left.
  const size_t n = T.size();
  switch (Corner) {
    case crTopRight:
      return n > 1 && !IsSlash(T, 1) ? 1 : 0;
    case crBottomRight:
      return n > 3 ? 2 : 0;
    case crBottomLeft:
      return n > 3 ? 3 : n > 1 && !IsSlash(T, 1) ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace

static void CornerRadius(TBaseElementStyle* S, TCSSProperty K, TCorner Corner, TMeasure& RX, TMeasure& RY,
                         const Single* BaseX, const Single* BaseY) {
  // Both radii are first made a valued 0 px, so the early returns below leave square corners
  // instead of auto measures.
  for (TMeasure* m : {&RX, &RY}) {
    m->Init(S);
    m->FMUnit = muPX;
    m->Flags = {mfNotAuto, mfInitial};
  }
  if (!S->Declared(cspBorderRadius) && !S->Declared(K)) return;
  RX.Parent = BaseX;
  RY.Parent = BaseY;
  // A transition holds one value per property, which then serves both directions. One on the
  // shorthand goes before one on the corner.
  if (S->Transitions() && (S->GetTransitionMeasure(cspBorderRadius, RX) || S->GetTransitionMeasure(K, RX))) {
    RY.Assign(RX);
    return;
  }
  // The first of the shorthand and the corner's own property in FProps decides, and the loop ends
  // there even if its value cannot be used.
  for (const PCSSValue v : S->FProps) {
    const TCSSProperty id = v->PropRec->Prop;
    if (id != cspBorderRadius && id != K) continue;
    if (v->Tokens.empty()) return;
    const Integer i = id == K ? 0 : ShorthandRadiusIndex(Corner, v->Tokens);
    TCSSTokenSequence ts;
    ts.Init(&v->Tokens);
    ts.Next(i);
    if (!ts.T) return;
    RX.Decode(ts);
    // Looked up by index rather than through the cursor, which Decode may have moved.
    const TCSSTokenType after = size_t(i) + 1 < v->Tokens.size() ? v->Tokens[size_t(i) + 1].CType : ctUnknown;
    // For "10px / 20px" the index is 0, the slash is token 1, and two steps lead to 20px. If
    // nothing follows the slash, the last branch makes the vertical radius equal to the horizontal
    // one.
    if (IsSlash(v->Tokens, size_t(i) + 1) && ts.Next(2)) {
      RY.Decode(ts);
    } else if (id == K && (after == ctDimension || after == ctPercentage || after == ctNumber) && ts.Next(1)) {
      RY.Decode(ts);  // a corner's own two values: horizontal and vertical
    } else {
      const Single* py = RY.Parent;
      RY.Assign(RX);
      // Assign brings the horizontal base along. The vertical one is put back, so that 50 % still
      // refers to the height.
      RY.Parent = py;
    }
    return;
  }
}

// A corner's radii with percentages taken of the border box (horizontal radius
// of its width, vertical of its height), as pixels: the measure keeps no
// pointer to a base that lives only here.
static void BorderBoxCornerRadius(TBaseElementStyle* S, TStyledHTMLNode* E, TCSSProperty K, TCorner Corner,
                                  TMeasure& RX, TMeasure& RY) {
  CornerRadius(S, K, Corner, RX, RY, WidthOf(E), HeightOf(E));
  // Without an element there is no box to measure, and the radii stay as declared.
  if (!E) return;
  const Single w =
      E->Box().InnerWidth + E->PaddingLeft() + E->PaddingRight() + E->Box().BorderLeft() + E->Box().BorderRight();
  const Single h = E->Box().InnerHeight + E->Box().PaddingTop + E->Box().PaddingBottom + E->Box().BorderTop() +
                   E->Box().BorderBottom();
  for (auto [m, base] : {std::pair{&RX, w}, std::pair{&RY, h}}) {
    // Other units do not depend on the box and are left as they are.
    if (m->FMUnit != muPercent && !m->Calc) continue;
    // The base is a copy that lives for one pass of the loop, so the measure is resolved at once
    // and the pointer cleared. With an inner width of 180, paddings of 8 and borders of 2 the base
    // is 200, and 50 % becomes 100 px.
    m->Parent = &base;
    const Single px = m->GetPx();
    m->Calc = nullptr;
    m->Parent = nullptr;
    // A calc() may yield an infinity or no number at all; such a radius becomes 0.
    m->SetPx(std::isfinite(px) ? px : 0);
  }
}

void TBaseElementStyle::BorderTopLeftRadius(TMeasure& RX, TMeasure& RY) {
  BorderBoxCornerRadius(this, FElement, cspBorderTopLeftradius, crTopLeft, RX, RY);
}
void TBaseElementStyle::BorderTopRightRadius(TMeasure& RX, TMeasure& RY) {
  BorderBoxCornerRadius(this, FElement, cspBorderTopRightRadius, crTopRight, RX, RY);
}
void TBaseElementStyle::BorderBottomLeftRadius(TMeasure& RX, TMeasure& RY) {
  BorderBoxCornerRadius(this, FElement, cspBorderBottomLeftRadius, crBottomLeft, RX, RY);
}
void TBaseElementStyle::BorderBottomRightRadius(TMeasure& RX, TMeasure& RY) {
  BorderBoxCornerRadius(this, FElement, cspBorderBottomRightRadius, crBottomRight, RX, RY);
}

void TBaseElementStyle::BorderRadius(TMeasure& RX, TMeasure& RY) {
  const Single* base = nullptr;
  // One radius stands for the whole box, taken from the top left corner. Percentages in both
  // directions refer to the longer inner side: for 200 by 100 the base is 200.
  if (FElement)
    base = FElement->Box().InnerWidth >= FElement->Box().InnerHeight ? &FElement->AnchoredBox().InnerWidth
                                                                     : &FElement->AnchoredBox().InnerHeight;
  CornerRadius(this, cspBorderTopLeftradius, crTopLeft, RX, RY, base, base);
}

namespace {

bool AnyRadius(const TBaseElementStyle& S) {
  return S.Declared(cspBorderRadius) || S.Declared(cspBorderTopLeftradius) || S.Declared(cspBorderTopRightRadius) ||
         S.Declared(cspBorderBottomLeftRadius) || S.Declared(cspBorderBottomRightRadius);
}

}  // namespace

void TBaseElementStyle::MaxBorderRadiusXY(Single& RX, Single& RY) {
  RX = RY = 0;
  // Spares the four corner lookups in the usual case that no radius is declared.
  if (!AnyRadius(*this)) return;
  TMeasure x, y;
  for (auto corner : {&TBaseElementStyle::BorderTopLeftRadius, &TBaseElementStyle::BorderTopRightRadius,
                      &TBaseElementStyle::BorderBottomLeftRadius, &TBaseElementStyle::BorderBottomRightRadius}) {
    (this->*corner)(x, y);
    // The two maxima are kept apart and may come from different corners: 10 by 2 and 4 by 8 give
    // 10 and 8.
    RX = std::max(RX, x.GetPx());
    RY = std::max(RY, y.GetPx());
  }
}

Integer TBaseElementStyle::MaxBorderRadius() {
  Single x, y;
  MaxBorderRadiusXY(x, y);
  return RoundToInt(std::max(x, y));
}

bool TBaseElementStyle::BorderOneRadius(Integer RX, Integer RY) {
  // Without a declaration each corner is 0, so the question is answered without decoding any.
  if (RX == 0 && RY == 0 && !AnyRadius(*this)) return true;
  TMeasure x, y;
  for (auto corner : {&TBaseElementStyle::BorderTopLeftRadius, &TBaseElementStyle::BorderTopRightRadius,
                      &TBaseElementStyle::BorderBottomLeftRadius, &TBaseElementStyle::BorderBottomRightRadius}) {
    (this->*corner)(x, y);
    // Compared in whole pixels, as the arguments are, so corners that differ by a fraction may
    // still count as equal.
    if (x.GetPxI() != RX || y.GetPxI() != RY) return false;
  }
  return true;
}

// ---- Outline and column rule ------------------------------------------------------------

TLineStyle TBaseElementStyle::OutlineStyle() const {
  if (!Declared(cspOutline) && !Declared(cspOutlineStyle)) return lsNone;
  // Longhand and shorthand compete by their place in FProps: the first one met decides, even when
  // it holds no style.
  for (const PCSSValue v : FProps) {
    if (v->PropRec->Prop == cspOutlineStyle) return LineStyleCode(v);
    if (v->PropRec->Prop == cspOutline) return ShorthandStyle(v);
  }
  return lsNone;
}

Cardinal TBaseElementStyle::OutlineColor() const {
  // The shorthand reaches the style as its longhands, so "outline: 2px solid"
  // declares no colour: such an outline takes the colour of a border given none,
  // as it would through the shorthand, rather than being drawn invisible.
  const bool drawn = Declared(cspOutlineStyle) || Declared(cspOutlineWidth);
  if (!Declared(cspOutline) && !Declared(cspOutlineColor) && !drawn) return 0;
  Cardinal res;
  if (Transitions() && GetTransitionColor(cspOutlineColor, res)) return res;
  // The default is set before the scan, so a shorthand that names no colour returns it unchanged.
  res = FElement ? FElement->GetDefaultBorderColor() : 0xFF808080;
  for (const PCSSValue v : FProps) {
    if (v->PropRec->Prop == cspOutlineColor) return DeclaredColor(*this, v);
    if (v->PropRec->Prop == cspOutline) {
      ShorthandColor(*this, v, res);
      return res;
    }
  }
  return res;
}

Single TBaseElementStyle::OutlineWidthPx() {
  // The outline's style is not consulted: a width can be returned for an outline whose style is
  // none.
  if (!Declared(cspOutline) && !Declared(cspOutlineWidth)) return 0;
  TMeasure m;
  m.Init(this);
  m.FMUnit = muPX;
  if (Transitions() && GetTransitionMeasure(cspOutlineWidth, m)) return m.GetPx();
  for (const PCSSValue v : FProps) {
    if (v->PropRec->Prop == cspOutlineWidth) {
      TakeMeasure(m, v->Measure);
      return m.GetPx();
    }
    if (v->PropRec->Prop == cspOutline) {
      ShorthandWidth(v, m);  // there is no default width: a bare style is 0 wide
      return m.GetAuto() ? 0 : m.GetPx();
    }
  }
  return 0;
}

TCSSColumnRule TBaseElementStyle::ColumnRule() {
  TCSSColumnRule r;
  r.Width.Init(this);
  r.Width.FMUnit = muPX;
  // Without a declaration the width stays auto and the other fields keep the defaults of
  // TCSSColumnRule.
  if (!Declared(cspColumnRule)) return r;
  const PCSSValue d = GetProp(cspColumnRule);
  if (!d) return r;
  r.Width.Parent = WidthOf(FElement);
  TCSSTokenSequence ts;
  ts.Init(&d->Tokens);
  // The parts may come in any order, each recognised by its token; "1px solid red" and "red solid
  // 1px" give the same rule. Reading stops at the first comma.
  for (; ts.T && ts.T->CType != ctComma; ts.Next(1)) {
    const TCSSToken& t = *ts.T;
    Integer k;
    // Asked before the colour branch, which takes the remaining identifiers and would try to read
    // "solid" as a colour.
    if (IsLineStyle(t, k)) {
      r.Style = TLineStyle(k);
    } else if (t.CType == ctIdent && (t.Name == u"thin" || t.Name == u"thick")) {
      r.Width.Decode(ts);
    } else if (t.CType == ctIdent || t.CType == ctHash || t.CType == ctFunction) {
      ts.ReadColor(r.Color);
      if (!ts.T) break;
    } else if (t.CType == ctNumber || t.CType == ctPercentage || t.CType == ctDimension) {
      r.Width.Decode(ts);
    }
  }
  return r;
}

// ---- Transforms and shadows -------------------------------------------------------------

void TBaseElementStyle::GetTransform(TTransform& T, bool UseTransitions) {
  // Must come before Clear and Decode: Clear hands this style to the origins, and Decode gives it
  // to each measure it makes.
  T.Style = this;
  T.Clear();
  // The default origin is the centre, 50 % both ways. Clear has set only the style and the number,
  // so unit, flags and Calc are filled in here.
  for (TMeasure* m : {&T.OriginX, &T.OriginY}) {
    m->FMUnit = muPercent;
    m->FValue = 50;
    m->Flags = {mfNotAuto, mfCenter};
    m->Calc = nullptr;
  }
  const bool withTransitions = UseTransitions && Transitions();
  // With transitions the work goes on without a declaration, since they may create components of
  // their own.
  if (!Declared(cspTransform) && !withTransitions) return;
  if (const PCSSValue d = FindProp(cspTransform, false)) {
    TCSSTokenSequence ts;
    ts.Init(&d->Tokens);
    T.Decode(ts);
  }
  if (Declared(cspTransformOrigin))
    if (const PCSSValue d = GetProp(cspTransformOrigin)) {
      TCSSTokenSequence ts;
      ts.Init(&d->Tokens);
      T.DecodeOrigin(ts);
    }
  if (!withTransitions) return;
  // Running transitions write over single components after the declaration has been read. With
  // translate(10px, 5px) declared and "transform.x" at 4, the result is 4 px and 5 px. A missing
  // component is created, so the accessors return no null here, and each pointer is used before
  // the next call can move the items.
  for (Integer i = 0; i < Transitions()->Count(); ++i) {
    const auto* t = static_cast<const TCSSTransition*>(Transitions()->Objects(i));
    if (!t || !t->Active) continue;
    const String& name = Transitions()->Strings(i);
    if (name == u"transform.x")
      T.TranslateX(true)->SetPx(t->FloatValue);
    else if (name == u"transform.y")
      T.TranslateY(true)->SetPx(t->FloatValue);
    else if (name == u"transform.r")
      T.Rotate(true)->SetValue(t->FloatValue);
    else if (name == u"transform.sx")
      T.ScaleX(true)->SetValue(t->FloatValue);
    else if (name == u"transform.sy")
      T.ScaleY(true)->SetValue(t->FloatValue);
    else if (name == u"transform.rx")
      T.RotateX(true)->SetValue(t->FloatValue);
  }
}

bool TBaseElementStyle::HasTransform() const {
  if (Declared(cspTransform)) return true;
  if (!Transitions()) return false;
  for (Integer i = 0; i < Transitions()->Count(); ++i) {
    const auto* t = static_cast<const TCSSTransition*>(Transitions()->Objects(i));
    // A transition counts by the property it belongs to, not by its component name as in
    // GetTransform.
    if (t && t->Active && t->Prop && t->Prop->Prop == cspTransform) return true;
  }
  return false;
}

namespace {

void ClearShadow(TElementShadow& S, TBaseElementStyle* Style) {
  // The three measures stay auto and Opacity keeps its 0, so a shadow that is never decoded
  // answers true to IsEmpty.
  for (TMeasure* m : {&S.X, &S.Y, &S.Blur}) {
    m->Init(Style);
    m->FMUnit = muPX;
  }
}

}  // namespace

TElementShadow TBaseElementStyle::BoxShadow() {
  TElementShadow s;
  ClearShadow(s, this);
  if (!Declared(cspBoxShadow)) return s;
  const PCSSValue d = GetProp(cspBoxShadow);
  if (!d) return s;
  // Percentages of both offsets refer to the element's inner width, the vertical one too.
  s.X.Parent = s.Y.Parent = WidthOf(FElement);
  TCSSTokenSequence ts;
  ts.Init(&d->Tokens);
  s.DecodeBoxShadow(ts);
  return s;
}

TElementShadow TBaseElementStyle::TextShadow() {
  TElementShadow s;
  ClearShadow(s, this);
  // text-shadow is inherited in CSS, so there is no test for a declaration of this style's own
  // before the search.
  const PCSSValue d = FindProp(cspTextShadow, true);
  if (!d) return s;
  s.X.Parent = s.Y.Parent = WidthOf(FElement);
  TCSSTokenSequence ts;
  ts.Init(&d->Tokens);
  s.DecodeTextShadow(ts);
  return s;
}

bool TBaseElementStyle::NoShadow() {
  // The cheap questions come first; only a declared shadow on a visible element is decoded.
  if (!Declared(cspBoxShadow) || Opacity() == 0) return true;
  return BoxShadow().IsEmpty();
}

bool TBaseElementStyle::NoTextShadow() const {
  if (Opacity() == 0) return true;
  // Only asks whether there is a declaration and does not decode it. False is no promise of a
  // shadow: the value may still turn out empty in TextShadow.
  return FindProp(cspTextShadow, true) == nullptr;
}

// ---- Paging ----------------------------------------------------------------------------

Integer TBaseElementStyle::Page() const {
  const PCSSValue d = FindProp(cspPage, false);
  // 0 means that no page is named; a name that is neither a known word nor a number gives 0 as
  // well.
  if (!d || d->Tokens.empty()) return 0;
  const String& t = d->Tokens[0].Name;
  if (t == u"first") return 1;
  // The words are coded as large negative numbers, to be told from the plain page numbers returned
  // below.
  if (t == u"last") return -9991;
  if (t == u"last-") return -9994;
  if (t == u"odd") return -9992;
  if (t == u"even") return -9993;
  Integer n;
  if (!TryStrToInt(t, n)) return 0;
  // A second token, whatever it is, turns the number negative: 3 followed by one gives -3.
  // INT32_MIN has no positive counterpart in 32 bits, so the largest value takes its place.
  if (d->Tokens.size() > 1) return n == INT32_MIN ? INT32_MAX : -n;
  return n;
}

String TBaseElementStyle::PageSize() const {
  const PCSSValue d = FindProp(cspSize, false);
  String r;
  if (!d) return r;
  for (const TCSSToken& t : d->Tokens) {
    // The space goes before each name but the first, so the result has none at either end.
    if (!r.empty()) r += u' ';
    r += t.Name;
  }
  return r;
}

String TBaseElementStyle::RunningBlock() const {
  if (!Declared(cspPosition)) return String();
  const PCSSValue d = GetProp(cspPosition);
  // In running(name) the function and its parenthesis are tokens 0 and 1, so the name is token 2.
  // A plain keyword such as absolute has fewer tokens and gives an empty string.
  return d && d->Tokens.size() > 2 ? d->Tokens[2].Name : String();
}

TRect TBaseElementStyle::ScaleRect(const TRect& R) const {
  // Without an element the factor is 1 and the rectangle keeps its coordinates.
  const double s = FElement ? FElement->SurfaceScale() : 1.0;
  TRect r;
  // Each edge is scaled and rounded by itself rather than as a position and a size, so two
  // rectangles that share an edge still share it afterwards. At a factor of 1.5 the edges 2 and 4
  // become 3 and 6.
  r.Left = RoundAwayToInt(R.Left * s);
  r.Top = RoundAwayToInt(R.Top * s);
  r.Right = RoundAwayToInt(R.Right * s);
  r.Bottom = RoundAwayToInt(R.Bottom * s);
  return r;
}
