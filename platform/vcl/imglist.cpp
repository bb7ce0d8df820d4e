/*
 * Keeps canvases of one size and cuts or scales each added picture to it. Whatever alters the list
 * ends in Changed, which raises OnChange when one is set; reading and drawing go straight to the
 * stored canvases. Images checks its index and throws, while Draw passes over a bad one.
 */
#include "vcl/imglist.h"

VM_IMPLEMENT_CLASS(TImageList)

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}

void TImageList::SetSize(Integer AWidth, Integer AHeight) {
  if (AWidth < 1 || AHeight < 1) throw EInvalidOperation(u"Invalid image size");
  FWidth = AWidth;
  FHeight = AHeight;
  // Images of the old size must go, or the list would mix sizes.
  Clear();
}

Integer TImageList::Add(const TCanvas& AImage) {
  const Integer W = AImage.Width(), H = AImage.Height();
  if (W < 1 || H < 1) return -1;
  const Integer First = Count();
  if (H == FHeight && W % FWidth == 0) {
    // A 48x16 strip in a 16x16 list gives three canvases, drawn at X offsets 0, -16 and -32 so
    // that each receives its own columns.
    for (Integer X = 0; X < W; X += FWidth) {
      auto I = std::make_unique<TCanvas>(FWidth, FHeight);
      I->Draw(-X, 0, AImage);
      FImages.push_back(std::move(I));
    }
  } else {
    auto I = std::make_unique<TCanvas>(FWidth, FHeight);
    I->StretchDraw({0, 0, FWidth, FHeight}, AImage);
    FImages.push_back(std::move(I));
  }
  Changed();
  return First;
}

Integer TImageList::Add(const TPicture& APicture) {
  return APicture.Image() ? Add(*APicture.Image()) : -1;
}

void TImageList::CheckIndex(Integer Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(u"List index out of bounds (%d)", {Int64(Index)});
}

void TImageList::Delete(Integer Index) {
  CheckIndex(Index);
  FImages.erase(FImages.begin() + Index);
  Changed();
}

void TImageList::Clear() {
  if (FImages.empty()) return;
  FImages.clear();
  Changed();
}

const TCanvas& TImageList::Images(Integer Index) const {
  CheckIndex(Index);
  return *FImages[size_t(Index)];
}

void TImageList::Draw(TCanvas& ACanvas, Integer X, Integer Y, Integer Index) const {
  if (Index < 0 || Index >= Count()) return;  // drawing nothing, as the platform's list does
  ACanvas.Draw(X, Y, *FImages[size_t(Index)]);
}

TBytes TImageList::GetImageBytes(Integer Index) const { return Images(Index).SaveToPNGBytes(); }

void TImageList::Changed() {
  if (OnChange) OnChange(this);
}
