// Whole programs: the oracle's outputs for small programs, the parse edge cases
// of headers, sections and declarations, units, the statement outcomes, script
// functions (recursion, var parameters, bounds) and external routines.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "rtl/objecthandles.h"
#include "script/script_init.h"
#include "script/scriptconsole.h"
#include "script/scriptstatements.h"
#include "scripttest.h"

namespace {

using namespace scripttest;

// Output of a program, or "error: " and the message.
std::string RunText(const String& text, THtScriptParser** keep = nullptr) {
  // The output buffer is shared by all runs, so it is emptied first. Text printed before an error
  // stays in front of the message: a program that prints "f" and then divides by zero gives
  // "f\nerror: Division by zero".
  gOut.clear();
  auto p = std::make_unique<THtScriptParser>(text);
  // A count of -1 lets scripts call print with any number of arguments.
  p->RegisterMagicFunc(u"print", Print, -1, u"");
  try {
    p->Run();
  } catch (const Exception& e) {
    gOut += "error: " + U8(e.Message());
  }
  // With keep set, ownership of the parser passes to the caller, who must give it to
  // THtScriptParser::Free. Otherwise the unique_ptr destroys it on return.
  if (keep) *keep = p.release();
  return gOut;
}

// Catches the general Exception, so errors of the run-time library are returned as well as the
// parser's own; an empty string means that f did not throw.
std::string ProgramErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return U8(e.Message());
  }
  return "";
}

class ProgramTest : public ::testing::Test {
 protected:
  // Runs before each test, so InitializeScript is called many times in one process and has to bear
  // repetition.
  void SetUp() override { InitializeScript(); }
};

}  // namespace

TEST_F(ProgramTest, ProgramsMatchTheOracle) {
  // The lambda fills in the second parameter of RunText, since a default argument is lost when a
  // function is passed by address.
  ExpectGoldenPrograms("tests/script/golden/programs", [](const String& t) { return RunText(t); });
}

TEST_F(ProgramTest, ParseEdgeCases) {
  // Some rows show rules that are easy to miss. An initial value goes to every name of its list,
  // so a and b both hold 'x' and print "xx". A constant takes a single value, so "1 + 2" stops at
  // the plus sign. MakeArray counts as a duplicate because the name is already taken before the
  // program declares it. A break inside P does not end the loop that calls P.
  struct {
    const char16_t* text;
    const char* expected;  // program output, or "error: ..."
  } cases[] = {
      {u"", ""},
      {u"  { only a comment } // and another", ""},
      {u"const A = 5; B: integer = 7; begin print(a); print(b) end;", "5\n7\n"},
      {u"const A = 1 + 2;", "error: ; expected at line 1"},
      {u"var a, b: string = 'x'; begin print(a + b) end;", "xx\n"},
      {u"var a: integer b: integer;", "error: ; expected at line 1"},
      {u"var , a: integer;", "error: Variable expected at line 1"},
      {u"var a: integer; var a: string;", "error: Variable a already declared at line 1"},
      {u"function MakeArray: integer; begin end;", "error: Duplicate function declaration: MakeArray  at line 1"},
      {u"begin x := 1; end. ", "error: Unexpected token . at line 1"},
      {u"if 1 = 1 then print(1); else print(2);", "error: Unexpected token else at line 1"},
      {u"begin print(1) ", "error: end expected but '' found at line 1"},
      {u"x := 1 2;", "error: Operation expected but 2 found at line 1"},
      {u"for i := 1 to 2 do ; print(i);", "3\n"},
      {u"if 1 = 1 begin end;", "error: then expected at line 1"},
      {u"if true print(1);", "error: Operation expected but print found at line 1"},
      {u"while 1 = 1 begin end;", "error: do expected at line 1"},
      {u"try print(1); end;", "error: except of finally expected at line 1"},
      {u"exit(5);", "error: No Result variable found for exit()"},
      {u"break;", "error: BREAK/CONTINUE should be used inside loop only"},
      {u"procedure P; begin break; end; while true do P;",
       "error: BREAK/CONTINUE should be used inside loop only"},
      {u"function F(a: integer = 1; b: integer): integer; begin Result := a + b end; print(F(1, 2));", "3\n"},
      {u"function F(a = 1): integer; begin end;", "error: ',' expected at line 1"},
      {u"uses x; begin end;", "error: Unexpected token uses at line 1"},
      {u"unit U; interface function F: integer; begin end;", "error: Unexpected token begin at line 1 unit u"},
      {u"x := 1;\ny := x + 1; print(y);", "2\n"},
      {u"x := 1; end.", ""},
  };
  // Every row gets a new parser, so variables set by one program are not seen by the next.
  for (const auto& c : cases) EXPECT_EQ(RunText(c.text), c.expected) << U8(c.text);

  // Headers rename the main unit; a program name is the program's.
  THtScriptParser* p = nullptr;
  // Each RunText call hands over a new parser through p, so the previous one has to be freed
  // before the pointer is used again.
  RunText(u"program Demo; begin end;", &p);
  EXPECT_EQ(U8(p->ProgramName()), "demo");
  EXPECT_NE(p->UnitbyName(u"demo"), nullptr);
  THtScriptParser::Free(p);
  RunText(u"unit Tools; begin end;", &p);
  // A unit header names the main unit but leaves the program name empty, whereas a program header
  // sets both.
  EXPECT_EQ(U8(p->ProgramName()), "");
  EXPECT_NE(p->UnitbyName(u"tools"), nullptr);
  THtScriptParser::Free(p);
  // Text after the final end is a warning.
  RunText(u"x := 1; end. more", &p);
  ASSERT_NE(p->MainUnit->Warnings(), nullptr);
  EXPECT_EQ(U8(p->MainUnit->Warnings()->GetItem(0)->Message), "Text after final end - ignored");
  THtScriptParser::Free(p);

  // Declarations.
  THtScriptParser q(u"function f(a, b: integer; c: string = 'z'): integer; begin end;");
  // Parsing alone is enough to inspect declarations; the body of f is not run.
  q.Parse();
  TScriptFunc* f = q.FindFunction(u"f");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ParamCount, 3);
  // Only c has a default value, so two of the three arguments are required. A parameter without a
  // default is recognised by its empty variant.
  EXPECT_EQ(f->MinParamCount, 2);
  EXPECT_TRUE(f->Params[0].DefaultValue.IsEmpty());
  EXPECT_EQ(U8(f->Params[2].DefaultValue.AsString()), "z");
  EXPECT_EQ(f->ResultType, varInteger);
  // The stored declaration ends with the semicolon of the header and leaves out the body.
  EXPECT_EQ(U8(f->Declaration), "function f(a, b: integer; c: string = 'z'): integer;");
  // Builds the list "a0, a1, ..., a30", which is 31 parameters and one step too many for a
  // declaration.
  String many = u"procedure P(";
  for (int i = 0; i < 31; ++i) many += (i ? u", a" : u"a") + IntToStr(i);
  many += u": integer); begin end;";
  EXPECT_EQ(RunText(many), "error: Too many parameters at line 1");
  THtScriptParser ext(
      u"function MessageBox(h: integer; t, c: string; f: integer): integer; external 'user32.dll' name 'MessageBoxW';"
      u"function labs(x: integer): integer; external 'libc.so.6'; var after: integer;");
  // External routines are not allowed on this parser, yet parsing succeeds: the permission matters
  // when a routine is called, not when it is declared.
  ext.Parse();
  TScriptFunc* mb = ext.FindFunction(u"messagebox");
  ASSERT_NE(mb, nullptr);
  EXPECT_TRUE(mb->IsExternal);
  EXPECT_EQ(U8(mb->DllName), "user32.dll");
  // The name clause replaces FunName with the library's own symbol, while the function is still
  // found under the name the script uses.
  EXPECT_EQ(U8(mb->FunName), "MessageBoxW");
  // Finding this variable proves that parsing went on correctly behind both external clauses.
  EXPECT_NE(ext.Vars()->GetVariable(u"after", false), nullptr);
}

TEST_F(ProgramTest, ExternalRoutinesOnlyWhenAllowed) {
  const String text = u"function toupper(x: integer): integer; external 'libc.so.6'; begin print(toupper(97)) end;";
  // The refusal comes from the call itself, which is why the message carries a call stack with
  // toupper in it.
  EXPECT_EQ(RunText(text),
            "error: External routine toupper of libc.so.6 is not allowed here at line 0 \r\nProgram.toupper [0]\r\n");
  gOut.clear();
  THtScriptParser p(text);
  p.RegisterMagicFunc(u"print", Print, -1, u"");
  p.AllowExternalRoutines = true;
  p.Run();
  // The C function maps 97, the code of 'a', to 65, the code of 'A', so the result proves that the
  // library was really called.
  EXPECT_EQ(gOut, "65\n");
  THtScriptParser q(u"function nope(x: integer): integer; external 'libvm-missing.so'; begin nope(1) end;");
  q.AllowExternalRoutines = true;
  // rfind with position 0 matches at the start only, so this compares the beginning of the message
  // and leaves the remainder open.
  EXPECT_EQ(ProgramErrorOf([&] { q.Run(); }).rfind("Can't load library 'libvm-missing.so'", 0), 0u);
}

TEST_F(ProgramTest, Units) {
  // The two units use each other in their interface parts. Reading a unit again at each mention
  // would never end, so a unit must be known by name before its own uses clause is followed.
  std::map<String, String> units = {
      {u"a", u"unit A; interface uses b; function FromA: integer; implementation "
             u"function FromA: integer; begin Result := FromB + 1 end;"},
      {u"b", u"unit B; interface uses a; function FromB: integer; implementation "
             u"function FromB: integer; begin Result := 41 end;"},
  };
  Integer asked = 0;
  auto supply = [&](THtScriptParser*, const String& name, String& text) {
    // Counts every request, found or not. It is checked before the parser with the missing unit
    // adds another.
    ++asked;
    auto it = units.find(name);
    if (it == units.end()) return false;
    text = it->second;
    return true;
  };
  gOut.clear();
  THtScriptParser p(u"program Main; uses a, b; begin print(FromA) end;");
  p.RegisterMagicFunc(u"print", Print, -1, u"");
  p.OnGetUnit = supply;
  p.Run();  // a uses b uses a: each read once
  // FromB gives 41 and FromA adds 1.
  EXPECT_EQ(gOut, "42\n");
  EXPECT_EQ(asked, 2);
  // A function declared in the interface part is public.
  EXPECT_TRUE(p.FindFunction(u"froma")->IsPublic);
  EXPECT_EQ(p.FindFunction(u"fromb")->ScriptUnit, p.UnitbyName(u"b"));

  THtScriptParser missing(u"program M; uses nothere; begin end;");
  missing.OnGetUnit = supply;
  // The position names the unit whose uses clause failed; here that is the main unit, called m
  // after its header.
  EXPECT_EQ(ProgramErrorOf([&] { missing.Parse(); }), "Unit nothere not found at line 1 unit m");

  // A chain of units deeper than the bound is refused.
  std::map<String, String> chain;
  // Each unit uses the next, and the last one asks for u300, which the map lacks. Without a depth
  // bound the message would therefore be about a unit not found.
  for (int i = 0; i < 300; ++i)
    chain[u"u" + IntToStr(i)] = u"unit U" + IntToStr(i) + u"; uses u" + IntToStr(i + 1) + u";";
  THtScriptParser deep(u"program D; uses u0; begin end;");
  deep.OnGetUnit = [&](THtScriptParser*, const String& name, String& text) {
    auto it = chain.find(name);
    if (it == chain.end()) return false;
    text = it->second;
    return true;
  };
  EXPECT_NE(ProgramErrorOf([&] { deep.Parse(); }).find("nested too deeply"), std::string::npos);
}

TEST_F(ProgramTest, DeepNestingIsAParseError) {
  String text;
  // The blocks are never closed, but the depth error must come long before the end of the text. A
  // parser that recurses for each block would otherwise exhaust the native stack and take the
  // whole test process down.
  for (int i = 0; i < 100000; ++i) text += u"begin ";
  EXPECT_NE(RunText(text).find("nested too deeply"), std::string::npos);
  // Nested if statements deepen the parse without any begin, so they need the bound as well.
  String ifs;
  for (int i = 0; i < 100000; ++i) ifs += u"if true then ";
  EXPECT_NE(RunText(ifs + u"x := 1;").find("nested too deeply"), std::string::npos);
}

// A function named without the arguments it needs ("Max = 1" calls Max with none)
// fails as a script error instead of reading arguments that were never pushed
// (found by fuzzing).
TEST_F(ProgramTest, CallsWithTooFewArgumentsFail) {
  for (const char16_t* text : {u"begin print(Max = 1) end;", u"var m: integer; begin m := Min; print(m) end;",
                               u"function F(a: integer): integer; begin Result := a end; begin print(F = 1) end;"}) {
    const std::string r = RunText(text);
    EXPECT_EQ(r.rfind("error: ", 0), 0u) << r;
    // Leaving off the first letter lets the check match both "Parameter" and "parameter".
    EXPECT_NE(r.find("arameter"), std::string::npos) << r;
  }
  // A bare name is a valid call when defaults cover every parameter. Max gives 2, G gives 4 and
  // G(5) gives 5, printed without separators as "245".
  EXPECT_EQ(RunText(u"function G(a: integer = 4): integer; begin Result := a end; begin print(Max(1, 2), G, G(5)) end;"),
            "245\n");
}

TEST_F(ProgramTest, RecursionIsBounded) {
  // F has no condition that ends it, so only the bound on nested calls can stop it.
  const std::string r = RunText(u"function F(n: integer): integer; begin Result := F(n + 1) end; begin F(0) end;");
  EXPECT_EQ(r.rfind("error: Too many nested calls (more than 200) in F at line 0", 0), 0u) << r;
  // Just inside the bound works.
  EXPECT_EQ(RunText(u"function D(n: integer): integer; begin if n = 0 then Result := 0 else Result := D(n - 1) + 1 "
                    u"end; begin print(D(190)) end;"),
            "190\n");
  // The bound holds on a worker thread too.
  std::string worker;
  // A thread may have a smaller native stack than the main thread, so the bound has to strike
  // before that stack runs out too.
  std::thread t([&] {
    worker = RunText(u"procedure P; begin P end; begin P end;");
  });
  // The thread writes worker and the shared output buffer, so it must be finished before the main
  // thread reads or reuses either.
  t.join();
  EXPECT_EQ(worker.rfind("error: Too many nested calls", 0), 0u) << worker;
}

TEST_F(ProgramTest, HandlersSeeTheExceptionAndFreeIt) {
  THtScriptParser* p = nullptr;
  // The handler uses the program's own variable e. It refers to the exception inside the handler
  // and is nil again afterwards, so the script is not left with a pointer to a freed object.
  EXPECT_EQ(RunText(u"var e: TObject; begin try x := 1 div 0; except on e: Exception do print(e <> nil) end; "
                    u"print(e = nil) end;",
                    &p),
            "True\nTrue\n");
  THtScriptParser::Free(p);
  // A finally part runs, then the error goes on.
  EXPECT_EQ(RunText(u"try x := 1 div 0; finally print('f') end;"), "f\nerror: Division by zero");
}

TEST_F(ProgramTest, HaltEndsLoops) {
  THtScriptParser p(u"var n: integer; begin n := 0; while true do n := n + 1; end;");
  p.Parse();
  std::atomic<bool> stop{false};
  // The script loop has no end of its own, so Run returns only because this thread calls Halt. The
  // delay gives the loop time to start, which the final check on n relies on.
  std::thread watchdog([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    p.Halt();
    stop = true;
  });
  p.Run();
  // Run may return before the thread has stored true in stop, so the join has to come before the
  // check.
  watchdog.join();
  EXPECT_TRUE(stop);
  EXPECT_GT(p.GetVar(u"n").AsInteger(), 0);
}

TEST_F(ProgramTest, EvaluateSeesGlobalsAndLocals) {
  THtScriptParser p(u"var g: integer; begin g := 5 end;");
  p.Run();
  EXPECT_EQ(p.Evaluate(u"g").AsInteger(), 5);
  EXPECT_EQ(p.Evaluate(u"g * 2 + 1").AsInteger(), 11);
  // Static so that the lambdas, which capture nothing, can store into it.
  static Variant seen;
  p.RegisterMagicFunc(u"peek", [](THtScriptParser* s, TScriptStack&, Integer, Integer, Variant&) {
    seen = s->Evaluate(u"a + 1");
  }, 0, u"");
  // F calls peek, and the expression is evaluated while F is still running. The name a exists only
  // as its parameter, so 41 + 1 = 42 proves that locals of the current call are visible.
  THtScriptParser q(u"function F(a: integer): integer; begin peek(); Result := a end; begin F(41) end;");
  q.RegisterMagicFunc(u"peek", [](THtScriptParser* s, TScriptStack&, Integer, Integer, Variant&) {
    seen = s->Evaluate(u"a + 1");
  }, 0, u"");
  q.Run();
  EXPECT_EQ(seen.AsInteger(), 42);
}

TEST_F(ProgramTest, ParameterConversionsAndLocals) {
  // The text '41' is converted to the declared integer type on the way in; a plain text argument
  // would not give 42.
  EXPECT_EQ(RunText(u"function F(n: integer): integer; begin Result := n + 1 end; begin print(F('41')) end;"),
            "42\n");
  // An integer local starts as 0, while an unassigned boolean local prints as empty text.
  EXPECT_EQ(RunText(u"function F: boolean; var b: boolean; i: integer; begin print(b); print(i); end; "
                    u"begin F() end;"),
            "\n0\n");
  // Without var the parameter is a copy, so the assignment of 9 does not reach v.
  EXPECT_EQ(RunText(u"procedure P(x: integer); begin x := 9 end; var v: integer; begin v := 1; P(v); print(v) end;"),
            "1\n");
}

TEST_F(ProgramTest, AppendingToTextKeepsOtherHoldersIntact) {
  // t takes the text 'a' before s grows to 'abcd' and must not grow with it. In s + s the variable
  // is source and target at once. '1' + 2 adds as numbers and gives 3, and 1 + 2147483647 wraps
  // round to the lowest integer. In the last sum the bracket reads the old s, so 'x' + 'xy' gives
  // "xxy".
  EXPECT_EQ(RunText(u"var s, t: string; n: integer; begin s := 'a'; t := s; s := s + 'b'; s := s + 'c' + 'd'; "
                    u"print(t); print(s); s := s + s; print(s); s := '1'; s := s + 2; print(s); n := 1; "
                    u"n := n + 2147483647; print(n); s := 'x'; s := s + (s + 'y'); print(s) end;"),
            "a\nabcd\nabcdabcd\n3\n-2147483648\nxxy\n");
  // V + a + b ...: V is read after its first operand, as the full sum reads it;
  // a later operand that changes V does not change the sum; a failing operand
  // leaves V as it was; sums of other kinds keep the addition's rules.
  EXPECT_EQ(RunText(u"var s, t: string; n: integer; v: variant;\n"
                    u"function F: string; begin s := 'changed'; Result := '!' end;\n"
                    u"function G: string; begin Result := s end;\n"
                    u"begin s := 'a'; s := s + 'b' + F + 'c'; print(s); s := 'a'; s := s + G + G; print(s);\n"
                    u"t := s; s := s + 'x' + 'y'; print(t, ' ', s);\n"
                    u"try s := s + 'z' + IntToStr(StrToInt('q')) except end; print(s);\n"
                    u"n := 1; n := n + 2 + 3; print(n); v := 1; v := v + 2.5 + 'x'; end;"),
            "ab!c\naaa\naaa aaaxy\naaaxy\n6\nerror: Could not convert variant of type (UnicodeString) into type "
            "(Double)");
}

// An error made after a handled one reports its own site, not the frames of the
// routines the handled one came through.
TEST_F(ProgramTest, HandledErrorsLeaveNoSiteBehind) {
  // The first try handles the error and prints its text; the second raises it again with a bare
  // raise, so the program ends with it.
  const std::string r =
      RunText(u"procedure P; begin raise EConvertError.Create('bad') end;\nprocedure Q; begin P end;\n"
              u"begin try Q except on E: EConvertError do print(E.Message) end;\n"
              u"try Q except raise end; end;");
  EXPECT_EQ(r.substr(0, 4), "bad\n");
  // The bare raise passes the handled error on.
  EXPECT_NE(r.find("error: bad"), std::string::npos) << r;
  // Inc(3) fails because a literal cannot be changed. Its report must not mention P or Q, through
  // which only the handled error came.
  const std::string later =
      RunText(u"procedure P; begin raise EConvertError.Create('bad') end;\nprocedure Q; begin P end;\n"
              u"begin try Q except on E: EConvertError do print(E.Message) end;\nInc(3); end;");
  EXPECT_EQ(later.find("Program.P"), std::string::npos) << later;
  EXPECT_EQ(later.find("Program.Q"), std::string::npos) << later;
  EXPECT_NE(later.find("at line 3"), std::string::npos) << later;
}

// An upward loop leaves its variable one past the limit (4 after 1 to 3), a downward loop leaves
// it on the limit, and an empty range does not touch it. The number of rounds is fixed at the
// start: adding 5 inside 1 to 3 still gives three rounds, at 1, 7 and 13, and ends with 19. Going
// down, changes made in the body are overwritten, so 3, 2, 1 is printed. A parallel loop from 3 to
// 1 has its bounds swapped.
TEST_F(ProgramTest, LoopsCaseAndRaise) {
  // In the case row L(2) matches, so L(3) and L(4) are never called and print no label. A bare
  // raise with no exception at hand quietly leaves the procedure: P prints 1 but not 2, and the
  // caller goes on to 3. Raising x hands the handler the very same object, so E = x is true.
  struct {
    const char16_t* text;
    const char* expected;
  } cases[] = {
      // The loop variable after the loop, and a count fixed at the start.
      {u"for i := 1 to 3 do ; print(i); for i := 3 downto 1 do ; print(i);", "4\n1\n"},
      {u"i := 9; for i := 5 to 1 do print('x'); print(i);", "9\n"},
      {u"n := 3; for i := 1 to n do n := 10; print(i);", "4\n"},
      {u"for i := 1 to 3 do begin print(i); i := i + 5; end; print(i);", "1\n7\n13\n19\n"},
      {u"for i := 3 downto 1 do begin print(i); i := i + 5; end;", "3\n2\n1\n"},
      {u"for i := 1 to 10 do if i = 3 then break; print(i);", "3\n"},
      {u"for i := 2147483646 to 2147483647 do print(i);", "2147483646\n2147483647\n"},
      {u"for var k: string := 1 to 2 do print(k + 1);", "2\n3\n"},
      {u"for c in 'ab' index i do print(c, i); for e in [7, 8] index i do print(e, i);", "a1\nb2\n70\n81\n"},
      {u"for c in 5 do ;", "error: No enumerator found for simple type 3 at line 0 \r\n"},
      {u"for i = 1 to 2 do ;", "error: := expected. at line 1"},
      {u"for i := 1 do ;", "error: to expected at line 1"},
      {u"for 1 := 1 to 2 do ;", "error: Variable expected at line 1"},
      {u"parallel for i := 3 to 1 do print(i);", "1\n2\n3\n"},
      // Repeat: the body runs at least once; continue goes on to the condition.
      {u"i := 0; repeat i := i + 1; until i = 3; print(i);", "3\n"},
      {u"i := 0; repeat i := i + 1; until true; print(i);", "1\n"},
      {u"i := 0; repeat i := i + 1; if i < 5 then continue; break; until false; print(i);", "5\n"},
      {u"repeat print(1); ", "error: until expected at line 1"},
      // Case: labels in order, only until the first match.
      {u"function L(n: integer): integer; begin print('label ', n); Result := n end;"
       u"case 2 of L(1) + 0: print('a'); L(2) + 0, L(3) + 0: print('b'); L(4) + 0: print('c'); end;",
       "label 1\nlabel 2\nb\n"},
      {u"case 5 of 1: print(1); end; print('after');", "after\n"},
      {u"case 'x' of 'a': print(1); else print('e'); end;", "e\n"},
      {u"case 1 of 1: print(1) else print(2); end;", "1\n"},
      {u"case 1 of 1; end;", "error: : expected at line 1"},
      {u"case 1 do 1: ; end;", "error: of expected at line 1"},
      {u"case 1 of while: ; end;", "error: Unexpected token while at line 1"},
      {u"case 1 of : print(1); end;", "error: Expression expected at line 1"},
      {u"for i := 1 to 3 do case i of 2: break; end; print(i);", "2\n"},
      // Raise.
      {u"raise 5;", "error: Object instance expected"},
      {u"procedure P; begin print(1); raise; print(2); end; P; print(3);", "1\n3\n"},
      {u"try i := 1 div 0; except print('in'); raise; end;", "in\nerror: Division by zero"},
      {u"try try i := 1 div 0; except on E: Exception do raise E; end; except print('outer'); end;", "outer\n"},
      {u"try raise Exception.Create('boom'); except on E: Exception do print(E.Message, ' ', E.ClassName); end;",
       "boom Exception\n"},
      {u"procedure P; begin raise Exception.Create('deep') end; try P; except on E: Exception do print(E.Message) end;",
       "deep\n"},
      {u"raise Exception.Create('out');", "error: out"},
      {u"raise TObject.Create;", "error: Object of class TObject cannot be raised at line 0 \r\n"},
      {u"x := Exception.Create('kept'); try raise x; except on E: Exception do print(E = x, E.Message); end;",
       "Truekept\n"},
  };
  // The program text is printed on failure, since all rows share this one check.
  for (const auto& c : cases) EXPECT_EQ(RunText(c.text), c.expected) << U8(c.text);
}

// Unlike the case statement, the entries of an inline case have no separator, and a semicolon
// between them is an error. A new entry begins where the previous value ends, so "y + 1: 'next' y:
// 'same'" holds two entries.
TEST_F(ProgramTest, InlineConditionalAndCase) {
  // If both branches were evaluated, 1 div 0 would raise and the recursive F would never end. An
  // inline case that matches nothing and has no else skips the assignment, so s stays 'kept'.
  struct {
    const char16_t* text;
    const char* expected;
  } cases[] = {
      // Only the chosen branch is evaluated.
      {u"print(if 1 > 2 then 1 div 0 else 'b');", "b\n"},
      {u"a := 3; b := 7; x := if a > b then a else b; print(x);", "7\n"},
      {u"print(1 + if true then 2 else 3, ' ', (if false then 2 else 3) * 2);", "3 6\n"},
      {u"print(if 1 > 0 then if 2 > 3 then 'x' else 'y' else 'z');", "y\n"},
      {u"function F(n: integer): integer; begin Result := if n < 2 then n else F(n - 1) + F(n - 2) end;"
       u"print(F(15));",
       "610\n"},
      {u"x := if 1 then 2;", "error: else expected at line 1"},
      {u"x := if 1 else 2;", "error: then expected at line 1"},
      // Entries follow each other; the first equal value wins.
      {u"print(case 2 of 1: 'a' 2: 'b' else 'c' end);", "b\n"},
      {u"s := 'kept'; s := case 5 of 1: 'a' end; print(s);", "kept\n"},
      {u"print(case 5 of 1: 'a' else 'z' end);", "z\n"},
      {u"y := 1; print(case 2 of y + 1: 'next' y: 'same' end, case 1 of y + 1: 'next' y: 'same' end);",
       "nextsame\n"},
      {u"function L(n: integer): integer; begin print('label ', n); Result := n end;"
       u"print(case 2 of L(1): 'a' L(2): 'b' L(3): 'c' end);",
       "label 1\nlabel 2\nb\n"},
      {u"print(case 1 of 1: case 2 of 2: 'in' end 2: 'out' end + '!');", "in!\n"},
      {u"print(case 3 of 1: 'a' 3: if true then 't' else 'f' 4: 'd' end);", "t\n"},
      {u"x := case 1 of 1: 'a'; 2: 'b' end;", "error: Expression expected at line 1"},
      {u"x := case 1 do 1: 'a' end;", "error: of expected at line 1"},
      {u"x := case 1 of 1 'a' end;", "error: : expected at line 1"},
      {u"x := case 1 of 1: 'a'", "error: end expected but '' found at line 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunText(c.text), c.expected) << U8(c.text);
}

TEST_F(ProgramTest, AnonymousFunctions) {
  EXPECT_EQ(RunText(u"f := function(a): integer begin Result := a * 2 end; print(f(21));"), "42\n");
  // The function is passed as a value and called through the parameter g: 4 + 1 = 5.
  EXPECT_EQ(RunText(u"function Apply(g, v): integer; begin Result := g(v) end;"
                    u"print(Apply(function(x): integer begin Result := x + 1 end, 4));"),
            "5\n");
  EXPECT_EQ(RunText(u"f := procedure begin print('p') end; f();"), "p\n");
  // A function literal cannot serve as an operand, so the addition is refused while parsing.
  EXPECT_EQ(RunText(u"f := function(a) begin end + 1;"), "error: Invalid item in expression stack at line 1");
  EXPECT_EQ(RunText(u"f := function(a) begin x := ;"), "error: end expected but '' found at line 1");

  THtScriptParser p(u"var g; begin g := 5; end;");
  // The run gives g the value 5, on which the results below depend.
  p.Run();
  gOut.clear();
  p.RegisterMagicFunc(u"print", Print, -1, u"");
  // Text without a header is taken as the body of a function with no parameters. By default the
  // caller owns the result, hence the unique_ptr.
  std::unique_ptr<TScriptFunc> body(p.CreateAnonymousFunction(u"print(g + 1)"));
  EXPECT_EQ(body->ParamCount, 0);
  p.RunFunction(body.get(), {});
  EXPECT_EQ(gOut, "6\n");
  // The third argument names a result type, which the function needs to return a value through
  // Result: 5 * 3 = 15.
  std::unique_ptr<TScriptFunc> typed(p.CreateAnonymousFunction(u"Result := g * 3", false, u"integer"));
  EXPECT_EQ(p.RunFunction(typed.get(), {}).AsInteger(), 15);
  // Text that starts with the keyword, in any case and after blanks, is read as a complete
  // function with its own parameters. An untyped parameter has type 0.
  std::unique_ptr<TScriptFunc> whole(p.CreateAnonymousFunction(u"  Function(a) begin end"));
  EXPECT_EQ(whole->ParamCount, 1);
  EXPECT_EQ(whole->Params[0].ParamType, 0);
  // Should no error come, the delete keeps the function from leaking and the comparison fails on
  // the empty message.
  EXPECT_EQ(ProgramErrorOf([&] { delete p.CreateAnonymousFunction(u"x := (1"); }), ") expected at line 1");
  // The parser's tokenizer is back after a failure.
  EXPECT_EQ(p.Evaluate(u"g + 2").AsInteger(), 7);
  // With true as second argument the parser keeps the function, so it must not be deleted here.
  TScriptFunc* owned = p.CreateAnonymousFunction(u"g := 1", true);
  p.RunFunction(owned, {});
  EXPECT_EQ(p.GetVar(u"g").AsInteger(), 1);
}

TEST_F(ProgramTest, EventAdapters) {
  THtScriptParser p(u"var seen: TObject; count: integer;"
                    u"procedure Click(Sender); begin seen := Sender; count := count + 1 end;"
                    u"procedure Query(Sender; var CanClose: boolean); begin CanClose := count > 1 end;"
                    u"begin count := 0 end;");
  p.Run();
  TObject sender;
  // Wraps the script function in a host callable, so that native code can fire it like any event
  // handler.
  auto click = p.FindFunction(u"click")->NotifyEvent();
  click(&sender);
  EXPECT_EQ(p.GetObj(u"seen"), &sender);
  // Starts as true so that false can only come from the script: count is 1 after one click, and 1
  // > 1 is false. The second click makes it 2 and the answer true.
  bool canClose = true;
  auto query = p.FindFunction(u"query")->CloseQueryEvent();
  query(&sender, canClose);
  EXPECT_FALSE(canClose);
  click(&sender);
  query(&sender, canClose);
  EXPECT_TRUE(canClose);
  // A handler of a freed function does nothing.
  std::function<void(TObject*)> stale;
  {
    std::unique_ptr<TScriptFunc> f(p.CreateAnonymousFunction(u"count := 100"));
    // The callable outlives its function, so it must notice the deletion instead of using a
    // dangling pointer. A count of 2 rather than 100 shows that nothing ran.
    stale = f->NotifyEvent();
  }
  stale(&sender);
  EXPECT_EQ(p.GetVar(u"count").AsInteger(), 2);
}

TEST_F(ProgramTest, ConsoleVariable) {
  GetScriptGlobal();
  THtScriptParser own;
  ASSERT_NE(own.Console(), nullptr);
  // The script variable of a parser refers to the console of the shared library.
  EXPECT_EQ(own.GetObj(u"console"), GetScriptGlobal()->Console());
  EXPECT_NE(GetScriptGlobal()->GetObj(u"console"), nullptr);
  THtConsole* c = own.Console();
  c->Time(u"a");
  const Int64 t0 = c->GetTicks();
  c->Time(u"a");  // a running timer keeps its start
  EXPECT_EQ(c->TimerCount(), 1);
  // Ending a timer returns the time it ran and removes it, which is why the second call gives -1.
  // Zero is a valid time when both calls fall within one tick.
  EXPECT_GE(c->TimeEnd(u"a"), 0);
  EXPECT_GE(c->GetTicks(), t0);
  EXPECT_EQ(c->TimeEnd(u"a"), -1);
}

namespace {
class TRecordingDebugger : public THtScriptDebugger {
  VM_CLASS(TRecordingDebugger, THtScriptDebugger)
 public:
  // Static because the hook is handed straight to SetScriptDebugger and the test keeps no pointer
  // to it. The text therefore survives from one program to the next until it is cleared.
  static inline std::string Log;
  void OnConsoleLog(THtScriptParser*, THtConsoleMessageType T, const String& s) override {
    // One line per message: the number of its kind, a blank and the text, as in "3 w" for a
    // warning.
    Log += std::to_string(Integer(T)) + " " + U8(s) + "\n";
  }
  // A failing script pauses in the hook; this one resumes at once.
  void ProcessMessages(THtScriptParser* Sender) override { Sender->Continue(); }
};
}  // namespace
VM_IMPLEMENT_CLASS(TRecordingDebugger)

TEST_F(ProgramTest, ConsoleMembersReachTheHook) {
  // A failed assertion is logged with kind 4, the same as console.error, and then ends the
  // program, so 'never' is not printed. A passing one logs nothing. Several arguments are joined
  // with blanks: info(1, 2) gives "1 2".
  struct {
    const char16_t* text;
    const char* log;       // what the hook received
    const char* expected;  // program output, or "error: ..."
  } cases[] = {
      {u"console.log('a'); console.info(1, 2); console.warn('w'); console.error('e');", "1 a\n2 2\n3 w\n4 e\n", ""},
      {u"console.assert(1 = 1, 'fine'); console.assert(true, 'fine'); print('on');", "", "on\n"},
      {u"console.assert(1 = 2, 'sums differ'); print('never');", "4 sums differ\n",
       "error: Assertion failed: sums differ at line 0 \r\n"},
      {u"console.assert(0, 'zero');", "4 zero\n", "error: Assertion failed: zero at line 0 \r\n"},
      {u"print(console.ClassName);", "", "THtConsole\n"},
  };
  SetScriptDebugger(new TRecordingDebugger);
  for (const auto& c : cases) {
    TRecordingDebugger::Log.clear();
    EXPECT_EQ(RunText(c.text), c.expected) << U8(c.text);
    EXPECT_EQ(TRecordingDebugger::Log, c.log) << U8(c.text);
  }
  // A timer reports once, and only when it was started.
  TRecordingDebugger::Log.clear();
  // Only one of the five calls may log. Ending 'none' is silent, the second start of 't' changes
  // nothing, and the last call finds the timer already removed. The different spellings reach the
  // same member.
  RunText(u"console.timeEnd('none'); console.time('t'); console.time('t'); console.TimeEnd('t'); console.timeend('t');");
  // The time itself varies, so the checks cover the start of the line, the number of lines and the
  // unit at the end.
  EXPECT_EQ(TRecordingDebugger::Log.rfind("2 t: ", 0), 0u) << TRecordingDebugger::Log;
  EXPECT_EQ(std::count(TRecordingDebugger::Log.begin(), TRecordingDebugger::Log.end(), '\n'), 1);
  EXPECT_EQ(TRecordingDebugger::Log.substr(TRecordingDebugger::Log.size() - 3), "ms\n");
  SetScriptDebugger(nullptr);
  // Without a hook nothing is logged, and assertions still fail.
  EXPECT_EQ(RunText(u"console.log('x'); console.assert(false, 'no hook');"),
            "error: Assertion failed: no hook at line 0 \r\n");
}

// Expressions of numbers and truth values take a shortcut past the run stack
// unless a variable has a get handler. Both ways must give the same kind, value
// and error for every operand kind and edge value.
TEST_F(ProgramTest, NumericShortcutMatchesTheGeneralEvaluation) {
  // The lowest integer is written as a subtraction because 2147483648 alone does not fit the type.
  // NaN comes from 0.0 / 0.0, and e holds a negative zero.
  THtScriptParser p(u"var i, j, m, z, big: integer; d, e, nan, zd: double; b, c: boolean; s: string; "
                    u"begin i := 7; j := -3; m := -2147483647 - 1; z := 0; big := 2147483647; d := 2.5; "
                    u"e := -0.0; zd := 0.0; nan := zd / zd; b := true; c := false; s := '4' end;");
  p.Run();
  // Among the edge cases, "m div -1" has the quotient 2147483648, which no Integer can hold; done
  // as a plain native division it could stop the process. Comparisons with NaN and overflows of
  // big and m are further places where two ways of computing easily part.
  const char16_t* cases[] = {
      u"i + j", u"i - j * 2", u"big + 1", u"m - 1", u"m * -1", u"-m", u"-j", u"-d", u"-e", u"i * big",
      u"i div j", u"i mod j", u"m div -1", u"m mod -1", u"i div z", u"i mod z", u"i / j", u"d / zd",
      u"i and 7", u"i or j", u"i xor j", u"not i", u"not b", u"not d", u"-b", u"b and c", u"b or c",
      u"b xor c", u"b and i", u"i < j", u"i >= 7", u"i = 7", u"i <> 7", u"i <= j", u"i > j", u"d > e",
      u"d = 2.5", u"e = 0.0", u"nan = nan", u"nan <> nan", u"nan < d", u"nan >= d", u"d + i", u"i + d",
      u"b = c", u"i + b", u"i + s", u"s + i", u"(i + 1) * (j - 2) div 3", u"d * 2.0 - e", u"i + 1 < j",
      u"(i < j) or (d > e)", u"not (i = j) and b", u"i", u"d", u"b", u"7", u"i + i", u"j - j",
      u"i + j * i - (i - j) mod 4", u"i shl 2", u"id(i + j)", u"id(m - 1) * 2", u"id(i div z)", u"id(i + d)",
      u"id(d + d) - i", u"id(i < j) or b", u"id(big + i)", u"id(s + i)", u"id(i) + id(j mod i)"};
  // A call keeps the expression on the general path, with its variable and
  // operand pairs still fused.
  p.RegisterMagicFunc(u"id", [](THtScriptParser*, TScriptStack& s, Integer top, Integer, Variant& r) {
    // With a single argument, the entry at top is that argument.
    r = s[size_t(top)]->GetValue();
  }, 1, u"");
  // The kind stands in front of the value, so an integer 7 and a double 7 count as different.
  // Errors become text as well and are compared in the same way.
  auto eval = [&](const char16_t* text) {
    try {
      const Variant v = p.Evaluate(text);
      return std::to_string(v.VType()) + " " + U8(VarToStr(v));
    } catch (const Exception& e) {
      return "error: " + U8(e.Message());
    }
  };
  for (const char16_t* text : cases) {
    p.fOnGetVar = nullptr;
    const std::string fast = eval(text);
    // A handler that does nothing is enough to force the general way, and it leaves the variables
    // as they are.
    p.fOnGetVar = [](TExVariable*) {};
    EXPECT_EQ(fast, eval(text)) << U8(text);
  }
  // Stores of those values into variables of every declared kind, also
  // compound and appending ones.
  for (const char16_t* kind : {u"integer", u"double", u"boolean", u"byte", u"string", u"int64", u"single"})
    for (const char16_t* stmt : {u"x := i + 1", u"x := d * 2.0", u"x := i < 3", u"x := not b", u"x := i",
                                 u"x := x + (i and 7)", u"x += i - 5", u"x := x + d",
                                 u"x := x + 9223372036854775806", u"x := x + 9223372036854775807"}) {
      std::string got[2];
      for (Integer withHandler = 0; withHandler < 2; ++withHandler) {
        // A new parser for each pass, because the statement changes x and both passes must start
        // from 1.
        THtScriptParser q(String(u"var i: integer; d: double; b: boolean; x: ") + kind +
                          u"; begin i := 2; d := 1.5; b := false; x := 1; " + stmt + u" end;");
        // Set before the run, so the assignments of the program itself already take the general
        // way.
        if (withHandler) q.fOnGetVar = [](TExVariable*) {};
        try {
          q.Run();
          const Variant x = q.GetVar(u"x");
          got[withHandler] = std::to_string(x.VType()) + " " + U8(VarToStr(x));
        } catch (const Exception& e) {
          got[withHandler] = "error: " + U8(e.Message());
        }
      }
      // With x = 1 as Int64, adding 9223372036854775806 lands exactly on the largest value and
      // adding one more overflows, so both sides of that border are compared.
      EXPECT_EQ(got[0], got[1]) << U8(kind) << " " << U8(stmt);
    }
  // Adding to a declared Int64 in place ends as the general sum does.
  for (const char16_t* added : {u"i", u"2147483647", u"-2147483647", u"x", u"9223372036854775806", u"d"}) {
    std::string got[2];
    for (Integer swapped = 0; swapped < 2; ++swapped) {
      // "x + i" can be added into x in place, while "i + x" does not start with the target.
      // Addition gives the same sum in either order, so any difference comes from the way it was
      // computed.
      THtScriptParser q(String(u"var i: integer; d: double; x: int64; begin i := 2; d := 1.5; x := 1; x := ") +
                        (swapped ? String(added) + u" + x" : u"x + " + String(added)) + u" end;");
      q.Run();
      const Variant x = q.GetVar(u"x");
      got[swapped] = std::to_string(x.VType()) + " " + U8(VarToStr(x));
    }
    EXPECT_EQ(got[0], got[1]) << U8(added);
  }
  // A get handler is asked on every read, also in an expression that would take
  // the shortcut.
  Integer reads = 0;
  // The handler stores 10 just before the value is used, so i counts as 10 instead of 7 and i + i
  // gives 20. Two reads show that it was asked for each mention, not once for the variable.
  p.fOnGetVar = [&](TExVariable* v) {
    ++reads;
    v->FValue = Variant(Integer(10));
  };
  EXPECT_EQ(p.Evaluate(u"i + i").AsInteger(), 20);
  EXPECT_EQ(reads, 2);
  // The handler refers to the local reads, which is destroyed before p, so it is removed first.
  p.fOnGetVar = nullptr;
}
