// Pictures read from image files by the system's image loaders.
#pragma once

#include <memory>

#include "vcl/graphics.h"

class TStream;

// A picture: the bytes of an image file in its own format (whatever the system's
// image loaders read: PNG, JPEG, GIF, BMP, ICO, ...) and its pixels as an image
// canvas. Saving writes the bytes as loaded.
class TPicture : public TObject {
  VM_CLASS(TPicture, TObject)
 public:
  TPicture();
  ~TPicture() override;
  // Raises EInvalidGraphic "Unsupported image format" for bytes no loader reads;
  // the picture is then unchanged.
  void LoadFromBytes(const TBytes& AData);
  void LoadFromFile(const String& AFileName);
  void LoadFromStream(TStream* AStream);
  void SaveToStream(TStream* AStream) const;
  const TBytes& Data() const { return FData; }
  void Assign(const TPicture& Source);
  void Clear();
  bool Empty() const { return FImage == nullptr; }
  Integer Width() const { return FImage ? FImage->Width() : 0; }
  Integer Height() const { return FImage ? FImage->Height() : 0; }
  // The pixels as an image canvas; nil when empty.
  const TCanvas* Image() const { return FImage.get(); }
  TNotifyEvent OnChange;

 private:
  void Changed();
  TBytes FData;
  std::unique_ptr<TCanvas> FImage;
};
