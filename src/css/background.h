// The structured values of backgrounds, transforms and shadows. The computed
// style owns one TElementBackground per element; the drawing layer paints it.
#pragma once

#include <vector>

#include "css/measure.h"

class THtImage;

struct TGradientStop {
  TMeasure Position;  // percent of the gradient line
  Cardinal Color = 0;
};

struct TGradient {
  bool Radial = false;
  TMeasure CenterX, CenterY;  // centre of a radial gradient
  TGradientDirection Direction = gsTop;
  Single Angle = 0;  // degrees: 0 up, 90 right, 180 down
  std::vector<TGradientStop> Stops;
};

class TElementBackground : public TObject {
  VM_CLASS(TElementBackground, TObject)
 public:
  TElementBackground();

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

  // Copies the values; the image references and LoadedImageURL stay.
  void Assign(const TElementBackground& Source);
  // Empties Image, LoadedImageURL and the gradient stops.
  void Clear();
};

struct TTransformItem {
  TTransformType Kind = ttNone;
  std::vector<TMeasure> Values;
};

struct TTransform {
  Single BaseWidth = 0, BaseHeight = 0;  // percentage bases of translations
  std::vector<TTransformItem> Items;
  TBaseElementStyle* Style = nullptr;
  TMeasure OriginX, OriginY;
};

struct TElementShadow {
  TMeasure X, Y, Blur;
  Cardinal Color = 0;
  Single Opacity = 0;
  bool Inset = false;
};
