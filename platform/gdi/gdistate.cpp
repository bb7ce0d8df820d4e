/*
 * Finds, creates and recycles the GDI state that hangs on a Cairo context as user data.
 * FindDCState attaches a state on first lookup and remembers it per thread, and FreeDCState
 * invalidates those memories when Cairo drops the context. World transforms are checked before
 * they are applied. Deleted memory contexts are wiped and parked in a per-thread pool.
 */
#include "gdi/gdistate.h"

#include "gdi/rastercairo.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {
const cairo_user_data_key_t kDCStateKey{};
const cairo_user_data_key_t kMemoryDCKey{};
void FreeDCState(void* P) {
  // Moves on before the delete, so a pointer remembered by another thread stops matching.
  GDCStateGeneration.fetch_add(1, std::memory_order_acq_rel);
  delete static_cast<TDCPathState*>(P);
}

// Set once the thread's pool is gone: contexts deleted later (by objects that
// outlive it, freed at exit) are destroyed, not pooled into a freed list.
thread_local bool GMemoryDCPoolGone = false;
struct TMemoryDCPool {
  std::vector<cairo_t*> Free;
  ~TMemoryDCPool() {
    for (cairo_t* c : Free) cairo_destroy(c);
    Free.clear();
    GMemoryDCPoolGone = true;
  }
};
thread_local TMemoryDCPool GMemoryDCs;
constexpr size_t kMemoryDCPoolSize = 16;
}  // namespace

bool WorldTransformUsable(const TDCPathState& S, const TRasterMatrix& W) {
  if (!W.Finite() || W.Determinant() == 0) return false;
  // The product is tested because Cairo receives the product: two finite matrices can still
  // overflow when multiplied.
  cairo_matrix_t m = ToCairo(TRasterMatrix::Multiply(W, S.Base));
  return std::isfinite(m.xx) && std::isfinite(m.yy) && std::isfinite(m.x0) && std::isfinite(m.y0) &&
         cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS;
}

void ApplyWorldTransform(HDC DC, const TDCPathState& S) {
  const cairo_matrix_t m = ToCairo(TRasterMatrix::Multiply(S.World, S.Base));
  cairo_set_matrix(static_cast<cairo_t*>(CairoFromDC(DC)), &m);
}

HDC TakePooledMemoryDC() {
  if (GMemoryDCPoolGone || GMemoryDCs.Free.empty()) return nullptr;
  cairo_t* c = GMemoryDCs.Free.back();
  GMemoryDCs.Free.pop_back();
  return DCFromCairo(c);
}

void MarkMemoryDC(HDC DC) {
  if (DC) cairo_set_user_data(static_cast<cairo_t*>(CairoFromDC(DC)), &kMemoryDCKey, DC, nullptr);
}

// On true the pool holds the caller's reference; on false the caller still has to release the
// context.
bool PoolMemoryDC(HDC DC) {
  auto* cr = static_cast<cairo_t*>(CairoFromDC(DC));
  if (!DC || GMemoryDCPoolGone || !cairo_get_user_data(cr, &kMemoryDCKey) ||
      GMemoryDCs.Free.size() >= kMemoryDCPoolSize || cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    return false;
  if (auto* s = static_cast<TDCPathState*>(cairo_get_user_data(cr, &kDCStateKey))) {
    // Undoes the Cairo save behind each SaveDC level, or the next user would inherit them.
    for (size_t i = 0; i < s->Saved.size(); ++i) cairo_restore(cr);
    // The same vectors serve again: their storage stays.
    std::vector<TPoint> pts = std::move(s->Points);
    std::vector<Byte> types = std::move(s->Types);
    pts.clear();
    types.clear();
    *s = TDCPathState{};
    // The state object keeps its address, so remembered pointers stay valid and the generation
    // need not move.
    s->Points = std::move(pts);
    s->Types = std::move(types);
  }
  cairo_identity_matrix(cr);
  cairo_reset_clip(cr);
  cairo_new_path(cr);
  GMemoryDCs.Free.push_back(cr);
  return true;
}

thread_local constinit TLastDCState GLastDCState;
std::atomic<uint64_t> GDCStateGeneration{0};

TDCPathState* FindDCState(HDC DC) {
  if (!DC) return nullptr;
  auto* cr = static_cast<cairo_t*>(CairoFromDC(DC));
  // Read before the lookup: if 5 is read and a state is freed meanwhile, the entry stored with 5
  // fails against 6 next time.
  const uint64_t generation = GDCStateGeneration.load(std::memory_order_acquire);
  if (GLastDCState.Cr == cr && GLastDCState.Generation == generation) return GLastDCState.State;
  auto* s = static_cast<TDCPathState*>(cairo_get_user_data(cr, &kDCStateKey));
  if (!s) {
    s = new TDCPathState;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Whatever matrix is in force at first lookup becomes the base under later world transforms.
    s->Base = FromCairo(m);
    if (cairo_set_user_data(cr, &kDCStateKey, s, FreeDCState) != CAIRO_STATUS_SUCCESS) {
      delete s;
      return nullptr;
    }
  }
  GLastDCState = {cr, s, generation};
  return s;
}
