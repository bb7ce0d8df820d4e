// The one list type for nodes: a node's owning child list (which keeps every
// node's next-sibling link) and the non-owning query result, reference-counted
// when handed out as IHtNodeList, with chained set operations over its nodes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/lists.h"
#include "core/node.h"
#include "rtl/intf.h"

class THtNodeList;
class IHtNodeList;
class THtChildNumbers;

// Walks a node list by position (for-each over nodes).
struct THtNodeListEnumerator {
  Integer FIndex = -1;
  const IHtNodeList* FList = nullptr;

  explicit THtNodeListEnumerator(const IHtNodeList* AList) : FList(AList) {}
  bool MoveNext();
  THtNode* GetCurrent() const;
};

// Position-based iterator for range-for over an interface reference.
class THtNodeIterator {
 public:
  THtNodeIterator(const IHtNodeList* AList, Integer AIndex) : FList(AList), FIndex(AIndex) {}
  THtNode* operator*() const;
  THtNodeIterator& operator++() {
    ++FIndex;
    return *this;
  }
  bool operator!=(const THtNodeIterator& o) const;

 private:
  const IHtNodeList* FList;
  Integer FIndex;
};

class IHtNodeList : public virtual IInterface {
 public:
  virtual THtNode* GetNode(Integer Index) const = 0;
  virtual Integer GetCount() const = 0;
  THtNodeListEnumerator GetEnumerator() const { return THtNodeListEnumerator(this); }
  virtual THtNode* AddNode(THtNode* Node) = 0;
  virtual String GetAttr(const String& Name) const = 0;
  virtual void SetAttr(const String& Name, const String& Value) = 0;
  virtual String GetCSS(const String& Name) const = 0;
  virtual void SetCSS(const String& Name, const String& Value) = 0;
  virtual String GetHTML() const = 0;
  virtual void SetHTML(const String& Value) = 0;
  virtual String GetText() const = 0;
  virtual void SetText(const String& Value) = 0;
  // These return the list itself for chaining.
  virtual IHtNodeList* AddClass(const String& ClassName) = 0;
  virtual IHtNodeList* RemoveClass(const String& ClassName) = 0;
  virtual IHtNodeList* ToggleClass(const String& ClassName) = 0;
  virtual void Remove() = 0;

  THtNodeIterator begin() const { return THtNodeIterator(this, 0); }
  THtNodeIterator end() const { return THtNodeIterator(this, GetCount()); }
};

enum THtSortCompareType : uint8_t { scCaseSensitive, scCaseInsensitive, scFloat, scDate };

// Compare function of Sort: negative, zero or positive.
using THtNodeCompare = std::function<int(THtNode* A, THtNode* B)>;

// (The interface comes first so that the list's own small fields fill the
// padding at the end of the object list: a page holds one list per element
// with several children.)
class THtNodeList : public IHtNodeList, public THtObjectList {
  VM_CLASS(THtNodeList, THtObjectList)
 public:
  // A reference-counted list frees itself when its last IPtr goes; it must be held
  // only through IPtr (see NewQuery) and never freed by hand.
  explicit THtNodeList(bool AOwnsObjects = false, bool AIsRefCounted = false);
  ~THtNodeList() override;
  // A page holds one list per element with several children: from the object
  // pools (rtl/objectpool.h).
  static void* operator new(size_t Size) { return PoolAllocate(Size); }
  static void operator delete(void* P, size_t Size) noexcept { PoolFree(P, Size); }

  // A new empty, non-owning, reference-counted list: the query result.
  static IPtr<THtNodeList> NewQuery();

  Integer _AddRef() override;
  Integer _Release() override;
  Integer RefCount() const { return FRefCount.load(); }
  bool IsRefCounted() const { return FIsRefCounted; }

  // Plain list operations; an owning list keeps the sibling links in list order.
  // Appending a node to a child list with room is inline: a parse appends
  // every node of a page.
  Integer Add(THtNode* Node) {
    if (!Node || !FChildList || FChangeSerial || !OwnsObjects()) return AddWithNotice(Node);
    const Integer i = AppendIfRoom(static_cast<TObject*>(Node));
    if (i < 0) return AddWithNotice(Node);
    MarkListsChanged();
    Node->FNextSibling = nullptr;
    if (i > 0) static_cast<THtNode*>(static_cast<TObject*>(List()[i - 1]))->FNextSibling = Node;
    return i;
  }
  void Insert(Integer Index, THtNode* Item);
  void Delete(Integer Index);
  void Exchange(Integer Index1, Integer Index2);
  void Move(Integer CurIndex, Integer NewIndex);
  // Takes Item out without freeing it; its former position, -1 when absent.
  Integer RemoveItem(THtNode* Item);
  THtNode* Extract(THtNode* Item);
  Integer IndexOf(const THtNode* Item) const { return TList::IndexOf(const_cast<THtNode*>(Item)); }
  THtNode* GetNode(Integer Index) const override;
  THtNode* Nodes(Integer Index) const { return GetNode(Index); }
  Integer GetCount() const override { return Count(); }
  // Direct iteration over the entries (the list must not change meanwhile).
  using Iterator = THtChildIterator;
  Iterator begin() const { return Iterator(List()); }
  Iterator end() const { return Iterator(List() + Count()); }

  THtNode* AddNode(THtNode* Node) override {
    Add(Node);
    return Node;
  }

  // Set operations over the nodes in list order; they return the list itself.
  // Those that need HTML nodes (classes, styles, inner HTML and text) pass over
  // nodes of other families.
  THtNodeList* on(const String& EventName, const String& Func);
  THtNodeList* Each(TObject* Func);
  THtNodeList* Attribute(const String& Name, const String& Value);
  THtNodeList* Style(const String& StyleName, const String& StyleValue);
  THtNodeList* AddClass(const String& ClassName) override;
  THtNodeList* RemoveClass(const String& ClassName) override;
  THtNodeList* ToggleClass(const String& ClassName) override;
  // Keep only the first or the last entry.
  THtNodeList* First();
  THtNodeList* Last();
  // Each entry becomes its node's parent; roots drop out.
  THtNodeList* Parent();
  // The entries become the children of the former entries, in order.
  THtNodeList* Children();
  // Each node gets a new last child tagged Tag; the list then holds these children.
  THtNodeList* Append(const String& Tag);
  void SetAttr(const String& Name, const String& Value) override;
  // The values joined with ","; empty values before the first non-empty one vanish.
  String GetAttr(const String& Name) const override;
  String GetCSS(const String& Name) const override;
  void SetCSS(const String& Name, const String& Value) override;
  // The inner HTML of the first node.
  String GetHTML() const override;
  void SetHTML(const String& Value) override;
  String GetText() const override;
  // Each node gets a new last text child; the list then holds these text nodes.
  void SetText(const String& Value) override;
  // Deletes every listed node from its document and empties the list. Refused on
  // an owning list (the nodes' own child list), before anything changes.
  void Remove() override;

  // Sorts by attribute values: AttrName is a ","-separated key list, a key with a
  // leading "^" sorts against Asc. Only the list's order changes.
  void SortbyAttr(const String& AttrName, THtSortCompareType Compare, bool Asc);
  // Sorts with the nodes' script compare function; siblings that swap are swapped
  // in their parent's child list as well.
  void SortElements(TObject* Compare, bool Asc);
  // Sorts with a compare function (not stable).
  void Sort(const THtNodeCompare& Compare);

  // The numbering of the listed nodes' places (core/childnumbers.h), made when
  // first asked for and kept while the list only grows at its end.
  THtChildNumbers& Numbers() const;
  // Called on every other change of the list or of a listed node's tag.
  void ForgetNumbers();
  // Changes with every change of any child list (made owning) in the
  // process: what was worked out from children holds while it stays.
  static uint64_t ChildListsSerial();
  // Moves that serial on for a child kept without a list (a node's lone child).
  static void ChildAddedInPlace() { MarkListsChanged(); }
  // That serial just after the list's own last change, or a later one, for an
  // owning list: what was worked out from the list when the serial was S still holds
  // while this is at most S. The cell is taken when first asked for (few lists
  // are asked, and a page makes them by the ten thousand), holding the serial
  // of then; from then on every change writes it. The cells of lists asked one
  // after another sit side by side in a shared table (a cell is reused once
  // its list is freed), so a reader of many lists' serials reads a few bytes
  // per list, in sequence.
  const uint64_t& ChangeSerial() const { return FChangeSerial ? *FChangeSerial : TakeChangeSerial(); }
  // Changes whenever a child list is freed: while it stays, every child list
  // seen since is still there and still holds its node's children (a node
  // gives up its child list only by freeing it).
  static uint64_t FreedListsSerial();
  void Clear() override;

 protected:
  // Final: Add makes its notification of an added node itself.
  void Notify(Pointer Ptr, TListNotification Action) final;
  // Points the node at Index (when there is one) at its successor.
  void Relink(Integer Index);
  void RelinkAll();
  // The quicksort that both sorts share; OnSwap sees every exchange of entries.
  void SortWith(const THtNodeCompare& Compare, const std::function<void(THtNode*, THtNode*)>& OnSwap);

 private:
  bool FIsRefCounted;
  // Made owning: a node's child list, whose changes count also while it
  // lends its nodes out (owns none for a moment).
  bool FChildList;
  std::atomic<Integer> FRefCount{0};
  // Nil for a child list until its serial is asked for.
  mutable uint64_t* FChangeSerial;
  mutable std::unique_ptr<THtChildNumbers> FNumbers;
  void Changed();
  const uint64_t& TakeChangeSerial() const;
  Integer AddWithNotice(THtNode* Node);
  // The serial of child lists, doubled; its low bit tells of a change that no
  // reader has seen yet. A change only sets the bit (and writes nothing while
  // it is set, as all through a parse), the next reader moves the serial on.
  static inline std::atomic<uint64_t> FListsSerial{2};
  static void MarkListsChanged() {
    if (!(FListsSerial.load(std::memory_order_relaxed) & 1)) FListsSerial.fetch_or(1, std::memory_order_relaxed);
  }
};
