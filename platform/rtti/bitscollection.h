// A growable array of flags and an owning collection of items, as scripts make and
// fill them.
#pragma once

#include <memory>
#include <vector>

#include "rtl/sysutils.h"

VM_EXCEPTION(EBitsError, Exception)

// Flags addressed by index. Setting a flag past the end grows the array; reading
// one there is an error.
class TBits : public TObject {
  VM_CLASS(TBits, TObject)
 public:
  // A script cannot ask for more flags than this (16 MB of them).
  static constexpr Integer MaxSize = 1 << 27;

  Integer Size() const { return Integer(FBits.size()); }
  void SetSize(Integer Value);
  bool Bits(Integer Index) const;
  void SetBits(Integer Index, bool Value);
  // The index of the first clear flag, or Size when all are set.
  Integer OpenBit() const;

 private:
  std::vector<bool> FBits;
};

class TCollection;

// An item of a collection: it joins the collection on creation and leaves it when
// freed.
class TCollectionItem : public TObject {
  VM_CLASS(TCollectionItem, TObject)
 public:
  TCollectionItem() = default;
  ~TCollectionItem() override;
  TCollection* Collection() const { return FCollection; }
  void SetCollection(TCollection* Value);
  Integer ID() const { return FID; }
  Integer Index() const;
  void SetIndex(Integer Value);
  String DisplayName() const { return FDisplayName.empty() ? ClassName() : FDisplayName; }
  void SetDisplayName(const String& Value) { FDisplayName = Value; }

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  Integer FID = 0;
  String FDisplayName;
};

// Items of one class (TCollectionItem or a descendant), owned and freed with it.
class TCollection : public TObject {
  VM_CLASS(TCollection, TObject)
 public:
  explicit TCollection(const TClass* AItemClass = nullptr);
  ~TCollection() override;
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;

  const TClass* ItemClass() const { return FItemClass; }
  Integer Count() const { return Integer(FItems.size()); }
  TCollectionItem* Items(Integer Index) const;
  TCollectionItem* Add();
  TCollectionItem* Insert(Integer Index);
  void Delete(Integer Index);
  void Clear();
  void Exchange(Integer Index1, Integer Index2);
  TCollectionItem* FindItemID(Integer ID) const;
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
  }
  Integer UpdateCount() const { return FUpdateCount; }

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);
  const TClass* FItemClass;
  std::vector<TCollectionItem*> FItems;
  Integer FNextID = 0;
  Integer FUpdateCount = 0;
};
