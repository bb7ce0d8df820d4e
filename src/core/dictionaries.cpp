/*
 * Looks up, adds and removes entries in one open-addressing slot array, then layers key reading,
 * replacement and ownership on top for integer and string keys. A probe answers with the slot
 * found or, as a negative number, the complement of the slot where the key belongs. The adding
 * methods hand that complement to InsertAt, but call GrowForInsert first and probe again when it
 * rebuilt the array. A slot number holds only until the next insertion, removal or rebuild.
 */
#include "core/dictionaries.h"

#include <algorithm>

#include "core/textutils.h"
#include "rtl/sysutils.h"

// ---- Hashes -------------------------------------------------------------------

Integer DefaultStrHash(const Char* P, Integer Len) {
  // h := h * K + unit + C for each unit. Four units a step with the powers of K
  // give the same value (arithmetic modulo 2^32) with a quarter of the
  // multiplications that wait on each other: the width caches hash every word.
  constexpr uint32_t K = 0x3E0F83E1u, C = 0x59D65D2Fu;
  constexpr uint32_t K2 = K * K, K3 = K2 * K, K4 = K3 * K;
  constexpr uint32_t C4 = C * K3 + C * K2 + C * K + C;
  uint32_t h = 0;
  Integer i = 0;
  for (; i + 4 <= Len; i += 4)
    h = h * K4 + uint32_t(P[i]) * K3 + uint32_t(P[i + 1]) * K2 + uint32_t(P[i + 2]) * K + uint32_t(P[i + 3]) + C4;
  for (; i < Len; ++i) h = h * K + P[i] + C;
  return Integer(h * 0x90C03487u);
}

// The multiplier changes with each unit and wraps modulo 2^32; the second step gives P[0] * (63689
// * 378551) + P[1].
Integer RSHash(const Char* P, Integer Len) {
  uint32_t h = 0, a = 63689;
  for (Integer i = 0; i < Len; ++i) {
    h = h * a + P[i];
    a *= 378551u;
  }
  return Integer(h);
}

// ---- The shared table -----------------------------------------------------------

namespace {
constexpr Integer kMaxCapacity = Integer(1) << 30;
}

// Doubles from 4 until three quarters of the slots exceed the need: 2 entries fit in 4 slots, but
// 3 need 8, because 4 - 1 = 3 is not above 3.
template <class V>
Integer THtHashTable<V>::CapacityFor(Integer ARequest, Integer ACount) {
  // A negative request is a huge one read as unsigned.
  if (ARequest < 0 || ARequest > kMaxCapacity) throw EOutOfMemory();
  const Integer need = std::max(ARequest, ACount);
  Integer cap = 4;
  while (cap - cap / 4 <= need && cap < kMaxCapacity) cap *= 2;
  return cap;
}

template <class V>
void THtHashTable<V>::Resize(Integer ARequest) {
  const Integer cap = CapacityFor(ARequest, Count);
  if (cap == Capacity() || (cap < Capacity() && Count > 0)) return;
  Rebuild(cap);
}

template <class V>
void THtHashTable<V>::Rebuild(Integer ACapacity) {
  // Allocated before any member changes, so a failed allocation leaves the table as it was.
  std::vector<Slot> old(ACapacity);
  old.swap(Slots);
  // Fresh slots have Key 0, which would read as occupied everywhere but in slot 0, so each gets
  // its own index first.
  for (Integer i = 0; i < ACapacity; ++i) Slots[i] = Slot{i, V{}};
  Mask = Cardinal(ACapacity - 1);
  // 8 slots give a limit of 6. At the largest capacity one slot still stays free, so that the
  // scans for an empty slot come to an end.
  GrowLimit = ACapacity == kMaxCapacity ? kMaxCapacity - 1 : ACapacity - ACapacity / 4;
  if (Count == 0 || old.empty()) return;

  // Walk the old slots once starting at an empty slot, so that every run is visited
  // from its first entry and keeps its order in the new array.
  const Cardinal oldCap = Cardinal(old.size()), oldMask = oldCap - 1;
  Cardinal start = 0;
  for (Cardinal i = oldCap - 1; i >= 1; --i)
    if (Cardinal(old[i].Key) == i) {
      start = i;
      break;
    }
  for (Cardinal k = 0; k < oldCap; ++k) {
    const Cardinal j = (start + k) & oldMask;
    if (Cardinal(old[j].Key) == j) continue;
    // Keys 3 and 11 share home 4 in 8 slots but part to homes 4 and 12 in 16. Placing each entry
    // behind those already moved keeps the runs ordered without sorting.
    Cardinal s = (Cardinal(old[j].Key) + 1) & Mask;
    while (!SlotEmpty(s)) s = (s + 1) & Mask;
    Slots[s] = old[j];
  }
}

namespace {
// The probe shared by both key kinds: `match` is asked about occupied slots whose
// Key equals AKey.
template <class Slot, class Match>
inline Integer Probe(const std::vector<Slot>& Slots, Cardinal Mask, Integer AKey, Match match) {
  const Slot* slots = Slots.data();
  Cardinal slot = Cardinal(AKey), n = 0;
  for (;;) {
    // The step comes before the look, so the first slot seen is the home, with n = 1. With Mask 7
    // and key 3 in slot 4, a probe for 11 passes slot 4 (1 is not below 1), finds slot 5 empty (0
    // < 2) and returns ~5 = -6.
    slot = (slot + 1) & Mask;
    ++n;
    const Integer k = slots[slot].Key;
    // 0 for an empty slot, 1 + displacement for an occupied one: stop at an empty
    // slot or at the first entry nearer its home than the probe is to AKey's home.
    if (((slot - Cardinal(k)) & Mask) < n) return ~Integer(slot);
    if (k == AKey && match(slots[slot].Value)) return Integer(slot);
  }
}
}  // namespace

template <class V>
Integer THtHashTable<V>::ProbeKey(Integer AKey) const {
  return Probe(Slots, Mask, AKey, [](V) { return true; });
}

// Equal hashes do not prove equal keys, so the stored key is compared too, unless AInstance is
// that very string. The key is read through the stored value, which must stay alive while it is in
// the table.
template <class V>
Integer THtHashTable<V>::ProbeString(Integer AHash, const Char* AChars, size_t ALen, const String* AInstance,
                                     const String& (*AKeyOf)(ConstValue)) const {
  return Probe(Slots, Mask, AHash, [&](V value) {
    const String& key = AKeyOf(value);
    return &key == AInstance ||
           SameUnits(key, StringView(AChars, ALen));
  });
}

template <class V>
bool THtHashTable<V>::GrowForInsert() {
  if (Count < GrowLimit) return false;
  Resize(0);
  // Only at the largest capacity does growing fail; the table must never fill up.
  if (Count >= GrowLimit) throw EOutOfMemory();
  return true;
}

// Slot s must come from a failed probe made since the last change. Moving the rest of the run up
// by one keeps its order by home.
template <class V>
void THtHashTable<V>::InsertAt(Cardinal s, Integer AKey, V AValue) {
  if (!SlotEmpty(s)) {
    Cardinal e = (s + 1) & Mask;
    while (!SlotEmpty(e)) e = (e + 1) & Mask;
    Slot* slots = Slots.data();
    if (e > s) {
      std::copy_backward(slots + s, slots + e, slots + e + 1);
    } else {
      // The run wraps past the last slot.
      std::copy_backward(slots, slots + e, slots + e + 1);
      // With 8 slots, s = 6 and e = 1, slot 0 has moved to 1; now slot 7 goes to 0 and then slot 6
      // to 7. The reverse order would overwrite entries not yet moved.
      slots[0] = slots[Mask];
      std::copy_backward(slots + s, slots + Mask, slots + Mask + 1);
    }
  }
  Slots[s] = Slot{AKey, AValue};
  ++Count;
}

template <class V>
V THtHashTable<V>::RemoveAt(Cardinal s) {
  const V value = Slots[s].Value;
  for (;;) {
    const Cardinal next = (s + 1) & Mask;
    // Stop at an empty slot or at an entry that stands at its home.
    if (((next - Cardinal(Slots[next].Key)) & Mask) < 2) break;
    // This entry stands past its home, so it may move one slot back: with 3 and 11 in slots 4 and
    // 5, removing 3 brings 11 to its home 4.
    Slots[s] = Slots[next];
    s = next;
  }
  Slots[s] = Slot{Integer(s), V{}};
  --Count;
  return value;
}

template <class V>
void THtHashTable<V>::ResetSlots(Integer ACapacity) {
  const Integer cap = CapacityFor(ACapacity, 0);
  // With Count at 0, Rebuild has nothing to carry over. Unlike Resize on a table with entries,
  // this may shrink the array, down to 4 slots for a request of 0.
  Count = 0;
  if (cap != Capacity()) {
    Slots.clear();
    Rebuild(cap);
  } else {
    for (Integer i = 0; i < cap; ++i) Slots[i] = Slot{i, V{}};
  }
}

template <class V>
V THtHashTable<V>::NextSlotValue(Integer& APos) const {
  const Integer cap = Capacity();
  if (APos < 0) APos = 0;
  while (APos < cap) {
    // APos moves on before the return. Removing the entry just returned can pull the next one back
    // into this slot, where the iteration would pass it by.
    const Integer i = APos++;
    if (!SlotEmpty(Cardinal(i))) return Slots[i].Value;
  }
  APos = cap;
  return V{};
}

template class THtHashTable<Pointer>;
template class THtHashTable<TObject*>;

// ---- Integer keys -----------------------------------------------------------------

VM_IMPLEMENT_CLASS(THtIdObjectDictionary)
VM_IMPLEMENT_CLASS(THtIdPointerDictionary)

THtIdObjectDictionary::THtIdObjectDictionary(Integer ACapacity, bool AOwnsObjects) : OwnsObjects(AOwnsObjects) {
  // Even a request of 0 builds 4 slots, which the probes need before the first insertion.
  Resize(ACapacity);
}

THtIdObjectDictionary::~THtIdObjectDictionary() {
  if (!OwnsObjects) return;
  for (Integer i = 0; i < Capacity(); ++i)
    if (!SlotEmpty(Cardinal(i))) delete Slots[i].Value;
}

void THtIdObjectDictionary::Clear(Integer ACapacity) {
  CapacityFor(ACapacity, 0);  // a bad request raises before anything is freed
  if (OwnsObjects)
    for (Integer i = 0; i < Capacity(); ++i)
      if (!SlotEmpty(Cardinal(i))) {
        TObject* obj = Slots[i].Value;
        // The slot is emptied first, so it holds no freed pointer while the destructor runs.
        Slots[i] = Slot{i, nullptr};
        delete obj;
      }
  ResetSlots(ACapacity);
}

bool THtIdObjectDictionary::TryGetValue(Integer AKey, TObject*& AValue) const {
  const Integer i = ProbeKey(AKey);
  AValue = i >= 0 ? Slots[i].Value : nullptr;
  return i >= 0;
}

// After a failed probe i is negative, so ~i is the new slot: -6 gives 5. For a key found in slot 5
// the same expression returns -6, the sign that nothing was stored.
Integer THtIdObjectDictionary::Add(Integer AKey, TObject* AValue) {
  Integer i = ProbeKey(AKey);
  if (i >= 0) return ~i;
  if (GrowForInsert()) i = ProbeKey(AKey);
  InsertAt(Cardinal(~i), AKey, AValue);
  return ~i;
}

void THtIdObjectDictionary::Remove(Integer AKey) {
  const Integer i = ProbeKey(AKey);
  if (i >= 0) FreeValue(RemoveAt(Cardinal(i)));
}

THtIdPointerDictionary::THtIdPointerDictionary(Integer ACapacity) { Resize(ACapacity); }

Integer THtIdPointerDictionary::Add(Integer AKey, Pointer AValue) {
  Integer i = ProbeKey(AKey);
  if (i >= 0) {
    Slots[i].Value = AValue;
    return i;
  }
  if (GrowForInsert()) i = ProbeKey(AKey);
  InsertAt(Cardinal(~i), AKey, AValue);
  return ~i;
}

// ---- String keys --------------------------------------------------------------------

VM_IMPLEMENT_CLASS(THtObjectDictionary)
VM_IMPLEMENT_CLASS(THtPointerDictionary)
VM_IMPLEMENT_CLASS(THtNameObjectPair)
VM_IMPLEMENT_CLASS(THtStringList)

namespace {
// A negative length becomes 0 here; cast straight to size_t it would be huge.
inline size_t Units(Integer ALen) { return ALen > 0 ? size_t(ALen) : 0; }
inline Integer Len(const String& s) { return Integer(s.size()); }
}  // namespace

THtObjectDictionary::THtObjectDictionary(Integer ACapacity, bool AOwnsObjects, THtObjectKeyOffset AKeyOffset,
                                         THtHashFunc AHashFunc)
    : THtIdObjectDictionary(ACapacity, AOwnsObjects),
      HashFunc(AHashFunc ? AHashFunc : DefaultStrHash),
      KeyOffset(AKeyOffset) {}

// AHash must come from this table's HashFunc over AKey, or the probe starts at the wrong home.
Integer THtObjectDictionary::IndexOfKey(Integer AHash, const String& AKey) const {
  return ProbeString(AHash, AKey.data(), AKey.size(), &AKey, KeyOffset);
}

Integer THtObjectDictionary::IndexOfKeyBuf(Integer AHash, const Char* AChars, Integer ALen) const {
  return ProbeString(AHash, AChars, Units(ALen), nullptr, KeyOffset);
}

bool THtObjectDictionary::TryGetValue(const String& AKey, TObject*& AValue) const {
  const Integer i = IndexOfKey(HashFunc(AKey.data(), Len(AKey)), AKey);
  AValue = i >= 0 ? Slots[i].Value : nullptr;
  return i >= 0;
}

Integer THtObjectDictionary::AddHashed(Integer AHash, const String& AKey, TObject* AValue) {
  Integer i = IndexOfKey(AHash, AKey);
  if (i >= 0) {
    TObject* old = Slots[i].Value;
    Slots[i].Value = AValue;
    // Freed only once the slot holds the new object. AKey may be a field of the old object, so it
    // must not be read after this.
    if (old != AValue) FreeValue(old);
    return i;
  }
  if (GrowForInsert()) i = IndexOfKey(AHash, AKey);
  InsertAt(Cardinal(~i), AHash, AValue);
  return ~i;
}

Integer THtObjectDictionary::Add(const String& AKey, TObject* AValue) {
  return AddHashed(HashFunc(AKey.data(), Len(AKey)), AKey, AValue);
}

TObject* THtObjectDictionary::AddObject(TObject* AObject) {
  Add(KeyOffset(AObject), AObject);
  return AObject;
}

TObject* THtObjectDictionary::ExtractHashed(Integer AHash, const String& AKey) {
  const Integer i = IndexOfKey(AHash, AKey);
  return i >= 0 ? RemoveAt(Cardinal(i)) : nullptr;
}

TObject* THtObjectDictionary::Extract(const String& AKey) {
  return ExtractHashed(HashFunc(AKey.data(), Len(AKey)), AKey);
}

void THtObjectDictionary::Remove(const String& AKey) { FreeValue(Extract(AKey)); }

THtPointerDictionary::THtPointerDictionary(Integer ACapacity, THtRecordKeyOffset AKeyOffset, THtHashFunc AHashFunc)
    : THtIdPointerDictionary(ACapacity), HashFunc(AHashFunc ? AHashFunc : DefaultStrHash), KeyOffset(AKeyOffset) {}

Integer THtPointerDictionary::IndexOfKey(Integer AHash, const String& AKey) const {
  return ProbeString(AHash, AKey.data(), AKey.size(), &AKey, KeyOffset);
}

Integer THtPointerDictionary::IndexOfKeyBuf(Integer AHash, const Char* AChars, Integer ALen) const {
  return ProbeString(AHash, AChars, Units(ALen), nullptr, KeyOffset);
}

bool THtPointerDictionary::TryGetValue(const String& AKey, Pointer& AValue) const {
  const Integer i = IndexOfKey(HashFunc(AKey.data(), Len(AKey)), AKey);
  AValue = i >= 0 ? Slots[i].Value : nullptr;
  return i >= 0;
}

bool THtPointerDictionary::TryGetValueBuf(const Char* AChars, Integer ALen, Pointer& AValue) const {
  // The length is clamped for the hash as Units clamps it for the comparison, so both see the same
  // text.
  const Integer i = IndexOfKeyBuf(HashFunc(AChars, std::max(ALen, 0)), AChars, ALen);
  AValue = i >= 0 ? Slots[i].Value : nullptr;
  return i >= 0;
}

Integer THtPointerDictionary::Add(const String& AKey, Pointer AValue) {
  const Integer hash = HashFunc(AKey.data(), Len(AKey));
  Integer i = IndexOfKey(hash, AKey);
  if (i >= 0) {
    Slots[i].Value = AValue;
    return i;
  }
  if (GrowForInsert()) i = IndexOfKey(hash, AKey);
  InsertAt(Cardinal(~i), hash, AValue);
  return ~i;
}

THtStringList::THtStringList(Integer ACapacity)
    : THtObjectDictionary(ACapacity, true, THtNameObjectPair::KeyOffset(), DefaultStrHash) {}

Integer THtStringList::Add(const String& AName, TObject* AObject) {
  auto* pair = new THtNameObjectPair(AName, AObject);
  try {
    return AddHashed(HashFunc(pair->Name.data(), Len(pair->Name)), pair->Name, pair);
  } catch (...) {
    // Growing can fail before the pair is stored, so the pair still belongs to this method here.
    delete pair;
    throw;
  }
}

bool THtStringList::Contains(const String& AName) const {
  return IndexOfKey(HashFunc(AName.data(), Len(AName)), AName) >= 0;
}
