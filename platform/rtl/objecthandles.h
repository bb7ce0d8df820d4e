// Handles of live objects: the form in which an object travels inside a value
// that untrusted code can read and write (script values), so that no address is
// ever taken from such a value. One handle per live object, so two values of the
// same object stay equal; each slot has a generation, so a handle of a freed
// object never reaches the object that later takes its slot.
//
// TObject's destructor tells the table of every destruction. An object that never
// had a handle pays one relaxed load of a small counting filter, and no field is
// added to objects.
#pragma once

#include <atomic>
#include <cstdint>

#include "rtl/types.h"

class TObject;

// The object's handle, made on first use; 0 for nil. Handles are positive and
// have bit 62 set, which no user-space address has.
Int64 ObjectToHandle(TObject* obj);
// The object of a live handle; nil for 0, for a handle whose object was freed and
// for any number that is no handle.
TObject* HandleToObject(Int64 handle);
// Handles in use (objects alive that had one).
Integer LiveHandleCount();

// An object held in a pointer slot of a list that untrusted code fills (a TList's
// items, a string list's objects): its handle, so that one freed while held reads
// as nil. HeldObject reads such a slot; a pointer that native code stored there
// (no handle) reads as it is.
Pointer HeldPointer(TObject* obj);
TObject* HeldObject(Pointer p);

namespace rtl_detail {
constexpr unsigned kHandleFilterBits = 16;
extern std::atomic<uint32_t> gHandleFilter[1u << kHandleFilterBits];

inline unsigned HandleFilterIndex(const void* p) {
  return static_cast<unsigned>((reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >>
                               (64 - kHandleFilterBits));
}

// Called by ~TObject only when the filter says the object may have a handle.
void ForgetObject(TObject* obj) noexcept;

inline void ObjectDestroyed(TObject* obj) noexcept {
  if (gHandleFilter[HandleFilterIndex(obj)].load(std::memory_order_relaxed) != 0) ForgetObject(obj);
}
}  // namespace rtl_detail
