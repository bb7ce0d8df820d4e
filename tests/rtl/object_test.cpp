/*
 * Exercises the run-time class system: class objects that know their name and parent, class tests,
 * creation through a class object, reference counting, exceptions and Assign. A small shape family
 * supplies the classes, with a metaclass of its own so that a class object can answer a virtual
 * call before any instance exists. VM_CLASS inside a class and a VM_IMPLEMENT macro after it work
 * as a pair for these shapes. Other class objects are built directly at run time to get deep
 * ancestries.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rtl/intf.h"
#include "rtl/persistent.h"
#include "rtl/sysutils.h"

namespace {

// A family with a virtual class method and a virtual constructor.
class TShapeMeta : public TClass {
 public:
  using TClass::TClass;
  // The answer for each class in the family whose metaclass does not override it.
  virtual String Kind() const { return u"shape"; }
  template <class T>
  struct Impl;
};
// Ties the family's metaclass to one concrete class T. A class that wants its own class methods
// derives from its Impl, as TSquareMeta does.
template <class T>
struct TShapeMeta::Impl : TClassImpl<T, TShapeMeta> {
  using TClassImpl<T, TShapeMeta>::TClassImpl;
};

class TShape : public TObject {
  // The third argument names the family's metaclass. TSquare does not repeat it, yet its ClassInfo
  // still converts to a TShapeMeta.
  VM_CLASS(TShape, TObject, TShapeMeta)
 public:
  virtual int Corners() const { return 0; }
};
class TSquare : public TShape {
  VM_CLASS(TSquare, TShape)
 public:
  int Corners() const override { return 4; }
};
// Holds for TSquare alone, through VM_IMPLEMENT_CLASS_WITH. TBigSquare is registered without it,
// so its Kind is u"shape" although its parent class is TSquare.
struct TSquareMeta : TShapeMeta::Impl<TSquare> {
  using Impl::Impl;
  String Kind() const override { return u"square"; }
};
class TBigSquare : public TSquare {
  VM_CLASS(TBigSquare, TSquare)
};

class TAbstractShape : public TShape {
  VM_CLASS(TAbstractShape, TShape)
 public:
  // Being pure, it leaves the class without instances: CreateObject on its class object raises
  // EAbstractError.
  virtual int Area() const = 0;
};

VM_IMPLEMENT_CLASS(TShape)
VM_IMPLEMENT_CLASS(TAbstractShape)
VM_IMPLEMENT_CLASS_WITH(TSquare, TSquareMeta)
VM_IMPLEMENT_CLASS(TBigSquare)

TEST(Metaclass, NamesParentsAndIsTests) {
  TBigSquare b;
  EXPECT_EQ(b.ClassName(), u"TBigSquare");
  // Class objects are compared by address, so each class must have just one.
  EXPECT_EQ(b.ClassType()->ClassParent(), &TSquare::ClassInfo());
  EXPECT_TRUE(b.Is<TShape>());
  EXPECT_TRUE(b.Is<TObject>());
  EXPECT_FALSE(b.IsExactly<TSquare>());
  EXPECT_TRUE(b.IsExactly<TBigSquare>());
  TShape s;
  EXPECT_FALSE(s.Is<TSquare>());
}

// Class tests over chains deeper than the ancestors a class keeps inline, on
// classes made at run time: a deep class against every ancestor, its sibling
// branches and an unrelated family.
TEST(Metaclass, InheritsFromAcrossDeepChainsAndSiblings) {
  // unique_ptr keeps each class at a fixed address while the vector grows; later links are given
  // raw pointers to their parents.
  std::vector<std::unique_ptr<TClass>> chain;  // chain[i] is at depth i + 1
  const TClass* parent = &TObject::ClassInfo();
  for (int i = 0; i < 20; ++i) {
    // All links share one name, so a test that went by name instead of identity would fail the
    // cases below.
    chain.push_back(std::make_unique<TClass>("TLink", parent));
    parent = chain.back().get();
  }
  const TClass* deepest = chain.back().get();
  for (const auto& c : chain) {
    EXPECT_TRUE(deepest->InheritsFrom(c.get()));
    EXPECT_TRUE(c->InheritsFrom(c.get()));
    EXPECT_TRUE(c->InheritsFrom(&TObject::ClassInfo()));
    // The deepest class inherits from itself, so it is left out of the negative check.
    if (c.get() != deepest) EXPECT_FALSE(c->InheritsFrom(deepest));
  }
  // Each sibling sits at the same depth as a link of the chain: TNear beside chain[3] at depth 4,
  // TFar beside chain[16] at depth 17. Equal depth on another branch must not pass for ancestry,
  // near the root or far from it.
  TClass nearSibling("TNear", chain[2].get()), farSibling("TFar", chain[15].get());
  TClass unrelated("TOther", &TShape::ClassInfo());
  const struct {
    const TClass* cls;
    const TClass* ancestor;
    bool expected;
  } cases[] = {
      {&nearSibling, chain[2].get(), true},   {&nearSibling, chain[3].get(), false},
      {chain[3].get(), &nearSibling, false},  {&farSibling, chain[15].get(), true},
      {&farSibling, chain[1].get(), true},    {&farSibling, chain[16].get(), false},
      {chain[16].get(), &farSibling, false},  {deepest, &farSibling, false},
      {&unrelated, &TShape::ClassInfo(), true}, {&unrelated, chain[0].get(), false},
      {deepest, &TShape::ClassInfo(), false}, {deepest, nullptr, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.cls->InheritsFrom(c.ancestor), c.expected) << c.cls->Name() << " from " << (c.ancestor ? c.ancestor->Name() : "null");
}

TEST(Metaclass, VirtualConstructorAndClassMethods) {
  const TShapeMeta* cls = &TSquare::ClassInfo();
  EXPECT_EQ(cls->Kind(), u"square");
  // A class that does not override the class method inherits its parent's.
  EXPECT_EQ(TBigSquare::ClassInfo().Kind(), u"shape");
  // The caller owns the new object. Its type is chosen at run time by the class object, not by the
  // static type of the pointer.
  std::unique_ptr<TObject> o(cls->CreateObject());
  // Has to stop the test on failure, because the static_cast below is valid only for a TShape.
  ASSERT_TRUE(o->IsExactly<TSquare>());
  EXPECT_EQ(static_cast<TShape*>(o.get())->Corners(), 4);
}

class TCounted : public TInterfacedObject {
 public:
  // The counter belongs to the test and must outlive the object, since the destructor writes to
  // it.
  explicit TCounted(int* freed) : freed_(freed) {}
  ~TCounted() override { ++*freed_; }
  int* freed_;
};

TEST(Interfaces, CountFreesOnLastRelease) {
  int freed = 0;
  {
    IPtr<TCounted> a(new TCounted(&freed));
    {
      IPtr<TCounted> b = a;
      // The copy shares the object and raises the count to 2; leaving the inner block drops it to
      // 1 without freeing.
      EXPECT_EQ(a->RefCount(), 2);
    }
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(freed, 0);
  }
  // Exactly 1: a leak would leave 0 and a double free would count further.
  EXPECT_EQ(freed, 1);
}

TEST(Exceptions, MessagesAndHierarchy) {
  try {
    // Thrown as the most derived class and caught as a base, to show that the handler's reference
    // still tells the real class through Is. The two %s take the list's strings in order.
    throw EFOpenError(u"Cannot open file \"%s\". %s", {u"x", u"gone"});
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), u"Cannot open file \"x\". gone");
    EXPECT_STREQ(e.what(), "Cannot open file \"x\". gone");
    EXPECT_TRUE(e.Is<EFileStreamError>());
  }
  EXPECT_EQ(EAbstractError().Message(), u"Abstract Error");
  EXPECT_THROW(TAbstractShape::ClassInfo().CreateObject(), EAbstractError);
  try {
    Assert(false, u"Source\\htutils");
    FAIL();
  } catch (const EAssertionFailed& e) {
    // rfind with position 0 works as a starts-with test. The line number after the prefix is not
    // compared, so edits to the code do not break the test.
    EXPECT_EQ(e.Message().rfind(u"Assertion failure (Source\\htutils, line ", 0), 0u);
  }
}

}  // namespace

// Assign asks the source to copy itself; a pair that neither side knows, or nil,
// raises the conversion error naming both classes.
TEST(Persistent, AssignFallsBackToTheConversionError) {
  struct TCopyable : TPersistent {
    int Value = 0;
    void Assign(TPersistent* Source) override {
      // The cast gives null both for nil and for a source of another type, so both go to the base
      // class, which raises.
      if (auto* s = dynamic_cast<TCopyable*>(Source))
        Value = s->Value;
      else
        TPersistent::Assign(Source);
    }
  };
  TCopyable a, b;
  b.Value = 5;
  a.Assign(&b);
  EXPECT_EQ(a.Value, 5);
  TPersistent plain;
  // TCopyable declares no class of its own with VM_CLASS, so in the second row the message calls
  // it by its base's name, TPersistent.
  const struct {
    TPersistent* Dest;
    TPersistent* Source;
    const char* Message;
  } cases[] = {
      {&plain, nullptr, "Cannot assign a nil to a TPersistent"},
      {&a, &plain, "Cannot assign a TPersistent to a TPersistent"},
  };
  for (const auto& c : cases) {
    try {
      c.Dest->Assign(c.Source);
      ADD_FAILURE() << c.Message;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}
