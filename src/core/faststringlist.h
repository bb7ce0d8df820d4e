// The string list of the engine: ordinal comparison with or without ASCII case,
// bisection that reports where it met the item, and an ordinal search for a run of
// code units in memory.
#pragma once

#include "rtl/stringlist.h"

class TFastStringList : public TStringList {
  VM_CLASS(TFastStringList, TStringList)
 public:
  using TStringList::TStringList;
  // With OwnsObjects the objects are freed first (FreeListObjects).
  ~TFastStringList() override;

  // Bisection with the list's comparison: true with the index of the item it met
  // (not necessarily the first of equal items), else false with the insertion
  // index. An empty list gives false and 0.
  bool Find(const String& S, Integer& Index) const override;
  // Case-sensitive ordinal bisection for the Len code units at P; Index is
  // written only on a hit.
  bool FindPChar(const Char* P, Integer Len, Integer& Index) const;
  // Frees every item's object, then clears the list.
  void FreeListObjects();

 protected:
  // CompareStr when CaseSensitive, else CompareText.
  int CompareStrings(const String& S1, const String& S2) const override;
};

// Frees the object of every item. The strings stay; the references are cleared so
// that a later Clear of an owning list cannot free them again.
void FreeStringsObjects(TStrings* AList);
