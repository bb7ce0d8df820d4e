// The GDI state a device context carries beside its Cairo context (private to
// platform/gdi): modes, world transform, position, path bracket, selected font.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "gdi/gdipaths.h"
#include "gdi/raster.h"

struct HFONT__;

struct TDCPathState {
  Integer GraphicsMode = GM_COMPATIBLE;
  Integer ArcDirection = AD_COUNTERCLOCKWISE;
  Integer FillMode = ALTERNATE;
  TRasterMatrix World;  // set through SetWorld, which keeps WorldIdentity
  bool WorldIdentity = true;
  TPoint Current;  // logical
  bool InBracket = false;
  bool HasPath = false;        // an ended path is kept
  bool FigureOpen = false;     // the last recorded point continues a figure
  std::vector<TPoint> Points;  // device
  std::vector<Byte> Types;
  HFONT__* Font = nullptr;  // selected, not owned
  Cardinal TextColor = 0;   // 0x00BBGGRR
  // The context's own matrix when the state was made: the world transform is
  // applied before it, and the Cairo matrix is kept at World then Base.
  TRasterMatrix Base;
  struct TSaved {
    Integer GraphicsMode, ArcDirection, FillMode;
    TRasterMatrix World;
    TPoint Current;
    HFONT__* Font;
    Cardinal TextColor;
  };
  std::vector<TSaved> Saved;  // SaveDC levels, each with a Cairo save

  // Every recorded point asks whether the transform is the identity: answered
  // by a flag, not six comparisons.
  void SetWorld(const TRasterMatrix& M) {
    World = M;
    WorldIdentity = M.IsIdentity();
  }
};

// Whether W then Base can be the context's matrix (finite and invertible, as
// Cairo needs it: a matrix it refuses would break the context for good).
bool WorldTransformUsable(const TDCPathState& S, const TRasterMatrix& W);
// Puts World then Base into the Cairo context.
void ApplyWorldTransform(HDC DC, const TDCPathState& S);

// The state of a context, made on first use and freed with the context; nil for
// a nil or broken context. Every GDI call looks its context's state up, so the
// last one found on a thread is kept; freeing any state moves the generation on,
// so a kept state is never one of a freed context whose address came back.
struct TLastDCState {
  Pointer Cr = nullptr;
  TDCPathState* State = nullptr;
  uint64_t Generation = 0;
};
extern thread_local constinit TLastDCState GLastDCState;
extern std::atomic<uint64_t> GDCStateGeneration;
TDCPathState* FindDCState(HDC DC);
inline TDCPathState* DCStateOf(HDC DC) {
  if (DC && GLastDCState.Cr == CairoFromDC(DC) &&
      GLastDCState.Generation == GDCStateGeneration.load(std::memory_order_acquire))
    return GLastDCState.State;
  return FindDCState(DC);
}

// Memory contexts are kept for reuse: a deleted one goes back to a small pool
// with its state reset, and CreateCompatibleDC takes from there first.
HDC TakePooledMemoryDC();
void MarkMemoryDC(HDC DC);
// True when DC was a memory context and the pool kept it.
bool PoolMemoryDC(HDC DC);

// Strokes a figure given in device points (pixel centres at .5) with the pen
// picked into DC; nothing without a pen.
void StrokeDeviceFigure(HDC DC, const TDCPathState& S, const TRasterPath& P);
