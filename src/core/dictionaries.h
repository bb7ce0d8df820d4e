// Open-addressing hash dictionaries keyed by 32-bit integers or by a string that
// each stored value carries itself, and the engine's two string hashes.
//
// Layout (visible to users through Slots and through the iteration order):
// - the slot array has a power-of-two length (at least 4); an empty slot holds its
//   own index as Key, so every 32-bit key can be stored;
// - a key's home slot is (Key + 1) AND Mask; collisions go to the following slots,
//   and every run of occupied slots stays ordered by home slot, so a probe stops at
//   the first entry that lies nearer its own home than the sought key would;
// - removal shifts the rest of the run back by one;
// - the table doubles when an insertion finds Count at three quarters of the slots.
//
// String-keyed tables keep no key copy: the slot holds the string's hash and the
// stored value, and the key is read out of the value through a key accessor (see
// HtKeyField) each time hashes match.
#pragma once

#include <type_traits>
#include <vector>

#include "rtl/object.h"

// A string hash over UTF-16 units (arithmetic modulo 2^32).
using THtHashFunc = Integer (*)(const Char* P, Integer Len);

// h := h * 3E0F83E1h + c + 59D65D2Fh per unit, then h * 90C03487h; 0 when empty.
Integer DefaultStrHash(const Char* P, Integer Len);
// The RS hash: h := h * a + c, a := a * 378551, with a starting at 63689.
Integer RSHash(const Char* P, Integer Len);

// Where a string-keyed table finds the key inside a stored object or record.
using THtObjectKeyOffset = const String& (*)(const TObject* AObject);
using THtRecordKeyOffset = const String& (*)(const void* ARecord);

namespace core_detail {
template <class M>
struct KeyFieldOwner;
template <class C>
struct KeyFieldOwner<String C::*> {
  using type = C;
};
}  // namespace core_detail

// The key accessor of a string field of a class derived from TObject:
// HtKeyField<&TFontEntry::FName>.
template <auto Field>
const String& HtKeyField(const TObject* AObject) {
  using C = typename core_detail::KeyFieldOwner<decltype(Field)>::type;
  return static_cast<const C*>(AObject)->*Field;
}

// The key accessor of a string field of a plain record: HtRecordKeyField<&TColorPair::Name>.
template <auto Field>
const String& HtRecordKeyField(const void* ARecord) {
  using C = typename core_detail::KeyFieldOwner<decltype(Field)>::type;
  return static_cast<const C*>(ARecord)->*Field;
}

// One slot: for integer tables Key is the key, for string tables the key's hash.
template <class V>
struct THtSlot {
  Integer Key;
  V Value;
};
using THtDictionarySlot = THtSlot<Pointer>;
using THtObjectSlot = THtSlot<TObject*>;

// The slot array and the probing, insertion, removal and growth rules that every
// dictionary shares.
template <class V>
class THtHashTable {
 public:
  using Slot = THtSlot<V>;
  using ConstValue = const std::remove_pointer_t<V>*;

  std::vector<Slot> Slots;  // length = capacity
  Integer Count = 0;
  Integer GrowLimit = 0;
  Cardinal Mask = 0;

  THtHashTable() = default;
  THtHashTable(const THtHashTable&) = delete;
  THtHashTable& operator=(const THtHashTable&) = delete;

  Integer Capacity() const { return Integer(Slots.size()); }
  // Reserves room for ARequest entries; a non-empty table never shrinks. A request
  // above 2^30 raises EOutOfMemory.
  void Resize(Integer ARequest);
  // The smallest power of two (at least 4, at most 2^30) whose three quarters exceed
  // both numbers.
  static Integer CapacityFor(Integer ARequest, Integer ACount);

 protected:
  bool SlotEmpty(Cardinal s) const { return Cardinal(Slots[s].Key) == s; }
  // Slot of AKey (>= 0) or the complement of the slot where it would go.
  Integer ProbeKey(Integer AKey) const;
  // Slot of the entry with this hash whose key equals the units, or the complement.
  Integer ProbeString(Integer AHash, const Char* AChars, size_t ALen, const String* AInstance,
                      const String& (*AKeyOf)(ConstValue)) const;
  // Grows when Count reached GrowLimit; returns true when the table was rebuilt
  // (earlier probe results are then stale).
  bool GrowForInsert();
  // Stores (AKey, AValue) at slot s, shifting the run that starts there.
  void InsertAt(Cardinal s, Integer AKey, V AValue);
  // Removes slot s by shifting the rest of its run back; returns its value.
  V RemoveAt(Cardinal s);
  // Marks every slot empty; rebuilds at the capacity for ACapacity when it differs.
  void ResetSlots(Integer ACapacity);
  // Value of the first occupied slot at APos or later, APos one past it; nil at the end.
  V NextSlotValue(Integer& APos) const;

 private:
  void Rebuild(Integer ACapacity);
};

extern template class THtHashTable<Pointer>;
extern template class THtHashTable<TObject*>;

// ---- Integer keys -----------------------------------------------------------

// Integer keys to objects, owned when created so.
class THtIdObjectDictionary : public TObject, public THtHashTable<TObject*> {
  VM_CLASS(THtIdObjectDictionary, TObject)
 public:
  explicit THtIdObjectDictionary(Integer ACapacity = 0, bool AOwnsObjects = false);
  ~THtIdObjectDictionary() override;

  bool OwnsObjects;

  // Empties the table (freeing owned objects); rebuilds it when ACapacity calls for
  // a different capacity.
  void Clear(Integer ACapacity = 0);
  Integer IndexOfKey(Integer AKey) const { return ProbeKey(AKey); }
  bool TryGetValue(Integer AKey, TObject*& AValue) const;
  // The new slot; when the key is present, the complement of its slot (nothing is
  // stored, AValue stays the caller's).
  Integer Add(Integer AKey, TObject* AValue);
  // Removes the key when present, freeing its object when owning.
  void Remove(Integer AKey);
  // Iteration in slot order: start with APos = 0; nil at the end.
  TObject* NextObject(Integer& APos) const { return NextSlotValue(APos); }

 protected:
  void FreeValue(TObject* AValue) const {
    if (OwnsObjects) delete AValue;
  }
};

// Integer keys to untyped pointers; never owns them.
class THtIdPointerDictionary : public TObject, public THtHashTable<Pointer> {
  VM_CLASS(THtIdPointerDictionary, TObject)
 public:
  explicit THtIdPointerDictionary(Integer ACapacity = 0);

  void Clear(Integer ACapacity = 0) { ResetSlots(ACapacity); }
  Integer IndexOfKey(Integer AKey) const { return ProbeKey(AKey); }
  // Inserts, or replaces the value of a present key; returns the slot.
  Integer Add(Integer AKey, Pointer AValue);
  void SetValue(Integer AKey, Pointer AValue) { Add(AKey, AValue); }
  Pointer NextValue(Integer& APos) const { return NextSlotValue(APos); }
};

// ---- String keys ------------------------------------------------------------

// String keys carried by the stored objects. The key of an entry must not change
// while it is stored.
class THtObjectDictionary : public THtIdObjectDictionary {
  VM_CLASS(THtObjectDictionary, THtIdObjectDictionary)
 public:
  // A nil AHashFunc selects DefaultStrHash.
  THtObjectDictionary(Integer ACapacity, bool AOwnsObjects, THtObjectKeyOffset AKeyOffset,
                      THtHashFunc AHashFunc = nullptr);

  THtHashFunc HashFunc;
  THtObjectKeyOffset KeyOffset;

  Integer IndexOfKey(Integer AHash, const String& AKey) const;
  // Looks up ALen units at AChars in place (a name inside a larger text).
  Integer IndexOfKeyBuf(Integer AHash, const Char* AChars, Integer ALen) const;
  bool TryGetValue(const String& AKey, TObject*& AValue) const;
  // Inserts, or replaces the object of a present key (the replaced object is freed
  // when owning and not the same object); returns the slot.
  Integer AddHashed(Integer AHash, const String& AKey, TObject* AValue);
  Integer Add(const String& AKey, TObject* AValue);
  // Adds the object under its own key; returns it.
  TObject* AddObject(TObject* AObject);
  // Removes the key and hands its object back unfreed; nil when absent.
  TObject* ExtractHashed(Integer AHash, const String& AKey);
  TObject* Extract(const String& AKey);
  // Removes the key, freeing its object when owning.
  void Remove(const String& AKey);
};

// String keys carried by the stored records (untyped pointers, never owned).
class THtPointerDictionary : public THtIdPointerDictionary {
  VM_CLASS(THtPointerDictionary, THtIdPointerDictionary)
 public:
  // A nil AHashFunc selects DefaultStrHash.
  THtPointerDictionary(Integer ACapacity, THtRecordKeyOffset AKeyOffset, THtHashFunc AHashFunc = nullptr);

  THtHashFunc HashFunc;
  THtRecordKeyOffset KeyOffset;

  Integer IndexOfKey(Integer AHash, const String& AKey) const;
  Integer IndexOfKeyBuf(Integer AHash, const Char* AChars, Integer ALen) const;
  bool TryGetValue(const String& AKey, Pointer& AValue) const;
  bool TryGetValueBuf(const Char* AChars, Integer ALen, Pointer& AValue) const;
  // Inserts, or replaces the record of a present key; returns the slot.
  Integer Add(const String& AKey, Pointer AValue);
};

// An item of THtStringList: the name and an object the pair does not own.
class THtNameObjectPair : public TObject {
  VM_CLASS(THtNameObjectPair, TObject)
 public:
  THtNameObjectPair() = default;
  THtNameObjectPair(const String& AName, TObject* AObject) : Name(AName), Object(AObject) {}

  String Name;
  TObject* Object = nullptr;

  static THtObjectKeyOffset KeyOffset() { return HtKeyField<&THtNameObjectPair::Name>; }
};

// Names to objects through owned name/object pairs, hashed by DefaultStrHash.
class THtStringList : public THtObjectDictionary {
  VM_CLASS(THtStringList, THtObjectDictionary)
 public:
  explicit THtStringList(Integer ACapacity = 0);

  // Adds a new pair; a pair already stored under the name is freed and replaced (its
  // object is not freed). Returns the slot.
  Integer Add(const String& AName, TObject* AObject = nullptr);
  bool Contains(const String& AName) const;
};
