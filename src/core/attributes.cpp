#include "core/attributes.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/faststring.h"
#include "core/markupescape.h"
#include "core/textutils.h"
#include "rtl/objectpool.h"
#include "rtl/sysutils.h"

VM_IMPLEMENT_CLASS(THtAttributes)
// A page holds one list per element with attributes.
static_assert(sizeof(THtAttributes) <= 40, "an attribute list keeps to 40 bytes");

THtAttributeArray::~THtAttributeArray() {
  resize(0);
  if (OnHeap()) ::operator delete(FHeap);
}

void THtAttributeArray::SetSize(size_t N) {
  if (OnHeap())
    FHeap->Size = uint32_t(N);
  else
    FState = uint8_t(N);
}

void THtAttributeArray::Relocate(size_t N) {
  if (N > (UINT32_MAX - sizeof(THeap)) / sizeof(THtAttribute)) throw std::length_error("attribute list too long");
  // The old place is taken before the union's other member is written over it.
  const size_t n = size();
  THtAttribute* from = data();
  THeap* old = OnHeap() ? FHeap : nullptr;
  if (N <= 1 && !old) return;
  THeap* made = nullptr;
  THtAttribute* to = &FOne;
  if (N > 1) {
    made = static_cast<THeap*>(::operator new(sizeof(THeap) + N * sizeof(THtAttribute)));
    made->Size = uint32_t(n);
    made->Capacity = uint32_t(N);
    to = made->Items();
  }
  for (size_t i = 0; i < n; ++i) {
    new (to + i) THtAttribute(std::move(from[i]));
    from[i].~THtAttribute();
  }
  ::operator delete(old);
  if (made) {
    FHeap = made;
    FState = kOnHeap;
  } else {
    FState = uint8_t(n);
  }
}

void THtAttributeArray::reserve(size_t N) {
  if (N > capacity()) Relocate(N);
}

void THtAttributeArray::resize(size_t N) {
  if (N > capacity()) Relocate(N);
  THtAttribute* p = data();
  size_t n = size();
  for (; n < N; ++n) new (p + n) THtAttribute();
  for (; n > N; --n) p[n - 1].~THtAttribute();
  SetSize(N);
}

void THtAttributeArray::push_back(THtAttribute&& Item) {
  const size_t n = size();
  if (n == capacity()) {
    // The item may live in this array: take it out before the entries move.
    THtAttribute held(std::move(Item));
    Relocate(n * 2);
    new (data() + n) THtAttribute(std::move(held));
  } else {
    new (data() + n) THtAttribute(std::move(Item));
  }
  SetSize(n + 1);
}

void THtAttributeArray::shrink_to_fit() {
  if (OnHeap() && size() < capacity()) Relocate(size());
}

THtAttributes::~THtAttributes() { SetDerived(nullptr, nullptr); }

void* THtAttributes::operator new(size_t Size) { return PoolAllocate(Size); }

void THtAttributes::operator delete(void* P, size_t Size) noexcept { PoolFree(P, Size); }

namespace {

using TFreeDerived = void (*)(void*) noexcept;

// The functions that free derived values, numbered from 1 as lists name them.
// Node classes keep a value of one or two kinds, so the table stays tiny.
constexpr size_t kFreeKinds = 255;
std::atomic<TFreeDerived> gFreeKinds[kFreeKinds];

uint8_t FreeKind(TFreeDerived Free) {
  if (!Free) return 0;
  for (size_t i = 0; i < kFreeKinds; ++i) {
    TFreeDerived f = gFreeKinds[i].load(std::memory_order_acquire);
    if (!f && gFreeKinds[i].compare_exchange_strong(f, Free, std::memory_order_acq_rel)) return uint8_t(i + 1);
    if (f == Free) return uint8_t(i + 1);
  }
  AssertionFailed(u"Too many kinds of derived values", u"core/attributes.cpp", __LINE__);
}

}  // namespace

void THtAttributes::SetDerived(void* Value, void (*Free)(void*) noexcept) {
  void* old = std::exchange(FDerived, Value);
  const uint8_t kind = std::exchange(FFreeDerived, FreeKind(Free));
  if (old && kind) gFreeKinds[kind - 1].load(std::memory_order_acquire)(old);
}

namespace {

inline Char Lower(Char c) { return c >= 'A' && c <= 'Z' ? Char(c + 32) : c; }
inline Char Upper(Char c) { return c >= 'a' && c <= 'z' ? Char(c - 32) : c; }

const String kEmpty;

constexpr size_t kSharedValueMax = 256;

// The values the thread assigned, by their text. Open addressing over one array
// of values and hashes: a page holds tens of thousands of distinct values (ids,
// link targets), for which nodes and buckets of a node-based map cost more than
// the values. As with Interned: one held by the table alone goes whenever the
// table has doubled since the last sweep.
class TValueTable {
 public:
  static uint32_t HashOf(StringView Text) { return uint32_t(std::hash<StringView>()(Text)); }

  const TSharedConst<String>* Find(StringView Text, uint32_t Hash) const {
    if (FSlots.empty()) return nullptr;
    const TSlot& slot = FSlots[Probe(Text, Hash)];
    return slot.Value ? &slot.Value : nullptr;
  }

  // Value's text must not be in the table yet.
  void Add(TSharedConst<String> Value, uint32_t Hash) {
    if ((FCount + 1) * 4 > FSlots.size() * 3) Rebuild(std::max<size_t>(FSlots.size() * 2, 64), false);
    TSlot& slot = FSlots[Probe(*Value, Hash)];
    slot = {std::move(Value), Hash};
    if (++FCount >= FSweepAt) {
      Rebuild(FSlots.size(), true);
      FSweepAt = std::max<size_t>(1024, FCount * 2);
    }
  }

 private:
  struct TSlot {
    TSharedConst<String> Value;  // nil when free
    uint32_t Hash = 0;
  };

  // The slot holding Text, or the free slot where it would go.
  size_t Probe(StringView Text, uint32_t Hash) const {
    const size_t mask = FSlots.size() - 1;
    for (size_t i = Hash & mask;; i = (i + 1) & mask) {
      const TSlot& slot = FSlots[i];
      if (!slot.Value || (slot.Hash == Hash && SameUnits(*slot.Value, Text))) return i;
    }
  }

  // Moves the values into ACapacity slots, leaving out those no one else holds
  // when Sweep.
  void Rebuild(size_t ACapacity, bool Sweep) {
    std::vector<TSlot> old(ACapacity);
    old.swap(FSlots);
    FCount = 0;
    const size_t mask = ACapacity - 1;
    for (TSlot& slot : old) {
      if (!slot.Value || (Sweep && slot.Value.Unique())) continue;
      size_t i = slot.Hash & mask;
      while (FSlots[i].Value) i = (i + 1) & mask;
      FSlots[i] = std::move(slot);
      ++FCount;
    }
  }

  std::vector<TSlot> FSlots;  // a power of two in size, up to three quarters used
  size_t FCount = 0;
  size_t FSweepAt = 1024;
};

}  // namespace

// The values assigned last, direct-mapped by length and three units: a page
// repeats its classes and link targets so closely that most assignments are
// found here, without hashing the text and probing the table.
class TRecentValues {
 public:
  TSharedConst<String>& Slot(StringView Text) {
    const size_t n = Text.size();
    return FSlots[(size_t(Text[0]) * 31 + size_t(Text[n / 2]) * 17 + size_t(Text[n - 1]) * 7 + n * 131) & 255];
  }

 private:
  TSharedConst<String> FSlots[256];
};

const String& THtAttrValue::NoText() { return kEmpty; }

THtAttrValue& THtAttrValue::Assign(StringView Value) {
  if (Value.empty()) {
    FText.reset();
    return *this;
  }
  if (FText && SameUnits(*FText, Value)) return *this;
  // A long value (an inline image, a script) seldom repeats, and the table
  // would keep it after its element went, until the next sweep.
  if (Value.size() > kSharedValueMax) {
    FText = TSharedConst<String>::Make(String(Value));
    return *this;
  }
  thread_local TRecentValues recent;
  TSharedConst<String>& last = recent.Slot(Value);
  if (last && SameUnits(*last, Value)) {
    FText = last;
    return *this;
  }
  thread_local TValueTable table;
  const uint32_t hash = TValueTable::HashOf(Value);
  if (const TSharedConst<String>* known = table.Find(Value, hash)) {
    FText = *known;
  } else {
    FText = TSharedConst<String>::Make(String(Value));
    table.Add(FText, hash);
  }
  last = FText;
  return *this;
}

void THtAttrValue::Own(String&& Value) {
  if (Value.empty())
    FText.reset();
  else
    FText = TSharedConst<String>::Make(std::move(Value));
}

// First units decide before whole names. Without case, the first units are
// compared lower-cased and the whole names with letters as capitals.
int THtAttributes::CompareNames(StringView a, StringView b) const {
  if (CaseSensitive) {
    if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
    return a.compare(b);
  }
  const Char fa = Lower(a[0]), fb = Lower(b[0]);
  if (fa != fb) return fa < fb ? -1 : 1;
  // Names are stored as they are asked for, so most that match match exactly.
  if (SameUnits(a, b)) return 0;
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const Char ua = Upper(a[i]), ub = Upper(b[i]);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool THtAttributes::Find(StringView AttrName, Integer& Index) const {
  Index = 0;
  if (Count == 0 || AttrName.empty()) return false;
  Integer lo = 0, hi = Count - 1;
  while (lo <= hi) {
    const Integer mid = (lo + hi) / 2;
    const StringView name = List[size_t(mid)].Name.Text();
    const int c = name.empty() ? -1 : CompareNames(name, AttrName);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      Index = mid;
      return true;
    }
  }
  Index = lo;
  return false;
}

Integer THtAttributes::Indexof(StringView AttrName) const {
  Integer i;
  return Find(AttrName, i) ? i : -1;
}

const String& THtAttributes::GetAttribute(StringView Name) const {
  Integer i;
  return Find(Name, i) ? List[size_t(i)].Value.Text() : kEmpty;
}

THtAttribute& THtAttributes::InsertAt(Integer Index) {
  if (size_t(Count) == List.size()) {
    // Most elements carry a few attributes and keep their list as long as they
    // live: small lists grow one entry at a time, so that three take three.
    if (List.size() == List.capacity()) List.reserve(List.size() < 4 ? List.size() + 1 : List.size() * 2);
    List.resize(List.size() + 1);
  }
  // The spare entry at Count moves to Index, keeping its buffers for reuse.
  std::rotate(List.begin() + Index, List.begin() + Count, List.begin() + Count + 1);
  ++Count;
  return List[size_t(Index)];
}

void THtAttributes::InsertNamed(Integer Index, THtNameRef Name, StringView Value) {
  // A value read from an entry lives in its shared block, not in the list, so
  // moving the entries leaves it in place.
  THtAttribute& a = InsertAt(Index);
  // An id names one element: looking its value up among the thread's values
  // finds none, and adding it only grows the table (a page has thousands).
  static const THtNameRef id(u"id");
  if (Name.SameAs(id) && !Value.empty())
    a.Value.Own(String(Value));
  else
    a.Value.Assign(Value);
  a.Name = std::move(Name);
}

void THtAttributes::InsertAt(Integer Index, StringView AttrName, const String& AttrValue) {
  // Template placeholders ("{Name}") keep their case.
  bool fold = false;
  if (!CaseSensitive && AttrName.find(u'{') == StringView::npos)
    for (Char c : AttrName) fold |= c >= 'A' && c <= 'Z';
  THtNameRef name;
  if (fold) {
    String l(AttrName);
    for (Char& c : l) c = Lower(c);
    name = THtNameRef(l);
  } else {
    name = THtNameRef(AttrName);
  }
  InsertNamed(Index, std::move(name), AttrValue);
}

void THtAttributes::SetAttribute(StringView Name, const String& Value) {
  Integer i;
  if (Find(Name, i)) {
    if (List[size_t(i)].Value != Value) List[size_t(i)].Value = Value;
  } else {
    InsertAt(i, Name, Value);
  }
}

void THtAttributes::Add(StringView AttrName, const String& AttrValue) {
  Integer i;
  Find(AttrName, i);
  InsertAt(i, AttrName, AttrValue);
}

void THtAttributes::SetAttribute(const THtNameRef& Name, StringView Value) {
  Integer i;
  if (Find(Name.Text(), i)) {
    if (!(List[size_t(i)].Value == Value)) List[size_t(i)].Value.Assign(Value);
    return;
  }
  InsertNamed(i, Name, Value);
}

void THtAttributes::Add(const THtNameRef& AttrName, const String& AttrValue) {
  Integer i;
  Find(AttrName.Text(), i);
  InsertNamed(i, AttrName, AttrValue);
}

void THtAttributes::AddNew(const THtNameRef& AttrName, StringView AttrValue) {
  Integer i;
  if (!Find(AttrName.Text(), i)) InsertNamed(i, AttrName, AttrValue);
}

void THtAttributeBatch::Add(const String& Name, StringView Value, bool Replace) {
  if (FCount == FItems.size()) FItems.emplace_back();
  TItem& item = FItems[FCount++];
  item.Name = Name;
  item.Value.assign(Value);
  item.Replace = Replace;
}

void THtAttributeBatch::MergeInto(THtAttributes& List) {
  if (FCount == 0) return;
  struct TOp {
    const String* Name;
    const String* Value;
    bool Replace;
  };
  std::vector<TOp> ops;
  ops.reserve(size_t(List.Count) + FCount);
  for (Integer i = 0; i < List.Count; ++i)
    ops.push_back({&List.List[size_t(i)].Name.Text(), &List.List[size_t(i)].Value.Text(), false});
  for (size_t i = 0; i < FCount; ++i) ops.push_back({&FItems[i].Name, &FItems[i].Value, FItems[i].Replace});
  std::stable_sort(ops.begin(), ops.end(),
                   [&](const TOp& x, const TOp& y) { return List.CompareNames(*x.Name, *y.Name) < 0; });
  std::vector<THtAttribute> merged;
  for (size_t i = 0; i < ops.size();) {
    size_t j = i + 1;
    const String* value = ops[i].Value;
    for (; j < ops.size() && List.CompareNames(*ops[i].Name, *ops[j].Name) == 0; ++j)
      if (ops[j].Replace) value = ops[j].Value;
    const String& name = *ops[i].Name;
    // Template placeholders ("{Name}") keep their case.
    const bool fold = !List.CaseSensitive && name.find(u'{') == String::npos;
    merged.push_back({THtNameRef(fold ? LowerCase(name) : name), *value});
    i = j;
  }
  FCount = 0;
  List.List.clear();
  List.List.reserve(merged.size());
  for (THtAttribute& m : merged) List.List.push_back(std::move(m));
  List.Count = Integer(List.List.size());
}

void THtAttributes::ClearAttr(StringView Name) {
  Integer i;
  if (!Find(Name, i)) return;
  // The removed entry becomes the spare after the last one.
  std::rotate(List.begin() + i, List.begin() + i + 1, List.begin() + Count);
  --Count;
}

String THtAttributes::AsString() const {
  String s;
  for (Integer i = 0; i < Count; ++i) {
    const THtAttribute& a = List[size_t(i)];
    if (i > 0) s.push_back(' ');
    s += a.Name.Text();
    s += u"=\"";
    s += EncodeHTMLAttr(a.Value.Text());
    s.push_back('"');
  }
  return s;
}

void THtAttributes::FastAsString(TFastString& FS) const {
  for (Integer i = 0; i < Count; ++i) {
    const THtAttribute& a = List[size_t(i)];
    const String& v = a.Value.Text();
    FS.AddChar(' ');
    if (!CaseSensitive && a.Name.Text() == v) {
      FS.Add(v);
      continue;
    }
    FS.Add(a.Name.Text()).Add2Char('=', '"');
    const Integer extra = AttrEscapeExtraLength(v);
    if (extra == 0)
      FS.Add(v);
    else
      FS.Add(CaseSensitive ? EncodeXMLAttr(v, extra) : EncodeHTMLAttr(v, extra));
    FS.AddChar('"');
  }
}

void THtAttributes::FastAsUTF8String(TFastRawString& FS) const {
  for (Integer i = 0; i < Count; ++i) {
    const THtAttribute& a = List[size_t(i)];
    const String& v = a.Value.Text();
    FS.AddChar(' ').AddUTF8(a.Name.Text()).Add2Char('=', '"');
    const Integer extra = AttrEscapeExtraLength(v);
    if (extra == 0)
      FS.AddUTF8(v);
    else
      FS.AddUTF8(CaseSensitive ? EncodeXMLAttr(v, extra) : EncodeHTMLAttr(v, extra));
    FS.AddChar('"');
  }
}
