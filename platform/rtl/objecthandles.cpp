#include "rtl/objecthandles.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "rtl/object.h"

namespace rtl_detail {
std::atomic<uint32_t> gHandleFilter[1u << kHandleFilterBits];
}

namespace {

constexpr Int64 kMarker = Int64(1) << 62;
constexpr uint32_t kMaxGeneration = (uint32_t(1) << 30) - 1;

struct TSlot {
  TObject* Obj = nullptr;
  uint32_t Generation = 1;
};

struct THandleTable {
  std::mutex Lock;
  std::vector<TSlot> Slots;
  std::vector<uint32_t> Free;
  std::unordered_map<const TObject*, uint32_t> ByObject;
};

// Never destroyed: objects may die after static destructors have run.
THandleTable& Table() {
  static THandleTable* t = new THandleTable;
  return *t;
}

Int64 MakeHandle(uint32_t slot, uint32_t gen) { return kMarker | (Int64(gen) << 32) | Int64(slot); }

// Forgettings so far, counted under the lock. A handle names the same object until
// that object is forgotten, so a lookup made while the count had its present value
// still holds: scripts look the same receiver up again and again.
std::atomic<uint64_t> gForgotten{0};

struct TLastLookup {
  Int64 Handle = 0;
  TObject* Obj = nullptr;
  uint64_t Forgotten = 0;
};
thread_local TLastLookup tLastLookup;

}  // namespace

Int64 ObjectToHandle(TObject* obj) {
  if (!obj) return 0;
  THandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.Lock);
  auto it = t.ByObject.find(obj);
  if (it != t.ByObject.end()) return MakeHandle(it->second, t.Slots[it->second].Generation);
  uint32_t slot;
  if (!t.Free.empty()) {
    slot = t.Free.back();
    t.Free.pop_back();
  } else {
    slot = static_cast<uint32_t>(t.Slots.size());
    t.Slots.emplace_back();
  }
  t.Slots[slot].Obj = obj;
  t.ByObject.emplace(obj, slot);
  rtl_detail::gHandleFilter[rtl_detail::HandleFilterIndex(obj)].fetch_add(1, std::memory_order_relaxed);
  return MakeHandle(slot, t.Slots[slot].Generation);
}

TObject* HandleToObject(Int64 handle) {
  if ((handle & (Int64(3) << 62)) != kMarker) return nullptr;
  TLastLookup& last = tLastLookup;
  if (handle == last.Handle && gForgotten.load(std::memory_order_acquire) == last.Forgotten) return last.Obj;
  const uint32_t slot = static_cast<uint32_t>(handle);
  const uint32_t gen = static_cast<uint32_t>(handle >> 32) & kMaxGeneration;
  THandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.Lock);
  if (slot >= t.Slots.size() || t.Slots[slot].Generation != gen) return nullptr;
  last = {handle, t.Slots[slot].Obj, gForgotten.load(std::memory_order_relaxed)};
  return last.Obj;
}

Integer LiveHandleCount() {
  THandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.Lock);
  return static_cast<Integer>(t.ByObject.size());
}

void rtl_detail::ForgetObject(TObject* obj) noexcept {
  THandleTable& t = Table();
  std::lock_guard<std::mutex> g(t.Lock);
  auto it = t.ByObject.find(obj);
  if (it == t.ByObject.end()) return;
  const uint32_t slot = it->second;
  t.ByObject.erase(it);
  gForgotten.fetch_add(1, std::memory_order_release);
  gHandleFilter[HandleFilterIndex(obj)].fetch_sub(1, std::memory_order_relaxed);
  TSlot& s = t.Slots[slot];
  s.Obj = nullptr;
  // A slot whose generations are used up is retired, so no old handle revives.
  if (++s.Generation < kMaxGeneration) t.Free.push_back(slot);
}

Pointer HeldPointer(TObject* obj) { return reinterpret_cast<Pointer>(static_cast<intptr_t>(ObjectToHandle(obj))); }

TObject* HeldObject(Pointer p) {
  const Int64 v = static_cast<Int64>(reinterpret_cast<intptr_t>(p));
  return (v & (Int64(3) << 62)) == kMarker ? HandleToObject(v) : static_cast<TObject*>(p);
}
