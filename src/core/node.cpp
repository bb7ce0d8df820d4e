#include "core/node.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/attributes.h"
#include "core/datemask.h"
#include "core/nodelist.h"
#include "core/numutils.h"
#include "rtl/datetime.h"
#include "rtl/floattext.h"

VM_IMPLEMENT_CLASS(THtNode)

THtNode* THtNodeMeta::Create() const { return static_cast<THtNode*>(CreateObject()); }

namespace {

inline bool InTags(const String& tag, std::initializer_list<StringView> tags) {
  for (StringView t : tags)
    if (tag == t) return true;
  return false;
}

inline THtNode* NodePtr(Pointer p) { return static_cast<THtNode*>(static_cast<TObject*>(p)); }

}  // namespace

THtNode::THtNode() = default;

THtNode::~THtNode() {
  if (FKind & kText) {
    FSlot.Text.~String();
    return;
  }
  FreeDescendants();
  TParts& p = FSlot.Parts;
  if (FKind & kOneChild)
    delete NodePtr(p.Children);
  else
    delete static_cast<THtNodeList*>(p.Children);
  delete p.Attributes;
  delete p.Content;
}

// A tree built by hand may be deeper than the stack allows a recursive free:
// the descendants are freed in the reverse of document order, each one
// childless by the time its destructor runs and its ancestors still alive.
// Freed last to first, they go back to the object pools so that the next tree
// built in document order is handed this tree's addresses in the same order:
// its passes then read memory forwards, not all over it.
void THtNode::FreeDescendants() {
  if (!HasGrandchildren()) return;
  // One frame for each node on the path down, not one entry for each node of
  // the tree: closing a page of half a million nodes then needs no block of
  // megabytes at the moment its memory is highest.
  struct TFrame {
    THtNode* Node;
    THtNodeList* List;  // the children taken, nil for one child
    THtNode* One;
    Integer Next;  // the next child to free is List's entry Next - 1
  };
  std::vector<TFrame> path;
  // False when N has no children of its own to free (text, none, or a list
  // that does not own them).
  auto takeChildren = [&](THtNode* n) {
    if (n->FKind & kText) return false;
    TParts& p = n->FSlot.Parts;
    if (!p.Children) return false;
    if (n->FKind & kOneChild) {
      path.push_back({n, nullptr, NodePtr(p.Children), 0});
      n->FKind &= uint8_t(~kOneChild);
    } else {
      auto* l = static_cast<THtNodeList*>(p.Children);
      if (!l->OwnsObjects()) return false;
      l->SetOwnsObjects(false);
      path.push_back({n, l, nullptr, l->Count()});
    }
    p.Children = nullptr;
    return true;
  };
  takeChildren(this);
  while (!path.empty()) {
    TFrame& f = path.back();
    THtNode* c = nullptr;
    if (f.One) {
      c = f.One;
      f.One = nullptr;
    } else if (f.List && f.Next > 0) {
      c = f.List->GetNode(--f.Next);
    }
    if (!c) {
      const TFrame done = f;
      path.pop_back();
      delete done.List;
      if (done.Node != this) delete done.Node;
      continue;
    }
    // The last child's subtree goes first, then the child itself.
    if (!takeChildren(c)) delete c;
  }
}

bool THtNode::HasGrandchildren() const {
  for (THtNode* c : Children())
    if (c->Count() > 0) return true;
  return false;
}

// ---- Storage ----------------------------------------------------------------------

THtNode::TParts& THtNode::PartsFromText() {
  String* moved = FSlot.Text.empty() ? nullptr : new String(std::move(FSlot.Text));
  FSlot.Text.~String();
  new (&FSlot.Parts) TParts{nullptr, nullptr, moved, nullptr};
  FKind &= uint8_t(~kText);
  return FSlot.Parts;
}

void THtNode::StoreContent(const String& Value) {
  if (FKind & kText) {
    FSlot.Text = Value;
    return;
  }
  TParts& p = FSlot.Parts;
  if (!p.Children && !p.Attributes && !p.ElementWord) {
    // Nothing else to keep: the content takes the whole slot, copied straight
    // into it (every text of a page comes here). A failed copy puts the parts
    // back as they were.
    String* old = p.Content;
    try {
      new (&FSlot.Text) String(Value);
    } catch (...) {
      new (&FSlot.Parts) TParts{nullptr, nullptr, old, nullptr};
      throw;
    }
    FKind |= kText;
    delete old;
    return;
  }
  // A non-nil Content is never empty, so an empty Value cannot be the text freed
  // here.
  if (Value.empty()) {
    delete p.Content;
    p.Content = nullptr;
  } else if (p.Content) {
    *p.Content = Value;
  } else {
    p.Content = new String(Value);
  }
}

void THtNode::AppendContent(StringView Value) {
  if (Value.empty()) return;
  if (FKind & kText) {
    FSlot.Text.append(Value);
    return;
  }
  TParts& p = FSlot.Parts;
  if (!p.Children && !p.Attributes && !p.ElementWord && !p.Content) {
    StoreContent(String(Value));
  } else if (p.Content) {
    p.Content->append(Value);
  } else {
    p.Content = new String(Value);
  }
}

void THtNode::SetContent(const String& Value) { StoreContent(Value); }

void THtNode::SetParent(THtNode* Value) { FParent = Value; }

void THtNode::TagChanging() {
  if (FParent->FKind & kOneChild) return;
  if (auto* l = static_cast<THtNodeList*>(FParent->ChildSlot())) l->ForgetNumbers();
}

THtNodeList* THtNode::GetNodes() {
  TParts& p = Parts();
  if (!p.Children) p.Children = NewChildList();
  return ChildNodeList();
}

THtNodeList* THtNode::NewChildList() const { return new THtNodeList(true, false); }

const TClass* THtNode::ChildListClass() const { return &THtNodeList::ClassInfo(); }

THtNodeList* THtNode::UnpackChildList(Integer ACapacity) const {
  TParts& p = FSlot.Parts;
  THtNode* only = NodePtr(p.Children);
  THtNodeList* l = NewChildList();
  try {
    l->SetCapacity(ACapacity);
    l->Add(only);
  } catch (...) {
    l->SetOwnsObjects(false);
    delete l;
    throw;
  }
  p.Children = l;
  FKind &= uint8_t(~kOneChild);
  return l;
}

void THtNode::PackChildList() {
  if (!ChildSlot() || (FKind & kOneChild)) return;
  TParts& p = FSlot.Parts;
  auto* l = static_cast<THtNodeList*>(p.Children);
  if (l->Count() != 1 || l->ClassType() != ChildListClass() || !l->OwnsObjects() || l->IsRefCounted()) {
    if (l->Capacity() > l->Count()) l->SetCapacity(l->Count());
    return;
  }
  THtNode* only = l->GetNode(0);
  l->SetOwnsObjects(false);
  delete l;
  p.Children = static_cast<TObject*>(only);
  FKind |= kOneChild;
}

void THtNode::AdoptChildList(THtNodeList* AList) {
  TParts& p = Parts();
  if (FKind & kOneChild) {
    THtNode* only = NodePtr(p.Children);
    p.Children = nullptr;
    FKind &= uint8_t(~kOneChild);
    AList->Add(only);
  } else if (auto* old = static_cast<THtNodeList*>(p.Children)) {
    for (THtNode* c : *old) AList->Add(c);
    old->SetOwnsObjects(false);
    delete old;
  }
  p.Children = AList;
}

void THtNode::AdoptAttributes(std::unique_ptr<THtAttributes> AList) {
  if (!AList && !Attributes()) return;
  TParts& p = Parts();
  THtAttributes* old = p.Attributes;
  p.Attributes = AList.release();
  delete old;
}

Integer THtNode::ListCount(Pointer AList) { return static_cast<const THtNodeList*>(AList)->Count(); }

THtNode* THtNode::GetNode(Integer Index) const {
  if (FKind & kOneChild) return Index == 0 ? NodePtr(FSlot.Parts.Children) : UnpackChildList()->GetNode(Index);
  const Pointer c = ChildSlot();
  return c ? static_cast<THtNodeList*>(c)->GetNode(Index) : nullptr;
}

THtChildRange THtNode::ListChildren(Pointer AList) {
  const auto* l = static_cast<const THtNodeList*>(AList);
  return THtChildRange(l->List(), l->List() + l->Count());
}

void THtNode::RunScriptFunction(TObject*) {}

Integer THtNode::RunCompareFunction(TObject*, THtNode*) { return 0; }

THtNodeClass THtNode::GetElementClass(const String& ATag, THtNode* ARoot) {
  if (ARoot) return ARoot->GetElementClass(ATag, nullptr);
  if (!FParent) return static_cast<THtNodeClass>(ClassType());
  return Root()->GetElementClass(ATag, nullptr);
}

THtNode* THtNode::CreateChild(THtNodeClass NodeClass) { return NewChild(NodeClass, false); }

THtNode* THtNode::NewChild(THtNodeClass NodeClass, bool InPlace) {
  // A registry without a class for the tag answers nil: make the node of this
  // node's own class rather than fail.
  if (!NodeClass) NodeClass = static_cast<THtNodeClass>(ClassType());
  THtNode* n = NodeClass->Create();
  n->FParent = this;
  if (TParts* p = InPlace ? &Parts() : nullptr; p && !p->Children) {
    // A first child is kept in place of a list, as a finished node keeps a lone
    // one: most elements of a page hold one child, and a list made for it would
    // be freed again when the parse packs the node.
    p->Children = static_cast<TObject*>(n);
    FKind |= kOneChild;
    THtNodeList::ChildAddedInPlace();
    return n;
  } else if (p && (FKind & kOneChild)) {
    // The second child: the list made here is of the class GetNodes keeps. It
    // starts with room for the few children most elements hold, so that it
    // seldom grows (a parse gives back what stays spare when the node is done).
    UnpackChildList(8)->Add(n);
    return n;
  } else if (auto* l = p ? static_cast<THtNodeList*>(p->Children) : nullptr; l && l->ClassType() == ChildListClass()) {
    // The third child on: the list is the one GetNodes would answer (it keeps
    // a list of this class), without its round through the class chain.
    l->Add(n);
    return n;
  }
  GetNodes()->Add(n);
  return n;
}

void THtNode::CreateAttributes() { AdoptAttributes(std::make_unique<THtAttributes>(false)); }

THtNode* THtNode::AddChild(THtNodeClass NodeClass) {
  if (!NodeClass) NodeClass = static_cast<THtNodeClass>(ClassType());
  THtNode* n = NodeClass->Create();
  GetNodes()->Add(n);
  n->SetParent(this);
  return n;
}

void THtNode::DeleteChild(THtNode* E) {
  THtNodeList* l = ChildNodeList();
  const Integer i = l ? l->IndexOf(E) : -1;
  if (i < 0) throw Exception(u"Child node not found");
  l->Delete(i);
}

THtNodeList* THtNode::GetJQueryList(const String&, bool) { return nullptr; }

String THtNode::TextContent() const {
  // Document order without recursion, so that any depth is safe: every node gives
  // its content, and the children of a node without a tag are not visited.
  String s = Content();
  const THtNode* n = this;
  for (;;) {
    const THtNode* next = nullptr;
    if ((n == this || !n->Tag().empty()) && n->Count() > 0) {
      next = *n->Children().begin();
    } else {
      while (n != this && !n->FNextSibling) n = n->FParent;
      if (n == this) break;
      next = n->FNextSibling;
    }
    n = next;
    s += n->Content();
  }
  return s;
}

bool THtNode::SetAttribute(const String& Name, const String& Value) {
  THtAttributes* a = Attributes();
  if (!a) {
    if (Value.empty()) return false;
    if (FKind & kText) {
      // Making the list moves this node's content: Name or Value may be that text.
      const String n(Name), v(Value);
      CreateAttributes();
      Attributes()->Add(n, v);
    } else {
      CreateAttributes();
      Attributes()->Add(Name, Value);
    }
    return true;
  }
  Integer i;
  if (a->Find(Name, i)) {
    if (a->GetValue(i) == Value) return false;
    a->SetValue(i, Value);
    return true;
  }
  a->Add(Name, Value);
  return true;
}

THtNode* THtNode::AddNode(THtNode* Node) {
  GetNodes()->Add(Node);
  Node->FParent = this;
  return Node;
}

void THtNode::Exchange(THtNode* Node1, THtNode* Node2) {
  THtNodeList* l = GetNodes();
  l->Exchange(l->IndexOf(Node1), l->IndexOf(Node2));
}

// ---- Navigation ------------------------------------------------------------------

THtNode* THtNode::PreviousSibling() const {
  if (!FParent) return nullptr;
  THtNode* prev = nullptr;
  for (THtNode* c : FParent->Children()) {
    if (c == this) return prev;
    prev = c;
  }
  return nullptr;
}

THtNode* THtNode::NextNode() const {
  if (GetCount() > 0) return *Children().begin();
  for (const THtNode* n = this; n; n = n->FParent)
    if (n->FNextSibling) return n->FNextSibling;
  return nullptr;
}

THtNode* THtNode::PreviousNode() const {
  if (THtNode* p = PreviousSibling()) return p->Last();
  return FParent;
}

THtNode* THtNode::Last() const {
  const THtNode* n = this;
  while (THtNode* c = n->LastChild()) n = c;
  return const_cast<THtNode*>(n);
}

THtNode* THtNode::LastChild() const {
  const Integer n = GetCount();
  return n > 0 ? GetNode(n - 1) : nullptr;
}

THtNode* THtNode::FirstChildTag() const {
  for (THtNode* c : Children())
    if (!c->Tag().empty() && c->Tag() != u"!") return c;
  return nullptr;
}

THtNode* THtNode::LastChildTag() const {
  // Back over the entries as they are held: the style pass asks it of every
  // parent, and a call per child cost more than the test.
  if (FKind & kOneChild) {
    THtNode* only = NodePtr(FSlot.Parts.Children);
    return only->Tag().empty() ? nullptr : only;
  }
  const auto* l = static_cast<const THtNodeList*>(ChildSlot());
  if (!l) return nullptr;
  Pointer const* items = l->List();
  for (Integer i = l->Count() - 1; i >= 0; --i)
    if (THtNode* c = NodePtr(items[i]); !c->Tag().empty()) return c;
  return nullptr;
}

THtNode* THtNode::Root() const {
  const THtNode* n = this;
  while (n->FParent) n = n->FParent;
  return const_cast<THtNode*>(n);
}

String THtNode::Path() const {
  String s = Tag();
  for (const THtNode* n = FParent; n; n = n->FParent) s = n->Tag() + u"/" + s;
  return s;
}

THtNode* THtNode::UpTo(StringView ATag) const {
  for (THtNode* n = FParent; n; n = n->FParent)
    if (n->Tag() == ATag) return n;
  return nullptr;
}

THtNode* THtNode::UpTo(std::initializer_list<StringView> ATags) const {
  for (THtNode* n = FParent; n; n = n->FParent)
    if (InTags(n->Tag(), ATags)) return n;
  return nullptr;
}

bool THtNode::HasAsParent(const THtNode* E) const {
  if (!E) return true;
  for (THtNode* n = FParent; n; n = n->FParent)
    if (n == E) return true;
  return false;
}

bool THtNode::HasParentTag(StringView ATag) const { return UpTo(ATag) != nullptr; }

Integer THtNode::ChildIndex() const {
  if (!FParent) return 0;
  Integer r = 0;
  for (THtNode* c : FParent->Children()) {
    if (c == this) break;
    if (!c->Tag().empty()) ++r;
  }
  return r;
}

Integer THtNode::TagIndex() const {
  if (!FParent) return 0;
  Integer r = 0;
  for (THtNode* c : FParent->Children()) {
    if (c == this) break;
    if (c->Tag() == Tag()) ++r;
  }
  return r;
}

Integer THtNode::NodeIndex() const {
  if (!FParent) return -1;
  Integer i = 0;
  for (THtNode* c : FParent->Children()) {
    if (c == this) return i;
    ++i;
  }
  return -1;
}

Integer THtNode::Countof(StringView ATag) const {
  Integer r = 0;
  for (THtNode* c : Children())
    if (c->Tag() == ATag) ++r;
  return r;
}

// ---- Search ------------------------------------------------------------------------

THtNode* THtNode::NodebyName(StringView NodeName) const {
  const THtNode* n = this;
  for (;;) {
    const size_t slash = NodeName.find(u'/');
    const StringView step = NodeName.substr(0, slash);
    THtNode* hit = nullptr;
    for (THtNode* c : n->Children())
      if (c->Tag() == step) {
        hit = c;
        break;
      }
    if (!hit || slash == StringView::npos) return hit;
    n = hit;
    NodeName.remove_prefix(slash + 1);
  }
}

THtNode* THtNode::NodebyNameIndex(StringView AName, Integer Index) const {
  for (THtNode* c : Children())
    if (c->Tag() == AName && Index-- == 0) return c;
  return nullptr;
}

namespace {

// Depth-first pre-order over the descendants of Start, without recursion.
template <class Pred>
THtNode* FindDescendant(const THtNode* Start, Pred pred) {
  const THtNode* n = Start;
  for (;;) {
    // Step to the next node in document order, not leaving Start's subtree.
    if (n->Count() > 0) {
      n = *n->Children().begin();
    } else {
      while (n != Start && !n->NextSibling()) n = n->Parent();
      if (n == Start) return nullptr;
      n = n->NextSibling();
    }
    if (pred(n)) return const_cast<THtNode*>(n);
  }
}

}  // namespace

THtNode* THtNode::FindNode(StringView NodeName) const {
  return FindDescendant(this, [&](const THtNode* n) { return n->Tag() == NodeName; });
}

THtNode* THtNode::NodebyAttr(StringView AttrName, StringView AttrValue) const {
  for (THtNode* c : Children())
    if (c->HasAttribute(AttrName) && c->GetAttribute(AttrName) == AttrValue) return c;
  return nullptr;
}

THtNode* THtNode::NodebyNameAttr(StringView NodeName, StringView AttrName, StringView AttrValue) const {
  for (THtNode* c : Children())
    if (c->Tag() == NodeName && c->HasAttribute(AttrName) && c->GetAttribute(AttrName) == AttrValue) return c;
  return nullptr;
}

THtNode* THtNode::FindNodebyAttr(StringView NodeName, StringView AttrName, StringView AttrValue) const {
  return FindDescendant(this, [&](const THtNode* n) {
    return (NodeName.empty() || n->Tag() == NodeName) && n->GetAttribute(AttrName) == AttrValue;
  });
}

// ---- Attributes ----------------------------------------------------------------------

const String& THtNode::GetAttribute(StringView Name) const {
  const THtAttributes* a = Attributes();
  return a ? a->GetAttribute(Name) : NoContent();
}

bool THtNode::HasAttribute(StringView AttrName) const {
  const THtAttributes* a = Attributes();
  return a && a->Indexof(AttrName) >= 0;
}

bool THtNode::HasAttributeValue(StringView AttrName, StringView AttrValue) const {
  return GetAttribute(AttrName) == AttrValue;
}

void THtNode::CopyAttributesFrom(const THtNode* Source) {
  const THtAttributes* a = Source ? Source->Attributes() : nullptr;
  if (!a || a == Attributes()) return;
  for (Integer i = 0; i < a->Count; ++i) SetAttr(a->GetName(i), a->GetValue(i));
}

Integer THtNode::GetAttrI(StringView Name) const { return StrToInt(GetAttribute(Name)); }

void THtNode::SetAttrI(const String& Name, Integer Value) { SetAttr(Name, IntToStr(Value)); }

Double THtNode::GetAttrF(StringView Name) const { return ParseFloat(GetAttribute(Name)); }

namespace {
String DotDecimal(String s) {
  for (Char& c : s)
    if (c == ',') c = '.';
  return s;
}
}  // namespace

void THtNode::SetAttrF(const String& Name, Double Value) {
  SetAttr(Name, DotDecimal(FormatFloat(u"0.##", Value)));
}

void THtNode::SetFloat(const String& Name, Double Value) { SetAttr(Name, DotDecimal(FloatToStr(Value))); }

bool THtNode::GetAttrB(StringView Name) const {
  const String& v = GetAttribute(Name);
  return v == u"1" || v == u"true" || v == u"on";
}

void THtNode::SetAttrB(const String& Name, bool Value) { SetAttr(Name, Value ? u"1" : u"0"); }

namespace {
TDateTime DateOf(const String& v, const char16_t* mask) { return v.empty() ? 0 : StrToDateTimeMask(v, mask); }
}  // namespace

TDateTime THtNode::GetDate(StringView Name) const { return DateOf(GetAttribute(Name), u"yyyy-mm-dd"); }

TDateTime THtNode::GetTime(StringView Name) const { return DateOf(GetAttribute(Name), u"hh:nn:ss"); }

TDateTime THtNode::GetDateTime(StringView Name) const {
  return DateOf(GetAttribute(Name), u"yyyy-mm-dd hh:nn:ss");
}

void THtNode::SetDate(const String& Name, TDateTime Value) {
  SetAttr(Name, FormatDateTime(u"yyyy-mm-dd", Value));
}

void THtNode::SetTime(const String& Name, TDateTime Value) { SetAttr(Name, FormatDateTime(u"hh:nn:ss", Value)); }

void THtNode::SetDateTime(const String& Name, TDateTime Value) {
  SetAttr(Name, FormatDateTime(u"yyyy-mm-dd\"T\"hh:nn:ss", Value));
}
