// Interned<T, Hash>(Value): the one shared, never-changed object of the calling
// thread equal to Value. For values that millions of objects hold and few
// differ (a page's text styles, its styles' lists of declarations, its nodes'
// class lists). A holder keeps one word (TSharedConst); the count sits in the
// object's own block. The table holds each object too: one held by the table
// alone goes whenever the table has doubled since the last sweep, so a stream
// of passing values (animated colours) does not pile up.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <unordered_map>
#include <utility>

// A counted pointer to a value that never changes, one word wide (a shared
// pointer takes two, and the nodes of a big page hold hundreds of thousands).
// Copies may go to and be dropped on any thread.
template <class T>
class TSharedConst {
 public:
  TSharedConst() noexcept = default;
  TSharedConst(const TSharedConst& Other) noexcept : FBlock(Other.FBlock) {
    if (FBlock) FBlock->Refs.fetch_add(1, std::memory_order_relaxed);
  }
  TSharedConst(TSharedConst&& Other) noexcept : FBlock(std::exchange(Other.FBlock, nullptr)) {}
  TSharedConst& operator=(TSharedConst Other) noexcept {
    std::swap(FBlock, Other.FBlock);
    return *this;
  }
  ~TSharedConst() { Release(FBlock); }

  static TSharedConst Make(const T& Value) {
    TSharedConst r;
    r.FBlock = new TBlock{{1}, Value};
    return r;
  }
  static TSharedConst Make(T&& Value) {
    TSharedConst r;
    r.FBlock = new TBlock{{1}, std::move(Value)};
    return r;
  }
  void reset() noexcept { Release(std::exchange(FBlock, nullptr)); }
  const T* get() const noexcept { return FBlock ? &FBlock->Value : nullptr; }
  const T& operator*() const noexcept { return FBlock->Value; }
  const T* operator->() const noexcept { return &FBlock->Value; }
  explicit operator bool() const noexcept { return FBlock != nullptr; }
  // The held reference as a bare word, for a holder that keeps it in storage of
  // its own; Adopt takes such a word back (with its reference), Peek reads it.
  void* Release() noexcept { return std::exchange(FBlock, nullptr); }
  static TSharedConst Adopt(void* Word) noexcept {
    TSharedConst r;
    r.FBlock = static_cast<TBlock*>(Word);
    return r;
  }
  static const T* Peek(const void* Word) noexcept {
    return Word ? &static_cast<const TBlock*>(Word)->Value : nullptr;
  }
  // No other holder: a thread that holds the only copy may drop it safely.
  bool Unique() const noexcept { return FBlock && FBlock->Refs.load(std::memory_order_acquire) == 1; }

 private:
  struct TBlock {
    std::atomic<size_t> Refs;
    const T Value;
  };
  static void Release(TBlock* B) noexcept {
    if (B && B->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete B;
  }
  TBlock* FBlock = nullptr;
};

template <class T, class Hash>
struct TInternTable {
  std::unordered_map<T, TSharedConst<T>, Hash> Items;
  size_t SweepAt = 64;
};

// The calling thread's table of T (one for every form of Interned).
template <class T, class Hash>
TInternTable<T, Hash>& InternTable() {
  thread_local TInternTable<T, Hash> table;
  return table;
}

// Finish(T&) completes a copy of Value that is not yet in the table before it
// is shared: for derived parts that equality and the hash do not read, worked
// out only once per distinct value.
template <class T, class Hash, class TFinish>
TSharedConst<T> Interned(const T& Value, TFinish&& Finish) {
  TInternTable<T, Hash>& table = InternTable<T, Hash>();
  TSharedConst<T>& known = table.Items[Value];
  if (!known) {
    T made = Value;
    Finish(made);
    known = TSharedConst<T>::Make(std::move(made));
  }
  TSharedConst<T> s = known;  // held here, so the sweep keeps it
  if (table.Items.size() >= table.SweepAt) {
    // Held by the table alone: no copy elsewhere can come back to it but
    // through this thread's table.
    std::erase_if(table.Items, [](const auto& E) { return E.second.Unique(); });
    table.SweepAt = std::max<size_t>(64, table.Items.size() * 2);
  }
  return s;
}

template <class T, class Hash>
TSharedConst<T> Interned(const T& Value) {
  return Interned<T, Hash>(Value, [](T&) {});
}
