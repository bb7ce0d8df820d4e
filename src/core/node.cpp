#include "core/node.h"

#include "core/attributes.h"
#include "core/datemask.h"
#include "core/nodelist.h"
#include "core/numutils.h"
#include "rtl/datetime.h"
#include "rtl/floattext.h"

VM_IMPLEMENT_CLASS(THtNode)

THtNode* THtNodeMeta::Create() const { return static_cast<THtNode*>(CreateObject()); }

namespace {

const String kEmpty;

inline Char LowerAscii(Char c) { return c >= 'A' && c <= 'Z' ? Char(c + 32) : c; }

Integer TagHashOf(const String& s) {
  if (s.empty()) return 0;
  bool upper = false;
  for (Char c : s)
    if (c >= 'A' && c <= 'Z') upper = true;
  if (!upper) return RSHash(s.data(), Integer(s.size()));
  String l(s);
  for (Char& c : l) c = LowerAscii(c);
  return RSHash(l.data(), Integer(l.size()));
}

inline bool InTags(const String& tag, std::initializer_list<StringView> tags) {
  for (StringView t : tags)
    if (tag == t) return true;
  return false;
}

}  // namespace

THtNode::THtNode() = default;

THtNode::~THtNode() { delete FNodes; }

void THtNode::SetTag(const String& Value) {
  FTag = Value;
  FTagHash = TagHashOf(FTag);
}

void THtNode::SetContent(const String& Value) { FContent = Value; }

void THtNode::SetParent(THtNode* Value) { FParent = Value; }

THtNodeList* THtNode::GetNodes() {
  if (!FNodes) FNodes = new THtNodeList(true, false);
  return FNodes;
}

Integer THtNode::GetCount() const { return FNodes ? FNodes->Count() : 0; }

THtNode* THtNode::GetNode(Integer Index) const { return FNodes ? FNodes->GetNode(Index) : nullptr; }

void THtNode::RunScriptFunction(TObject*) {}

Integer THtNode::RunCompareFunction(TObject*, THtNode*) { return 0; }

THtNodeClass THtNode::GetElementClass(const String& ATag, THtNode* ARoot) {
  if (ARoot) return ARoot->GetElementClass(ATag, nullptr);
  if (!FParent) return static_cast<THtNodeClass>(ClassType());
  return Root()->GetElementClass(ATag, nullptr);
}

THtNode* THtNode::CreateChild(THtNodeClass NodeClass) {
  // A registry without a class for the tag answers nil: make the node of this
  // node's own class rather than fail.
  if (!NodeClass) NodeClass = static_cast<THtNodeClass>(ClassType());
  THtNode* n = NodeClass->Create();
  n->FParent = this;
  GetNodes()->Add(n);
  return n;
}

void THtNode::CreateAttributes() { FAttributes = std::make_unique<THtAttributes>(false); }

THtNode* THtNode::AddChild(THtNodeClass NodeClass) {
  if (!NodeClass) NodeClass = static_cast<THtNodeClass>(ClassType());
  THtNode* n = NodeClass->Create();
  GetNodes()->Add(n);
  n->SetParent(this);
  return n;
}

void THtNode::DeleteChild(THtNode* E) {
  const Integer i = FNodes ? FNodes->IndexOf(E) : -1;
  if (i < 0) throw Exception(u"Child node not found");
  FNodes->Delete(i);
}

THtNodeList* THtNode::GetJQueryList(const String&, bool) { return nullptr; }

String THtNode::TextContent() const {
  String s = FContent;
  if (FNodes)
    for (THtNode* c : *FNodes) s += c->FTag.empty() ? c->FContent : c->TextContent();
  return s;
}

bool THtNode::SetAttribute(const String& Name, const String& Value) {
  if (!FAttributes) {
    if (Value.empty()) return false;
    CreateAttributes();
    FAttributes->Add(Name, Value);
    return true;
  }
  Integer i;
  if (FAttributes->Find(Name, i)) {
    if (FAttributes->GetValue(i) == Value) return false;
    FAttributes->SetValue(i, Value);
    return true;
  }
  FAttributes->Add(Name, Value);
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
  if (!FParent || !FParent->FNodes) return nullptr;
  const Integer i = FParent->FNodes->IndexOf(this);
  return i > 0 ? FParent->FNodes->GetNode(i - 1) : nullptr;
}

THtNode* THtNode::NextNode() const {
  if (FNodes && FNodes->Count() > 0) return FNodes->GetNode(0);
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
  while (n->FNodes && n->FNodes->Count() > 0) n = n->FNodes->GetNode(n->FNodes->Count() - 1);
  return const_cast<THtNode*>(n);
}

THtNode* THtNode::LastChild() const {
  return FNodes && FNodes->Count() > 0 ? FNodes->GetNode(FNodes->Count() - 1) : nullptr;
}

THtNode* THtNode::FirstChildTag() const {
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (!c->FTag.empty() && c->FTag != u"!") return c;
  return nullptr;
}

THtNode* THtNode::LastChildTag() const {
  for (Integer i = GetCount() - 1; i >= 0; --i)
    if (THtNode* c = FNodes->GetNode(i); !c->FTag.empty()) return c;
  return nullptr;
}

THtNode* THtNode::Root() const {
  const THtNode* n = this;
  while (n->FParent) n = n->FParent;
  return const_cast<THtNode*>(n);
}

String THtNode::Path() const {
  String s = FTag;
  for (const THtNode* n = FParent; n; n = n->FParent) s = n->FTag + u"/" + s;
  return s;
}

THtNode* THtNode::UpTo(StringView ATag) const {
  for (THtNode* n = FParent; n; n = n->FParent)
    if (n->FTag == ATag) return n;
  return nullptr;
}

THtNode* THtNode::UpTo(std::initializer_list<StringView> ATags) const {
  for (THtNode* n = FParent; n; n = n->FParent)
    if (InTags(n->FTag, ATags)) return n;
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
  if (!FParent || !FParent->FNodes) return 0;
  Integer r = 0;
  for (THtNode* c : *FParent->FNodes) {
    if (c == this) break;
    if (!c->FTag.empty()) ++r;
  }
  return r;
}

Integer THtNode::TagIndex() const {
  if (!FParent || !FParent->FNodes) return 0;
  Integer r = 0;
  for (THtNode* c : *FParent->FNodes) {
    if (c == this) break;
    if (c->FTag == FTag) ++r;
  }
  return r;
}

Integer THtNode::NodeIndex() const {
  if (!FParent || !FParent->FNodes) return -1;
  return FParent->FNodes->IndexOf(this);
}

Integer THtNode::Countof(StringView ATag) const {
  Integer r = 0;
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (c->FTag == ATag) ++r;
  return r;
}

// ---- Search ------------------------------------------------------------------------

THtNode* THtNode::NodebyName(StringView NodeName) const {
  const THtNode* n = this;
  for (;;) {
    const size_t slash = NodeName.find(u'/');
    const StringView step = NodeName.substr(0, slash);
    THtNode* hit = nullptr;
    if (n->FNodes)
      for (THtNode* c : *n->FNodes)
        if (c->FTag == step) {
          hit = c;
          break;
        }
    if (!hit || slash == StringView::npos) return hit;
    n = hit;
    NodeName.remove_prefix(slash + 1);
  }
}

THtNode* THtNode::NodebyNameIndex(StringView AName, Integer Index) const {
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (c->FTag == AName && Index-- == 0) return c;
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
      n = n->GetNode(0);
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
  return FindDescendant(this, [&](const THtNode* n) { return n->FTag == NodeName; });
}

THtNode* THtNode::NodebyAttr(StringView AttrName, StringView AttrValue) const {
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (c->HasAttribute(AttrName) && c->GetAttribute(AttrName) == AttrValue) return c;
  return nullptr;
}

THtNode* THtNode::NodebyNameAttr(StringView NodeName, StringView AttrName, StringView AttrValue) const {
  if (FNodes)
    for (THtNode* c : *FNodes)
      if (c->FTag == NodeName && c->HasAttribute(AttrName) && c->GetAttribute(AttrName) == AttrValue)
        return c;
  return nullptr;
}

THtNode* THtNode::FindNodebyAttr(StringView NodeName, StringView AttrName, StringView AttrValue) const {
  return FindDescendant(this, [&](const THtNode* n) {
    return (NodeName.empty() || n->FTag == NodeName) && n->GetAttribute(AttrName) == AttrValue;
  });
}

// ---- Attributes ----------------------------------------------------------------------

const String& THtNode::GetAttribute(StringView Name) const {
  return FAttributes ? FAttributes->GetAttribute(Name) : kEmpty;
}

bool THtNode::HasAttribute(StringView AttrName) const {
  return FAttributes && FAttributes->Indexof(AttrName) >= 0;
}

bool THtNode::HasAttributeValue(StringView AttrName, StringView AttrValue) const {
  return GetAttribute(AttrName) == AttrValue;
}

void THtNode::CopyAttributesFrom(const THtNode* Source) {
  const THtAttributes* a = Source ? Source->FAttributes.get() : nullptr;
  if (!a || a == FAttributes.get()) return;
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
