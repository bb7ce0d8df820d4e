/*
 * Carries calls from other threads to the main thread and provides thread objects, an event and a
 * locked list. Synchronize and Queue both go through Post, which puts a request into one
 * process-wide Dispatcher; CheckSynchronize takes the requests out on the main thread and runs
 * them. The Dispatcher's lock guards the queue, the wake hook and the done flags, while a TThread
 * has its own lock for the start and finish handshakes. A main thread that joins a thread keeps
 * draining the queue, since that thread may be blocked in Synchronize.
 */
#include "rtl/threads.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>

VM_IMPLEMENT_CLASS(TCriticalSection)
VM_IMPLEMENT_CLASS(TEvent)
VM_IMPLEMENT_CLASS(TThread)
VM_IMPLEMENT_CLASS(TThreadList)

TThreadID GetCurrentThreadId() { return TThreadID(::syscall(SYS_gettid)); }
TThreadID MainThreadID() { return TThreadID(::getpid()); }
bool IsMainThread() { return GetCurrentThreadId() == MainThreadID(); }

// ---- TEvent ----------------------------------------------------------------------

void TEvent::SetEvent() {
  std::lock_guard<std::mutex> guard(FLock);
  FSignaled = true;
  if (FManualReset)
    FCond.notify_all();
  else
    FCond.notify_one();
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> guard(FLock);
  FSignaled = false;
}

TWaitResult TEvent::WaitFor(Cardinal Timeout) {
  std::unique_lock<std::mutex> lk(FLock);
  // The waits test this again after each wake-up, so a spurious wake does not count as a signal.
  auto signaled = [this] { return FSignaled; };
  if (Timeout == INFINITE)
    FCond.wait(lk, signaled);
  else if (!FCond.wait_for(lk, std::chrono::milliseconds(Timeout), signaled))
    return wrTimeout;
  // Cleared under the lock that saw it set, so two waiters cannot pass on one signal. Being a flag
  // and not a count, two SetEvent calls before a wait let one waiter through.
  if (!FManualReset) FSignaled = false;
  return wrSignaled;
}

// ---- The main-thread queue --------------------------------------------------------

namespace {

// Shared by the queue and the waiter. error is written before done is set under the dispatcher's
// lock, so a waiter that has seen done may read error without the lock.
struct SyncRequest {
  std::function<void()> method;
  TThread* thread = nullptr;
  bool synchronous = false;
  bool done = false;  // synchronous requests: the waiter's signal
  std::exception_ptr error;
};

struct Dispatcher {
  std::mutex lock;
  // Signals the main thread that a call arrived or a thread finished, and the
  // waiters of Synchronize that their call ran.
  std::condition_variable cond;
  std::deque<std::shared_ptr<SyncRequest>> queue;
  std::function<void()> wake;
};

// Never destroyed: a thread that frees itself may still be leaving when the
// program's static objects go.
Dispatcher& Sync() {
  static Dispatcher* d = new Dispatcher;
  return *d;
}

// On the main thread runs the method at once and gives nil; elsewhere queues it.
std::shared_ptr<SyncRequest> Post(TThread* thread, std::function<void()>& method, bool synchronous) {
  // A main thread that queued a synchronous call and waited for it would block the only thread
  // able to run it. Running at once also means the call overtakes those already queued.
  if (IsMainThread()) {
    method();
    return nullptr;
  }
  auto r = std::make_shared<SyncRequest>();
  r->method = std::move(method);
  r->thread = thread;
  r->synchronous = synchronous;
  Dispatcher& d = Sync();
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> guard(d.lock);
    d.queue.push_back(r);
    // Copied under the lock and called after it, so the hook may itself queue a call or replace
    // the hook without deadlock.
    wake = d.wake;
  }
  d.cond.notify_all();
  if (wake) wake();
  return r;
}

thread_local TThread* tlsCurrentThread = nullptr;

}  // namespace

void SetWakeMainThread(std::function<void()> Wake) {
  Dispatcher& d = Sync();
  std::lock_guard<std::mutex> guard(d.lock);
  d.wake = std::move(Wake);
}

bool CheckSynchronize(Integer Timeout) {
  if (!IsMainThread())
    throw EThread(u"CheckSynchronize called from thread $%x, which is NOT the main thread",
                  {GetCurrentThreadId()});
  Dispatcher& d = Sync();
  std::deque<std::shared_ptr<SyncRequest>> batch;
  {
    std::unique_lock<std::mutex> lk(d.lock);
    if (d.queue.empty() && Timeout > 0)
      d.cond.wait_for(lk, std::chrono::milliseconds(Timeout), [&] { return !d.queue.empty(); });
    // Taking the whole queue lets the methods run without the lock. Calls queued while they run
    // wait for the next CheckSynchronize.
    batch.swap(d.queue);
  }
  if (batch.empty()) return false;
  while (!batch.empty()) {
    std::shared_ptr<SyncRequest> r = std::move(batch.front());
    batch.pop_front();
    if (r->synchronous) {
      // An exception here belongs to the thread waiting in Synchronize, so it is stored for that
      // thread and the batch goes on.
      try {
        r->method();
      } catch (...) {
        r->error = std::current_exception();
      }
      {
        // Let go of the request before the waiter may: it is the waiter's to free.
        std::lock_guard<std::mutex> guard(d.lock);
        r->done = true;
        r.reset();
      }
      d.cond.notify_all();
      continue;
    }
    try {
      r->method();
    } catch (...) {
      // The rest of the batch runs at the next call, in order.
      std::lock_guard<std::mutex> guard(d.lock);
      // Put in front of newer calls: if A of the batch A, B, C raises while D arrives, the queue
      // becomes B, C, D.
      d.queue.insert(d.queue.begin(), batch.begin(), batch.end());
      throw;
    }
  }
  return true;
}

void TThread::Synchronize(TThread* AThread, std::function<void()> Method) {
  const std::shared_ptr<SyncRequest> r = Post(AThread, Method, true);
  // Nil means Post has already run the method on this thread.
  if (!r) return;
  Dispatcher& d = Sync();
  {
    std::unique_lock<std::mutex> lk(d.lock);
    d.cond.wait(lk, [&] { return r->done; });
  }
  if (r->error) std::rethrow_exception(r->error);
}

void TThread::Queue(TThread* AThread, std::function<void()> Method) { Post(AThread, Method, false); }

void TThread::RemoveQueuedEvents(TThread* AThread) {
  Dispatcher& d = Sync();
  std::lock_guard<std::mutex> guard(d.lock);
  // Synchronous requests stay, because their waiters would sleep for ever if nobody set done.
  std::erase_if(d.queue, [&](const auto& r) { return !r->synchronous && r->thread == AThread; });
}

// ---- TThread ------------------------------------------------------------------------

TThread::TThread() = default;

TThread::~TThread() {
  // A thread that frees itself gets here from its own Run, where joining would mean waiting for
  // itself.
  if (FStarted && !FFreeOnTerminate) {
    Terminate();
    Join();
  }
  RemoveQueuedEvents(this);
}

void TThread::Start() {
  std::unique_lock<std::mutex> lk(FLock);
  if (FStarted) throw EThread(u"Cannot call Start on a running or terminated thread");
  FStarted = true;
  // FLock is held, so the new thread stops at the top of Run until the wait below releases it.
  // FHandle is therefore assigned before Run can detach it.
  FHandle = std::thread([this] { Run(); });
  // Wait for the thread's id; the thread waits in turn until Start has let go of
  // the object, which a thread that frees itself may delete right after.
  FCond.wait(lk, [&] { return FThreadID != 0; });
  FStartDone = true;
  FCond.notify_all();
}

void TThread::Run() {
  {
    std::unique_lock<std::mutex> lk(FLock);
    FThreadID = GetCurrentThreadId();
    FCond.notify_all();
    FCond.wait(lk, [&] { return FStartDone; });
  }
  tlsCurrentThread = this;
  try {
    // Terminate before this point skips Execute, but DoTerminate still runs.
    if (!FTerminated) Execute();
  } catch (...) {
    FFatalException = std::current_exception();
  }
  try {
    DoTerminate();
  } catch (...) {
    // The first exception wins; one from DoTerminate is kept only when Execute raised none.
    if (!FFatalException) FFatalException = std::current_exception();
  }
  tlsCurrentThread = nullptr;
  const bool freeIt = FFreeOnTerminate;
  if (freeIt) {
    // Destroying a std::thread that is still joinable ends the program, so it is detached before
    // the delete.
    FHandle.detach();
    delete this;
  } else {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FFinished = true;
    }
    FCond.notify_all();
  }
  // Wake a main thread waiting in WaitFor.
  Dispatcher& d = Sync();
  { std::lock_guard<std::mutex> guard(d.lock); }
  // Join tests FFinished under this lock on the main thread. Passing through the lock first means
  // Join has either seen the flag or is already asleep, so the wake-up is not lost. Only the
  // Dispatcher is used here, as the object may be gone.
  d.cond.notify_all();
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize(this, [this] { OnTerminate(this); });
}

void TThread::Join() {
  if (IsMainThread()) {
    // Keep running the calls the thread waits for until it has finished.
    Dispatcher& d = Sync();
    for (;;) {
      {
        std::unique_lock<std::mutex> lk(d.lock);
        d.cond.wait(lk, [&] { return FFinished || !d.queue.empty(); });
      }
      // Calls still queued once the thread has finished are left for a later CheckSynchronize.
      if (FFinished) break;
      CheckSynchronize();
    }
  } else {
    std::unique_lock<std::mutex> lk(FLock);
    FCond.wait(lk, [&] { return FFinished.load(); });
  }
  // The test lets WaitFor be called again after the handle was joined.
  if (FHandle.joinable()) FHandle.join();
}

Integer TThread::WaitFor() {
  if (!FStarted) throw EThread(u"Cannot wait for a thread that was never started");
  if (FFreeOnTerminate) throw EThread(u"Cannot wait for a thread that frees itself");
  if (GetCurrentThreadId() == FThreadID) throw EThread(u"A thread cannot wait for itself");
  Join();
  return FReturnValue;
}

TThread* TThread::CurrentThread() { return tlsCurrentThread; }

void TThread::NameThreadForDebugging(const String& Name, TThreadID ThreadID) {
  std::string name = StringToUTF8(Name);
  // The kernel keeps 15 bytes; cut at a character boundary.
  if (name.size() > 15) {
    // name[n] is the first byte dropped; while it is a continuation byte the cut moves back. With
    // 14 ASCII letters and a two-byte character, name[15] is a continuation byte, so 14 bytes
    // remain.
    size_t n = 15;
    while (n > 0 && (uint8_t(name[n]) & 0xC0) == 0x80) --n;
    name.resize(n);
  }
  if (ThreadID == TThreadID(-1) || ThreadID == GetCurrentThreadId()) {
    pthread_setname_np(pthread_self(), name.c_str());
    return;
  }
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%u/comm", unsigned(ThreadID));
  // If the thread's entry cannot be opened, the name is left as it was and no error is reported.
  if (FILE* f = std::fopen(path, "w")) {
    std::fputs(name.c_str(), f);
    std::fclose(f);
  }
}

namespace {

class TAnonymousThread : public TThread {
 public:
  explicit TAnonymousThread(std::function<void()> proc) : FProc(std::move(proc)) { SetFreeOnTerminate(true); }

 protected:
  void Execute() override { FProc(); }

 private:
  std::function<void()> FProc;
};

}  // namespace

TThread* TThread::CreateAnonymousThread(std::function<void()> Proc) { return new TAnonymousThread(std::move(Proc)); }

// ---- TThreadList ---------------------------------------------------------------------

void TThreadList::Add(Pointer Item) {
  LockList();
  try {
    // dupAccept skips the search. With dupIgnore an item already present matches neither branch
    // and the list stays as it is.
    if (FDuplicates == dupAccept || FList.IndexOf(Item) < 0)
      FList.Add(Item);
    else if (FDuplicates == dupError)
      FList.Error(u"List does not allow duplicates ($0%x)", NativeInt(Item));
  } catch (...) {
    UnlockList();
    throw;
  }
  UnlockList();
}

void TThreadList::Remove(Pointer Item) {
  LockList();
  FList.Remove(Item);
  UnlockList();
}

void TThreadList::Clear() {
  LockList();
  FList.Clear();
  UnlockList();
}

// The lock is recursive, so the holder may still call Add, Remove or Clear before UnlockList.
TList* TThreadList::LockList() {
  FLock.Enter();
  return &FList;
}

void TThreadList::UnlockList() { FLock.Leave(); }
