// The float map of a block: for each side of its content box, the vertical bands
// that floated boxes take and how far each reaches in. Layout asks it where a box
// fits and how much width is left beside the floats; pure geometry in the
// owner's content-box coordinates.
#pragma once

#include <memory>
#include <vector>

#include "rtl/object.h"
#include "rtl/types.h"

class TStyledHTMLNode;

struct TBlockSideRec {
  Single Top = 0, Bottom = 0;
  Single Width = 0;                    // from the content edge of its own side
  TStyledHTMLNode* Element = nullptr;  // the float that made the band; not owned
};

// One side of a map. Bands are ordered by Top and never overlap.
class TBlockSide : public TObject {
  VM_CLASS(TBlockSide, TObject)
 public:
  std::vector<TBlockSideRec> Bands;

  // Inserts a band, splitting or taking over the bands it overlaps.
  void AddBand(Single Top, Single Bottom, Single Width, TStyledHTMLNode* Element);
  // The bands of Source seen from a box at DX, DY inside it.
  void InheritFrom(const TBlockSide& Source, Single DX, Single DY);
  void Clear() { Bands.clear(); }
  Single ClearTop() const { return Bands.empty() ? 0 : Bands.back().Bottom; }
  // The widest band meeting Y1..Y2 (an edge touched by one pixel does not count).
  Single WidthAt(Single Y1, Single Y2) const;
  // The widest band (the last of equal ones); (0, 0) without bands.
  void GetMaxWidth(Single& Width, Single& Bottom) const;
  // The first top at or below T where a box of BoxWidth and Height fits beside
  // this side's bands, W the intrusion there.
  Single FitTop(Single BoxWidth, Single T, Single Height, Single MapWidth, TStyledHTMLNode* Element, Single& W) const;
};

class TBlockFloats : public TObject {
  VM_CLASS(TBlockFloats, TObject)
 public:
  explicit TBlockFloats(TStyledHTMLNode* AOwner);
  ~TBlockFloats() override;

  std::unique_ptr<TBlockSide> Left, Right;
  Single Width = 0;  // the owner's InnerWidth as last taken
  TStyledHTMLNode* Owner;

  // Records a laid-out float (its OuterRect in the owner's content coordinates)
  // and passes it up to the first enclosing block container.
  void AddFloat(TStyledHTMLNode* Element, bool ApplyRelative);
  // Records a band on one or both sides and passes it up likewise.
  void AddArea(Single Top, Single Bottom, Single LeftWidth, Single RightWidth, TStyledHTMLNode* Element);
  // Copies the container's floats that reach into the owner.
  void InheritFloats();
  void Clear();
  // A band on either side.
  bool HasBands() const { return !Left->Bands.empty() || !Right->Bands.empty(); }
  // The top where a box fits beside (or, with the clear flags, below) the floats.
  // Gives up 3000 pixels below Top when both sides keep it from fitting.
  Single FindTop(Single BoxWidth, Single Top, Single Height, TStyledHTMLNode* Element, Single& LeftW, Single& RightW,
                 bool ClearLeft, bool ClearRight);
  // The width left between the floats for the band Top..Top+Height.
  Single AvailableWidth(Single Top, Single Height, Single& LeftW, Single& RightW);

 private:
  // Passes a band of the owner's map up to the maps of its containers.
  void PassUp(Single Top, Single Bottom, Single LeftWidth, Single RightWidth, bool PassLeft, bool PassRight,
              TStyledHTMLNode* Element);
};
