// The typed getters of the computed style for text, fonts and layout keywords.
#include <algorithm>

#include "css/elementstyle.h"
#include "css/numconv.h"
#include "css/stylednode.h"
#include "rtl/sysutils.h"

namespace {

const TBaseElementStyle* StyleOf(const TStyledHTMLNode* N) { return N ? N->BaseStyle() : nullptr; }

const TStyledHTMLNode* ParentNode(const TStyledHTMLNode* N) {
  return N ? AsStyledNode(N->Parent()) : nullptr;
}

const TBaseElementStyle* ParentStyleOf(const TBaseElementStyle* S) { return StyleOf(ParentNode(S->Element())); }

// The keyword of a code, or -1 for inherit, or the default for a code outside
// the enumeration (no ordinal past its members reaches a caller).
template <class E>
Integer KeywordCode(Cardinal Code) {
  if (Code == ccInheritCode) return -1;
  const Cardinal low = Code & 0xFF;
  return low < Cardinal(EnumNames<E>().Count()) ? Integer(low) : -2;
}

// Own keyword (pattern K1); inherit asks the parent the same question.
template <class E>
E OwnKeyword(const TBaseElementStyle* S, TCSSProperty Id, E Default) {
  for (; S; S = ParentStyleOf(S)) {
    if (!S->Declared(Id)) return Default;
    const PCSSValue d = S->GetProp(Id);
    if (!d) return Default;
    const Integer k = KeywordCode<E>(d->Code());
    if (k == -2) return Default;
    if (k >= 0) return E(k);
  }
  return Default;
}

// Inherited keyword (patterns K2 and K3): the nearest declaration up the
// ancestors; inherit goes on to the next one.
// Stop, when given, is set to the node where the walk ended (nil past the root):
// a walk from any node it passed ends there with the same answer.
// Kept, when given, reads what a node's style pass kept of the answer (1 + the
// keyword, 0 for none): a node's own style that kept one gives it.
template <class E>
E InheritedKeyword(const TBaseElementStyle* S, TCSSProperty Id, E Default, const TStyledHTMLNode** Stop = nullptr,
                   uint8_t (*Kept)(const TStyledHTMLNode*) = nullptr) {
  const TStyledHTMLNode* n = S->Element();
  const auto stop = [&](E R) {
    if (Stop) *Stop = n;
    return R;
  };
  for (; n; n = ParentNode(n)) {
    const TBaseElementStyle* s = n->BaseStyle();
    if (!s) return stop(Default);
    if (Kept && s->Element() == n)
      if (const uint8_t k = Kept(n)) return stop(E(k - 1));
    if (!s->Declared(Id)) continue;
    const PCSSValue d = s->GetProp(Id);
    if (!d) return stop(Default);
    const Integer k = KeywordCode<E>(d->Code());
    if (k == -2) return stop(Default);
    if (k >= 0) return stop(E(k));
  }
  if (Stop) *Stop = nullptr;
  if (!S->Element() && S->Declared(Id))
    if (const PCSSValue d = S->GetProp(Id)) {
      const Integer k = KeywordCode<E>(d->Code());
      if (k >= 0) return E(k);
    }
  return Default;
}

// The first held declaration of either property (pattern K5).
template <class E>
E FirstOfTwo(const TBaseElementStyle* S, TCSSProperty A, TCSSProperty B, E Default) {
  for (; S; S = ParentStyleOf(S)) {
    if (!S->Declared(A) && !S->Declared(B)) return Default;
    Integer k = -2;
    if (const PCSSValue v = S->FProps.FirstOf({A, B})) k = KeywordCode<E>(v->Code());
    if (k == -2) return Default;
    if (k >= 0) return E(k);
  }
  return Default;
}

}  // namespace

// ---- Pattern K1 -------------------------------------------------------------------

TFloat TBaseElementStyle::DeclaredFloat() const { return OwnKeyword(this, cspFloat, fNone); }
TCSSJustifyContent TBaseElementStyle::JustifyContent() const {
  return OwnKeyword(this, cspJustifyContent, jcFlexStart);
}
TCSSAppearance TBaseElementStyle::Appearance() const { return OwnKeyword(this, cspAppearance, caNone); }
TElementResize TBaseElementStyle::Resize() const { return OwnKeyword(this, cspResize, erNone); }
TCSSTableLayout TBaseElementStyle::TableLayout() const { return OwnKeyword(this, cspTableLayout, tlAuto); }
TCSSTextDecorationStyle TBaseElementStyle::TextDecorationStyle() const {
  return OwnKeyword(this, cspTextDecorationStyle, tsSolid);
}
TCSSTextOverflow TBaseElementStyle::TextOverflow() const { return OwnKeyword(this, cspTextOverflow, toClip); }
TCSSFlexDirection TBaseElementStyle::FlexDirection() const { return OwnKeyword(this, cspFlexDirection, fdRow); }
TCSSFlexWrap TBaseElementStyle::FlexWrap() const { return OwnKeyword(this, cspFlexWrap, fwNowrap); }
TCSSAlignItems TBaseElementStyle::AlignItems() const { return OwnKeyword(this, cspAlignItems, aiNormal); }
TCSSAlignItems TBaseElementStyle::AlignSelf() const { return OwnKeyword(this, cspAlignSelf, aiInherit); }
TCSSDraggable TBaseElementStyle::Draggable() const { return OwnKeyword(this, cspDraggable, dgFalse); }
TBackgroundAttachment TBaseElementStyle::BackgroundAttachment() const {
  return OwnKeyword(this, cspBackgroundAttachment, baScroll);
}
TBackgroundOrigin TBaseElementStyle::BackgroundOrigin() const {
  return OwnKeyword(this, cspBackgroundOrigin, boPaddingBox);
}
TBackgroundOrigin TBaseElementStyle::BackgroundClip() const {
  return OwnKeyword(this, cspBackgroundClip, boBorderBox);
}
TBackgroundRepeat TBaseElementStyle::BackgroundRepeat() const {
  return OwnKeyword(this, cspBackgroundRepeat, brRepeat);
}
TCSSPageBreak TBaseElementStyle::PageBreakBefore() const { return OwnKeyword(this, cspPageBreakBefore, pbAuto); }
TCSSPageBreak TBaseElementStyle::PageBreakAfter() const { return OwnKeyword(this, cspPageBreakAfter, pbAuto); }
TCSSBreakAfter TBaseElementStyle::BreakAfter() const { return OwnKeyword(this, cspBreakAfter, cbaAuto); }

// ---- Patterns K2 and K3 ---------------------------------------------------------------

TCSSDirection TBaseElementStyle::Direction() const {
  return InheritedKeyword(this, cspDirection, cdLTR, nullptr,
                          [](const TStyledHTMLNode* N) -> uint8_t { return N->KeptDirection; });
}
TCSSWordWrap TBaseElementStyle::WordWrap() const { return InheritedKeyword(this, cspWordWrap, wwNormal); }
TCSSWordBreak TBaseElementStyle::WordBreak() const {
  return InheritedKeyword(this, cspWordBreak, wbNormal, nullptr,
                          [](const TStyledHTMLNode* N) -> uint8_t { return N->KeptWordBreak; });
}
TCSSWritingMode TBaseElementStyle::WritingMode() const {
  return InheritedKeyword(this, cspWritingMode, wmHorizontalTB);
}
TCSSHyphens TBaseElementStyle::Hyphens() const { return InheritedKeyword(this, cspHyphens, chNone); }
TBorderCollapse TBaseElementStyle::BorderCollapse() const {
  return InheritedKeyword(this, cspBorderCollapse, bcSeparate);
}
TCSSCursor TBaseElementStyle::Cursor() const { return InheritedKeyword(this, cspCursor, ecAuto); }
TListStyleType TBaseElementStyle::ListStyleType() const { return InheritedKeyword(this, cspListStyleType, lstDisc); }
TCSSListStylePosition TBaseElementStyle::ListStylePosition() const {
  return InheritedKeyword(this, cspListStylePosition, lspOutside);
}
TCSSPointerEvents TBaseElementStyle::PointerEvents() const {
  return Declared(cspPointerEvents) ? InheritedKeyword(this, cspPointerEvents, peAuto) : peAuto;
}
// An ancestor walk over the declared sets is what FindProp with inheritance does.
TCSSTextTransform TBaseElementStyle::TextTransform(const TStyledHTMLNode** Stop) const {
  return InheritedKeyword(this, cspTextTransform, cttNone, Stop);
}
TCSSPageBreak TBaseElementStyle::PageBreakInside() const { return InheritedKeyword(this, cspPageBreakInside, pbAuto); }

// ---- Patterns K4 and K5 ---------------------------------------------------------------

TCSSTextDecorationLine TBaseElementStyle::TextDecorationLine() const {
  return OwnKeyword(this, cspTextDecorationLine, tlNone);
}
TBoxSizing TBaseElementStyle::BoxSizing() const { return OwnKeyword(this, cspBoxSizing, bsContentbox); }
// Visible on one axis beside another value on the other computes to auto: a box
// that clips one way clips both. "clip" reads as hidden, but clipping one way
// leaves the other visible.
namespace {

bool ClipsOnly(const TBaseElementStyle* S, TCSSProperty Axis) {
  for (const PCSSValue v : S->FProps)
    if (v->PropRec->Prop == Axis || v->PropRec->Prop == cspOverflow)
      return !v->Tokens.empty() && SameText(v->Tokens[0].Name, u"clip");
  return false;
}

TElementOverflow OtherAxis(const TBaseElementStyle* S, TElementOverflow Own, TCSSProperty Other) {
  if (Own != eoVisible || !S->Declared(Other)) return Own;
  return FirstOfTwo(S, Other, cspOverflow, eoVisible) == eoVisible || ClipsOnly(S, Other) ? eoVisible : eoAuto;
}

}  // namespace

TElementOverflow TBaseElementStyle::OverflowX() const {
  return OtherAxis(this, FirstOfTwo(this, cspOverflowX, cspOverflow, eoVisible), cspOverflowY);
}
TElementOverflow TBaseElementStyle::OverflowY() const {
  return OtherAxis(this, FirstOfTwo(this, cspOverflowY, cspOverflow, eoVisible), cspOverflowX);
}

// ---- Numbers and colours ------------------------------------------------------------

Single TBaseElementStyle::Opacity() const {
  Single v;
  if (Transitions() && GetTransitionValue(cspOpacity, v)) return v;
  if (GetNumberProp(cspOpacity, v, false, false)) return v;
  return 1;
}

Single TBaseElementStyle::FlexGrow() const {
  const PCSSValue d = FindProp(cspFlexGrow, false);
  return d && !d->Tokens.empty() ? d->Tokens[0].AsFloat : 0;
}

Single TBaseElementStyle::FlexShrink() const {
  const PCSSValue d = FindProp(cspFlexShrink, false);
  return d && !d->Tokens.empty() ? d->Tokens[0].AsFloat : 1;
}

Integer TBaseElementStyle::ColumnCount() const {
  Single v;
  return GetNumberProp(cspColumnCount, v, false, false) ? RoundToInt(v) : 1;
}

Integer TBaseElementStyle::TransitionDelay() const {
  if (!Declared(cspTransitionDelay)) return 0;
  const PCSSValue d = GetProp(cspTransitionDelay);
  if (!d || d->Tokens.empty()) return 0;
  const TCSSToken& t = d->Tokens[0];
  return RoundToInt(t.MUnit == muS && t.CType == ctDimension ? double(t.AsFloat) * 1000 : double(t.AsFloat));
}

Cardinal TBaseElementStyle::TextColor() const {
  Cardinal c;
  if (GetColorProp(cspColor, c, true, true)) return c;
  return FElement ? FElement->GetDefaultTextColor() : 0xFF000000;
}

Cardinal TBaseElementStyle::TextDecorationColor() const {
  Cardinal c;
  return GetColorProp(cspTextDecorationColor, c, false, true) ? c : TextColor();
}

Cardinal TBaseElementStyle::BackgroundColor() const {
  Cardinal c;
  return GeneralProps.Contains(cgBackground) && GetColorProp(cspBackgroundColor, c, false, true) ? c : 0;
}

bool TBaseElementStyle::ContentEditable() const {
  const PCSSValue d = FindProp(cspContentEditable, true);
  return !(d && !d->Tokens.empty() && d->Tokens[0].Name == u"false");
}

// ---- Measures -----------------------------------------------------------------------

TMeasure TBaseElementStyle::TextIndent() {
  TMeasure m;
  GetMeasureProp(cspTextIndent, m, FElement ? &FElement->AnchoredBox().InnerWidth : nullptr, true, true);
  return m;
}

TMeasure TBaseElementStyle::LetterSpacing() {
  TMeasure m;
  GetMeasureProp(cspLetterSpacing, m, &IntFontSize, true, true);
  return m;
}

TMeasure TBaseElementStyle::WordSpacing() {
  TMeasure m;
  GetMeasureProp(cspWordSpacing, m, &IntFontSize, true, true);
  return m;
}

TMeasure TBaseElementStyle::TabInterval() {
  TMeasure m;
  GetMeasureProp(cspTabInterval, m, FElement ? &FElement->AnchoredBox().InnerWidth : nullptr, false, true);
  return m;
}

// ---- Rules of their own -----------------------------------------------------------------

namespace {

// The text-align keyword the walk up from From takes (-1 for none). A centring
// align attribute (xcenter) does not reach into tables: it is passed over once
// the walk has left a table or entered one. A node's kept answer ends the walk
// whatever tables it passed (none was kept past an xcenter); XCenter, where
// given, tells whether the walk met one.
Integer TextAlignWalk(const TStyledHTMLNode* From, bool* XCenter) {
  bool aboveTable = false;
  for (const TStyledHTMLNode* n = From; n; n = ParentNode(n)) {
    const TBaseElementStyle* s = n->BaseStyle();
    if (!s) break;
    if (const uint8_t kept = s->KeptTextAlign; kept && s->Element() == n) return kept == 1 ? -1 : kept - 1;
    // An ancestor table is above the walk before its own align is read.
    const bool table = s->fDisplay == dsTable;
    if (table && n != From) aboveTable = true;
    if (s->Declared(cspTextAlign))
      if (const PCSSValue d = s->GetProp(cspTextAlign)) {
        const Integer k = KeywordCode<THAlign>(d->Code());
        if (k == thXCenter && XCenter) *XCenter = true;
        if (k >= 0 && !(k == thXCenter && aboveTable)) return k;
      }
    if (table) aboveTable = true;
  }
  return -1;
}

}  // namespace

void TBaseElementStyle::KeepTextAlign() {
  KeptTextAlign = 0;
  if (!FElement) return;
  bool xcenter = false;
  const Integer taken = TextAlignWalk(FElement, &xcenter);
  // The code's three bits hold nothing and start to justify.
  if (!xcenter && (taken == -1 || (taken >= thStart && taken <= thJustify)))
    KeptTextAlign = uint8_t(taken == -1 ? 1 : taken + 1);
}

THAlign TBaseElementStyle::TextAlign() const {
  Integer taken = FElement ? TextAlignWalk(FElement, nullptr) : -1;
  if (!FElement && Declared(cspTextAlign))
    if (const PCSSValue d = GetProp(cspTextAlign)) taken = std::max(-1, KeywordCode<THAlign>(d->Code()));
  const THAlign def = FElement ? FElement->GetDefaultTextAlign() : thStart;
  THAlign b = taken >= 0 ? THAlign(taken) : def;
  if (CalculatedDirection == cdRTL) {
    if (b == thStart)
      b = thRight;
    else if (b == thEnd)
      b = def;
  } else {
    if (b == thStart)
      b = def;
    else if (b == thEnd)
      b = thRight;
  }
  if (b == thStart) b = thLeft;
  if (b == thEnd) b = thRight;
  return b;
}

TVAlign TBaseElementStyle::VerticalAlign() const {
  if (Declared(cspVerticalAlign)) {
    for (const TBaseElementStyle* s = this; s; s = ParentStyleOf(s)) {
      if (!s->Declared(cspVerticalAlign)) break;
      const PCSSValue d = s->GetProp(cspVerticalAlign);
      if (!d) break;
      const Integer k = KeywordCode<TVAlign>(d->Code());
      if (k == -2) break;
      if (k >= 0) return TVAlign(k);
    }
    return vaBaseLine;
  }
  // Only sub and super pass down, and only through inline ancestors.
  for (const TStyledHTMLNode* n = ParentNode(FElement); n; n = ParentNode(n)) {
    const TBaseElementStyle* s = n->BaseStyle();
    if (!s || s->fDisplay != dsInline) break;
    if (s->Declared(cspVerticalAlign)) {
      const PCSSValue d = s->GetProp(cspVerticalAlign);
      const Cardinal c = d ? d->Code() : 0;
      return c == vaSub || c == vaSuper ? TVAlign(c) : vaBaseLine;
    }
  }
  return vaBaseLine;
}

Single TBaseElementStyle::FontSizePx() {
  // Undeclared and not in transition (most styles), the size is the parent's
  // in pixels, zoomed: what FontSize() makes and GetPx reads, without the
  // measure.
  if (!Transitions()) {
    if (!Declared(cspFontSize) && !Declared(cspFont)) {
      const TBaseElementStyle* ps = ParentStyleOf(this);
      return Single(double(Zoom) * double((ps ? ps : this)->IntFontSize));
    }
    // A size of its own without a font shorthand (most declared sizes): the
    // measure FontSize() makes of it, made here without its walk.
    if (const PCSSValue v = FProps.Find(cspFontSize); v && !FProps.Find(cspFont)) {
      TBaseElementStyle* ps = const_cast<TBaseElementStyle*>(ParentStyleOf(this));
      if (!(v->IsInherit && ps)) {
        TBaseElementStyle* base = ps ? ps : this;
        const TMeasure& d = v->Measure;
        TMeasure m;
        m.Init(base);
        m.FValue = d.FValue;
        m.FMUnit = d.FMUnit;
        m.Flags = d.Flags;
        m.Calc = d.Calc;
        m.Parent = &base->IntFontSize;
        return m.GetPx();
      }
    }
  }
  return FontSize().GetPx();
}

TMeasure TBaseElementStyle::FontSize() {
  TMeasure m;
  m.Init(this);
  m.FMUnit = muPX;
  m.Flags = {mfInitial};
  if (Transitions() && GetTransitionMeasure(cspFontSize, m)) return m;
  // font-size: inherit asks the parent; a loop rather than a call per level.
  for (TBaseElementStyle* s = this; s;) {
    TBaseElementStyle* ps = const_cast<TBaseElementStyle*>(ParentStyleOf(s));
    TBaseElementStyle* base = ps ? ps : s;
    TBaseElementStyle* next = nullptr;
    // The first font-size declaration decides, unless a font shorthand may come first.
    const auto sized = [&](const PCSSValue v) {
      if (v->IsInherit && ps) {
        next = ps;
        return false;
      }
      const TMeasure& d = v->Measure;
      m.FValue = d.FValue;
      m.FMUnit = d.FMUnit;
      m.Flags = d.Flags;
      m.Calc = d.Calc;
      m.Style = base;
      m.Parent = &base->IntFontSize;
      return true;
    };
    if (s->Declared(cspFontSize) || s->Declared(cspFont)) {
      if (!s->FProps.Find(cspFont)) {
        if (const PCSSValue v = s->FProps.Find(cspFontSize))
          if (sized(v)) return m;
      } else {
        for (const PCSSValue v : s->FProps) {
          const TCSSProperty id = v->PropRec->Prop;
          if (id == cspFont) {
            TCSSTokenSequence ts;
            ts.Init(&v->Tokens);
            for (; ts.T && ts.T->CType != ctSlash; ts.Next(1)) {
              const TCSSTokenType k = ts.T->CType;
              if (k == ctNumber || k == ctPercentage || k == ctDimension) {
                m.Style = base;
                m.Parent = &base->IntFontSize;
                m.Decode(ts);
                return m;
              }
            }
          } else if (id == cspFontSize) {
            if (sized(v)) return m;
            break;
          }
        }
      }
    }
    if (next) {
      s = next;
      continue;
    }
    m.Init(s);
    m.FValue = base->IntFontSize;
    m.FMUnit = muPX;
    m.Flags = {mfNotAuto};
    m.Style = this;
    m.Parent = nullptr;
    return m;
  }
  return m;
}

TMeasure TBaseElementStyle::LineHeight() {
  TMeasure m;
  m.Init(this);
  m.FMUnit = muPX;
  m.Flags = {mfInitial};
  const bool quirks = FElement && FElement->IgnoreTagCase();
  const bool inlineSelf = fDisplay == dsInline;
  auto DeclaredAt = [this](TMeasure& M, const TBaseElementStyle* At) {
    TBaseElementStyle* base = M.FMUnit == muNone ? this : const_cast<TBaseElementStyle*>(At);
    M.Style = base;
    M.Parent = &base->IntFontSize;
  };
  auto floor12 = [&](TMeasure& M) {
    if (!quirks && M.FMUnit == muNone && M.FValue < 1.2f) M.FValue = 1.2f;
  };
  const TStyledHTMLNode* n = FElement;
  const TBaseElementStyle* s = this;
  while (s) {
    if (s->Declared(cspLineHeight) || s->Declared(cspFont)) {
      const auto given = [&](const PCSSValue v) {
        const TMeasure& d = v->Measure;
        m.FValue = d.FValue;
        m.FMUnit = d.FMUnit;
        m.Flags = d.Flags;
        m.Calc = d.Calc;
        // A length in em or percent is fixed where it is declared and inherited
        // as such; a number scales each element's own font size.
        DeclaredAt(m, s);
        if (m.Flags == TMeasureFlags{mfNotAuto, mfInitial}) m.FValue = 1.2f;  // normal
        if (!quirks && inlineSelf && m.FMUnit == muNone && m.FValue < 1.2f) m.FValue = 1.2f;
      };
      // Without a font shorthand the first line-height decides, unless it
      // inherits (a later one that does not then comes first).
      const bool font = s->FProps.Find(cspFont) != nullptr;
      const PCSSValue first = font ? nullptr : s->FProps.Find(cspLineHeight);
      if (first && !first->Measure.Flags.Contains(mfInherit)) {
        given(first);
        return m;
      }
      for (const PCSSValue v : s->FProps) {
        if (!font && !first) break;
        const TCSSProperty id = v->PropRec->Prop;
        if (id == cspLineHeight) {
          if (v->Measure.Flags.Contains(mfInherit)) continue;
          given(v);
          return m;
        }
        if (id == cspFont) {
          TCSSTokenSequence ts;
          ts.Init(&v->Tokens);
          while (ts.T && ts.T->CType != ctSlash) ts.Next(1);
          if (!ts.T) continue;
          ts.Next(1);
          DeclaredAt(m, s);
          m.Decode(ts);
          const bool sized = ts.T && (ts.T->CType == ctPercentage || ts.T->CType == ctDimension);
          if (!sized && !m.Flags.Contains(mfInherit)) m.FMUnit = muNone;
          DeclaredAt(m, s);
          if (m.Flags.Contains(mfInherit) && !ParentNode(n)) m.Flags.Include(mfInitial);
          floor12(m);
          return m;
        }
      }
    }
    // In quirks mode an inline element looks up only through inline ancestors.
    const bool leftInline = s->fDisplay == dsInline;
    if (quirks && inlineSelf && !leftInline) break;
    n = ParentNode(n);
    s = StyleOf(n);
  }
  m.Init(this);
  m.FValue = 1.2f;
  m.FMUnit = muNone;
  m.Flags = {mfInitial};
  m.Parent = &IntFontSize;
  return m;
}
