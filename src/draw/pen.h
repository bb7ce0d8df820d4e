// Pens and brushes: the stroke and fill attributes a canvas class creates through
// its factories; back ends derive their own and keep a platform object in step
// through the virtual setters.
#pragma once

#include <memory>
#include <vector>

#include "draw/matrix.h"

class THtImage;
class THtPen;
class THtBrush;

using TSingleArray = std::vector<Single>;
using TCardinalArray = std::vector<Cardinal>;

enum THtLineJoin : uint8_t { ljMiter, ljBevel, ljRound };
enum THtLineCap : uint8_t { lcFlat, lcSquare, lcRound };
enum THtPenStyle : uint8_t { hpsSolid, hpsDash, hpsDot, hpsDashDot, hpsDashDotDot, hpsClear };
enum THtLineDrawMode : uint8_t { ldmCopy, ldmXOR };
enum THtBrushKind : uint8_t { hbSolid, hbGradient, hbRadial, hbImage };
// What a gradient paints beyond its first and last stop.
enum THtGradientSpread : uint8_t { gsPad, gsReflect, gsRepeat };

class THtPenMeta : public TClass {
 public:
  using TClass::TClass;
  virtual THtPen* Create(Cardinal AColor, Single AWidth) const;
  template <class T>
  struct Impl;
};
using THtPenClass = const THtPenMeta*;

class THtPen : public TObject {
  VM_CLASS(THtPen, TObject, THtPenMeta)
 public:
  THtPen(Cardinal AColor, Single AWidth) : FColor(AColor), FWidth(AWidth) {}
  ~THtPen() override;

  virtual Cardinal Color() const { return FColor; }
  virtual Single Width() const { return FWidth; }
  virtual void SetColor(Cardinal Value) { FColor = Value; }
  virtual void SetWidth(Single Value) { FWidth = Value; }
  // The stroke inside the outline; the base does not honour it.
  virtual bool AlignInset() const { return false; }
  virtual void SetAlignInset(bool Value) {}
  virtual THtPenStyle Style() const { return FPenStyle; }
  virtual void SetStyle(THtPenStyle Value) { FPenStyle = Value; }
  virtual THtLineJoin LineJoin() const { return FLineJoin; }
  virtual void SetLineJoin(THtLineJoin Value) { FLineJoin = Value; }
  virtual Single DashOffset() const { return FDashOffset; }
  virtual void SetDashOffset(Single Value) { FDashOffset = Value; }
  virtual THtLineCap LineCap() const { return FLineCap; }
  virtual void SetLineCap(THtLineCap Value) { FLineCap = Value; }
  // The pattern in lengths divided by the current width (an empty array clears it).
  virtual void SetDashes(const TSingleArray& ADashes);
  virtual THtPen* Clone() const;
  virtual void Assign(const THtPen* ASource);

  THtLineDrawMode Mode() const { return FMode; }
  void SetMode(THtLineDrawMode Value) { FMode = Value; }
  // A gradient the stroke paints with in place of the colour; nil: the colour.
  // Canvases that paint no such strokes fall back on the colour.
  THtBrush* Brush() const { return FBrush.get(); }
  // The pen owns Value.
  void SetBrush(THtBrush* Value);

  TSingleArray Dashes;

 protected:
  THtLineJoin FLineJoin = ljMiter;
  THtLineCap FLineCap = lcFlat;
  Cardinal FColor;
  Single FWidth;
  THtPenStyle FPenStyle = hpsSolid;
  Single FDashOffset = 0;
  THtLineDrawMode FMode = ldmCopy;
  std::unique_ptr<THtBrush> FBrush;
};

template <class T>
struct THtPenMeta::Impl : TClassImpl<T, THtPenMeta> {
  using TClassImpl<T, THtPenMeta>::TClassImpl;
  THtPen* Create(Cardinal AColor, Single AWidth) const override {
    if constexpr (!std::is_abstract_v<T>)
      return new T(AColor, AWidth);
    else
      return THtPenMeta::Create(AColor, AWidth);
  }
};

// ---- Brushes ----------------------------------------------------------------

class THtBrushMeta : public TClass {
 public:
  using TClass::TClass;
  virtual THtBrush* Create(Cardinal AColor) const;
  virtual THtBrush* CreateGradient(const TRectF& R, Cardinal StartColor, Cardinal EndColor, Single AAngle,
                                   const TRectF& AFillRect) const;
  // The brush owns AMatrix (which may be nil).
  virtual THtBrush* CreateRadialGradient(Single AOffsetX, Single AOffsetY, Single ACx, Single ACy, Single AFX,
                                         Single AFY, Single ARadius, THtCustomMatrix* AMatrix) const;
  template <class T>
  struct Impl;
};
using THtBrushClass = const THtBrushMeta*;

struct THtGradientTag {};
struct THtRadialTag {};

class THtBrush : public TObject {
  VM_CLASS(THtBrush, TObject, THtBrushMeta)
 public:
  explicit THtBrush(Cardinal AColor) : FColor(AColor) {}
  // The base keeps neither colour: the stops come from SetGradientColors.
  THtBrush(THtGradientTag, const TRectF& R, Cardinal StartColor, Cardinal EndColor, Single AAngle,
           const TRectF& AFillRect);
  THtBrush(THtRadialTag, Single AOffsetX, Single AOffsetY, Single ACx, Single ACy, Single AFX, Single AFY,
           Single ARadius, THtCustomMatrix* AMatrix);
  ~THtBrush() override;
  THtBrush(const THtBrush&) = delete;
  THtBrush& operator=(const THtBrush&) = delete;

  virtual Cardinal Color() const { return FColor; }
  virtual void SetColor(Cardinal Value) { FColor = Value; }
  // Copies both; a last position other than 1 gets a closing stop of the last colour.
  virtual void SetGradientColors(const TSingleArray& Positions, const TCardinalArray& Colors);
  virtual THtBrush* Clone() const;

  THtBrushKind Kind = hbSolid;
  Single OffsetX = 0, OffsetY = 0, CX = 0, CY = 0, FX = 0, FY = 0, Radius = 0;
  THtCustomMatrix* Matrix = nullptr;  // owned
  Single Angle = 0;
  THtGradientSpread Spread = gsPad;
  TRectF GradientRect;
  TRectF FillRect;
  TCardinalArray GradientColors;
  TSingleArray GradientPositions;
  THtImage* Image = nullptr;  // not owned

 protected:
  Cardinal FColor = 0;
};

template <class T>
struct THtBrushMeta::Impl : TClassImpl<T, THtBrushMeta> {
  using TClassImpl<T, THtBrushMeta>::TClassImpl;
  THtBrush* Create(Cardinal AColor) const override {
    if constexpr (!std::is_abstract_v<T>)
      return new T(AColor);
    else
      return THtBrushMeta::Create(AColor);
  }
  THtBrush* CreateGradient(const TRectF& R, Cardinal StartColor, Cardinal EndColor, Single AAngle,
                           const TRectF& AFillRect) const override {
    if constexpr (!std::is_abstract_v<T>)
      return new T(THtGradientTag{}, R, StartColor, EndColor, AAngle, AFillRect);
    else
      return THtBrushMeta::CreateGradient(R, StartColor, EndColor, AAngle, AFillRect);
  }
  THtBrush* CreateRadialGradient(Single AOffsetX, Single AOffsetY, Single ACx, Single ACy, Single AFX, Single AFY,
                                 Single ARadius, THtCustomMatrix* AMatrix) const override {
    if constexpr (!std::is_abstract_v<T>)
      return new T(THtRadialTag{}, AOffsetX, AOffsetY, ACx, ACy, AFX, AFY, ARadius, AMatrix);
    else
      return THtBrushMeta::CreateRadialGradient(AOffsetX, AOffsetY, ACx, ACy, AFX, AFY, ARadius, AMatrix);
  }
};

// The start and end of a linear gradient of AAngle degrees (0 up, 90 right)
// over R: the line through R's centre at that angle, long enough that the
// lines square to it through R's corners meet its ends.
void GradientLineEnds(const TRectF& R, double AAngle, TPointF& S, TPointF& E);

// ---- Shadows and small records ------------------------------------------------

struct THtShadowProps {
  TRectF R;
  Single MaxBorderRadius = 0;
  bool OneBorderRadius = false;
  Single HOffset = 0, VOffset = 0, Blur = 0;
  Cardinal Color = 0;
  Byte Opacity = 0;
  bool Inset = false;
  bool HasBackground = false;
};

inline TRectF RectFFromBounds(Single x, Single y, Single w, Single h) { return TRectF{x, y, x + w, y + h}; }

THtShadowProps MakeShadowProps(const TRectF& R, Single MaxBorderRadius, bool OneBorderRadius, Single HOffset,
                               Single VOffset, Single Blur, Cardinal Color, Byte Opacity, bool Inset,
                               bool HasBackground);
