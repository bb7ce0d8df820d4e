// The image list: small images of one size, kept in order and drawn by index;
// menus and the HTML panel's virtual image sources take their pictures from it.
#pragma once

#include <memory>
#include <vector>

#include "vcl/classes.h"
#include "vcl/picture.h"

class TImageList : public TComponent {
  VM_CLASS(TImageList, TComponent)
 public:
  explicit TImageList(TComponent* AOwner = nullptr);
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  // A new size empties the list.
  void SetSize(Integer AWidth, Integer AHeight);
  Integer Count() const { return Integer(FImages.size()); }
  // Adds the picture's pixels: a strip of Height rows whose width is a whole
  // number of Width gives one image per Width columns; any other size is scaled
  // to Width x Height. Returns the index of the first image added, -1 for an
  // empty picture.
  Integer Add(const TCanvas& AImage);
  Integer Add(const TPicture& APicture);
  void Delete(Integer Index);
  void Clear();
  const TCanvas& Images(Integer Index) const;
  void Draw(TCanvas& ACanvas, Integer X, Integer Y, Integer Index) const;
  // The image as the bytes of a PNG file.
  TBytes GetImageBytes(Integer Index) const;
  TNotifyEvent OnChange;

 private:
  void CheckIndex(Integer Index) const;
  void Changed();
  Integer FWidth = 16, FHeight = 16;
  std::vector<std::unique_ptr<TCanvas>> FImages;
};
