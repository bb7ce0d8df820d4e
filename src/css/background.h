// The structured values of backgrounds, transforms and shadows. The computed
// style owns one TElementBackground per element; the drawing layer paints it.
#pragma once

#include <vector>

#include "css/measure.h"

class THtImage;
class TBaseElementStyle;

struct TGradientStop {
  TMeasure Position;  // percent of the gradient line
  Cardinal Color = 0;
};

// What a radial gradient's ending shape reaches: a side or a corner of the
// gradient box, nearest or farthest from the centre, or radii of its own.
enum TRadialExtent : uint8_t { reFarthestCorner, reClosestSide, reClosestCorner, reFarthestSide, reExplicit };

struct TGradient {
  bool Radial = false;
  bool Circle = false;     // a radial gradient's shape; an ellipse otherwise
  TRadialExtent Extent = reFarthestCorner;
  TMeasure RadiusX, RadiusY;  // reExplicit: a circle's radius is RadiusX
  bool Repeating = false;  // the stops repeat along the line (repeating-*-gradient)
  TMeasure CenterX, CenterY;  // centre of a radial gradient
  TGradientDirection Direction = gsTop;
  Single Angle = 0;  // degrees: 0 up, 90 right, 180 down
  std::vector<TGradientStop> Stops;
};

class TElementBackground : public TObject {
  VM_CLASS(TElementBackground, TObject)
 public:
  TElementBackground();
  // Made for every element with a background declaration: from the object pools.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

  String Image;           // a "data:" URI as written, or a URL (percent-decoded)
  String LoadedImageURL;  // the reference whose image ImageObject holds
  THtImage* ImageObject = nullptr;    // owned by the document's image list
  THtImage* PreviousImage = nullptr;  // shown before a change while a transition cross-fades
  TGradient Gradient;
  TBackgroundRepeat Repeat = brRepeat;
  TBackgroundOrigin Origin = boPaddingBox;
  TBackgroundAttachment Attachment = baScroll;
  TBackgroundSize Size = bsAuto;
  TMeasure SizeX, SizeY;          // explicit size; bases: inner width and height
  TMeasure PositionX, PositionY;  // bases: inner width and height
  String BaseURL;                 // base of a relative Image
  // Where repeated image tiles reach while the layer is painted (the clip box,
  // surface coordinates); empty: the positioning area alone.
  TRectF PaintArea;

  // Copies the values; the image references and LoadedImageURL stay.
  void Assign(const TElementBackground& Source);
  // Empties Image, LoadedImageURL and the gradient stops.
  void Clear();
  // Reads a "background" or "background-image" value.
  void Decode(TCSSTokenSequence& TS);
  // Whether the value (from the cursor on) names a colour and nothing else, or
  // none: read into a background as made, it would change nothing.
  static bool ColourOnly(TCSSTokenSequence TS);
  // Reads radial-gradient() at the cursor (on the function token). False when a
  // colour could not be read (the gradient ends there).
  bool DecodeRadialGradient(TCSSTokenSequence& TS);

 private:
  // Reads linear-gradient() at the cursor; False when a colour could not be read.
  bool DecodeLinearGradient(TCSSTokenSequence& TS);
  // The stops up to ")" or the end; False when a colour could not be read.
  bool DecodeStops(TCSSTokenSequence& TS);
};

// The angle in degrees of a gradient direction given by keywords.
Single GradientDirectionAngle(TGradientDirection D);

struct TTransformItem {
  TTransformType Kind = ttNone;
  std::vector<TMeasure> Values;
};

struct TTransform {
  Single BaseWidth = 0, BaseHeight = 0;  // percentage bases of translations
  std::vector<TTransformItem> Items;
  TBaseElementStyle* Style = nullptr;
  TMeasure OriginX, OriginY;

  // Empties Items; both origins get Style and the number 0.
  void Clear();
  // Reads a "transform" value. Every item holds at least the values its
  // component accessors read (an empty translate() is the identity).
  void Decode(TCSSTokenSequence& TS);
  // Reads a "transform-origin" value.
  void DecodeOrigin(TCSSTokenSequence& TS);
  // The measure of one component, found in the items or, with ACreate, added;
  // nil when missing and not created. The pointer lives until Items changes.
  // Translations take BaseWidth / BaseHeight (refreshed from the style's
  // element) as percentage base, so the transform must not move meanwhile.
  TMeasure* TranslateX(bool ACreate);
  TMeasure* TranslateY(bool ACreate);
  TMeasure* ScaleX(bool ACreate);
  TMeasure* ScaleY(bool ACreate);
  TMeasure* Rotate(bool ACreate);
  TMeasure* RotateX(bool ACreate);

 private:
  void RefreshBases();
  TMeasure* AddItem(TTransformType Kind, Single Value, bool Px);
};

struct TElementShadow {
  TMeasure X, Y, Blur;
  TMeasure Spread;  // auto when the value gives none
  Cardinal Color = 0;
  Single Opacity = 0;
  bool Inset = false;

  // Reads the first shadow of a "box-shadow" value.
  void DecodeBoxShadow(TCSSTokenSequence& TS);
  // Reads the first shadow of a "text-shadow" value (the colour may come first).
  void DecodeTextShadow(TCSSTokenSequence& TS);
  // True unless X, Y and Blur all hold values and Opacity is not 0.
  bool IsEmpty() const;
};
