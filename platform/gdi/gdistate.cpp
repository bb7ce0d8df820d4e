#include "gdi/gdistate.h"

#include "gdi/rastercairo.h"

namespace {
const cairo_user_data_key_t kDCStateKey{};
void FreeDCState(void* P) { delete static_cast<TDCPathState*>(P); }
}  // namespace

TDCPathState* DCStateOf(HDC DC) {
  if (!DC) return nullptr;
  auto* cr = static_cast<cairo_t*>(CairoFromDC(DC));
  auto* s = static_cast<TDCPathState*>(cairo_get_user_data(cr, &kDCStateKey));
  if (!s) {
    s = new TDCPathState;
    if (cairo_set_user_data(cr, &kDCStateKey, s, FreeDCState) != CAIRO_STATUS_SUCCESS) {
      delete s;
      return nullptr;
    }
  }
  return s;
}
