// The node of every document tree: tag, attributes, text content, an owned child
// list with next-sibling links, and the parent link. Higher layers derive their
// element classes from it and replace its virtual operations.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>

#include "core/htmltokenizer.h"
#include "core/sharednames.h"
#include "rtl/intf.h"
#include "rtl/objectpool.h"

class THtNode;
class THtNodeList;
class IHtNodeList;
class THtAttributes;

// The visitor of path queries; clearing ContinueFlag stops the walk.
using THtNodeProcRef = std::function<void(THtNode* Node, bool& ContinueFlag)>;

// Walks a run of child entries (as a child list stores them) as nodes.
class THtChildIterator {
 public:
  explicit THtChildIterator(Pointer const* p) : p_(p) {}
  THtNode* operator*() const;
  THtChildIterator& operator++() {
    ++p_;
    return *this;
  }
  bool operator!=(const THtChildIterator& o) const { return p_ != o.p_; }

 private:
  Pointer const* p_;
};

// The children of a node, for range-for over a node's Children(). Iterators
// point into the child list, or into the range itself for a lone child, so they
// live no longer than the range; the child list must not change meanwhile.
class THtChildRange {
 public:
  THtChildRange() = default;
  THtChildRange(Pointer const* AFirst, Pointer const* AStop) : FFirst(AFirst), FStop(AStop) {}
  explicit THtChildRange(Pointer AOnly) : FOnly(AOnly) {}
  THtChildIterator begin() const { return THtChildIterator(FFirst ? FFirst : &FOnly); }
  THtChildIterator end() const { return THtChildIterator(FFirst ? FStop : &FOnly + (FOnly ? 1 : 0)); }

 private:
  Pointer const* FFirst = nullptr;
  Pointer const* FStop = nullptr;
  Pointer FOnly = nullptr;
};

// Metaclass of the node classes: every node class can be made from its class
// reference without arguments.
class THtNodeMeta : public TClass {
 public:
  using TClass::TClass;
  virtual THtNode* Create() const;
  template <class T>
  struct Impl;
};

using THtNodeClass = const THtNodeMeta*;

class THtNode : public TObject {
  VM_CLASS(THtNode, TObject, THtNodeMeta)
  friend class THtNodeList;

 public:
  THtNode();
  THtNode(const THtNode&) = delete;
  THtNode& operator=(const THtNode&) = delete;
  // From the compact pool (rtl/objectpool.h), so that nodes link each other in
  // 32 bits.
  static void* operator new(size_t Size) { return PoolAllocateCompact(Size); }
  static void operator delete(void* P, size_t Size) noexcept { PoolFreeCompact(P, Size); }
  // Frees the child list (and so every descendant), then the attributes. The node
  // is not taken out of its parent's list.
  ~THtNode() override;

  const String& Tag() const { return FTag.Text(); }
  // Stores the tag; its hash is the RSHash of the ASCII-lower-cased form (0 when
  // empty).
  void SetTag(const String& Value) {
    THtNameRef t(Value);
    if (FParent && !FTag.SameAs(t)) TagChanging();
    FTag = std::move(t);
  }
  void SetTag(const THtNameRef& Value) {
    if (FParent && !FTag.SameAs(Value)) TagChanging();
    FTag = Value;
  }
  const THtNameRef& TagName() const { return FTag; }
  Integer TagHash() const { return FTag.Hash(); }
  const String& Content() const {
    if (FKind & kText) return FSlot.Text;
    return FSlot.Parts.Content ? *FSlot.Parts.Content : NoContent();
  }
  virtual void SetContent(const String& Value);
  THtNode* Parent() const { return FParent; }
  // The node belongs to the family that marked it at construction: ancestor
  // walks ask at every step, and a walk up the class chain cost a third of a
  // deep page's style pass.
  bool InMarkedFamily() const { return FKind & kFamily; }
  virtual void SetParent(THtNode* Value);
  // The child list, made on first use (owning, not reference-counted).
  THtNodeList* Nodes() { return GetNodes(); }
  virtual THtNodeList* GetNodes();
  // The child list as it is: nil until made. (A finished node may hold a lone
  // child in place of its list; the list is made again here.)
  THtNodeList* ChildNodeList() const {
    return FKind & kOneChild ? UnpackChildList() : static_cast<THtNodeList*>(ChildSlot());
  }
  // True once the node has a child list (ChildNodeList is not nil).
  bool HasChildList() const { return ChildSlot() != nullptr; }
  // The child list where one is held, for reading ahead: nil without one or
  // for a lone child kept in its place (nothing is made).
  const THtNodeList* HeldChildList() const {
    return FKind & kOneChild ? nullptr : static_cast<const THtNodeList*>(ChildSlot());
  }
  THtAttributes* Attributes() const { return FKind & kText ? nullptr : FSlot.Parts.Attributes; }
  Integer Count() const { return GetCount(); }
  // Inline for the cases without a list: passes ask it of every node.
  Integer GetCount() const {
    if (FKind & kOneChild) return 1;
    const Pointer c = ChildSlot();
    return c ? ListCount(c) : 0;
  }
  // The child at Index; nil without a child list, the list's index error when out
  // of range.
  THtNode* GetNode(Integer Index) const;
  THtNode* ChildNodes(Integer Index) const { return GetNode(Index); }
  // The children in order, without making a child list.
  THtChildRange Children() const {
    // A lone child is copied into the range: a child list made meanwhile (by a
    // reader of ChildNodeList) leaves the iteration intact.
    if (FKind & kOneChild) return THtChildRange(FSlot.Parts.Children);
    const Pointer c = ChildSlot();
    return c ? ListChildren(c) : THtChildRange();
  }

  // Hooks of the script layer.
  virtual void RunScriptFunction(TObject* Func);
  virtual Integer RunCompareFunction(TObject* Func, THtNode* Other);
  // The class to make for Tag: asks ARoot when given, else the tree's root; a
  // lone node answers its own class.
  virtual THtNodeClass GetElementClass(const String& ATag, THtNode* ARoot);
  // Makes a node of NodeClass and appends it; the parent field is set directly.
  virtual THtNode* CreateChild(THtNodeClass NodeClass);
  virtual void CreateAttributes();
  // As CreateChild, with the parent set through SetParent.
  virtual THtNode* AddChild(THtNodeClass NodeClass);
  // Removes E from the child list and frees it; raises "Child node not found" when
  // E is not a child.
  virtual void DeleteChild(THtNode* E);
  // Selector queries belong to the styled node; nil here.
  virtual THtNodeList* GetJQueryList(const String& Query, bool FirstOnly);
  // The content followed by the text of every descendant in order.
  virtual String TextContent() const;
  // True when the attribute was added or its value changed.
  virtual bool SetAttribute(const String& Name, const String& Value);

  // Appends an existing node and sets its parent field directly; returns it.
  THtNode* AddNode(THtNode* Node);
  // Swaps two children; a node that is not a child gives the list's index error.
  void Exchange(THtNode* Node1, THtNode* Node2);

  // Navigation.
  THtNode* NextSibling() const { return FNextSibling; }
  THtNode* PreviousSibling() const;
  THtNode* NextNode() const;
  THtNode* PreviousNode() const;
  // The deepest last descendant; this node when it has no children.
  THtNode* Last() const;
  THtNode* LastChild() const;
  // The first child with a tag other than "!" (directives count).
  THtNode* FirstChildTag() const;
  // The last child with a tag (comments and directives count).
  THtNode* LastChildTag() const;
  THtNode* Root() const;
  String Path() const;
  THtNode* UpTo(StringView ATag) const;
  THtNode* UpTo(std::initializer_list<StringView> ATags) const;
  // True when E is a proper ancestor, or nil.
  bool HasAsParent(const THtNode* E) const;
  bool HasParentTag(StringView ATag) const;
  // Earlier siblings that have a tag.
  Integer ChildIndex() const;
  // Earlier siblings with this node's tag.
  Integer TagIndex() const;
  // Position in the parent's list; -1 without parent.
  Integer NodeIndex() const;
  Integer Countof(StringView ATag) const;

  // Search. A NodebyName name with "/" is a path of child steps.
  THtNode* NodebyName(StringView NodeName) const;
  THtNode* NodebyNameIndex(StringView AName, Integer Index) const;
  THtNode* FindNode(StringView NodeName) const;
  THtNode* NodebyAttr(StringView AttrName, StringView AttrValue) const;
  THtNode* NodebyNameAttr(StringView NodeName, StringView AttrName, StringView AttrValue) const;
  // An empty NodeName matches any node; a missing attribute reads as empty.
  THtNode* FindNodebyAttr(StringView NodeName, StringView AttrName, StringView AttrValue) const;

  // Path queries (xpath.h). The list form collects the matches into a new
  // counted list that does not own them and always starts at this node; FirstOnly
  // stops after the first child whose branch matched. The value form gives the
  // last value written (the text or attribute of a match) and starts at the root
  // for a path beginning with "/". The visitor sees a node's matching descendants
  // before the node. Current (nil: this node) is what "current" names.
  IPtr<IHtNodeList> XPath(const String& Path, bool FirstOnly = false, THtNode* Current = nullptr);
  String XPathValue(const String& Path, THtNode* Current = nullptr);
  void XPath(const String& Path, const THtNodeProcRef& Proc);
  template <class F>
    requires(std::is_invocable_v<F&, THtNode*, bool&> && !std::is_same_v<std::remove_cvref_t<F>, THtNodeProcRef>)
  void XPath(const String& Path, F&& Proc) {
    XPath(Path, THtNodeProcRef(std::forward<F>(Proc)));
  }

  // Attributes.
  const String& GetAttribute(StringView Name) const;
  const String& Attr(StringView Name) const { return GetAttribute(Name); }
  const String& A(StringView Name) const { return GetAttribute(Name); }
  void SetAttr(const String& Name, const String& Value) { SetAttribute(Name, Value); }
  bool HasAttribute(StringView AttrName) const;
  // A missing attribute counts as empty.
  bool HasAttributeValue(StringView AttrName, StringView AttrValue) const;
  void CopyAttributesFrom(const THtNode* Source);

  // Typed attributes. GetAttrI raises EConvertError for a missing or non-numeric
  // value; the other readers answer 0 or False.
  Integer GetAttrI(StringView Name) const;
  void SetAttrI(const String& Name, Integer Value);
  Double GetAttrF(StringView Name) const;
  // At most two decimals.
  void SetAttrF(const String& Name, Double Value);
  Double GetFloat(StringView Name) const { return GetAttrF(Name); }
  // Up to 15 significant digits.
  void SetFloat(const String& Name, Double Value);
  // True for "1", "true" or "on" exactly.
  bool GetAttrB(StringView Name) const;
  void SetAttrB(const String& Name, bool Value);
  // Dates as "yyyy-mm-dd", times as "hh:nn:ss", both as "yyyy-mm-ddThh:nn:ss"
  // (read back with a blank or a T between them). The readers answer 0 for an
  // empty value and raise EConvertError for text that does not fit.
  TDateTime GetDate(StringView Name) const;
  TDateTime GetTime(StringView Name) const;
  TDateTime GetDateTime(StringView Name) const;
  void SetDate(const String& Name, TDateTime Value);
  void SetTime(const String& Name, TDateTime Value);
  void SetDateTime(const String& Name, TDateTime Value);

 protected:
  // Installs AList (owning, made by a class of its own) as the child list; any
  // children held so far move into it first.
  void AdoptChildList(THtNodeList* AList);
  // Replaces the attribute list (nil: none); the old one is freed.
  void AdoptAttributes(std::unique_ptr<THtAttributes> AList);
  // A word a derived class keeps for elements (the styled node's box): nil
  // while the node holds text alone. The derived class frees what it keeps
  // there before this node's destructor runs. Writing it gives a text node the
  // parts of an element (its content moves into a block of its own).
  Pointer ElementWord() const { return FKind & kText ? nullptr : FSlot.Parts.ElementWord; }
  Pointer& WritableElementWord() { return Parts().ElementWord; }
  // The node holds text alone: its content fills the slot.
  bool HoldsTextAlone() const { return FKind & kText; }
  // Set once by the constructor of a derived family of HTML nodes (the styled
  // nodes): AsHtmlNode takes the mark for a THtmlNode.
  void MarkFamily() { FKind |= kFamily; }
  // The base behaviour of SetContent.
  void StoreContent(const String& Value);
  // Appends to the content in place (a parser gathering runs).
  void AppendContent(StringView Value);
  // A finished node whose child list (of the class it makes) holds one child
  // keeps that child in place of the list: the list is made again when someone
  // asks for it.
  void PackChildList();
  // CreateChild's work. InPlace keeps a first child without a list (as
  // PackChildList would), for a family whose GetNodes makes its lists of
  // ChildListClass.
  THtNode* NewChild(THtNodeClass NodeClass, bool InPlace);
  // A new empty owning child list, of the class this node keeps its children in.
  virtual THtNodeList* NewChildList() const;
  virtual const TClass* ChildListClass() const;

  THtNameRef FTag;
  // Links of 32 bits: nodes come from the compact pool (a page holds hundreds
  // of thousands).
  TCompactLink<THtNode> FNextSibling;  // written by the owning child list only
  TCompactLink<THtNode> FParent;

 private:
  // Most nodes are either text (content, nothing else) or elements (children
  // and attributes, no content): the two share one slot. A node that has content
  // beside children or attributes keeps the content in a block of its own.
  struct TParts {
    // The child list, or under kOneChild the one child as a list would store it.
    Pointer Children;
    THtAttributes* Attributes;
    String* Content;  // nil when empty
    // In the room the text leaves an element's parts (see ElementWord).
    Pointer ElementWord;
  };
  static_assert(sizeof(TParts) <= sizeof(String), "an element's parts fit the slot of a text's characters");
  union TSlot {
    TSlot() : Parts{} {}
    ~TSlot() {}
    String Text;  // under kText
    TParts Parts;
  };
  enum : uint8_t { kOneChild = 1, kText = 2, kFamily = 4 };

  Pointer ChildSlot() const { return FKind & kText ? nullptr : FSlot.Parts.Children; }
  // The parent's list numbers its nodes anew (core/childnumbers.h).
  void TagChanging();
  // The slot as parts, the content moved out of it when it held text.
  TParts& Parts() { return FKind & kText ? PartsFromText() : FSlot.Parts; }
  TParts& PartsFromText();
  // The count and the children of a child list held in the slot.
  static Integer ListCount(Pointer AList);
  static THtChildRange ListChildren(Pointer AList);
  // The lone child moved into a new list with room for ACapacity.
  THtNodeList* UnpackChildList(Integer ACapacity = 1) const;
  bool HasGrandchildren() const;

 protected:
  // Frees every descendant without recursion, the last in document order first
  // (each childless when its destructor runs, its ancestors alive).
  void FreeDescendants();
  // An empty string to answer by reference (made before any code runs: no
  // guard is tested on each of the many reads of an element's content).
  static const String& NoContent() { return kNoContent; }

 private:

  static constinit inline const String kNoContent{};

  mutable TSlot FSlot;

 public:
  // The kind of parser item the node was built from. (Declared beside FKind so
  // that the two bytes share the node's last word.)
  THTMLTokenType TagType = htUnknown;

 private:
  mutable uint8_t FKind = 0;
};

inline THtNode* THtChildIterator::operator*() const { return static_cast<THtNode*>(static_cast<TObject*>(*p_)); }

template <class T>
struct THtNodeMeta::Impl : TClassImpl<T, THtNodeMeta> {
  using TClassImpl<T, THtNodeMeta>::TClassImpl;
  THtNode* Create() const override {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      return new T();
    else
      return THtNodeMeta::Create();
  }
};

// The class reference of T.
template <class T>
THtNodeClass NodeClassOf() {
  return &T::ClassInfo();
}
