// TRare<T>: a member that stays empty in nearly every object holding it (a text
// node's template, an element's counters or class list). It costs one pointer
// there; the value gets a block of its own when something is stored, and storing
// an empty value frees the block again. Readers of an absent value see an empty
// one. T is a container: default-constructed empty, with empty().
#pragma once

#include <memory>

#include "rtl/types.h"

template <class T>
class TRare {
 public:
  TRare() = default;
  explicit TRare(const T& Value) { *this = Value; }
  TRare(const TRare& Other) { *this = Other.Get(); }
  TRare(TRare&&) noexcept = default;
  TRare& operator=(const TRare& Other) {
    if (this != &Other) *this = Other.Get();
    return *this;
  }
  TRare& operator=(TRare&&) noexcept = default;
  TRare& operator=(const T& Value) {
    if (Value.empty())
      FValue.reset();
    else if (FValue)
      *FValue = Value;
    else
      FValue = std::make_unique<T>(Value);
    return *this;
  }

  const T& Get() const { return FValue ? *FValue : None(); }
  operator const T&() const { return Get(); }
  // The value to change in place, its block made when absent.
  T& Edit() {
    if (!FValue) FValue = std::make_unique<T>();
    return *FValue;
  }

  bool empty() const { return !FValue || FValue->empty(); }
  size_t size() const { return FValue ? FValue->size() : 0; }
  auto begin() const { return Get().begin(); }
  auto end() const { return Get().end(); }
  const auto& operator[](size_t I) const { return Get()[I]; }

  friend bool operator==(const TRare& A, const TRare& B) { return A.Get() == B.Get(); }
  friend bool operator==(const TRare& A, const T& B) { return A.Get() == B; }

 private:
  static const T& None() {
    static const T none;
    return none;
  }
  std::unique_ptr<T> FValue;
};

using TRareString = TRare<String>;
