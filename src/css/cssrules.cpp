#include "css/cssrules.h"

#include <atomic>
#include <cmath>

#include "core/colors.h"
#include "core/digests.h"
#include "core/textutils.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(TCSSSelectors)
VM_IMPLEMENT_CLASS(TCSSCalcValueObject)
VM_IMPLEMENT_CLASS(TCSSSection)

namespace {

String LowerAscii(StringView s) {
  String r(s);
  for (Char& c : r)
    if (c >= 'A' && c <= 'Z') c = Char(c + 32);
  return r;
}

bool IsKeywordOf(const TCSSToken& T, StringView Prefix, const TEnumNames& Names) {
  Integer v;
  return T.CType == ctIdent && KeywordToEnum(Prefix, T.Name, Names, v);
}

// The properties whose declarations the style's general decoder applies.
const TCSSproperties& ValueDecoded() {
  static const TCSSproperties s{
      cspPosition,       cspTransition,        cspTextDecorationLine, cspTextDecoration,
      cspFontStyle,      cspBackgroundColor,   cspBackgroundImage,    cspBackgroundPositionX,
      cspbackgroundPositionY, cspBackgroundPosition, cspBackgroundAttachment, cspBackgroundSize,
      cspVisibility,     cspZIndex,            cspDirection,          cspWordWrap,
      cspWordBreak,      cspClipPath,          cspDominantBaseline,   cspFill,
      cspFillRule,       cspStroke,            cspStrokeWidth,        cspStopColor,
      cspStopOpacity,    cspStrokeDasharray,   cspStrokeDashoffset,   cspStrokeLinejoin,
      cspStrokeLinecap,  cspShapeRendering,    cspTextAnchor,         cspZoom,
      cspHyphens,        cspAnimation,         cspAnimationName,      cspAnimationDuration,
      cspAnimationTimingFunction, cspClear,    cspCounterReset,       cspCounterIncrement,
      cspTransitionDuration};
  return s;
}

const TCSSTokens& NoTokens() {
  static const TCSSTokens none;
  return none;
}

// The index of the ")" that closes the parenthesis opened after the function token
// at k (nesting counted), or the last index.
size_t FunctionEnd(const TCSSTokens& T, size_t k) {
  int depth = 0;
  for (size_t i = k + 1; i < T.size(); ++i) {
    if (T[i].CType == ctOpenPar || T[i].CType == ctFunction) {
      if (T[i].CType == ctOpenPar) ++depth;
    } else if (T[i].CType == ctClosePar) {
      if (--depth <= 0) return i;
    }
  }
  return T.empty() ? 0 : T.size() - 1;
}

}  // namespace

Cardinal TCSSValue::Hash() const {
  Cardinal h = 0;
  for (const TCSSToken& t : Tokens) h ^= StrCRC32(t.Name.c_str());
  return h;
}

TCSSWideKeyword WideKeyword(const TCSSValue& V) {
  if (V.IsInherit) return cwInherit;
  if (V.Tokens.size() != 1 || V.Tokens[0].CType != ctIdent) return cwNone;
  const String& n = V.Tokens[0].Name;
  // Asked for every declaration of every element: most fail at the length.
  if (n.size() != 7 && n.size() != 5) return cwNone;
  return SameText(n, u"initial") ? cwInitial : SameText(n, u"unset") ? cwUnset : cwNone;
}

namespace {

// A value that no length property takes: a keyword the length decoder does not
// know, or a negative size or padding.
bool InvalidLength(const TCSSValue& V) {
  const TCSSToken& t = V.Tokens[0];
  const TMeasure& m = V.Measure;
  if (t.CType == ctIdent)
    return m.FValue == 0 && m.FMUnit != muPercent && m.Flags == TMeasureFlags{mfNotAuto} && !SameText(t.Name, u"inherit");
  if (t.CType != ctNumber && t.CType != ctPercentage && t.CType != ctDimension) return false;
  switch (V.PropRec->Prop) {
    case cspPaddingTop:
    case cspPaddingRight:
    case cspPaddingBottom:
    case cspPaddingLeft:
    case cspWidth:
    case cspHeight:
    case cspMinWidth:
    case cspMinHeight:
    case cspMaxWidth:
    case cspMaxHeight:
    case cspFontSize:
      return m.FValue < 0;
    default:
      return false;
  }
}

// A reference to a custom property somewhere in the value. Custom properties
// are not kept, so the reference never resolves: the declaration then stands
// for unset, as a browser treats one whose reference fails (text drawn in the
// inherited colour, not in none).
bool RefersToCustomProperty(const TCSSValue& V) {
  for (const TCSSToken& t : V.Tokens)
    if (t.CType == ctFunction && SameText(t.Name, u"var")) return true;
  return false;
}

bool ColorFunction(const TCSSToken& T) {
  for (const char16_t* n : {u"rgb", u"rgba", u"hsl", u"hsla"})
    if (SameText(T.Name, n)) return true;
  return false;
}

}  // namespace

// ---- The declaration compiler ---------------------------------------------------

bool CompileValue(TCSSValue& V, TCSSSection* ASection) {
  V.Serial = 0;  // the tokens change here
  V.Name = LowerAscii(V.NameToken.Name);
  V.Decoder = cdNone;
  V.Section = ASection;
  if (V.Name.empty() || V.Tokens.empty()) {
    V.PropRec = FindPropRec(V.Name);
    return true;
  }
  if (RefersToCustomProperty(V)) {
    TCSSToken unset;
    unset.CType = ctIdent;
    unset.Name = u"unset";
    V.Tokens.assign(1, unset);
  }
  V.Decoder = cdValue;
  for (TCSSToken& t : V.Tokens)
    if (t.CType == ctHash && !t.ColorConverted()) {
      const Cardinal c = ParseColor(u"#" + t.Name);
      if (c != clHtInvalid) t.CacheColor(c);
    }
  TCSSToken& first = V.Tokens[0];
  if (V.Name == u"background") V.Decoder = cdBackground;
  else if (V.Name == u"display") V.Decoder = cdDisplay;
  else if (V.Name == u"font-weight") V.Decoder = cdFontWeight;
  else if (V.Name == u"white-space") V.Decoder = cdWhiteSpace;
  else if (V.Name == u"text-decoration" || V.Name == u"text-decoration-line") {
    const String& n = first.Name;
    first.SetCode(n == u"underline" ? 4 : n == u"line-through" ? 8
                  : n == u"underline line-through" || n == u"line-through underline " ? 12 : 0);
  }
  V.Prefixed = V.Name[0] == '-';
  V.IsInherit = first.Name == u"inherit";
  V.PropRec = FindPropRec(V.Name);
  if (!V.PropRec) return false;  // the table is not built
  if (V.Decoder == cdValue && !ValueDecoded().Contains(V.PropRec->Prop)) V.Decoder = cdNone;
  if (V.IsInherit) {
    first.SetCode(ccInheritCode);
    return true;
  }
  // The cascade resolves these; no type reads them.
  if (WideKeyword(V) != cwNone) return true;
  switch (V.PropRec->PropType) {
    case cptColor: {
      TCSSTokenSequence ts;
      ts.Init(&V.Tokens);
      // The colour lands in the first token's own slot (a name caches itself there).
      Cardinal& slot = first.Color;
      bool ok = ts.ReadColor(slot);
      // A name that is no colour is no value (the declaration before it stays);
      // none is the background's and the svg paints' own.
      if (ok && first.CType == ctIdent && !SameText(first.Name, u"currentcolor") && !SameText(first.Name, u"none") &&
          CSSTokenColor(first) == clHtInvalid)
        ok = false;
      // Nor is a function that makes no colour, or one whose arguments name none.
      if (ok && first.CType == ctFunction && (!ColorFunction(first) || slot == clHtInvalid)) ok = false;
      if (ok) first.Flags |= ctfColorConverted;
      return ok;
    }
    case cptEnum: {
      if (!V.PropRec->EnumType) {
        first.SetCode(0);
        return true;
      }
      Integer k = V.PropRec->KeywordOrdinal(first.Name);
      // Clipping without a scroll position is hidden overflow that no script scrolls.
      if (k < 0 && V.PropRec->EnumType == &EnumNames<TElementOverflow>() && SameText(first.Name, u"clip"))
        k = eoHidden;
      // The design's third flex-wrap member is the keyword CSS spells "wrap-reverse".
      if (k < 0 && V.PropRec->Prop == cspFlexWrap && SameText(first.Name, u"wrap-reverse")) k = fwReverse;
      first.SetCode(k >= 0 ? Cardinal(k) : ccUnknownKeywordCode);
      return k >= 0 || V.PropRec->Prop != cspFontWeight;
    }
    case cptLength: {
      TCSSTokenSequence ts;
      if (first.CType == ctFunction && SameText(first.Name, u"calc") && ASection)
        ts.Init(ASection->AddCalcValue(V.Tokens));
      else
        ts.Init(&V.Tokens);
      V.Measure.Init(nullptr);
      V.Measure.Decode(ts);
      V.Measure2.Init(nullptr);
      V.Measure2.Flags.Include(mfInitial);
      if (V.PropRec->Prop == cspLineHeight && first.CType != ctPercentage && first.CType != ctDimension)
        V.Measure.FMUnit = muNone;
      if (V.PropRec->Prop == cspFontSize && first.CType == ctIdent && first.Name == u"medium") {
        V.Measure.FMUnit = muPX;
        V.Measure.SetValue(18);
      }
      return !InvalidLength(V);
    }
    default:
      return true;
  }
}

// ---- Rules ----------------------------------------------------------------------

TCSSSection::TCSSSection(bool FOwnsSelectors) : Selectors(std::make_unique<TCSSSelectors>(FOwnsSelectors)) {}

TCSSSection::~TCSSSection() = default;

void TCSSSection::AddSelector(TCSSSelector* S) {
  S->Section = this;
  Selectors->Add(S);
}

void TCSSSection::AddValue(const TCSSValue& V) {
  Values.push_back(V);
  Values.back().Section = this;
  Values.back().Serial = 0;  // written values may change in place
}

void TCSSSection::DeleteValue(Integer Index) {
  if (Index < 0 || size_t(Index) >= Values.size()) return;
  Values.erase(Values.begin() + Index);
  Compile();
}

const TCSSTokens& TCSSSection::ValuebyName(StringView Name) const {
  for (const TCSSValue& v : Values)
    if (SameText(v.NameToken.Name, Name)) return v.Tokens;
  return NoTokens();
}

TCSSValue* TCSSSection::ItembyName(StringView Name) {
  for (TCSSValue& v : Values)
    if (SameText(v.NameToken.Name, Name)) return &v;
  return nullptr;
}

const TCSSTokens& TCSSSection::CompiledValuebyName(StringView Name) const {
  for (const TCSSValue& v : CompiledValues)
    if (SameText(v.NameToken.Name, Name)) return v.Tokens;
  return NoTokens();
}

TCSSTokens* TCSSSection::AddCalcValue(const TCSSTokens& ATokens) {
  if (!FCalcValues) FCalcValues = std::make_unique<THtObjectList>(true);
  auto* o = new TCSSCalcValueObject;
  o->Tokens = ATokens;
  FCalcValues->Add(o);
  return &o->Tokens;
}

void TCSSSection::AddCompiled(const TCSSValue& V) {
  // A keyword the property does not know is no ordinal (font-weight rejects it
  // when compiled instead).
  if (V.PropRec && V.PropRec->PropType == cptEnum && V.PropRec->EnumType && WideKeyword(V) == cwNone &&
      V.Code() == ccUnknownKeywordCode && V.PropRec->Prop != cspFontWeight)
    return;
  static std::atomic<uint64_t> serials{0};
  CompiledValues.push_back(V);
  CompiledValues.back().Serial = serials.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TCSSSection::AddPart(const TCSSValue& V, const String& APart, const TCSSTokens& ATokens) {
  TCSSValue p;
  p.NameToken = V.NameToken;
  p.NameToken.Name = APart;
  p.Tokens = ATokens;
  p.Important = V.Important;
  if (CompileValue(p, this)) AddCompiled(p);
}

void TCSSSection::Compile() {
  if (!CompiledValues.empty()) FRetired.push_back(std::move(CompiledValues));
  CompiledValues.clear();
  // One to four values for the four sides: top, right, bottom, left.
  const auto sides = [this](const TCSSValue& V, const auto& NameOf) {
    static constexpr size_t kPick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    const size_t* pick = kPick[std::min<size_t>(V.Tokens.size(), 4) - 1];
    for (size_t k = 0; k < 4; ++k) AddPart(V, NameOf(k), V.Tokens[pick[k]]);
  };
  for (TCSSValue& v : Values) {
    if (!v.PropRec) CompileValue(v, this);
    // "inset" has no property of its own in the design: it stands for the four
    // offsets it sets.
    if (!v.Prefixed && (!v.PropRec || v.PropRec->Prop == cspUnknown) && !v.Tokens.empty() &&
        SameText(v.Name, u"inset")) {
      static const String kOffsets[4] = {u"top", u"right", u"bottom", u"left"};
      sides(v, [](size_t K) { return kOffsets[K]; });
      continue;
    }
    if (v.Prefixed || !v.PropRec || v.PropRec->Prop == cspUnknown) continue;
    const TCSSPropRec& r = *v.PropRec;
    const auto& parts = r.Parts;
    const size_t n = v.Tokens.size();
    // A shorthand given a keyword of every property gives it to each longhand.
    if (!parts.empty() && WideKeyword(v) != cwNone) {
      ExpandWide(v, r);
      continue;
    }
    switch (r.PropType) {
      case cptLength:
      case cptColor:
      case cptString:
      case cptEnum:
        if (parts.size() == 4 && n > 0) {
          if (ExpandSlashed(v)) break;
          if (n == 3 && v.Tokens[1].CType == ctDelimiter) {
            AddCompiled(v);
            break;
          }
          sides(v, [&](size_t K) { return parts[K]->Name; });
        } else if (parts.size() == 2 && n > 0) {
          AddPart(v, parts[0]->Name, v.Tokens[0]);
          AddPart(v, parts[1]->Name, v.Tokens[n > 1 ? 1 : 0]);
        } else {
          AddCompiled(v);
        }
        break;
      case cptComplex:
        if (v.Name == u"font")
          ExpandFont(v);
        else if (v.Name == u"border")
          ExpandBorder(v);
        else if (v.Name == u"border-top" || v.Name == u"border-right" || v.Name == u"border-bottom" ||
                 v.Name == u"border-left")
          ExpandBorder(v, v.Name.substr(7));
        else if (v.Name == u"background")
          ExpandBackground(v);
        else if (v.Name == u"text-decoration")
          ExpandTextDecoration(v);
        else if (v.Name == u"flex")
          ExpandFlex(v);
        else if (parts.empty())
          AddCompiled(v);
        else
          ExpandParts(v);
        break;
      default:
        AddCompiled(v);
    }
  }
}

void TCSSSection::ExpandWide(const TCSSValue& V, const TCSSPropRec& R) {
  for (const TCSSPropRec* part : R.Parts) {
    if (!part || part == &R) continue;
    if (part->Parts.empty())
      AddPart(V, part->Name, V.Tokens[0]);
    else
      ExpandWide(V, *part);
  }
}

bool TCSSSection::ExpandSlashed(const TCSSValue& V) {
  // "h1 h2 / v1 v2" (corner radii): each list spreads over the four parts as
  // four-side values do, and every part gets its own "h / v" pair.
  const TCSSTokens& t = V.Tokens;
  const auto slash = std::find_if(t.begin(), t.end(), [](const TCSSToken& x) { return x.CType == ctSlash; });
  if (slash == t.end()) return false;
  const TCSSTokens h(t.begin(), slash), w(slash + 1, t.end());
  if (h.empty() || w.empty()) return true;  // a slash without values on both sides is no value
  static constexpr size_t kPick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
  const size_t* ph = kPick[std::min<size_t>(h.size(), 4) - 1];
  const size_t* pw = kPick[std::min<size_t>(w.size(), 4) - 1];
  for (size_t k = 0; k < 4; ++k) AddPart(V, V.PropRec->Parts[k]->Name, TCSSTokens{h[ph[k]], *slash, w[pw[k]]});
  return true;
}

void TCSSSection::ExpandParts(const TCSSValue& V) {
  // Each token goes to the first part not yet given that it fits, so the values
  // of a shorthand may come in any order ("2px dotted blue").
  const auto& parts = V.PropRec->Parts;
  std::vector<bool> given(parts.size());
  for (const TCSSToken& t : V.Tokens) {
    for (size_t i = 0; i < parts.size(); ++i) {
      if (given[i]) continue;
      const TCSSPropRec* part = parts[i];
      bool fits = false;
      switch (t.CType) {
        case ctIdent:
          fits = (part->PropType == cptColor &&
                  (FindNamedColor(t.Name) || FindSystemColor(t.Name) || SameText(t.Name, u"currentcolor"))) ||
                 (part->PropType == cptEnum && part->KeywordOrdinal(t.Name) >= 0);
          break;
        case ctHash:
          fits = part->PropType == cptColor;
          break;
        case ctNumber:
          fits = part->PropType == cptNumber;
          break;
        case ctPercentage:
        case ctDimension:
          fits = part->PropType == cptLength;
          break;
        default:
          break;
      }
      if (fits) {
        AddPart(V, part->Name, t);
        given[i] = true;
        break;
      }
    }
  }
}

void TCSSSection::ExpandFont(TCSSValue& V) {
  bool style = false, weight = false, size = false;
  // Every family word, comma and string forms one font-family declaration, so a
  // list of families and a family of several words both survive.
  TCSSTokens family;
  const size_t n = V.Tokens.size();
  for (size_t i = 0; i < n; ++i) {
    const TCSSToken& t = V.Tokens[i];
    switch (t.CType) {
      case ctIdent:
        if (!size && t.Name == u"small-caps") break;  // a variant, which the engine does not keep
        if (!style && IsKeywordOf(t, u"cfs", EnumNames<TCSSFontStyle>())) {
          AddPart(V, u"font-style", t);
          style = true;
        } else if (!weight && IsKeywordOf(t, u"fw", EnumNames<TCSSFontWeight>())) {
          AddPart(V, u"font-weight", t);
          weight = true;
        } else {
          family.push_back(t);
        }
        break;
      case ctString:
        family.push_back(t);
        break;
      case ctComma:
        if (!family.empty()) family.push_back(t);
        break;
      case ctNumber:
      case ctPercentage:
      case ctDimension:
        // A bare number before the size is a numeric weight (700), not the size.
        if (t.CType == ctNumber && !size && !weight && i + 1 < n && t.AsFloat >= 100 && t.AsFloat <= 900 &&
            std::fmod(t.AsFloat, 100.0f) == 0) {
          AddPart(V, u"font-weight", t);
          weight = true;
          break;
        }
        size = true;
        AddPart(V, u"font-size", t);
        if (i + 2 < n && V.Tokens[i + 1].CType == ctSlash) {
          AddPart(V, u"line-height", V.Tokens[i + 2]);
          i += 2;
        }
        break;
      default:
        break;
    }
  }
  if (!family.empty()) AddPart(V, u"font-family", family);
  TCSSToken normal;
  normal.CType = ctIdent;
  normal.Name = u"normal";
  if (!style) AddPart(V, u"font-style", normal);
  if (!weight) AddPart(V, u"font-weight", normal);
}

void TCSSSection::ExpandBorder(TCSSValue& V, const String& Side) {
  // A side shorthand gives its side's three longhands, each part it leaves out at
  // its initial value, so that transitions and the getters see longhands.
  const bool side = !Side.empty();
  const String widthName = side ? u"border-" + Side + u"-width" : String(u"border-width");
  const String colorName = side ? u"border-" + Side + u"-color" : String(u"border-color");
  bool width = false, style = false, color = false;
  TCSSTokenSequence ts;
  ts.Init(&V.Tokens);
  for (; !ts.Eof; ts.Next(1)) {
    TCSSToken& t = *ts.T;
    switch (t.CType) {
      case ctIdent:
        if (IsKeywordOf(t, u"ls", EnumNames<TLineStyle>())) {
          if (side)
            AddPart(V, u"border-" + Side + u"-style", t);
          else
            for (const char16_t* s : {u"border-top-style", u"border-right-style", u"border-bottom-style",
                                      u"border-left-style"})
              AddPart(V, s, t);
          style = true;
        } else if (side && (t.Name == u"thin" || t.Name == u"medium" || t.Name == u"thick")) {
          AddPart(V, widthName, t);
          width = true;
        } else if (t.Name == u"thin" || t.Name == u"medium" || t.Name == u"thick") {
          // The shorthand's widths (1, 3, 5 px), which a longhand keyword does not have.
          TCSSToken w = t;
          w.CType = ctDimension;
          w.MUnit = muPX;
          w.SetCode(0);
          w.AsFloat = t.Name == u"thin" ? 1 : t.Name == u"medium" ? 3 : 5;
          w.Name = t.Name == u"thin" ? u"1px" : t.Name == u"medium" ? u"3px" : u"5px";
          AddPart(V, widthName, w);
          width = true;
        } else {
          AddPart(V, colorName, t);
          color = true;
        }
        break;
      case ctHash:
        AddPart(V, colorName, t);
        color = true;
        break;
      case ctNumber:
      case ctDimension:
        AddPart(V, widthName, t);
        width = true;
        break;
      case ctFunction: {
        TCSSToken& fn = t;
        Cardinal& slot = fn.Color;
        ts.ReadColor(slot);  // walks to the ")"; the function token keeps the colour
        AddPart(V, colorName, fn);
        color = true;
        break;
      }
      default:
        break;
    }
    if (ts.Eof) break;
  }
  if (!side) return;
  auto initial = [&](bool given, const String& Name, const char16_t* Keyword) {
    if (given) return;
    TCSSToken t;
    t.CType = ctIdent;
    t.Name = Keyword;
    AddPart(V, Name, t);
  };
  initial(width, widthName, u"medium");
  initial(style, u"border-" + Side + u"-style", u"none");
  initial(color, colorName, u"currentcolor");
}

void TCSSSection::ExpandBackground(TCSSValue& V) {
  bool image = false, x = false, y = false, percent = false;
  const TCSSToken* box[2] = {nullptr, nullptr};  // origin and clip
  const size_t n = V.Tokens.size();
  for (size_t i = 0; i < n; ++i) {
    TCSSToken& t = V.Tokens[i];
    switch (t.CType) {
      case ctIdent: {
        if (t.Name == u"none") {
          AddPart(V, u"background-color", t);
          AddPart(V, u"background-image", t);
          image = true;
        } else if (IsKeywordOf(t, u"br", EnumNames<TBackgroundRepeat>())) {
          AddPart(V, u"background-repeat", t);
        } else if (IsKeywordOf(t, u"bo", EnumNames<TBackgroundOrigin>())) {
          (box[0] ? box[1] : box[0]) = &t;
        } else if (IsKeywordOf(t, u"ba", EnumNames<TBackgroundAttachment>())) {
          AddPart(V, u"background-attachment", t);
        } else if (t.Name == u"left" || t.Name == u"right" || (t.Name == u"center" && !x)) {
          AddPart(V, u"background-position-x", t);
          x = true;
        } else if (t.Name == u"top" || t.Name == u"bottom" || t.Name == u"middle" || t.Name == u"center") {
          AddPart(V, u"background-position-y", t);
          y = true;
        } else {
          AddPart(V, u"background-color", t);
        }
        break;
      }
      case ctHash:
        AddPart(V, u"background-color", t);
        break;
      case ctNumber:
      case ctDimension:
        if (x) {
          AddPart(V, u"background-position-y", t);
          y = true;
        } else {
          AddPart(V, u"background-position-x", t);
          x = true;
        }
        break;
      case ctURI:
        AddPart(V, u"background-image", t);
        image = true;
        break;
      case ctFunction: {
        // The function with its arguments, nested parentheses included.
        const size_t end = FunctionEnd(V.Tokens, i);
        const TCSSTokens fn(V.Tokens.begin() + Integer(i), V.Tokens.begin() + Integer(end) + 1);
        const String name = LowerAscii(t.Name);
        if (name.ends_with(u"linear-gradient") || name.ends_with(u"radial-gradient")) {
          AddPart(V, u"background-image", fn);
          image = true;
        } else if (StrStartsWith(name, u"rgb") || StrStartsWith(name, u"hsl")) {
          AddPart(V, u"background-color", fn);
        }
        i = end;
        break;
      }
      case ctPercentage:
        percent = true;
        break;
      case ctSlash: {
        // "position / size": one or two sizes follow.
        TCSSTokens size;
        while (i + 1 < n && size.size() < 2) {
          const TCSSToken& s = V.Tokens[i + 1];
          if (s.CType == ctSpace) {
            ++i;
            continue;
          }
          if (s.CType != ctNumber && s.CType != ctDimension && s.CType != ctPercentage &&
              !(s.CType == ctIdent && (s.Name == u"auto" || s.Name == u"cover" || s.Name == u"contain")))
            break;
          size.push_back(s);
          ++i;
        }
        if (!size.empty()) AddPart(V, u"background-size", size);
        break;
      }
      default:
        break;
    }
  }
  // One position given: the other axis is centred ("url(x) center", "left").
  if (x != y && !percent) {
    TCSSToken center;
    center.CType = ctIdent;
    center.Name = u"center";
    AddPart(V, x ? u"background-position-y" : u"background-position-x", center);
  }
  // One box sets both origin and clip; of two, the first is the origin.
  if (box[0]) {
    AddPart(V, u"background-origin", *box[0]);
    AddPart(V, u"background-clip", *(box[1] ? box[1] : box[0]));
  }
  if (!image) {
    TCSSToken none;
    none.CType = ctIdent;
    none.Name = u"none";
    AddPart(V, u"background-image", none);
  }
}

// "flex": "none" and "auto" stand for 0 0 and 1 1 with the basis auto; numbers
// are the grow and shrink factors, and a basis left out (or given as a bare 0)
// is 0, so that "flex: 1" shares the line by the factors alone.
void TCSSSection::ExpandFlex(const TCSSValue& V) {
  const auto factors = [&](const char16_t* Grow, const char16_t* Shrink) {
    for (const auto& [part, text] : {std::pair{u"flex-grow", Grow}, std::pair{u"flex-shrink", Shrink}}) {
      TCSSTokenizer t(text, true);
      if (t.Next()) AddPart(V, part, t.Token);
    }
  };
  if (V.Tokens.size() == 1 && V.Tokens[0].CType == ctIdent) {
    if (SameText(V.Tokens[0].Name, u"none")) factors(u"0", u"0");
    if (SameText(V.Tokens[0].Name, u"auto")) factors(u"1", u"1");
    return;
  }
  ExpandParts(V);
  bool basis = false, number = false;
  for (const TCSSToken& t : V.Tokens) {
    basis = basis || t.CType == ctPercentage || t.CType == ctDimension || t.CType == ctIdent;
    number = number || t.CType == ctNumber;
  }
  if (basis || !number) return;
  TCSSTokenizer zero(u"0px", true);
  if (zero.Next()) AddPart(V, u"flex-basis", zero.Token);
}

void TCSSSection::ExpandTextDecoration(TCSSValue& V) {
  for (TCSSToken& t : V.Tokens) {
    if (t.CType == ctIdent && t.Name == u"inherit") {
      AddPart(V, u"text-decoration-line", t);
    } else if (IsKeywordOf(t, u"tl", EnumNames<TCSSTextDecorationLine>())) {
      AddPart(V, u"text-decoration-line", t);
    } else if (IsKeywordOf(t, u"ts", EnumNames<TCSSTextDecorationStyle>())) {
      AddPart(V, u"text-decoration-style", t);
    } else if (t.CType == ctHash || t.CType == ctIdent) {
      AddPart(V, u"text-decoration-color", t);  // a named colour as well as a hash
    }
  }
}

// ---- Text forms ------------------------------------------------------------------

namespace {

// A string token in single quotes, so that it reads back as a string (an empty
// one or one holding signs included).
String QuotedString(const String& S) {
  String r = u"'";
  for (Char c : S) {
    if (c == '\'' || c == '\\') r += u'\\';
    r += c;
  }
  return r + u"'";
}

}  // namespace

String CSSValueToString(const TCSSValue& V) {
  String r = V.NameToken.Name + u":";
  // A value holding blanks outside strings is wrapped in quotes as a whole.
  bool quote = false;
  if (!V.Tokens.empty() && V.Tokens[0].CType != ctURI)
    for (const TCSSToken& t : V.Tokens)
      if (t.CType != ctString && (t.CType == ctSpace || t.Name.find(u' ') != String::npos)) {
        quote = true;
        break;
      }
  if (quote) r += u"'";
  bool firstToken = true;
  for (const TCSSToken& t : V.Tokens) {
    switch (t.CType) {
      case ctBlockStart:
      case ctBlockEnd:
      case ctColon:
      case ctSemicolon:
      case ctComma:
      case ctOpenPar:
      case ctClosePar:
      case ctOpenBr:
      case ctCloseBr:
        r += t.Name;
        break;
      case ctHash:
        r += u" #" + t.Name;
        break;
      case ctURI:
        r += u"url('" + t.Name + u"')";
        break;
      case ctSpace:
        r += u" ";
        break;
      case ctString:
        if (!firstToken) r += u" ";
        r += quote ? t.Name : QuotedString(t.Name);
        break;
      default:
        if (!firstToken) r += u" ";
        r += t.Name;
    }
    firstToken = false;
  }
  if (quote) r += u"'";
  if (V.Important) return r + u"!important;";
  return TrimRight(r) + u";";
}

String TCSSSection::AsString() const {
  String r;
  for (Integer i = 0; i < Selectors->Count(); ++i) {
    if (i) r += u", ";
    r += Selectors->Selector(i)->AsString();
  }
  r += u"\r\n{";
  for (const TCSSValue& v : Values) r += u"  " + CSSValueToString(v) + u"\r\n";
  return r + u"}";
}

String TCSSSection::AsInlineString() const {
  String r;
  for (const TCSSValue& v : Values) r += CSSValueToString(v);
  return Trim(r);
}

void TCSSSection::Minify() {
  static const char16_t* const kGroups[2][5] = {
      {u"border", u"border-top", u"border-right", u"border-bottom", u"border-left"},
      {u"padding", u"padding-top", u"padding-right", u"padding-bottom", u"padding-left"}};
  auto sameTokens = [](const TCSSTokens& a, const TCSSTokens& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].Name != b[i].Name) return false;
    return true;
  };
  for (const auto& g : kGroups) {
    const TCSSTokens& top = ValuebyName(g[1]);
    if (top.empty() || !ValuebyName(g[0]).empty()) continue;
    if (!sameTokens(top, ValuebyName(g[2])) || !sameTokens(top, ValuebyName(g[3])) ||
        !sameTokens(top, ValuebyName(g[4])))
      continue;
    for (Integer i = Integer(Values.size()) - 1; i >= 0; --i) {
      TCSSValue& v = Values[size_t(i)];
      if (SameText(v.NameToken.Name, g[1]))
        v.NameToken.Name = g[0];
      else if (SameText(v.NameToken.Name, g[2]) || SameText(v.NameToken.Name, g[3]) ||
               SameText(v.NameToken.Name, g[4]))
        DeleteValue(i);
    }
  }
}
