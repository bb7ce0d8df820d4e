// The root class and the one metaclass mechanism of the code base.
//
// Every class derives from TObject. A class reference (the design's `class of T`)
// is a pointer to the class's metaclass object: one static instance per concrete
// class, reached through T::ClassInfo(). Virtual constructors and virtual class
// methods live on the metaclass:
//
//   class TNodeMeta : public TClass {            // the root's metaclass type
//    public:
//     using TClass::TClass;
//     virtual String DefaultTag() const { return u""; }   // a virtual class method
//     template <class T> struct Impl;            // how a class of the family is made
//   };
//   template <class T> struct TNodeMeta::Impl : TClassImpl<T, TNodeMeta> {
//     using TClassImpl<T, TNodeMeta>::TClassImpl;
//   };
//
//   class TNode : public TObject { VM_CLASS(TNode, TObject, TNodeMeta) ... };
//   VM_IMPLEMENT_CLASS(TNode)                    // in the .cpp
//
// A class that overrides a class method names its own metaclass implementation:
//   struct TBoldMeta : TNodeMeta::Impl<TBold> { using Impl::Impl; String DefaultTag() const override; };
//   VM_IMPLEMENT_CLASS_WITH(TBold, TBoldMeta)
#pragma once

#include <type_traits>

#include "rtl/objecthandles.h"
#include "rtl/types.h"

class TObject;

class TClass {
 public:
  // The parent is made before its children (its ClassInfo() runs while the
  // child's arguments are evaluated), so its chain is final here.
  TClass(const char* name, const TClass* parent);
  TClass(const TClass&) = delete;
  TClass& operator=(const TClass&) = delete;
  virtual ~TClass() = default;

  const char* Name() const { return name_; }
  String ClassName() const;
  const TClass* ClassParent() const { return parent_; }
  // True when this class is `ancestor` or derives from it. Constant time: the
  // ancestor at `ancestor`'s depth in this class's chain must be `ancestor`.
  bool InheritsFrom(const TClass* ancestor) const {
    if (!ancestor || depth_ < ancestor->depth_) return false;
    if (ancestor->depth_ < kChainLength) return chain_[ancestor->depth_] == ancestor;
    return DeepInheritsFrom(ancestor);
  }

  // The virtual constructor without arguments. Families whose constructor takes
  // arguments declare their own `Create` on their metaclass.
  virtual TObject* CreateObject() const;

  template <class T>
  struct Impl;

 private:
  // Ancestors kept inline, so that the test needs no memory of its own (class
  // tests may still run while static objects are being destroyed); deeper
  // ancestors are found by walking up.
  static constexpr int kChainLength = 12;
  bool DeepInheritsFrom(const TClass* ancestor) const;

  const char* name_;
  const TClass* parent_;
  int depth_;                              // TObject is 0
  const TClass* chain_[kChainLength] = {};  // chain_[d] = the ancestor at depth d
};

// Base of every metaclass implementation: answers CreateObject with `new T` when T
// can be made without arguments (an abstract class raises EAbstractError).
template <class T, class Meta>
struct TClassImpl : Meta {
  TClassImpl(const char* name, const TClass* parent) : Meta(name, parent) {}
  TObject* CreateObject() const override {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      return new T();
    else
      return Meta::CreateObject();
  }
};

template <class T>
struct TClass::Impl : TClassImpl<T, TClass> {
  using TClassImpl<T, TClass>::TClassImpl;
};

class TObject {
 public:
  using MetaClass = TClass;
  static const TClass& ClassInfo();

  TObject() = default;
  // Tells the live-object table (rtl/objecthandles.h), which invalidates the
  // object's handle if it had one.
  virtual ~TObject() { rtl_detail::ObjectDestroyed(this); }

  virtual const TClass* ClassType() const { return &ClassInfo(); }
  String ClassName() const { return ClassType()->ClassName(); }
  bool InheritsFrom(const TClass* c) const { return ClassType()->InheritsFrom(c); }
  // The design's `is` test.
  template <class T>
  bool Is() const {
    return ClassType()->InheritsFrom(&T::ClassInfo());
  }
  // Exact-class test (ClassType = T).
  template <class T>
  bool IsExactly() const {
    return ClassType() == &T::ClassInfo();
  }
};

// Frees an object and clears the reference (FreeAndNil).
template <class T>
void FreeAndNil(T*& p) {
  T* q = p;
  p = nullptr;
  delete q;
}

namespace rtl_detail {
template <class T, class Meta>
struct MetaImplOf {
  using type = typename Meta::template Impl<T>;
  static_assert(std::is_base_of_v<Meta, type>,
                "a metaclass that derives from another must declare its own Impl<T>");
};
}  // namespace rtl_detail

// Declares the class's place in the metaclass mechanism. `Meta` is the metaclass
// type of this class (the parent's MetaClass unless the class starts a family of
// its own virtual class methods).
//
// ClassInfo() is inline, so that class tests (ClassType, Is<T>) cost a test of
// the initialisation guard instead of a call; the metaclass instance itself is
// made by MakeClassInfo() (VM_IMPLEMENT_CLASS), still on first use.
#define VM_CLASS(T, Base, ...)                                                   \
 public:                                                                         \
  using inherited = Base;                                                        \
  using MetaClass = VM_CLASS_META_(Base, ##__VA_ARGS__);                         \
  static const MetaClass& ClassInfo() {                                          \
    static const MetaClass& c = MakeClassInfo();                                 \
    return c;                                                                    \
  }                                                                              \
  static const MetaClass& MakeClassInfo();                                       \
  const TClass* ClassType() const override { return &T::ClassInfo(); }           \
                                                                                 \
 private:

#define VM_CLASS_META_(Base, ...) VM_CLASS_META_SEL_(_0, ##__VA_ARGS__, VM_CLASS_META_1_, VM_CLASS_META_0_)(Base, ##__VA_ARGS__)
#define VM_CLASS_META_SEL_(_0, _1, NAME, ...) NAME
#define VM_CLASS_META_0_(Base) typename Base::MetaClass
#define VM_CLASS_META_1_(Base, Meta) Meta

// Defines the class's metaclass instance (in one .cpp file).
#define VM_IMPLEMENT_CLASS(T)                                                           \
  const T::MetaClass& T::MakeClassInfo() {                                              \
    static const typename rtl_detail::MetaImplOf<T, T::MetaClass>::type c(#T, &T::inherited::ClassInfo()); \
    return c;                                                                           \
  }

// As VM_IMPLEMENT_CLASS, with a metaclass implementation of the class's own
// (one that overrides virtual class methods).
#define VM_IMPLEMENT_CLASS_WITH(T, MetaImpl)                \
  const T::MetaClass& T::MakeClassInfo() {                  \
    static const MetaImpl c(#T, &T::inherited::ClassInfo()); \
    return c;                                               \
  }
