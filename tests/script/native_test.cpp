// Scripts reaching native objects: reflected methods, properties, fields,
// indexed properties, events and records; class registration and class-level
// calls; registered native routines; the error texts on the way.
#include <gtest/gtest.h>

#include <algorithm>

#include "rtl/objecthandles.h"
#include "rtti/rttitypes.h"
#include "script/script_init.h"
#include "script/scriptnative.h"
#include "script/scriptstatements.h"
#include "scripttest.h"
#include "vcl/controls.h"

namespace {

struct TSpan {
  Integer From = 0, To = 0;
  String Name;
};

}  // namespace

VM_RTTI_RECORD_DECLARE(TSpan)

namespace {

using namespace scripttest;

// Stands in for the main window: the methods its toolbar calls.
class TStubForm : public TObject {
  // Each method appends its call as text with the arguments quoted, so a test can check which
  // methods were reached, in what order and with what strings.
  VM_CLASS(TStubForm, TObject)
 public:
  std::vector<String> Calls;
  void OpenFontFile(const String& FileName) { Calls.push_back(u"OpenFontFile('" + FileName + u"')"); }
  void SaveTTF() { Calls.push_back(u"SaveTTF()"); }
  void TextChange(String Value) { Calls.push_back(u"TextChange('" + Value + u"')"); }
};

class TShape : public TObject {
  VM_CLASS(TShape, TObject)
 public:
  Integer FSize = 1;
  String FCaption = u"shape";
  bool FVisible = true;
  TDateTime FStamp = 45000.5;
  std::function<void(TObject*)> OnChange;
  std::vector<String> FItems{u"zero", u"one"};
  // Not owned: the tests point it at objects on their own stack, or back at the shape itself.
  TShape* FNext = nullptr;
  TSpan FSpan{1, 3, u"span"};

  virtual String Describe() const { return u"shape " + IntToStr(FSize); }
  Integer Size() const { return FSize; }
  // The new size is in place before the handler runs, so Sender.Size inside it reads the value
  // just assigned. Leaving OnChange empty makes the assignment silent.
  void SetSize(Integer v) {
    FSize = v;
    if (OnChange) OnChange(this);
  }
  String Add(Integer A) { return u"int " + IntToStr(A); }
  String Add(const String& S) { return u"text " + S; }
  Integer Sum(const std::vector<Integer>& V) {
    Integer s = 0;
    for (Integer i : V) s += i;
    return s;
  }
  void Twice(String& S) { S = S + S; }
  // The checked at() also catches a negative index, which becomes a very large size_t.
  String Items(Integer I) const { return FItems.at(size_t(I)); }
  void SetItems(Integer I, String V) { FItems.at(size_t(I)) = V; }
  // Returns a copy, so a script that changes a field of the result leaves FSpan as it was.
  TSpan Span() const { return FSpan; }
  TShape* Next() const { return FNext; }
  Integer Pair(Integer A, Integer B) { return A * 10 + B; }
  TShape* Linked(Integer I) const { return I == 0 ? FNext : nullptr; }
  // Returns the raw set bits, which shows how a script's array became a set: [0, 3] gives 1 + 8 =
  // 9.
  Integer Visibilities(TSet<TMemberVisibility, 4> V) { return Integer(V.AsBits()); }
  // Takes an event as a method argument rather than through a property, so the general call path
  // has to convert it. A script passing the number 1 is refused before this body runs.
  void Hook(std::function<void(TObject*)> E) { OnChange = std::move(E); }
};

// A control's pointer events.
class TPad : public TObject {
  VM_CLASS(TPad, TObject)
 public:
  // The four members have different signatures. A script may assign the first two; assigning the
  // wheel or key event ends in an error that names its type.
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TKeyPressEvent OnKeyPress;
};

class TCircle : public TShape {
  VM_CLASS(TCircle, TShape)
 public:
  String Describe() const override { return u"circle " + IntToStr(FSize); }
};

VM_IMPLEMENT_CLASS(TStubForm)
VM_IMPLEMENT_CLASS(TShape)
VM_IMPLEMENT_CLASS(TCircle)
VM_IMPLEMENT_CLASS(TPad)

}  // namespace

VM_RTTI_RECORD(TSpan) {
  R.Field(u"From", &TSpan::From);
  R.Field(u"To", &TSpan::To);
  R.Field(u"Name", &TSpan::Name);
}

VM_RTTI(TStubForm, u"Tests") {
  R.Method(u"OpenFontFile", &TStubForm::OpenFontFile, {u"FileName"});
  R.Method(u"SaveTTF", &TStubForm::SaveTTF);
  R.Method(u"TextChange", &TStubForm::TextChange, {u"Value"});
}

VM_RTTI(TShape, u"Tests") {
  R.Constructor();
  R.Property(u"Size", &TShape::Size, &TShape::SetSize);
  R.Property(u"Caption", &TShape::FCaption, mvPublic);
  R.Property(u"Visible", &TShape::FVisible);
  R.Property(u"Stamp", &TShape::FStamp, mvPublished, DateTimeType());
  R.Property(u"OnChange", &TShape::OnChange);
  R.Property(u"Next", &TShape::FNext, mvPublic);
  R.Field(u"FSpan", &TShape::FSpan);
  // Private, so a script's s.FSize is reported as not found although the member is registered. The
  // FSpan field above it is readable.
  R.Field(u"FSize", &TShape::FSize, mvPrivate);
  R.Method(u"Describe", &TShape::Describe);
  R.Method<String(Integer)>(u"Add", &TShape::Add, {u"A"});
  // As with the overload above, the signature in the template argument resolves the address of
  // Add; the tests expect Add(3) and Add('x') to reach different bodies.
  R.Method<String(const String&)>(u"Add", &TShape::Add, {u"S"});
  R.Method(u"Sum", &TShape::Sum, {u"V"});
  R.Method(u"Twice", &TShape::Twice, {u"S"});
  R.Method(u"Span", &TShape::Span);
  R.Method(u"Pair", &TShape::Pair, {u"A", u"B"});
  R.Method(u"Linked", &TShape::Linked, {u"I"});
  R.Method(u"Visibilities", &TShape::Visibilities, {u"V"});
  R.Method(u"Hook", &TShape::Hook, {u"E"});
  // Besides s.Items(1), scripts reach this as s[1], with no member name.
  R.IndexedProperty(u"Items", &TShape::Items, &TShape::SetItems, {u"Index"}, true);
}

// Adds no members of its own: a circle's properties, methods and constructor are found through
// TShape, and Describe still dispatches to the override.
VM_RTTI(TCircle, u"Tests") {}

VM_RTTI(TPad, u"Tests") {
  R.Property(u"OnMouseDown", &TPad::OnMouseDown);
  // Registered as a field while its neighbours are properties, so the mouse test covers event
  // assignment through both kinds of member.
  R.Field(u"OnMouseMove", &TPad::OnMouseMove);
  R.Property(u"OnMouseWheel", &TPad::OnMouseWheel, mvPublic);
  R.Property(u"OnKeyPress", &TPad::OnKeyPress);
}

namespace {

// Tests set up one parser with the objects and routines they need, then pass it to Run for each
// program. Run executes the text in a separate parser that is destroyed on return, which matters
// to handlers a program leaves behind.
class NativeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeScript();
    gOut.clear();
  }
  // The program's output, or "error: " and the first line of the message, run
  // by a new parser that sees the objects of P and its registrations.
  std::string Run(const String& Text, THtScriptParser& P) {
    gOut.clear();
    THtScriptParser q(Text);
    q.RegisterMagicFunc(u"print", Print, -1, u"");
    // Copies values by name, creating the variable in q where it is missing. Variables that a
    // program assigns stay in q and do not return to P, but registered objects are shared, so
    // s.Size := 5 is still in force in the next run.
    for (Integer i = 0; i < P.Vars()->Count(); ++i) {
      TExVariable* v = P.Vars()->GetVar(i);
      q.Vars()->GetVariable(v->Name, true)->FValue = v->FValue;
    }
    // Routines with a FuncPtr are native and can be registered again; script functions have none
    // and are skipped. The text up to the first space is dropped, so "function Upper(s: string):
    // string" is registered as "Upper(s: string): string".
    std::vector<TScriptFunc*> funcs;
    P.Procedures()->ListFunctions(funcs);
    for (TScriptFunc* f : funcs)
      if (f->FuncPtr) q.RegisterFunc(f->Declaration.substr(f->Declaration.find(u' ') + 1), f->FuncPtr);
    // Repeats the constructors registered on P's classes. The 12 characters cut off are
    // "constructor " with its space, which leaves "Create(n: integer)". Entries without a FuncPtr
    // or an opening parenthesis are not copied.
    std::vector<TScriptClass*> classes;
    P.Classes()->ListClasses(classes);
    for (TScriptClass* c : classes) {
      std::vector<TScriptFunc*> ms;
      c->Methods->ListFunctions(ms);
      for (TScriptFunc* m : ms)
        if (m->IsConstructor && m->FuncPtr && m->Declaration.find(u'(') != String::npos)
          q.RegisterClass(m->Declaration.substr(12), m->FuncPtr, c->ClassPtr);
    }
    // Constants are not read from P. A test that needs them in the program must put them in Consts
    // as well.
    for (const auto& [name, value] : Consts) q.RegisterConst(name, value);
    try {
      q.Run();
    } catch (const Exception& e) {
      // Drops the position so that expectations do not depend on it. If " at line" is absent, find
      // returns npos and substr keeps the whole message.
      std::string m = U8(e.Message());
      gOut += "error: " + m.substr(0, m.find(" at line"));
    }
    return gOut;
  }
  // Holds the constants for later Run calls in the same test; it starts empty.
  std::vector<std::pair<String, Variant>> Consts;
};

}  // namespace

TEST_F(NativeTest, ToolbarCallsReachTheForm) {
  TStubForm form;
  THtScriptParser p;
  p.RegisterMagicFunc(u"print", Print, -1, u"");
  p.RegisterObject(u"form", &form);
  EXPECT_EQ(Run(u"form.OpenFontFile('c:\\windows\\fonts\\arial.ttf'); form.saveTTF; form.textChange('Sample');", p),
            "");
  // The program wrote saveTTF and textChange with other capitals and called the former without
  // parentheses. The recorded names come from the C++ bodies, so the match shows that lookup
  // ignores case.
  EXPECT_EQ(form.Calls, (std::vector<String>{u"OpenFontFile('c:\\windows\\fonts\\arial.ttf')", u"SaveTTF()",
                                            u"TextChange('Sample')"}));
  // Through an anonymous function per attribute, as documents run them.
  std::unique_ptr<TScriptFunc> f(p.CreateAnonymousFunction(u"form.TextChange('again')"));
  // Runs on p itself, not on a copy made by Run. The function is declared after p and is therefore
  // destroyed before it.
  p.RunFunction(f.get(), {});
  EXPECT_EQ(form.Calls.back(), u"TextChange('again')");
  EXPECT_EQ(Run(u"form.Missing(1);", p), "error: Method Missing not found in class TStubForm");
  // The count is checked against the reflected declaration, and the message quotes that
  // declaration on a second line.
  EXPECT_EQ(Run(u"form.OpenFontFile(1, 2);", p),
            "error: Parameter count mismatch for function OpenFontFile\r\nprocedure OpenFontFile(const FileName: string)");
}

TEST_F(NativeTest, MembersOfEveryKind) {
  TShape s;
  TCircle c;
  // With this link in place, s.Next and s.Linked(0) both lead to the circle, whose Describe
  // override must answer.
  s.FNext = &c;
  THtScriptParser p;
  p.RegisterMagicFunc(u"print", Print, -1, u"");
  p.RegisterObject(u"s", &s);
  p.RegisterObject(u"c", &c);
  // The cases run in order on the same s and c, so later ones build on earlier ones: the size set
  // to 5 in the first gives "shape 5" in the fourth, and the caption "new" makes Caption[2] an
  // "e", counting from 1. Inserting or moving a case can change the expectations below it.
  struct {
    const char16_t* text;
    const char* expected;
  } cases[] = {
      {u"print(s.Size); s.Size := 5; print(s.size);", "1\n5\n"},
      {u"print(s.Caption); s.Caption := 'new'; print(s.Caption);", "shape\nnew\n"},
      {u"print(s.Visible); s.Visible := false; print(s.Visible);", "True\nFalse\n"},
      {u"print(s.Describe); print(c.Describe); print(s.Next.Describe);", "shape 5\ncircle 1\ncircle 1\n"},
      {u"print(s.Add(3)); print(s.Add('x'));", "int 3\ntext x\n"},
      {u"print(s.Sum([1, 2, 3]));", "6\n"},
      {u"t := 'ab'; s.Twice(t); print(t);", "abab\n"},
      {u"print(s[1]); s[1] := 'uno'; print(s.Items(1));", "one\nuno\n"},
      {u"print(s.Span.Name); x := s.Span; print(x.From + x.To); x.From := 7; print(x.From); print(s.Span.From);",
       "span\n4\n7\n1\n"},
      {u"print(s.FSpan.Name);", "span\n"},
      {u"print(s.Pair(1, 2));", "12\n"},
      {u"print(s.Linked(0).Describe); print(s.Linked(1) = nil);", "circle 1\nTrue\n"},
      {u"print(s.Span.Missing);", "error: Field Missing not found in record TSpan"},
      {u"print(s.FSize);", "error: Method FSize not found in class TShape"},
      {u"print(s.Caption[2]); print(s.Span.Name[1]); print(s.Size[1]);", "e\ns\nerror: Property Size takes no index"},
      {u"s.Nothing := 1;", "error: Property 'Nothing' not found or is read-only"},
      {u"s.Size := 'abc';", "error: Could not convert variant of type (UnicodeString) into type (Integer)"},
      {u"x := 5; x.Foo;", "error: Method Foo not found in class helper"},
      {u"x := true; x.Foo;", "error: Object instance expected. Method: Foo"},
      {u"x := nil; x.Free; y := 0; y.Free; print('ok');", "ok\n"},
      {u"s.Free;", "error: Object of class TShape is not owned by the script"},
      {u"print(s.Add(s));", "error: Could not convert variant of type (Object) into type (UnicodeString)"},
      // Conversion failures of a general call name the method and the argument.
      {u"print(s.Visibilities([0, 3]));", "9\n"},
      {u"print(s.Visibilities(5));",
       "error: \"Set of\" value expected. Method: function Visibilities(V: set of TMemberVisibility): Integer, "
       "parameter: 1"},
      {u"s.Hook(1);", "error: Parameter type is not supported. Method: procedure Hook(E: TNotifyEvent), parameter: 1"},
      {u"print(s.Pair(1, 'x'));",
       "error: Could not convert variant of type (UnicodeString) into type (Integer). Method: function Pair(A: "
       "Integer; B: Integer): Integer, parameter: 2"},
  };
  // The program text is streamed into the assertion, so a failure shows which case it belongs to.
  for (const auto& k : cases) EXPECT_EQ(Run(k.text, p), k.expected) << U8(k.text);
  // The last two checks look at the C++ object itself: writing s[1] changed the vector, whereas
  // setting x.From to 7 did not touch the shape.
  EXPECT_EQ(U8(s.FItems[1]), "uno");
  EXPECT_EQ(s.FSpan.From, 1);  // a record read out is a copy
}

TEST_F(NativeTest, ObjectArgumentsComeOnlyFromHandles) {
  TShape s;
  THtScriptParser p;
  p.RegisterMagicFunc(u"print", Print, -1, u"");
  p.RegisterObject(u"s", &s);
  // An address written as a number is no object.
  const String addr = IntToStr(Int64(reinterpret_cast<intptr_t>(&s)));
  EXPECT_EQ(Run(u"s.Next := " + addr + u";", p), "error: Object instance expected");
  // The refusal must come before the store, so the link is still null.
  EXPECT_EQ(s.FNext, nullptr);
  // The same assignment succeeds when the value is an object the parser has registered.
  EXPECT_EQ(Run(u"s.Next := s; print(s.Next = s);", p), "True\n");
  TStubForm other;
  p.RegisterObject(u"f", &other);
  // A valid object is not enough: its class must fit the property's type. The message names both
  // classes and the member.
  EXPECT_EQ(Run(u"s.Next := f;", p), "error: Cannot cast TStubForm to TShape when calling Next");
  // A freed object reads as nil.
  {
    // Destroyed at the end of this block while p still has g registered. The later call must
    // report a nul object instead of following the old address.
    TShape gone;
    p.RegisterObject(u"g", &gone);
  }
  EXPECT_EQ(Run(u"g.Describe;", p), "error: Object is nul");
}

TEST_F(NativeTest, EventsCallScriptFunctions) {
  TShape s;
  THtScriptParser p;
  p.RegisterMagicFunc(u"print", Print, -1, u"");
  p.RegisterObject(u"s", &s);
  // Covers three steps: size 9 reaches the handler, nil detaches it, and size 10 then prints
  // nothing. One output line is therefore expected, with the new size read through Sender.
  EXPECT_EQ(Run(u"procedure Changed(Sender: TObject); begin print('changed ', Sender.Size) end;"
                u"begin s.OnChange := @Changed; s.Size := 9; s.OnChange := nil; s.Size := 10; end;",
                p),
            "changed 9\n");
  EXPECT_FALSE(bool(s.OnChange));
  // The anonymous function is called while its parser is still alive, so it prints during the run.
  EXPECT_EQ(Run(u"s.OnChange := function(x) begin print('anon') end; s.Size := 2;", p), "anon\n");
  // Events bound to functions of a freed parser do nothing.
  {
    // q just supplies the object. P belongs to the parser created inside Run, which is gone by the
    // time SetSize is called below.
    THtScriptParser q;
    q.RegisterObject(u"s", &s);
    Run(u"procedure P(Sender: TObject); begin Sender.Caption := 'late' end; begin s.OnChange := @P end;", q);
  }
  // Fires an event that is still assigned. Had the script body run, the caption would be "late"
  // instead of its default.
  s.SetSize(3);
  EXPECT_EQ(U8(s.FCaption), "shape");
}

TEST_F(NativeTest, MouseEventsCallScriptFunctions) {
  TPad pad;
  THtScriptParser p;
  p.RegisterMagicFunc(u"print", Print, -1, u"");
  p.RegisterObject(u"pad", &pad);
  Run(u"procedure Down(Sender: TObject; Button, Shift, X, Y: integer);"
      u"begin print(Sender = pad, ' ', Button, ' ', Shift, ' ', X, ',', Y) end;"
      u"procedure Move(Sender: TObject; Shift, X, Y: integer); begin print('move ', Shift, ' ', X + Y) end;"
      u"begin pad.OnMouseDown := @Down; pad.OnMouseMove := @Move end;",
      p);
  // The handlers outlive the program's parser: they do nothing once it is gone.
  ASSERT_TRUE(bool(pad.OnMouseDown));
  // Both events are still assigned, so the empty output after the next call comes from the handler
  // itself and not from an unset event.
  ASSERT_TRUE(bool(pad.OnMouseMove));
  pad.OnMouseDown(&pad, mbRight, TShiftState{ssShift, ssLeft}, 3, 4);
  EXPECT_EQ(gOut, "");
  // Built here and not through Run, because the parser has to be alive when the events are fired.
  THtScriptParser q(u"procedure Down(Sender: TObject; Button, Shift, X, Y: integer);"
                    u"begin print(Sender = pad, ' ', Button, ' ', Shift, ' ', X, ',', Y) end;"
                    u"procedure Move(Sender: TObject; Shift, X, Y: integer); begin print('move ', Shift, ' ', X + Y) end;"
                    u"begin pad.OnMouseDown := @Down; pad.OnMouseMove := @Move end;");
  q.RegisterMagicFunc(u"print", Print, -1, u"");
  q.RegisterObject(u"pad", &pad);
  q.Run();
  // Clears what the run may have printed, so the comparison below sees the two events alone.
  gOut.clear();
  pad.OnMouseDown(&pad, mbRight, TShiftState{ssShift, ssLeft}, 3, 4);
  pad.OnMouseMove(&pad, TShiftState{ssCtrl}, 10, 20);
  // Enumerations and sets arrive as integers. mbRight is 1; ssShift and ssLeft are bits 0 and 3,
  // giving 9; ssCtrl is bit 2, giving 4. The last number is 10 + 20.
  EXPECT_EQ(gOut, "True 1 9 3,4\nmove 4 30\n");
  // Both nil and 0 detach a handler.
  EXPECT_EQ(Run(u"pad.OnMouseDown := nil; pad.OnMouseMove := 0;", q), "");
  EXPECT_FALSE(bool(pad.OnMouseDown));
  EXPECT_FALSE(bool(pad.OnMouseMove));
  // Event types without an adapter are refused by name.
  EXPECT_EQ(Run(u"procedure W(Sender: TObject); begin end; begin pad.OnMouseWheel := @W end;", q),
            "error: Event type TMouseWheelEvent is not supported");
  EXPECT_EQ(Run(u"procedure K(Sender: TObject); begin end; begin pad.OnKeyPress := @K end;", q),
            "error: Event type TKeyPressEvent is not supported");
}

TEST_F(NativeTest, ClassRegistrationAndClassLevelCalls) {
  THtScriptParser p;
  p.RegisterMagicFunc(u"print", Print, -1, u"");
  // The constructor builds whatever class it receives as C, so one body can serve the registered
  // class and its descendants.
  TScriptClass* circle = p.RegisterClass(u"Create()", [](TObject*, const TClass* C, std::vector<TValue>&) {
    return TValue::From(C->CreateObject());
  }, &TCircle::ClassInfo());
  ASSERT_NE(circle, nullptr);
  // Registering the circle alone also creates the script classes for its ancestors, linked up to
  // TObject.
  ASSERT_NE(circle->Parent, nullptr);
  EXPECT_EQ(circle->Parent->ClassPtr, &TShape::ClassInfo());
  EXPECT_EQ(circle->Parent->Parent->ClassPtr, &TObject::ClassInfo());
  // A constructor inherited from the parent, called through the derived class.
  EXPECT_EQ(Run(u"x := TShape.Create; print(x.Describe); y := TCircle.Create; print(y.Describe); x.Free; "
                u"print(x);",
                p),
            "shape 1\ncircle 1\n\nerror: Variable x is not initialized");
  // An unknown name called on a class fails with the same text as one called on an object.
  EXPECT_EQ(Run(u"x := TCircle.Nope;", p), "error: Method Nope not found in class TCircle");
  std::vector<String> decls;
  // The last argument is a prefix compared without regard to case: Span, SetItems and Size all
  // match "s". Describe and Pair do not.
  circle->Parent->GetDeclarations(decls, false, u"s");
  // Sorting makes the comparison independent of the order in which the declarations are collected.
  std::sort(decls.begin(), decls.end());
  EXPECT_EQ(decls, (std::vector<String>{u"function Span: TSpan", u"function Sum(const V: array of Integer): Integer",
                                        u"procedure SetItems(Index: Integer; Value: string)",
                                        u"property Size: Integer read write", u"property Stamp: TDateTime read write"}));
  // Registering twice adds a constructor overload; constants and enumerations.
  p.RegisterClass(u"Create(n: integer)", [](TObject*, const TClass* C, std::vector<TValue>& A) {
    // The cast to TShape is enough to reach FSize, and it holds because the registered class is
    // TCircle.
    auto* o = static_cast<TShape*>(C->CreateObject());
    o->FSize = A[0].AsInteger();
    // Converts to TObject* first, so the value is typed as the base class and not as TShape.
    return TValue::From(static_cast<TObject*>(o));
  }, &TCircle::ClassInfo());
  EXPECT_EQ(Run(u"y := TCircle.Create(4); print(y.Describe);", p), "circle 4\n");
  p.RegisterConst(u"Answer", Variant(42));
  // Constant names ignore case, so "answer" collides with "Answer" and is rejected, not
  // overwritten.
  EXPECT_THROW(p.RegisterConst(u"answer", Variant(1)), EHtScriptException);
  // Turns the enumeration's members into constants. mvPublished is the fourth, so its value is 3,
  // and the lookup below finds it in lower case.
  p.RegisterEnum(TypeOf<TMemberVisibility>());
  Variant c;
  ASSERT_TRUE(p.Consts()->FindConst(u"mvpublished", c));
  EXPECT_EQ(c.AsInteger(), 3);
  Consts = {{u"Answer", Variant(42)}, {u"mvPublished", c}};
  // print puts no separator between its arguments: 42 and 3 come out as "423".
  EXPECT_EQ(Run(u"print(Answer, mvPublished);", p), "423\n");
  // A declaration that does not parse fails at registration, before any program runs.
  EXPECT_THROW(p.RegisterClass(u"Create(", [](TObject*, const TClass*, std::vector<TValue>&) { return TValue(); },
                               &TStubForm::ClassInfo()),
               EHtScriptException);
}

TEST_F(NativeTest, RegisteredNativeRoutines) {
  THtScriptParser p;
  p.RegisterMagicFunc(u"print", Print, -1, u"");
  // The declared parameter type converts the argument beforehand: Upper(12) reaches this body as
  // the text "12".
  p.RegisterFunc(u"Upper(s: string): string", [](TObject*, const TClass*, std::vector<TValue>& A) {
    return TValue::From(UpperCase(A[0].AsString()));
  });
  p.RegisterFunc(u"Join(a: string; b: string = 'dflt'): string", [](TObject*, const TClass*, std::vector<TValue>& A) {
    return TValue::From(A[0].AsString() + u"+" + A[1].AsString());
  });
  // Returns the combined length. A null argument arrives as an empty string, so Cmp(n, 'abc') is 0
  // + 3 = 3.
  p.RegisterFunc(u"Cmp(a, b: string): integer", [](TObject*, const TClass*, std::vector<TValue>& A) {
    return TValue::From(Integer(A[0].AsString().size() + A[1].AsString().size()));
  });
  // An array passed where an integer is declared becomes a bit mask: [1, 3] sets bits 1 and 3, 2 +
  // 8 = 10.
  p.RegisterFunc(u"Mask(m: integer): integer", [](TObject*, const TClass*, std::vector<TValue>& A) {
    return TValue::From(A[0].AsInteger());
  });
  // The string is replaced in the argument slot, and the script's s holds "a!" after the call.
  p.RegisterFunc(u"Grow(var s: string)", [](TObject*, const TClass*, std::vector<TValue>& A) {
    A[0] = TValue::From(A[0].AsString() + u"!");
    return TValue();
  });
  p.RegisterFunc(u"Fmt(f: string; args: array of const): string", [](TObject*, const TClass*, std::vector<TValue>& A) {
    return TValue::From(Format(A[0].AsString(), *A[1].AnyAs<std::vector<TVarRec>>()));
  });
  p.RegisterFunc(u"Total(v: array of integer): integer", [](TObject*, const TClass*, std::vector<TValue>& A) {
    Integer s = 0;
    for (const TValue& e : A[0].Items()) s += e.AsInteger();
    return TValue::From(s * 100 + A[1].AsInteger());  // the high bound follows the array
  });
  p.RegisterFunc(u"Words: array of string", [](TObject*, const TClass*, std::vector<TValue>&) {
    return ToValue(std::vector<String>{u"a", u"b"});
  });
  // The declaration is accepted here; the element type is rejected when a program calls Bad.
  p.RegisterFunc(u"Bad: array of boolean", [](TObject*, const TClass*, std::vector<TValue>&) { return TValue(); });
  // The lookup ignores case, and the routine is expected to have a caller other than NativeCall.
  EXPECT_EQ(p.FindFunction(u"upper")->NativeCaller != NativeCall, true);
  EXPECT_EQ(Run(u"print(Upper(12)); print(Upper('ab')); print(Join('x')); print(Join('x', 'y'));"
                u"n := null; print(Cmp(n, 'abc')); print(n = ''); print(Mask([1, 3]));"
                u"s := 'a'; Grow(s); print(s); print(Fmt('%d-%s', [7, 'z'])); print(Total([1, 2]));"
                u"w := Words; print(w[1]);",
                p),
            "12\nAB\nx+dflt\nx+y\n3\nTrue\n10\na!\n7-z\n301\nb\n");
  EXPECT_EQ(Run(u"Bad;", p), "error: Array type 11 not supported");
  EXPECT_THROW(p.RegisterFunc(u"Broken(a: ", nullptr), EHtScriptException);
}

TEST_F(NativeTest, OneMemberItemOverTwoClassesResolvesPerClass) {
  TShape s;
  TStubForm f;
  THtScriptParser p;
  p.RegisterMagicFunc(u"print", Print, -1, u"");
  p.RegisterObject(u"s", &s);
  p.RegisterObject(u"f", &f);
  // A single call site, o.SaveTTF, meets a form, then a shape, then the form again. What was
  // resolved for the first class must not be reused for the second, which has no such method.
  Run(u"function Call(o): string; begin o.SaveTTF; Result := 'done' end;"
      u"begin print(Call(f)); print(Call(s)); print(Call(f)); end;",
      p);
  EXPECT_EQ(gOut, "done\nerror: Method SaveTTF not found in class TShape");
  // The error on the shape ends the program, so the third call is not reached and the form records
  // one save.
  EXPECT_EQ(f.Calls.size(), 1u);
}

TEST_F(NativeTest, RepeatedPropertyReadsFollowTheReceiver) {
  TShape a;
  TCircle b;
  // Different captions show which receiver was read. Odd values of i choose b and even ones a, so
  // five passes print b, a, b, a, b.
  a.FCaption = u"a";
  b.FCaption = u"b";
  THtScriptParser p;
  p.RegisterMagicFunc(u"print", Print, -1, u"");
  p.RegisterObject(u"a", &a);
  p.RegisterObject(u"b", &b);
  // One read item over receivers of two classes, then a value that is no object.
  EXPECT_EQ(Run(u"var i: integer; s: string; begin for i := 1 to 5 do begin if i mod 2 = 0 then x := a "
                u"else x := b; s := x.Caption; print(s) end; x := 3; s := x.Caption; end;",
                p),
            "b\na\nb\na\nb\nerror: Method Caption not found in class helper");
  // A receiver freed by its owner between two runs of the same program.
  auto* o = new TShape;
  // Run would build a new parser for each call. Keeping this one allows the same parsed program to
  // run again, so anything it remembers about the receiver is put to the test.
  THtScriptParser q(u"var s: string; begin s := o.Caption; end;");
  q.RegisterObject(u"o", o);
  // Parsed once, ahead of the runs that follow.
  q.Parse();
  // Two runs with o alive come first, so the run after the deletion repeats a read that has
  // already succeeded twice.
  q.Run();
  q.Run();
  // The object is deleted from C++ while the parser still has it registered under o.
  delete o;
  try {
    q.Run();
    // Reached just when the run raised nothing, which would mean the freed receiver was not
    // noticed.
    ADD_FAILURE() << "a freed receiver was read";
  } catch (EHtScriptException& e) {
    // Searches within the message instead of comparing it whole, since this path does not strip
    // the position as Run does.
    EXPECT_NE(U8(e.Message()).find("Object is nul"), std::string::npos) << U8(e.Message());
  }
}
