// The attribute list of a node or of the tag the pull parser has just read: pairs
// kept sorted by name so that a lookup is a bisection. HTML lists store names
// lower-cased (template placeholders such as "{Name}" excepted) and compare them
// without ASCII case; XML lists keep names as written.
#pragma once

#include <cstdint>
#include <vector>

#include "core/sharednames.h"
#include "rtl/interned.h"

class TFastString;
class TFastRawString;

// An attribute's value in one word. A page repeats few values over many
// elements (classes, link targets, roles), so an assigned text is looked up among
// the values the thread holds and shared with them; an empty value holds nothing.
// Never changed in place: assigning replaces the reference.
class THtAttrValue {
 public:
  THtAttrValue() noexcept = default;
  THtAttrValue(const String& Value) { Assign(Value); }
  THtAttrValue& operator=(const String& Value) { return Assign(Value); }
  // The same from units that need not be a string of their own (a parser
  // assigns straight from the page's text): a copy is made only for a value
  // the thread does not hold yet.
  THtAttrValue& Assign(StringView Value);
  // Keeps Value on its own, not looked up: for passing values (data rows) that
  // would only churn the thread's table.
  void Own(String&& Value);

  const String& Text() const { return FText ? *FText : NoText(); }
  operator const String&() const { return Text(); }
  bool empty() const { return !FText; }
  size_t size() const { return Text().size(); }
  friend bool operator==(const THtAttrValue& a, const THtAttrValue& b) { return a.Text() == b.Text(); }
  friend bool operator==(const THtAttrValue& a, const String& b) { return a.Text() == b; }
  friend bool operator==(const THtAttrValue& a, StringView b) { return StringView(a.Text()) == b; }

 private:
  static const String& NoText();
  TSharedConst<String> FText;
};

// The name is a shared name record (see sharednames.h): lists of the same
// attributes keep each name once.
struct THtAttribute {
  THtNameRef Name;
  THtAttrValue Value;
};

// The entries of an attribute list, with the few vector operations the lists
// use. Most elements carry a single attribute: room for one entry lives inside
// the array, so such a list takes no heap block of its own. A longer list's
// block starts with its size and capacity, and the array keeps one byte beside
// the entry or the block pointer (a list may lay its own fields over the rest).
class THtAttributeArray {
 public:
  THtAttributeArray() noexcept {}
  THtAttributeArray(const THtAttributeArray&) = delete;
  THtAttributeArray& operator=(const THtAttributeArray&) = delete;
  ~THtAttributeArray();

  size_t size() const { return OnHeap() ? FHeap->Size : FState; }
  size_t capacity() const { return OnHeap() ? FHeap->Capacity : 1; }
  bool empty() const { return size() == 0; }
  THtAttribute* data() { return OnHeap() ? FHeap->Items() : &FOne; }
  const THtAttribute* data() const { return OnHeap() ? FHeap->Items() : &FOne; }
  THtAttribute* begin() { return data(); }
  THtAttribute* end() { return data() + size(); }
  const THtAttribute* begin() const { return data(); }
  const THtAttribute* end() const { return data() + size(); }
  THtAttribute& operator[](size_t I) { return data()[I]; }
  const THtAttribute& operator[](size_t I) const { return data()[I]; }

  void reserve(size_t N);
  // New entries are empty.
  void resize(size_t N);
  void push_back(THtAttribute&& Item);
  void clear() { resize(0); }
  void shrink_to_fit();

 private:
  struct THeap {
    uint32_t Size;
    uint32_t Capacity;
    THtAttribute* Items() { return reinterpret_cast<THtAttribute*>(this + 1); }
  };
  static_assert(sizeof(THeap) % alignof(THtAttribute) == 0);
  static constexpr uint8_t kOnHeap = 0xFF;

  bool OnHeap() const { return FState == kOnHeap; }
  void SetSize(size_t N);
  // Moves the entries into room for N (at least the size); N <= 1 comes back inside.
  void Relocate(size_t N);

  union {
    THtAttribute FOne;  // constructed while FState is 1
    THeap* FHeap;       // while FState is kOnHeap
  };
  uint8_t FState = 0;  // the entries inside (0 or 1), or kOnHeap
};

class THtAttributes : public TObject {
  VM_CLASS(THtAttributes, TObject)
 public:
  explicit THtAttributes(bool ACaseSensitive = false) : CaseSensitive(ACaseSensitive) {}
  THtAttributes(const THtAttributes&) = delete;
  THtAttributes& operator=(const THtAttributes&) = delete;
  ~THtAttributes() override;
  // A page holds one list per element with attributes: from the object pools.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

  // First, so that the fields below fill its tail.
  [[no_unique_address]] THtAttributeArray List;
  bool CaseSensitive;

 private:
  // Which of the functions given to SetDerived frees FDerived (0: none); a
  // byte here, where a function pointer would take the list a word more.
  uint8_t FFreeDerived = 0;

 public:
  // List is sorted in its first Count entries; entries beyond Count are spare
  // and reused.
  Integer Count = 0;

  // True and the index of an entry of that name, or False and the index where it
  // would go (0 for an empty list or an empty name).
  bool Find(StringView AttrName, Integer& Index) const;
  Integer Indexof(StringView AttrName) const;
  // The value, or an empty text when absent.
  const String& GetAttribute(StringView Name) const;
  // Replaces the value of an existing entry, else inserts a new one.
  void SetAttribute(StringView Name, const String& Value);
  // Inserts at the sorted place without looking for an entry of that name (the
  // new entry goes before an equal one).
  void Add(StringView AttrName, const String& AttrValue);
  // The same with a shared name that is already in the form the list stores
  // (lower-cased for an HTML list).
  void SetAttribute(const THtNameRef& Name, StringView Value);
  void Add(const THtNameRef& AttrName, const String& AttrValue);
  // Adds unless an entry of that name exists (the first value stands); one
  // bisection.
  void AddNew(const THtNameRef& AttrName, StringView AttrValue);
  void ClearAttr(StringView Name);
  // Count := 0; the entries stay allocated for reuse.
  void Clear() { Count = 0; }

  // Indexed access expects 0 <= Index < Count.
  const String& GetName(Integer Index) const { return List[size_t(Index)].Name.Text(); }
  const String& GetValue(Integer Index) const { return List[size_t(Index)].Value.Text(); }
  void SetValue(Integer Index, const String& Value) { List[size_t(Index)].Value = Value; }
  THtAttribute* GetItem(Integer Index) { return &List[size_t(Index)]; }

  // name="value" pairs separated by one space.
  String AsString() const;
  // Each attribute preceded by one space; HTML lists write an attribute whose value
  // equals its name as the single word.
  void FastAsString(TFastString& FS) const;
  // Each attribute as one space and name="value" in UTF-8.
  void FastAsUTF8String(TFastRawString& FS) const;

  // The order of names in the list (negative, 0 or positive); names must not be
  // empty.
  int CompareNames(StringView a, StringView b) const;

  // A value a node class reads from the list and keeps with it (the styled
  // node's class list): freed with the list, or when another is set, by the
  // function given with it.
  void* Derived() const { return FDerived; }
  void SetDerived(void* Value, void (*Free)(void*) noexcept);

 private:
  void* FDerived = nullptr;

  // Makes room at Index and returns the entry there, Count grown by one.
  THtAttribute& InsertAt(Integer Index);
  void InsertNamed(Integer Index, THtNameRef Name, StringView Value);
  void InsertAt(Integer Index, StringView AttrName, const String& AttrValue);
};

// Attributes of one tag gathered before they go into its list. Each insertion
// moves the sorted entries after it, so a tag with thousands of attributes
// would cost their square: past a few dozen a parser gathers them here and
// merges them in once, in n log n.
class THtAttributeBatch {
 public:
  // Lists of up to this many entries take attributes one at a time.
  static constexpr Integer kDirectMax = 32;

  bool empty() const { return FCount == 0; }
  // Replace: the value replaces an earlier one of the name (else the first
  // value of a name stands).
  void Add(const String& Name, StringView Value, bool Replace);
  // Gives List what adding the gathered attributes one by one after its own
  // entries would, one entry a name; the batch is empty again.
  void MergeInto(THtAttributes& List);
  // Forgets what was gathered; the texts' buffers stay for the next tag.
  void Clear() { FCount = 0; }

 private:
  struct TItem {
    String Name, Value;
    bool Replace = false;
  };
  std::vector<TItem> FItems;
  size_t FCount = 0;
};
