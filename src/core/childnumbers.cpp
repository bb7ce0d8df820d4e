/*
 * Answers where a node stands among its siblings, by counting along a short child list or from a
 * numbering kept with a long one. ChildPlace and OtherChildrenOfTag choose the way through
 * NumberedList. Numbers creates the numbering and brings it up to date, so Find and the counts
 * must be read after it. Find first walks the list near its last answer and turns to a hash table
 * of positions once walking has cost too much. Restart drops counts, table and hint together.
 */
#include "core/childnumbers.h"

#include <algorithm>
#include <atomic>

#include "core/nodelist.h"

namespace {

inline THtNode* NodeAt(Pointer p) { return static_cast<THtNode*>(static_cast<TObject*>(p)); }
// Goes through TObject so that the address equals the one the list stores; Find compares these raw
// pointers.
inline Pointer PtrOf(const THtNode* n) { return const_cast<TObject*>(static_cast<const TObject*>(n)); }

inline size_t HashOf(Pointer p) { return size_t((uintptr_t(p) >> 4) * 0x9E3779B97F4A7C15ull); }

// Shared by all numberings and counted up before use, so a new or restarted numbering does not
// repeat a serial, and 0 stays free for "no numbering".
std::atomic<uint64_t> GSerials{0};

// The list a numbering is kept for: long, owning lists only.
THtNodeList* NumberedList(const THtNode* Parent) {
  if (!Parent || Parent->GetCount() < kNumberedChildren) return nullptr;
  THtNodeList* l = Parent->ChildNodeList();
  return l && l->OwnsObjects() ? l : nullptr;
}

}  // namespace

THtChildNumbers& THtNodeList::Numbers() const {
  if (!FNumbers) FNumbers = std::make_unique<THtChildNumbers>(*this);
  FNumbers->Update();
  return *FNumbers;
}

THtChildNumbers::THtChildNumbers(const THtNodeList& AList) : FList(AList) { Restart(); }

void THtChildNumbers::Restart() {
  FNumbered = 0;
  FLast = nullptr;
  FSerial = ++GSerials;
  FTagged.assign(1, 0);
  FOfTag.clear();
  FTagCounts.clear();
  FSlots.clear();
  FHint = 0;
  FWalked = 0;
}

// Linear probing ends only at a free slot, so callers keep the table at most half full. Node must
// not be in it yet: there is no test for duplicates.
void THtChildNumbers::Enter(Pointer Node, uint32_t Pos) {
  const size_t mask = FSlots.size() - 1;
  size_t i = HashOf(Node) & mask;
  while (FSlots[i].Node) i = (i + 1) & mask;
  FSlots[i] = {Node, Pos};
}

void THtChildNumbers::Grow() {
  std::vector<TSlot> old(FSlots.size() * 2, TSlot{nullptr, 0});
  old.swap(FSlots);
  for (const TSlot& s : old)
    if (s.Node) Enter(s.Node, s.Pos);
}

void THtChildNumbers::Update() {
  const Integer n = FList.Count();
  Pointer const* items = FList.List();
  // Removals and reorders drop the numbering; this catches one that did not.
  if (n < FNumbered || (FNumbered > 0 && items[FNumbered - 1] != FLast)) Restart();
  if (n == FNumbered) return;
  FTagged.reserve(size_t(n) + 1);
  FOfTag.reserve(size_t(n));
  for (Integer i = FNumbered; i < n; ++i) {
    const THtNode* c = NodeAt(items[i]);
    const String& tag = c->Tag();
    // Tags "li", "", "li" give FTagged 0, 1, 1, 2 and FOfTag 0, 0, 1: the count is read before it
    // grows, so a node does not count itself.
    FTagged.push_back(FTagged.back() + (tag.empty() ? 0 : 1));
    FOfTag.push_back(FTagCounts[&tag]++);
    if (FSlots.empty()) continue;
    if (size_t(i + 1) * 2 > FSlots.size()) Grow();
    Enter(items[i], uint32_t(i));
  }
  FNumbered = n;
  FLast = items[n - 1];
}

void THtChildNumbers::Index() {
  size_t size = 64;
  while (size < size_t(FNumbered) * 2) size *= 2;
  FSlots.assign(size, TSlot{nullptr, 0});
  Pointer const* items = FList.List();
  for (Integer i = 0; i < FNumbered; ++i) Enter(items[i], uint32_t(i));
}

Integer THtChildNumbers::Find(const THtNode* N) {
  const Pointer p = PtrOf(N);
  Pointer const* items = FList.List();
  if (FSlots.empty()) {
    // A style pass asks about its children in list order, some of them or all, and
    // about siblings that + reached: the list is walked on from a little before the
    // last answer, round to it, until walks have cost a few passes over the list.
    const Integer budget = 4 * FNumbered;
    const Integer from = std::max<Integer>(FHint - 4, 0);
    // With FHint 10 the walk starts at 6 and finds node 11 after passing five entries, which are
    // added to FWalked; the matching entry is not counted.
    for (Integer k = 0; k < FNumbered && FWalked < budget; ++k, ++FWalked) {
      const Integer i = (from + k) % FNumbered;
      if (items[i] == p) return FHint = i;
    }
    // Budget left means the walk went all the way round, so the node is not listed; otherwise it
    // may have been cut short and the table must decide.
    if (FWalked < budget) return -1;
    Index();
  }
  const size_t mask = FSlots.size() - 1;
  for (size_t i = HashOf(p) & mask; FSlots[i].Node; i = (i + 1) & mask)
    if (FSlots[i].Node == p) {
      const Integer pos = FSlots[i].Pos;
      if (pos < FList.Count() && items[pos] == p) return FHint = pos;
      // Moved without the list's knowledge: number again.
      Restart();
      Update();
      // Restart emptied the table, so this call walks the fresh numbering with a full budget and
      // cannot come back here.
      return Find(N);
    }
  return -1;
}

Integer THtChildNumbers::OfTag(const THtNameRef& Tag) const {
  const auto it = FTagCounts.find(&Tag.Text());
  return it == FTagCounts.end() ? 0 : Integer(it->second);
}

THtChildPlace ChildPlace(const THtNode* N) {
  THtChildPlace r;
  const THtNode* parent = N->Parent();
  if (!parent) return r;
  if (THtNodeList* l = NumberedList(parent)) {
    THtChildNumbers& nums = l->Numbers();
    const Integer pos = nums.Find(N);
    r.Listed = pos >= 0;
    r.End = r.Listed ? pos : l->Count();
    r.Tagged = nums.TaggedBefore(r.End);
    r.OfTag = r.Listed ? nums.OfTagBefore(pos) : nums.OfTag(N->TagName());
    r.Numbers = &nums;
    // Read after Find, which may renumber and change the serial.
    r.Serial = nums.Serial();
    return r;
  }
  const THtNameRef& tag = N->TagName();
  for (THtNode* c : parent->Children()) {
    if (c == N) {
      r.Listed = true;
      break;
    }
    ++r.End;
    if (!c->Tag().empty()) ++r.Tagged;
    if (c->TagName().SameAs(tag)) ++r.OfTag;
  }
  return r;
}

Integer OtherChildrenOfTag(const THtNode* N) {
  const THtNode* parent = N->Parent();
  if (!parent) return 0;
  if (THtNodeList* l = NumberedList(parent)) {
    THtChildNumbers& nums = l->Numbers();
    return nums.OfTag(N->TagName()) - (nums.Find(N) >= 0 ? 1 : 0);
  }
  Integer r = 0;
  for (THtNode* c : parent->Children())
    if (c != N && c->TagName().SameAs(N->TagName())) ++r;
  return r;
}

THtNode* PreviousTagged(const THtNode* Parent, Integer End, Integer* Pos, Integer Stop) {
  for (Integer i = End - 1; i >= Stop; --i)
    if (THtNode* c = Parent->GetNode(i); !c->Tag().empty()) {
      if (Pos) *Pos = i;
      return c;
    }
  return nullptr;
}
