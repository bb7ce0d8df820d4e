// Asynchronous calls: delays, cancellation, results handed to After, and a parser
// that goes while calls are pending. Calls reach scripts only through the
// main-thread queue, which the tests drain.
#include <gtest/gtest.h>

#include <chrono>

#include "rtl/objecthandles.h"
#include "rtl/threads.h"
#include "script/script_init.h"
#include "scripttest.h"

namespace {

using namespace scripttest;
using Clock = std::chrono::steady_clock;

// Drains the main-thread queue until Done holds or two seconds passed.
template <class F>
bool PumpUntil(F Done) {
  const auto end = Clock::now() + std::chrono::seconds(2);
  while (!Done()) {
    if (Clock::now() > end) return false;
    CheckSynchronize(5);
  }
  return true;
}

void PumpFor(Integer Ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(Ms);
  while (Clock::now() < end) CheckSynchronize(5);
}

class AsyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeScript();
    gOut.clear();
  }
  std::unique_ptr<THtScriptParser> Make(const String& Text) {
    auto p = std::make_unique<THtScriptParser>(Text);
    p->RegisterMagicFunc(u"print", Print, -1, u"");
    return p;
  }
};

}  // namespace

TEST_F(AsyncTest, SetTimeoutCallsOnceAfterTheDelay) {
  auto p = Make(u"procedure Tick; begin print('tick') end; begin t := SetTimeout(@Tick, 40) end;");
  const auto start = Clock::now();
  p->Run();
  EXPECT_EQ(gOut, "");  // not before the queue is drained
  ASSERT_TRUE(PumpUntil([&] { return !gOut.empty(); }));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(35));
  EXPECT_EQ(gOut, "tick\n");
  EXPECT_EQ(p->ThreadCount(), 0);

  // A second call with the same function replaces the pending one.
  gOut.clear();
  p->RunFunction(u"tick", {});
  gOut.clear();
  p->Evaluate(u"SetTimeout(@Tick, 30)");
  p->Evaluate(u"SetTimeout(@Tick, 30)");
  ASSERT_TRUE(PumpUntil([&] { return p->ThreadCount() == 0; }));
  PumpFor(50);
  EXPECT_EQ(gOut, "tick\n");
}

TEST_F(AsyncTest, ClearIntervalCancelsAndEndsTheDelay) {
  auto p = Make(u"procedure Tick; begin print('tick') end;"
                u"begin t := SetTimeout(@Tick, 10000); ClearInterval(t); ClearInterval(nil); end;");
  p->Run();
  const Int64 h = ObjectToHandle(p->GetObj(u"t"));
  // The thread ends at once and frees itself; nothing is called.
  ASSERT_TRUE(PumpUntil([&] { return HandleToObject(h) == nullptr; }));
  EXPECT_EQ(p->ThreadCount(), 0);
  EXPECT_EQ(gOut, "");
  // The value of a finished call is nil: clearing it does nothing.
  p->Evaluate(u"ClearInterval(t)");
}

TEST_F(AsyncTest, AsyncHandsTheResultToAfter) {
  auto p = Make(u"function Work(n: integer): integer; begin print('work ', n); Result := n + 3 end;"
                u"procedure Done(n, r: integer); begin print('done ', n, ' ', r) end;"
                u"procedure Quiet(n: integer); begin print('quiet ', n) end;"
                u"begin Async(@Work, @Done, 2); Async(@Quiet, @Done, [7]); end;");
  p->Run();
  EXPECT_EQ(gOut, "");
  ASSERT_TRUE(PumpUntil([&] { return p->ThreadCount() == 0; }));
  PumpFor(20);
  // The procedure's call never reaches After; the first call was replaced by the
  // second (same After) before it ended, so nothing else is called either.
  EXPECT_NE(gOut.find("work 2\n"), std::string::npos);
  EXPECT_NE(gOut.find("quiet 7\n"), std::string::npos);
  EXPECT_EQ(gOut.find("done"), std::string::npos);

  gOut.clear();
  p->Evaluate(u"Async(@Work, @Done, 2)");
  ASSERT_TRUE(PumpUntil([&] { return p->ThreadCount() == 0; }));
  EXPECT_EQ(gOut, "work 2\ndone 2 5\n");
}

TEST_F(AsyncTest, AParserThatGoesEndsItsCalls) {
  auto p = Make(u"procedure Tick; begin print('tick') end;"
                u"function Work: integer; begin print('work'); Result := 1 end;"
                u"begin t := SetTimeout(@Tick, 10000); Async(@Work, @Tick); end;");
  p->Run();
  const Int64 h = ObjectToHandle(p->GetObj(u"t"));
  p.reset();
  ASSERT_TRUE(PumpUntil([&] { return HandleToObject(h) == nullptr; }));
  PumpFor(20);
  EXPECT_EQ(gOut, "");
}

TEST_F(AsyncTest, BadArgumentsAreScriptErrors) {
  struct {
    const char16_t* text;
    const char* error;
  } cases[] = {
      {u"Async(1, @P);", "Object instance expected"},
      {u"Async(x, @P);", "Object x is null"},
      {u"SetTimeout(@P);", "Parameter count mismatch for function SetTimeout. Expected 2 found 1"},
      {u"ClearInterval(5);", "Variant is not of object type"},
      {u"SetTimeout(TObject.Create, 10);", "Invalid class typecast"},
  };
  for (const auto& c : cases) {
    auto p = Make(String(u"procedure P; begin end; var x: TObject; begin ") + c.text + u" end;");
    std::string err;
    try {
      p->Run();
    } catch (const Exception& e) {
      err = U8(e.Message());
    }
    EXPECT_EQ(err.substr(0, std::string(c.error).size()), c.error) << U8(c.text) << ": " << err;
    EXPECT_EQ(p->ThreadCount(), 0) << U8(c.text);
  }
}
