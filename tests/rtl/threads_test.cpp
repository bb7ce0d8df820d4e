/*
 * Exercises threads, the calls they hand to the main thread, events, critical sections and the
 * locked list. TFuncThread runs a lambda as its Execute, and most lambdas write what they saw to
 * locals of the test, which are read after WaitFor or an event. Calls that a worker synchronizes
 * or queues run when the main thread drains them, in CheckSynchronize or while it waits in
 * WaitFor, so which wait a test uses matters.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "rtl/threads.h"

namespace {

// A thread that runs a function given to it.
class TFuncThread : public TThread {
 public:
  // The function gets the thread itself, so that it can call the members the using declarations
  // below make public. Whatever it captures by reference must outlive the thread.
  explicit TFuncThread(std::function<void(TFuncThread*)> f) : f_(std::move(f)) {}
  using TThread::Queue;
  using TThread::SetReturnValue;
  using TThread::Synchronize;

 protected:
  void Execute() override { f_(this); }

 private:
  std::function<void(TFuncThread*)> f_;
};

// Reads the name Linux keeps for the thread. The entry exists only while the thread lives, so the
// worker reads its own name before it ends. If the file can't be opened the result is empty.
std::string ThreadName(TThreadID id) {
  std::ifstream f("/proc/self/task/" + std::to_string(id) + "/comm");
  std::string s;
  std::getline(f, s);
  return s;
}

TEST(TThread, RunsExecuteOnItsOwnThread) {
  EXPECT_TRUE(IsMainThread());
  EXPECT_EQ(TThread::CurrentThread(), nullptr);
  // The defaults are the opposite of what is expected, so the test fails if the function never
  // ran.
  struct Seen {
    TThread* current = nullptr;
    bool main = true;
    TThreadID id = 0;
    std::string name;
  } seen;
  TFuncThread t([&](TFuncThread* self) {
    seen.current = TThread::CurrentThread();
    seen.main = IsMainThread();
    seen.id = GetCurrentThreadId();
    // The prefix takes 10 bytes and each accented letter 2 in UTF-8. Two of them reach 14, and a
    // third would need 16.
    TThread::NameThreadForDebugging(u"vm-worker-\u00e9\u00e9\u00e9\u00e9-long");
    seen.name = ThreadName(seen.id);
    self->SetReturnValue(42);
  });
  EXPECT_FALSE(t.Started());
  t.Start();
  EXPECT_NE(t.ThreadID(), 0u);
  EXPECT_EQ(t.WaitFor(), 42);
  EXPECT_TRUE(t.Finished());
  EXPECT_EQ(seen.current, &t);
  EXPECT_FALSE(seen.main);
  EXPECT_EQ(seen.id, t.ThreadID());
  EXPECT_NE(seen.id, MainThreadID());
  // 15 bytes at most, never half a character.
  EXPECT_EQ(seen.name, "vm-worker-\xC3\xA9\xC3\xA9");
  EXPECT_EQ(t.WaitFor(), 42);  // waiting again is harmless
  // A thread object runs once; it can't be started again after it has finished.
  EXPECT_THROW(t.Start(), EThread);
  EXPECT_FALSE(t.FatalException());
}

TEST(TThread, TerminateWaitForAndFreeing) {
  TEvent running;
  auto* t = new TFuncThread([&](TFuncThread* self) {
    running.SetEvent();
    // Nothing signals this event, so the wait is a pause of a millisecond between looks at
    // Terminated.
    TEvent never;
    while (!self->Terminated()) never.WaitFor(1);
  });
  t->Start();
  // Makes sure the loop is running before the delete below has to stop it.
  ASSERT_EQ(running.WaitFor(5000), wrSignaled);
  delete t;  // terminates the loop and waits for it

  // An exception that escapes Execute ends the thread and is kept.
  TFuncThread failing([](TFuncThread*) { throw EConvertError(u"bad"); });
  failing.Start();
  // WaitFor returns normally although Execute failed; the exception is found only through
  // FatalException.
  failing.WaitFor();
  ASSERT_TRUE(failing.FatalException());
  try {
    std::rethrow_exception(failing.FatalException());
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"bad");
  }

  TFuncThread never([](TFuncThread*) {});
  EXPECT_THROW(never.WaitFor(), EThread);  // not started
  TThread* terminated = new TFuncThread([](TFuncThread*) { ADD_FAILURE() << "ran after Terminate"; });
  // Terminated before its start, the thread never enters Execute, yet Start and WaitFor still
  // work.
  terminated->Terminate();
  terminated->Start();
  terminated->WaitFor();
  delete terminated;
}

TEST(TThread, SynchronizeRunsOnTheMainThreadAndReturnsItsErrors) {
  std::vector<std::string> log;
  String error;
  // The worker blocks in Synchronize until the main thread has run the call, so log needs no lock
  // and the entries keep their order.
  TFuncThread t([&](TFuncThread* self) {
    for (int i = 0; i < 3; ++i)
      self->Synchronize([&, i] { log.push_back((IsMainThread() ? "main " : "other ") + std::to_string(i)); });
    try {
      // Raised on the main thread, the exception comes out of Synchronize in the worker, where it
      // is caught.
      TThread::Synchronize(self, [] { throw EListError(u"from main"); });
    } catch (const EListError& e) {
      error = e.Message();
    }
  });
  t.Start();
  t.WaitFor();  // runs the calls while it waits
  EXPECT_EQ(log, (std::vector<std::string>{"main 0", "main 1", "main 2"}));
  EXPECT_EQ(error, u"from main");
  // On the main thread a call runs at once.
  bool ran = false;
  TThread::Synchronize(nullptr, [&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(TThread, QueueWaitsForCheckSynchronize) {
  int wakes = 0;
  SetWakeMainThread([&] { ++wakes; });
  std::vector<int> order;
  // Waiting on events, not WaitFor: WaitFor on the main thread runs queued calls.
  TEvent queuedA, queuedB;
  TFuncThread a([&](TFuncThread* self) {
    // The counter is captured by value because the call runs later, when the loop has moved on.
    for (int i = 1; i <= 3; ++i) self->Queue([&, i] { order.push_back(i); });
    queuedA.SetEvent();
  });
  TFuncThread b([&](TFuncThread* self) {
    self->Queue([&] { order.push_back(99); });
    queuedB.SetEvent();
  });
  a.Start();
  b.Start();
  ASSERT_EQ(queuedA.WaitFor(5000), wrSignaled);
  ASSERT_EQ(queuedB.WaitFor(5000), wrSignaled);
  EXPECT_TRUE(order.empty());  // nothing runs until the main thread drains the queue
  // Three calls from a and one from b.
  EXPECT_EQ(wakes, 4);
  // Drops what b has queued, so 99 never reaches order.
  TThread::RemoveQueuedEvents(&b);
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // False means that there was nothing to run.
  EXPECT_FALSE(CheckSynchronize());
  a.WaitFor();
  b.WaitFor();

  // An exception from a queued call reaches the caller; later calls stay queued.
  TEvent queuedC;
  TFuncThread c([&](TFuncThread* self) {
    self->Queue([] { throw EAbort(u"stop"); });
    self->Queue([&] { order.push_back(4); });
    queuedC.SetEvent();
  });
  c.Start();
  ASSERT_EQ(queuedC.WaitFor(5000), wrSignaled);
  // The call that raised has left the queue, so the next drain goes on with the one after it.
  EXPECT_THROW(CheckSynchronize(), EAbort);
  EXPECT_TRUE(CheckSynchronize());
  EXPECT_EQ(order.back(), 4);
  c.WaitFor();

  // With a timeout CheckSynchronize waits for a call to arrive.
  TEvent go;
  TFuncThread d([&](TFuncThread* self) {
    // Holds the thread back until the main thread is about to wait, so that the call may arrive
    // during the wait.
    go.WaitFor();
    self->Queue([&] { order.push_back(5); });
  });
  d.Start();
  go.SetEvent();
  while (!CheckSynchronize(5000)) {
  }
  EXPECT_EQ(order.back(), 5);
  d.WaitFor();

  // Only the main thread drains the queue; on it, Queue runs at once.
  String message;
  TFuncThread e([&](TFuncThread*) {
    try {
      CheckSynchronize();
    } catch (const EThread& ex) {
      message = ex.Message();
    }
  });
  e.Start();
  e.WaitFor();
  // Only the beginning is compared, because the thread's number follows.
  EXPECT_TRUE(message.starts_with(u"CheckSynchronize called from thread $")) << ToUTF8(message);
  TThread::Queue(nullptr, [&] { order.push_back(6); });
  EXPECT_EQ(order.back(), 6);
  // The hook refers to a local counter, so it must be removed before the test returns.
  SetWakeMainThread(nullptr);
}

TEST(TThread, FreeOnTerminateAndOnTerminate) {
  struct TNoted : TFuncThread {
    using TFuncThread::TFuncThread;
    // Runs on a thread other than the test's, hence the atomic flag. It lives outside the object,
    // so it can still be read once the object is gone.
    ~TNoted() override { *freed = true; }
    std::atomic<bool>* freed = nullptr;
  };
  std::atomic<bool> freed = false;
  bool terminatedOnMain = false, proc = false;
  auto* t = new TNoted([](TFuncThread*) {});
  t->freed = &freed;
  // After Start the object may be deleted at any moment, so flag, handler and this setting all
  // come first, and the test doesn't use the pointer after the handler has run.
  t->SetFreeOnTerminate(true);
  t->OnTerminate = [&](TObject* sender) {
    EXPECT_EQ(sender, t);
    terminatedOnMain = IsMainThread();
  };
  t->Start();
  // OnTerminate waits for the main thread; then the thread frees itself.
  while (!terminatedOnMain) CheckSynchronize(5000);
  TEvent done;
  TThread* anon = TThread::CreateAnonymousThread([&] {
    proc = true;
    done.SetEvent();
  });
  anon->Start();
  EXPECT_EQ(done.WaitFor(5000), wrSignaled);
  EXPECT_TRUE(proc);
  // The self-freeing thread is gone once its destructor ran; give it the time it needs.
  for (int i = 0; i < 5000 && !freed; ++i) TEvent().WaitFor(1);
  EXPECT_TRUE(freed);
}

TEST(TEvent, ManualAndAutomaticReset) {
  struct Step {
    const char* what;
    bool manual;
    std::vector<char> ops;  // s: SetEvent, r: ResetEvent, w: WaitFor(0) expecting signalled, t: timeout
  } steps[] = {
      {"manual stays set", true, {'t', 's', 'w', 'w', 'r', 't'}},
      {"auto lets one through", false, {'t', 's', 'w', 't', 's', 'r', 't'}},
  };
  // A manual event stays set through both waits until it is reset. An automatic one is used up by
  // the first wait, so the next times out, and ResetEvent takes back a signal nobody has waited
  // for.
  for (const Step& s : steps) {
    TEvent e(s.manual, false);
    int i = 0;
    for (char op : s.ops) {
      switch (op) {
        case 's': e.SetEvent(); break;
        case 'r': e.ResetEvent(); break;
        case 'w': EXPECT_EQ(e.WaitFor(0), wrSignaled) << s.what << " op " << i; break;
        case 't': EXPECT_EQ(e.WaitFor(0), wrTimeout) << s.what << " op " << i; break;
      }
      ++i;
    }
  }
  TEvent initially(true, true);
  EXPECT_EQ(initially.WaitFor(0), wrSignaled);
  TEvent late;
  EXPECT_EQ(late.WaitFor(20), wrTimeout);
  // A signal from another thread releases a waiter.
  TEvent ping(false), pong(false);
  TFuncThread t([&](TFuncThread*) {
    for (int i = 0; i < 100; ++i) {
      ping.WaitFor();
      pong.SetEvent();
    }
  });
  t.Start();
  for (int i = 0; i < 100; ++i) {
    ping.SetEvent();
    ASSERT_EQ(pong.WaitFor(5000), wrSignaled);
  }
  t.WaitFor();
}

TEST(TCriticalSection, RecursiveAndExclusive) {
  TCriticalSection cs;
  cs.Enter();
  cs.Enter();  // the owner may enter again
  // Starts as true, so the test also fails if the probe never ran.
  bool other = true;
  TFuncThread probe([&](TFuncThread*) { other = cs.TryEnter(); });
  probe.Start();
  probe.WaitFor();
  EXPECT_FALSE(other);
  // The section is free for others only after as many Leave calls as Enter calls.
  cs.Leave();
  cs.Leave();
  EXPECT_TRUE(cs.TryEnter());
  cs.Leave();

  // A plain integer: only the lock keeps increments from being lost, and 4 times 20000 must come
  // out exactly.
  long counter = 0;
  std::vector<std::unique_ptr<TFuncThread>> workers;
  for (int w = 0; w < 4; ++w) {
    workers.push_back(std::make_unique<TFuncThread>([&](TFuncThread*) {
      for (int i = 0; i < 20000; ++i) {
        cs.Acquire();
        ++counter;
        cs.Release();
      }
    }));
    workers.back()->Start();
  }
  for (auto& w : workers) w->WaitFor();
  EXPECT_EQ(counter, 80000);
}

TEST(TThreadList, DuplicatesAndLocking) {
  // Only the addresses are used as items; the values are never read.
  int a, b;
  struct Case {
    TDuplicates dup;
    Integer count;
    bool raises;
  } cases[] = {{dupIgnore, 2, false}, {dupAccept, 3, false}, {dupError, 2, true}};
  for (const Case& c : cases) {
    TThreadList list;
    list.SetDuplicates(c.dup);
    list.Add(&a);
    list.Add(&b);
    if (c.raises) {
      try {
        list.Add(&a);
        ADD_FAILURE();
      } catch (const EListError& e) {
        // The message goes on with the item's address, which changes from run to run, so only its
        // beginning is compared.
        EXPECT_TRUE(e.Message().starts_with(u"List does not allow duplicates ($0")) << ToUTF8(e.Message());
      }
    } else {
      list.Add(&a);
    }
    // LockList hands out the inner list, which may be used only until UnlockList.
    TList* l = list.LockList();
    EXPECT_EQ(l->Count(), c.count) << c.dup;
    list.UnlockList();
  }
  TThreadList shared;
  shared.SetDuplicates(dupAccept);
  std::vector<std::unique_ptr<TFuncThread>> workers;
  for (int w = 0; w < 4; ++w) {
    workers.push_back(std::make_unique<TFuncThread>([&](TFuncThread*) {
      for (int i = 0; i < 1000; ++i) shared.Add(&a);
    }));
    workers.back()->Start();
  }
  for (auto& w : workers) w->WaitFor();
  // All threads add the same pointer, which dupAccept allows, so 4 times 1000 entries are
  // expected. The lock taken inside the check is released on the next line.
  EXPECT_EQ(shared.LockList()->Count(), 4000);
  shared.UnlockList();
  shared.Remove(&a);
  shared.Clear();
  EXPECT_EQ(shared.LockList()->Count(), 0);
  shared.UnlockList();
}

}  // namespace
