// Threads, the main-thread call queue, locks and events.
//
// Work done for the main thread (Synchronize, Queue) waits in one queue that the
// main thread drains with CheckSynchronize: the GUI loop does so when the wake
// hook tells it something is queued, tests call it directly.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "rtl/lists.h"

// Kernel thread ids; the main thread's id is the process id.
using TThreadID = uint32_t;
TThreadID GetCurrentThreadId();
TThreadID MainThreadID();
bool IsMainThread();

inline constexpr Cardinal INFINITE = 0xFFFFFFFF;
enum TWaitResult : uint8_t { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

// A lock the owning thread may take again (Enter as often as Leave).
class TCriticalSection : public TObject {
  VM_CLASS(TCriticalSection, TObject)
 public:
  void Enter() { FLock.lock(); }
  void Leave() { FLock.unlock(); }
  bool TryEnter() { return FLock.try_lock(); }
  void Acquire() { Enter(); }
  void Release() { Leave(); }

 private:
  std::recursive_mutex FLock;
};

// A signal threads wait for. A manual-reset event stays signalled until reset; an
// automatic one lets one waiter through and resets itself.
class TEvent : public TObject {
  VM_CLASS(TEvent, TObject)
 public:
  explicit TEvent(bool ManualReset = true, bool InitialState = false)
      : FManualReset(ManualReset), FSignaled(InitialState) {}
  void SetEvent();
  void ResetEvent();
  // Timeout in milliseconds (INFINITE waits for ever).
  TWaitResult WaitFor(Cardinal Timeout = INFINITE);

 private:
  std::mutex FLock;
  std::condition_variable FCond;
  bool FManualReset;
  bool FSignaled;
};

// A thread running Execute. It is created suspended: Start runs it (a C++ base
// cannot start Execute before the derived constructor has finished).
// Freeing a running thread terminates it and waits for it. With FreeOnTerminate the
// thread frees itself after Execute; nothing may touch it once started then.
class TThread : public TObject {
  VM_CLASS(TThread, TObject)
 public:
  TThread();
  ~TThread() override;

  // Raises EThread when the thread was started before.
  void Start();
  // Asks Execute to stop: it polls Terminated.
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  // Waits for the thread to end and gives its ReturnValue. On the main thread the
  // calls the thread queues meanwhile are run, so a thread that synchronizes ends.
  Integer WaitFor();
  bool Started() const { return FStarted; }
  bool Finished() const { return FFinished; }
  bool FreeOnTerminate() const { return FFreeOnTerminate; }
  void SetFreeOnTerminate(bool V) { FFreeOnTerminate = V; }
  TThreadID ThreadID() const { return FThreadID; }
  Integer ReturnValue() const { return FReturnValue; }
  // What escaped Execute, if anything.
  std::exception_ptr FatalException() const { return FFatalException; }
  // Runs on the main thread after Execute (through Synchronize).
  TNotifyEvent OnTerminate;

  // Runs Method on the main thread and waits for it; an exception it raises is
  // raised again here. Called on the main thread, Method runs at once.
  static void Synchronize(TThread* AThread, std::function<void()> Method);
  // Leaves Method for the main thread without waiting. Called on the main thread,
  // Method runs at once.
  static void Queue(TThread* AThread, std::function<void()> Method);
  // Drops the calls AThread queued that have not run yet.
  static void RemoveQueuedEvents(TThread* AThread);
  // The TThread running the caller; nil on the main thread and on other threads.
  static TThread* CurrentThread();
  // Names a thread (the current one by default) for debuggers and process lists;
  // the system keeps the first 15 bytes.
  static void NameThreadForDebugging(const String& Name, TThreadID ThreadID = TThreadID(-1));
  // A thread that runs Proc and frees itself; Start it.
  static TThread* CreateAnonymousThread(std::function<void()> Proc);

 protected:
  virtual void Execute() = 0;
  // Calls OnTerminate on the main thread.
  virtual void DoTerminate();
  void Synchronize(std::function<void()> Method) { Synchronize(this, std::move(Method)); }
  void Queue(std::function<void()> Method) { Queue(this, std::move(Method)); }
  void SetReturnValue(Integer V) { FReturnValue = V; }

 private:
  void Run();
  void Join();

  std::mutex FLock;
  std::condition_variable FCond;
  std::thread FHandle;
  bool FStartDone = false;
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FFreeOnTerminate{false};
  std::atomic<TThreadID> FThreadID{0};
  std::atomic<Integer> FReturnValue{0};
  std::exception_ptr FFatalException;
};

// Runs the calls queued for the main thread, in order; true when it ran any.
// With a Timeout (milliseconds) it first waits that long for a call to arrive. An
// exception from a queued call passes to the caller; the calls after it stay queued.
// Raises EThread off the main thread.
bool CheckSynchronize(Integer Timeout = 0);
// Called from the queuing thread whenever a call is queued for the main thread, so
// a GUI loop can wake up and call CheckSynchronize. Set at start-up.
void SetWakeMainThread(std::function<void()> Wake);

// A pointer list behind a lock. Add ignores an item already there unless
// Duplicates says otherwise.
class TThreadList : public TObject {
  VM_CLASS(TThreadList, TObject)
 public:
  void Add(Pointer Item);
  void Remove(Pointer Item);
  void Clear();
  // Locks the list for the caller, who calls UnlockList when done.
  TList* LockList();
  void UnlockList();
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates D) { FDuplicates = D; }

 private:
  TCriticalSection FLock;
  TList FList;
  TDuplicates FDuplicates = dupIgnore;
};
