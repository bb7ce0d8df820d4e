/*
 * Reads XML text into a tree of nodes, answers for names and values, and builds, copies and edits
 * the tree. ReadXMLText finds the first element and hands its parser to Parse, which calls itself
 * for child elements; the levels share one parser, and each reads on to its own end tag. Parse and
 * Add make children through NewChild, so a subclass picks their class in GetElementClass. Parse
 * recurses and is bounded by TDepthGuard, while Clone, RemoveNamespaces and XPathSet keep stacks
 * of their own and cope with deeper trees built by hand.
 */
#include "core/xmlnode.h"

#include <vector>

#include "core/attributes.h"
#include "core/nodelist.h"
#include "core/xpath.h"
#include "rtl/codepages.h"
#include "rtl/stringlist.h"
#include "rtl/streams.h"

VM_IMPLEMENT_CLASS(THtXMLNode)
VM_IMPLEMENT_CLASS(EHtXML)

namespace {

constexpr StringView kXMLSpace = u"xml:space";
constexpr StringView kPreserve = u"preserve";

// Units up to 32 count as blank, control characters included, and so does empty text; U+00A0 is
// 160 and does not.
bool IsBlankText(StringView s) {
  for (Char c : s)
    if (c >= 33) return false;
  return true;
}

// The cast is unchecked: the caller must know the node is a THtXMLNode, or test it with Is first.
inline THtXMLNode* AsXML(THtNode* n) { return static_cast<THtXMLNode*>(n); }

// Counts the nesting of elements being parsed on the parser.
struct TDepthGuard {
  THtmlParser* P;
  explicit TDepthGuard(THtmlParser* AP) : P(AP) {
    if (++P->FStackLevel > kMaxXMLNesting) {
      // A constructor that throws gets no destructor call, so the count is taken back here: a step
      // from 1024 to 1025 raises and leaves 1024.
      --P->FStackLevel;
      throw EHtXML(u"XML contains too many nested nodes");
    }
  }
  ~TDepthGuard() { --P->FStackLevel; }
};

}  // namespace

THtXMLNode::THtXMLNode() = default;

THtXMLNode::THtXMLNode(String XML) { ReadXMLText(std::move(XML)); }

THtXMLNode::THtXMLNode(const String& AName, const String& AValue, THtXMLNode* AParent) {
  SetTag(AName);
  SetContent(AValue);
  FParent = AParent;
}

THtXMLNode::~THtXMLNode() = default;

THtNodeClass THtXMLNode::GetElementClass(const String&, THtNode*) { return NodeClassOf<THtXMLNode>(); }

void THtXMLNode::CreateAttributes() { AdoptAttributes(std::make_unique<THtAttributes>(true)); }

// The list is made with the first instruction, so readers must expect a null list on a node
// without any.
void THtXMLNode::AddProcessingInstruction(const String& PI) {
  if (!FProcessingInstructins) FProcessingInstructins = std::make_unique<TStringList>();
  FProcessingInstructins->Add(PI);
}

// ---- Reading XML text -------------------------------------------------------------

void THtXMLNode::LoadXML(const String& XML) { ReadXMLText(XML); }

void THtXMLNode::ReadXMLText(String XML) {
  THtmlParser p(std::move(XML), true);
  p.SetCaseSensitive(true);
  while (p.NextItem()) {
    if (p.TagType == htIdent && !p.Tag.empty()) {
      // End tags before the first element are skipped. Reading stops once that element is parsed,
      // so what follows it in the text is ignored.
      if (p.IsCloseTag) continue;
      Parse(&p);
      break;
    }
    if (p.TagType == htDirective) AddProcessingInstruction(p.Value);
  }
}

// A null class or one outside the THtXMLNode family is replaced by THtXMLNode, which keeps the
// cast below valid. The child has no tag yet: the caller sets it, or the child's Parse does.
THtXMLNode* THtXMLNode::NewChild(const String& ATag) {
  THtNodeClass cls = GetElementClass(ATag, nullptr);
  if (!cls || !cls->InheritsFrom(&THtXMLNode::ClassInfo())) cls = NodeClassOf<THtXMLNode>();
  return AsXML(CreateChild(cls));
}

// The parser must stand on this element's start tag. On return the matching end tag has been read,
// unless the element closed itself, StopAfterChild ended the loop or the text ran out.
void THtXMLNode::Parse(THtmlParser* P) {
  TDepthGuard depth(P);
  SetTag(P->TagName());
  TagType = P->TagType;
  if (P->Attributes) {
    // No spare room is kept: a large packet holds one list per row.
    P->Attributes->List.shrink_to_fit();
    AdoptAttributes(std::move(P->Attributes));
    const THtAttributes* a = Attributes();
    Integer i;
    // The index is set by Find, so the order of the two tests matters. The flag comes from this
    // element's own attribute; child elements do not inherit it.
    FPreserveSpace = a->Find(kXMLSpace, i) && a->GetValue(i) == kPreserve;
  }
  // A self-closed element has no end tag; reading on would take its siblings as children.
  if (P->TagClosed) return;
  while (P->NextItem()) {
    if (P->IsCloseTag) {
      if (P->Tag == Tag()) break;
      throw EHtXML(u"Tag order error: /%s expected, /%s found at position %d", {Tag(), P->Tag, P->StartPos + 1});
    }
    if (TakeItem(P)) continue;
    const bool text = P->Tag.empty() && (P->TagType == htIdent || P->TagType == htSpace || P->TagType == htString);
    if (text) {
      const bool blank = P->TagType == htSpace || IsBlankText(P->Value);
      // Blank text joins the content instead of becoming a child, so the indentation in "<a>
      // <b/></a>" leaves one child, b, and the content " ".
      if (blank && !FPreserveSpace) {
        AppendContent(P->Value);
        continue;
      }
      // The first text becomes the content; text after a child becomes a child without a tag,
      // which keeps its place. "<a>x<b/>y</a>" gives the content "x" and the children b and "y".
      if (!HasChildList() && Content().empty()) {
        SetContent(P->Value);
        continue;
      }
    }
    THtXMLNode* child = NewChild(P->Tag);
    child->TagType = P->TagType;
    // This sees declarations inside an element; those before the first element end in ReadXMLText.
    // "xml " must be in lower case, "utf-8" may be in any case.
    if (P->TagType == htDirective && P->Value.starts_with(u"xml ") &&
        LowerCase(P->Value).find(u"utf-8") != String::npos)
      P->ChangeEncoding(heUTF8, 0);
    if (P->Tag.empty()) {
      child->SetContent(P->Value);
      continue;
    }
    child->Parse(P);
    if (StopAfterChild(child)) break;
  }
  PackChildList();
}

// ---- Values and names -----------------------------------------------------------------

String THtXMLNode::Value() const {
  // For "<a>x<b/>y</a>" the result is "xy": the text inside b is not taken, as b has a tag.
  String s = Content();
  if (HasChildList())
    for (THtNode* c : Children())
      if (c->Tag().empty()) s += c->Content();
  return s;
}

// Children matter only for a tagged node with empty content: the first child without a tag then
// takes the value and later ones keep theirs. With the children b, "x", c, "y", setting "z" makes
// Value "zy".
void THtXMLNode::SetValue(const String& AValue) {
  if (Tag().empty() || !Content().empty() || !HasChildList()) {
    SetContent(AValue);
    return;
  }
  for (THtNode* c : Children())
    if (c->Tag().empty()) {
      c->SetContent(AValue);
      return;
    }
  SetContent(AValue);
}

// The first colon splits the tag: "a:b:c" has the prefix "a" and the local name "b:c".
String THtXMLNode::LocalName() const {
  const size_t i = Tag().find(u':');
  return i == String::npos ? Tag() : Tag().substr(i + 1);
}

String THtXMLNode::Prefix() const {
  const size_t i = Tag().find(u':');
  return i == String::npos ? String() : Tag().substr(0, i);
}

THtXMLNode* THtXMLNode::GetNode(Integer Index) const {
  if (Index >= Count()) throw EHtXML(u"Node index %d out of range", {Index});
  return AsXML(THtNode::GetNode(Index));
}

String THtXMLNode::SafeNodeValue(StringView NodeName) const {
  THtXMLNode* n = NodebyName(NodeName);
  return n ? n->Value() : String();
}

String THtXMLNode::GetPIAttribute(const String& PIName, const String& AttrName) const {
  if (!FProcessingInstructins) return String();
  // The added space keeps "xml" from matching an instruction that starts with "xml-stylesheet".
  const String prefix = PIName + u" ";
  for (Integer i = 0; i < FProcessingInstructins->Count(); ++i) {
    const String entry = FProcessingInstructins->Strings(i);
    if (!entry.starts_with(prefix)) continue;
    try {
      // Wrapped as an empty element, the instruction has its attributes split by the XML parser
      // itself. The first match decides: if it cannot be read, the result is empty and later ones
      // are not tried.
      THtXMLNode n(u"<" + entry + u"/>");
      return n.GetAttribute(AttrName);
    } catch (const Exception&) {
      return String();
    }
  }
  return String();
}

// ---- Building ---------------------------------------------------------------------

THtXMLNode* THtXMLNode::Add(const String& AName) {
  // "a/b" makes a below this node and b below a, and returns b. An empty name between slashes, or
  // an empty path, also makes a node, with an empty tag.
  THtXMLNode* n = this;
  size_t start = 0;
  for (;;) {
    const size_t slash = AName.find(u'/', start);
    const String name = AName.substr(start, slash == String::npos ? String::npos : slash - start);
    THtXMLNode* c = n->NewChild(name);
    c->SetTag(name);
    // The formatted writers look for this type among the children when they decide whether an end
    // tag gets its own line.
    c->TagType = htIdent;
    n = c;
    if (slash == String::npos) return n;
    start = slash + 1;
  }
}

THtXMLNode* THtXMLNode::GetCreateNode(const String& NodeName) {
  THtXMLNode* n = this;
  size_t start = 0;
  for (;;) {
    const size_t slash = NodeName.find(u'/', start);
    const String name = NodeName.substr(start, slash == String::npos ? String::npos : slash - start);
    THtXMLNode* c = n->NodebyName(name);
    // The name holds no slash here, so Add makes exactly one node.
    if (!c) c = n->Add(name);
    n = c;
    if (slash == String::npos) return n;
    start = slash + 1;
  }
}

THtXMLNode* THtXMLNode::AddNode(THtXMLNode* Node) {
  THtNode::AddNode(Node);
  return Node;
}

THtXMLNode* THtXMLNode::InsertNode(Integer Index, THtXMLNode* Node) {
  Nodes()->Insert(Index, Node);
  // The list is used directly here, so the parent link has to be set by hand.
  Node->FParent = this;
  return Node;
}

void THtXMLNode::Delete(Integer index) {
  if (!HasChildList()) {
    // The list's own index error, without making a list for this node.
    THtNodeList empty(true, false);
    empty.Delete(index);
    return;
  }
  ChildNodeList()->Delete(index);
}

void THtXMLNode::Extract(THtXMLNode* Node) {
  if (!Node || !HasChildList()) return;
  if (ChildNodeList()->Extract(Node)) {
    // The links are cleared only if the list really held Node; a child of another parent keeps its
    // own.
    Node->FParent = nullptr;
    Node->FNextSibling = nullptr;
  }
}

THtXMLNode* THtXMLNode::Clone() const {
  auto copyOne = [](const THtNode* s) {
    auto* c = new THtXMLNode(s->Tag(), s->Content(), nullptr);
    if (const THtAttributes* a = s->Attributes()) {
      c->CreateAttributes();
      for (Integer i = 0; i < a->Count; ++i) c->Attributes()->Add(a->GetName(i), a->GetValue(i));
    }
    return c;
  };
  THtXMLNode* root = copyOne(this);
  std::vector<std::pair<const THtNode*, THtXMLNode*>> work{{this, root}};
  try {
    while (!work.empty()) {
      // The pair is copied, not referenced, because emplace_back may move the stack's storage.
      auto [s, c] = work.back();
      work.pop_back();
      // Each copy is attached before its own children are queued, so deleting root after an
      // exception frees the attached copies too. Siblings are added in source order; the stack
      // affects only which subtree is filled next.
      for (THtNode* k : s->Children()) work.emplace_back(k, c->AddNode(copyOne(k)));
    }
  } catch (...) {
    delete root;
    throw;
  }
  return root;
}

void THtXMLNode::Assign(THtXMLNode* Source) {
  // Assigning a node to itself must stop here, since the children and attributes are cleared
  // before the source is read.
  if (!Source || Source == this) return;
  if (HasChildList()) ChildNodeList()->Clear();
  if (THtAttributes* a = Attributes()) a->Clear();
  if (const THtAttributes* a = Source->Attributes()) {
    if (!Attributes()) CreateAttributes();
    for (Integer i = 0; i < a->Count; ++i) Attributes()->SetAttribute(a->GetName(i), a->GetValue(i));
  }
  for (THtNode* k : Source->Children()) {
    // The child gets the runtime class of its source. Children outside the THtXMLNode family are
    // skipped, and the smart pointer frees what was made for them.
    auto cls = static_cast<THtNodeClass>(k->ClassType());
    std::unique_ptr<THtNode> made(cls->Create());
    auto* n = made->Is<THtXMLNode>() ? AsXML(made.get()) : nullptr;
    if (!n) continue;
    if (k->Tag().empty()) {
      // Text, comments and CDATA keep their text and kind (read back as XML they
      // would hold no element).
      n->SetContent(k->Content());
      n->TagType = k->TagType;
    } else {
      // The subtree is copied by writing it as XML and reading it back, so a subclass's own
      // LoadXML and Parse build it.
      n->LoadXML(k->Is<THtXMLNode>() ? AsXML(k)->Code() : String());
    }
    n->FParent = this;
    Nodes()->Add(made.release());
  }
  SetTag(Source->TagName());
}

void THtXMLNode::CopyAttributesFrom(THtXMLNode* XN) {
  const THtAttributes* src = XN ? XN->Attributes() : nullptr;
  // A source without attributes leaves this node's list as it is. The test for the same list
  // matters because Clear would empty the source.
  if (!src || src->Count == 0 || src == Attributes()) return;
  if (THtAttributes* a = Attributes())
    a->Clear();
  else
    CreateAttributes();
  for (Integer i = 0; i < src->Count; ++i) Attributes()->SetAttribute(src->GetName(i), src->GetValue(i));
}

void THtXMLNode::LowerAttributes() {
  THtAttributes* a = Attributes();
  if (!a) return;
  for (Integer i = 0; i < a->Count; ++i) {
    THtAttribute* item = a->GetItem(i);
    const String lower = AnsiLowerCase(item->Name.Text());
    if (lower != item->Name.Text()) item->Name = THtNameRef(lower);
  }
}

void THtXMLNode::SortbyAttr(const String& AttrName, bool Asc) {
  if (Count() == 0) return;
  Nodes()->SortbyAttr(AttrName, scCaseSensitive, Asc);
}

void THtXMLNode::RemoveNamespaces() {
  // Pre-order over the descendants, without recursion.
  std::vector<std::pair<THtNode*, Integer>> stack{{this, 0}};
  while (!stack.empty()) {
    // The reference advances the index stored on the stack and is invalid after emplace_back,
    // hence the child is fetched first.
    auto& [n, i] = stack.back();
    if (i >= n->Count()) {
      stack.pop_back();
      continue;
    }
    THtNode* c = n->THtNode::GetNode(i++);
    const size_t colon = c->Tag().find(u':');
    if (colon != String::npos) c->SetTag(c->Tag().substr(colon + 1));
    stack.emplace_back(c, 0);
  }
}

// ---- XPathSet ------------------------------------------------------------------------

void THtXMLNode::XPathSet(const String& APath, const String& AValue) {
  TXPathProcessor xp(APath);
  if (xp.Nodes.empty()) return;
  // One step being matched against the children of N. Child is the index in hand; Phase is 0 until
  // a "//" step has gone below that child, then 1 while the child itself is tested. Step points
  // into the processor, which must outlive the stack.
  struct TFrame {
    THtXMLNode* N;
    const TXPathNode* Step;
    Integer Child;
    uint8_t Phase;
    bool Matched;
    bool Below;  // a "//" step applied below the level it was written for
  };
  std::vector<TFrame> stack;
  // Applies a step to a node; steps over children become a frame.
  auto enter = [&](THtXMLNode* n, const TXPathNode* s, bool below) {
    // Attribute, parent and current steps need no search, so they are settled in this loop; a
    // target that is missing or no XML node ends the branch silently.
    for (;;) {
      switch (s->Kind) {
        case xkAttr:
          if (!n->Attributes()) n->CreateAttributes();
          n->Attributes()->SetAttribute(s->Tag, AValue);
          return;
        case xkParent:
        case xkCurrent: {
          THtNode* target = s->Kind == xkParent ? n->Parent() : xp.Current;
          if (!target || !target->Is<THtXMLNode>()) return;
          if (!s->Next) {
            AsXML(target)->SetValue(AValue);
            return;
          }
          n = AsXML(target);
          s = s->Next;
          continue;
        }
        default:
          stack.push_back({n, s, 0, 0, false, below});
          return;
      }
    }
  };
  enter(this, &xp.Nodes[0], false);
  while (!stack.empty()) {
    // The reference dies with any push or pop, so each call of enter is followed by continue, and
    // n, s and make are read before the pop.
    TFrame& f = stack.back();
    const TXPathNode* s = f.Step;
    if (f.Child >= f.N->Count()) {
      // No child matched: the missing element is made (not for "*" or a
      // conditional step, and for "//" only where the step was written, not
      // below every leaf).
      THtXMLNode* n = f.N;
      const bool make = !f.Matched && !f.Below && s->Conditions.empty() && s->Kind != xkAsterisk;
      stack.pop_back();
      if (make) {
        // Setting "a/b" on an empty r makes a here, then enters the step b below it, which finds
        // nothing either and makes b with the value.
        THtXMLNode* c = n->Add(s->Tag);
        if (s->Next)
          enter(c, s->Next, false);
        else
          c->SetValue(AValue);
      }
      continue;
    }
    THtNode* k = f.N->THtNode::GetNode(f.Child);
    if (!k->Is<THtXMLNode>()) {
      ++f.Child;
      continue;
    }
    THtXMLNode* kx = AsXML(k);
    // A "//" step goes below the child first; when that deeper frame is popped, the same child
    // returns with Phase 1 and is tested itself.
    if (f.Phase == 0) {
      f.Phase = 1;
      if (s->All) {
        enter(kx, s, true);
        continue;
      }
    }
    f.Phase = 0;
    ++f.Child;
    if (!xp.Matches(kx, s)) continue;
    f.Matched = true;
    if (s->Next) {
      enter(kx, s->Next, false);
      continue;
    }
    kx->SetValue(AValue);
    // A last step without "//" sets its first match only, whereas an earlier step follows each
    // match: "a/b" sets the first b of every a.
    if (!s->All) f.Child = f.N->Count() + 1;  // done with this level; nothing is made
  }
}
