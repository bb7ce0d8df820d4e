/*
 * Turns the token lists of background, transform and shadow declarations into structured values.
 * One cursor runs through a value and is passed by reference, so a reader leaves it where its
 * caller goes on. The background Decode hands a gradient function to a linear or radial reader,
 * which sets the shape and leaves the colours to DecodeStops. A transform needs its Style before
 * Decode, because the new measures are initialised with it; the component accessors then search
 * the items or add one. Both shadow decoders share DecodeShadowBody and set Opacity last, so a
 * shadow given up halfway counts as empty.
 */
#include "css/background.h"

#include <algorithm>

#include "core/colors.h"
#include "core/textutils.h"
#include "core/urlcoding.h"
#include "css/elementstyle.h"
#include "css/numconv.h"
#include "css/stylednode.h"
#include "rtl/objectpool.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(TElementBackground)

namespace {

// A cursor on token Index of the same tokens.
TCSSTokenSequence At(const TCSSTokenSequence& TS, Integer Index) {
  // Works on a copy, so the caller's cursor stays put; Next(0) moves nowhere but makes the copy
  // follow the Index just set.
  TCSSTokenSequence r = TS;
  r.Index = Index;
  r.Next(0);
  return r;
}

bool IsIdent(const TCSSTokenSequence& TS, const char16_t* Text) {
  // The comparison is exact, so the text must be given in the case the tokens carry. A cursor past
  // the end answers false, which lets callers ask without a test of their own.
  return TS.T && TS.T->CType == ctIdent && TS.T->Name == Text;
}

bool KeywordOf(const TCSSToken& T, StringView Prefix, const TEnumNames& Names, Integer& Value) {
  return T.CType == ctIdent && KeywordToEnum(Prefix, T.Name, Names, Value);
}

// A token that starts a colour rather than a shape, size or position word.
bool StartsColor(TCSSToken& T) {
  switch (T.CType) {
    case ctHash:
      return true;
    case ctFunction:
      // calc() is a length, so radial-gradient(calc(...) ...) begins with a size; a function of
      // another name is taken for a colour.
      return !SameText(T.Name, u"calc");
    case ctIdent:
      return CSSTokenColor(T) != clHtInvalid;
    default:
      return false;
  }
}

// Replaces the flags rather than adding to them, and drops Calc, so nothing of an earlier value
// outlives the percentage.
void SetPercent(TMeasure& M, Single V, TMeasureFlag F) {
  M.FMUnit = muPercent;
  M.FValue = V;
  M.Calc = nullptr;
  M.Flags = {mfNotAuto, F};
}

}  // namespace

Single GradientDirectionAngle(TGradientDirection D) {
  // Indexed by the enumerator, so the order must follow TGradientDirection: gsTop 0, gsLeft -90,
  // gsRight 90, gsBottom 180, then the four corners. A value past gsBottomRight gives 180,
  // straight down.
  static const Single kAngles[] = {0, -90, 90, 180, -45, 45, -135, 135};
  return D <= gsBottomRight ? kAngles[D] : 180;
}

void* TElementBackground::operator new(size_t Size) { return PoolAllocate(Size); }
// The sized form of delete is needed because PoolFree wants the size of the block that
// PoolAllocate gave out.
void TElementBackground::operator delete(void* P, size_t Size) noexcept { PoolFree(P, Size); }

TElementBackground::TElementBackground() {
  // Init leaves a measure without a value (auto) and here without a style.
  for (TMeasure* m : {&SizeX, &SizeY, &PositionX, &PositionY, &Gradient.CenterX, &Gradient.CenterY,
                      &Gradient.RadiusX, &Gradient.RadiusY})
    m->Init(nullptr);
}

void TElementBackground::Assign(const TElementBackground& Source) {
  Image = Source.Image;
  Gradient = Source.Gradient;
  Origin = Source.Origin;
  Attachment = Source.Attachment;
  SizeX.Assign(Source.SizeX);
  SizeY.Assign(Source.SizeY);
  PositionX.Assign(Source.PositionX);
  PositionY.Assign(Source.PositionY);
  Repeat = Source.Repeat;
  Size = Source.Size;
  BaseURL = Source.BaseURL;
  PaintArea = Source.PaintArea;
}

// The size, origin, attachment, repeat and position fields and both image pointers keep their
// values.
void TElementBackground::Clear() {
  Image.clear();
  LoadedImageURL.clear();
  Gradient.Stops.clear();
}

// Position tokens are only noted by index in the loop and decoded after it, since a word met later
// can still settle which axis they belong to. In "top center", top is vertical and center, finding
// no horizontal token yet, becomes the horizontal one. Apart from the gradient stops nothing is
// reset first: a field the value does not mention keeps what it held.
void TElementBackground::Decode(TCSSTokenSequence& TS) {
  if (!TS.T || TS.T->Name.starts_with(u"-")) return;  // vendor-prefixed values are not ours
  Gradient.Stops.clear();
  // -1 means not met. A number, a length or center fills the horizontal place first and the
  // vertical one after it: "center 20px" gives h = 0 and v on the length.
  Integer h = -1, v = -1;  // the horizontal and vertical position tokens
  for (; TS.T; TS.Next(1)) {
    TCSSToken& t = *TS.T;
    Integer k;
    switch (t.CType) {
      case ctIdent:
        if (t.Name == u"none") {
          Image.clear();
          return;
        }
        // The two letters are the prefix of the enumerators, so "auto" is looked up as bsAuto. The
        // tests run in a fixed order and the first enumeration that knows the word takes it.
        if (KeywordOf(t, u"bs", EnumNames<TBackgroundSize>(), k)) {
          Size = TBackgroundSize(k);
        } else if (KeywordOf(t, u"br", EnumNames<TBackgroundRepeat>(), k)) {
          // painted from the computed background-repeat
        } else if (KeywordOf(t, u"bo", EnumNames<TBackgroundOrigin>(), k)) {
          Origin = TBackgroundOrigin(k);
        } else if (KeywordOf(t, u"ba", EnumNames<TBackgroundAttachment>(), k)) {
          Attachment = TBackgroundAttachment(k);
        } else if (t.Name == u"left" || t.Name == u"right") {
          h = TS.Index;
        } else if (t.Name == u"top" || t.Name == u"bottom" || t.Name == u"middle") {
          v = TS.Index;
        } else if (t.Name == u"center") {
          (h < 0 ? h : v) = TS.Index;
        } else {
          Cardinal c;
          // The colour is read only to bring the cursor past it; the result is dropped.
          TS.ReadColor(c);  // the colour is a property of its own
        }
        break;
      case ctHash: {
        Cardinal c;
        TS.ReadColor(c);
        break;
      }
      case ctNumber:
      case ctDimension:
        (h < 0 ? h : v) = TS.Index;
        break;
      case ctURI:
        // A data: URI keeps its escapes, because they belong to the encoded content.
        Image = t.Name.starts_with(u"data:") ? t.Name : URLDecode(t.Name);
        break;
      case ctFunction: {
        const String fn = LowerCase(t.Name);
        const bool repeating = fn.starts_with(u"repeating-");
        if (fn == u"linear-gradient" || fn == u"repeating-linear-gradient") {
          Gradient.Repeating = repeating;
          // A failed linear gradient ends the whole value, and the position tokens noted so far
          // are not applied. After a radial one the loop goes on from where the cursor was left.
          if (!DecodeLinearGradient(TS)) return;
        } else if (fn == u"radial-gradient" || fn == u"repeating-radial-gradient") {
          Gradient.Repeating = repeating;
          DecodeRadialGradient(TS);
        } else if (SameText(t.Name, u"blur")) {
          // its arguments are met as ordinary tokens
        } else if (fn.starts_with(u"rgb") || fn.starts_with(u"hsl")) {
          Cardinal c;
          // Read as a unit, since the numbers inside rgb(1, 2, 3) would otherwise be noted as
          // positions.
          TS.ReadColor(c);
        } else {
          while (TS.T && TS.T->CType != ctCloseBr) TS.Next(1);
        }
        break;
      }
      default:
        break;
    }
    // The readers above may have used up the tokens, and the loop must not step on from the end.
    if (!TS.T) break;
  }
  // Decodes one noted token through a copy of the cursor. The index came from this same sequence,
  // so the token exists; a negative index leaves the measure untouched.
  auto position = [&](Integer Index, TMeasure& M) {
    if (Index < 0) return;
    TCSSTokenSequence p = At(TS, Index);
    const TCSSToken& t = *p.T;
    if (t.CType == ctNumber) {
      // A bare number counts as pixels and is rounded to a whole one: 10.2 becomes 10.
      M.SetPx(Single(RoundToInt(t.AsFloat)));
    } else if (t.CType == ctIdent && t.Name == u"middle") {
      SetPercent(M, 50, mfCenter);
    } else {
      M.Decode(p);
    }
  };
  position(h, PositionX);
  position(v, PositionY);
}

// Takes the cursor by value, so the caller can still decode from the same place. "red" passes,
// "red url(a.png)" fails at the URI, and a value without tokens passes.
bool TElementBackground::ColourOnly(TCSSTokenSequence TS) {
  for (; TS.T; TS.Next(1)) {
    TCSSToken& t = *TS.T;
    Cardinal c;
    switch (t.CType) {
      case ctIdent:
        // Decode stops at none; any keyword it knows sets a field.
        if (t.Name == u"none") return true;
        if (CSSTokenColor(t) == clHtInvalid) return false;
        break;
      case ctHash:
        break;
      case ctFunction: {
        const String fn = LowerCase(t.Name);
        if (!fn.starts_with(u"rgb") && !fn.starts_with(u"hsl")) return false;
        // Moves past the arguments; met one by one, the numbers of rgb(1, 2, 3) would fall to the
        // default case and answer false.
        TS.ReadColor(c);
        if (!TS.T) return true;
        break;
      }
      case ctSpace:
        break;
      default:
        return false;
    }
  }
  return true;
}

// The loop steps before it looks, so the cursor must stand on the token before the first stop: the
// comma after the direction or shape, or whatever precedes the first colour.
bool TElementBackground::DecodeStops(TCSSTokenSequence& TS) {
  std::vector<TGradientStop>& stops = Gradient.Stops;
  // A value may hold several gradients whose stops share one list. Positions and the even spread
  // concern only the stops from here on.
  const size_t first = stops.size();
  while (TS.Next(1) && TS.T->CType != ctClosePar) {
    switch (TS.T->CType) {
      case ctIdent:
      case ctHash:
      case ctFunction: {
        TGradientStop s;
        // The stop takes the style the centre measure carries, which is null in a background as
        // made.
        s.Position.Init(Gradient.CenterX.Style);
        s.Position.FMUnit = muPX;
        // Stops already read stay in the list, but the even spread below is not done for them.
        if (!TS.ReadColor(s.Color)) return false;
        stops.push_back(s);
        break;
      }
      case ctPercentage:
      case ctDimension:
        // A length belongs to the colour before it. Without the test, one that comes first would
        // alter the last stop of an earlier gradient, or reach into an empty list.
        if (stops.size() > first) stops.back().Position.Decode(TS);
        break;
      default:
        break;
    }
    if (!TS.T) break;
  }
  // Unplaced stops spread evenly over the line; a lone stop sits at 0 %.
  const size_t n = stops.size() - first;
  // Three unplaced stops get 0, 50 and 100 %. The step uses the stop's own index, so "red, blue
  // 20%, lime" gives 0, 20 and 100 %. The max keeps a lone stop from dividing by zero.
  for (size_t i = 0; i < n; ++i) {
    TMeasure& p = stops[first + i].Position;
    if (p.GetAuto()) SetPercent(p, Single(100.0 / double(std::max<size_t>(1, n - 1)) * double(i)), mfNotAuto);
  }
  return true;
}

bool TElementBackground::DecodeLinearGradient(TCSSTokenSequence& TS) {
  TGradient& g = Gradient;
  g.Radial = false;
  // The default when no direction is given: downwards, as an angle and as a keyword.
  g.Angle = 180;
  g.Direction = gsBottom;
  if (!TS.Next(1)) return false;
  // The opening parenthesis may come as a token of its own, in which case it is stepped over.
  if (TS.T->CType == ctOpenPar && !TS.Next(1)) return false;
  const bool keywordForm = IsIdent(TS, u"to");
  if (keywordForm && !TS.Next(1)) return false;
  Integer k;
  // Only the four sides are accepted, because the value then indexes a row of kPairs.
  if (KeywordOf(*TS.T, u"gs", EnumNames<TGradientDirection>(), k) && k <= gsBottom) {
    g.Direction = TGradientDirection(k);
    // Without "to", top names the side the line starts from, so it runs to the bottom: 180 degrees
    // instead of 0.
    if (!keywordForm && g.Direction == gsTop) g.Direction = gsBottom;
    g.Angle = GradientDirectionAngle(g.Direction);  // also when the value ends here
    if (!TS.Next(1)) return false;
    Integer k2;
    if (KeywordOf(*TS.T, u"gs", EnumNames<TGradientDirection>(), k2) && k2 <= gsBottom) {
      // rows: the first keyword, columns: the second (top, left, right, bottom)
      static const TGradientDirection kPairs[4][4] = {{gsTop, gsTopLeft, gsTopRight, gsTop},
                                                      {gsTopLeft, gsLeft, gsLeft, gsBottomLeft},
                                                      {gsTopRight, gsRight, gsRight, gsBottomRight},
                                                      {gsBottom, gsBottomLeft, gsBottomRight, gsBottom}};
      // "to left top" looks up row 1, column 0 and gets gsTopLeft, as "to top left" does from row
      // 0, column 1. For two opposite sides the first one wins. The cursor stays on the second
      // keyword, which DecodeStops steps past.
      g.Direction = kPairs[g.Direction][k2];
    }
    g.Angle = GradientDirectionAngle(g.Direction);
  } else if (TS.T->CType == ctDimension && TS.T->MUnit == muDeg) {
    g.Angle = TS.T->AsFloat;
    TS.Next(1);
  } else {
    // DecodeStops begins by stepping, so the cursor goes back one to have this token read.
    TS.Next(-1);  // the token is the first stop
  }
  if (!TS.T) return false;
  return DecodeStops(TS);
}

bool TElementBackground::DecodeRadialGradient(TCSSTokenSequence& TS) {
  TGradient& g = Gradient;
  g.Radial = true;
  g.Circle = false;
  // The radii are not reset; they count only once Extent is reExplicit.
  g.Extent = reFarthestCorner;
  if (!TS.Next(1)) return false;
  if (TS.T->CType == ctOpenPar && !TS.Next(1)) return false;
  SetPercent(g.CenterX, 50, mfCenter);
  SetPercent(g.CenterY, 50, mfCenter);
  // Shape, size and centre come before the first comma, unless the first
  // argument is already a colour (radial-gradient(red, blue)).
  if (StartsColor(*TS.T)) {
    // One step back, as DecodeStops steps before it reads.
    TS.Next(-1);
  } else {
    // The order must match TRadialExtent, since the position in this table is cast to it.
    static const char16_t* const kExtents[] = {u"farthest-corner", u"closest-side", u"closest-corner",
                                               u"farthest-side"};
    Integer radii = 0;
    bool ellipse = false;
    while (TS.T && TS.T->CType != ctComma && TS.T->CType != ctClosePar) {
      if (IsIdent(TS, u"circle")) g.Circle = true;
      if (IsIdent(TS, u"ellipse")) ellipse = true;
      for (Integer k = 0; k < 4; ++k)
        if (TS.T->CType == ctIdent && SameText(TS.T->Name, kExtents[k])) g.Extent = TRadialExtent(k);
      // Kept before decoding, because Decode may move the cursor.
      const TCSSTokenType t = TS.T->CType;
      if (radii < 2 && (t == ctDimension || t == ctPercentage || t == ctNumber)) {
        (radii++ == 0 ? g.RadiusX : g.RadiusY).Decode(TS);
        g.Extent = reExplicit;
        // One length is a circle's radius; an ellipse needs two.
        if (radii == 1) g.RadiusY.Assign(g.RadiusX);
        // The number of lengths overrules the word circle. "40px" makes a circle of 40 by 40; a
        // second length, as in "40px 20px", turns it into an ellipse and replaces RadiusY.
        // "ellipse 40px" stays an ellipse.
        g.Circle = !ellipse && radii == 1;
      }
      if (IsIdent(TS, u"at")) {
        if (TS.Next(1) && TS.T->CType != ctComma && TS.T->CType != ctClosePar) {
          g.CenterX.Decode(TS);
          // With a single coordinate the vertical centre keeps the 50 % set above.
          if (TS.Next(1) && TS.T->CType != ctComma && TS.T->CType != ctClosePar) g.CenterY.Decode(TS);
        }
        // The step below would otherwise pass over the comma, and the loop would read the stops as
        // shape words.
        if (!TS.T || TS.T->CType == ctComma || TS.T->CType == ctClosePar) break;
      }
      TS.Next(1);
    }
    if (!TS.T) return false;
    if (TS.T->CType == ctClosePar) return true;
  }
  return DecodeStops(TS);
}

// ---- Transforms ------------------------------------------------------------------

namespace {

// The number a component holds when its function gave none: translations and
// angles 0, scales 1.
Single IdentityValue(TTransformType Kind, size_t Index) {
  switch (Kind) {
    case ttScale:
    case ttScaleX:
    case ttScaleY:
      return 1;
    case ttMatrix:
      // In matrix(a, b, c, d, e, f) a and d lie on the diagonal, so places 0 and 3 are 1 in the
      // identity.
      return Index == 0 || Index == 3 ? 1 : 0;
    default:
      return 0;
  }
}

bool IsTranslation(TTransformType Kind) {
  return Kind == ttTranslate || Kind == ttTranslateX || Kind == ttTranslateY || Kind == ttTranslateZ ||
         Kind == ttTranslate3d;
}

// The number of values the readers of a kind rely on.
size_t NeededValues(TTransformType Kind) {
  // TranslateY and ScaleY read value 1 of the two-value kinds. An accessor that reads a higher
  // index needs a larger count here.
  switch (Kind) {
    case ttNone:
      return 0;
    case ttTranslate:
    case ttTranslate3d:
    case ttScale:
      return 2;
    case ttMatrix:
      return 6;
    default:
      return 1;
  }
}

}  // namespace

void TTransform::Clear() {
  Items.clear();
  for (TMeasure* m : {&OriginX, &OriginY}) {
    // Unit, flags and Calc of the origins are left alone, so GetTransform sets them itself after
    // this call.
    m->Style = Style;
    m->FValue = 0;
  }
}

void TTransform::Decode(TCSSTokenSequence& TS) {
  Items.clear();
  while (TS.T) {
    Integer k;
    // Reading ends at the first token that names no transform; the items before it are kept.
    if ((TS.T->CType != ctIdent && TS.T->CType != ctFunction) || !KeywordToEnum<TTransformType>(u"tt", TS.T->Name, k))
      break;
    TTransformItem item;
    item.Kind = TTransformType(k);
    if (TS.T->CType == ctFunction) {
      TS.Next(1);
      if (TS.T && TS.T->CType == ctOpenPar) TS.Next(1);
      for (; TS.T && TS.T->CType != ctClosePar; TS.Next(1)) {
        if (TS.T->CType == ctComma || TS.T->CType == ctSpace) continue;
        TMeasure m;
        m.Init(Style);
        m.Decode(TS);
        item.Values.push_back(m);
        if (!TS.T) break;
      }
    }
    std::vector<TMeasure>& vals = item.Values;
    // Has to come before the padding below, which would complete scale(2) with the identity 1
    // instead of a second 2.
    if ((item.Kind == ttTranslate || item.Kind == ttTranslate3d || item.Kind == ttScale) && vals.size() == 1) {
      // translate(10px) moves only horizontally, scale(2) scales both ways
      TMeasure m;
      m.Init(Style);
      m.Assign(vals[0]);
      if (item.Kind != ttScale) {
        m.FValue = 0;
        // The flag goes with the zero: translate(10px) ends up as 10px and a zero in the same
        // unit.
        m.Flags.Include(mfZero);
      }
      vals.push_back(m);
    }
    // A function without (enough) arguments is the identity, so that no reader
    // goes past its values.
    while (vals.size() < NeededValues(item.Kind)) {
      TMeasure m;
      m.Init(Style);
      // The current size is the index of the value about to be added, so matrix(2) is completed to
      // 2, 0, 0, 1, 0, 0.
      m.FValue = IdentityValue(item.Kind, vals.size());
      // A translation is a length and needs a unit and a value that is not auto; scales and angles
      // stay bare numbers.
      if (IsTranslation(item.Kind)) m.SetAuto(false), m.FMUnit = muPX;
      vals.push_back(m);
    }
    Items.push_back(std::move(item));
    TS.Next(1);
  }
}

// With one value OriginY keeps what the caller put there, which is 50 % when GetTransform calls.
void TTransform::DecodeOrigin(TCSSTokenSequence& TS) {
  if (!TS.T) return;
  OriginX.Decode(TS);
  if (!TS.Next(1)) return;
  // The default sheet writes the SVG shapes' origin as "0, 0".
  if (TS.T->CType == ctComma && !TS.Next(1)) return;
  if (OriginX.Flags.Contains(mfTop) || OriginX.Flags.Contains(mfBottom)) {
    OriginY.Assign(OriginX);  // "top left" is "left top"
    OriginX.Decode(TS);
  } else {
    OriginY.Decode(TS);
  }
}

void TTransform::RefreshBases() {
  BaseWidth = BaseHeight = 0;
  TStyledHTMLNode* e = Style ? Style->Element() : nullptr;
  if (!e) return;
  const TRectF& r = e->Box().OuterRect;
  // The border box: an outer rectangle 120 wide with margins of 10 on both sides gives 100.
  // Measures handed out earlier point at these members and see the new numbers too.
  BaseWidth = (r.Right - r.Left) - e->Box().MarginLeft() - e->Box().MarginRight();
  BaseHeight = (r.Bottom - r.Top) - e->Box().MarginTop() - e->Box().MarginBottom();
}

TMeasure* TTransform::AddItem(TTransformType Kind, Single Value, bool Px) {
  TTransformItem item;
  item.Kind = Kind;
  TMeasure m;
  m.Init(Style);
  if (Px)
    m.SetPx(Value);
  else
    m.FValue = Value;
  item.Values.push_back(m);
  Items.push_back(std::move(item));
  // The address is taken after the move into Items, so it points at the stored value. Adding
  // another item may move it.
  return &Items.back().Values[0];
}

namespace {

// Value Index of the item, padded to it with the identity when an item was made
// by hand with fewer values.
TMeasure* ValueOf(TTransformItem& Item, size_t Index, TBaseElementStyle* Style) {
  while (Item.Values.size() <= Index) {
    TMeasure m;
    m.Init(Style);
    m.FValue = IdentityValue(Item.Kind, Item.Values.size());
    Item.Values.push_back(m);
  }
  return &Item.Values[Index];
}

}  // namespace

TMeasure* TTransform::TranslateX(bool ACreate) {
  // Done on each call, since the returned measure points at BaseWidth and layout may have changed
  // the box.
  RefreshBases();
  TMeasure* r = nullptr;
  for (TTransformItem& it : Items)
    if (it.Kind == ttTranslate || it.Kind == ttTranslateX || it.Kind == ttTranslate3d) {
      // The first item that moves horizontally is the one used; later ones are not looked at.
      r = ValueOf(it, 0, Style);
      break;
    }
  if (!r && ACreate) r = AddItem(ttTranslateX, 0, true);
  if (r) r->Parent = &BaseWidth;
  return r;
}

TMeasure* TTransform::TranslateY(bool ACreate) {
  RefreshBases();
  TMeasure* r = nullptr;
  for (TTransformItem& it : Items) {
    if (it.Kind == ttTranslate || it.Kind == ttTranslate3d) {
      // The two-value functions keep the vertical part at index 1, translateY its single value at
      // index 0.
      r = ValueOf(it, 1, Style);
      break;
    }
    if (it.Kind == ttTranslateY) {
      r = ValueOf(it, 0, Style);
      break;
    }
  }
  if (!r && ACreate) r = AddItem(ttTranslateY, 0, true);
  if (r && Style) r->Parent = &BaseHeight;
  return r;
}

TMeasure* TTransform::ScaleX(bool ACreate) {
  for (TTransformItem& it : Items)
    if (it.Kind == ttScale || it.Kind == ttScaleX) return ValueOf(it, 0, Style);
  return ACreate ? AddItem(ttScaleX, 1, false) : nullptr;
}

TMeasure* TTransform::ScaleY(bool ACreate) {
  for (TTransformItem& it : Items) {
    // Decode has already widened scale(2) to two values, so index 1 holds 2 here.
    if (it.Kind == ttScale) return ValueOf(it, 1, Style);
    if (it.Kind == ttScaleY) return ValueOf(it, 0, Style);
  }
  return ACreate ? AddItem(ttScaleY, 1, false) : nullptr;
}

TMeasure* TTransform::Rotate(bool ACreate) {
  for (TTransformItem& it : Items)
    if (it.Kind == ttRotate) return ValueOf(it, 0, Style);
  return ACreate ? AddItem(ttRotate, 0, false) : nullptr;
}

TMeasure* TTransform::RotateX(bool ACreate) {
  for (TTransformItem& it : Items)
    if (it.Kind == ttRotateX) return ValueOf(it, 0, Style);
  return ACreate ? AddItem(ttRotateX, 0, false) : nullptr;
}

// ---- Shadows ---------------------------------------------------------------------

namespace {

bool IsLengthToken(const TCSSToken& T) {
  return T.CType == ctNumber || T.CType == ctDimension || T.CType == ctPercentage ||
         (T.CType == ctFunction && SameText(T.Name, u"calc"));
}

// A token that ends the first shadow of a list.
bool EndsShadow(const TCSSTokenSequence& TS) { return !TS.T || TS.T->CType == ctComma; }

}  // namespace

// X, Y, blur and colour of a shadow, from the cursor. A third token that is no
// length is the colour ("2px 2px red": blur 0, red). False when the value ended
// without the colour that a spread promised.
static bool DecodeShadowBody(TElementShadow& S, TCSSTokenSequence& TS) {
  // "2px 3px 4px 1px red" fills X, Y, Blur, Spread and Color in turn. Where the value ends early,
  // the parts not reached stay as the caller prepared them.
  S.X.Decode(TS);
  if (!TS.Next(1) || EndsShadow(TS)) return true;
  S.Y.Decode(TS);
  if (!TS.Next(1) || EndsShadow(TS)) return true;
  if (!IsLengthToken(*TS.T)) {
    S.Blur.SetPx(0);
    // A blur left auto would make IsEmpty discard the shadow.
    S.Blur.Flags.Include(mfNotAuto);
    TS.ReadColor(S.Color);
    return true;
  }
  S.Blur.Decode(TS);
  if (!TS.Next(1) || EndsShadow(TS)) return true;
  if (TS.T->CType == ctDimension) {
    S.Spread.Decode(TS);
    // False keeps Opacity at 0 in both callers, so the half-read shadow counts as empty.
    if (!TS.Next(1) || EndsShadow(TS)) return false;
  }
  TS.ReadColor(S.Color);
  return true;
}

void TElementShadow::DecodeBoxShadow(TCSSTokenSequence& TS) {
  if (!TS.T) return;
  if (TS.T->CType == ctIdent) {
    // Leaves Opacity at 0, which is what makes "none" an empty shadow.
    if (SameText(TS.T->Name, u"none")) return;
    if (SameText(TS.T->Name, u"inset")) {
      Inset = true;
      if (!TS.Next(1)) return;
    }
  }
  if (EndsShadow(TS)) return;
  if (!DecodeShadowBody(*this, TS)) return;
  Opacity = 1;
}

void TElementShadow::DecodeTextShadow(TCSSTokenSequence& TS) {
  if (!TS.T) return;
  // A leading name, hash or function other than calc() is the colour. "none" takes this way too:
  // nothing follows it, so Opacity stays 0.
  if (TS.T->CType == ctIdent || TS.T->CType == ctHash ||
      (TS.T->CType == ctFunction && !SameText(TS.T->Name, u"calc"))) {
    TS.ReadColor(Color);
    if (!TS.Next(1)) return;
  }
  if (EndsShadow(TS)) return;
  if (!DecodeShadowBody(*this, TS)) return;
  Opacity = 1;
}

bool TElementShadow::IsEmpty() const { return X.GetAuto() || Y.GetAuto() || Blur.GetAuto() || Opacity == 0; }
