/*
 * Keeps, for each side of a block, a sorted list of vertical bands taken by floats, and works out
 * from it how much width is left at a height and how far down a box must go to fit. A new band
 * lands in the owner's own list and is then carried up through the enclosing maps, shifted into
 * each one's coordinates, until a float context stops it. Inheriting runs the other way and copies
 * the container's bands into the owner. The searches depend on Tops and Bottoms both ascending,
 * which band insertion has to preserve.
 */
#include "css/floatmap.h"

#include <algorithm>

#include "css/elementstyle.h"
#include "css/numconv.h"
#include "css/stylednode.h"

VM_IMPLEMENT_CLASS(TBlockSide)
VM_IMPLEMENT_CLASS(TBlockFloats)

void TBlockSide::AddBand(Single Top, Single Bottom, Single Width, TStyledHTMLNode* Element) {
  // Clamped before the emptiness test, so a band from -10 to 0 becomes 0..0 and is dropped, while
  // -10 to 20 is kept as 0..20.
  Top = std::max<Single>(0, Top);
  // Empty (and inverted or NaN) bands would break the order the queries rely on.
  if (!(Width > 0) || !(Bottom > Top)) return;
  const TBlockSideRec nb{Top, Bottom, Width, Element};
  // Touching is not overlapping: a new band that ends exactly where the first one starts goes in
  // front unchanged.
  if (!Bands.empty() && Bands[0].Top >= Bottom) {
    Bands.insert(Bands.begin(), nb);
    return;
  }
  // The first band that ends below the new top; Bottoms ascend with Tops.
  size_t i = size_t(
      std::upper_bound(Bands.begin(), Bands.end(), Top, [](Single t, const TBlockSideRec& b) { return t < b.Bottom; }) -
      Bands.begin());
  if (i == Bands.size()) {
    Bands.push_back(nb);
    return;
  }
  // With the same range nothing needs splitting, and the wider of the two widths stays.
  if (Bands[i].Top == Top && Bands[i].Bottom == Bottom) {
    Bands[i].Width = std::max(Bands[i].Width, Width);
    return;
  }
  // The new band lies wholly in the gap before band i, since band i - 1 ends at or above Top.
  if (Bands[i].Top >= Bottom) {
    Bands.insert(Bands.begin() + Integer(i), nb);
    return;
  }
  // With 0..100 of width 50 stored, adding 20..60 of width 80 cuts twice: here into 0..20 and a
  // copy, then below into 20..60 and 60..100. The outer pieces keep width 50.
  if (Top > Bands[i].Top) {  // the part above the new band stays as it was
    Bands.insert(Bands.begin() + Integer(i) + 1, Bands[i]);
    Bands[i].Bottom = Top;
    ++i;
  }
  // This also pulls up a band that starts lower: for 50..100 and a new 20..70, band i first
  // becomes 20..100 and is then cut at 70.
  Bands[i].Top = Top;
  if (Bands[i].Bottom >= Bottom) {
    if (Bands[i].Bottom > Bottom) {  // and so does the part below it
      Bands.insert(Bands.begin() + Integer(i) + 1, Bands[i]);
      Bands[i + 1].Top = Bottom;
    }
    Bands[i].Bottom = Bottom;
    Bands[i].Width = Width;
    return;
  }
  // The new band runs past band i, so band i is stretched, the bands it covers go and the next one
  // is trimmed. Bands 0..20, 20..40 and 40..80 with a new 0..60 end as 0..60 and 60..80.
  Bands[i].Bottom = Bottom;
  Bands[i].Width = Width;
  size_t j = i + 1;
  while (j < Bands.size() && Bands[j].Bottom <= Bottom) ++j;
  Bands.erase(Bands.begin() + Integer(i) + 1, Bands.begin() + Integer(j));
  if (i + 1 < Bands.size() && Bands[i + 1].Top < Bottom) Bands[i + 1].Top = Bottom;
}

void TBlockSide::InheritFrom(const TBlockSide& Source, Single DX, Single DY) {
  // Cleared before Source is read, so Source must be another side object than this one.
  Bands.clear();
  for (const TBlockSideRec& b : Source.Bands) {
    // For DX 30 and DY 20, a band 10..50 of width 120 becomes 0..30 of width 90. One shift for all
    // bands keeps their order, so they are appended without AddBand.
    const Single w = b.Width - DX, bottom = b.Bottom - DY;
    if (w > 0 && bottom > 0) Bands.push_back({std::max<Single>(0, b.Top - DY), bottom, w, b.Element});
  }
}

Single TBlockSide::WidthAt(Single Y1, Single Y2) const {
  // Bands ending above Y1 cannot meet the range; start after them.
  auto it =
      std::lower_bound(Bands.begin(), Bands.end(), Y1, [](const TBlockSideRec& b, Single y) { return b.Bottom < y; });
  Single r = 0;
  for (; it != Bands.end(); ++it) {
    const TBlockSideRec& b = *it;
    // The first test keeps a band that starts exactly at Y1 in play, which matters for a range of
    // zero height: there Y2 - 1 lies above Y1.
    if (b.Top > Y1 && b.Top >= Y2 - 1) break;  // Tops ascend: nothing further meets
    // Either the band starts inside the range or Y1 lies inside the band, less one pixel each. A
    // band 0..50 does not count for a range starting at 49, nor does a band 19..40 for 10..20.
    if ((b.Top >= Y1 && b.Top < Y2 - 1) || (Y1 >= b.Top && Y1 < b.Bottom - 1)) r = std::max(r, b.Width);
  }
  return r;
}

void TBlockSide::GetMaxWidth(Single& Width, Single& Bottom) const {
  Width = Bottom = 0;
  for (const TBlockSideRec& b : Bands)
    if (b.Width >= Width) {
      Width = b.Width;
      Bottom = b.Bottom;
    }
}

Single TBlockSide::FitTop(Single BoxWidth, Single T, Single Height, Single MapWidth, TStyledHTMLNode* Element,
                          Single& W) const {
  W = 0;
  if (Bands.empty() || T >= ClearTop()) return T;
  if (BoxWidth >= MapWidth) return std::max(T, ClearTop());
  // Bands ending at or above T cannot push the box. If one of them belongs to Element, T is
  // accepted as it is.
  size_t i = 0;
  for (; i < Bands.size() && Bands[i].Bottom <= T; ++i)
    if (Bands[i].Element == Element) return T;
  for (; i < Bands.size() && Bands[i].Element != Element;) {
    const TBlockSideRec& b = Bands[i];
    // The box ends before the next band starts, so nothing intrudes. A box of no height is still
    // tested against a band that starts right at T.
    if (b.Top > T + Height || (b.Top == T + Height && Height > 0)) {
      W = 0;
      return T;
    }
    if (T + Height >= b.Bottom && MapWidth - BoxWidth >= b.Width) {
      W = b.Width;
      return T;
    }
    W = WidthAt(T, T + Height);
    if (MapWidth - BoxWidth >= W) return T;
    // Too narrow here, so try again below this band. In a map 300 wide, a box 200 by 20 at T 0
    // meets a band 0..40 of width 150; only 100 may be taken, so T becomes 40.
    T = b.Bottom;
    if (++i == Bands.size()) {
      W = 0;
      return T;
    }
  }
  return T;
}

// ---- The map of a block ---------------------------------------------------------------

TBlockFloats::TBlockFloats(TStyledHTMLNode* AOwner)
    : Left(std::make_unique<TBlockSide>()), Right(std::make_unique<TBlockSide>()), Owner(AOwner) {}

TBlockFloats::~TBlockFloats() = default;

void TBlockFloats::Clear() {
  Left->Clear();
  Right->Clear();
  Width = Single(RoundToInt(Owner->Box().InnerWidth));
}

namespace {

// The map a band passes up to: nil when the owner starts a float context of its
// own, has no parent, or no container other than itself.
TStyledHTMLNode* PassTarget(TStyledHTMLNode* Owner) {
  if (!Owner->Parent() || Owner->IsBlockContainer()) return nullptr;
  TStyledHTMLNode* c = Owner->Container();
  return c && c != Owner ? c : nullptr;
}

}  // namespace

void TBlockFloats::AddFloat(TStyledHTMLNode* Element, bool ApplyRelative) {
  if (!Element) return;
  TRectF r = Element->Box().OuterRect;
  if (r.Bottom - r.Top == 0 || r.Right - r.Left == 0) return;
  TBaseElementStyle* s = Element->BaseStyle();
  // The shift goes into the local copy of the rectangle, not the element's box. Percentages are
  // measured against the container's anchored box.
  if (ApplyRelative && s && s->fPosition == epRelative) {
    TStyledHTMLNode* c = Element->Container();
    TMeasure m;
    s->GetMeasureProp(cspLeft, m, c ? &c->AnchoredBox().InnerWidth : nullptr, false, false);
    const Single dx = m.GetPx();
    s->GetMeasureProp(cspTop, m, c ? &c->AnchoredBox().InnerHeight : nullptr, false, false);
    const Single dy = m.GetPx();
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
  }
  const TFloat f = s ? s->Float() : fNone;
  if (f == fLeft) {
    Left->AddBand(r.Top, r.Bottom, r.Right, Element);
    PassUp(r.Top, r.Bottom, r.Right, 0, true, false, Element);
  } else if (f == fRight) {
    // Right widths count inwards from the right content edge: with InnerWidth 400, a float
    // starting at 300 takes 100.
    const Single w = Owner->Box().InnerWidth - r.Left;
    Right->AddBand(r.Top, r.Bottom, w, Element);
    PassUp(r.Top, r.Bottom, 0, w, false, true, Element);
  }
}

void TBlockFloats::AddArea(Single Top, Single Bottom, Single LeftWidth, Single RightWidth, TStyledHTMLNode* Element) {
  if (LeftWidth > 0) Left->AddBand(Top, Bottom, LeftWidth, Element);
  if (RightWidth > 0) Right->AddBand(Top, Bottom, RightWidth, Element);
  PassUp(Top, Bottom, LeftWidth, RightWidth, LeftWidth > 0, RightWidth > 0, Element);
}

void TBlockFloats::PassUp(Single Top, Single Bottom, Single LeftWidth, Single RightWidth, bool PassLeft, bool PassRight,
                          TStyledHTMLNode* Element) {
  // Each enclosing map up to the first float context gets the band in its own
  // coordinates; a loop, so deep trees cannot exhaust the stack. A side goes on
  // up while its width in the next map is positive.
  bool passLeft = PassLeft, passRight = PassRight;
  for (TStyledHTMLNode* owner = Owner; TStyledHTMLNode* c = PassTarget(owner);) {
    // The owner's content box within its container supplies the shift. With ir at 20..480 in a
    // container 500 wide, a width of 100 on either side becomes 120.
    const TRectF ir = owner->InnerRect();
    Top += ir.Top;
    Bottom += ir.Top;
    LeftWidth = ir.Left + LeftWidth;
    RightWidth = RightWidth + c->Box().InnerWidth - ir.Right;
    passLeft = passLeft && LeftWidth > 0;
    passRight = passRight && RightWidth > 0;
    if (!passLeft && !passRight) return;
    TBlockFloats* map = c->GetFloatMap();
    if (passLeft) map->Left->AddBand(Top, Bottom, LeftWidth, Element);
    if (passRight) map->Right->AddBand(Top, Bottom, RightWidth, Element);
    owner = c;
  }
}

void TBlockFloats::InheritFloats() {
  if (Owner->IsBlockContainer()) return;
  TStyledHTMLNode* c = Owner->Container();
  if (!c || c == Owner || !c->HasFloatMap()) return;
  TBlockFloats* cm = c->GetFloatMap();
  // Both sides are measured from the owner's content edges, not its outer ones. InheritFrom
  // replaces what the owner's lists held, so floats of its own have to be added afterwards.
  Left->InheritFrom(*cm->Left, Owner->Box().OuterRect.Left + Owner->LeftDelta(),
                    Owner->Box().OuterRect.Top + Owner->TopDelta());
  const TRectF ir = Owner->InnerRect();
  Right->InheritFrom(*cm->Right, c->Box().InnerWidth - ir.Right, ir.Top);
}

Single TBlockFloats::AvailableWidth(Single Top, Single Height, Single& LeftW, Single& RightW) {
  LeftW = RightW = 0;
  Width = Owner->Box().InnerWidth;
  if ((Left->Bands.empty() && Right->Bands.empty()) || (Top >= Left->ClearTop() && Top >= Right->ClearTop()))
    return Width;
  LeftW = Left->WidthAt(Top, Top + Height);
  RightW = Right->WidthAt(Top, Top + Height);
  // Floats that together exceed the block leave 0: 300 less 200 and 150 would be -50.
  return std::max<Single>(0, Width - LeftW - RightW);
}

Single TBlockFloats::FindTop(Single BoxWidth, Single Top, Single Height, TStyledHTMLNode* Element, Single& LeftW,
                             Single& RightW, bool ClearLeft, bool ClearRight) {
  LeftW = RightW = 0;
  Width = Owner->Box().InnerWidth;
  if (Left->Bands.empty() && Right->Bands.empty()) return Top;
  Single t = Top;
  // A box wider than the block cannot sit beside any float, so it is treated as if it cleared both
  // sides.
  const bool wide = BoxWidth > Width;
  auto checkLeft = [&] {
    if ((ClearLeft || wide) && Left->WidthAt(t, t + Height) != 0) t = std::max(t, Left->ClearTop());
  };
  checkLeft();
  if ((ClearRight || wide) && Right->WidthAt(t, t + Height) != 0) {
    // Moving below the right floats may run into a left band, hence the second check. With left
    // 50..90, right 0..60 and a box 20 high clearing both, t goes from 0 to 60 and then to 90.
    t = std::max(t, Right->ClearTop());
    checkLeft();
  }
  if (wide || (ClearLeft && ClearRight) || (t >= Left->ClearTop() && t >= Right->ClearTop())) return t;
  if (ClearLeft || Left->Bands.empty() || t >= Left->ClearTop())
    return Right->FitTop(BoxWidth, t, Height, Width, Element, RightW);
  if (ClearRight || Right->Bands.empty() || t >= Right->ClearTop())
    return Left->FitTop(BoxWidth, t, Height, Width, Element, LeftW);
  // Both sides reach below t: move down a pixel at a time, at most 3000 (counted,
  // so a top where adding 1 changes nothing still ends).
  for (Integer n = 1;; ++n) {
    LeftW = Left->WidthAt(t, t + Height);
    RightW = Right->WidthAt(t, t + Height);
    if (Width >= LeftW + RightW + BoxWidth) return t;
    t += 1;
    if (n > 3000) return t;
  }
}
