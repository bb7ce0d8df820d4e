#include "core/nodelist.h"

#include <atomic>
#include <cassert>
#include <memory>
#include <mutex>
#include <vector>

#include "core/childnumbers.h"
#include "core/datemask.h"
#include "core/htmlnode.h"
#include "core/numutils.h"

VM_IMPLEMENT_CLASS(THtNodeList)

namespace {

inline THtNode* ListNodeAt(Pointer p) { return static_cast<THtNode*>(static_cast<TObject*>(p)); }
inline Pointer Ptr(THtNode* n) { return static_cast<TObject*>(n); }

}  // namespace

// ---- Enumeration -------------------------------------------------------------------

bool THtNodeListEnumerator::MoveNext() {
  if (!FList || FIndex >= FList->GetCount() - 1) return false;
  ++FIndex;
  return true;
}

THtNode* THtNodeListEnumerator::GetCurrent() const { return FList->GetNode(FIndex); }

THtNode* THtNodeIterator::operator*() const { return FList->GetNode(FIndex); }

bool THtNodeIterator::operator!=(const THtNodeIterator& o) const { return FIndex != o.FIndex; }

// ---- Lifetime ----------------------------------------------------------------------

namespace {

std::atomic<uint64_t> gFreedListsSerial{0};

// The child lists' change serials: blocks never freed, cells handed out in
// order and reused once their list is freed. Lists of other kinds never change
// theirs and share one cell.
class TChangeSerials {
 public:
  uint64_t* Take() {
    std::lock_guard<std::mutex> hold(FLock);
    uint64_t* cell;
    if (!FFree.empty()) {
      cell = FFree.back();
      FFree.pop_back();
    } else {
      if (FNext == kBlock) {
        FBlocks.push_back(std::make_unique<uint64_t[]>(kBlock));
        FNext = 0;
      }
      cell = &FBlocks.back()[FNext++];
    }
    return cell;
  }
  void Give(uint64_t* Cell) {
    std::lock_guard<std::mutex> hold(FLock);
    FFree.push_back(Cell);
  }
  static uint64_t* Unchanging() {
    static uint64_t cell = UINT64_MAX;
    return &cell;
  }

 private:
  static constexpr size_t kBlock = 4096;
  std::mutex FLock;
  std::vector<std::unique_ptr<uint64_t[]>> FBlocks;
  size_t FNext = kBlock;
  std::vector<uint64_t*> FFree;
};

TChangeSerials& ChangeSerials() {
  // Never destroyed: lists may outlive the other statics.
  static auto* s = new TChangeSerials;
  return *s;
}

}  // namespace

THtNodeList::THtNodeList(bool AOwnsObjects, bool AIsRefCounted)
    : THtObjectList(AOwnsObjects),
      FIsRefCounted(AIsRefCounted),
      FChildList(AOwnsObjects),
      FChangeSerial(AOwnsObjects ? nullptr : TChangeSerials::Unchanging()) {}

THtNodeList::~THtNodeList() {
  // A counted list is freed only by its last _Release.
  assert(!FIsRefCounted || FRefCount.load() == 0);
  Clear();
  // Only a child list's serial cell is read through a kept pointer: freeing a
  // query list leaves every kept pointer good.
  if (FChildList) {
    if (FChangeSerial) ChangeSerials().Give(FChangeSerial);
    gFreedListsSerial.fetch_add(1, std::memory_order_relaxed);
  }
}

uint64_t THtNodeList::FreedListsSerial() { return gFreedListsSerial.load(std::memory_order_relaxed); }

IPtr<THtNodeList> THtNodeList::NewQuery() { return IPtr<THtNodeList>(new THtNodeList(false, true)); }

Integer THtNodeList::_AddRef() {
  if (!FIsRefCounted) return 0;
  return ++FRefCount;
}

Integer THtNodeList::_Release() {
  if (!FIsRefCounted) return 0;
  const Integer r = --FRefCount;
  if (r == 0) delete this;
  return r;
}

// ---- Plain list operations ------------------------------------------------------

void THtNodeList::Relink(Integer Index) {
  if (Index < 0 || Index >= Count()) return;
  ListNodeAt(List()[Index])->FNextSibling = Index + 1 < Count() ? ListNodeAt(List()[Index + 1]) : nullptr;
}

void THtNodeList::RelinkAll() {
  for (Integer i = 0; i < Count(); ++i) Relink(i);
}

uint64_t THtNodeList::ChildListsSerial() {
  // Clearing the bit carries into the serial: a value read after a change is
  // later than every one read before it.
  uint64_t v = FListsSerial.load(std::memory_order_relaxed);
  while ((v & 1) && !FListsSerial.compare_exchange_weak(v, v + 1, std::memory_order_relaxed)) {
  }
  return v & 1 ? v + 1 : v;
}

void THtNodeList::Changed() {
  MarkListsChanged();
  if (FChangeSerial) *FChangeSerial = ChildListsSerial();
}

const uint64_t& THtNodeList::TakeChangeSerial() const {
  // No change of the list since it was made is later than now. (A cell given
  // back holds the serial its list's freeing wrote, at most the one of now.)
  uint64_t* cell = ChangeSerials().Take();
  *cell = ChildListsSerial();
  FChangeSerial = cell;
  return *cell;
}

void THtNodeList::ForgetNumbers() {
  if (FChildList) Changed();
  FNumbers.reset();
}

void THtNodeList::Clear() {
  ForgetNumbers();
  THtObjectList::Clear();
}

void THtNodeList::Notify(Pointer Ptr, TListNotification Action) {
  if (Action != lnAdded)
    ForgetNumbers();
  else if (FChildList)
    Changed();
  THtObjectList::Notify(Ptr, Action);
}

Integer THtNodeList::AddWithNotice(THtNode* Node) {
  // As TList::Add with the notification of an added node made here (Notify is
  // final in this class): a page's parse appends its nodes one by one, and the
  // virtual round through the list classes cost more than the append.
  const Integer i = TList::Add(nullptr);  // a nil item notifies nothing
  List()[i] = Ptr(Node);
  if (Node && FChildList) Changed();
  if (OwnsObjects()) {
    Node->FNextSibling = nullptr;
    if (i > 0) ListNodeAt(List()[i - 1])->FNextSibling = Node;
  }
  return i;
}

void THtNodeList::Insert(Integer Index, THtNode* Item) {
  if (Index < Count()) ForgetNumbers();
  TList::Insert(Index, Ptr(Item));
  if (OwnsObjects()) {
    Relink(Index - 1);
    Relink(Index);
  }
}

void THtNodeList::Delete(Integer Index) {
  TList::Delete(Index);
  if (OwnsObjects()) Relink(Index - 1);
}

void THtNodeList::Exchange(Integer Index1, Integer Index2) {
  ForgetNumbers();
  TList::Exchange(Index1, Index2);
  if (OwnsObjects()) {
    Relink(Index1 - 1);
    Relink(Index1);
    Relink(Index2 - 1);
    Relink(Index2);
  }
}

void THtNodeList::Move(Integer CurIndex, Integer NewIndex) {
  ForgetNumbers();
  TList::Move(CurIndex, NewIndex);
  if (OwnsObjects() && CurIndex != NewIndex) {
    const Integer lo = std::min(CurIndex, NewIndex), hi = std::max(CurIndex, NewIndex);
    for (Integer i = lo - 1; i <= hi; ++i) Relink(i);
  }
}

Integer THtNodeList::RemoveItem(THtNode* Item) {
  const Integer i = IndexOf(Item);
  if (i < 0) return -1;
  TList::Extract(Ptr(Item));
  if (OwnsObjects()) {
    Item->FNextSibling = nullptr;
    Relink(i - 1);
  }
  return i;
}

THtNode* THtNodeList::Extract(THtNode* Item) { return RemoveItem(Item) >= 0 ? Item : nullptr; }

THtNode* THtNodeList::GetNode(Integer Index) const { return ListNodeAt(Items(Index)); }

// ---- Set operations ---------------------------------------------------------------

THtNodeList* THtNodeList::on(const String& EventName, const String& Func) {
  const String name = u"on" + EventName;
  for (THtNode* n : *this) n->SetAttribute(name, Func);
  return this;
}

THtNodeList* THtNodeList::Each(TObject* Func) {
  for (THtNode* n : *this) n->RunScriptFunction(Func);
  return this;
}

THtNodeList* THtNodeList::Attribute(const String& Name, const String& Value) {
  SetAttr(Name, Value);
  return this;
}

THtNodeList* THtNodeList::Style(const String& StyleName, const String& StyleValue) {
  SetCSS(StyleName, StyleValue);
  return this;
}

THtNodeList* THtNodeList::AddClass(const String& ClassName) {
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtmlNode(n)) h->AddClass(ClassName);
  return this;
}

THtNodeList* THtNodeList::RemoveClass(const String& ClassName) {
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtmlNode(n)) h->RemoveClass(ClassName);
  return this;
}

THtNodeList* THtNodeList::ToggleClass(const String& ClassName) {
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtmlNode(n)) h->ToggleClass(ClassName);
  return this;
}

THtNodeList* THtNodeList::First() {
  while (Count() > 1) Delete(Count() - 1);
  return this;
}

THtNodeList* THtNodeList::Last() {
  while (Count() > 1) Delete(0);
  return this;
}

THtNodeList* THtNodeList::Parent() {
  // Roots have no parent to stand for them: they drop out rather than leave a nil
  // entry that the other operations cannot take.
  ForgetNumbers();
  Integer j = 0;
  for (Integer i = 0; i < Count(); ++i)
    if (THtNode* p = GetNode(i)->Parent()) List()[j++] = Ptr(p);
  const bool owns = OwnsObjects();
  SetOwnsObjects(false);
  SetCount(j);
  SetOwnsObjects(owns);
  return this;
}

THtNodeList* THtNodeList::Children() {
  std::vector<THtNode*> old(Count());
  for (Integer i = 0; i < Count(); ++i) old[size_t(i)] = GetNode(i);
  const bool owns = OwnsObjects();
  SetOwnsObjects(false);
  Clear();
  for (THtNode* n : old)
    for (THtNode* k : n->Children()) TList::Add(Ptr(k));
  SetOwnsObjects(owns);
  return this;
}

THtNodeList* THtNodeList::Append(const String& Tag) {
  std::vector<THtNode*> added;
  added.reserve(size_t(Count()));
  for (THtNode* n : *this) {
    THtNode* c = n->AddChild(n->GetElementClass(Tag, nullptr));
    c->SetTag(Tag);
    if (!Tag.empty()) c->TagType = htIdent;
    added.push_back(c);
  }
  const bool owns = OwnsObjects();
  SetOwnsObjects(false);
  Clear();
  for (THtNode* c : added) TList::Add(Ptr(c));
  SetOwnsObjects(owns);
  return this;
}

void THtNodeList::SetAttr(const String& Name, const String& Value) {
  for (THtNode* n : *this) n->SetAttribute(Name, Value);
}

String THtNodeList::GetAttr(const String& Name) const {
  String r;
  for (THtNode* n : *this) {
    if (r.empty()) {
      r = n->GetAttribute(Name);
    } else {
      r.push_back(',');
      r += n->GetAttribute(Name);
    }
  }
  return r;
}

String THtNodeList::GetCSS(const String&) const { return String(); }

void THtNodeList::SetCSS(const String& Name, const String& Value) {
  const String decl = Name + u": " + Value;
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtmlNode(n)) h->CSS(decl);
}

String THtNodeList::GetHTML() const {
  if (Count() == 0) return String();
  THtmlNode* h = AsHtmlNode(GetNode(0));
  return h ? h->GetInnerHTML() : String();
}

void THtNodeList::SetHTML(const String& Value) {
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtmlNode(n)) h->SetInnerHTML(Value);
}

String THtNodeList::GetText() const {
  String r;
  for (THtNode* n : *this)
    if (THtmlNode* h = AsHtmlNode(n)) r += h->GetInnerText();
  return r;
}

void THtNodeList::SetText(const String& Value) {
  std::vector<THtNode*> added;
  added.reserve(size_t(Count()));
  for (THtNode* n : *this) {
    THtNode* t = n->AddChild(n->GetElementClass(String(), nullptr));
    t->TagType = htString;
    t->SetContent(Value);
    added.push_back(t);
  }
  const bool owns = OwnsObjects();
  SetOwnsObjects(false);
  Clear();
  for (THtNode* t : added) TList::Add(Ptr(t));
  SetOwnsObjects(owns);
}

void THtNodeList::Remove() {
  // An owning list is some node's child list: taking a node out of it would leave
  // the parent unable to find it (and the node unowned). Refuse up front.
  if (OwnsObjects()) throw EInvalidOperation(u"Remove applies to query results, not to child lists");
  while (Count() > 0) {
    THtNode* n = GetNode(Count() - 1);
    TList::Delete(Count() - 1);
    if (THtNode* p = n->Parent()) p->DeleteChild(n);
  }
}

// ---- Sorting -------------------------------------------------------------------------

void THtNodeList::SortWith(const THtNodeCompare& Compare,
                           const std::function<void(THtNode*, THtNode*)>& OnSwap) {
  if (Count() < 2) return;
  ForgetNumbers();
  Pointer* a = List();
  rtl_detail::QuickSortIndexes(
      0, Count() - 1, [&](Integer i, Integer j) { return Compare(ListNodeAt(a[i]), ListNodeAt(a[j])); },
      [&](Integer i, Integer j) {
        if (OnSwap) OnSwap(ListNodeAt(a[i]), ListNodeAt(a[j]));
        std::swap(a[i], a[j]);
      });
  if (OwnsObjects()) RelinkAll();
}

void THtNodeList::Sort(const THtNodeCompare& Compare) { SortWith(Compare, nullptr); }

namespace {

struct SortKey {
  String Name;
  bool Desc;
};

int Sign(Double a, Double b) { return a == b ? 0 : a > b ? 1 : -1; }

Double DateValue(const String& s) { return s.empty() ? 0 : StrToDateTimeMask(s, String()); }

}  // namespace

void THtNodeList::SortbyAttr(const String& AttrName, THtSortCompareType Compare, bool Asc) {
  std::vector<SortKey> keys;
  size_t start = 0;
  for (;;) {
    const size_t comma = AttrName.find(u',', start);
    String k = AttrName.substr(start, comma == String::npos ? String::npos : comma - start);
    bool desc = !Asc;
    if (!k.empty() && k[0] == '^') {
      k.erase(0, 1);
      desc = Asc;
    }
    keys.push_back({std::move(k), desc});
    if (comma == String::npos) break;
    start = comma + 1;
  }
  auto cmp = [&](THtNode* A, THtNode* B) -> int {
    for (const SortKey& k : keys) {
      const String& va = A->GetAttribute(k.Name);
      const String& vb = B->GetAttribute(k.Name);
      int r = 0;
      switch (Compare) {
        case scCaseSensitive:
          r = CompareStr(va, vb);
          break;
        case scCaseInsensitive:
          r = CompareText(va, vb);
          break;
        case scFloat:
          r = Sign(ParseFloat(va), ParseFloat(vb));
          break;
        case scDate:
          r = Sign(DateValue(va), DateValue(vb));
          break;
      }
      if (r != 0) return k.Desc ? -r : r;
    }
    return 0;
  };
  SortWith(cmp, nullptr);
}

void THtNodeList::SortElements(TObject* Compare, bool Asc) {
  auto cmp = [&](THtNode* A, THtNode* B) -> int {
    const Integer r = A->RunCompareFunction(Compare, B);
    return Asc ? r : -r;
  };
  SortWith(cmp, [this](THtNode* A, THtNode* B) {
    THtNode* p = A->Parent();
    // Siblings of a query result change places in the document too (not when this
    // list is their parent's own child list, which the sort reorders already).
    if (!p || p != B->Parent() || p->ChildNodeList() == this) return;
    THtNodeList* l = p->ChildNodeList();
    l->Exchange(l->IndexOf(A), l->IndexOf(B));
  });
}
