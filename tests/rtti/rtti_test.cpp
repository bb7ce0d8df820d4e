// Reflection: types from C++ declarations, invokers from member pointers
// (overloads, var parameters, virtual dispatch, constructors through the class
// reference), records copied by their own copy, published access by name.
#include <gtest/gtest.h>

#include "rtl/objecthandles.h"
#include "rtti/rttitypes.h"

namespace {

VM_ENUM(TFixtureColor, uint8_t, fcRed, fcGreen, fcBlue)
using TFixtureColors = TSet<TFixtureColor, 8>;

struct TFixturePoint {
  Integer X = 0;
  String Label;
};

}  // namespace

VM_RTTI_RECORD_DECLARE(TFixturePoint)

namespace {

class TRttiBase : public TObject {
  VM_CLASS(TRttiBase, TObject)
 public:
  virtual String Kind() const { return u"base"; }
  Integer Add(Integer A) { return A + 1; }
  String Add(const String& S) { return S + u"!"; }
};

// Holds members of the various types the tests reflect on. The initial values are part of the
// tests: Count 3, Letter Q and the point's text "four" are expected below.
class TRttiFixture : public TRttiBase {
  VM_CLASS(TRttiFixture, TRttiBase)
 public:
  Integer FCount = 3;
  Byte FSmall = 7;
  bool FFlag = true;
  double FRatio = 1.5;
  TDateTime FWhen = 2.25;
  String FName = u"fix";
  TFixtureColor FColor = fcGreen;
  TFixtureColors FColors = {fcRed, fcBlue};
  TObject* FOther = nullptr;
  Variant FAny = Variant(5);
  Char FLetter = u'Q';
  Int64 FBig = 1LL << 40;
  TFixturePoint FPoint{4, u"four"};
  std::function<void(TObject*)> OnClick;
  std::vector<String> FItems{u"a", u"b"};

  Integer Count() const { return FCount; }
  void SetCount(Integer v) { FCount = v; }
  String Kind() const override { return u"fixture"; }
  void Swap(String& A, Integer& B) {
    A = A + u"x";
    B = B * 2;
  }
  Integer Sum(const std::vector<Integer>& V) {
    Integer s = 0;
    for (Integer i : V) s += i;
    return s;
  }
  // at() throws for a bad index, a negative one included, since size_t turns it into a huge
  // number.
  String Items(Integer I) const { return FItems.at(size_t(I)); }
  void SetItems(Integer I, String V) { FItems.at(size_t(I)) = V; }
  TFixturePoint Point() const { return FPoint; }
  static Integer Twice(Integer A) { return A * 2; }
  void Click() {
    if (OnClick) OnClick(this);
  }
};

// Must stay without a VM_RTTI block: the tests need a class that has no type of its own and whose
// objects the inherited constructor still makes.
class TRttiDerived : public TRttiFixture {
  VM_CLASS(TRttiDerived, TRttiFixture)
};

VM_IMPLEMENT_CLASS(TRttiBase)
VM_IMPLEMENT_CLASS(TRttiFixture)
VM_IMPLEMENT_CLASS(TRttiDerived)

}  // namespace

VM_RTTI_RECORD(TFixturePoint) {
  R.Field(u"X", &TFixturePoint::X);
  R.Field(u"Label", &TFixturePoint::Label);
}

VM_RTTI(TRttiBase, u"Tests") {
  R.Method(u"Kind", &TRttiBase::Kind);
  // Add is overloaded, so &TRttiBase::Add alone is ambiguous; the signature in angle brackets
  // picks one. The invoke test relies on this order, with the Integer overload at index 0 and the
  // String one at 1.
  R.Method<Integer(Integer)>(u"Add", &TRttiBase::Add, {u"A"});
  R.Method<String(const String&)>(u"Add", &TRttiBase::Add, {u"S"});
  R.Constructor();
}

VM_RTTI(TRttiFixture, u"Tests") {
  R.Property(u"Count", &TRttiFixture::Count, &TRttiFixture::SetCount);
  R.Property(u"Small", &TRttiFixture::FSmall);
  R.Property(u"Flag", &TRttiFixture::FFlag);
  R.Property(u"Ratio", &TRttiFixture::FRatio);
  // The type is passed by hand, and this property is expected to be a TDateTime; Ratio, without
  // one, comes out as Double.
  R.Property(u"When", &TRttiFixture::FWhen, mvPublished, DateTimeType());
  R.Property(u"Name", &TRttiFixture::FName);
  R.Property(u"Color", &TRttiFixture::FColor);
  R.Property(u"Colors", &TRttiFixture::FColors);
  R.Property(u"Other", &TRttiFixture::FOther);
  R.Property(u"Any", &TRttiFixture::FAny);
  R.Property(u"Letter", &TRttiFixture::FLetter);
  R.Property(u"Big", &TRttiFixture::FBig);
  R.Property(u"OnClick", &TRttiFixture::OnClick);
  // A second name for FCount with lower visibility, which published access must not find.
  R.Property(u"Hidden", &TRttiFixture::FCount, mvPublic);
  R.Field(u"FPoint", &TRttiFixture::FPoint);
  R.Field(u"FName", &TRttiFixture::FName, mvPrivate);
  R.Method(u"Swap", &TRttiFixture::Swap, {u"A", u"B"});
  R.Method(u"Sum", &TRttiFixture::Sum, {u"V"});
  R.Method(u"Point", &TRttiFixture::Point);
  R.Method(u"Twice", &TRttiFixture::Twice, {u"A"});
  R.Method(u"Click", &TRttiFixture::Click, {}, mvPublished);
  R.IndexedProperty(u"Items", &TRttiFixture::Items, &TRttiFixture::SetItems, {u"Index"}, true);
}

TEST(Rtti, TypesFollowTheDeclarations) {
  TRttiInstanceType* t = TRttiContext().GetType(&TRttiFixture::ClassInfo());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->UnitName(), u"Tests");
  EXPECT_EQ(t->BaseType(), TRttiContext().GetType(&TRttiBase::ClassInfo()));
  // A class without a block of its own answers through its ancestor when asked.
  EXPECT_EQ(TRttiContext().GetType(&TRttiDerived::ClassInfo()), nullptr);
  EXPECT_EQ(TRttiContext().GetType(&TRttiDerived::ClassInfo(), true), t);
  // Expected kind and type name for each property; the names are Pascal ones, so a C++ bool is
  // Boolean and a std::function<void(TObject*)> is TNotifyEvent.
  struct {
    const char16_t* prop;
    TTypeKind kind;
    const char16_t* type;
  } cases[] = {
      {u"Count", tkInteger, u"Integer"},   {u"Small", tkInteger, u"Byte"},
      {u"Flag", tkEnumeration, u"Boolean"}, {u"Ratio", tkFloat, u"Double"},
      {u"When", tkFloat, u"TDateTime"},     {u"Name", tkUString, u"string"},
      {u"Color", tkEnumeration, u"TFixtureColor"}, {u"Colors", tkSet, u"set of TFixtureColor"},
      {u"Other", tkClass, u"TObject"},      {u"Any", tkVariant, u"Variant"},
      {u"Letter", tkWChar, u"Char"},        {u"Big", tkInt64, u"Int64"},
      {u"OnClick", tkMethod, u"TNotifyEvent"},
  };
  for (const auto& c : cases) {
    TRttiProperty* p = t->GetProperty(c.prop);
    ASSERT_NE(p, nullptr) << StringToUTF8(c.prop);
    EXPECT_EQ(p->PropertyType->TypeKind(), c.kind) << StringToUTF8(c.prop);
    EXPECT_EQ(p->PropertyType->Name(), c.type);
  }
  EXPECT_TRUE(t->GetProperty(u"when")->PropertyType->IsDateTime());
  EXPECT_TRUE(t->GetProperty(u"OnClick")->PropertyType->IsNotifyEvent());
  // Eight possible elements fit in one byte, one bit each.
  EXPECT_EQ(t->GetProperty(u"Colors")->PropertyType->TypeSize(), 1);
  EXPECT_EQ(GetEnumName(t->GetProperty(u"Color")->PropertyType, 2), u"fcBlue");
  EXPECT_EQ(GetEnumValue(t->GetProperty(u"Color")->PropertyType, u"FCGREEN"), 1);
  EXPECT_EQ(t->GetInstanceField(u"FPoint")->FieldType->TypeKind(), tkRecord);
  TRttiMethod* swap = t->GetMethod(u"swap");
  ASSERT_NE(swap, nullptr);
  // The signature follows from the C++ one: no result makes a procedure, a non-const reference a
  // var parameter and, in Sum, a const vector reference an open array.
  EXPECT_EQ(swap->ToString(), u"procedure Swap(var A: string; var B: Integer)");
  EXPECT_EQ(t->GetMethod(u"Sum")->ToString(), u"function Sum(const V: array of Integer): Integer");
  EXPECT_EQ(t->GetMethod(u"Twice")->ToString(), u"class function Twice(A: Integer): Integer");
  EXPECT_TRUE(t->GetMethod(u"Twice")->IsStatic);
  // Own methods first, then inherited, in declaration order; the indexed
  // property's accessors are not methods of the class.
  std::vector<String> names;
  for (TRttiMethod* m : t->GetMethods()) names.push_back(m->Name);
  // Swap to Click come from TRttiFixture; Kind, both Adds and the first Create from TRttiBase. The
  // last three are registered in neither block, so they come from TObject.
  EXPECT_EQ(names, (std::vector<String>{u"Swap", u"Sum", u"Point", u"Twice", u"Click", u"Kind", u"Add", u"Add",
                                        u"Create", u"Create", u"Free", u"ClassName"}));
}

TEST(Rtti, InvokeThroughMemberPointers) {
  TRttiFixture f;
  TRttiInstanceType* t = TRttiContext().GetType(&TRttiFixture::ClassInfo());
  const TValue self = TValue::From(&f);
  // Virtual methods dispatch on the instance.
  std::vector<TValue> none;
  // Kind was registered as a base member pointer, and the call still ends in the override.
  EXPECT_EQ(t->GetMethod(u"Kind")->Invoke(self, none).AsString(), u"fixture");
  auto adds = t->GetMethods(u"add");
  ASSERT_EQ(adds.size(), 2u);
  std::vector<TValue> a{TValue::From(Integer(4))};
  EXPECT_EQ(adds[0]->Invoke(self, a).AsInteger(), 5);
  std::vector<TValue> b{TValue::From(String(u"hi"))};
  EXPECT_EQ(adds[1]->Invoke(self, b).AsString(), u"hi!");
  // Var parameters come back in the argument list.
  std::vector<TValue> sw{TValue::From(String(u"s")), TValue::From(Integer(21))};
  // Invoke writes the changed values back into sw, so the caller reads results from its own list:
  // "s" becomes "sx" and 21 becomes 42.
  t->GetMethod(u"Swap")->Invoke(self, sw);
  EXPECT_EQ(sw[0].AsString(), u"sx");
  EXPECT_EQ(sw[1].AsInteger(), 42);
  // An open array takes its high bound after it.
  std::vector<TValue> sum{TValue::FromArray(TypeOf<std::vector<Integer>>(), {TValue::From(Integer(2)), TValue::From(Integer(5))}),
                          TValue::From(Integer(1))};
  // Two arguments stand for one declared parameter: the array {2, 5} and its high bound 1, which
  // is the count less one.
  EXPECT_EQ(t->GetMethod(u"Sum")->Invoke(self, sum).AsInteger(), 7);
  std::vector<TValue> twice{TValue::From(Integer(8))};
  // A static method needs no instance, so an empty TValue is passed.
  EXPECT_EQ(t->GetMethod(u"Twice")->Invoke(TValue(), twice).AsInteger(), 16);
  // Wrong counts and wrong instances are refused.
  EXPECT_THROW(t->GetMethod(u"Kind")->Invoke(self, a), EInvalidCast);
  TObject other;
  // other is a plain TObject, an ancestor of the fixture; the instance check must refuse it, or
  // Swap would run on an object of the wrong class.
  EXPECT_THROW(t->GetMethod(u"Swap")->Invoke(TValue::From(&other), sw), EInvalidCast);
  // The inherited constructor called through a derived class makes that class.
  TRttiMethod* create = t->GetMethod(u"Create");
  // The class reference takes the place of the instance. Invoke hands over a new object that the
  // caller owns, hence the unique_ptr; Create is registered on TRttiBase, but the object is a
  // TRttiDerived.
  std::unique_ptr<TObject> made(create->Invoke(TValue::FromClass(&TRttiDerived::ClassInfo()), none).AsObject());
  EXPECT_TRUE(made->IsExactly<TRttiDerived>());
  // Records copy through their own copy: the text is a copy, not shared bytes.
  TValue pt = t->GetMethod(u"Point")->Invoke(self, none);
  // Changed after the call, so that a value sharing storage with FPoint would now read "changed"
  // instead of "four".
  f.FPoint.Label = u"changed";
  ASSERT_EQ(pt.Kind(), tkRecord);
  EXPECT_EQ(pt.TypeInfo()->GetField(u"label")->GetValue(pt.RecordData()).AsString(), u"four");
  EXPECT_EQ(pt.TypeInfo()->GetField(u"X")->GetValue(pt.RecordData()).AsInteger(), 4);
  // Indexed properties.
  TRttiIndexedProperty* items = t->DefaultIndexedProperty();
  ASSERT_NE(items, nullptr);
  items->SetValue(&f, {TValue::From(Integer(1))}, TValue::From(String(u"z")));
  EXPECT_EQ(items->GetValue(&f, {TValue::From(Integer(1))}).AsString(), u"z");
}

TEST(Rtti, PublishedAccess) {
  TRttiFixture f;
  EXPECT_EQ(GetPropInfo(&f, u"hidden"), nullptr);  // public, not published
  EXPECT_EQ(GetPropValue(&f, u"count").AsInteger(), 3);
  // Text is converted to the property's own type, Integer, on the way in.
  SetPropValue(&f, u"Count", Variant(u"12"));
  EXPECT_EQ(f.FCount, 12);
  EXPECT_EQ(GetPropValue(&f, u"When").VType(), varDate);
  EXPECT_EQ(GetPropValue(&f, u"Letter").AsString(), u"Q");
  TRttiProperty* colors = GetPropInfo(&f, u"Colors");
  // A set is read as its bits, one for each ordinal: fcRed is 1 and fcBlue is 4, together 5.
  // Writing 2 leaves fcGreen alone in the set.
  EXPECT_EQ(GetOrdProp(&f, colors), 5);
  SetOrdProp(&f, colors, 2);
  EXPECT_TRUE(f.FColors.Contains(fcGreen));
  TRttiProperty* other = GetPropInfo(&f, u"Other");
  TRttiFixture g;
  SetObjectProp(&f, other, &g);
  EXPECT_EQ(GetObjectProp(&f, other), &g);
  // In a Variant an object travels as the number from ObjectToHandle; a plain 5 is refused on the
  // way in.
  EXPECT_EQ(GetPropValue(&f, u"Other").RawInt64(), ObjectToHandle(&g));
  EXPECT_THROW(SetPropValue(&f, u"Other", Variant(5)), EInvalidCast);
  EXPECT_THROW(GetPropValue(&f, u"Missing"), EPropertyError);
  // Events through method pointers.
  TObject* seen = nullptr;
  SetMethodProp(&f, GetPropInfo(&f, u"OnClick"),
                TValue::FromAny(TypeOf<std::function<void(TObject*)>>(),
                                std::function<void(TObject*)>([&](TObject* s) { seen = s; })));
  TRttiMethod* click = FindPublishedMethod(&f, u"CLICK");
  ASSERT_NE(click, nullptr);
  // Swap was registered without mvPublished, so this lookup passes over it.
  EXPECT_EQ(FindPublishedMethod(&f, u"Swap"), nullptr);
  // Click passes this to OnClick, so seen proves both that the handler was stored and that the
  // call reached f.
  InvokeWithVariants(&f, click, {});
  EXPECT_EQ(seen, &f);
}
