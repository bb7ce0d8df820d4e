/*
 * Answers IndexOf and IndexOfName from two lazily built tables that map a key to an item index.
 * Changed marks both stale, and the next lookup of each kind rebuilds its own. The const lookups
 * write these tables, so even they must not run concurrently on one list.
 */
#include "rtl/hashedstringlist.h"

VM_IMPLEMENT_CLASS(THashedStringList)

String THashedStringList::HashKey(StringView S) const {
  String key(S);
  // CompareText folds ASCII letters only, so the key folds the same ones.
  if (!CaseSensitive())
    for (Char& c : key)
      if (c >= u'A' && c <= u'Z') c = Char(c + (u'a' - u'A'));
  return key;
}

Integer THashedStringList::IndexOf(const String& S) const {
  if (!FValueHashValid || FHashCaseSensitive != CaseSensitive()) {
    FValueHash.clear();
    FNameHash.clear();
    // The name table shares FHashCaseSensitive; left valid, it would pass the check in IndexOfName
    // with keys folded the old way.
    FNameHashValid = false;
    FHashCaseSensitive = CaseSensitive();
    FValueHash.reserve(FList.size());
    // emplace keeps an entry already present, so the lowest index wins among equal items.
    for (size_t i = 0; i < FList.size(); ++i) FValueHash.emplace(HashKey(FList[i].FString), Integer(i));
    FValueHashValid = true;
  }
  const auto it = FValueHash.find(HashKey(S));
  return it == FValueHash.end() ? -1 : it->second;
}

Integer THashedStringList::IndexOfName(const String& Name) const {
  if (!FNameHashValid || FHashCaseSensitive != CaseSensitive() || FHashSeparator != NameValueSeparator()) {
    if (FHashCaseSensitive != CaseSensitive()) {
      FValueHash.clear();
      FValueHashValid = false;
    }
    FNameHash.clear();
    FHashCaseSensitive = CaseSensitive();
    FHashSeparator = NameValueSeparator();
    for (size_t i = 0; i < FList.size(); ++i) {
      const String& s = FList[i].FString;
      const size_t p = s.find(FHashSeparator);
      // For "a=1" the key is "a"; items without the separator get no entry.
      if (p != String::npos) FNameHash.emplace(HashKey(StringView(s).substr(0, p)), Integer(i));
    }
    FNameHashValid = true;
  }
  const auto it = FNameHash.find(HashKey(Name));
  return it == FNameHash.end() ? -1 : it->second;
}

void THashedStringList::Changed() {
  // Every change of the items passes here, batched or not.
  FValueHashValid = false;
  FNameHashValid = false;
  TStringList::Changed();
}
