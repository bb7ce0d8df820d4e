// The column-width arithmetic of a table: one record per grid column with what
// its cells ask for, the totals that give the table its minimum and maximum
// widths, and the operations that set, grow, shrink and place columns. Widths
// are stored as singles; each step computes in doubles.
#pragma once

#include <vector>

#include "css/measure.h"
#include "rtl/object.h"

class TElement;
class TTableElement;

enum TColumnFlag : uint8_t { cfAuto, cfPercent, cfFixed, cfEmpty };
using TColumnFlags = TSet<TColumnFlag, 8>;

// The masks the table selects columns with (a column is selected when it has
// any flag of the mask).
inline constexpr TColumnFlags kAutoColumns{cfAuto};
inline constexpr TColumnFlags kPercentColumns{cfPercent};
inline constexpr TColumnFlags kEmptyColumns{cfEmpty};
inline constexpr TColumnFlags kAllColumns{cfAuto, cfPercent, cfFixed};

struct TTableColumn {
  // Entry n - 1: for cells that start here and span n columns, the largest
  // content, minimum and set width asked for (0 where nothing was asked).
  std::vector<Single> fSpanContentWidths, fSpanMinWidths, fSpanWidths;
  TColumnFlags fFlag;
  Single MinWidth = 0, MaxWidth = 0, MaxContentWidth = 0, DefaultPixels = 0;
  TMeasureUnit DefaultUnit = muPX;
  bool Auto = true;
  TMeasure Width;
  TElement* ColDesc = nullptr;

  Single SpanMinWidth(Integer N) const { return At(fSpanMinWidths, N); }
  Single SpanWidth(Integer N) const { return At(fSpanWidths, N); }
  Single SpanContentWidth(Integer N) const;
  // The width in pixels, never below the minimum.
  Single Pixels() const;
  Single WidthPx() const;
  Single EffectiveMaxWidth() const { return MaxWidth > 0 ? MaxWidth : SpanContentWidth(1); }
  void AddSpanMinWidth(Integer N, Single W) { Raise(fSpanMinWidths, N, W); }
  void AddSpanContentWidth(Integer N, Single W) { Raise(fSpanContentWidths, N, W); }
  void AddSpanWidth(Integer N, Single W) { Raise(fSpanWidths, N, W); }
  void SetWidthPx(double Px);
  bool IsPercent() const { return !Width.GetAuto() && Width.MUnit() == muPercent; }
  bool Selected(TColumnFlags Mask) const { return !(fFlag * Mask).Empty(); }

 private:
  static Single At(const std::vector<Single>& A, Integer N) {
    return N >= 1 && size_t(N) <= A.size() ? A[size_t(N - 1)] : 0;
  }
  static void Raise(std::vector<Single>& A, Integer N, Single W);
};

struct TSpanEnds;

class TTableColumns : public TObject {
  VM_CLASS(TTableColumns, TObject)
 public:
  TTableColumns(TTableElement* ATable, Integer ACount);

  uint16_t fPercentCount = 0;
  uint16_t fAutoCount = 0;
  Single fPercentSum = 0;
  std::vector<TTableColumn> Cols;
  TTableElement* Table;

  Integer Count() const { return Integer(Cols.size()); }
  uint16_t PercentCount() const { return fPercentCount; }
  uint16_t AutoCount() const { return fAutoCount; }
  Single PercentSum() const { return fPercentSum; }
  Integer FixedCount() const { return Count() - fAutoCount; }
  Single AutoPixels() const;
  Single FixedPixels() const;
  Single PercentPixels() const;
  Single TotalPixels() const;
  Single TotalAutoMaxWidth() const { return FlagTotalMaxWidth(kAutoColumns); }
  Single MaxPixelsInPercent() const;
  Single TotalMinWidth() const;
  Single TotalMaxWidth() const;
  Single TotalMaxContentWidth() const;

  void UpdateFlags();
  void SetToMinWidths(TColumnFlags Flags);
  void SetToMaxWidths(TColumnFlags Flags);
  Single ColRangeWidth(Integer StartCol, Integer EndCol) const;
  void ShrinkAutoColumns(Single Delta);
  void GrowColumns(Single Delta, TColumnFlags Flags, bool ToMaxWidthOnly);
  void ShrinkColumns(Single Delta, TColumnFlags Flags);
  void ShrinkPercentColumns(Single Delta);
  void Set100Percent();
  Single FlagTotalMaxWidth(TColumnFlags Flags) const;
  Single FlagTotalPixels(TColumnFlags Flags) const;
  Integer FlagCount(TColumnFlags Flags) const;
  bool AllWidthsGiven() const;
  void ApplySpanMinimums(Integer EndCol, TColumnFlags Flags);
  void ApplyAllSpanMinimums();
  // Offset of a column's left edge from the table's content edge (mirrored in
  // right-to-left tables).
  Single ColumnLeft(Integer Col, Integer Span) const;
  // Width of Span columns from Col with the spacing between them.
  Single ColSpanWidth(Integer Col, Integer Span) const;
  // Gives Amount in equal parts to the automatic columns of the range; answers
  // what was given (0 without automatic columns).
  Single AddToAutoColumns(Integer StartCol, Integer EndCol, Single Amount);
  // A user resized column Col to NewWidth.
  void SetColumnWidth(Integer Col, Single NewWidth);
  // Turns the current widths into "col" elements of the table.
  void PrepareColTags();
  void UpdateColTags();

 private:
  // ApplySpanMinimums with the spans' index made once for many end columns.
  void ApplySpanMinimumsAt(Integer EndCol, const TSpanEnds& Ends, TColumnFlags Flags);
  // Grows the selected columns S..E towards their declared widths while Deficit
  // lasts; answers what is left of it.
  double GrowToDeclared(Integer S, Integer E, double Deficit, TColumnFlags Flags);
  // A positive Deficit goes whole to the first selected automatic column of
  // S..E, else to the first selected one.
  void GiveRest(Integer S, Integer E, double Deficit, TColumnFlags Flags);
  Integer Spacing() const;
  void WriteColWidth(TTableColumn& C, Single Total);
};

// v with one decimal, rounded half to even: 33.33 "33.3", 12.96 "13", 50 "50".
String FormatPercentValue(double V);
