// Enumerators of for-in loops over objects: the base class, made through its class
// reference for one object, and the enumerators of string lists, lists, nodes
// (their children) and node lists.
#pragma once

#include <type_traits>

#include "rtl/object.h"
#include "rtl/variant.h"

class THtScriptEnumerator;
class THtScriptGlobal;
class TStrings;
class TList;
class THtNode;
class THtNodeList;
class TCollection;
class TBits;
class TObjectContainer;

// Metaclass of the enumerators: the virtual constructor that binds a new
// enumerator to an object.
class THtScriptEnumeratorMeta : public TClass {
 public:
  using TClass::TClass;
  // A new enumerator over Instance (the caller frees it), before its first element.
  virtual THtScriptEnumerator* Create(TObject* Instance) const;
  template <class T>
  struct Impl;
};

// What a script class stores as the enumerator of its instances.
using CHtScriptEnumerator = const THtScriptEnumeratorMeta*;

class THtScriptEnumerator : public TObject {
  VM_CLASS(THtScriptEnumerator, TObject, THtScriptEnumeratorMeta)
 public:
  // Moves to the next element; True while there is one.
  virtual bool Next() = 0;
  // The current element.
  virtual void GetCurrent(Variant& Value) = 0;
};

template <class T>
struct THtScriptEnumeratorMeta::Impl : TClassImpl<T, THtScriptEnumeratorMeta> {
  using TClassImpl<T, THtScriptEnumeratorMeta>::TClassImpl;
  THtScriptEnumerator* Create(TObject* Instance) const override {
    if constexpr (!std::is_abstract_v<T>)
      return new T(Instance);
    else
      return THtScriptEnumeratorMeta::Create(Instance);
  }
};

// Base of the enumerators that read their collection live by index: an element
// added or removed by the loop body changes the count the next step compares
// with. The collection is held by its handle, so one freed by the body ends the
// loop instead of being read.
class THtIndexEnumerator : public THtScriptEnumerator {
  VM_CLASS(THtIndexEnumerator, THtScriptEnumerator)
 public:
  bool Next() override;
  void GetCurrent(Variant& Value) override;

 protected:
  explicit THtIndexEnumerator(TObject* AInstance);
  // The collection while it lives, else nil.
  TObject* Collection() const;
  virtual Integer Count() const = 0;
  // The element at a valid index.
  virtual Variant Item(Integer Index) const = 0;
  Integer fIndex = -1;

 private:
  TObject* FInstance;
  Int64 FHandle;
};

// Any string collection (TStrings and its descendants), its strings as string
// values.
class TStringListEnumerator : public THtIndexEnumerator {
  VM_CLASS(TStringListEnumerator, THtIndexEnumerator)
 public:
  explicit TStringListEnumerator(TObject* AInstance);

 protected:
  Integer Count() const override;
  Variant Item(Integer Index) const override;

 private:
  TStrings* fList;
};

// The items of a list as object references.
class TListEnumerator : public THtIndexEnumerator {
  VM_CLASS(TListEnumerator, THtIndexEnumerator)
 public:
  explicit TListEnumerator(TObject* AInstance);

 protected:
  Integer Count() const override;
  Variant Item(Integer Index) const override;

 private:
  TList* fList;
};

// The children of a node in document order, as object references.
class TNodesEnumerator : public THtIndexEnumerator {
  VM_CLASS(TNodesEnumerator, THtIndexEnumerator)
 public:
  explicit TNodesEnumerator(TObject* AInstance);

 protected:
  Integer Count() const override;
  Variant Item(Integer Index) const override;

 private:
  THtNode* fNode;
};

// The nodes of a node list as object references.
class TNodeListEnumerator : public THtIndexEnumerator {
  VM_CLASS(TNodeListEnumerator, THtIndexEnumerator)
 public:
  explicit TNodeListEnumerator(TObject* AInstance);

 protected:
  Integer Count() const override;
  Variant Item(Integer Index) const override;

 private:
  THtNodeList* fNode;
};

// The items of a collection as object references.
class TCollectionEnumerator : public THtIndexEnumerator {
  VM_CLASS(TCollectionEnumerator, THtIndexEnumerator)
 public:
  explicit TCollectionEnumerator(TObject* AInstance);

 protected:
  Integer Count() const override;
  Variant Item(Integer Index) const override;

 private:
  TCollection* fCollection;
};

// The flags of a bit array as booleans.
class TBitsEnumerator : public THtIndexEnumerator {
  VM_CLASS(TBitsEnumerator, THtIndexEnumerator)
 public:
  explicit TBitsEnumerator(TObject* AInstance);

 protected:
  Integer Count() const override;
  Variant Item(Integer Index) const override;

 private:
  TBits* fBits;
};

// The references of an object list, stack (bottom first) or queue (head first).
class TObjectContainerEnumerator : public THtIndexEnumerator {
  VM_CLASS(TObjectContainerEnumerator, THtIndexEnumerator)
 public:
  explicit TObjectContainerEnumerator(TObject* AInstance);

 protected:
  Integer Count() const override;
  Variant Item(Integer Index) const override;

 private:
  TObjectContainer* fContainer;
};

// Registers in the library the string lists and TList, each with its constructor
// and enumerator class (the node classes come with the library's utilities).
void RegisterEnumerableClasses(THtScriptGlobal* Global);
