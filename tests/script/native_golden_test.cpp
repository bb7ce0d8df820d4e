// Scripts over native fixture classes and routines against fpc's answers for
// the same fixtures in Pascal (tools/golden/script_natives.py): the published
// properties as reflection lists them, and programs that read and write
// properties of each kind, call overloads and native routines, fire events,
// read records and construct through derived classes.
#include <gtest/gtest.h>

#include "rtl/floattext.h"
#include "rtl/objecthandles.h"
#include "rtti/rttitypes.h"
#include "script/script_init.h"
#include "script/scriptnative.h"
#include "script/scriptstatements.h"
#include "scripttest.h"

namespace {

// The ordinals 0, 1 and 2 double as bit positions in TColorKinds: the fixture's default of ckRed
// and ckBlue sets bits 0 and 2, which makes the mask 5.
VM_ENUM(TColorKind, uint8_t, ckRed, ckGreen, ckBlue)
using TColorKinds = TSet<TColorKind, 3>;

struct TFixtureSpan {
  Integer First = 0, Last = 0;
  String Name;
};

}  // namespace

VM_RTTI_RECORD_DECLARE(TFixtureSpan)

namespace {

class TFixture : public TObject {
  VM_CLASS(TFixture, TObject)
 public:
  // Several defaults sit outside the range of a neighbouring type: 200 exceeds a signed byte,
  // 60000 a signed 16-bit value, 4000000000 a signed 32-bit value and 9000000000 any 32-bit value.
  // A property read with the wrong width or sign would therefore change the listing. The golden
  // reflection text depends on these exact values.
  Integer FSize = 1;
  uint8_t FByteValue = 200;
  int16_t FSmall = -300;
  uint16_t FWordValue = 60000;
  uint32_t FCount = 4000000000u;
  int8_t FShort = -5;
  Int64 FBig = 9000000000;
  char FLetter = 'a';
  Char FGlyph = u'z';
  bool FFlag = true;
  TColorKind FColor = ckGreen;
  TColorKinds FColors{ckRed, ckBlue};
  float FRatio = 0.5f;
  double FScale = 2.75;
  Currency FPrice = Variant(12.5).AsCurrency();
  // The whole part counts days and the fraction is the time of day, so .5 is noon and 0.25 is six
  // in the morning. The three fields share one C++ type; their registrations tell them apart.
  TDateTime FStamp = 45000.5;
  TDateTime FDay = 45001;
  TDateTime FHour = 0.25;
  String FCaption = u"fixture";
  AnsiString FBytes = "bytes";
  Variant FData = Variant(42);
  // A plain reference that the fixture does not free. It may hold any TObject, so Linked tests the
  // class before casting.
  TObject* FLink = nullptr;
  std::function<void(TObject*)> FOnChange;
  String FItems[3] = {u"zero", u"one", u"two"};

  Integer Size() const { return FSize; }
  // Stores first and then fires, so a handler that reads Size sees the new value. There is no test
  // for an unchanged value: assigning the same size fires again, and a handler that assigns Size
  // re-enters here.
  void SetSize(Integer V) {
    FSize = V;
    if (FOnChange) FOnChange(this);
  }
  String GetItem(Integer I) const { return FItems[Check(I)]; }
  void SetItem(Integer I, const String& V) { FItems[Check(I)] = V; }
  virtual String Describe() const { return u"fixture " + IntToStr(FSize); }
  String Add(Integer A) { return u"int " + IntToStr(A); }
  String Add(const String& S) { return u"text " + S; }
  TFixtureSpan Span() const { return {1, 3, u"span"}; }
  Integer Sum(const std::vector<Integer>& V) {
    Integer s = 0;
    for (Integer i : V) s += i;
    return s;
  }
  void Twice(String& S) { S = S + S; }
  // Gives the link for index 0 alone, and just when it is a TFixture. Another index, an unset link
  // or an object of a different class all come back as nil.
  TFixture* Linked(Integer I) const { return I == 0 && FLink && FLink->Is<TFixture>() ? static_cast<TFixture*>(FLink) : nullptr; }
  Integer CountColors(TColorKinds C) {
    Integer n = 0;
    for (TColorKind k : {ckRed, ckGreen, ckBlue}) n += C.Contains(k) ? 1 : 0;
    return n;
  }
  // With the default stamp this is 45001.5, a day later at the same time.
  TDateTime When() const { return FStamp + 1; }
  // Weights the arguments differently so that their order shows: Pair(1, 2) is 12, Pair(2, 1) is
  // 21.
  Integer Pair(Integer A, Integer B) { return A * 10 + B; }

 private:
  // Accepts 0 to 2, the bounds of FItems. The test comes before the conversion to size_t, which
  // would turn -1 into a huge index.
  static size_t Check(Integer I) {
    if (I < 0 || I > 2) throw ERangeError(u"Index %d out of bounds", {I});
    return size_t(I);
  }
};

class TDerived : public TFixture {
  VM_CLASS(TDerived, TFixture)
 public:
  // Runs after the base class's field initialisers, so these two values replace 1 and "fixture"
  // while the other defaults stay.
  TDerived() {
    FSize = 2;
    FCaption = u"derived";
  }
  String Describe() const override { return u"derived " + IntToStr(FSize); }
  // C decides which class is built, so it must be TDerived or a descendant for the cast to hold.
  // FSize is written directly, past SetSize, and no event fires. The new object is handed to the
  // caller.
  static TObject* CreateSized(const TClass* C, Integer N) {
    auto* d = static_cast<TDerived*>(C->CreateObject());
    d->FSize = N;
    return d;
  }
};

VM_IMPLEMENT_CLASS(TFixture)
VM_IMPLEMENT_CLASS(TDerived)

}  // namespace

VM_RTTI_RECORD(TFixtureSpan) {
  R.Field(u"First", &TFixtureSpan::First);
  R.Field(u"Last", &TFixtureSpan::Last);
  R.Field(u"Name", &TFixtureSpan::Name);
}

VM_RTTI(TFixture, u"Fixtures") {
  R.Constructor();
  R.Property(u"Size", &TFixture::Size, &TFixture::SetSize);
  R.Property(u"ByteValue", &TFixture::FByteValue);
  R.Property(u"Small", &TFixture::FSmall);
  R.Property(u"WordValue", &TFixture::FWordValue);
  R.Property(u"Count", &TFixture::FCount);
  R.Property(u"Short", &TFixture::FShort);
  R.Property(u"Big", &TFixture::FBig);
  R.Property(u"Letter", &TFixture::FLetter);
  R.Property(u"Glyph", &TFixture::FGlyph);
  R.Property(u"Flag", &TFixture::FFlag);
  R.Property(u"Color", &TFixture::FColor);
  R.Property(u"Colors", &TFixture::FColors);
  R.Property(u"Ratio", &TFixture::FRatio);
  R.Property(u"Scale", &TFixture::FScale);
  R.Property(u"Price", &TFixture::FPrice);
  // The member type cannot say whether a TDateTime is a moment, a day or a time, so these three
  // registrations pass the reflected type explicitly.
  R.Property(u"Stamp", &TFixture::FStamp, mvPublished, DateTimeType());
  R.Property(u"Day", &TFixture::FDay, mvPublished, DateType());
  R.Property(u"Hour", &TFixture::FHour, mvPublished, TimeType());
  R.Property(u"Caption", &TFixture::FCaption);
  R.Property(u"Bytes", &TFixture::FBytes);
  R.Property(u"Data", &TFixture::FData);
  R.Property(u"Link", &TFixture::FLink);
  R.Property(u"OnChange", &TFixture::FOnChange);
  R.Method(u"Describe", &TFixture::Describe);
  // The explicit signature picks one of the two Add overloads; &TFixture::Add alone would be
  // ambiguous. Both go under the same script name, and the argument's type selects between them.
  R.Method<String(Integer)>(u"Add", &TFixture::Add, {u"A"});
  R.Method<String(const String&)>(u"Add", &TFixture::Add, {u"S"});
  R.Method(u"Span", &TFixture::Span);
  R.Method(u"Sum", &TFixture::Sum, {u"V"});
  R.Method(u"Twice", &TFixture::Twice, {u"S"});
  R.Method(u"Linked", &TFixture::Linked, {u"I"});
  R.Method(u"CountColors", &TFixture::CountColors, {u"C"});
  R.ResultAs(R.Method(u"When", &TFixture::When), DateTimeType());
  R.Method(u"Pair", &TFixture::Pair, {u"A", u"B"});
  R.IndexedProperty(u"Items", &TFixture::GetItem, &TFixture::SetItem, {u"I"}, true);
}

// Names the single script argument N. The class parameter C is filled in by the call and has no
// name here.
VM_RTTI(TDerived, u"Fixtures") { R.Constructor(u"CreateSized", &TDerived::CreateSized, {u"N"}); }

namespace {

using namespace scripttest;

// The native routines of the programs, as the Pascal side declares them.
void RegisterRoutines(THtScriptParser& P) {
  P.RegisterFunc(u"Mask(m: integer): integer", [](TObject*, const TClass*, std::vector<TValue>& A) {
    return TValue::From(A[0].AsInteger());
  });
  // The declared default fills a missing second argument, so A[1] can be read without checking the
  // count.
  P.RegisterFunc(u"Join(a: string; b: string = 'dflt'): string", [](TObject*, const TClass*, std::vector<TValue>& A) {
    return TValue::From(A[0].AsString() + u"+" + A[1].AsString());
  });
  // A var parameter travels back through its slot: the routine overwrites A[0]. As a procedure it
  // returns an empty TValue.
  P.RegisterFunc(u"Grow(var s: string)", [](TObject*, const TClass*, std::vector<TValue>& A) {
    A[0] = TValue::From(A[0].AsString() + u"!");
    return TValue();
  });
  // An open array occupies two slots, the elements in A[0] and the high bound in A[1]. For [1, 2]
  // the result is 3 * 100 + 1 = 301, which exposes a wrong sum or a wrong bound.
  P.RegisterFunc(u"Total(v: array of integer): integer", [](TObject*, const TClass*, std::vector<TValue>& A) {
    Integer s = 0;
    for (const TValue& e : A[0].Items()) s += e.AsInteger();
    return TValue::From(s * 100 + A[1].AsInteger());
  });
  P.RegisterFunc(u"Fmt(f: string; args: array of const): string", [](TObject*, const TClass*, std::vector<TValue>& A) {
    return TValue::From(Format(A[0].AsString(), *A[1].AnyAs<std::vector<TVarRec>>()));
  });
  P.RegisterFunc(u"MakeDate(y, m, d: integer): TDateTime", [](TObject*, const TClass*, std::vector<TValue>& A) {
    return TValue::FromFloat(DateTimeType(), EncodeDate(Word(A[0].AsInteger()), Word(A[1].AsInteger()),
                                                        Word(A[2].AsInteger())));
  });
  // Yields w0, w1 and so on up to n - 1; zero or a negative count gives an empty array.
  P.RegisterFunc(u"Words(n: integer): array of string", [](TObject*, const TClass*, std::vector<TValue>& A) {
    std::vector<String> w;
    for (Integer i = 0; i < A[0].AsInteger(); ++i) w.push_back(u"w" + IntToStr(i));
    return ToValue(w);
  });
  P.RegisterFunc(u"Half(x: double): double", [](TObject*, const TClass*, std::vector<TValue>& A) {
    return TValue::From(A[0].AsDouble() / 2);
  });
}

// Builds a new parser for the program, so variables and declarations do not leak from one golden
// case to the next. Everything is registered before Run, since the text may refer to it. An
// exception is appended to what was already printed, which keeps the partial output part of the
// comparison.
std::string RunProgram(const String& Text) {
  gOut.clear();
  THtScriptParser p(Text);
  p.RegisterMagicFunc(u"print", Print, -1, u"");
  RegisterRoutines(p);
  p.RegisterClass(u"CreateSized(N: integer)", [](TObject*, const TClass* C, std::vector<TValue>& A) {
    return TValue::From(TDerived::CreateSized(C, A[0].AsInteger()));
  }, &TDerived::ClassInfo());
  p.RegisterEnum(TypeOf<TColorKind>());
  try {
    p.Run();
  } catch (const Exception& e) {
    gOut += "error: " + U8(e.Message());
  }
  return gOut;
}

// A property's value as fpc's listing writes it.
String ValueText(TObject* O, const TRttiProperty* P) {
  const TValue v = P->GetValue(O);
  const TRttiType* t = P->PropertyType;
  switch (t->TypeKind()) {
    case tkInteger: case tkInt64: return IntToStr(v.AsInt64());
    case tkChar: case tkWChar: return String(1, Char(v.AsOrdinal()));
    case tkEnumeration: return GetEnumName(t, v.AsInteger());
    case tkSet: {
      // Walks the element names by ordinal and keeps those whose bit is set: mask 5 gives
      // [ckRed,ckBlue]. A size above 1 means a name already follows the bracket, so a comma is
      // due. With no element type the result is [].
      String s = u"[";
      for (Integer i = 0; t->ElementType() && i < t->ElementType()->EnumNames()->Count(); ++i)
        if (v.AsOrdinal() & (Int64(1) << i)) s += (s.size() > 1 ? u"," : u"") + GetEnumName(t->ElementType(), i);
      return s + u"]";
    }
    case tkFloat: return FloatToStr(v.AsExtended());
    case tkUString: case tkLString: case tkString: case tkWString: return v.AsString();
    case tkVariant: return VarToStr(v.AsVariant());
    case tkClass: return v.AsObject() ? v.AsObject()->ClassName() : u"nil";
    case tkMethod: {
      // An event comes back as a pointer to its std::function. Both a null pointer and an empty
      // function count as nil.
      const auto* fn = v.AnyAs<std::function<void(TObject*)>>();
      return fn && *fn ? u"assigned" : u"nil";
    }
    default: return u"?";
  }
}

String Detail(const TRttiType* T) {
  switch (T->TypeKind()) {
    case tkInteger: case tkChar: case tkWChar: case tkEnumeration: case tkSet: return EnumName(T->OrdType());
    case tkFloat: return EnumName(T->FloatType());
    default: return u"-";
  }
}

class NativeGoldenTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeScript(); }
};

}  // namespace

TEST_F(NativeGoldenTest, PublishedPropertiesListAsFpcListsThem) {
  TFixture f;
  TRttiInstanceType* t = TRttiContext().GetType(&TFixture::ClassInfo());
  ASSERT_NE(t, nullptr);
  String out;
  for (const TRttiProperty* p : t->GetDeclaredProperties()) {
    // Members of other visibilities are left out, because the golden listing covers published
    // ones.
    if (p->Visibility != mvPublished) continue;
    out += p->Name + u"\t" + EnumName(p->PropertyType->TypeKind()) + u"\t" + p->PropertyType->Name() + u"\t" +
           Detail(p->PropertyType) + u"\t" + ValueText(&f, p) + u"\n";
  }
  const TRttiType* e = TypeOf<TColorKind>();
  for (Integer i = 0; i < 3; ++i) out += u"enum\t" + IntToStr(i) + u"\t" + GetEnumName(e, i) + u"\n";
  for (const String n : {u"ckBlue", u"CKGREEN", u"ckPink"})
    out += u"value\t" + n + u"\t" + IntToStr(GetEnumValue(e, n)) + u"\n";
  out += u"bool\t" + GetEnumName(TypeOf<bool>(), 0) + u"\t" + GetEnumName(TypeOf<bool>(), 1) + u"\n";
  EXPECT_EQ(U8(out), U8(ReadText("tests/script/golden/reflection.txt")));
}

TEST_F(NativeGoldenTest, ProgramsMatchTheOracle) {
  ExpectGoldenPrograms("tests/script/golden/natives", RunProgram);
}

// A record a local holds stays the local's across a nested activation of the
// same function (the inner call must not free the outer one's record).
TEST_F(NativeGoldenTest, RecordLocalsSurviveRecursion) {
  // Depth(f, 3) nests four activations, and each assigns its own s before recursing. The outer
  // ones read s.Name after the inner ones have returned, so a record shared or released by an
  // inner call would spoil the "span" result.
  EXPECT_EQ(RunProgram(u"function Depth(f: TFixture; n: integer): string; var s: TFixtureSpan; begin "
                       u"s := f.Span; if n > 0 then Depth(f, n - 1); Result := s.Name end; "
                       u"var f: TFixture; begin f := TFixture.Create; print(Depth(f, 3)); f.Free end;"),
            "span\n");
}
