// The GDI-role canvas's path: every figure recorded at once in a GDI path
// bracket on a memory device context (read back as integer points when the
// path ends, then replayed for strokes, fills, clips and hit tests), in a GDI+
// path for anti-aliased curves, and in the device-independent path. The GDI+
// calls are kept as a list and made when the GDI+ path is first asked for:
// most paths are only ever drawn through GDI.
#pragma once

#include <algorithm>
#include <bit>
#include <vector>

#include "draw/paths.h"
#include "gdi/gdipaths.h"
#include "gdiplus/gdiplus.h"

class THtPathGDI : public THtPath {
  VM_CLASS(THtPathGDI, THtPath)
 public:
  explicit THtPathGDI(bool AForClip = false);
  ~THtPathGDI() override;

  bool FillModeWinding() const override { return FModeWinding; }
  void SetFillModeWinding(bool Value) override;
  // Raises "Duplicate call to BeginPath" while a bracket is open (a new path has one).
  void BeginPath() override;
  void EndPath() override;
  void Clear() override;
  // The GDI points replayed; no GDI+ path and no flags, so it draws through GDI.
  THtPath* Clone() const override;
  void CloseFigure() override;
  void AddLine(Single x1, Single y1, Single x2, Single y2) override;
  void AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle, Single Width) override;
  void AddRectangle(Single X, Single Y, Single w, Single h) override;
  using THtPath::AddRectangle;
  void AddRoundRect(Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY) override;
  using THtPath::AddRoundRect;
  void AddBeziers(const TPointFArray& Points) override;
  // Only an ended path contributes GDI points.
  void AddPath(const THtPath& APath) override;
  // Ends the path; the bounds of the GDI points mapped through M.
  void GetBounds(TRectF& R, const THtMatrixData* M) const override;
  // All three recordings move, the GDI points recorded so far included.
  void Transform(const THtMatrixData& M) override;
  void MoveTo(Single CX, Single CY) override;
  void LineTo(Single X, Single Y) override;
  // True until the path is ended.
  bool Empty() const override { return PointCount == 0; }
  String AsString() const override;

  // Ends the path when open; draws its figures into DC, inside a bracket of its
  // own when WithBrackets.
  void ReplayPath(HDC DC, bool WithBrackets);
  // The even-odd region of the path, made once and owned by the path.
  HRGN GetRegion();
  // The GDI+ path of every figure added so far (the calls still kept are made now).
  const GpPath& GdiPlusPath() const;

  std::vector<TPoint> Points;
  std::vector<Byte> PointTypes;
  Integer PointCount = 0;
  bool Ended = false;
  HDC TempDC = nullptr;
  HRGN fRegion = nullptr;
  bool FModeWinding = false;
  bool first = true;
  Integer fCD = 0;
  TRect fRect;
  Integer fRadiusX = 0, fRadiusY = 0;
  bool fIsRoundRect = false;
  bool fIsRect = false;
  bool fHasCurves = false;

 private:
  // A GDI+ call kept for later: in FGpCalls its kind, then its arguments (a
  // Bezier run's point count first); a transform's matrix in FGpMatrices.
  enum TGpCall : uint32_t { gcMove, gcLine, gcLineTo, gcArc, gcRectangle, gcRoundRect, gcBeziers, gcClose, gcTransform };
  // Room for Count more values at the end of the kept calls (FGpUsed of
  // FGpCalls; the list only grows, so appending is a bounds test and stores).
  Single* GpRoom(size_t Count) {
    if (FGpCalls.size() - FGpUsed < Count) FGpCalls.resize(std::max(FGpCalls.size() * 2, FGpUsed + Count + 64));
    Single* p = FGpCalls.data() + FGpUsed;
    FGpUsed += Count;
    return p;
  }
  void GpKeep(TGpCall Call, std::initializer_list<Single> Args) {
    Single* p = GpRoom(1 + Args.size());
    *p = std::bit_cast<Single>(uint32_t(Call));
    std::copy(Args.begin(), Args.end(), p + 1);
  }
  // Makes the kept calls on GPath, in order.
  void GpFlush() const;
  // Resets the GDI+ path and drops the kept calls.
  void GpReset();
  static void GpRoundRect(GpPath& G, Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY);
  mutable GpPath GPath;
  mutable std::vector<Single> FGpCalls;
  mutable size_t FGpUsed = 0;
  mutable std::vector<GpMatrix> FGpMatrices;

  // The figures of a device-independent path added to Target by its operations.
  static void ReplayRecords(const THtCustomPath& Source, THtPathGDI& Target);
  void EnsureEnded() const;
  void NoShortcut() { fIsRect = fIsRoundRect = false; }
};

// The float same-value test of the GDI-role classes.
bool GdiSameValue(double A, double B);
// Nearest integer, halves away from zero, clamped as the device context clamps.
inline Integer GdiRoundAway(double V) {
  // The clamped rounding to even, moved one step off a half it took towards zero
  // (every recorded point passes here; no library rounding call).
  constexpr Integer kLimit = 134217728;  // 2^27
  const Integer r = GdiClampRound(V);
  const double d = V - r;  // exact near r
  if (d == 0.5 && V > 0 && r < kLimit) return r + 1;
  if (d == -0.5 && V < 0 && r > -kLimit) return r - 1;
  return r;
}
