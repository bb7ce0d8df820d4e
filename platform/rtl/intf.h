// Interfaces with an intrusive reference count, and the one smart pointer that
// holds them. An object is used either as an owned object or through its count,
// never both.
#pragma once

#include <atomic>
#include <utility>

#include "rtl/object.h"

class IInterface {
 public:
  virtual Integer _AddRef() = 0;
  virtual Integer _Release() = 0;

 protected:
  virtual ~IInterface() = default;
};

// Implements the count; the object frees itself when the last reference goes.
// Interfaces derive `virtual public IInterface` so an object may implement several.
class TInterfacedObject : public TObject, public virtual IInterface {
  VM_CLASS(TInterfacedObject, TObject)
 public:
  Integer _AddRef() override { return ++FRefCount; }
  Integer _Release() override {
    const Integer r = --FRefCount;
    if (r == 0) delete this;
    return r;
  }
  Integer RefCount() const { return FRefCount.load(); }

 protected:
  std::atomic<Integer> FRefCount{0};
};

// Counted reference to an interface (or to any class with _AddRef/_Release).
template <class T>
class IPtr {
 public:
  IPtr() = default;
  IPtr(std::nullptr_t) {}
  IPtr(T* p) : p_(p) {
    if (p_) p_->_AddRef();
  }
  IPtr(const IPtr& o) : IPtr(o.p_) {}
  IPtr(IPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  IPtr(const IPtr<U>& o) : IPtr(o.get()) {}
  ~IPtr() {
    if (p_) p_->_Release();
  }
  IPtr& operator=(IPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const IPtr& a, const IPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const IPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// The design's `Supports(obj, IFoo, out ref)`: the interface when the object has it.
template <class I, class U>
IPtr<I> Supports(U* obj) {
  return IPtr<I>(dynamic_cast<I*>(obj));
}
