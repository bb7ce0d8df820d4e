/*
 * Adds bisection, object freeing and a choice of case rule to the string list. Both searches rely
 * on the items being sorted by the comparison they use: Find goes through CompareStrings, while
 * FindPChar compares code units whatever the case setting.
 */
#include "core/faststringlist.h"

VM_IMPLEMENT_CLASS(TFastStringList)

TFastStringList::~TFastStringList() {
  // Handlers are detached first so that clearing the list during destruction cannot call them.
  OnChange = nullptr;
  OnChanging = nullptr;
  if (OwnsObjects()) FreeListObjects();
}

int TFastStringList::CompareStrings(const String& S1, const String& S2) const {
  return CaseSensitive() ? CompareStr(S1, S2) : CompareText(S1, S2);
}

bool TFastStringList::Find(const String& S, Integer& Index) const {
  Integer lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const Integer mid = lo + (hi - lo) / 2;
    const int c = CompareStrings(FList[size_t(mid)].FString, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Setting lo to mid when hi is already mid - 1 ends the loop and leaves the hit in lo for
        // Index.
        lo = mid;
      }
    }
  }
  Index = lo;
  return found;
}

bool TFastStringList::FindPChar(const Char* P, Integer Len, Integer& Index) const {
  if (Len < 0) Len = 0;
  const StringView key(P, size_t(Len));
  Integer lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const Integer mid = lo + (hi - lo) / 2;
    const int c = StringView(FList[size_t(mid)].FString).compare(key);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      Index = mid;
      return true;
    }
  }
  return false;
}

void TFastStringList::FreeListObjects() {
  BeginUpdate();
  for (TStringItem& item : FList) {
    TObject* o = item.FObject;
    // The reference is cleared before the delete, so the item does not point at a freed object
    // while the destructor runs.
    item.FObject = nullptr;
    delete o;
  }
  Clear();
  EndUpdate();
}

void FreeStringsObjects(TStrings* AList) {
  if (!AList) return;
  AList->BeginUpdate();
  for (Integer i = 0; i < AList->Count(); ++i)
    if (TObject* o = AList->Objects(i)) {
      AList->SetObjects(i, nullptr);
      delete o;
    }
  AList->EndUpdate();
}
