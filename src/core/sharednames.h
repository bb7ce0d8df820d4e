// Tag and attribute names shared across the process: every node and attribute
// that carries a name holds a counted reference to the one record of that text,
// so a tree of many thousand elements keeps each distinct name once. The names
// of HTML are built in (found without a lock, never freed); any other name lives
// while something holds it.
#pragma once

#include <atomic>

#include "rtl/object.h"

class THtName : public TObject {
  VM_CLASS(THtName, TObject)
 public:
  THtName(StringView AText, bool ABuiltIn);

  String Text;   // never changes once made
  Integer Hash;  // RSHash of the text with A to Z folded to a to z; 0 when empty

  bool BuiltIn() const { return FRefs.load(std::memory_order_relaxed) < 0; }

 private:
  friend class THtNameRef;
  void AddRef() const {
    if (FRefs.load(std::memory_order_relaxed) >= 0) FRefs.fetch_add(1, std::memory_order_relaxed);
  }
  void Release() const {
    if (FRefs.load(std::memory_order_relaxed) >= 0) ReleaseShared();
  }
  void ReleaseShared() const;

  mutable std::atomic<Integer> FRefs;  // holders; -1 for a built-in name
};

// One counted reference to a shared name; an empty text when default-made.
class THtNameRef {
 public:
  THtNameRef() noexcept : FName(&EmptyName()) {}
  explicit THtNameRef(StringView AText) : FName(Find(AText)) {}
  THtNameRef(const THtNameRef& o) noexcept : FName(o.FName) { FName->AddRef(); }
  THtNameRef(THtNameRef&& o) noexcept : FName(o.FName) { o.FName = &EmptyName(); }
  THtNameRef& operator=(const THtNameRef& o) noexcept {
    o.FName->AddRef();
    FName->Release();
    FName = o.FName;
    return *this;
  }
  THtNameRef& operator=(THtNameRef&& o) noexcept {
    if (this != &o) {
      FName->Release();
      FName = o.FName;
      o.FName = &EmptyName();
    }
    return *this;
  }
  THtNameRef& operator=(StringView AText) { return *this = THtNameRef(AText); }
  ~THtNameRef() { FName->Release(); }

  const String& Text() const { return FName->Text; }
  operator const String&() const { return FName->Text; }
  Integer Hash() const { return FName->Hash; }
  bool empty() const { return FName->Text.empty(); }
  // Equal texts are one record.
  bool SameAs(const THtNameRef& o) const { return FName == o.FName; }

 private:
  // The record of AText with one more holder, made when there is none.
  static const THtName* Find(StringView AText);
  static const THtName& EmptyName();

  const THtName* FName;
};
