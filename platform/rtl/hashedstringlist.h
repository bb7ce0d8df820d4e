// THashedStringList: a string list with hashed lookups.
#pragma once

#include <unordered_map>

#include "rtl/stringlist.h"

// A string list whose IndexOf and IndexOfName go through hash tables, for lists
// looked up by key far more often than changed: each table is built on the first
// lookup after a change, so a lookup costs O(1) instead of a walk over the items.
// Results are those of TStringList (the first equal item, compared as the list
// compares).
class THashedStringList : public TStringList {
  VM_CLASS(THashedStringList, TStringList)
 public:
  using TStringList::TStringList;

  Integer IndexOf(const String& S) const override;
  Integer IndexOfName(const String& Name) const override;

 protected:
  void Changed() override;

 private:
  String HashKey(StringView S) const;

  mutable std::unordered_map<String, Integer> FValueHash;
  mutable std::unordered_map<String, Integer> FNameHash;
  // What each table was built under; a change of either rebuilds it.
  mutable bool FValueHashValid = false;
  mutable bool FNameHashValid = false;
  mutable bool FHashCaseSensitive = false;
  mutable Char FHashSeparator = u'=';
};
