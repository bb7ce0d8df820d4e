/*
 * Turns CSS length text into a number with a unit and, on demand, into pixels. Tokens enter
 * through Decode and attribute text through Parse; both store number, unit and flags and leave the
 * conversion for later. GetPx and GetPxI answer auto and zero early, evaluate a calc() through
 * DecodeCalc and hand the rest to Pixels, which applies zoom, font size, root size, viewport or
 * percentage base. DecodeCalc runs its operands through Decode and GetPx on this same measure,
 * overwriting the fields as it goes. Style and Parent are borrowed pointers and must be valid
 * whenever pixels are asked for.
 */
#include "css/measure.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "core/numutils.h"
#include "css/elementstyle.h"
#include "css/numconv.h"
#include "css/stylednode.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

namespace {

// The font size, in whole pixels, of one rem: the root element's, which its
// style pass leaves in IntFontSize (before zoom); 13 without a root style. The
// element's own pass keeps it on its style where it can.
double RemBase(const TBaseElementStyle* S, bool& HasParent) {
  // HasParent tells the callers whether 13 is a real root size or just the fallback for a node
  // without a parent; they round the fallback case to whole pixels.
  HasParent = false;
  if (!S || !S->Element() || !S->Element()->Parent()) return 13;
  HasParent = true;
  if (S->RemPx != TBaseElementStyle::kRemUnknown) return S->RemPx;
  const TBaseElementStyle* rs = S->Element()->RootElement()->BaseStyle();
  return rs ? double(RoundAwayToInt(double(rs->IntFontSize) * rs->Zoom)) : 13.0;
}

// Scale is 1 unless the surface reports a positive one, so callers can divide by it without a
// test. The result is null without a style or element.
const TRectF* ViewportOf(const TBaseElementStyle* S, double& Scale) {
  Scale = 1;
  if (!S || !S->Element()) return nullptr;
  const float sc = S->Element()->SurfaceScale();
  if (sc > 0) Scale = sc;
  return S->Element()->GetViewport();
}

}  // namespace

const char16_t* MeasureUnitSuffix(TMeasureUnit AUnit) {
  // Indexed by the unit's enum value: the order must follow TMeasureUnit, with muNone last.
  static const char16_t* const kSuffix[] = {u"px", u"%",  u"in", u"mm",  u"pt", u"cm", u"em",  u"ex",
                                            u"pc", u"ms", u"s",  u"rem", u"vw", u"vh", u"deg", u""};
  return AUnit <= muNone ? kSuffix[AUnit] : u"";
}

void TMeasure::Init(TBaseElementStyle* AStyle) {
  FValue = 0;
  FMUnit = muNone;
  Flags = {};
  Style = AStyle;
  Parent = nullptr;
  Calc = nullptr;
}

void TMeasure::SetAuto(bool AValue) {
  if (AValue) {
    // Auto is the absence of mfNotAuto, so a measure with empty flags reads as auto. The number
    // and unit stay as they were.
    Flags.Exclude(mfNotAuto);
    Calc = nullptr;
  } else {
    Flags.Include(mfNotAuto);
  }
}

void TMeasure::SetValue(Single AValue) {
  // An equal value returns before any flag is touched: a fresh measure given 0 stays auto. SetPx
  // therefore clears auto itself, and Parse and Decode do so before they call this.
  if (AValue == FValue) return;
  Flags.Include(mfNotAuto);
  FValue = AValue;
  if (AValue == 0)
    Flags.Include(mfZero);
  else
    Flags.Exclude(mfZero);
  Flags.Exclude(mfInitial);
  Calc = nullptr;
}

void TMeasure::SetPx(Single AValue) {
  SetValue(AValue);
  SetAuto(false);
  FMUnit = muPX;
}

// Style stays the target's own, so em and zoom follow the node copied to. Calc and Parent are
// copied as pointers; what they point to is shared.
void TMeasure::Assign(const TMeasure& Source) {
  FValue = Source.FValue;
  FMUnit = Source.FMUnit;
  Flags = Source.Flags;
  Calc = Source.Calc;
  Parent = Source.Parent;
}

void TMeasure::Decode(TCSSTokenSequence& TS) {
  Flags = {mfNotAuto};
  Calc = nullptr;
  if (TS.Eof || !TS.T) return;
  const TCSSToken& t = *TS.T;
  switch (t.CType) {
    case ctNumber:
      SetValue(t.AsFloat);
      FMUnit = muPX;
      break;
    case ctPercentage:
      SetValue(t.AsFloat);
      FMUnit = muPercent;
      break;
    case ctDimension:
      SetValue(t.AsFloat);
      FMUnit = t.MUnit;
      break;
    case ctFunction:
      // A function other than calc() leaves the flags empty and so reads as auto. For calc() just
      // the tokens are kept, to be evaluated when pixels are needed.
      Flags = {};
      if (SameText(t.Name, u"calc")) {
        Calc = TS.fPTokens;
        Flags.Include(mfNotAuto);
      }
      break;
    case ctIdent: {
      const String& k = t.Name;
      // Position keywords become percentages plus a flag that remembers the word: center is 50%
      // with mfCenter, right is 100% with mfRight.
      auto percent = [&](Single v, TMeasureFlag f) {
        FMUnit = muPercent;
        SetValue(v);
        Flags.Include(f);
      };
      auto px = [&](Single v) {
        FMUnit = muPX;
        SetValue(v);
      };
      if (SameText(k, u"auto")) {
        FValue = 0;
        SetAuto(true);
      } else if (SameText(k, u"inherit")) {
        Flags.Include(mfInherit);
      } else if (SameText(k, u"initial")) {
        Flags.Include(mfInitial);
        Flags.Exclude(mfNotAuto);
      } else if (SameText(k, u"normal")) {
        // Unlike "initial", which reads as auto, "normal" keeps mfNotAuto and holds 0 with no
        // unit.
        Flags = {mfNotAuto, mfInitial};
        FMUnit = muNone;
        FValue = 0;
      } else if (k == u"none") {
        Flags = {};
      } else if (SameText(k, u"left")) {
        percent(0, mfLeft);
      } else if (SameText(k, u"top")) {
        percent(0, mfTop);
      } else if (SameText(k, u"center")) {
        percent(50, mfCenter);
      } else if (SameText(k, u"right")) {
        percent(100, mfRight);
      } else if (SameText(k, u"bottom")) {
        percent(100, mfBottom);
      } else if (SameText(k, u"larger")) {
        FMUnit = muPercent;
        SetValue(120);
      } else if (SameText(k, u"smaller")) {
        FMUnit = muPercent;
        SetValue(80);
      } else {
        static const struct {
          const char16_t* Name;
          Single Px;
        } kSizes[] = {{u"thin", 1},     {u"medium", 2}, {u"thick", 3},    {u"xx-small", 9}, {u"x-small", 10},
                      {u"small", 14},   {u"large", 22}, {u"x-large", 24}, {u"xx-large", 26}};
        for (const auto& s : kSizes)
          if (SameText(k, s.Name)) {
            px(s.Px);
            break;
          }
      }
      break;
    }
    default:
      break;
  }
}

void TMeasure::DecodeCalc() {
  PCSSTokens tokens = Calc;
  if (!tokens) return;
  // Calc must be null during the evaluation: GetPx below would otherwise call DecodeCalc again for
  // each operand and never return.
  Calc = nullptr;
  std::vector<double> vals;
  std::vector<Char> ops;
  bool expectOperand = true;
  constexpr Char kUnaryMinus = 'u';
  // A lower rank binds tighter. An incoming operator first applies the stacked ones of lower or
  // equal rank, so 10 - 4 - 3 is worked from the left: 6, then 3.
  auto rank = [](Char c) {
    switch (c) {
      case '(':
        return -1;
      case kUnaryMinus:
        return 0;
      case '*':
      case '/':
        return 1;
      case '+':
      case '-':
        return 2;
      default:
        return 3;  // ")"
    }
  };
  auto apply = [&](Char op) {
    if (op == kUnaryMinus) {
      if (!vals.empty()) vals.back() = -vals.back();
      return;
    }
    if (op == '(' || vals.size() < 2) return;
    const double b = vals.back();
    vals.pop_back();
    double& a = vals.back();
    switch (op) {
      case '+':
        a = double(Single(a + b));
        break;
      case '-':
        a = double(Single(a - b));
        break;
      case '*':
        a = double(Single(a * b));
        break;
      case '/':
        // Division by zero leaves the left operand as it was: 10 / 0 gives 10.
        if (b != 0) a = double(Single(a / b));
        break;
    }
  };
  TCSSTokenSequence ts;
  ts.Init(tokens);
  const size_t n = tokens->size();
  // The first two tokens are skipped, so the bracket that closes calc() has no partner on the
  // stack. Having the highest rank, it applies all that is still waiting. For 10px + 2 * 3px at
  // zoom 1, '*' does not displace '+'; the bracket then makes 6 and after it 16.
  for (size_t i = 2; i < n; ++i) {
    const TCSSToken& t = (*tokens)[i];
    if (t.CType == ctOpenBr) {
      ops.push_back('(');
      continue;
    }
    const bool isOp = t.Name.size() == 1 && (t.Name[0] == '+' || t.Name[0] == '-' || t.Name[0] == '*' ||
                                             t.Name[0] == '/' || t.Name[0] == '(' || t.Name[0] == ')');
    if (!isOp) {
      expectOperand = false;
      if (t.CType == ctFunction) {
        // A nested function (another calc() among them) is no length here; decoding
        // it would point the measure at these same tokens again without end.
        vals.push_back(0);
        continue;
      }
      ts.Index = Integer(i);
      ts.T = &(*tokens)[i];
      ts.Eof = false;
      // Decode and GetPx work on this measure's own fields, so percentages and em in the
      // expression use its Parent and Style.
      Decode(ts);
      vals.push_back(GetPx());
      continue;
    }
    const Char c = t.Name[0];
    while (!ops.empty()) {
      const Char top = ops.back();
      if (rank(c) >= rank(top)) {
        if (c != ')' && top == '(') break;
        ops.pop_back();
        apply(top);
        if (top == '(') break;
      } else {
        break;
      }
    }
    if (c == ')')
      expectOperand = false;
    else if (c == '-' && expectOperand)
      ops.push_back(kUnaryMinus);
    else {
      ops.push_back(c);
      expectOperand = true;
    }
  }
  // The operands have overwritten number, unit and flags, so all are set again here. Putting Calc
  // back makes the next GetPx start from the tokens, with the font size and percentage base of
  // that moment.
  FValue = vals.empty() ? 0 : Single(vals.back());
  FMUnit = muPX;
  Calc = tokens;
  Flags.Include(mfNotAuto);
}

void TMeasure::Parse(StringView S) {
  const bool wasAuto = GetAuto();
  const Single oldValue = FValue;
  if (S.empty()) return;
  if (S == u"auto") {
    FValue = 0;
    SetAuto(true);
    return;
  }
  SetAuto(false);
  if (S == u"inherit") {
    Flags.Include(mfInherit);
    return;
  }
  Flags.Exclude(mfInherit);
  // The number is the longest run of digits, '-' and '.'. Text that starts otherwise, such as "+5"
  // or a space, has k == 0 and is rejected.
  size_t k = 0;
  while (k < S.size() && (S[k] == '-' || S[k] == '.' || (S[k] >= '0' && S[k] <= '9'))) ++k;
  Extended v = 0;
  if (k == 0 || !TryStrToFloat(S.substr(0, k), v) || !std::isfinite(v)) {
    SetAuto(wasAuto);
    FValue = oldValue;
    return;
  }
  FMUnit = muNone;
  // Numbers beyond the range of Single become 0 instead of infinity.
  SetValue(Single(std::fabs(v) < 3.4e38 ? v : 0));
  const StringView rest = S.substr(k);
  // Two letters decide the unit and whatever follows is ignored. "em" and "ex" must be tested
  // before the exponent branch, which also starts with 'e'.
  auto is = [&](const char16_t* u) { return rest.substr(0, 2) == StringView(u); };
  const Char c1 = rest.empty() ? 0 : rest[0];
  if (c1 == '%') FMUnit = muPercent;
  else if (is(u"cm")) FMUnit = muCM;
  else if (is(u"em")) FMUnit = muEM;
  else if (is(u"ex")) FMUnit = muEX;
  else if (is(u"in")) FMUnit = muIN;
  else if (is(u"mm")) FMUnit = muMM;
  else if (is(u"px")) FMUnit = muPX;
  else if (is(u"pt")) FMUnit = muPt;
  else if (is(u"pc")) FMUnit = muPC;
  else if (c1 == 'r') FMUnit = muREM;
  else if (c1 == 's') FMUnit = muS;
  else if (is(u"vw")) FMUnit = muVW;
  else if (is(u"vh")) FMUnit = muVH;
  else if (c1 == 'e' && rest.size() > 1 && (rest[1] == '-' || (rest[1] >= '0' && rest[1] <= '9'))) {
    // An exponent, as in "2e3": the number read so far is 2, the rest "e3", the result 2000. The
    // exponent is held to 60 either way so that the power stays finite, and the product is then
    // cut to what a Single can hold.
    size_t j = 1;
    while (j < rest.size() && (rest[j] == '-' || (rest[j] >= '0' && rest[j] <= '9'))) ++j;
    Integer e = 0;
    if (!TryStrToInt(rest.substr(1, j - 1), e)) e = 0;
    const double r = double(FValue) * std::pow(10.0, double(std::clamp(e, -60, 60)));
    SetValue(Single(std::clamp(r, -double(FLT_MAX), double(FLT_MAX))));
  }
}

namespace {

// The pixels of a measure's number and unit, zoomed by z, in double precision.
double Pixels(const TMeasure& m, double z) {
  const double v = m.FValue;
  const double base = m.Parent ? double(*m.Parent) : 0;
  // Absolute units need only the zoom: 12pt at zoom 1 is 12 * 96 / 72 = 16.
  if (double px; AbsoluteLengthPx(m.FMUnit, z * v, px)) return px;
  switch (m.FMUnit) {
    case muPercent:
      // The base is taken as it is, without zoom; without a base a percentage is 0.
      return m.Parent ? base * v / 100 : 0;
    case muEM:
      return z * v * (m.Style ? double(m.Style->IntFontSize) : 13.0);
    case muREM: {
      bool hasParent;
      const double r = RemBase(m.Style, hasParent);
      return hasParent ? z * v * r : double(RoundAwayToInt(z * v * 13));
    }
    case muVW:
    case muVH: {
      double scale;
      const TRectF* vp = ViewportOf(m.Style, scale);
      if (!vp) return 0;
      const double extent = m.FMUnit == muVW ? double(vp->Right) - vp->Left : double(vp->Bottom) - vp->Top;
      // With a viewport 1000 wide and a surface scale of 2, 50vw at zoom 1 is 50 * 1000 / 100 / 2
      // = 250.
      return z * v * extent / 100 / scale;
    }
    default:  // ms, s, deg, none
      // A bare number multiplies the base when there is one: 1.5 on a base of 20 gives 30.
      return m.Parent ? base * v : v;
  }
}

}  // namespace

Single TMeasure::GetPx() {
  if (GetAuto()) return 0;
  // A calc() measure must not stop here: mfZero may be left from the last operand of an earlier
  // evaluation, as in 10px - 0px.
  if (Flags.Contains(mfZero) && !Calc) return 0;
  if (Calc) DecodeCalc();
  const double z = Style ? double(Style->Zoom) : 1.0;
  return Single(Pixels(*this, z));
}

TMeasure::TNeeds TMeasure::PxNeeds(Single& Px) const {
  Px = 0;
  if (GetAuto() || (Flags.Contains(mfZero) && !Calc)) return pnNothing;
  // Decided without evaluating anything, which keeps the method const. Px stays 0 and means
  // nothing for pnMore.
  if (Calc || Parent) return pnMore;
  switch (FMUnit) {
    case muEM:
      Px = FValue;
      return pnFontSize;
    case muREM:
    case muVW:
    case muVH:
      return pnMore;
    default:
      Px = Single(Pixels(*this, 1.0));
      return pnNothing;
  }
}

Integer TMeasure::GetPxI() {
  if (GetAuto()) return 0;
  if (Flags.Contains(mfZero) && !Calc) return 0;
  if (Calc) DecodeCalc();
  const double z = Style ? double(Style->Zoom) : 1.0;
  if (z == 1.0) {
    const double v = FValue;
    // 0.5em of a 13 pixel font is 6.5 and gives 6 here, where rounding away from zero would give
    // 7.
    if (FMUnit == muEM) return RoundToInt(v * (Style ? double(Style->IntFontSize) : 13.0));
    if (FMUnit == muREM) {
      bool hasParent;
      const double r = RemBase(Style, hasParent);
      return RoundAwayToInt(v * (hasParent ? r : 13.0));
    }
  }
  // Rounds the double from Pixels, not GetPx's Single, so that the narrowing cannot push a value
  // onto or off a half.
  return RoundAwayToInt(Pixels(*this, z));
}

String TMeasure::AsString() const {
  if (GetAuto()) return u"auto";
  if (Flags.Contains(mfZero)) return u"0";
  // At most three decimals: 1.23456 pixels become "1.235px".
  return FormatFloatDot(u"0.###", FValue) + MeasureUnitSuffix(FMUnit);
}
