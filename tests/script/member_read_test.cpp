// "variable := object.property" once the member is resolved: the value goes
// straight into the variable (a text into the variable's own storage). Each
// program reads in a loop, so the first read resolves the member and the later
// ones take the direct way; the results must be those of the general one.
#include <gtest/gtest.h>

#include "rtti/rttitypes.h"
#include "script/script_init.h"
#include "script/scriptnative.h"
#include "scripttest.h"

namespace {

using namespace scripttest;

struct TPair {
  Integer A = 1, B = 2;
};

}  // namespace

VM_RTTI_RECORD_DECLARE(TPair)

namespace {

// Text reads count themselves; a hook runs inside the getter.
class TProbe : public TObject {
  VM_CLASS(TProbe, TObject)
 public:
  Integer Reads = 0;
  Integer FailAt = 0;
  String FCaption = u"12";
  String FSecret;
  TPair FPair;
  std::function<void(TProbe*)> OnRead;
};

VM_IMPLEMENT_CLASS(TProbe)

String ProbeText(TProbe* P) {
  const Integer n = ++P->Reads, failAt = P->FailAt;
  if (P->OnRead) P->OnRead(P);  // may free P
  if (n == failAt) throw Exception(u"read %d failed", {n});
  return u"read" + IntToStr(n);
}

}  // namespace

VM_RTTI_RECORD(TPair) {
  R.Field(u"A", &TPair::A);
  R.Field(u"B", &TPair::B);
}

VM_RTTI(TProbe, u"Tests") {
  R.Property<String>(u"Text", &ProbeText);
  R.Property(u"Reads", &TProbe::Reads, mvPublic);
  R.Property(u"Caption", &TProbe::FCaption, mvPublic);
  R.Property(u"Pair", &TProbe::FPair, mvPublic);
  R.Property(u"Secret", &TProbe::FSecret, mvPublic)->Getter = nullptr;
}

namespace {

class MemberReadTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeScript(); }
  // The output, then "error: " and the message's first part when it raised.
  std::string Run(const String& Text) {
    gOut.clear();
    q = std::make_unique<THtScriptParser>(Text);
    q->RegisterMagicFunc(u"print", Print, -1, u"");
    q->RegisterObject(u"o", &o);
    if (Victim) q->RegisterObject(u"v", Victim);
    try {
      q->Run();
    } catch (const Exception& e) {
      std::string m = U8(e.Message());
      gOut += "error: " + m.substr(0, m.find(" at line"));
    }
    return gOut;
  }
  std::string Value(const String& Name) { return U8(VarToStr(q->Vars()->GetVariable(Name, false)->FValue)); }
  TProbe o;
  TProbe* Victim = nullptr;  // freed by the program
  std::unique_ptr<THtScriptParser> q;
};

}  // namespace

TEST_F(MemberReadTest, StoresMatchTheGeneralEvaluation) {
  struct {
    const char16_t* text;
    const char* expected;
  } cases[] = {
      // A variable sharing the old text keeps it.
      {u"var i: integer; s, u: string; begin s := 'x'; for i := 1 to 3 do begin u := s; s := o.Text; "
       u"print(u + ' ' + s) end; end;",
       "x read1\nread1 read2\nread2 read3\n"},
      // Undeclared and variant targets, one that held a number, one that held an object.
      {u"var i: integer; v: variant; begin n := 5; w := o; for i := 1 to 2 do begin x := o.Text; v := o.Text; "
       u"n := o.Text; w := o.Text end; print(x, v, n, w); end;",
       "read5read6read7read8\n"},
      // Declared kinds convert as any store does.
      {u"var i, n: integer; d: double; begin for i := 1 to 2 do begin n := o.Caption; d := o.Caption end; "
       u"print(n + 1, d / 2); o.Caption := 'abc'; n := o.Caption; end;",
       "136\nerror: Could not convert variant of type (UnicodeString) into type (Integer)"},
      // A variable owning a record takes a text, and the other way round.
      {u"var i: integer; begin for i := 1 to 3 do begin x := o.Pair; print(x.A + x.B); x := o.Caption; "
       u"print(x) end; end;",
       "3\n12\n3\n12\n3\n12\n"},
      {u"var i: integer; begin for i := 1 to 3 do begin n := o.Reads; x := n end; print(x); end;", "0\n"},
      // A getter that raises leaves the target as it was, the next read works.
      {u"var i: integer; s: string; begin s := 'old'; for i := 1 to 4 do try s := o.Text; except "
       u"on e: Exception do print(s, ' ', e.Message) end; print(s); end;",
       "read2 read 3 failed\nread4\n"},
      {u"var i: integer; s: string; begin for i := 1 to 3 do try s := o.Secret; except "
       u"on e: Exception do print(e.Message) end; end;",
       "Property Secret is write-only\nProperty Secret is write-only\nProperty Secret is write-only\n"},
      // Not an object any more on the third round.
      {u"var i: integer; begin r := o; for i := 1 to 3 do begin s := r.Caption; if i = 2 then r := 'no' end; end;",
       "error: Method Caption not found in class helper"},
  };
  for (const auto& k : cases) {
    o.Reads = 0;
    o.FailAt = std::u16string_view(k.text).find(u"try s := o.Text") != String::npos ? 3 : 0;
    o.FCaption = u"12";
    EXPECT_EQ(Run(k.text), k.expected) << U8(k.text);
  }
}

TEST_F(MemberReadTest, GettersThatRunScriptsOrHalt) {
  // The getter runs the same statement again through a script function: the
  // inner store happens first, the outer read's value is stored last.
  const String program =
      u"var s, log: string; i: integer;"
      u"procedure Step; begin s := o.Text; log := log + s + ' ' end;"
      u"begin for i := 1 to 3 do Step; print(log, '/', s); end;";
  o.OnRead = [this](TProbe* P) {
    if (P->Reads == 2) q->RunFunction(u"Step", {});
  };
  EXPECT_EQ(Run(program), "read1 read3 read2 read4 /read4\n");

  // A halt inside the getter stores nothing.
  o.Reads = 0;
  o.OnRead = [this](TProbe* P) {
    if (P->Reads == 3) q->Halt();
  };
  EXPECT_EQ(Run(u"var i: integer; s: string; begin for i := 1 to 5 do s := o.Text; print('not reached'); end;"), "");
  EXPECT_EQ(Value(u"s"), "read2");
  o.OnRead = nullptr;

  // Set handlers see each store once; get handlers are asked once per read.
  o.Reads = 0;
  q = std::make_unique<THtScriptParser>(u"var i: integer; begin for i := 1 to 3 do s := r.Text; end;");
  q->RegisterObject(u"r", &o);
  std::vector<std::string> seen;
  q->fOnSetVar = [&](TExVariable* v) {
    if (v->Name == u"s") seen.push_back("set " + U8(VarToStr(v->FValue)));
  };
  q->fOnGetVar = [&](TExVariable* v) {
    if (v->Name == u"r") seen.push_back("get");
  };
  q->Run();
  EXPECT_EQ(seen, (std::vector<std::string>{"get", "set read1", "get", "set read2", "get", "set read3"}));
}

TEST_F(MemberReadTest, AReceiverFreedByItsOwnGetterIsNoLongerRead) {
  Victim = new TProbe;
  Victim->OnRead = [](TProbe* P) {
    if (P->Reads == 2) delete P;
  };
  EXPECT_EQ(Run(u"var i: integer; s: string; begin for i := 1 to 3 do begin s := v.Text; print(s) end; end;"),
            "read1\nread2\nerror: Object is nul");
}
