// The debugger's side of the parser: units with breakpoints, the stepping
// commands and where they stop, pass counts and conditions, the hook's events
// and their order, pauses on worker threads, and hooks that fail.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "rtl/timing.h"
#include "script/script_init.h"
#include "scripttest.h"

namespace {

using namespace scripttest;

// A debugger that logs what it hears and, at each pause, notes the line (and
// the variable Watch) and gives the next command of its list; Continue when
// the list is done. Events from worker threads arrive on those threads, so the
// log takes a lock.
class TStepDebugger : public THtScriptDebugger {
  VM_CLASS(TStepDebugger, THtScriptDebugger)
 public:
  std::mutex Lock;
  void Log(const std::string& S) {
    std::lock_guard<std::mutex> g(Lock);
    Events += S;
  }
  std::vector<std::function<void(THtScriptParser*)>> Commands;
  size_t Next = 0;
  std::string Stops;
  std::string Events;
  String Watch;
  bool LogMessages = false;
  void OnCreate(THtScriptParser*) override { Log("create "); }
  void OnDestroy(THtScriptParser*) override { Log("destroy "); }
  void OnRun(THtScriptParser*) override { Log("run "); }
  void OnRunFunction(THtScriptParser*, TScriptFunc* F, const Variant&) override {
    Log("function:" + U8(F->Name()) + " ");
  }
  void OnStop(THtScriptParser*) override { Log("stop "); }
  void OnPause(THtScriptParser*) override { Log("pause "); }
  void OnResume(THtScriptParser*) override { Log("resume "); }
  void OnException(THtScriptParser*, Exception*) override { Log("exception "); }
  void OnConsoleLog(THtScriptParser*, THtConsoleMessageType, const String& s) override {
    Log("console:" + U8(s) + " ");
  }
  void ProcessMessages(THtScriptParser* P) override {
    if (LogMessages) Log("messages ");
    if (!Stops.empty()) Stops += ' ';
    Stops += std::to_string(P->CurrentLine());
    if (!Watch.empty())
      if (TExVariable* v = P->GetDebugVariable(Watch)) Stops += "/" + U8(VarToStr(v->GetValue()));
    if (Next < Commands.size()) Commands[Next++](P);
    else P->Continue();
  }
};

class DebuggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeScript();
    Hook = new TStepDebugger;
    SetScriptDebugger(Hook);
  }
  void TearDown() override { SetScriptDebugger(nullptr); }
  TStepDebugger* Hook = nullptr;
};

std::unique_ptr<THtScriptParser> Parsed(const String& Text) {
  auto p = std::make_unique<THtScriptParser>(Text);
  p->RegisterMagicFunc(u"print", Print, -1, u"");
  p->Parse();
  return p;
}

void RunCaught(THtScriptParser* P) {
  try {
    P->Run();
  } catch (const Exception& e) {
    gOut += "error\n";
  }
}

// Lines from 0: a function, a loop calling it, and a recursion.
const char16_t* kSteps =
    u"function sq(n: integer): integer;\n"    // 0
    u"begin\n"                                // 1
    u"  result := n * n;\n"                   // 2
    u"end;\n"                                 // 3
    u"function fact(n: integer): integer;\n"  // 4
    u"begin\n"                                // 5
    u"  if n <= 1 then\n"                     // 6
    u"    result := 1\n"                      // 7
    u"  else\n"                               // 8
    u"    result := n * fact(n - 1);\n"       // 9
    u"end;\n"                                 // 10
    u"var i, s: integer;\n"                   // 11
    u"begin\n"                                // 12
    u"  s := 0;\n"                            // 13
    u"  for i := 1 to 2 do\n"                 // 14
    u"    s := s + sq(i);\n"                  // 15
    u"  s := s + fact(3);\n"                  // 16
    u"  print(s);\n"                          // 17
    u"end;\n";                                // 18

// A text built by appending several operands to itself.
const char16_t* kAppends =
    u"var s: string; i: integer;\n"             // 0
    u"begin\n"                                   // 1
    u"  s := '';\n"                              // 2
    u"  for i := 1 to 2 do\n"                    // 3
    u"    s := s + 'a' + IntToStr(i) + ',';\n"   // 4
    u"  print(s);\n"                             // 5
    u"end;\n";                                   // 6

// An exception raised in a function and handled by the caller.
const char16_t* kRaises =
    u"procedure boom;\n"                 // 0
    u"begin\n"                           // 1
    u"  raise Exception.Create('b');\n"  // 2
    u"end;\n"                            // 3
    u"begin\n"                           // 4
    u"  try\n"                           // 5
    u"    boom;\n"                       // 6
    u"  except\n"                        // 7
    u"    print('caught');\n"            // 8
    u"  end;\n"                          // 9
    u"  print('after');\n"               // 10
    u"end;\n";                           // 11

// The same with a local in the raising procedure.
const char16_t* kRaisesWithLocal =
    u"procedure boom;\n"                 // 0
    u"var k: integer;\n"                 // 1
    u"begin\n"                           // 2
    u"  k := 7; raise Exception.Create('b');\n"  // 3
    u"end;\n"                            // 4
    u"begin\n"                           // 5
    u"  try\n"                           // 6
    u"    boom;\n"                       // 7
    u"  except\n"                        // 8
    u"    print('caught');\n"            // 9
    u"  end;\n"                          // 10
    u"end;\n";                           // 11

}  // namespace

VM_IMPLEMENT_CLASS(TStepDebugger)

TEST_F(DebuggerTest, UnitsKeepBreakpointsOnCodeLinesOnly) {
  auto p = Parsed(u"print(1);\n\nprint(2);\n// note\n");
  THtScriptUnit* u = p->MainUnit;
  EXPECT_EQ(p->AddBreakPoint(u"program", 1, 0, u""), nullptr);  // blank
  EXPECT_EQ(p->AddBreakPoint(u"Program", 3, 0, u""), nullptr);  // comment
  EXPECT_EQ(p->AddBreakPoint(u"program", -1, 0, u""), nullptr);
  EXPECT_EQ(p->AddBreakPoint(u"program", 1000000, 0, u""), nullptr);
  THtBreakpoint* b = p->AddBreakPoint(u"program", 2, 3, u"x > 1");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->ScriptUnitName, u"Program");
  EXPECT_EQ(b->Line, 2);
  EXPECT_EQ(b->PassCount, 3);
  EXPECT_EQ(b->Counter, 0);
  EXPECT_EQ(p->AddBreakPoint(u"program", 2, 0, u""), nullptr);  // already one
  std::vector<Byte> a = u->GetLinesAttributes();
  ASSERT_GE(a.size(), 4u);
  EXPECT_EQ((std::vector<Byte>(a.begin(), a.begin() + 4)), (std::vector<Byte>{1, 0, 3, 0}));
  EXPECT_EQ(u->GetBreakpointCount(), 1);
  EXPECT_EQ(u->GetBreakpoint(0), b);
  EXPECT_EQ(u->GetBreakpoint(1), nullptr);
  EXPECT_EQ(u->GetBreakpoint(-1), nullptr);
  // Toggling: off, then on again; nothing on a line without code.
  p->ToggleBreakpoint(u"program", 2);
  EXPECT_FALSE(u->HasBreakpointAt(2));
  p->ToggleBreakpoint(u"program", 1);
  EXPECT_FALSE(u->HasBreakpointAt(1));
  p->ToggleBreakpoint(u"program", 0);
  EXPECT_TRUE(u->HasBreakpointAt(0));
  EXPECT_EQ(u->GetBreakpointAt(0)->PassCount, 0);
  p->RemoveBreakpoint(u"program", 0);
  p->RemoveBreakpoint(u"program", 0);
  EXPECT_EQ(u->GetBreakpointCount(), 0);
  // An unknown unit is made (empty) and gets nothing.
  p->RemoveBreakpoint(u"Other", 4);
  ASSERT_NE(p->UnitbyName(u"other"), nullptr);
  EXPECT_EQ(p->UnitbyName(u"other")->GetBreakpointCount(), 0);
  EXPECT_FALSE(p->HasCodeAt(u"nowhere", 0));
  EXPECT_EQ(p->AddBreakPoint(u"nowhere", 0, 0, u""), nullptr);
}

// Where each command stops next. A breakpoint on the first stop line starts
// each run; Watch shows i or n at each stop.
TEST_F(DebuggerTest, SteppingStopsWhereExpected) {
  using TCmd = std::function<void(THtScriptParser*)>;
  const TCmd over = [](THtScriptParser* p) { p->StepOver(); };
  const TCmd into = [](THtScriptParser* p) { p->TraceInto(); };
  const TCmd ret = [](THtScriptParser* p) { p->RunUntilReturn(); };
  const TCmd cont = [](THtScriptParser* p) { p->Continue(); };
  struct {
    const char* name;
    const char16_t* text;
    Integer breakLine;
    const char16_t* watch;
    std::vector<TCmd> commands;
    const char* stops;
  } cases[] = {
      // Over: the loop and its calls run through; each pass stops on line 15.
      {"over", kSteps, 13, u"i", {over, over, over, over, over, over, over}, "13/ 14/ 15/1 15/2 16/3 17/3"},
      // Into: from the loop line into sq, back to the loop, into sq again.
      {"into", kSteps, 15, u"n", {into, into, into, into}, "15 2/1 15 2/2 16"},
      // Into the recursion: every level's test, then the bottom's result.
      {"recursion", kSteps, 16, u"n", {into, into, into, into, into, into, into},
       "16 6/3 9/3 6/2 9/2 6/1 7/1 17"},
      // Until return: the callers have only their stores left (a target is
      // not a stop of its own), so the next stop is the main program's.
      {"return", kSteps, 7, u"n", {ret}, "7/1 17"},
      {"return one", kSteps, 2, u"i", {ret, ret, ret}, "2/1 15/2 2/2 16/3"},
      // Over at a function's last line stops in the caller; a breakpoint in a
      // call being stepped over stops there.
      {"over out", kSteps, 2, u"n", {over, over, cont}, "2/1 15 2/2"},
      // Run to cursor, twice the same line in the loop, then line 17.
      {"cursor", kSteps, 13, u"i",
       {[](THtScriptParser* p) { p->RuntoCursor(u"Program", 15); },
        [](THtScriptParser* p) { p->RuntoCursor(u"program", 15); },
        [](THtScriptParser* p) { p->RuntoCursor(u"PROGRAM", 17); }},
       "13/ 15/1 15/2 17/3"},
      // An exception pauses once, when the call that raised it fails (the line
      // is that of the last expression run).
      {"exception", kRaises, 6, u"", {into, cont}, "6 2 2"},
      {"exception over", kRaises, 6, u"", {over, over, over}, "6 2 8 10"},
      // At the pause the exception causes, the raising procedure's locals still read.
      {"exception locals", kRaisesWithLocal, 7, u"k", {into, into, cont}, "7 3/0 3/7 3/7"},
      // A statement appending several operands is one stop, stepped or at a breakpoint.
      {"appends into", kAppends, 4, u"i", {into, into, into}, "4/1 4/2 5/3"},
      {"appends break", kAppends, 4, u"i", {cont, cont}, "4/1 4/2"},
  };
  for (const auto& c : cases) {
    Hook->Stops.clear();
    Hook->Next = 0;
    Hook->Commands = c.commands;
    Hook->Watch = c.watch;
    auto p = Parsed(c.text);
    ASSERT_NE(p->AddBreakPoint(u"program", c.breakLine, 0, u""), nullptr) << c.name;
    gOut.clear();
    RunCaught(p.get());
    EXPECT_EQ(Hook->Stops, c.stops) << c.name;
    EXPECT_FALSE(p->Paused());
  }
}

TEST_F(DebuggerTest, PassCountsAndConditions) {
  const char16_t* text =
      u"var i, s: integer;\n"
      u"begin\n"
      u"  for i := 1 to 5 do\n"
      u"    s := s + i;\n"
      u"end;\n";
  struct {
    Integer pass;
    const char16_t* condition;
    const char* stops;
  } cases[] = {
      {0, u"", "3/1 3/2 3/3 3/4 3/5"},
      {3, u"", "3/3 3/4 3/5"},
      {0, u"i = 2", "3/2"},
      {0, u"(i mod 2) = 1", "3/1 3/3 3/5"},
      {4, u"i > 1", "3/4 3/5"},
      {0, u"i +* 2", ""},        // does not parse
      {0, u"unknownfn(i)", ""},  // raises
      {0, u"i", ""},             // not a truth value
  };
  Hook->Watch = u"i";
  for (const auto& c : cases) {
    Hook->Stops.clear();
    auto p = Parsed(text);
    THtBreakpoint* b = p->AddBreakPoint(u"program", 3, c.pass, c.condition);
    ASSERT_NE(b, nullptr);
    p->Run();
    EXPECT_EQ(Hook->Stops, c.stops) << c.pass << " " << U8(c.condition);
    EXPECT_EQ(b->Counter, 5);
    EXPECT_EQ(p->GetVar(u"s").AsInteger(), 15);
  }
}

TEST_F(DebuggerTest, HookEventsComeInOrder) {
  Hook->LogMessages = true;
  {
    auto p = Parsed(u"procedure later;\n"
                    u"begin\n"
                    u"  console.log('later');\n"
                    u"end;\n"
                    u"procedure fail;\n"
                    u"begin\n"
                    u"  raise Exception.Create('e');\n"
                    u"end;\n"
                    u"begin\n"
                    u"  console.log('x');\n"
                    u"  try\n"
                    u"    fail;\n"
                    u"  except\n"
                    u"  end;\n"
                    u"  later;\n"
                    u"end;\n");
    ASSERT_NE(p->AddBreakPoint(u"program", 9, 0, u""), nullptr);
    p->Run();
    Hook->Events += "| ";
    // A handler run later, as a host's event: no OnRun.
    p->RunFunction(u"later", {});
  }
  EXPECT_EQ(Hook->Events,
            "create run pause messages resume console:x exception pause messages resume console:later stop | "
            "function:later console:later destroy ");
}

TEST_F(DebuggerTest, InspectingWhilePaused) {
  Hook->Commands = {[](THtScriptParser* p) {
    // The innermost call's n first; the global n behind it.
    TExVariable* v = p->GetDebugVariable(u"N");
    ASSERT_NE(v, nullptr);
    gOut += "local " + U8(VarToStr(v->GetValue())) + "\n";
    gOut += "global " + U8(VarToStr(p->Vars()->GetVariable(u"n", false)->GetValue())) + "\n";
    EXPECT_EQ(p->GetDebugVariable(u"nothing"), nullptr);
    // Evaluating comes back to the pause without telling the hook.
    const size_t events = static_cast<TStepDebugger*>(ScriptDebugger())->Events.size();
    gOut += "eval " + U8(VarToStr(p->Evaluate(u"n * 10"))) + "\n";
    EXPECT_EQ(static_cast<TStepDebugger*>(ScriptDebugger())->Events.size(), events);
    EXPECT_TRUE(p->Paused());
    EXPECT_THROW(THtScriptParser::Free(p), EHtScriptException);
    // Run to first line does nothing while evaluating.
    p->SetDebuggerMode(sdmDisabled);
    p->RuntoFirstLine();
    EXPECT_EQ(p->DebuggerMode(), sdmDisabled);
    p->Continue();
  }};
  auto p = Parsed(u"var n: integer;\n"
                  u"procedure f(n: integer);\n"
                  u"begin\n"
                  u"  print(n);\n"
                  u"end;\n"
                  u"begin\n"
                  u"  n := 1;\n"
                  u"  f(7);\n"
                  u"end;\n");
  p->AddBreakPoint(u"program", 3, 0, u"");
  gOut.clear();
  p->Run();
  EXPECT_EQ(gOut, "local 7\nglobal 1\neval 70\n7\n");
}

// A script function on a worker thread stops at a breakpoint and waits there
// (the main thread's hook is never asked); the parser refuses to be freed
// meanwhile; Continue from the main thread lets it end.
TEST_F(DebuggerTest, WorkerWaitsAtBreakpoint) {
  auto* p = Parsed(u"function f(a: integer): integer;\n"
                   u"begin\n"
                   u"  result := a + 1;\n"
                   u"end;\n")
                .release();
  ASSERT_NE(p->AddBreakPoint(u"program", 2, 0, u""), nullptr);
  std::atomic<Integer> result{0};
  std::thread worker([&] { result = p->RunFunction(u"f", {Variant(Integer(4))}).AsInteger(); });
  for (Integer i = 0; i < 500 && !p->Paused(); ++i) Sleep(10);
  ASSERT_TRUE(p->Paused());
  EXPECT_EQ(p->CurrentLine(), 2);
  EXPECT_THROW(THtScriptParser::Free(p), EHtScriptException);
  Sleep(30);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Hook->Stops, "");  // ProcessMessages is for the main thread only
  p->Continue();
  worker.join();
  EXPECT_EQ(result, 5);
  THtScriptParser::Free(p);
}

// Stepping commands from another thread while the script runs: either they
// stop it (and the main loop's hook resumes) or they come too late.
TEST_F(DebuggerTest, CommandsFromAnotherThreadWhileRunning) {
  auto p = Parsed(u"var i, s: integer;\n"
                  u"begin\n"
                  u"  for i := 1 to 60000 do\n"
                  u"    s := s + i;\n"
                  u"end;\n");
  std::atomic<bool> done{false};
  std::thread t([&] {
    for (Integer k = 0; !done; ++k) {
      switch (k % 4) {
        case 0: p->StepOver(); break;
        case 1: p->TraceInto(); break;
        case 2: p->RunUntilReturn(); break;
        default: p->Continue();
      }
    }
  });
  p->Run();
  done = true;
  t.join();
  EXPECT_EQ(p->GetVar(u"s").AsInteger(), 1800030000);
}

TEST_F(DebuggerTest, FailingHooksNeverLeaveTheScriptPaused) {
  struct TFailing : THtScriptDebugger {
    Integer where;
    explicit TFailing(Integer w) : where(w) {}
    void OnPause(THtScriptParser*) override {
      if (where == 0) throw Exception(u"pause failed");
    }
    void ProcessMessages(THtScriptParser* P) override {
      if (where == 1) throw Exception(u"messages failed");
      P->Continue();
    }
    void OnResume(THtScriptParser*) override {
      if (where == 2) throw Exception(u"resume failed");
    }
  };
  for (Integer where = 0; where < 3; ++where) {
    SetScriptDebugger(new TFailing(where));
    auto* p = Parsed(u"print(1);\nprint(2);\n").release();
    p->AddBreakPoint(u"program", 1, 0, u"");
    gOut.clear();
    RunCaught(p);
    EXPECT_EQ(gOut, "1\nerror\n") << where;
    EXPECT_FALSE(p->Paused());
    THtScriptParser::Free(p);
  }
  // Without a hook nothing stops: breakpoints and stepping modes are inert.
  SetScriptDebugger(nullptr);
  auto p = Parsed(u"print(1);\nprint(2);\n");
  p->AddBreakPoint(u"program", 1, 0, u"");
  p->RuntoFirstLine();
  gOut.clear();
  p->Run();
  EXPECT_EQ(gOut, "1\n2\n");
  Hook = nullptr;
}
