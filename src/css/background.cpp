#include "css/background.h"

VM_IMPLEMENT_CLASS(TElementBackground)

TElementBackground::TElementBackground() {
  for (TMeasure* m : {&SizeX, &SizeY, &PositionX, &PositionY, &Gradient.CenterX, &Gradient.CenterY}) m->Init(nullptr);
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
}

void TElementBackground::Clear() {
  Image.clear();
  LoadedImageURL.clear();
  Gradient.Stops.clear();
}
