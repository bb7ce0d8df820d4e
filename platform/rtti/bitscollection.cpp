// Flags and collections with their reflection.
#include "rtti/bitscollection.h"

#include <algorithm>

#include "rtl/lists.h"
#include "rtti/rttitypes.h"

// Keeps a growable array of flags and an ordered, owning collection of items, and registers both
// for scripts. An item and its collection refer to each other, and InsertItem and RemoveItem
// change both sides together; Add, SetCollection and the item's destructor go through them. An
// item can therefore be freed directly or through Delete and Clear, and the list stays in step.
// Its place in the list can change later, while its ID is set on insertion.
VM_IMPLEMENT_CLASS(EBitsError)
VM_IMPLEMENT_CLASS(TBits)
VM_IMPLEMENT_CLASS(TCollectionItem)
VM_IMPLEMENT_CLASS(TCollection)

namespace {

[[noreturn]] void BitsIndexError() { throw EBitsError(u"Bits index out of range"); }

[[noreturn]] void CollectionIndexError(Integer Index) { throw EListError(SListIndexError, {Index}); }

}  // namespace

void TBits::SetSize(Integer Value) {
  if (Value < 0 || Value > MaxSize) BitsIndexError();
  // Added flags start clear; shrinking drops the flags past the new end.
  FBits.resize(size_t(Value));
}

bool TBits::Bits(Integer Index) const {
  if (Index < 0 || Index >= Size()) BitsIndexError();
  return FBits[size_t(Index)];
}

void TBits::SetBits(Integer Index, bool Value) {
  if (Index < 0 || Index >= MaxSize) BitsIndexError();
  // Grows just far enough: setting flag 10 of a 4-flag array makes the size 11, with flags 4 to 9
  // clear.
  if (Index >= Size()) FBits.resize(size_t(Index) + 1);
  FBits[size_t(Index)] = Value;
}

Integer TBits::OpenBit() const {
  const auto it = std::find(FBits.begin(), FBits.end(), false);
  return Integer(it - FBits.begin());
}

TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

void TCollectionItem::SetCollection(TCollection* Value) {
  if (Value == FCollection) return;
  // Leaving comes first, so the item is never in two lists; the new collection then gives it a new
  // ID.
  if (FCollection) FCollection->RemoveItem(this);
  if (Value) Value->InsertItem(this);
}

Integer TCollectionItem::Index() const {
  if (!FCollection) return -1;
  const auto& items = FCollection->FItems;
  return Integer(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(Integer Value) {
  const Integer cur = Index();
  if (cur < 0 || Value == cur) return;
  auto& items = FCollection->FItems;
  if (Value < 0 || Value >= Integer(items.size())) CollectionIndexError(Value);
  // Value is the final place, counted after the removal: moving A to 2 in A B C D gives B C D,
  // then B C A D.
  items.erase(items.begin() + cur);
  items.insert(items.begin() + Value, this);
}

TCollection::TCollection(const TClass* AItemClass)
    : FItemClass(AItemClass ? AItemClass : &TCollectionItem::ClassInfo()) {
  // Add casts what this class creates to TCollectionItem unchecked, so any other class is refused
  // here.
  if (!FItemClass->InheritsFrom(&TCollectionItem::ClassInfo())) throw EInvalidCast(u"Invalid class typecast");
}

TCollection::~TCollection() { Clear(); }

TCollectionItem* TCollection::Items(Integer Index) const {
  if (Index < 0 || Index >= Count()) CollectionIndexError(Index);
  return FItems[size_t(Index)];
}

TCollectionItem* TCollection::Add() {
  auto* item = static_cast<TCollectionItem*>(FItemClass->CreateObject());
  InsertItem(item);
  return item;
}

TCollectionItem* TCollection::Insert(Integer Index) {
  if (Index < 0 || Index > Count()) CollectionIndexError(Index);
  // The index is checked before Add, so a bad one creates no item. The old Count is a valid index
  // and leaves the item last.
  TCollectionItem* item = Add();
  item->SetIndex(Index);
  return item;
}

// The item's destructor takes it out of FItems, so nothing is erased here.
void TCollection::Delete(Integer Index) { delete Items(Index); }

void TCollection::Clear() {
  // Each item takes itself out as it goes.
  while (!FItems.empty()) delete FItems.back();
}

void TCollection::Exchange(Integer Index1, Integer Index2) {
  // Called for the range check alone: both indices must pass before the swap.
  Items(Index1);
  Items(Index2);
  std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
}

TCollectionItem* TCollection::FindItemID(Integer ID) const {
  for (TCollectionItem* i : FItems)
    if (i->FID == ID) return i;
  return nullptr;
}

void TCollection::InsertItem(TCollectionItem* Item) {
  FItems.push_back(Item);
  Item->FCollection = this;
  Item->FID = FNextID++;
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  // Item must be in this list, since erasing at the end iterator is undefined. Later items move
  // down by one.
  FItems.erase(std::find(FItems.begin(), FItems.end(), Item));
  Item->FCollection = nullptr;
}

VM_RTTI(TBits, u"System.Classes") {
  R.Constructor();
  R.Property(u"Size", &TBits::Size, &TBits::SetSize, mvPublic);
  R.IndexedProperty(u"Bits", &TBits::Bits, &TBits::SetBits, {u"Index"}, true);
  R.Method(u"OpenBit", &TBits::OpenBit);
}

VM_RTTI(TCollectionItem, u"System.Classes") {
  R.Property(u"Collection", &TCollectionItem::Collection, &TCollectionItem::SetCollection, mvPublic);
  // There is no setter: InsertItem hands out the IDs.
  R.Property(u"ID", &TCollectionItem::ID, nullptr, mvPublic);
  R.Property(u"Index", &TCollectionItem::Index, &TCollectionItem::SetIndex, mvPublic);
  R.Property(u"DisplayName", &TCollectionItem::DisplayName, &TCollectionItem::SetDisplayName, mvPublic);
}

VM_RTTI(TCollection, u"System.Classes") {
  R.Method(u"Add", &TCollection::Add);
  R.Method(u"Insert", &TCollection::Insert, {u"Index"});
  R.Method(u"Delete", &TCollection::Delete, {u"Index"});
  R.Method(u"Clear", &TCollection::Clear);
  R.Method(u"Exchange", &TCollection::Exchange, {u"Index1", u"Index2"});
  R.Method(u"FindItemID", &TCollection::FindItemID, {u"ID"});
  R.Method(u"BeginUpdate", &TCollection::BeginUpdate);
  R.Method(u"EndUpdate", &TCollection::EndUpdate);
  R.Property(u"Count", &TCollection::Count, nullptr, mvPublic);
  R.IndexedProperty(u"Items", &TCollection::Items, nullptr, {u"Index"}, true);
}
