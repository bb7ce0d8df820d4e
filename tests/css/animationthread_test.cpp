#include "css/animationthread.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <fstream>
#include <cstdlib>
#include <mutex>
#include <random>
#include <vector>

#include "rtl/debugoutput.h"
#include "rtl/sysutils.h"
#include "rtl/timing.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

double Ms(SteadyClock::time_point a, SteadyClock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double ThreadCPUms() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

class TFakeDoc : public TObject {
 public:
  std::atomic<int> Animated{0}, Repainted{0};
  std::atomic<bool> Raise{false}, Drop{false}, Change{false}, UnregisterSelf{false};
  std::atomic<int> RaiseOneIn{0};
};

// What the document engine's thread does, reduced to counters.
class TFakeAnimationThread : public TBaseAnimationThread {
 public:
  ~TFakeAnimationThread() override { Shutdown(); }

  std::mutex Lock;
  std::vector<Integer> Elapsed;
  std::vector<SteadyClock::time_point> Calls;
  std::atomic<double> CPUms{0};
  std::atomic<bool> RepaintOffMain{false};
  std::mt19937 Rng{5};

 protected:
  bool AnimateDoc(TObject* ADoc, Integer AElapsed, bool& AChanged) override {
    auto* d = static_cast<TFakeDoc*>(ADoc);
    {
      std::lock_guard<std::mutex> g(Lock);
      Elapsed.push_back(AElapsed);
      Calls.push_back(SteadyClock::now());
    }
    CPUms = ThreadCPUms();
    d->Animated++;
    if (d->UnregisterSelf) UnregisterDoc(d);
    if (d->Raise || (d->RaiseOneIn > 0 && Rng() % d->RaiseOneIn == 0)) throw Exception(u"doc failed");
    if (d->Change) AChanged = true;
    return !d->Drop;
  }
  void RepaintDoc(TObject* ADoc) override {
    if (!IsMainThread()) RepaintOffMain = true;
    static_cast<TFakeDoc*>(ADoc)->Repainted++;
  }
};

// Waits (running the main thread's queue) until Cond holds or Timeout ms passed.
template <class F>
bool WaitUntil(F Cond, int Timeout = 3000) {
  const auto end = SteadyClock::now() + std::chrono::milliseconds(Timeout);
  while (!Cond()) {
    if (SteadyClock::now() > end) return false;
    CheckSynchronize(5);
  }
  return true;
}

struct TCounter {
  std::atomic<int> Calls{0};
  std::atomic<int> MinElapsed{INT32_MAX};
  bool Raise = false;
  void Tick(Integer Ms) {
    Calls++;
    if (Ms < MinElapsed) MinElapsed = Ms;
    if (Raise) throw Exception(u"callback failed");
  }
};

TEST(AnimationThread, RegistrationBeforeTheFirstTick) {
  TFakeDoc a, b;  // declared first: they outlive the thread that calls them
  TFakeAnimationThread t;
  EXPECT_EQ(t.Step, 10);
  t.RegisterDoc(&a);
  t.RegisterDoc(&a);
  t.RegisterDoc(&b);
  t.UnregisterDoc(&b);
  t.RegisterDoc(&b);  // cancels the pending removal
  EXPECT_EQ(t.Docs.LockList()->Count(), 2);
  t.Docs.UnlockList();
  EXPECT_EQ(t.Unr.Count(), 0);
  t.Start();
  EXPECT_TRUE(WaitUntil([&] { return a.Animated > 2 && b.Animated > 2; }));
  std::ifstream comm("/proc/self/task/" + std::to_string(t.ThreadID()) + "/comm");
  std::string name;
  std::getline(comm, name);
  EXPECT_EQ(name, "HTAnimation");
  // Callbacks get at least Step, documents at least 1.
  std::lock_guard<std::mutex> g(t.Lock);
  for (Integer e : t.Elapsed) EXPECT_GE(e, 1);
}

TEST(AnimationThread, DocumentsLeave) {
  TFakeDoc self, dropped, kept;
  TFakeAnimationThread t;
  self.UnregisterSelf = true;
  dropped.Drop = true;
  t.RegisterDoc(&self);
  t.RegisterDoc(&dropped);
  t.RegisterDoc(&kept);
  t.Start();
  EXPECT_TRUE(WaitUntil([&] { return kept.Animated > 5; }));
  EXPECT_EQ(self.Animated, 1);  // unregistered during its own call
  EXPECT_EQ(dropped.Animated, 1);
  TList* docs = t.Docs.LockList();
  EXPECT_EQ(docs->Count(), 1);
  EXPECT_EQ(docs->Items(0), &kept);
  t.Docs.UnlockList();
  t.UnregisterDoc(&kept);
  const int n = kept.Animated;
  CheckSynchronize(50);
  Sleep(50);
  EXPECT_EQ(kept.Animated, n);
}

// Documents freed while the thread waits leave their address in the pending
// removals, once per document; a new document made at that address is kept.
TEST(AnimationThread, ARegistrationOutlivesEarlierRemovalsOfItsAddress) {
  TFakeDoc doc;
  TFakeAnimationThread t;
  t.UnregisterDoc(&doc);
  t.UnregisterDoc(&doc);
  t.RegisterDoc(&doc);
  t.Start();
  EXPECT_TRUE(WaitUntil([&] { return doc.Animated > 3; }));
  t.UnregisterDoc(&doc);
}

TEST(AnimationThread, Callbacks) {
  TCounter twice, raising, once;
  TFakeAnimationThread t;
  raising.Raise = true;
  t.Subscribe(TickMethod<&TCounter::Tick>(&twice));
  t.Subscribe(TickMethod<&TCounter::Tick>(&raising));
  t.Subscribe(TickMethod<&TCounter::Tick>(&twice));
  t.Subscribe(TickMethod<&TCounter::Tick>(&once));
  t.Start();
  EXPECT_TRUE(WaitUntil([&] { return once.Calls >= 5; }));
  EXPECT_EQ(raising.Calls, 1);  // dropped after raising; the others ran on
  EXPECT_GE(twice.Calls, 2 * once.Calls - 2);
  EXPECT_GE(once.MinElapsed, 10);
  t.Unsubscribe(TickMethod<&TCounter::Tick>(&twice));
  t.Unsubscribe(TickMethod<&TCounter::Tick>(&once));
  Sleep(40);
  const int a = twice.Calls, b = once.Calls;
  Sleep(60);
  EXPECT_GT(twice.Calls, a);  // one of the two subscriptions remains
  EXPECT_EQ(once.Calls, b);
  TList* procs = t.Procs.LockList();
  EXPECT_EQ(procs->Count(), 1);
  t.Procs.UnlockList();
}

TEST(AnimationThread, DisabledTouchesNothing) {
  TFakeDoc d;
  TCounter c;
  TFakeAnimationThread t;
  t.Disabled = true;
  t.RegisterDoc(&d);
  t.Subscribe(TickMethod<&TCounter::Tick>(&c));
  t.Start();
  Sleep(60);
  EXPECT_EQ(d.Animated, 0);
  EXPECT_EQ(c.Calls, 0);
  t.Disabled = false;
  EXPECT_TRUE(WaitUntil([&] { return d.Animated > 0 && c.Calls > 0; }));
}

TEST(AnimationThread, ChangedDocumentsRepaintOnTheMainThread) {
  TFakeDoc changed, still, leaving;
  TFakeAnimationThread t;
  changed.Change = true;
  t.RegisterDoc(&changed);
  t.RegisterDoc(&still);
  t.Start();
  EXPECT_TRUE(WaitUntil([&] { return changed.Repainted > 2; }));
  EXPECT_FALSE(t.RepaintOffMain);
  EXPECT_GT(still.Repainted, 0);  // the pass repaints every document; each decides
  // A document waiting for removal is skipped.
  t.Disabled = true;
  Sleep(30);
  CheckSynchronize(0);
  t.UnregisterDoc(&still);
  const int n = still.Repainted;
  t.RepaintDocs();
  EXPECT_EQ(still.Repainted, n);
  // Terminating stops the pass.
  t.Terminate();
  const int m = changed.Repainted;
  t.RepaintDocs();
  EXPECT_EQ(changed.Repainted, m);
}

// A failing tick logs one line and the next follows at once, but never twice in a
// row: a document that always raises still lets the thread sleep.
TEST(AnimationThread, RaisingDocumentDoesNotSpin) {
  std::mutex lock;
  std::vector<String> lines;
  auto old = SetDebugOutputSink([&](const String& S) {
    std::lock_guard<std::mutex> g(lock);
    lines.push_back(S);
  });
  {
    TFakeDoc bad;
    TFakeAnimationThread t;
    bad.Raise = true;
    t.RegisterDoc(&bad);
    const auto start = SteadyClock::now();
    t.Start();
    Sleep(400);
    t.Shutdown();
    const double wall = Ms(start, SteadyClock::now());
    std::lock_guard<std::mutex> g(t.Lock);
    ASSERT_GT(t.Calls.size(), 10u);
    int quick = 0;
    for (size_t i = 2; i < t.Calls.size(); ++i) {
      const double g1 = Ms(t.Calls[i - 2], t.Calls[i - 1]), g2 = Ms(t.Calls[i - 1], t.Calls[i]);
      EXPECT_TRUE(g1 >= 9.5 || g2 >= 9.5) << i << ": " << g1 << " " << g2;
      if (g2 < 5) ++quick;
    }
    EXPECT_GT(quick, 0);  // the skipped sleep
    EXPECT_LT(t.CPUms / wall, 0.25);
    std::lock_guard<std::mutex> g2(lock);
    EXPECT_EQ(lines.size(), t.Calls.size());
    for (const String& l : lines) EXPECT_EQ(l, u"HtAnimationThread: doc failed");
  }
  SetDebugOutputSink(old);
}

// Documents register, unregister and raise while callbacks come and go, from the
// main thread and another one (run under -fsanitize=thread for races).
// VM_ANIMATION_STRESS_MS sets the length (default 1000).
TEST(AnimationThread, Stress) {
  auto old = SetDebugOutputSink([](const String&) {});
  const char* env = std::getenv("VM_ANIMATION_STRESS_MS");
  const int total = env ? std::atoi(env) : 1000;
  TCounter ticks;
  TFakeAnimationThread t;
  t.Subscribe(TickMethod<&TCounter::Tick>(&ticks));
  t.Start();
  ASSERT_TRUE(WaitUntil([&] { return ticks.Calls >= 2; }));
  std::vector<std::unique_ptr<TFakeDoc>> docs;
  for (int i = 0; i < 8; ++i) {
    docs.push_back(std::make_unique<TFakeDoc>());
    docs.back()->RaiseOneIn = 20;
    docs.back()->Change = i % 2 == 0;
  }
  std::atomic<bool> stop{false};
  std::vector<std::unique_ptr<TCounter>> counters(16);
  for (auto& c : counters) c = std::make_unique<TCounter>();
  std::thread other([&] {
    std::mt19937 rng(11);
    while (!stop) {
      TCounter* c = counters[rng() % 8].get();
      if (rng() % 2)
        t.Subscribe(TickMethod<&TCounter::Tick>(c));
      else
        t.Unsubscribe(TickMethod<&TCounter::Tick>(c));
      Sleep(1);
    }
  });
  std::mt19937 rng(3);
  const auto end = SteadyClock::now() + std::chrono::milliseconds(total);
  while (SteadyClock::now() < end) {
    TFakeDoc* d = docs[rng() % docs.size()].get();
    switch (rng() % 4) {
      case 0: t.RegisterDoc(d); break;
      case 1: t.UnregisterDoc(d); break;
      case 2: t.Subscribe(TickMethod<&TCounter::Tick>(counters[8 + rng() % 8].get())); break;
      default: t.Unsubscribe(TickMethod<&TCounter::Tick>(counters[8 + rng() % 8].get()));
    }
    CheckSynchronize(2);
  }
  stop = true;
  other.join();
  t.Shutdown();
  std::lock_guard<std::mutex> g(t.Lock);
  EXPECT_GT(t.Elapsed.size(), 20u);
  for (Integer e : t.Elapsed) EXPECT_GE(e, 10);
  EXPECT_GE(ticks.MinElapsed, 10);
  SetDebugOutputSink(old);
}

}  // namespace

namespace {

long WakeUps(TThreadID Tid) {
  std::ifstream f("/proc/self/task/" + std::to_string(Tid) + "/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

// With nothing registered the thread sleeps until a registration (a 10 ms poll
// would wake it 20 times here); the first tick after waking does not count the
// idle time as elapsed.
TEST(AnimationThread, AtRestItWaitsForARegistration) {
  TFakeDoc d;
  TFakeAnimationThread t;
  t.Start();
  Sleep(30);
  const long before = WakeUps(t.ThreadID());
  Sleep(200);
  EXPECT_LE(WakeUps(t.ThreadID()) - before, 2);
  t.RegisterDoc(&d);
  EXPECT_TRUE(WaitUntil([&] { return d.Animated > 0; }));
  std::lock_guard<std::mutex> g(t.Lock);
  ASSERT_FALSE(t.Elapsed.empty());
  EXPECT_LT(t.Elapsed.front(), 100);
}

}  // namespace
